// Opening web pages, the warning beep and the cursor-hidden flag.

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <thread>

extern char** environ;

namespace {

std::atomic<bool> g_cursorHidden{false};

bool hasWebScheme(const char* target)
{
    for (const char* scheme : {"http://", "https://"}) {
        std::size_t n = std::char_traits<char>::length(scheme);
        if (strncasecmp(target, scheme, n) == 0 && target[n] != '\0')
            return true;
    }
    return false;
}

}  // namespace

namespace KSystem {

bool openWithShell(const char* target, bool /*maximised*/)
{
    if (!target || !hasWebScheme(target)) {
        KLog::print("System: openWithShell refused '%s' (only http: and https: addresses)", target ? target : "");
        return false;
    }
    char program[] = "xdg-open";
    // The address is passed as a single argument and no shell parses it, so characters such as &
    // or ; have no special meaning.
    char* argv[] = {program, const_cast<char*>(target), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc is logged and not errno.
    int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        KLog::print("System: openWithShell cannot start xdg-open (error %d)", rc);
        return false;
    }
    // Reap the child when it ends so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    // True means that xdg-open was started; its exit status is collected by the detached thread
    // and not reported.
    return true;
}

void beep()
{
    // The check keeps the bell character out of a redirected log.
    if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

bool isCursorHidden()
{
    return g_cursorHidden;
}

void setCursorHiddenFlag(bool hidden)
{
    g_cursorHidden = hidden;
}

}  // namespace KSystem
