// Fonts requested and loaded from several threads while the owning thread
// purges (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <thread>

#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

class FontThreads : public FontTest {};

TEST_F(FontThreads, LoadersAndPurgesShareTheManager)
{
    const std::string path = m_root / "fonts/DejaVuSans.ttf";
    CopyFile(kDejaVu, path);
    std::vector<std::thread> loaders;
    std::atomic<int> loaded{0};
    // Four threads make three requests each. The variant, t * 10 + k, runs from 0 to 32 without
    // repeating, so every request has a description of its own.
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) {
                Opal::FontState desc;
                desc.path = path;
                desc.size = 12;
                desc.variant = KString::fromInt(t * 10 + k);
                bool needsLoading = false;
                Opal::SharedItem<Opal::Font> font = manager->GetFont(desc, &needsLoading);
                // Whoever is told needsLoading must load the font itself and then report it to the
                // manager; the local shared item holds the font meanwhile, as purges run
                // alongside.
                if (needsLoading && font->Load()) {
                    manager->AddLoadedState(*font.Get());
                    ++loaded;
                } else if (!needsLoading) {
                    ++loaded;
                }
            }
        });
    }
    for (int k = 0; k < 20; ++k) {
        manager->PurgeFonts(false);
        std::this_thread::yield();
    }
    for (std::thread& t : loaders)
        t.join();
    EXPECT_EQ(12, loaded.load());
    // After the joins no thread holds a font any more, so this purge must empty the manager.
    manager->PurgeFonts(false);
    EXPECT_EQ(0u, manager->GetFontCount());
}

}  // namespace
}  // namespace font_test
