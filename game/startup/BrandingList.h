#pragma once

// The distributor pictures of the branding screen: the list document inside
// the branding archive, the choice of the next entry to show, the localized
// picture names and the signature test.
//
// The archive is outside data: names are read from that archive alone
// (never from the game's packs or the disk), and names that are absolute,
// hold a drive letter or a ".." step are refused with a log line.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

class KResourceArchive;

struct BrandingEntry {
    KString file;
    uint32_t signature = 0;
    // 0 none, 1 screen, 2 zoom.
    uint8_t stretch = 2;
    KString effect;
    KString languageId;
    int brandId = 0;
};

// The signature's CRC-32 start value: a setting (key below) whose default is
// the value the branding lists are signed with.
inline constexpr const char* kBrandingSeedKey = "BrandingSignatureSeed";
inline constexpr uint32_t kBrandingSeedDefault = 0x56454C54u;
uint32_t BrandingSignatureSeed();
// CRC-32 (MSB first, no final XOR) of the bytes from the seed.
uint32_t BrandingSignature(const std::vector<uint8_t>& bytes, uint32_t seed);

// The files of one archive, opened on its own (not on the search list).
class BrandingArchive {
public:
    BrandingArchive();
    ~BrandingArchive();
    BrandingArchive(const BrandingArchive&) = delete;
    BrandingArchive& operator=(const BrandingArchive&) = delete;

    // Opens the zip at `path` (a disk path); false when it is missing or no
    // zip.
    [[nodiscard]] bool Open(const KString& path);
    void Close();
    // False for a refused or absent name.
    bool Exists(const KString& name) const;
    // The whole entry; false (empty) for a refused, absent or empty one.
    bool Read(const KString& name, std::vector<uint8_t>& bytes) const;

private:
    std::unique_ptr<KResourceArchive> m_archive;
};

// Whether a name from the branding data may be looked up: relative, no
// drive letter, no ".." step (a log line names the refusal).
bool IsAcceptableBrandingName(const KString& name);

// The entries of the list's first element: its "screen" children (any
// case) with a file, attributes matched without case.
std::vector<BrandingEntry> ParseBrandingList(const Opal::DOMNodeIterator& element);
// "branding.xml" or "branding.xjsn" of the archive; empty when neither
// reads.
std::vector<BrandingEntry> ReadBrandingList(const BrandingArchive& archive);

using BrandingNameExists = std::function<bool(const KString&)>;
// The first existing of dir/base_language.E and dir/baselanguage.E for E
// the name's own extension, .png, .jpg, .tga, .gif, .psd, .bmp; the name
// unchanged when none exists, or when it has an extension and the language
// is empty.
KString LocalizedBrandingName(const KString& name, const KString& language, const BrandingNameExists& exists);

// Which entry comes next. Pictures of one brand are shown once per life of
// the sequence; an entry for another language is passed over.
class BrandingSequence {
public:
    // Given the entry and its resolved file name; true when the picture was
    // loaded (and accepted).
    using Loader = std::function<bool(const BrandingEntry&, const KString& fileName)>;

    void Reset(std::vector<BrandingEntry> entries);
    // Moves to the next entry that loads; -1 (the list emptied) when none
    // is left.
    int Next(const KString& language, const BrandingNameExists& exists, const Loader& load);
    bool IsEmpty() const { return m_entries.empty(); }
    const BrandingEntry* Current() const;

private:
    std::vector<BrandingEntry> m_entries;
    int m_index = -1;
    std::set<int> m_shownBrands;
};
