/*
 * Merges start-up documents into property tables owned by the caller, reads the pack passwords and
 * writes the font charset report. Both document loaders open a DOMDoc, take the first element
 * under its root and hand it on, so nothing is kept here between calls. The config path fills two
 * tables: general entries go to the properties, the sound and music switches to the settings. A
 * loader returns true once its document opens, even if it holds no element or a parser result was
 * ignored.
 */
#include "game/app/GameConfig.h"

#include <memory>
#include <string>

#include "engine/system/KLog.h"
#include "game/app/Language.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"

namespace {

// The values the build packs the data with (scripts/pack_content.py gets
// the same ones from cmake/Content.cmake); plain packs ignore them.
constexpr const char* kDefaultMainPassword = "veltra-main-pak";
constexpr const char* kDefaultSettingsPassword = "veltra-settings-pak";

}  // namespace

// Other node types under the root are skipped, so the element need not be the first child. Callers
// test the result with IsEmpty before using it.
Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& document)
{
    const Opal::DOMNodeIterator root = document.GetRoot();
    for (const Opal::DOMNodeIterator& child : Opal::Children(root))
        if (child.GetType() == Opal::DOMNODE_ELEMENT)
            return child;
    return Opal::DOMNodeIterator();
}

void ApplyConfigElement(const Opal::DOMNodeIterator& element, Opal::Properties& properties, Opal::Properties& settings)
{
    // Attributes are stored before any child is looked at, so "Properties" children are parsed
    // into a table that already holds them.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(element))
        properties.SetString(a.GetName(), a.GetValue());
    for (const Opal::DOMNodeIterator& child : Opal::Children(element)) {
        if (child.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        const KString name = child.GetName();
        if (name.compareNoCase("Properties") == 0) {
            Opal::PropertiesParser parser(&properties, "config.xml");
            (void)parser.ParseDOM(child);
            continue;
        }
        // One flag serves both names: past the next test, a child that is not "sound" must be
        // "music".
        const bool sound = name.compareNoCase("sound") == 0;
        if (!sound && name.compareNoCase("music") != 0)
            continue;
        const Opal::DOMAttributeIterator value = child.FindAttribute("value");
        if (!value.IsPresent() || value.GetValue().empty())
            continue;
        // The file says whether sound is on while the setting says whether it is off, hence the
        // negation: a value read as true stores NoSound as false.
        settings.SetBoolean(sound ? "NoSound" : "NoMusic", !value.AsBool(false));
    }
}

bool LoadConfigDocument(Opal::Properties& properties, Opal::Properties& settings)
{
    // A player's game has no configuration: no error.
    if (!DocumentExists("config")) {
        KLog::print("GAME: no config.xml: the developer switches are off");
        return false;
    }
    // The existence check above has passed, so a null document here means one that is present but
    // does not open, which earns a warning instead of the plain log line.
    std::unique_ptr<Opal::DOMDoc> document(Opal::DOMDoc::FromFileName("config"));
    if (!document) {
        KLog::print("WARNING: Can't parse config.xml");
        return false;
    }
    const Opal::DOMNodeIterator element = FirstElement(*document);
    if (!element.IsEmpty())
        ApplyConfigElement(element, properties, settings);
    return true;
}

bool LoadOfflineProperties(Opal::Properties& properties)
{
    std::unique_ptr<Opal::DOMDoc> document(Opal::DOMDoc::FromFileName("properties/properties_offline"));
    if (!document) {
        KLog::print("WARNING: Can't parse properties_offline");
        return false;
    }
    const Opal::DOMNodeIterator element = FirstElement(*document);
    if (!element.IsEmpty()) {
        Opal::PropertiesParser parser(&properties, "properties/properties_offline");
        (void)parser.ParseDOM(element);
    }
    return true;
}

ArchivePasswords ReadArchivePasswords(const KString& userSettingsFile)
{
    // A local table keeps the other entries of the user's file out of the game's settings. Without
    // a file it stays empty and both defaults apply.
    Opal::Properties user;
    if (Opal::ResourceLoader::FileExists(userSettingsFile.c_str()) != 0) {
        Opal::PropertiesParser parser(&user);
        (void)parser.ParsePropertiesFile(userSettingsFile);
    }
    ArchivePasswords passwords;
    passwords.main = user.GetStringOr(kMainPakPasswordKey, kDefaultMainPassword);
    passwords.settings = user.GetStringOr(kSettingsPakPasswordKey, kDefaultSettingsPassword);
    return passwords;
}

bool WriteCharsetReport(const KString& folder, const KString& language, const std::set<uint32_t>& codePoints)
{
    // The language becomes part of a file name, so it is checked before the path is built.
    if (!IsLanguageId(language)) {
        KLog::print("WARNING: GAME: no charset report: the language is no language id");
        return false;
    }
    std::string bytes = "\xEF\xBB\xBF";
    // The set iterates in ascending order without duplicates, which gives the report its order.
    // Each code point adds as many bytes as the encoder returns: U+00E9 adds two, C3 A9.
    for (uint32_t c : codePoints) {
        char encoded[6];
        bytes.append(encoded, static_cast<std::size_t>(KString::encodeUtf8(c, encoded)));
    }
    // No separator is inserted, so `folder` must already end with one.
    const KString path = folder + "charset_" + language + ".txt";
    if (!Opal::ResourceLoader::SaveFile(path.c_str(), bytes.data(), bytes.size())) {
        KLog::print("WARNING: GAME: the charset report '%s' could not be written", path.c_str());
        return false;
    }
    KLog::print("GAME: charset report written to '%s'", path.c_str());
    return true;
}
