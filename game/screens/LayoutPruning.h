#pragma once

// Pruning of a freshly loaded layout by the application switches
// (AppSwitches.h). Callers run them after the layout has been opened and
// its library loaded, before InitAll. Each takes the object whose
// descendants are examined; `recursive` false looks at its children only.
//
// Tags: "_debug_" (kept only with cheat keys), "_developer_" (kept only in
// developer mode), "desktop" and "tablet" (the device class).

#include "engine/system/KString.h"

namespace OpalAnimation {
class DisplayObject;
}

// Unless cheat keys are on, every descendant tagged "_debug_" leaves its
// parent and is deleted at once.
void RemoveDebugObjects(OpalAnimation::DisplayObject* object, bool recursive);
// The same for "_developer_" unless developer mode is on.
void RemoveDeveloperObjects(OpalAnimation::DisplayObject* object, bool recursive);
// Descendants tagged for the other device class ("tablet" on a desktop
// layout, else "desktop") are removed and deleted at the parent's next
// flush.
void RemoveOtherDeviceObjects(OpalAnimation::DisplayObject* object, bool recursive);
// Descendants tagged "desktop" are shown exactly on a desktop layout, then
// those tagged "tablet" exactly on any other.
void ApplyDeviceTags(OpalAnimation::DisplayObject* object, bool recursive);
// Quality pruning (nothing for null): without blur the first "BlurVFX"
// descendant is removed and deleted at the next flush, its children taking
// its place in its parent (the blur wraps the content it covers); without
// render-to-texture the render target found by `renderTarget` (a name or
// path, "" for none; left alone when it is no render target) draws its children
// directly, and the "GfxWaves" effect layer is disabled.
void ApplyPerformanceSettings(OpalAnimation::DisplayObject* object, const KString& renderTarget);
