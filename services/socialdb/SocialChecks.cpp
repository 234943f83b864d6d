/*
 * Tests the back end condition by condition and stops at the first that fails, copying the
 * caller's name for it into the error text. On success the error keeps its old content, so callers
 * must go by the result.
 */
#include "services/socialdb/SocialChecks.h"

#include "services/social/SocialBackend.h"

bool CheckSocialService(SocialService service, const SocialErrorNames& names, KString& error)
{
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsInternetAvailable()) {
        error = names.noInternet;
        return false;
    }
    if (!backend.IsFirebaseAvailable() || !backend.IsSignedIn()) {
        error = names.notAuthenticated;
        return false;
    }
    // The database needs a live connection, while for storage it is enough that the back end has
    // one.
    const bool reachable = service == SocialService::Database ? backend.IsDatabaseConnected() : backend.HasStorage();
    if (!reachable) {
        error = names.notConnected;
        return false;
    }
    return true;
}

KString SignedInUserId(const SocialErrorNames& names, KString& error)
{
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsInternetAvailable()) {
        error = names.noInternet;
        return KString();
    }
    if (!backend.IsSignedIn()) {
        error = names.notAuthenticated;
        return KString();
    }
    return backend.GetSignedInUserId();
}
