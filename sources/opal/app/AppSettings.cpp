#include "engine/system/KLog.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/properties/PropertiesWriter.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {
constexpr const char* kPropertiesStem = "properties/properties";
constexpr const char* kDefaultSettings = "properties/settings.xml";
constexpr const char* kUserSettings = "settings.xml";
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
    const KString user = GetUserDataFolder() + kUserSettings;
    for (const KString& path : {KString(kDefaultSettings), user}) {
        if (ResourceLoader::FileExists(path.c_str()) != 0) {
            PropertiesParser parser(m_settings.get());
            (void)parser.ParsePropertiesFile(path);
        }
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
