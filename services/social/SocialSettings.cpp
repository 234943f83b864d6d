/*
 * Keeps the social settings in one set of values shared by the getters and setters and reached
 * through TheValues, which asserts the main thread on each access. Getters return by value, so a
 * string already fetched does not follow a later change.
 */
#include "services/social/SocialSettings.h"

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"

namespace {

constexpr const char* kDefaultAppId = "1893751227041186";
constexpr const char* kDefaultShareHost = "https://www.facebook.com";
constexpr const char* kDefaultSiteUrl = "https://veltra-game.com";
constexpr int kDefaultMaxGift = 1000;

struct Values {
    KString appId = kDefaultAppId;
    KString shareHost = kDefaultShareHost;
    KString siteUrl = kDefaultSiteUrl;
    KString trustedSender;
    int maxGift = kDefaultMaxGift;
};

Values& TheValues()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "social settings are used on the main thread only");
    // Built with the defaults on first use, so no start-up call is needed.
    static Values values;
    return values;
}

}  // namespace

namespace SocialSettings {

KString GetAppId()
{
    return TheValues().appId;
}
KString GetShareHost()
{
    return TheValues().shareHost;
}
KString GetSiteUrl()
{
    return TheValues().siteUrl;
}
KString GetTrustedSender()
{
    return TheValues().trustedSender;
}
int GetMaxGift()
{
    return TheValues().maxGift;
}
void SetAppId(const KString& value)
{
    TheValues().appId = value;
}
void SetShareHost(const KString& value)
{
    TheValues().shareHost = value;
}
void SetSiteUrl(const KString& value)
{
    TheValues().siteUrl = value;
}
void SetTrustedSender(const KString& value)
{
    TheValues().trustedSender = value;
}
void SetMaxGift(int value)
{
    // A negative limit is stored as 0: -5 becomes 0, while 250 stays 250.
    TheValues().maxGift = value < 0 ? 0 : value;
}
void Reset()
{
    // A fresh Values carries the member defaults, so a new field with an initialiser is reset too.
    TheValues() = Values();
}

}  // namespace SocialSettings
