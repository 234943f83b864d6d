// Veltra's entry point.
//
// The program runs the game's application object (GameApp): one instance
// per user (a second start raises the first one's window and ends with 0),
// the 1024 x 768 game window (windowed unless the settings say otherwise),
// the data packs main.pak and settings.pak beside the program, the start-up
// screens (logo, loader) and the frame loop until the window is closed (or
// the process gets SIGINT/SIGTERM, which arrive as a close request), and the
// settings saved at the end. A run that ends that way exits with 0, also
// when more signals arrive during its clean-up. Data the game needs that is
// missing or damaged (a pack, a screen's layout, a library document) is
// named in a message box, and the program then ends through its clean-up
// with 1. The log goes to "log.txt" in
// the user-data folder (~/.local/share/Dovang Studio/Veltra/, or <program
// folder>/Dovang Studio/Veltra/ when the base folder cannot be made); when
// that file cannot be written there is no log, and one line on standard error
// says so.
//
//   veltra [--help] [--list-registrations] [--frames N] [--menu-frames N]
//          [--render K] [--screenshot F ...] [--screenshot-every N]
//          (--help lists the keys too)
//     --list-registrations  print every class registered by name, one
//                  "<registry> <name>" a line, and quit
//     --frames N   quit after N frames (N >= 1), for unattended checks; the
//                  run never waits while its window is inactive, nor on a
//                  message box: the box's text goes to the log and to
//                  standard error, and the run ends with 1
//     --menu-frames N  quit N frames (N >= 1) after the main menu is
//                  entered; unattended as with --frames, and the loader
//                  goes on to the menu without waiting for a key
//     --screenshot F  save a screenshot of frame F (F >= 1) into the
//                  user-data folder's "screenshots"; may be repeated
//     --screenshot-every N  save a screenshot of every Nth frame (N >= 1)
//                  there, for as long as the run lasts
//     --render K   the render back end to try first: 1 OpenGL (default),
//                  3 Direct3D 9 (not on Linux: the start logs its failure
//                  and goes on with OpenGL)
// A refused command line says why on standard error, then the usage. Without
// a display the first line on standard error is the window system's reason.
#include "app/GameIcon.h"
#include "app/wiring/ProgramWiring.h"
#include "game/app/GameApp.h"
#include "engine/os/KStopSignals.h"
#include "engine/os/KSystem.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/system/RegistrationPhase.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KWindowServices.h"
#include "platform/window/KPlatformVideo.h"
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
    long frames = -1;     // -1 runs until the window closes
    long menuFrames = 0;  // 0: no limit counted from the main menu
    std::vector<long> screenshots;
    long screenshotEvery = 0;  // 0: no screenshot of every Nth frame
    KRenderSystemType render = K_RENDER_OPENGL;
};

enum class Command { Run, Help, ListRegistrations, Refuse };

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--frames N] [--menu-frames N] [--render 1|3] [--screenshot F ...] [--screenshot-every N] "
                 "[--list-registrations] [--help]"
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

// Reads the options; a refusal puts its reason in `why`.
Command readOptions(int argc, char** argv, Options& options, std::string& why)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
            return Command::Help;
        if (option == "--list-registrations")
            return Command::ListRegistrations;
        const bool menuFrames = option == "--menu-frames";
        const bool every = option == "--screenshot-every";
        const bool frames = option == "--frames" || menuFrames || every;
        const bool render = option == "--render";
        const bool screenshot = option == "--screenshot";
        if (!frames && !render && !screenshot) {
            why = "unknown option " + option;
            return Command::Refuse;
        }
        long value = 0;
        if (i + 1 >= argc || !readNumber(argv[i + 1], value)) {
            why = option + (frames       ? " needs a whole number N"
                            : screenshot ? " needs a whole number F"
                                         : " needs 1 or 3");
            return Command::Refuse;
        }
        ++i;
        if ((frames || screenshot) && value < 1) {
            why = frames ? "N must be at least 1" : "F must be at least 1";
            return Command::Refuse;
        }
        if (screenshot) {
            options.screenshots.push_back(value);
            continue;
        }
        if (render && value != K_RENDER_OPENGL && value != K_RENDER_DIRECT3D9) {
            why = "--render must be 1 (OpenGL) or 3 (Direct3D 9)";
            return Command::Refuse;
        }
        if (every)
            options.screenshotEvery = value;
        else if (menuFrames)
            options.menuFrames = value;
        else if (frames)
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

// Where the log goes, as the shell's folders choose it.
std::string logPlace()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = data != nullptr && *data != '\0' ? std::string(data)
                       : home != nullptr                ? std::string(home) + "/.local/share"
                                                        : std::string("~/.local/share");
    return base + "/" + GameApp::kCompany + "/" + GameApp::kTitle + "/log.txt";
}

