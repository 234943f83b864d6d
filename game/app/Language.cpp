/*
 * Picks the game's language and country and turns them into names of localized files.
 * ChooseLanguage settles the pair from the stored setting, the language_id property and the system
 * locale; GetLocalizedFileName then tries names built from such a pair through a caller-supplied
 * existence test. DocumentExists answers a similar question for documents whose extension is not
 * known.
 */
#include "game/app/Language.h"

#include <cstdio>

#include "engine/system/KLog.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/core/ResourceLoader.h"

namespace {

// Changes ASCII letters only, so the result does not depend on the C locale and the bytes of
// multi-byte UTF-8 characters stay as they are.
KString Lower(const KString& text)
{
    KString out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "de-at" and "de_at" both give "de"; a text that starts with a separator gives an empty string,
// which the caller replaces.
KString CutAtSeparator(const KString& text)
{
    const std::string& plain = text;
    const std::size_t at = plain.find_first_of("-_");
    return at == std::string::npos ? text : KString(plain.substr(0, at).c_str());
}

}  // namespace

LanguageChoice ChooseLanguage(const KString& stored, const KString& languageId, const KString& localeLanguage,
                              const KString& localeCountry)
{
    LanguageChoice choice;
    choice.language = stored;
    if (choice.language.empty()) {
        choice.language = languageId.empty() ? KString("en") : languageId;
        if (!IsLanguageId(choice.language)) {
            KLog::print("WARNING: GAME: the property language_id is no language id; \"en\" is used");
            choice.language = "en";
        }
    }
    // Only "auto" consults the locale and sets a country; any other choice leaves the country
    // empty. Locale "de-AT" with country "AT" becomes "de" and "at".
    if (KString::compareNoCase(choice.language, "auto") == 0) {
        choice.language = CutAtSeparator(Lower(localeLanguage.empty() ? KString("en") : localeLanguage));
        choice.country = Lower(localeCountry.empty() ? KString("us") : localeCountry);
        if (choice.language.empty())
            choice.language = "en";
        // The locale is the system's, but it still becomes part of names.
        if (!IsLanguageId(choice.language))
            choice.language = "en";
        // An unusable country is dropped, not replaced, so the language still counts.
        if (!IsLanguageId(choice.country))
            choice.country = "";
    }
    return choice;
}

bool DocumentExists(const KString& name)
{
    // The empty extension comes first, so a name that already carries its extension is found too.
    for (const char* extension : {"", ".xml", ".xjsn", ".ubj"}) {
        const KString candidate = name + extension;
        if (Opal::ResourceLoader::FileExists(candidate.c_str()) != 0)
            return true;
    }
    return false;
}

KString GetLocalizedFileName(const KString& base, const KString& language, const KString& country,
                             const KString& suffix, const NameExists& exists)
{
    // Most specific first: base "strings", "de", "at" and ".xml" try strings_de-at.xml,
    // strings_de.xml, then strings_at.xml.
    const KString candidates[3] = {
        base + "_" + language + "-" + country + suffix,
        base + "_" + language + suffix,
        base + "_" + country + suffix,
    };
    for (const KString& candidate : candidates)
        if (exists(candidate))
            return candidate;
    // The English name is returned without asking `exists`, so the caller must still handle a file
    // that is not there.
    return base + "_en" + suffix;
}
