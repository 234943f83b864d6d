// A frame limit is for unattended runs: the program ends after its frames
// even when another window takes the focus from it.

#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/app/ProgramRun.h"
#include "tests/support/temp/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pumps this process's events until `done` says so or the time is up.
template <typename Done>
bool pumpUntil(std::chrono::seconds timeout, Done done)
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
    const TempFolder scratch("focus");
    const std::string folder = scratch.path();
    const std::string log = folder + "/data/Dovang Studio/Veltra/log.txt";
    {
        apptest::ProgramRun program(VELTRA_PROGRAM, {"--frames", "300"},
                                    {{"XDG_DATA_HOME", folder + "/data"},
                                     {"HOME", folder},
                                     {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                     {"ASAN_OPTIONS", "detect_leaks=0"}},
                                    folder);
        ASSERT_TRUE(program.started());
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

        // Once the game's window is up, a window of ours takes the focus.
        ASSERT_TRUE(pumpUntil(60s, [&](const SDL_Event*) {
            return apptest::readFile(log).find("game window successfully created") != std::string::npos ||
                   !program.running();
        }));
        ASSERT_TRUE(program.running()) << program.err();
        SDL_Window* other = SDL_CreateWindow("focus thief", 0, 0, 1280, 1024, 0);
        ASSERT_NE(other, nullptr) << SDL_GetError();
        SDL_RaiseWindow(other);
        SDL_SetWindowInputFocus(other);
        const bool focused = pumpUntil(30s, [&](const SDL_Event* e) {
            return e && e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        });
        ASSERT_TRUE(focused) << "the other window never got the focus";
        ASSERT_TRUE(program.running()) << "the program ended before it lost the focus; give it more frames";

        // The other window keeps the focus while the game must end by itself.
        const bool ended = pumpUntil(120s, [&](const SDL_Event*) { return !program.running(); });
        SDL_DestroyWindow(other);
        SDL_Quit();
        ASSERT_TRUE(ended) << "still running with the focus elsewhere";
        EXPECT_EQ(program.code(), 0) << program.err();
        EXPECT_NE(apptest::readFile(log).find("Veltra: stopped after 300 frames"), std::string::npos);
    }
}

}  // namespace
