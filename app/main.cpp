// Veltra's entry point.
//
// The program runs the game's application object (GameApp): one instance
// per user (a second start raises the first one's window and ends with 0),
// the 1024 x 768 game window (windowed unless the settings say otherwise),
// the data packs main.pak and settings.pak beside the program, the start-up
// screens (logo, loader) and the frame loop until the window is closed (or
// the process gets SIGINT/SIGTERM, which arrive as a close request), and the
// settings saved at the end. The log goes to "log.txt" in the user-data
// folder (~/.local/share/Dovang Studio/Veltra/, or <program folder>/Dovang
// Studio/Veltra/ when the base folder cannot be made); when that file cannot
// be written there is no log, and one line on standard error says so.
//
//   veltra [--help] [--list-registrations] [--frames N] [--render K]
//          [--screenshot F ...]
//     --list-registrations  print every class registered by name, one
//                  "<registry> <name>" a line, and quit
//     --frames N   quit after N frames (N >= 1), for unattended checks; the
//                  run never waits while its window is inactive
//     --screenshot F  save a screenshot of frame F (F >= 1) into the
//                  user-data folder's "screenshots"; may be repeated
//     --render K   the render back end to try first: 1 OpenGL (default),
//                  3 Direct3D 9 (not on Linux: the start logs its failure
//                  and goes on with OpenGL)
#include "app/GameIcon.h"
#include "game/app/GameApp.h"
#include "engine/os/KSystem.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/system/RegistrationPhase.h"
#include "engine/window/KWindowServices.h"
#include "registration/startup/RegisterStartupClasses.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    long frames = -1;  // -1 runs until the window closes
    std::vector<long> screenshots;
    KRenderSystemType render = K_RENDER_OPENGL;
};

enum class Command { Run, Help, ListRegistrations, Refuse };

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--frames N] [--render 1|3] [--screenshot F ...] [--list-registrations] [--help]"
                 "   (N, F >= 1)\n",
                 program);
}

// A whole decimal number that fits a long; false for anything else,
// including values that overflow (strtol would clamp them silently).
bool readNumber(const char* text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno != ERANGE;
}

Command readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Command::Help;
        if (std::strcmp(argv[i], "--list-registrations") == 0)
            return Command::ListRegistrations;
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool render = std::strcmp(argv[i], "--render") == 0;
        const bool screenshot = std::strcmp(argv[i], "--screenshot") == 0;
        if ((!frames && !render && !screenshot) || i + 1 >= argc)
            return Command::Refuse;
        long value = 0;
        if (!readNumber(argv[++i], value))
            return Command::Refuse;
        if ((frames || screenshot) && value < 1)
            return Command::Refuse;
        if (screenshot) {
            options.screenshots.push_back(value);
            continue;
        }
        if (render && value != K_RENDER_OPENGL && value != K_RENDER_DIRECT3D9)
            return Command::Refuse;
        if (frames)
            options.frames = value;
        else
            options.render = static_cast<KRenderSystemType>(value);
    }
    return Command::Run;
}

// The command line as one text, for the log.
KString JoinArguments(int argc, char** argv)
{
    KString text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += " ";
        text += argv[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every class registered itself while the static initialisers ran; from
    // here on the registries are only read (loader threads create by name).
    RegistrationPhase::End();
    Options options;
    switch (readOptions(argc, argv, options)) {
    case Command::Help:
        printUsage(stdout, argv[0]);
        std::printf(
            "  --frames N   quit after N frames, never waiting while the window is inactive\n"
            "  --render K   the render back end to try first: 1 OpenGL (default), 3 Direct3D 9\n"
            "  --screenshot F  save a screenshot of frame F into the user-data folder's screenshots\n"
            "  --list-registrations  print every class registered by name and quit\n"
            "  --help       print this and quit\n");
        return 0;
    case Command::ListRegistrations:
        for (const std::string& line : Veltra::ListRegistrations())
            std::printf("%s\n", line.c_str());
        return 0;
    case Command::Refuse: printUsage(stderr, argv[0]); return 2;
    case Command::Run: break;
    }
    Veltra::RegisterStartupClasses();
    KRenderSystemGL::registerWithWindow();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    auto app = std::make_unique<GameApp>();
    app->SetFrameLimit(options.frames > 0 ? options.frames : 0);
    app->SetRenderPreference(options.render);
    for (long frame : options.screenshots)
        app->AddScreenshotFrame(frame);
    if (!app->Init()) {
        const bool other = app->IsOtherInstanceRunning();
        if (!other) {
            KLog::print("Veltra: the game window could not be created");
            if (app->GetLogPath().empty())
                std::fprintf(stderr, "Veltra: the game window could not be created\n");
            else
                std::fprintf(stderr, "Veltra: the game window could not be created (see the log %s)\n",
                             app->GetLogPath().c_str());
        }
        app.reset();
        KLog::close();
        return other ? 0 : 1;
    }
    setGameIcon(app->GetWindow());
    app->ParseCommandLine(JoinArguments(argc, argv));
    app->StartFirstScreens();
    app->MainLoop();
    app.reset();
    KLog::close();
    return 0;
}
