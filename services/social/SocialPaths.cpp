/*
 * Builds remote paths from fixed words and outside ids, checking each id before it is joined. The
 * builders mark their parts as fixed or id and leave the rest to Join, so a new builder must pass
 * true for an outside id or it goes in unchecked.
 */
#include "services/social/SocialPaths.h"

#include <initializer_list>

#include "engine/system/KLog.h"

namespace {

constexpr std::size_t kMaxIdBytes = 128;

bool IsIdChar(unsigned char c)
{
    // Spelled-out ASCII ranges do not change with the locale, as std::isalnum can.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':';
}

// Joins the parts; an id part that breaks the rule refuses the whole path.
// The refused id is not logged: it is outside text of any length.
KString Join(const char* what, std::initializer_list<std::pair<KString, bool>> parts)
{
    KString path;
    for (const auto& [text, isId] : parts) {
        if (isId && !SocialPaths::IsValidId(text)) {
            KLog::print("Social: refused the %s path: an id of %u bytes is not one path segment", what,
                        static_cast<unsigned>(text.size()));
            // Drops what has been joined so far: UserInbox("a/b") already holds "users" when the
            // '/' fails the check, and returns "".
            return KString();
        }
        if (!path.empty())
            path += "/";
        path += text;
    }
    return path;
}

}  // namespace

namespace SocialPaths {

bool IsValidId(const KString& id)
{
    if (id.empty() || id.size() > kMaxIdBytes)
        return false;
    // The bytes of a non-ASCII UTF-8 letter are 0x80 or higher, so an id with such a letter is
    // refused.
    for (unsigned char c : static_cast<const std::string&>(id))
        if (!IsIdChar(c))
            return false;
    return true;
}

KString UserInbox(const KString& uid)
{
    return Join("inbox", {{"users", false}, {uid, true}, {"inbox", false}});
}

KString UserInboxMessage(const KString& uid, const KString& messageId)
{
    return Join("inbox message", {{"users", false}, {uid, true}, {"inbox", false}, {messageId, true}});
}

KString UserProfile(const KString& uid)
{
    return Join("profile", {{"users", false}, {uid, true}, {"profile", false}});
}

KString UserSessionId(const KString& uid)
{
    return Join("session id", {{"users", false}, {uid, true}, {"session", false}, {"id", false}});
}

KString SocialLookup(const KString& socialId)
{
    return Join("look-up", {{"fb_lookup", false}, {socialId, true}});
}

}  // namespace SocialPaths
