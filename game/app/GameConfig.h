#pragma once

// The developer switches and data files the application reads around its
// properties: "config" (config.xml), the offline properties, the archive
// passwords, and the charset report of fonts that lack characters.

#include <cstdint>
#include <set>

#include "engine/system/KString.h"
#include "sources/opal/document/DOM.h"

namespace Opal {
class Properties;
}

// The configuration element: its attributes become string properties, its
// "Properties" children are parsed into the properties, and each child
// "sound" / "music" (any case) with a non-empty "value" sets the setting
// NoSound / NoMusic to the opposite of that value (a later one wins).
void ApplyConfigElement(const Opal::DOMNodeIterator& element, Opal::Properties& properties, Opal::Properties& settings);
// Opens the document "config" (or with .xml, .xjsn, .ubj) and applies its
// first element. False when there is none (the normal case for a player,
// logged as such, no error), and after "WARNING: Can't parse config.xml"
// when one exists but does not open.
bool LoadConfigDocument(Opal::Properties& properties, Opal::Properties& settings);
// "properties/properties_offline": its first element's entries go into the
// properties; false, after "WARNING: Can't parse properties_offline", when
// it does not open.
bool LoadOfflineProperties(Opal::Properties& properties);

// The first element child of a document's root; an empty iterator when none.
Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& document);

// The passwords the data packs are opened with. They are settings whose
// defaults are the values the packs are made with; a user's settings file
// may name others (for packs made with them). Never logged or shown.
struct ArchivePasswords {
    KString main;
    KString settings;
};
// The settings keys.
inline constexpr const char* kMainPakPasswordKey = "MainPakPassword";
inline constexpr const char* kSettingsPakPasswordKey = "SettingsPakPassword";
// The user's settings file is read here on its own: the packs are mounted
// before the settings table is loaded (the defaults live in a pack).
ArchivePasswords ReadArchivePasswords(const KString& userSettingsFile);

// Writes "charset_<language>.txt" into `folder` (the user-data folder):
// a UTF-8 byte-order mark, then every code point in ascending order, UTF-8,
// with no separator; atomically. False, with a log line, when the language
// is no language id or the file cannot be written.
bool WriteCharsetReport(const KString& folder, const KString& language, const std::set<uint32_t>& codePoints);
