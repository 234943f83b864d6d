// Version and name of the operating system, from uname and os-release.

#include "engine/os/KSystem.h"
#include "engine/os/OsText.h"
#include "engine/os/SystemInternal.h"

#include <sys/utsname.h>

#include <cstdio>
#include <string>

namespace {

// Read once, on first use, and kept for the process. The first path that can be read wins; if
// neither can, the empty text is kept too and there is no later retry.
const std::string& osReleaseText()
{
    static const std::string text = [] {
        std::string t;
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            if (KSystem::readSmallFile(path, &t, 64 * 1024))
                return t;
        }
        return std::string();
    }();
    return text;
}

// The parts stay 0 when the kernel version cannot be read, so callers get 0 and no error. Each
// call asks uname again; index must be 0 to 2.
unsigned versionPart(int index)
{
    unsigned v[3] = {0, 0, 0};
    KSystem::getKernelVersion(&v[0], &v[1], &v[2]);
    return v[index];
}

}  // namespace

namespace KSystem {

bool getKernelVersion(unsigned* major, unsigned* minor, unsigned* build)
{
    utsname u{};
    return uname(&u) == 0 && parseKernelRelease(u.release, major, minor, build);
}

unsigned getOsMajorVersion()
{
    return versionPart(0);
}
unsigned getOsMinorVersion()
{
    return versionPart(1);
}
unsigned getOsBuildNumber()
{
    return versionPart(2);
}

bool isServerEdition()
{
    return false;
}

KString getOsProductName()
{
    KString name = parseOsReleaseValue(osReleaseText(), "PRETTY_NAME");
    // NAME is used when PRETTY_NAME is absent and also when it is present but empty.
    return name.empty() ? parseOsReleaseValue(osReleaseText(), "NAME") : name;
}

KString getServicePackText()
{
    return {};
}

KString getOsName()
{
    KString product = getOsProductName();
    return product.empty() ? KString("Linux") : product;
}

KString getOsVersionText()
{
    char text[260];
    // The service-pack text is empty, so the result ends in a space, as in "6.1.0 ".
    std::snprintf(text, sizeof text, "%u.%u.%u %s", getOsMajorVersion(), getOsMinorVersion(), getOsBuildNumber(),
                  getServicePackText().c_str());
    return text;
}

KString getOsSummaryText()
{
    char text[260];
    // snprintf cuts an overlong OS name to fit the buffer, which then loses the closing bracket.
    std::snprintf(text, sizeof text, "Linux %u.%u (%s)", getOsMajorVersion(), getOsMinorVersion(), getOsName().c_str());
    return text;
}

}  // namespace KSystem
