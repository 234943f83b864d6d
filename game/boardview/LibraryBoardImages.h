#pragma once

// The board's pictures from the resource library: each name is looked up
// once, at its first GetImage, and the image kept (one use of it) for as long
// as this source lives, so a frame asks no library and a missing picture logs
// its line once. An expected name has its place from the start.

#include <string>
#include <unordered_map>

#include "engine/system/SharedItem.h"
#include "game/boardview/BoardImageSource.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {
class ImageLibrary;
}

class LibraryBoardImages : public BoardImageSource {
public:
    // Borrowed; none gives no pictures.
    explicit LibraryBoardImages(Opal::ImageLibrary* library) : m_library(library) {}
    Opal::Image* GetImage(const std::string& name) override;
    void Expect(const std::string& name) override;

private:
    struct Entry {
        Opal::SharedItem<Opal::Image> image;
        bool lookedUp = false;
    };

    Opal::ImageLibrary* m_library;
    std::unordered_map<std::string, Entry> m_images;
};
