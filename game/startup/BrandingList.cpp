/*
 * Reads the list of pictures from a zip, picks the next one to show and resolves its file name for
 * the player's language. BrandingArchive is the sole source of bytes, and it tests a name before
 * looking it up. ReadBrandingList turns the list document into entries, BrandingSequence walks
 * them, and its caller supplies the lookup and load callbacks, so the walk itself knows nothing of
 * archives or images.
 */
#include "game/startup/BrandingList.h"

#include "engine/files/KPathRules.h"
#include "engine/files/KResourceArchiveZip.h"
#include "engine/system/KLog.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/properties/Properties.h"

namespace {

// 32 MiB, or 33,554,432 bytes, tested before the buffer is sized, so a huge entry can't force a
// huge allocation. A file of exactly this size still passes.
constexpr std::uint64_t kMaxBrandingFile = 32u * 1024u * 1024u;

// An unknown word gives back the fallback. The parser passes the entry's present value, so a
// misspelt word leaves the default 2.
uint8_t ReadStretch(const KString& word, uint8_t fallback)
{
    if (Opal::StringCompare(word, "none") == 0)
        return 0;
    if (Opal::StringCompare(word, "screen") == 0)
        return 1;
    if (Opal::StringCompare(word, "zoom") == 0)
        return 2;
    return fallback;
}

}  // namespace

uint32_t BrandingSignatureSeed()
{
    Opal::OpalAppBase* app = Opal::GetApp();
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    if (settings == nullptr)
        return kBrandingSeedDefault;
    // The setting is a signed int and the cast keeps its bits: -1 gives the seed 0xFFFFFFFF. The
    // default is below 0x80000000, so it passes through int unchanged.
    return static_cast<uint32_t>(settings->GetIntegerOr(kBrandingSeedKey, static_cast<int>(kBrandingSeedDefault)));
}

uint32_t BrandingSignature(const std::vector<uint8_t>& bytes, uint32_t seed)
{
    return Opal::UpdateCRC32(seed, bytes.data(), bytes.size());
}

bool AcceptBrandingPicture(const std::vector<uint8_t>& bytes, uint32_t signature, bool checkImages, uint32_t seed)
{
    return !checkImages || BrandingSignature(bytes, seed) == signature;
}

BrandingArchive::BrandingArchive() = default;
BrandingArchive::~BrandingArchive() = default;

bool BrandingArchive::Open(const KString& path)
{
    // Opened in a local first, so a failed open leaves the archive already held as it was.
    auto archive = std::make_unique<KResourceArchiveZip>();
    if (archive->open(path.c_str(), 1, "") != 0)
        return false;
    m_archive = std::move(archive);
    return true;
}

void BrandingArchive::Close()
{
    m_archive.reset();
}

bool IsAcceptableBrandingName(const KString& name)
{
    // Backslashes are turned first so that the tests see one form: "\a.png" becomes "/a.png" and
    // is refused as absolute. An empty name is refused as well.
    const KString plain = KPathRules::toForwardSlashes(name.c_str());
    if (!plain.empty() && plain[0] != '/' && !KPathRules::hasDriveLetter(plain.c_str()) &&
        !KPathRules::hasParentStep(plain))
        return true;
    KLog::print("WARNING: GAME: branding: the name '%s' is refused (absolute, drive letter or '..')", name.c_str());
    return false;
}

bool BrandingArchive::Exists(const KString& name) const
{
    KResourceStat stat;
    // The order matters: a closed archive answers false before the name test can log, and
    // isDirectory is read only after stat has filled it.
    return m_archive != nullptr && IsAcceptableBrandingName(name) &&
           m_archive->stat(KPathRules::toForwardSlashes(name.c_str()).c_str(), &stat) && stat.isDirectory == 0;
}

bool BrandingArchive::Read(const KString& name, std::vector<uint8_t>& bytes) const
{
    bytes.clear();
    if (!Exists(name))
        return false;
    std::unique_ptr<KResourceFile> file(m_archive->openFile(KPathRules::toForwardSlashes(name.c_str()).c_str()));
    if (!file)
        return false;
    // The size is the position after seeking to the end. A failed seek gives -1, which the next
    // test refuses together with empty files; the seek back to 0 must succeed before reading.
    const std::int64_t size = file->seek(0, 2) == 0 ? file->tell() : -1;
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxBrandingFile || file->seek(0, 0) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    // A short read counts as failure and empties the buffer, so callers never see a partly filled
    // one.
    if (file->read(bytes.data(), size) != size) {
        bytes.clear();
        return false;
    }
    return true;
}