void printHelp(const char* program)
{
    printUsage(stdout, program);
    std::printf(
        "Starts the game in a 1024 x 768 window (one instance per user: a second start\n"
        "raises the first window): the logo screens, the loader, then the main menu.\n"
        "\n"
        "Options:\n"
        "  --frames N   quit after N frames, never waiting while the window is inactive;\n"
        "               a message box is not shown then: its text is printed, and the\n"
        "               run ends with 1\n"
        "  --menu-frames N  quit N frames after the main menu is entered (as unattended:\n"
        "               the loader goes on to the menu without waiting for a key)\n"
        "  --render K   the render back end to try first: 1 OpenGL (default), 3 Direct3D 9\n"
        "               (not on Linux: the start logs its failure and goes on with OpenGL)\n"
        "  --screenshot F  save a screenshot of frame F into the user-data folder's screenshots\n"
        "  --screenshot-every N  save a screenshot of every Nth frame there\n"
        "  --list-registrations  print every class registered by name and quit\n"
        "  --help       print this and quit\n"
        "\n"
        "Keys:\n"
        "  Alt+Enter, F10 or Ctrl+Enter   full screen on or off\n"
        "  Ctrl+D       debug information on or off; while it is on:\n"
        "               F1 information pages, F2 profiler start/stop, F3 mouse panel,\n"
        "               F4 game speed (1, 1/4, 1/20), F11 screenshot, F12 game thread on/off\n"
        "  Ctrl+R       reboot the game\n"
        "\n"
        "Log: %s\n"
        "     (beside the program in %s/%s/log.txt when that folder cannot be made)\n",
        logPlace().c_str(), GameApp::kCompany, GameApp::kTitle);
}

}  // namespace

int main(int argc, char** argv)
{
    // Every class registered itself while the static initialisers ran; from
    // here on the registries are only read (loader threads create by name).
    RegistrationPhase::End();
    // First of all: from here on SIGTERM and SIGINT close the window (or end
    // the start before it opens), and the program ends through its clean-up
    // with 0, whenever they arrive.
    if (!KStopSignals::install())
        std::fprintf(stderr, "Veltra: a stop signal would end the program without its clean-up\n");
    Options options;
    std::string why;
    switch (readOptions(argc, argv, options, why)) {
    case Command::Help: printHelp(argv[0]); return 0;
    case Command::ListRegistrations:
        for (const std::string& line : Veltra::ListRegistrations())
            std::printf("%s\n", line.c_str());
        return 0;
    case Command::Refuse:
        std::fprintf(stderr, "Veltra: %s\n", why.c_str());
        printUsage(stderr, argv[0]);
        return 2;
    case Command::Run: break;
    }
    if (options.frames > 0 || options.menuFrames > 0)
        KSystem::setMessageBoxesUnattended(GameApp::kTitle);
    // The window system starts first and stays up for the whole run, so a
    // machine without a display hears the real cause before anything else.
    const bool windowSystem = KPlatform::startVideo();
    if (!windowSystem)
        std::fprintf(stderr, "Veltra: %s\n", KPlatform::lastError());
    Veltra::RegisterStartupClasses();
    KRenderSystemGL::registerWithWindow();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    auto app = std::make_unique<GameApp>();
    Veltra::WireProgram(*app);
    app->SetFrameLimit(options.frames > 0 ? options.frames : 0);
    app->SetMenuFrameLimit(options.menuFrames);
    app->SetRenderPreference(options.render);
    for (long frame : options.screenshots)
        app->AddScreenshotFrame(frame);
    app->SetScreenshotEvery(options.screenshotEvery);
    if (!app->Init()) {
        const bool other = app->IsOtherInstanceRunning();
        // A game that refused to start has told the player why.
        if (!other && !app->DidInitHookFail()) {
            KLog::print("Veltra: the game window could not be created");
            if (app->GetLogPath().empty())
                std::fprintf(stderr, "Veltra: the game window could not be created\n");
            else
                std::fprintf(stderr, "Veltra: the game window could not be created (see the log %s)\n",
                             app->GetLogPath().c_str());
        }
        app.reset();
        KLog::close();
        if (windowSystem)
            KPlatform::stopVideo();
        return other ? 0 : 1;
    }
    setGameIcon(app->GetWindow());
    app->ParseCommandLine(JoinArguments(argc, argv));
    app->StartFirstScreens();
    app->MainLoop();
    const bool failed = app->HasEndedForUnusableData();
    app.reset();
    KLog::close();
    if (windowSystem)
        KPlatform::stopVideo();
    return failed || KSystem::unansweredMessageBoxes() > 0 ? 1 : 0;
}
