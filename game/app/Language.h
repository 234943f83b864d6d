#pragma once

// The game's language choice and the localized names of its resources.

#include <functional>

#include "engine/system/KString.h"

struct LanguageChoice {
    KString language;
    KString country;
};

// The language from the stored setting, else the property language_id
// (default "en"); "auto" (any case) takes the system locale: its language
// in lower case cut at the first '-' or '_' (else "en"), and its country in
// lower case. A stored choice or a fixed language_id gives no country. A
// language_id that is no language id counts as "en", with a log line.
LanguageChoice ChooseLanguage(const KString& stored, const KString& languageId, const KString& localeLanguage,
                              const KString& localeCountry);

// Whether a document of that name exists: the name itself or with ".xml",
// ".xjsn" or ".ubj" appended, in the archives or on disk.
bool DocumentExists(const KString& name);

using NameExists = std::function<bool(const KString&)>;

// The first existing of base_language-country, base_language and
// base_country (each followed by the suffix), else base_en + suffix
// untested.
KString GetLocalizedFileName(const KString& base, const KString& language, const KString& country,
                             const KString& suffix, const NameExists& exists = DocumentExists);
