#include "game/screens/LayoutPruning.h"

#include <algorithm>
#include <vector>

#include "game/effects/GfxLayer.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/graphics/Image.h"

namespace {

using ObjectList = OpalAnimation::DisplayObjectContainer::ObjectList;

ObjectList Tagged(OpalAnimation::DisplayObject* object, const char* tag, bool recursive)
{
    ObjectList found;
    if (object != nullptr)
        object->GetChildrenByTag(tag, found, recursive);
    return found;
}

void DeleteNow(OpalAnimation::DisplayObject* object, const char* tag, bool recursive)
{
    // A tagged object inside another tagged one goes with its ancestor: the
    // outermost ones are picked before anything is deleted.
    ObjectList outermost;
    for (OpalAnimation::DisplayObject* child : Tagged(object, tag, recursive)) {
        bool insideAnother = false;
        for (OpalAnimation::DisplayObject* up = child->GetParent(); up != nullptr && up != object; up = up->GetParent())
            insideAnother = insideAnother || up->HasTag(tag);
        if (!insideAnother)
            outermost.push_back(child);
    }
    // A parent that owns the child hands it back to be deleted here (or
    // deletes it once a walk of its children ends); one that only borrowed it
    // lets it go to its owner.
    for (OpalAnimation::DisplayObject* child : outermost)
        if (OpalAnimation::DisplayObject* parent = child->GetParent())
            parent->TakeChild(child);
}

void DeleteLater(OpalAnimation::DisplayObject* child)
{
    if (OpalAnimation::DisplayObject* parent = child->GetParent())
        parent->RemoveAndDeleteLater(child);
}

// The blur's children move into its parent at its place, in their order:
// the blur wraps what it covers (the screen's content), which stays when
// the blur goes. False (nothing moved) while the blur has no parent or is
// still queued into it.
bool HoistChildren(OpalAnimation::DisplayObject* blur)
{
    OpalAnimation::DisplayObject* parent = blur->GetParent();
    if (parent == nullptr)
        return false;
    const std::vector<OpalAnimation::ChildEntry>& siblings = parent->GetChildren();
    const auto place = std::find_if(siblings.begin(), siblings.end(),
                                    [blur](const OpalAnimation::ChildEntry& entry) { return entry.child == blur; });
    if (place == siblings.end())
        return false;
    int at = static_cast<int>(place - siblings.begin());
    const std::vector<OpalAnimation::ChildEntry> moving = blur->GetChildren();
    for (const OpalAnimation::ChildEntry& entry : moving) {
        if (entry.child == nullptr)
            continue;
        (void)blur->RemoveChild(entry.child);
        parent->InsertChildAt(entry.child, at++, entry.owned);
    }
    return true;
}

}  // namespace

void RemoveDebugObjects(OpalAnimation::DisplayObject* object, bool recursive)
{
    if (!IsCheatKeysEnabled())
        DeleteNow(object, "_debug_", recursive);
}

void RemoveDeveloperObjects(OpalAnimation::DisplayObject* object, bool recursive)
{
    if (!IsDeveloperMode())
        DeleteNow(object, "_developer_", recursive);
}

void RemoveOtherDeviceObjects(OpalAnimation::DisplayObject* object, bool recursive)
{
    for (OpalAnimation::DisplayObject* child : Tagged(object, IsDesktopLayout() ? "tablet" : "desktop", recursive))
        DeleteLater(child);
}

void ApplyDeviceTags(OpalAnimation::DisplayObject* object, bool recursive)
{
    const bool desktop = IsDesktopLayout();
    for (OpalAnimation::DisplayObject* child : Tagged(object, "desktop", recursive))
        child->SetVisible(desktop);
    for (OpalAnimation::DisplayObject* child : Tagged(object, "tablet", recursive))
        child->SetVisible(!desktop);
}

void ApplyPerformanceSettings(OpalAnimation::DisplayObject* object, const KString& renderTarget)
{
    if (object == nullptr)
        return;
    if (!IsBlurEnabled()) {
        if (OpalAnimation::DisplayObject* blur = object->FindChildOfType("BlurVFX")) {
            // One that cannot give its content away stays: nothing
            // switches it on while blur is off, and off it draws its
            // children plainly.
            if (HoistChildren(blur))
                DeleteLater(blur);
        }
    }
    if (IsRenderToTextureEnabled())
        return;
    if (auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(object->FindChild(renderTarget.c_str())))
        target->SetDisabled(true);
    if (auto* waves = dynamic_cast<GfxLayer*>(object->FindChild("GfxWaves")))
        waves->SetDisabled(true);
}
