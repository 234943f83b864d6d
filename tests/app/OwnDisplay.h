#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace apptest {

// An X server of the test's own on a display number it picks itself, with a
// screen of the size given ("WIDTHxHEIGHT"), which the test may end to take
// the display away from the program. A bare server has no font that the
// window system's message box takes, so the server is given one (blank
// glyphs of the printable ASCII range, in both encodings the box asks for):
// the box is then really shown. A window manager may be started on it, as a
// desktop has one.
class OwnDisplay {
public:
    explicit OwnDisplay(const std::string& folder, const std::string& size = "1024x768")
    {
        const std::string fonts = folder + "/fonts/";
        std::filesystem::create_directories(fonts);
        WriteFonts(fonts);
        int ready[2];
        if (pipe(ready) != 0)
            return;
        std::vector<std::string> args{
            "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", size + "x24", "-nolisten",
            "tcp",  "-fp",        fonts + ",built-ins"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string log = folder + "/xvfb.txt";
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        // The server writes its display number once it takes connections.
        const auto until = testsupport::StateDeadline();
        std::string number;
        for (char c = 0; m_pid > 0 && c != '\n';) {
            pollfd readable{ready[0], POLLIN, 0};
            if (poll(&readable, 1, msLeft(until)) <= 0 || read(ready[0], &c, 1) != 1)
                break;
            if (c >= '0' && c <= '9')
                number += c;
        }
        close(ready[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~OwnDisplay() { End(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", empty when the server did not start.
    const std::string& name() const { return m_name; }

    // Starts the window manager on the display and waits until it manages
    // the screen (it owns the screen's manager selection); false when it
    // cannot be run or does not take the screen.
    bool StartWindowManager(const std::string& folder)
    {
        if (m_name.empty() || m_wm > 0)
            return m_wm > 0;
        std::vector<std::string> args{"openbox", "--sm-disable"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"DISPLAY=" + m_name, "HOME=" + folder};
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string log = folder + "/wm.txt";
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&m_wm, "openbox", &actions, nullptr, argv.data(), envp.data()) != 0)
            m_wm = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (m_wm <= 0)
            return false;
        // The manager tells the root window its desktops once it runs.
        const std::string check = "DISPLAY=" + m_name + " xdotool get_num_desktops > /dev/null 2>&1";
        return testsupport::PollUntil([&] { return system(check.c_str()) == 0; });
    }

    // Ends the server (and its window manager); true when the server ended
    // on being asked.
    bool End()
    {
        if (m_wm > 0) {
            kill(m_wm, SIGTERM);
            int status = 0;
            if (!waitForStatus(m_wm, testsupport::kStateWait, status)) {
                kill(m_wm, SIGKILL);
                waitpid(m_wm, nullptr, 0);
            }
            m_wm = -1;
        }
        if (m_pid <= 0)
            return true;
        kill(m_pid, SIGTERM);
        int status = 0;
        const bool ended = waitForStatus(m_pid, testsupport::kStateWait, status);
        if (!ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        return ended;
    }

private:
    static void WriteFonts(const std::string& folder)
    {
        std::ostringstream glyphs;
        for (int code = 32; code < 127; ++code) {
            glyphs << "STARTCHAR c" << code << "\nENCODING " << code
                   << "\nSWIDTH 538 0\nDWIDTH 7 0\nBBX 7 13 0 -2\nBITMAP\n";
            for (int row = 0; row < 13; ++row)
                glyphs << "00\n";
            glyphs << "ENDCHAR\n";
        }
        std::ofstream list(folder + "fonts.dir");
        list << "2\n";
        for (const char* encoding : {"iso8859-1", "iso10646-1"}) {
            const std::string name = std::string("-misc-fixed-medium-r-normal--13-120-75-75-c-70-") + encoding;
            const std::string file = std::string(encoding) + ".bdf";
            std::ofstream(folder + file) << "STARTFONT 2.1\nFONT " << name
                                         << "\nSIZE 12 75 75\nFONTBOUNDINGBOX 7 13 0 -2\nSTARTPROPERTIES 2\n"
                                            "FONT_ASCENT 11\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 95\n"
                                         << glyphs.str() << "ENDFONT\n";
            list << file << " " << name << "\n";
        }
    }

    pid_t m_pid = -1;
    pid_t m_wm = -1;
    std::string m_name;
};

}  // namespace apptest
