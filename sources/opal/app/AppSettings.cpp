#include <climits>
#include <string>

#include "engine/system/KLog.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/properties/PropertiesWriter.h"
#include "sources/opal/properties/PropertyNumbers.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {
constexpr const char* kPropertiesStem = "properties/properties";
constexpr const char* kDefaultSettings = "properties/settings.xml";
constexpr const char* kUserSettings = "settings.xml";

// The shell's own integer settings and the values they can take: a volume is
// a percentage, and the run count is counted up once per start.
struct SettingRange {
    const char* name;
    int low;
    int high;
};
constexpr SettingRange kSettingRanges[] = {
    {"MusicVolume", 0, 100},
    {"SfxVolume", 0, 100},
    {"RunCount", 0, INT_MAX - 1},
};

// A setting of the document outside its range states no value the shell can
// use: it is left out, by the rule for numbers (PropertyNumbers.h), so the
// default, or the value of the file read before, stays and is saved back.
void LeaveOutSettingsOutOfRange(Properties& read, const KString& document)
{
    for (const SettingRange& range : kSettingRanges) {
        const auto found = read.Integers().find(range.name);
        if (found == read.Integers().end() || (found->second >= range.low && found->second <= range.high))
            continue;
        const Properties::WrittenInteger* written = read.GetWrittenInteger(range.name);
        const std::string why = "outside " + std::to_string(range.low) + ".." + std::to_string(range.high);
        LogNumberLeftOut(document, "setting", range.name,
                         written != nullptr ? written->text : KString::fromInt(found->second), why.c_str());
        read.RemoveInteger(range.name);
    }
}

}  // namespace

bool OpalAppBase::LoadProperties()
{
    if (!m_properties)
        return false;
    for (const char* extension : {".xml", ".xjsn", ".json"}) {
        const KString path = KString(kPropertiesStem) + extension;
        if (ResourceLoader::FileExists(path.c_str()) != 0) {
            PropertiesParser parser(m_properties.get());
            return parser.ParsePropertiesFile(path);
        }
    }
    return false;
}

void OpalAppBase::LoadSettings()
{
    if (!m_settings)
        return;
    // The user's file comes last: a key read again replaces the default.
    // Each file is read on its own, so a line names the file that holds a
    // value left out.
    const KString user = GetUserDataFolder() + kUserSettings;
    for (const KString& path : {KString(kDefaultSettings), user}) {
        if (ResourceLoader::FileExists(path.c_str()) == 0)
            continue;
        Properties read;
        PropertiesParser parser(&read);
        (void)parser.ParsePropertiesFile(path);
        LeaveOutSettingsOutOfRange(read, path);
        m_settings->Overlay(read);
    }
}

bool OpalAppBase::SaveSettings()
{
    if (!m_settings)
        return false;
    m_settings->SetBoolean("IsWindowed", m_windowed);
    if (m_music)
        m_settings->SetInteger("MusicVolume", static_cast<int>(m_music->GetMasterVolume() * 100.0f));
    if (m_sound)
        m_settings->SetInteger("SfxVolume", static_cast<int>(m_sound->GetMasterVolume() * 100.0f));
    if (m_cursor)
        m_settings->SetBoolean("CustomCursor", m_cursor->IsCustomCursorEnabled());
    m_settings->SetBoolean("UseGameThread", m_useGameThread);
    const KString path = GetUserDataFolder() + kUserSettings;
    PropertiesWriter writer(m_settings.get());
    // The writer saves atomically (temporary file, flush, rename), so a
    // failure or a crash leaves the previous settings file whole.
    if (!writer.WritePropertiesFile(path)) {
        KLog::print("ERROR: Opal::OpalAppBase::SaveSettings: '%s' could not be written", path.c_str());
        return false;
    }
    return true;
}

}  // namespace Opal
