#pragma once

// One social user as the game shows them: display name, high score and
// picture. A profile starts from the user's social-network id, looks up the
// back-end user id ("fb_lookup/<fbid>"), reads that user's profile document
// and takes the picture from the picture cache, or downloads it from the
// document's "picture_url" when the cached copy is missing or a week old.
// Any failure of the look-up or the read leaves an empty profile, which
// counts as ready. With this platform's back end a profile is reset at its
// first step.
//
// Picture cache: one file per user, named by the user id, in
// "<user-data folder>downloads/profile_pics/". Only ids that are one path
// segment (SocialPaths) name a file there, and the purge deletes only
// regular files so named (no links, no folders), older than the age limit
// either way in time.
// Main thread only.

#include <memory>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "services/social/SocialListeners.h"
#include "services/socialdb/FIRGameDB.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/var/OpalVar.h"

class FIRGameUserProfile : public FIRGameDB_Listener,
                           public Opal::IObserver<IFirebaseDBListener>,
                           public Opal::IObserver<IURLDownloadListener> {
public:
    static constexpr double kMaxPictureAge = 604800.0;

    FIRGameUserProfile();
    ~FIRGameUserProfile() override;

    // A new profile for the social-network id, its look-up started; the
    // caller owns it.
    static FIRGameUserProfile* Create(const KString& socialId);

    KString GetName() const;
    Opal::SharedItem<Opal::Image> GetPicture() const { return m_picture; }
    KString GetUid() const { return m_uid; }
    KString GetSocialId() const { return m_fbid; }
    int GetHighscore();
    // Nothing outstanding: no look-up, no profile read, no picture awaited.
    bool IsReady() const;

    // The cache file of a user id; "" when the id is not one path segment or
    // there is no user-data folder.
    static KString GetPicturePath(const KString& uid);
    // The cached picture of any user id, or an empty item.
    static Opal::SharedItem<Opal::Image> LoadPicture(const KString& uid);
    // Deletes the cache files older than the age limit.
    static void PurgePictureCache();
    // The cache folder in place of the user-data folder's (tests); "" restores it.
    static void SetCacheFolderOverride(const KString& folder);

    // --- answers
    void OnProfileRead(const KString& uid, bool ok, Opal::OpalVar value, FIRGameDB_ProfileInfo info) override;
    void OnReadSuccess(const KString& path, Opal::OpalVar value) override;
    void OnReadFailed(const KString& path, const KString& error) override;
    void OnDownloadComplete(const KString& address, const KString& localPath) override;
    void OnDownloadFailed(const KString& address, int code, const KString& message) override;

private:
    void Reset();
    void LookupFacebookId();
    void UpdatePicture();
    static Opal::SharedItem<Opal::Image> LoadImageFile(const KString& path);

    Opal::OpalVar m_data;
    KString m_uid;
    KString m_fbid;
    KString m_pictureUrl;
    Opal::SharedItem<Opal::Image> m_picture;
    int m_highscore = 0;
    FIRGameDB m_database;
};
