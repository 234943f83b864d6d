#pragma once

// The world a skeletal-movie test runs in: a game folder in a temporary
// folder holding a copy of the content's skeletal files, a resource library,
// the shared image repository, an in-memory render device that records every
// draw, and a drawing context on it. Movies are read from layout text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/files/KPathRules.h"
#include "engine/image/KImageBuffer.h"
#include "engine/render/KBatch.h"
#include "engine/render/KRenderSystem.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/temp/TempFolder.h"

namespace spine_test {

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpineWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        KPathRules::setGameFolder(root.c_str());
        KPathRules::setUserDataFolder("");
        savedOffset = KRenderSystem::pixelOffset;
        KRenderSystem::pixelOffset = 0.0f;
        (void)device.createGameWindow();
        app.renderSystem = &device;
        app.sharedImages = &images;
        Opal::SetAppServices(&app);
        Opal::SetSharedImageRepository(&images);
        KBatch::setRenderSystem(&device);
        graphics = std::make_unique<Opal::Graphics>(true);
        library = std::make_unique<Opal::Library>();
        const std::filesystem::path content = std::filesystem::path(VELTRA_SOURCE_DIR) / "content" / "skeletal";
        std::filesystem::create_directories(root / "skeletal");
        for (const char* name :
             {"hero.atlas", "hero.png", "hero.json", "leaves.atlas", "leaves.png", "fadder1.json", "fadder2.json"})
            std::filesystem::copy_file(content / name, std::filesystem::path(root / "skeletal") / name);
    }
    void TearDown() override
    {
        library.reset();
        graphics.reset();
        KBatch::setRenderSystem(nullptr);
        images.PurgeUnused(true);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(nullptr);
        KRenderSystem::pixelOffset = savedOffset;
        KPathRules::setGameFolder("");
    }

    // A display object read from layout text (InitAll not run).
    std::unique_ptr<OpalAnimation::DisplayObject> ReadObject(const std::string& xml)
    {
        const std::unique_ptr<Opal::DOMDoc> doc = displayobject_test::ParseDoc(xml);
        if (!doc)
            return nullptr;
        return OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), library.get());
    }
    // A movie read from its element, its pictures loaded, initialised.
    std::unique_ptr<OpalAnimation::SpineMovie> ReadMovie(const std::string& xml)
    {
        std::unique_ptr<OpalAnimation::DisplayObject> object = ReadObject(xml);
        auto* movie = dynamic_cast<OpalAnimation::SpineMovie*>(object.get());
        if (movie == nullptr)
            return nullptr;
        object.release();
        library->Load(true);
        movie->InitAll();
        return std::unique_ptr<OpalAnimation::SpineMovie>(movie);
    }
    // The hero of the content, with more attributes and child elements.
    std::unique_ptr<OpalAnimation::SpineMovie> ReadHero(const std::string& attributes = "",
                                                        const std::string& children = "")
    {
        return ReadMovie("<SpineMovie name='hero' atlas='skeletal/hero.atlas' anim='skeletal/hero.json' " + attributes +
                         ">" + children + "</SpineMovie>");
    }

    void Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(root.path()) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A PNG of w x h pixels of one colour (0xAABBGGRR).
    void WritePng(const std::string& name, int w, int h, uint32_t rgba = 0xFF3366CCu)
    {
        KPixelArray pixels;
        pixels.Allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::fill(pixels.Get(), pixels.Get() + static_cast<std::size_t>(w) * h, rgba);
        KImageBuffer buffer;
        buffer.Set(w, h, true, pixels);
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(buffer.Encode(K_IMAGE_PNG, &data, &size, 90));
        Write(name, std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(size)));
        delete[] data;
    }
    // Draws the object as the frame does (inside one batching level).
    void Render(OpalAnimation::DisplayObject& object)
    {
        device.draws.clear();
        graphics->BeginBatch();
        object.Render(graphics.get());
        graphics->EndBatch();
    }

    TempFolder root{"spine"};
    testsupport::LogCapture log;
    mockrender::MockRenderSystem device;
    testsupport::TestAppServices app;
    Opal::SharedImageRepository images;
    std::unique_ptr<Opal::Graphics> graphics;
    std::unique_ptr<Opal::Library> library;
    float savedOffset = 0.0f;
};

}  // namespace spine_test
