// Veltra's entry point.
//
// The program runs the application shell (Opal::OpalAppBase): one instance
// per user (a second start raises the first one's window and ends with 0),
// the 1024 x 768 game window (windowed unless the settings say otherwise),
// the frame loop until the window is closed (or the process gets
// SIGINT/SIGTERM, which arrive as a close request), and the settings saved at
// the end. Until the game's screens exist the frame is black. The log goes to
// "log.txt" in the user-data folder (~/.local/share/Veltra/Veltra/).
//
//   veltra [--help] [--frames N] [--render K]
//     --frames N   quit after N frames (N >= 1), for unattended checks
//     --render K   the render back end to try first: 1 OpenGL (default),
//                  3 Direct3D 9 (not on Linux: the start logs its failure
//                  and goes on with OpenGL)
#include "app/GameIcon.h"
#include "engine/os/KSystem.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/app/OpalAppBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kCompany = "Veltra";
constexpr const char* kTitle = "Veltra";
struct Options {
    long frames = -1;  // -1 runs until the window closes
    KRenderSystemType render = K_RENDER_OPENGL;
};

// False when the arguments are wrong.
bool readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool render = std::strcmp(argv[i], "--render") == 0;
        if ((!frames && !render) || i + 1 >= argc)
            return false;
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (end == argv[i] || *end != '\0')
            return false;
        if (frames && value < 1)
            return false;
        if (render && value != K_RENDER_OPENGL && value != K_RENDER_DIRECT3D9)
            return false;
        if (frames)
            options.frames = value;
        else
            options.render = static_cast<KRenderSystemType>(value);
    }
    return true;
}

class VeltraApp : public Opal::OpalAppBase {
public:
    VeltraApp()
    {
        m_company = kCompany;
        m_title = kTitle;
        m_version = VELTRA_VERSION;
        m_scaleMode = Opal::kScaleFitExtendWidth;
        m_windowed = true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: %s [--frames N] [--render 1|3]   (N >= 1)\n", argv[0]);
        return 0;
    }
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--frames N] [--render 1|3]   (N >= 1)\n", argv[0]);
        return 2;
    }
    KRenderSystemGL::registerWithWindow();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    auto app = std::make_unique<VeltraApp>();
    app->SetFrameLimit(options.frames > 0 ? options.frames : 0);
    app->SetRenderPreference(options.render);
    if (!app->Init()) {
        const bool other = app->IsOtherInstanceRunning();
        if (!other)
            std::fprintf(stderr, "Veltra: the game window could not be created (see the log in %s)\n",
                         KSystem::getUserDataFolder().c_str());
        app.reset();
        KLog::close();
        return other ? 0 : 1;
    }
    setGameIcon(app->GetWindow());
    app->MainLoop();
    app.reset();
    KLog::close();
    return 0;
}
