/*
 * Fills a profile through a chain of answers: the social id leads to a user id, that to the
 * profile document, and the document to a picture from the cache or a download. Each answer method
 * stores its result and starts the next step. There is no separate progress state: IsReady works
 * it out from which fields are filled, so a step that gives up must clear the field that says
 * something is awaited. The static methods work on the picture cache without a profile.
 */
#include "services/socialdb/FIRGameUserProfile.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/SocialBackend.h"
#include "services/social/SocialPaths.h"
#include "services/socialdb/URLDownloader.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace {

const char* const kCacheFolder = "downloads/profile_pics/";

// Handed out by reference so that SetCacheFolderOverride can write to the same string that
// CacheFolder reads.
KString& CacheFolderOverride()
{
    static KString folder;
    return folder;
}

// The cache folder with its trailing '/', or "" without a user-data folder.
KString CacheFolder()
{
    const KString& custom = CacheFolderOverride();
    if (!custom.empty())
        return custom.back() == '/' ? custom : KString(custom + "/");
    const KString base = KSystem::getUserDataFolder();
    if (base.empty())
        return KString();
    // No separator is added here, so the user-data folder has to end in its own slash.
    return base + kCacheFolder;
}

// Seconds since 1970 of the file's last change; 0 when it is missing or no
// regular file.
double RegularFileTime(const KString& path)
{
    struct stat info {};
    // lstat looks at a link itself and not at its target, so a link fails the regular-file test
    // and counts as missing.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0.0;
    return static_cast<double>(info.st_mtime);
}

double Now()
{
    return static_cast<double>(std::time(nullptr));
}

}  // namespace

FIRGameUserProfile::FIRGameUserProfile()
{
    Reset();
    m_database.SetListener(this);
}

FIRGameUserProfile::~FIRGameUserProfile()
{
    m_database.SetListener(nullptr);
}

FIRGameUserProfile* FIRGameUserProfile::Create(const KString& socialId)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "user profiles are used on the main thread only");
    auto* profile = new FIRGameUserProfile();
    // The id must be stored before the look-up, which reads it from the member and does nothing
    // when it is empty.
    profile->m_fbid = socialId;
    profile->LookupFacebookId();
    return profile;
}

// Clearing all ids, the address and the data also makes IsReady true, so a failed profile does not
// hold up a friend list waiting for it.
void FIRGameUserProfile::Reset()
{
    m_uid.clear();
    m_fbid.clear();
    m_pictureUrl.clear();
    m_data = Opal::OpalVar();
    m_picture = Opal::SharedItem<Opal::Image>();
    m_highscore = 0;
}

KString FIRGameUserProfile::GetName() const
{
    if (const Opal::OpalVarMap* map = m_data.MapOrNull()) {
        auto it = map->find("name");
        if (it != map->end())
            return Opal::OpalVarToString(it->second);
    }
    return KString();
}

int FIRGameUserProfile::GetHighscore()
{
    // Only a positive score counts as remembered; with 0 or less the document is looked at again
    // on each call.
    if (m_highscore > 0)
        return m_highscore;
    if (const Opal::OpalVarMap* map = m_data.MapOrNull()) {
        auto it = map->find("highscore");
        if (it != map->end())
            m_highscore = Opal::OpalVarToInt(it->second);
    }
    return m_highscore;
}

bool FIRGameUserProfile::IsReady() const
{
    // Each test pairs a key with the result it should bring. With social id "42" and no user id
    // the look-up is pending; with a user id and empty data, the document; with an address and no
    // picture, the image. A profile with all of them empty is ready.
    if (!m_fbid.empty() && m_uid.empty())
        return false;
    if (!m_uid.empty() && Opal::OpalVarIsEmpty(m_data))
        return false;
    if (!m_pictureUrl.empty() && !m_picture)
        return false;
    return true;
}

void FIRGameUserProfile::LookupFacebookId()
{
    if (m_fbid.empty())
        return;
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsFirebaseAvailable()) {
        Reset();
        return;
    }
    if (!backend.IsSignedIn())
        return;
    const KString path = SocialPaths::SocialLookup(m_fbid);
    if (path.empty()) {
        Reset();
        return;
    }
    FIRDatabase::Read(Opal::IObserver<IFirebaseDBListener>::GetWeak(), path);
}

void FIRGameUserProfile::OnReadSuccess(const KString& path, Opal::OpalVar value)
{
    (void)path;
    m_uid = Opal::OpalVarIsString(value) ? KString(Opal::OpalVarToString(value)) : KString();
    if (m_uid.empty())
        return;
    // The id comes from the database and goes on to name a database path and a cache file, so it
    // is checked before either use.
    if (!SocialPaths::IsValidId(m_uid)) {
        KLog::print("Social: a user look-up answered an id that is not one path segment");
        Reset();
        return;
    }
    SocialBackend& backend = GetSocialBackend();
    if (!backend.IsFirebaseAvailable())
        Reset();
    else if (backend.IsSignedIn())
        m_database.ReadProfile(m_uid);
}

