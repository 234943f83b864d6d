#pragma once

// Every remote path and local cache name that holds an id from outside (a
// user id, a message id, a social-network id) goes through these rules: an
// id is one path segment of 1 to 128 letters, digits, '_', '-' or ':', so no
// id can add a segment, climb out of its folder or inject a placeholder. The
// builders answer "" (after a log line naming the path) when an id breaks
// the rule; callers treat "" as a refused request.

#include "engine/system/KString.h"

namespace SocialPaths {

bool IsValidId(const KString& id);

// "users/<uid>/inbox"
KString UserInbox(const KString& uid);
// "users/<uid>/inbox/<message>"
KString UserInboxMessage(const KString& uid, const KString& messageId);
// "users/<uid>/profile"
KString UserProfile(const KString& uid);
// "users/<uid>/session/id"
KString UserSessionId(const KString& uid);
// "fb_lookup/<fbid>"
KString SocialLookup(const KString& socialId);

}  // namespace SocialPaths
