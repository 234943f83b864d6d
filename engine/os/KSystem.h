#pragma once

// Process-wide operating-system services that need no window: start-up and
// clean-up, clocks, well-known folders, simple file-system operations,
// opening web pages, a warning beep, the cursor-hidden flag, formatting into
// fixed buffers, and facts about the device and the operating system.
//
// KSystem is a namespace so that other components (the window, the task
// queues) can add their own services to it in their own headers.

#include "engine/system/KString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>

namespace KSystem {

// --- start-up and shutdown -------------------------------------------------

// Runs once (later calls do nothing): logs the OS text, starts the timer,
// records the game folder and makes it the current directory, reads the user
// name, logs the device size class, creates the file-system pseudo-archive
// (KResource::initialize), tunes the heap (tuneHeap) and registers the exit
// guard, which cleans up at exit only when the program did not shut down.
void initialize();
// Makes the C library's allocator keep large freed blocks for reuse instead
// of handing them back to the system: images and font pages of several
// megabytes are loaded and freed again as screens change, and memory returned
// to the system costs a page fault per 4 KB when it is touched again. Idempotent.
void tuneHeap();
// When initialised: unmounts every archive (KResource::cleanup), clears the
// flag and logs "System: cleaned up".
void cleanup();
// The same as cleanup (the main loop's end calls it).
void shutdown();
// True between initialize and cleanup.
bool isInitialized();
// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT end the process at once
// (exit status 128 + the signal), whatever handled them before. The exit
// guard calls it: at exit after an abnormal end (the flag still set) it runs
// cleanup, and a signal meanwhile must end the program rather than wait.
void endProcessOnSignal();

// --- clocks ----------------------------------------------------------------

// Fixes the start of the millisecond clock (once) and logs which clock is used.
void initTimer();
// Milliseconds since the timer start, from the monotonic clock; wraps like
// any unsigned 32-bit millisecond count.
uint32_t getMilliseconds();
// Whole seconds since boot, suspended time included.
uint64_t getTickSeconds();
// Days since 1970-01-01.
int getCurrentDay();
// Days since 1970 of the folder's creation (birth time, else modification
// time); the current day, with a log line, when the folder cannot be read.
int getInstallDay(const char* folderPath);

// --- folders ---------------------------------------------------------------

// The folder that holds the executable, without a trailing separator.
KString getGameFolder();
// $XDG_DATA_HOME (default ~/.local/share), created when missing, without a
// trailing separator; the game folder when it cannot be made.
KString getAppDataFolder();
// The application's own user-data folder: the app-data folder followed by
// "/<company>/<title>/", created with mode 0700 and remembered for the
// services that keep files there (the device id). Empty when it cannot be
// made or a name is empty or not a single path component.
KString openUserDataFolder(const char* company, const char* title);
// The folder remembered by openUserDataFolder (with its trailing '/'), or "".
KString getUserDataFolder();
// The system's TrueType fonts folder, with a trailing '/'.
KString getFontsFolder();
// The logged-on user's name ("" when unknown).
KString getUserName();

// --- file-system operations -------------------------------------------------

// True when the folder was created (false when it exists or cannot be made).
[[nodiscard]] bool createDirectory(const char* path);
// True when the file was removed.
bool deleteFile(const char* path);
using EnumerateCallback = bool (*)(const char* name, bool isDirectory, void* userData);
// Calls the callback for every entry of the folder on disk, "." and ".."
// first and the rest in byte order, until the callback returns false.
// Nothing happens for a null folder or callback or a folder that cannot be
// opened.
void enumerateFolder(const char* folder, EnumerateCallback callback, void* userData);
// Kept for the callers that widen a file's access after saving; here it
// changes nothing (files are never made world-writable) and answers whether
// the path exists.
bool grantEveryoneAccess(const char* path);

// --- shell and feedback -----------------------------------------------------

// Opens an http: or https: address in the desktop's browser (xdg-open, started
// without a shell). Any other target is refused with a log line and gives
// false. `maximised` has no meaning here.
bool openWithShell(const char* target, bool maximised = false);
// A warning beep (the terminal bell when stderr is a terminal).
void beep();
// The cursor-hidden flag that the window and the message box consult; the
// window's cursor services set it.
bool isCursorHidden();
void setCursorHiddenFlag(bool hidden);

// --- formatting into caller buffers -----------------------------------------

// printf into a byte buffer; the length written, or -1 when the text did not
// fit whole (including its terminator). The buffer is always terminated when
// its size is at least 1.
int formatToBuffer(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int formatToBufferV(char* buffer, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// The same into a UTF-16 buffer with a size in units: the UTF-8 format and
// arguments are formatted, then converted; -1 when the text did not fit (the
// buffer then holds the whole characters that fit, terminated).
int formatWideToBuffer(char16_t* buffer, std::size_t units, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The standard heap allocation (free with std::free); null when it fails.
void* allocate(std::size_t bytes);

// --- device and operating system ------------------------------------------

// "linux".
const char* getPlatformName();
// 1 phone, 2 tablet, 3 desktop: always 3.
int getDeviceSizeClass();
// Processors this process may run on, read once, at least 1.
int getCpuCount();
// The user's language (ISO 639) and country (ISO 3166), lower case, at most 8
// characters; "en" and "us" when they cannot be read.
KString getLanguageCode();
KString getCountryCode();
// The override text when set; otherwise a random UUID made once and kept in
// the user-data folder; the fallback id when no user-data folder is open.
KString getDeviceId();
void setDeviceIdOverride(const char* id);
// Device model, carrier and density: not available, "".
KString getUnavailableInfo();
// The running kernel's version from uname (e.g. "6.1.0-18-amd64" gives 6, 1, 0).
bool getKernelVersion(unsigned* major, unsigned* minor, unsigned* build);
unsigned getOsMajorVersion();
unsigned getOsMinorVersion();
unsigned getOsBuildNumber();
// Always false.
bool isServerEdition();
// PRETTY_NAME (else NAME) of /etc/os-release, "" when absent.
KString getOsProductName();
// No equivalent here: "".
KString getServicePackText();
// The product name when not empty, else "Linux".
KString getOsName();
// "%u.%u.%u %s": major, minor, build and the service-pack text.
KString getOsVersionText();
// "Linux %u.%u (%s)": major, minor and the OS name, for the start-up log.
KString getOsSummaryText();
// Texts the application stores for the device report.
void setAppVersionText(const char* text);
void setResolutionText(const char* text);
// The device report: "_uuid", "_device", "_os", "_os_version", "_carrier",
// "_resolution", "_density", "_language", "_country", "_app_version".
std::map<KString, KString> getDeviceInfo();

}  // namespace KSystem
