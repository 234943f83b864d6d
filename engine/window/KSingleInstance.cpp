#include "engine/window/KSingleInstance.h"

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kRaiseMessage[] = "raise";
constexpr int kPeerReadTimeoutMs = 50;

std::mutex g_lock;
std::string g_className;
std::string g_socketPath;
// Written under g_lock; atomic because a fork handler reads them without it.
// Cleared before they are closed, so that handler never closes a number
// that another open has taken meanwhile.
std::atomic<int> g_lockFd{-1};
std::atomic<int> g_listenFd{-1};
bool g_dropInCopies = false;

// Runs in every copy of the process that fork() makes (pthread_atfork): the
// lock and the socket stay with the process that took them. A copy that
// kept its duplicate of the lock's descriptor would keep the lock after the
// program ended (the lock belongs to the open file, which lasts while any
// descriptor of it does), and every later start would take itself for a
// second one. Closing the duplicate drops only the copy's reference; an
// unlock would release the program's lock too. Only async-signal-safe calls.
void dropInTheCopy()
{
    if (const int fd = g_listenFd.exchange(-1); fd >= 0)
        close(fd);
    if (const int fd = g_lockFd.exchange(-1); fd >= 0)
        close(fd);
}

// The folder for the lock and socket, with a trailing '/'; "" when none.
std::string runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder(runtime);
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    return KSystem::getUserDataFolder();
}

// A file name made of the class name: bytes outside [A-Za-z0-9._-] become
// '_', so no name can leave the folder; long names are cut and keep a hash.
std::string fileStem(const std::string& name)
{
    std::string stem;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        stem += plain ? static_cast<char>(c) : '_';
    }
    if (stem.size() > 48) {
        uint32_t hash = 2166136261u;
        for (unsigned char c : name)
            hash = (hash ^ c) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", hash);
        stem = stem.substr(0, 39) + "_" + hex;
    }
    return stem;
}

bool socketAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void askFirstInstance(const std::string& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        (void)!write(fd, kRaiseMessage, sizeof kRaiseMessage - 1);
    close(fd);
}

void listenForSecondStarts(const std::string& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        KLog::print("System: a second start cannot ask this one to come to the front (path too long: %s)",
                    path.c_str());
        return;
    }
    // We hold the lock, so a socket file left here belongs to a run that ended.
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    mode_t old = umask(0077);
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(old);
    if (!bound || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    g_listenFd = fd;
    g_socketPath = path;
}

// Reads one request from an accepted peer of the same user.
bool isRaiseRequest(int fd)
{
    ucred peer;
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
        return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPeerReadTimeoutMs) <= 0)
        return false;
    char buffer[16];
    ssize_t n = read(fd, buffer, sizeof buffer);
    return n == static_cast<ssize_t>(sizeof kRaiseMessage - 1) &&
           std::memcmp(buffer, kRaiseMessage, sizeof kRaiseMessage - 1) == 0;
}

}  // namespace

namespace KSystem {

bool activateExistingInstance(const char* appName)
{
    std::lock_guard<std::mutex> guard(g_lock);
    std::string name(appName ? appName : "");
    if (name.size() > 255)
        name.resize(255);
    g_className = "__redid_wclass_" + name + "__";
    if (g_className.size() > 255)
        g_className.resize(255);
    if (g_lockFd >= 0)
        return false;  // this process is the first instance already

    const std::string folder = runtimeFolder();
    if (folder.empty())
        return false;
    const std::string stem = folder + fileStem(g_className);
    int fd = open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        KLog::print("System: single-instance lock cannot be opened (error %d)", errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            return false;
        askFirstInstance(stem + ".sock");
        return true;
    }
    if (!g_dropInCopies) {
        const int error = pthread_atfork(nullptr, nullptr, &dropInTheCopy);
        g_dropInCopies = error == 0;
        if (!g_dropInCopies)
            KLog::print("System: a copy of the program made by fork() would keep the single-instance lock (error %d)",
                        error);
    }
    g_lockFd = fd;
    listenForSecondStarts(stem + ".sock");
    return false;
}

KString getWindowClassName()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return KString(g_className.empty() ? "__redid_default_wclass_" : g_className.c_str());
}

bool pollActivationRequest()
{
    std::lock_guard<std::mutex> guard(g_lock);
    const int listening = g_listenFd.load();
    if (listening < 0)
        return false;
    bool requested = false;
    for (;;) {
        int peer = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            break;
        if (isRaiseRequest(peer))
            requested = true;
        close(peer);
    }
    return requested;
}

void releaseSingleInstance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (const int fd = g_listenFd.exchange(-1); fd >= 0) {
        close(fd);
        unlink(g_socketPath.c_str());
    }
    if (const int fd = g_lockFd.exchange(-1); fd >= 0)
        close(fd);
    g_className.clear();
}

}  // namespace KSystem
