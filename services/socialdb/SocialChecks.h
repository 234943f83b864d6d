#pragma once

// What the social managers check before they send a request to the back end:
// the device is online, the player is signed in, and the part of the back
// end the request needs is reachable. Each manager reports its own error
// names, so the checks take them.

#include "engine/system/KString.h"

// The error names a manager reports for each reason a request cannot go out.
struct SocialErrorNames {
    const char* noInternet;
    const char* notAuthenticated;
    const char* notConnected;
};

// The part of the back end a request goes to.
enum class SocialService { Database, Storage };

// Whether a request to `service` can go out now; otherwise false with
// `error` set to the first reason that holds, in the order online, signed
// in, service reachable.
[[nodiscard]] bool CheckSocialService(SocialService service, const SocialErrorNames& names, KString& error);

// The signed-in player's id; empty with `error` set when offline or signed
// out.
KString SignedInUserId(const SocialErrorNames& names, KString& error);
