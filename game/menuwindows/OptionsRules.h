#pragma once

// The options window's rules that need no dialog: the graphics quality the
// two performance settings stand for, the volume a slider position stands
// for, the graphics buttons, and whether a language chosen in the languages
// window is taken.

#include "engine/system/KString.h"

// 3 with blur and render-to-texture on, 2 with render-to-texture alone, 1
// otherwise: blur needs render-to-texture.
int GraphicsQualityFrom(bool blurSetting, bool renderToTextureSetting);
// From the settings "PerfTestBlur" and "PerfTestRTT".
int CurrentGraphicsQuality();

// A slider position p (0..1) stands for the volume p²: the slider shows the
// square root of the volume. Positions outside 0..1 count as the nearest end.
float VolumeFromSlider(float position);
float SliderFromVolume(float volume);
// The volume as the analytics events carry it: thousandths, truncated.
int VolumeEventValue(float volume);

// 1, 2 or 3 for "Graphics1".."Graphics3" (ASCII case ignored); 0 otherwise.
int GraphicsButtonLevel(const KString& buttonName);

// Whether a languages window's result changes the language: not when it is
// empty, "Close" or the current language (ASCII case ignored), and never when
// it is no language id (the setting becomes part of file names).
bool IsLanguageChange(const KString& result, const KString& current);
