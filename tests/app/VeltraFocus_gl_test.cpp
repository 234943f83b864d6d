// A frame limit is for unattended runs: the program ends after its frames
// even when another window takes the focus from it. The limit counts from
// the main menu, which comes after the timed logo screens: the focus is
// taken long before, however slow the machine, and the test checks it was.

#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace {

// Pumps this process's events until `done` says so or the time is up.
template <typename Done>
bool pumpUntil(Done done, std::chrono::seconds timeout = testsupport::kStateWait)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        SDL_Event event;
        while (SDL_WaitEventTimeout(&event, 20))
            if (done(&event))
                return true;
        if (done(nullptr))
            return true;
    }
    return false;
}

TEST(VeltraFocus, FrameLimitEndsTheRunAfterTheWindowLosesFocus)
{
    // Developer mode lets the loader go on to the menu by itself.
    const apptest::GameFolder game("focus", "<config developer=\"true\"/>\n");
    const std::string log = game.user() + "log.txt";
    {
        apptest::ProgramRun program(game.program(), {"--menu-frames", "3"},
                                    {{"XDG_DATA_HOME", game.data()},
                                     {"HOME", game.root()},
                                     {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                     {"ASAN_OPTIONS", "detect_leaks=0"}},
                                    game.root());
        ASSERT_TRUE(program.started());
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

        // Once the game's window is up, a window of ours takes the focus.
        ASSERT_TRUE(pumpUntil([&](const SDL_Event*) {
            return apptest::readFile(log).find("game window successfully created") != std::string::npos ||
                   !program.running();
        }));
        ASSERT_TRUE(program.running()) << program.err();
        SDL_Window* other = SDL_CreateWindow("focus thief", 0, 0, 1280, 1024, 0);
        ASSERT_NE(other, nullptr) << SDL_GetError();
        SDL_RaiseWindow(other);
        SDL_SetWindowInputFocus(other);
        const bool focused = pumpUntil([&](const SDL_Event* e) {
            return e && e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        });
        ASSERT_TRUE(focused) << "the other window never got the focus";
        ASSERT_TRUE(program.running()) << "the program ended before it lost the focus";
        ASSERT_EQ(apptest::readFile(log).find("GAME: the run ends"), std::string::npos)
            << "the limit was set before the focus went";

        // The other window keeps the focus while the game must end by itself.
        // The start to the menu, as long as the startup tests allow it.
        const bool ended = pumpUntil([&](const SDL_Event*) { return !program.running(); }, std::chrono::seconds(240));
        SDL_DestroyWindow(other);
        SDL_Quit();
        ASSERT_TRUE(ended) << "still running with the focus elsewhere";
        EXPECT_EQ(program.code(), 0) << program.err();
        const std::string text = apptest::readFile(log);
        const std::size_t counted = text.find("GAME: the run ends 3 frames after the main menu");
        ASSERT_NE(counted, std::string::npos) << text;
        EXPECT_NE(text.find("Veltra: stopped after ", counted), std::string::npos) << text;
    }
}

}  // namespace
