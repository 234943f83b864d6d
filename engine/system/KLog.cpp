#include "engine/system/KLog.h"
#include "engine/system/KLogNotWritten.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/system/KString.h"

namespace {

constexpr std::size_t kTextSize = 2048;  // message: at most 2046 bytes + terminator
constexpr std::size_t kMaxMessage = 2046;
constexpr std::size_t kLineSize = 2060;     // "hh:mm:ss: " + message + "\n"
constexpr std::size_t kStartupSize = 8192;  // lines logged before the file opens
constexpr std::size_t kNameSize = 1024;     // the file's path and the program's name, for the failure line

// Constant-initialised, so logging works from the first moment of start-up,
// before any dynamic initialiser has run.
struct LogState {
    std::mutex lock;
    std::FILE* file = nullptr;
    bool console = false;
    bool failureReported = false;
    char path[kNameSize] = {};
    char appName[kNameSize] = {};
    bool closeRegistered = false;
    std::size_t startupFill = 0;
    char startup[kStartupSize] = {};
};

constinit LogState g_log;

// Cuts a message that was truncated at kMaxMessage bytes back to the start of
// a character that no longer fits whole.
std::size_t cutAtCharBoundary(const char* text, std::size_t len)
{
    std::size_t lead = len;
    while (lead > 0 && len - lead < 6) {
        --lead;
        if ((static_cast<unsigned char>(text[lead]) & 0xC0) != 0x80)
            break;
    }
    if (lead < len && lead + KString::charBytes(static_cast<unsigned char>(text[lead])) > len)
        return lead;
    return len;
}

// Formats the time-stamped line; returns its length in bytes.
std::size_t formatLine(char (&line)[kLineSize], const char* message)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int n =
        std::snprintf(line, kLineSize - 1, "%02d:%02d:%02d: %s\n", local.tm_hour, local.tm_min, local.tm_sec, message);
    line[kLineSize - 1] = '\0';
    if (n < 0)
        return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(n), kLineSize - 2);
}

void writeConsole(const char* bytes, std::size_t n)
{
    std::fwrite(bytes, 1, n, stderr);
    std::fflush(stderr);
}

// Writes bytes into the open file (unbuffered, so a failure shows at once).
// The first failure of a file is said once on standard error; later lines
// are tried again. The caller holds the lock.
void writeFileLocked(const void* bytes, std::size_t n)
{
    if (std::fwrite(bytes, 1, n, g_log.file) == n)
        return;
    const int error = errno;
    std::clearerr(g_log.file);
    if (!g_log.failureReported) {
        g_log.failureReported = true;
        KLogReportNotWritten(g_log.appName, g_log.path, error);
    }
}

void copyName(char (&to)[kNameSize], const char* from)
{
    std::snprintf(to, kNameSize, "%s", from != nullptr ? from : "");
}

// Writes one finished line; the caller holds the lock.
void emitLocked(const char* line, std::size_t n)
{
    if (g_log.file != nullptr) {
        writeFileLocked(line, n);
    } else {
        std::size_t room = kStartupSize - g_log.startupFill;
        std::size_t keep = n < room ? n : room;
        std::memcpy(g_log.startup + g_log.startupFill, line, keep);
        g_log.startupFill += keep;
    }
    if (g_log.console)
        writeConsole(line, n);
}

void printLocked(const char* message)
{
    char line[kLineSize];
    std::size_t n = formatLine(line, message);
    emitLocked(line, n);
}

void closeAtExit()
{
    KLog::close();
}

}  // namespace

void KLog::printV(const char* format, va_list args)
{
    char text[kTextSize];
    text[0] = '\0';
    int n = format != nullptr ? std::vsnprintf(text, kMaxMessage + 1, format, args) : 0;
    text[kTextSize - 1] = '\0';
    if (n > static_cast<int>(kMaxMessage))
        text[cutAtCharBoundary(text, kMaxMessage)] = '\0';
    else if (n < 0)
        text[0] = '\0';

    char line[kLineSize];
    std::size_t len = formatLine(line, text);
    std::lock_guard<std::mutex> guard(g_log.lock);
    emitLocked(line, len);
}

void KLog::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printV(format, args);
    va_end(args);
}

void KLog::open(const char* path, const char* appName, const char* version, bool console)
{
    std::lock_guard<std::mutex> guard(g_log.lock);
    if (g_log.file != nullptr) {
        printLocked("End log");
        std::fclose(g_log.file);
        g_log.file = nullptr;
    }
    // There is no console window to create here: the flag echoes to stderr.
    g_log.console = console;

    std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr)
        return;  // not reported anywhere: lines keep going to the start-up buffer
    std::setvbuf(f, nullptr, _IONBF, 0);
    g_log.file = f;
    g_log.failureReported = false;
    copyName(g_log.path, path);
    copyName(g_log.appName, appName);
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    writeFileLocked(bom, sizeof(bom));

    KString first = KString("Start log: ") + (appName ? appName : "") + " " + (version ? version : "");
    if (first.size() > kMaxMessage)
        first.resize(cutAtCharBoundary(first.c_str(), kMaxMessage));
    printLocked(first.c_str());

    if (g_log.startupFill > 0) {
        writeFileLocked(g_log.startup, g_log.startupFill);
        if (g_log.console)
            writeConsole(g_log.startup, g_log.startupFill);
        g_log.startupFill = 0;
    }
    if (!g_log.closeRegistered) {
        g_log.closeRegistered = true;
        std::atexit(closeAtExit);
    }
}

void KLog::close()
{
    std::lock_guard<std::mutex> guard(g_log.lock);
    if (g_log.file == nullptr)
        return;
    printLocked("End log");
    std::fclose(g_log.file);
    g_log.file = nullptr;
}

void KLogReportNotWritten(const char* appName, const char* path, int error)
{
    std::fprintf(stderr, "%s: the log is not written (cannot write %s: %s)\n", appName ? appName : "", path ? path : "",
                 std::strerror(error));
    std::fflush(stderr);
}
