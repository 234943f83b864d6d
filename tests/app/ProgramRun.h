#pragma once

// Starts the game program as a separate process with some environment
// variables changed, its standard output and error captured in files, and
// waits for it to end with a timeout. The waits sleep on events (the
// process's pidfd, inotify on a file's folder), never for a fixed time.
// A program that a signal ends or whose sanitizer reports an error fails the
// running test when it is reaped, whatever the test then checks of its exit
// code (tests/support/process/ChildExit.h).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process/ChildExit.h"

namespace apptest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Milliseconds left until `until` (0 when past), for poll.
inline int msLeft(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The exit code a wait status stands for: 128 + the signal when a signal
// ended the process.
inline int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fails the running test when the end of the child `program` was a fault (a
// signal, a sanitizer's report in its exit code or in `err`).
inline void expectNoFault(const std::string& program, int status, const std::string& err = "")
{
    if (const std::string fault = testsupport::FaultOfEnd(status, err); !fault.empty())
        ADD_FAILURE() << program << " " << fault << "\n" << err;
}

// Waits until the child process `pid` ends and reaps it into `status`; false
// when it still runs after `timeout`.
inline bool waitForStatus(pid_t pid, std::chrono::milliseconds timeout, int& status)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    pollfd ready{fd, POLLIN, 0};
    int result = 0;
    do {
        result = poll(&ready, 1, msLeft(until));
    } while (result < 0 && errno == EINTR);
    close(fd);
    return result > 0 && waitpid(pid, &status, 0) == pid;
}

// Waits until the child program `pid` ends and reaps it: its exit code
// (exitCodeOf), or -1 when it still runs after `timeout`. An end that was a
// fault also fails the running test.
inline int waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    int status = 0;
    if (!waitForStatus(pid, timeout, status))
        return -1;
    expectNoFault("the program", status);
    return exitCodeOf(status);
}

// Waits until the file at `path` holds `text` at or after byte `from`, waking
// on changes in its folder (which must exist); false after `timeout`.
inline bool waitForText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout,
                        std::size_t from = 0)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool found = false;
    for (;;) {
        found = readFile(path).find(text, from) != std::string::npos;
        if (found)
            break;
        pollfd ready{fd, POLLIN, 0};
        const int result = poll(&ready, 1, msLeft(until));
        if (result == 0 || (result < 0 && errno != EINTR))
            break;
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {}
    }
    if (!found)
        found = readFile(path).find(text, from) != std::string::npos;
    close(fd);
    return found;
}

// The arguments of a run that nobody watches and that the test ends itself
// (SIGTERM) once the state it checks is reached: a frame limit makes the run
// unattended (it never waits while its window is inactive, and a message box
// ends it), and this one no run reaches.
inline const std::vector<std::string> kUnattended = {"--frames", "100000000"};
// As kUnattended, and the loader goes on to the menu without waiting for a
// key (as it does in developer mode).
inline const std::vector<std::string> kUnattendedToTheMenu = {"--menu-frames", "100000000"};

class ProgramRun {
public:
    // `folder` receives the captured "stdout.txt" and "stderr.txt".
    // The environment's sanitizer options are added to this process's own
    // (testsupport::ChildEnvironment).
    ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& folder)
        : m_program(program), m_out(folder + "/stdout.txt"), m_err(folder + "/stderr.txt")
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp = testsupport::ChildEnvironment(environment);

        std::vector<char*> argp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<char*> envv;
        for (std::string& e : envp)
            envv.push_back(e.data());
        envv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argp.data(), envv.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Sends a signal (SIGTERM asks the program to close its window).
    void signal(int number)
    {
        if (running())
            kill(m_pid, number);
    }
    bool running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        Ended(status);
        return false;
    }
    // True when the program ended within `timeout`; its exit code is then in code().
    bool waitEnd(std::chrono::milliseconds timeout)
    {
        if (!running())
            return m_ended;
        int status = 0;
        if (!waitForStatus(m_pid, timeout, status))
            return false;
        Ended(status);
        return true;
    }
    // Kills the program (SIGKILL: no handler, no clean-up, as a crash ends
    // it) and reaps it; false when it still ran after `timeout`. That end is
    // the test's doing, not a fault.
    bool killAndReap(std::chrono::milliseconds timeout)
    {
        if (!running())
            return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        if (!waitForStatus(m_pid, timeout, status))
            return false;
        m_ended = true;
        m_code = exitCodeOf(status);
        return true;
    }
    // The exit code (exitCodeOf); -1 while the program runs.
    int code() const { return m_code; }
    std::string out() const { return readFile(m_out); }
    std::string err() const { return readFile(m_err); }

private:
    void Ended(int status)
    {
        m_ended = true;
        m_code = exitCodeOf(status);
        expectNoFault(m_program, status, err());
    }

    std::string m_program;
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_code = -1;
};

}  // namespace apptest
