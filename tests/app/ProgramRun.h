#pragma once

// Starts the game program as a separate process with some environment
// variables changed, its standard output and error captured in files, and
// waits for it to end with a timeout.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramRun {
public:
    // `folder` receives the captured "stdout.txt" and "stderr.txt".
    ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& folder)
        : m_out(folder + "/stdout.txt"), m_err(folder + "/stderr.txt")
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (environment.count(entry.substr(0, entry.find('='))) == 0)
                envp.push_back(entry);
        }
        for (const auto& [name, value] : environment)
            envp.push_back(name + "=" + value);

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
    bool running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_ended = true;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // True when the program ended within `timeout`; its exit code is then in code().
    bool waitEnd(std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (running()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_ended;
    }
    int code() const { return m_code; }
    std::string out() const { return readFile(m_out); }
    std::string err() const { return readFile(m_err); }

private:
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_code = -1;
};

}  // namespace apptest
