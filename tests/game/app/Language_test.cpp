/*
 * Checks the two steps that lead from a player's language to a file name. ChooseLanguage reduces
 * the stored setting, the language property and the system locale to a language and a country;
 * GetLocalizedFileName then tries names built from such a pair until a predicate accepts one. Both
 * are driven by plain strings and a lambda, so no locale or file is touched.
 */
#include "game/app/Language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(Language, ChoiceFromTheSettingThePropertyOrTheLocale)
{
    struct Case {
        const char* stored;
        const char* languageId;
        const char* localeLanguage;
        const char* localeCountry;
        const char* language;
        const char* country;
    };
    // The stored choice wins over the property, and the locale counts just when the property is
    // "auto" in any case. The locale's language is cut at "_" or "-", so "pt_BR" gives "pt", and
    // its country is lowered to "br". An empty locale gives "en" with "us", while a rejected or
    // empty id gives "en" without a country.
    const Case cases[] = {
        // First start, "auto" on a Portuguese (Brazil) system.
        {"", "auto", "pt_BR", "BR", "pt", "br"},
        // A later start with the stored choice: no country.
        {"pt", "auto", "pt_BR", "BR", "pt", ""},
        {"", "AUTO", "de-AT", "AT", "de", "at"},
        {"", "auto", "", "", "en", "us"},
        {"", "", "fr", "FR", "en", ""},
        {"", "fr", "de", "DE", "fr", ""},
        // A property that is no language id never reaches a file name.
        {"", "../x", "de", "DE", "en", ""},
        {"", "auto", "_x", "../..", "en", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored '" << c.stored << "' id '" << c.languageId << "'");
        const LanguageChoice choice = ChooseLanguage(c.stored, c.languageId, c.localeLanguage, c.localeCountry);
        EXPECT_EQ(std::string(choice.language.c_str()), c.language);
        EXPECT_EQ(std::string(choice.country.c_str()), c.country);
    }
}

TEST(Language, LocalizedNameIsTheFirstExistingCandidate)
{
    struct Case {
        const char* language;
        const char* country;
        std::set<std::string> existing;
        const char* expected;
        std::vector<std::string> asked;
    };
    // The order is language with country, language alone, country alone. In the second case both
    // "pt" and "br" exist, but the search stops at "pt" and "br" is never asked for.
    const Case cases[] = {
        {"pt", "br", {"language/language_pt-br"}, "language/language_pt-br", {"language/language_pt-br"}},
        {"pt",
         "br",
         {"language/language_pt", "language/language_br"},
         "language/language_pt",
         {"language/language_pt-br", "language/language_pt"}},
        {"pt",
         "br",
         {"language/language_br"},
         "language/language_br",
         {"language/language_pt-br", "language/language_pt", "language/language_br"}},
        // None exists: English, untested.
        {"pt",
         "br",
         {},
         "language/language_en",
         {"language/language_pt-br", "language/language_pt", "language/language_br"}},
        // A stored "pt": the empty country still forms its candidates.
        {"pt", "", {}, "language/language_en", {"language/language_pt-", "language/language_pt", "language/language_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << "-" << c.country << " -> " << c.expected);
        std::vector<std::string> asked;
        const KString name =
            GetLocalizedFileName("language/language", c.language, c.country, "", [&](const KString& candidate) {
                // Noted before the answer, so refused candidates are in the list too and the order
                // of the search can be compared.
                asked.push_back(candidate.c_str());
                return c.existing.count(candidate.c_str()) != 0;
            });
        EXPECT_EQ(std::string(name.c_str()), c.expected);
        EXPECT_EQ(asked, c.asked);
    }
    // The suffix follows every candidate.
    const KString touch = GetLocalizedFileName("language/touch/language", "de", "", "_touch", [](const KString& n) {
        // With no country the first candidate ends in "de-_touch" and is refused here; the next,
        // "de_touch", is taken.
        return n == KString("language/touch/language_de_touch");
    });
    EXPECT_EQ(touch, KString("language/touch/language_de_touch"));
}
