#pragma once

// Flat-colour board pictures for tests, golden images and benchmarks: every
// board picture name gets a rectangle whose size suits its role (tiles and
// grounds fill the 64-pixel cell, bricks are smaller, overlays smaller
// still, edges and walls are thin bars, the shadow fades across its height)
// and a colour of its own. On one page, every picture is a frame of one
// atlas image (the names are given up front, so the page is built whole);
// otherwise each is an image of its own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/KRenderSystem.h"
#include "game/boardview/BoardImageSource.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageFrame.h"
#include "sources/opal/library/ObjectLibrary.h"

namespace testsupport {

struct BoardPicture {
    int width = 32;
    int height = 32;
    // 0xAARRGGBB; a shadow picture fades its alpha from 0 (top) to this.
    uint32_t argb = 0xFFFF00FFu;
    bool fade = false;
};

inline bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

inline bool Contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

// The size and colour of a board picture, by its name.
inline BoardPicture BoardPictureFor(const std::string& n)
{
    // Distinct opaque colours for numbered pictures.
    auto numbered = [&n](uint32_t base) {
        uint32_t k = 0;
        for (char ch : n)
            k = k * 31u + uint32_t(uint8_t(ch));
        const uint32_t r = 60u + (k % 7u) * 30u;
        const uint32_t g = 60u + ((k / 7u) % 7u) * 30u;
        const uint32_t b = 60u + ((k / 49u) % 7u) * 30u;
        return base | r << 16 | g << 8 | b;
    };
    if (n == "BOARD_SHADOW")
        return {16, 32, 0xA0000000u, true};
    if (Contains(n, "_CELL_SELECTOR"))
        return {64, 64, 0x50FFFFFFu};
    if (Contains(n, "_CELL_HIGHLIGHT2"))
        return {60, 60, 0xFFFFFFFFu};
    if (Contains(n, "_CELL_HIGHLIGHT"))
        return {60, 60, 0x60FFFF00u};
    if (StartsWith(n, "BOARD_RECT_CELL") || StartsWith(n, "BOARD_HEX_CELL"))
        return n.back() >= '2' && n.back() <= '4' ? BoardPicture{56, 56, numbered(0xFF000000u)}
                                                  : BoardPicture{64, 64, 0xFF404880u};
    if (Contains(n, "FALLER_MARK"))
        return {16, 8, 0xFFFFFFFFu};
    if (n == "BOARD_TELEPORT")
        return {40, 12, 0xFF00C0C0u};
    if (n == "BOARD_PATH_ARROW")
        return {12, 12, 0xFFFFFFFFu};
    if (Contains(n, "_WALL"))
        return {8, 64, Contains(n, "WALL2") ? 0xFF808080u : 0xFFE0E0E0u};
    if (Contains(n, "GROUND_EDGE_TOP") || Contains(n, "GROUND_EDGE_BOTTOM"))
        return {64, 6, 0xFF302010u};
    if (Contains(n, "GROUND_EDGE_"))
        return {6, 64, 0xFF302010u};
    if (Contains(n, "GROUND_GROUND"))
        return {64, 64, 0xFF806040u};
    if (Contains(n, "GROUND_STONES3"))
        return {64, 64, 0xFF707070u};
    if (Contains(n, "GROUND_LAVA") && Contains(n, "_FIRE"))
        return {32, 32, 0xFFFFFF00u};
    if (Contains(n, "GROUND_LAVA"))
        return {64, 64, 0xFFE04000u};
    if (Contains(n, "GROUND_GOLD"))
        return {24, 24, Contains(n, "_FLY") ? 0xFFFFFFFFu : 0xFFFFD700u};
    if (Contains(n, "GROUND_STONES"))
        return {30, 30, 0xFF505050u};
    if (Contains(n, "GROUND_DETAILS"))
        return {16, 16, 0xFF604830u};
    if (Contains(n, "GROUND_CRACKS"))
        return {40, 40, 0xFF000000u};
    if (Contains(n, "_LOCKER"))
        return {56, 56, 0xFFA0A0B0u};
    if (Contains(n, "_BOX_BOW"))
        return {20, 20, 0xFFFF2080u};
    if (Contains(n, "_BOX"))
        return {56, 56, numbered(0xFF000000u)};
    if (Contains(n, "_CHAIN"))
        return {52, 10, 0xFF303030u};
    if (Contains(n, "_FROZEN0"))
        return {54, 54, 0x80C0E0FFu};
    if (Contains(n, "_FROZEN"))
        return {50, 50, 0x80E0F0FFu};
    if (Contains(n, "BUTTERFLY") && Contains(n, "_BODY"))
        return {10, 30, 0xFF202020u};
    if (Contains(n, "BUTTERFLY"))
        return {20, 30, numbered(0xFF000000u)};
    if (StartsWith(n, "BRICK_") || StartsWith(n, "BONUS_"))
        return {44, 44, numbered(0xFF000000u)};
    // The board effects' pictures.
    if (n == "GFX_FLUID")
        return {64, 24, 0xFF40C0FFu};
    if (n == "GFX_FLUID_DOT" || n == "GFX_LIGHTNING_DOT")
        return {12, 12, 0xFFFFFFFFu};
    if (StartsWith(n, "GFX_LIGHTNING"))
        return {32, 16, 0xFFC0E0FFu};
    if (StartsWith(n, "GFX_ROW_"))
        return {24, 24, 0xFFFF8000u};
    return {32, 32, numbered(0xFF000000u)};
}

// The picture's pixels, row by row, as the image stores them (ABGR).
inline std::vector<uint32_t> BoardPicturePixels(const BoardPicture& p)
{
    std::vector<uint32_t> pixels(size_t(p.width) * size_t(p.height));
    const uint32_t a = p.argb >> 24;
    const uint32_t r = (p.argb >> 16) & 0xFFu;
    const uint32_t g = (p.argb >> 8) & 0xFFu;
    const uint32_t b = p.argb & 0xFFu;
    for (int y = 0; y < p.height; ++y) {
        const uint32_t alpha = p.fade ? a * uint32_t(y) / uint32_t(p.height - 1) : a;
        for (int x = 0; x < p.width; ++x)
            pixels[size_t(y) * size_t(p.width) + size_t(x)] = alpha << 24 | b << 16 | g << 8 | r;
    }
    return pixels;
}

// Every name a painter of the board asks for, by building one on a source
// that records them.
class BoardNameCollector : public BoardImageSource {
public:
    Opal::Image* GetImage(const std::string& name) override
    {
        names.insert(name);
        return nullptr;
    }
    std::set<std::string> names;
};

class BoardTestImages : public Opal::ObjectLibrary, public BoardImageSource {
public:
    // Separate images.
    explicit BoardTestImages(KRenderSystem* device) : m_device(device) {}
    // One atlas page holding every named picture (others are separate).
    BoardTestImages(KRenderSystem* device, const std::set<std::string>& pageNames) : m_device(device)
    {
        BuildPage(pageNames);
    }

