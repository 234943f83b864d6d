/*
 * Checks a table keyed by names that ignore the case of ASCII letters. The first half compares the
 * hash of a name with that of its lowered form. The second half stores entries under one case and
 * then finds, overwrites and clears them under another, which works only if both spellings hash
 * alike.
 */
#include "sources/opal/library/store/LibraryRepository.h"

#include <gtest/gtest.h>

namespace {

// Changes A to Z alone and asks no locale, so bytes from 0x80 up pass through unchanged: 'Q' (81)
// becomes 'q' (113).
KString FoldAscii(KString text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

// Every byte value at every position of a word and of the tail: names that
// compare equal hash equal, and each of them is found under its other case.
TEST(LibraryRepository, NamesEqualWithoutAsciiCaseHashEqualAndAreFound)
{
    for (std::size_t length : {1u, 7u, 8u, 9u, 17u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int byte = 1; byte < 256; ++byte) {
                KString name(length, 'x');
                name[at] = static_cast<char>(byte);
                const KString folded = FoldAscii(name);
                SCOPED_TRACE(::testing::Message() << "length " << length << " at " << at << " byte " << byte);
                ASSERT_EQ(Opal::LibraryKey::Hash(name), Opal::LibraryKey::Hash(folded));
                const bool capital = byte >= 'A' && byte <= 'Z';
                const bool changed = name != folded;
                ASSERT_EQ(capital, changed);
            }
        }
    }
    Opal::LibraryRepository<int> repository;
    for (int i = 0; i < 1000; ++i)
        repository["Entry_Number_" + std::to_string(i)] = i;
    repository["\xC3\x84rger"] = -1;
    EXPECT_EQ(1001u, repository.size());
    for (int i = 0; i < 1000; ++i) {
        int* found = repository.Find(KString("ENTRY_number_" + std::to_string(i)));
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(i, *found);
    }
    // C3 84 and C3 A4 differ in a byte that is no ASCII letter, so they are two keys; the plain
    // letters behind that byte still fold.
    EXPECT_EQ(nullptr, repository.Find(KString("\xC3\xA4rger")));
    EXPECT_NE(nullptr, repository.Find(KString("\xC3\x84RGER")));
    EXPECT_EQ(nullptr, repository.Find(KString("Entry_Number_1000")));
    // The other spelling reaches the entry already there, so the size stays 1001 and only the
    // value changes.
    repository["entry_number_5"] = 55;
    EXPECT_EQ(1001u, repository.size());
    EXPECT_EQ(55, *repository.Find(KString("Entry_Number_5")));
    repository.clear();
    EXPECT_EQ(nullptr, repository.Find(KString("entry_number_5")));
}

}  // namespace
