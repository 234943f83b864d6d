#pragma once

// The font tests' world: a temporary game folder behind the resource layer,
// the mock device as the application's render system, a shared image
// repository double that loads page images onto it, a font manager, a
// synthetic fixed-advance font and a recorder of glyph quads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/KBatch.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/engine/files/FilesTestSupport.h"
#include "tests/support/render/MockRenderSystem.h"

namespace font_test {

inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ImageSource : public Opal::SharedImageSource {
public:
    explicit ImageSource(KRenderSystem* device) : m_device(device) {}
    Opal::SharedItem<Opal::Image> LoadSharedImage(const KString& path, const KString&, int, bool* created, int) override
    {
        if (created != nullptr)
            *created = true;
        loaded.push_back(path);
        auto* image = new Opal::ImageBase(m_device);
        // Handed out whether or not it loaded: the tests look at what was
        // asked for and at the log, not at this result.
        static_cast<void>(image->Load(path, false, 0));
        return Opal::SharedItem<Opal::Image>::MakeShared(image);
    }
    Opal::SharedItem<Opal::Image> GetSharedImage(const KString&, const KString&, bool* created) override
    {
        if (created != nullptr)
            *created = true;
        return Opal::SharedItem<Opal::Image>::MakeShared(new Opal::ImageBase(m_device));
    }
    std::vector<std::string> loaded;

private:
    KRenderSystem* m_device;
};

class TestApp : public Opal::AppServices {
public:
    bool HasWindow() override { return true; }
    KRenderSystem* GetRenderSystem() override { return device; }
    void UpdateScreenScale(Opal::Matrix4* matrix, bool) override
    {
        if (matrix != nullptr)
            *matrix = Opal::Matrix4();
    }
    Opal::Font* GetDefaultFont() override
    {
        Opal::FontManager* m = Opal::FontManager::GetInstance();
        return m != nullptr ? m->_GetDefaultFont() : nullptr;
    }
    KShaderProgram* GetColorMatrixProgram() override { return nullptr; }
    Opal::SharedImageSource* GetSharedImageSource() override { return images; }

    KRenderSystem* device = nullptr;
    Opal::SharedImageSource* images = nullptr;
};

// One recorded glyph quad and the page it was queued for.
struct Quad {
    int page;
    float sx1, sy1, sx2, sy2, dx, dy;
};

class RecordingOutput : public Opal::GlyphOutput {
public:
    void BeginPage(const Opal::FontRenderer&, int page) override
    {
        current = page;
        ++begins;
    }
    void AddQuad(float sx1, float sy1, float sx2, float sy2, float dx, float dy) override
    {
        quads.push_back(Quad{current, sx1, sy1, sx2, sy2, dx, dy});
    }
    void EndPage() override { ++ends; }

    std::vector<float> Xs() const
    {
        std::vector<float> xs;
        for (const Quad& q : quads)
            xs.push_back(q.dx);
        return xs;
    }
    std::vector<Quad> quads;
    int current = -1;
    int begins = 0;
    int ends = 0;
};

// A page image of w × h with its picture made on the device.
inline Opal::SharedItem<Opal::Image> MakePage(KRenderSystem* device, int w, int h)
{
    auto* image = new Opal::ImageBase(device);
    Opal::CountedRef<uint32_t[]> pixels;
    pixels.Allocate(static_cast<std::size_t>(w * h));
    std::fill(pixels.Get(), pixels.Get() + w * h, 0xFFFFFFFFu);
    image->SetBits(pixels, w, h);
    return Opal::SharedItem<Opal::Image>::MakeShared(image);
}

// Fixed-advance font: every printable ASCII code point and U+4E00 advance
// 10 pixels, boxes of 8 × 12 on page 0 ('Z' on page 1), line height 20.
inline void FillSynthetic(Opal::FontRenderer& font, KRenderSystem* device, int advance = 10)
{
    font.glyphs.clear();
    for (uint32_t c = 32; c <= 126; ++c) {
        Opal::FontGlyph g;
        g.code = c;
        g.sx1 = static_cast<int16_t>((c - 32) % 16 * 8);
        g.sy1 = static_cast<int16_t>((c - 32) / 16 * 12);
        g.sx2 = static_cast<int16_t>(g.sx1 + 7);
        g.sy2 = static_cast<int16_t>(g.sy1 + 11);
        g.advance = static_cast<int16_t>(advance);
        g.height = 20;
        g.page = c == 'Z' ? 1 : 0;
        g.y_offset = 4;
        font.glyphs.push_back(g);
    }
    Opal::FontGlyph cjk = font.glyphs[1];
    cjk.code = 0x4E00;
    font.glyphs.push_back(cjk);
    font.height = 20;
    font.ascent = 16;
    font.descent = 4;
    font.size = 15;
    if (device != nullptr) {
        font.pages[0] = MakePage(device, 128, 128);
        font.pages[1] = MakePage(device, 128, 128);
    }
}

class FontTest : public files_test::ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        savedOffset = KRenderSystem::pixelOffset;
        KRenderSystem::pixelOffset = 0.0f;
        ASSERT_TRUE(device.createGameWindow());
        app.device = &device;
        app.images = &images;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
        Opal::SetSystemFontsFolderForTests(m_root / "fonts");
        std::filesystem::create_directories(m_root / "fonts");
        manager = std::make_unique<Opal::FontManager>();
    }
    void TearDown() override
    {
        manager.reset();
        Opal::SetSystemFontsFolderForTests("");
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        KRenderSystem::pixelOffset = savedOffset;
        ResourceTest::TearDown();
    }
    // A synthetic font drawing into a recorder.
    std::unique_ptr<Opal::FontRenderer> Synthetic(bool withPages = false)
    {
        auto font = std::make_unique<Opal::FontRenderer>(15);
        FillSynthetic(*font, withPages ? &device : nullptr);
        font->SetGlyphOutput(&out);
        return font;
    }
    void CopyFile(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }

    mockrender::MockRenderSystem device;
    TestApp app{};
    ImageSource images{&device};
    RecordingOutput out;
    std::unique_ptr<Opal::FontManager> manager;
    float savedOffset = 0.0f;
};

}  // namespace font_test
