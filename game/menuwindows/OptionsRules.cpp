/*
 * Holds the options window's decisions as small functions without window state, so WindowOptions
 * only applies their results. Volumes pass through a square on the way from the slider and a
 * square root on the way back, and the two performance settings fold into one quality level.
 */
#include "game/menuwindows/OptionsRules.h"

#include <algorithm>
#include <cmath>

#include "engine/system/KLog.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"

int GraphicsQualityFrom(bool blurSetting, bool renderToTextureSetting)
{
    if (!renderToTextureSetting)
        return 1;
    return blurSetting ? 3 : 2;
}

int CurrentGraphicsQuality()
{
    return GraphicsQualityFrom(IsBlurEnabled(), IsRenderToTextureEnabled());
}

float VolumeFromSlider(float position)
{
    // Clamped before squaring, since -0.5 would otherwise give 0.25 instead of silence.
    const float p = std::clamp(position, 0.0f, 1.0f);
    return p * p;
}

float SliderFromVolume(float volume)
{
    // The inverse of VolumeFromSlider: position 0.5 gives volume 0.25, which shows as 0.5 again.
    return std::sqrt(std::clamp(volume, 0.0f, 1.0f));
}

int VolumeEventValue(float volume)
{
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * 1000.0f);
}

int GraphicsButtonLevel(const KString& buttonName)
{
    static const char* const kNames[] = {"Graphics1", "Graphics2", "Graphics3"};
    for (int level = 1; level <= 3; ++level)
        if (Opal::StringCompare(buttonName, kNames[level - 1]) == 0)
            return level;
    return 0;
}

bool IsLanguageChange(const KString& result, const KString& current)
{
    // These results are ordinary, so they are turned down before the language id check and leave
    // no warning.
    if (result.empty() || Opal::StringCompare(result, "Close") == 0 || Opal::StringCompare(result, current) == 0)
        return false;
    if (!IsLanguageId(result)) {
        // The text is the layout's, but it would become part of file names.
        KLog::print("WARNING: GAME: WindowOptions: a language button that is no language id is ignored");
        return false;
    }
    return true;
}