    Opal::Image* GetImage(const std::string& name) override
    {
        if (name.empty())
            return nullptr;
        ++requests;
        auto& image = m_images[name];
        if (!image) {
            const BoardPicture p = BoardPictureFor(name);
            auto base = std::make_unique<Opal::ImageBase>(m_device);
            const std::vector<uint32_t> pixels = BoardPicturePixels(p);
            Opal::CountedRef<uint32_t[]> bits;
            bits.Allocate(pixels.size());
            std::copy(pixels.begin(), pixels.end(), bits.Get());
            base->SetBits(bits, p.width, p.height);
            image = std::move(base);
        }
        return image.get();
    }
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        if (name == KString("__atlas"))
            return {m_page.get(), false};
        return {GetImage(std::string(name.c_str())), false};
    }
    OpalAnimation::DisplayObject* GetDisplayObject(const KString&) override { return nullptr; }
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(const KString&) override { return nullptr; }
    std::unique_ptr<Opal::LibraryObject> CloneLibObject(const KString&, bool) override { return nullptr; }
    int GetSample(const KString&) override { return -1; }

    int requests = 0;

private:
    // Shelves of 1024 pixels; one pixel of clear gap round every picture.
    void BuildPage(const std::set<std::string>& names)
    {
        constexpr int kSide = 1024;
        std::vector<uint32_t> page(size_t(kSide) * size_t(kSide), 0u);
        int x = 1;
        int y = 1;
        int shelf = 0;
        for (const std::string& name : names) {
            if (name.empty())
                continue;
            const BoardPicture p = BoardPictureFor(name);
            if (x + p.width + 1 > kSide) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            if (y + p.height + 1 > kSide)
                break;
            const std::vector<uint32_t> pixels = BoardPicturePixels(p);
            for (int r = 0; r < p.height; ++r)
                std::copy_n(pixels.begin() + ptrdiff_t(r) * p.width, p.width,
                            page.begin() + ptrdiff_t(y + r) * kSide + x);
            auto frame = std::make_unique<Opal::ImageFrame>(this);
            frame->atlasName = "__atlas";
            frame->sourceRect = Opal::RectD(x, y, p.width, p.height);
            m_images[name] = std::move(frame);
            x += p.width + 1;
            shelf = std::max(shelf, p.height);
        }
        m_page = std::make_unique<Opal::ImageBase>(m_device);
        // One texture for the whole page, as the library keeps atlas pages:
        // a spliced page would end the batch at every picture.
        m_page->SetSplice(false);
        Opal::CountedRef<uint32_t[]> bits;
        bits.Allocate(page.size());
        std::copy(page.begin(), page.end(), bits.Get());
        m_page->SetBits(bits, kSide, kSide);
    }

    KRenderSystem* m_device;
    std::unique_ptr<Opal::ImageBase> m_page;
    std::map<std::string, std::unique_ptr<Opal::Image>> m_images;
};

}  // namespace testsupport
