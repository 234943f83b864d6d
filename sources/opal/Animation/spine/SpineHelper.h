#pragma once

// The program's side of the skeletal runtime's loading: the attachment
// loader the skeleton readers call for every attachment, the hooks the runtime
// calls while it reads (atlas page pictures, file reads), and two picture
// utilities.
//
// An attachment's picture comes from the resource library first (by name,
// tried with the movie's image prefix before the plain name), then from the
// atlas, then from an image file beside the skeleton file (through the shared
// image repository, loaded in the background by the library's loader). The
// movie keeps every picture it uses alive for as long as its skeleton data
// lives, so attachments may hold plain pointers to them.
//
// Update thread only; the loads it queues run on the library's workers.

#include <cstddef>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "platform/skeletal/SkelSkeletonReader.h"

class SkelAtlas;
struct SkelAtlasPage;

namespace Opal {
class Image;
class Library;
}  // namespace Opal

namespace OpalAnimation {

class SpineMovie;

// What the movie hands the atlas as its renderer object; the page hook reads
// it back.
struct SpineAtlasContext {
    SpineMovie* movie = nullptr;
    Opal::Library* library = nullptr;
};

class OpalAttachmentLoader : public SkelAttachmentLoader {
public:
    // All borrowed; each may be null. The prefix text lives as long as the read.
    OpalAttachmentLoader(Opal::Library* library, const SkelAtlas* atlas, const KString& imagePrefix, SpineMovie* movie);
    static OpalAttachmentLoader* Create(Opal::Library* library, const SkelAtlas* atlas, const KString& imagePrefix,
                                        SpineMovie* movie);
    static void Dispose(OpalAttachmentLoader* loader);

    SkelAttachment* createAttachment(SkelSkin& skin, SkelAttachmentType type, const char* name,
                                     const char* path) override;

private:
    SkelAttachment* FromLibrary(SkelAttachmentType type, const char* name);
    SkelAttachment* FromAtlas(SkelAttachmentType type, const char* name, const char* path);
    SkelAttachment* FromFile(SkelAttachmentType type, const char* name, const char* path);
    // The attachment placed on a whole picture of (width, height).
    SkelAttachment* FromImage(SkelAttachmentType type, const char* name, Opal::Image* image, int width, int height);
    // Width and height of a picture; probed from its file while unknown.
    static void ImageSize(Opal::Image* image, int& width, int& height);

    Opal::Library* m_library;
    const SkelAtlas* m_atlas;
    const KString& m_imagePrefix;
    SpineMovie* m_movie;
};

namespace SpineHelper {

// Sets the runtime's allocation hooks (the program's allocator), its file
// reader, its atlas page hook and the y-down switch, once per process. Every
// movie construction calls it, on whichever thread makes the movie.
void InstallRuntimeHooks();

// The runtime's page hook: the page's picture from the library (by the page
// file's name), else from the shared image repository (loaded in the
// background through the library, or at once without one), and its size.
void CreatePageTexture(SkelAtlasPage* page, const char* path);
// The whole file through the resource search, in a block from the program's
// allocator; null when it cannot be read.
char* ReadFile(const char* path, std::size_t* length);
// Whether the name, as given or with one of the picture extensions, exists.
bool ImageFileExists(const KString& name);
// A picture's size from the first 64 bytes of its file.
[[nodiscard]] bool ProbeImageSize(const KString& path, int* width, int* height);

}  // namespace SpineHelper

}  // namespace OpalAnimation