void FIRGameUserProfile::OnReadFailed(const KString& path, const KString& error)
{
    (void)path, (void)error;
    Reset();
}

void FIRGameUserProfile::OnProfileRead(const KString& uid, bool ok, Opal::OpalVar value, FIRGameDB_ProfileInfo info)
{
    (void)uid, (void)info;
    if (!ok) {
        Reset();
        return;
    }
    // The score is taken from the document at once, while a document that is no map is left for
    // UpdatePicture to reset.
    m_data = std::move(value);
    (void)GetHighscore();
    UpdatePicture();
}

void FIRGameUserProfile::UpdatePicture()
{
    const Opal::OpalVarMap* map = m_data.MapOrNull();
    if (map == nullptr) {
        Reset();
        return;
    }
    auto it = map->find("picture_url");
    // Without an address m_pictureUrl stays empty, so the profile is ready with no picture.
    if (it == map->end())
        return;
    m_pictureUrl = Opal::OpalVarToString(it->second);
    if (m_picture || m_pictureUrl.empty())
        return;
    const KString path = GetPicturePath(m_uid);
    if (path.empty()) {
        // An address left in place without a picture would keep IsReady false.
        m_pictureUrl.clear();
        return;
    }
    // A file three days old (259200 seconds) is below 604800 and is loaded. A missing file has
    // time 0, which makes its age the whole time since 1970, so it is downloaded.
    if (Now() - RegularFileTime(path) < kMaxPictureAge) {
        m_picture = LoadImageFile(path);
        return;
    }
    // The address stays set during the download, which keeps the profile unready until one of the
    // two download answers arrives.
    if (URLDownloader* downloader = URLDownloader::Instance())
        downloader->Download(this, m_pictureUrl, path);
    else
        m_pictureUrl.clear();
}

void FIRGameUserProfile::OnDownloadComplete(const KString& address, const KString& localPath)
{
    (void)address;
    m_picture = LoadImageFile(localPath);
}

void FIRGameUserProfile::OnDownloadFailed(const KString& address, int code, const KString& message)
{
    (void)address, (void)code, (void)message;
    const KString path = GetPicturePath(m_uid);
    // After a failed download a cached picture of any age is better than none; clearing the
    // address then makes the profile ready either way.
    if (!path.empty() && RegularFileTime(path) > 0.0)
        m_picture = LoadImageFile(path);
    m_pictureUrl.clear();
}

KString FIRGameUserProfile::GetPicturePath(const KString& uid)
{
    if (!SocialPaths::IsValidId(uid))
        return KString();
    const KString folder = CacheFolder();
    return folder.empty() ? KString() : KString(folder + uid);
}

Opal::SharedItem<Opal::Image> FIRGameUserProfile::LoadImageFile(const KString& path)
{
    Opal::AppServices* services = Opal::GetAppServices();
    Opal::SharedImageSource* images = services != nullptr ? services->GetSharedImageSource() : nullptr;
    if (images == nullptr)
        return Opal::SharedItem<Opal::Image>();
    return images->LoadSharedImage(path, KString(), 1, nullptr, 0);
}

Opal::SharedItem<Opal::Image> FIRGameUserProfile::LoadPicture(const KString& uid)
{
    const KString path = GetPicturePath(uid);
    // The age is not checked here, so a picture past the limit is still returned until it is
    // replaced or purged.
    if (path.empty() || RegularFileTime(path) <= 0.0)
        return Opal::SharedItem<Opal::Image>();
    return LoadImageFile(path);
}

void FIRGameUserProfile::PurgePictureCache()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "user profiles are used on the main thread only");
    const KString folder = CacheFolder();
    if (folder.empty())
        return;
    // The folder callback captures nothing, so all it needs travels through its data pointer in
    // this struct.
    struct Scan {
        KString folder;
        double now;
        std::vector<KString> old;
    } scan{folder, Now(), {}};
    KSystem::enumerateFolder(
        folder.c_str(),
        [](const char* name, bool isDirectory, void* data) {
            auto* s = static_cast<Scan*>(data);
            if (isDirectory || !SocialPaths::IsValidId(name))
                return true;
            const KString path = s->folder + name;
            const double time = RegularFileTime(path);
            // A file dated 700000 seconds ahead gives -700000, and its absolute value is over the
            // limit, so it goes too. Time 0 leaves out links and files that have vanished.
            if (time > 0.0 && std::fabs(s->now - time) > kMaxPictureAge)
                s->old.push_back(path);
            return true;
        },
        &scan);
    // Deleting waits until the walk is over, so the folder does not change while it is being
    // listed. A file that cannot be deleted is left in place.
    for (const KString& path : scan.old)
        (void)KSystem::deleteFile(path.c_str());
}

void FIRGameUserProfile::SetCacheFolderOverride(const KString& folder)
{
    CacheFolderOverride() = folder;
}
