// Facts about the device for the start-up log, the worker count and the
// device report: processors, locale, device id.

#include "engine/os/KSystem.h"
#include "engine/os/OsText.h"
#include "engine/os/SystemInternal.h"
#include "engine/system/KLog.h"

#include <SDL_locale.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr const char* kFallbackDeviceId = "{99999999-9999-9999-9999-99999999999}";
constexpr const char* kDeviceIdFile = "deviceid";

std::mutex g_textLock;
KString g_deviceIdOverride;
KString g_deviceId;
KString g_deviceIdFolder;
KString g_appVersionText;
KString g_resolutionText;

struct Locale {
    KString language = "en";
    KString country = "us";
};

// The first readable of the preferred languages and the locale variables.
Locale readLocale()
{
    Locale result;
    KString language, country;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        bool found = false;
        for (SDL_Locale* l = list; l->language && !found; ++l) {
            std::string name = l->language;
            // SDL reads only LANG here; "C" there leaves the choice to LC_ALL
            // and LC_MESSAGES below.
            if (name == "C" || name == "POSIX")
                continue;
            if (l->country)
                name = name + "_" + l->country;
            found = KSystem::parseLocaleName(name, &language, &country);
        }
        SDL_free(list);
        if (found) {
            result.language = language;
            if (!country.empty())
                result.country = country;
            return result;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        if (KSystem::parseLocaleName(value, &language, &country)) {
            result.language = language;
            if (!country.empty())
                result.country = country;
        }
        break;
    }
    return result;
}

bool isDeviceIdText(const std::string& s)
{
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        char c = s[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

// A random (version 4) UUID in braces; "" when no randomness is available.
std::string makeDeviceId()
{
    unsigned char b[16];
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b))
        return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text, "{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Reads a stored id; false when the file is missing, `*damaged` when it holds
// something else.
bool readDeviceId(const std::string& path, std::string* id, bool* damaged)
{
    *damaged = false;
    if (!KSystem::readSmallFile(path, id, 64)) {
        struct stat st {};
        *damaged = stat(path.c_str(), &st) == 0;  // too long or unreadable
        return false;
    }
    while (!id->empty() && (id->back() == '\n' || id->back() == '\r'))
        id->pop_back();
    *damaged = !isDeviceIdText(*id);
    return !*damaged;
}

// The id kept in `folder`, made and stored there the first time. Two
// processes that start together agree: the first stored file wins.
std::string storedDeviceId(const std::string& folder)
{
    std::string path = folder + kDeviceIdFile;
    std::string id;
    bool damaged = false;
    if (readDeviceId(path, &id, &damaged))
        return id;
    if (damaged)
        KLog::print("System: device id file '%s' is damaged; making a new one", path.c_str());
    std::string made = makeDeviceId();
    if (made.empty())
        return {};
    // A damaged file is replaced; a missing one is only ever created once.
    if (KSystem::writeFileReplacing(path, made + "\n", !damaged))
        return made;
    if (!damaged && readDeviceId(path, &id, &damaged))
        return id;  // another process stored its id first
    return {};
}

}  // namespace

namespace KSystem {

const char* getPlatformName()
{
    return "linux";
}

int getDeviceSizeClass()
{
    return 3;
}

int getCpuCount()
{
    static const int count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
        if (n < 1)
            n = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
        return n < 1 ? 1 : n;
    }();
    return count;
}

KString getLanguageCode()
{
    return readLocale().language;
}

KString getCountryCode()
{
    return readLocale().country;
}

KString getDeviceId()
{
    std::lock_guard<std::mutex> guard(g_textLock);
    if (!g_deviceIdOverride.empty())
        return g_deviceIdOverride;
    KString folder = getUserDataFolder();
    if (folder.empty())
        return kFallbackDeviceId;
    if (g_deviceId.empty() || g_deviceIdFolder != folder) {
        std::string id = storedDeviceId(folder);
        if (id.empty()) {
            KLog::print("System: cannot keep a device id in '%s'", folder.c_str());
            return kFallbackDeviceId;
        }
        g_deviceId = id;
        g_deviceIdFolder = folder;
    }
    return g_deviceId;
}

void setDeviceIdOverride(const char* id)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    g_deviceIdOverride = id ? id : "";
}

KString getUnavailableInfo()
{
    return {};
}

void setAppVersionText(const char* text)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    g_appVersionText = text ? text : "";
}

void setResolutionText(const char* text)
{
    std::lock_guard<std::mutex> guard(g_textLock);
    g_resolutionText = text ? text : "";
}

std::map<KString, KString> getDeviceInfo()
{
    Locale locale = readLocale();
    std::map<KString, KString> info;
    info["_uuid"] = getDeviceId();
    info["_device"] = getUnavailableInfo();
    info["_os"] = getOsName();
    info["_os_version"] = getOsVersionText();
    info["_carrier"] = getUnavailableInfo();
    info["_density"] = getUnavailableInfo();
    info["_language"] = locale.language;
    info["_country"] = locale.country;
    std::lock_guard<std::mutex> guard(g_textLock);
    info["_resolution"] = g_resolutionText;
    info["_app_version"] = g_appVersionText;
    return info;
}

}  // namespace KSystem
