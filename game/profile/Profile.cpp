/*
 * Keeps the profile's values in memory. Setters run their checks first and touch a table only when
 * all of them pass, so a refused value leaves the old one in place; getters for texts and integers
 * fall back to the caller's default. The three tables are independent: one key may hold a text, an
 * integer and a blob at once.
 */
#include "game/profile/Profile.h"

#include "engine/system/KString.h"
#include "game/profile/ProfileUtf8.h"
#include "sources/opal/core/Log.h"

namespace {

// Largest blob: what is left of the body's 32-bit length after the fields
// around one entry; larger blobs could never be saved.
constexpr std::size_t kMaxBlobBytes = Profile::kMaxBodyBytes - 64 - Profile::kMaxKeyBytes;

bool KeyFits(const std::string& key, const char* operation)
{
    if (key.size() <= Profile::kMaxKeyBytes)
        return true;
    Opal::LogPrintf("Profile::%s: ERROR : key of %zu bytes is longer than %zu, not stored", operation, key.size(),
                    Profile::kMaxKeyBytes);
    return false;
}

}  // namespace

// Keys that differ only in case order neither way, which the map takes as equal. When one key is
// the start of the other the shorter comes first: "coin" before "Coins".
bool Profile::KeyLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        const int ca = KString::foldAscii(static_cast<unsigned char>(a[i]));
        const int cb = KString::foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

int Profile::GetInt(const std::string& key, int def) const
{
    const auto it = m_integers.find(key);
    return it != m_integers.end() ? it->second : def;
}

bool Profile::SetInt(const std::string& key, int value)
{
    if (!KeyFits(key, "SetInt"))
        return false;
    // insert_or_assign keeps the spelling of a key already present.
    m_integers.insert_or_assign(key, int32_t(value));
    return true;
}

KString Profile::GetString(const std::string& key, const KString& def) const
{
    const auto it = m_texts.find(key);
    return it != m_texts.end() ? it->second : def;
}

bool Profile::SetString(const std::string& key, const KString& text)
{
    if (!KeyFits(key, "SetString"))
        return false;
    std::size_t codePoints = 0;
    // The limit counts code points, not bytes: an accented letter stored in two bytes counts once.
    if (!ProfileUtf8::CountCodePoints(text, codePoints)) {
        Opal::LogPrintf("Profile::SetString: ERROR : the text for '%s' is not well-formed UTF-8, not stored",
                        key.c_str());
        return false;
    }
    if (codePoints > kMaxTextCodePoints) {
        Opal::LogPrintf("Profile::SetString: ERROR : the text for '%s' has %zu characters, more than %zu, not stored",
                        key.c_str(), codePoints, kMaxTextCodePoints);
        return false;
    }
    m_texts.insert_or_assign(key, text);
    return true;
}

// The profile keeps ownership. The pointer is good only until the key is set again or the blobs
// are cleared, and every caller shares the one read position, which is why it is rewound here.
Opal::Buffer* Profile::GetBlob(const std::string& key)
{
    const auto it = m_blobs.find(key);
    if (it == m_blobs.end())
        return nullptr;
    it->second->ResetReadPosition();
    return it->second.get();
}

bool Profile::HasBlob(const std::string& key) const
{
    const auto it = m_blobs.find(key);
    // A stored empty blob counts as none here, although GetBlob still returns its buffer.
    return it != m_blobs.end() && it->second->GetDataSize() > 0;
}

bool Profile::SetBlob(const std::string& key, const Opal::Buffer* source)
{
    if (!KeyFits(key, "SetBlob"))
        return false;
    // The copy is finished before the table changes, so the source may even be the blob now stored
    // under this key.
    auto blob = std::make_unique<Opal::Buffer>();
    if (source != nullptr && source->GetDataSize() > 0) {
        const std::size_t size = std::size_t(source->GetDataSize());
        // The limit lies below 0x7FFFFFFF, so a size that passes also fits the int used for
        // writing.
        if (size > kMaxBlobBytes) {
            Opal::LogPrintf(
                "Profile::SetBlob: ERROR : the blob for '%s' has %zu bytes, more than a profile holds, "
                "not stored",
                key.c_str(), size);
            return false;
        }
        // Written, not SetData: the copy's write position then follows its bytes.
        blob->WriteBytes(source->GetData(), int(size));
    }
    m_blobs.insert_or_assign(key, std::move(blob));
    return true;
}

void Profile::Clear()
{
    m_texts.clear();
    m_integers.clear();
    m_blobs.clear();
}

void Profile::ClearBlobs()
{
    m_blobs.clear();
}