std::vector<BrandingEntry> ParseBrandingList(const Opal::DOMNodeIterator& element)
{
    std::vector<BrandingEntry> entries;
    for (const Opal::DOMNodeIterator& child : Opal::Children(element)) {
        if (child.GetType() != Opal::DOMNODE_ELEMENT || Opal::StringCompare(child.GetName(), "screen") != 0)
            continue;
        // A fresh entry per child, so a missing attribute keeps its default. Entries without
        // "brand_id" all share brand 0, and BrandingSequence shows just one of them.
        BrandingEntry entry;
        for (const Opal::DOMAttributeIterator& a : Opal::Attributes(child)) {
            const KString name = a.GetName();
            if (Opal::StringCompare(name, "file") == 0)
                entry.file = a.GetValue();
            else if (Opal::StringCompare(name, "signature") == 0)
                entry.signature = a.AsUInt(0);
            else if (Opal::StringCompare(name, "stretch") == 0)
                entry.stretch = ReadStretch(a.GetValue(), entry.stretch);
            else if (Opal::StringCompare(name, "effect") == 0)
                entry.effect = a.GetValue();
            else if (Opal::StringCompare(name, "language_id") == 0)
                entry.languageId = a.GetValue();
            else if (Opal::StringCompare(name, "brand_id") == 0)
                entry.brandId = a.AsInt(0);
        }
        if (!entry.file.empty())
            entries.push_back(entry);
    }
    return entries;
}

std::vector<BrandingEntry> ReadBrandingList(const BrandingArchive& archive)
{
    for (const char* name : {"branding.xml", "branding.xjsn"}) {
        std::vector<uint8_t> bytes;
        if (!archive.Read(name, bytes))
            continue;
        const int type = Opal::DOMDoc::TypeFromExtension(name);
        std::unique_ptr<Opal::DOMDoc> document(Opal::DOMDoc::FromBytes(bytes.data(), bytes.size(), type));
        // The first name that can be read decides: if "branding.xml" is there but doesn't parse,
        // "branding.xjsn" is not tried.
        if (!document) {
            KLog::print("WARNING: GAME: branding: '%s' could not be read", name);
            return {};
        }
        const Opal::DOMNodeIterator root = document->GetRoot();
        for (const Opal::DOMNodeIterator& child : Opal::Children(root))
            if (child.GetType() == Opal::DOMNODE_ELEMENT)
                return ParseBrandingList(child);
        return {};
    }
    return {};
}

// For "pics/logo.png" and "de" the order is "pics/logo_de.png", "pics/logode.png",
// "pics/logo_de.png" and "pics/logode.png" again for the listed .png, then "pics/logo_de.jpg" and
// so on.
KString LocalizedBrandingName(const KString& name, const KString& language, const BrandingNameExists& exists)
{
    const std::string& plain = name;
    const std::size_t slash = plain.find_last_of("/\\");
    const std::size_t dot = plain.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "v1.2/logo" the dot is at 2 and the
    // slash at 4, so there is no extension and the base is "logo".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension && language.empty())
        return name;
    const std::string dir = slash == std::string::npos ? std::string() : plain.substr(0, slash + 1);
    const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string base = plain.substr(baseStart, hasExtension ? dot - baseStart : std::string::npos);
    std::vector<std::string> extensions;
    if (hasExtension)
        extensions.push_back(plain.substr(dot));
    else
        extensions.push_back("");
    for (const char* e : {".png", ".jpg", ".tga", ".gif", ".psd", ".bmp"})
        extensions.push_back(e);
    for (const std::string& e : extensions) {
        for (const std::string& candidate :
             {dir + base + "_" + std::string(language) + e, dir + base + std::string(language) + e}) {
            if (exists(KString(candidate)))
                return KString(candidate);
        }
    }
    return name;
}

void BrandingSequence::Reset(std::vector<BrandingEntry> entries)
{
    m_entries = std::move(entries);
    m_index = -1;
}

const BrandingEntry* BrandingSequence::Current() const
{
    // The pointer leads into m_entries, so it holds only until Reset or until Next runs out and
    // clears the list.
    return m_index >= 0 && m_index < static_cast<int>(m_entries.size()) ? &m_entries[m_index] : nullptr;
}

int BrandingSequence::Next(const KString& language, const BrandingNameExists& exists, const Loader& load)
{
    // The index starts at -1, so the first call tries entry 0 and later calls go on behind the
    // entry last returned.
    for (++m_index; m_index < static_cast<int>(m_entries.size()); ++m_index) {
        const BrandingEntry& entry = m_entries[m_index];
        if (m_shownBrands.count(entry.brandId) != 0)
            continue;
        KString name = entry.file;
        // The language matters only when both sides name one. "auto" looks for a translated file
        // and falls back to the plain name; another value must match the player's language or the
        // entry is passed over.
        if (!language.empty() && !entry.languageId.empty()) {
            if (Opal::StringCompare(entry.languageId, "auto") == 0)
                name = LocalizedBrandingName(name, language, exists);
            else if (Opal::StringCompare(entry.languageId, language) != 0)
                continue;
        }
        // With an empty language this fills in a missing extension: "logo" is tried as "logo_",
        // "logo", "logo_.png", "logo.png" and onwards. A name that has an extension comes back
        // unchanged.
        name = LocalizedBrandingName(name, "", exists);
        // A failed load doesn't mark the brand as shown, so a later entry of the same brand still
        // gets its turn.
        if (!load(entry, name))
            continue;
        m_shownBrands.insert(entry.brandId);
        return m_index;
    }
    // The emptied list is the end signal that IsEmpty reports. The shown brands stay, so a list
    // set later won't repeat them.
    m_entries.clear();
    m_index = -1;
    return -1;
}
