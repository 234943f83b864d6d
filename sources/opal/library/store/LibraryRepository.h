#pragma once

// One repository of a library: entries by name in key order (the export-name
// lists and Clear walk them in that order), with a hash index beside the
// ordered map so that a lookup costs one hash of the name for the whole
// chain and one probe of a flat table per library (open addressing, at most
// half full: a library that lacks the name answers after a slot or two). Names compare as LibraryNames.h
// says; the hash folds ASCII capitals the same way, so names that compare
// equal hash equal. Entries never move (map nodes), so the index points at
// them. Reached only through its library, whose thread rule covers it; no
// lock.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/system/KString.h"
#include "sources/opal/library/store/LibraryNames.h"

namespace Opal {

// A name with its hash, made once per lookup and handed down the chain.
struct LibraryKey {
    explicit LibraryKey(const KString& text) : name(&text), hash(Hash(text)) {}
    LibraryKey(const KString* text, std::size_t precomputed) : name(text), hash(precomputed) {}

    // Eight bytes at a time: every ASCII capital of a word is lowered at
    // once, other bytes (UTF-8 ones included) are kept.
    static std::size_t Hash(const KString& text)
    {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        const char* p = text.data();
        std::size_t left = text.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ left;
        while (left > 0) {
            uint64_t word = 0;
            const std::size_t n = left < 8 ? left : 8;
            std::memcpy(&word, p, n);
            const uint64_t low7 = word & ~kHigh;
            const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
            const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
            const uint64_t capital = atLeastA & ~aboveZ & ~word & kHigh;
            word |= capital >> 2;
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
            p += n;
            left -= n;
        }
        return static_cast<std::size_t>(h);
    }

    const KString* name;
    std::size_t hash;
};

inline bool SameLibraryKey(const LibraryKey& a, const LibraryKey& b)
{
    if (a.hash != b.hash || a.name->size() != b.name->size())
        return false;
    return *a.name == *b.name || CompareLibraryNames(*a.name, *b.name) == 0;
}

template <typename T>
class LibraryRepository {
public:
    using Map = std::map<KString, T, LibraryNameLess>;

    LibraryRepository() = default;
    LibraryRepository(const LibraryRepository&) = delete;
    LibraryRepository& operator=(const LibraryRepository&) = delete;

    // The entry of the key, made (value-initialised) when missing; an entry
    // whose name differs only in ASCII case is the same entry.
    T& operator[](const KString& key)
    {
        auto [at, inserted] = m_map.try_emplace(key);
        if (inserted)
            Index(Slot{LibraryKey::Hash(at->first), &at->first, &at->second});
        return at->second;
    }
    T* Find(const LibraryKey& key)
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.name == nullptr)
                return nullptr;
            if (SameLibraryKey(key, LibraryKey(slot.name, slot.hash)))
                return slot.value;
        }
    }
    T* Find(const KString& name) { return Find(LibraryKey(name)); }
    bool Contains(const KString& name) { return Find(name) != nullptr; }
    void clear()
    {
        m_slots.clear();
        m_used = 0;
        m_map.clear();
    }
    std::size_t size() const { return m_map.size(); }
    typename Map::iterator begin() { return m_map.begin(); }
    typename Map::iterator end() { return m_map.end(); }
    typename Map::const_iterator begin() const { return m_map.begin(); }
    typename Map::const_iterator end() const { return m_map.end(); }

private:
    struct Slot {
        std::size_t hash = 0;
        const KString* name = nullptr;  // none: an empty slot
        T* value = nullptr;
    };

    void Index(const Slot& entry)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2);
            old.swap(m_slots);
            for (const Slot& s : old)
                if (s.name != nullptr)
                    Place(s);
        }
        Place(entry);
        ++m_used;
    }
    void Place(const Slot& entry)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = entry.hash & mask;
        while (m_slots[i].name != nullptr)
            i = (i + 1) & mask;
        m_slots[i] = entry;
    }

    Map m_map;
    std::vector<Slot> m_slots;  // a power of two in size
    std::size_t m_used = 0;
};

}  // namespace Opal
