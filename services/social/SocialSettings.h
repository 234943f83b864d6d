#pragma once

// The social layer's settings. Each has a built-in default; the social
// helper replaces them from these application properties when it is made:
//   "social_app_id"          the social network's application id (never logged)
//   "social_share_host"      scheme and host of the share dialog ("https://...")
//   "social_site_url"        the game's web site, the link that is shared
//   "social_trusted_sender"  the one remote sender whose coins and stars are
//                            taken (none by default: such gifts are refused)
//   "social_max_gift"        the largest count one coins or stars message may
//                            carry
// Main thread; read anywhere on it.

#include "engine/system/KString.h"

namespace SocialSettings {

KString GetAppId();
KString GetShareHost();
KString GetSiteUrl();
KString GetTrustedSender();
int GetMaxGift();

void SetAppId(const KString& value);
void SetShareHost(const KString& value);
void SetSiteUrl(const KString& value);
void SetTrustedSender(const KString& value);
void SetMaxGift(int value);

// Back to the built-in defaults.
void Reset();

}  // namespace SocialSettings
