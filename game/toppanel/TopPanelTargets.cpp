// The target slots: their children, their set-up at the start of a level,
// which slot takes a brick or a counter, and what a slot shows when an item
// lands in it.

#include "game/toppanel/TopPanel.h"

#include <cstdio>

#include "game/kinds/BrickKinds.h"
#include "game/toppanel/TopPanelParts.h"
#include "sources/opal/Animation/drawables/Sprite.h"

using TopPanelParts::Number;
using TopPanelParts::SetLabel;
using TopPanelParts::ShowIf;

namespace {

// Made at start-up: a target refreshes for every item that lands in it, in
// the middle of play, and both names are longer than a string holds without
// the heap.
const KString kFlashIcon("TopPanel_FlashIcon");
const KString kCounterSound("GAME_TASK_COUNTER");

}  // namespace

OpalAnimation::DisplayObject* TopPanel::TargetChild(const char* prefix, int k) const
{
    if (m_targetsView == nullptr)
        return nullptr;
    // Built on the stack: the panel asks for its targets' children often.
    char name[32];
    std::snprintf(name, sizeof name, "%s%c", prefix, k == 2 ? '2' : '1');
    return m_targetsView->FindChild(name);
}

std::string TopPanel::GetTargetText(int k) const
{
    if (k != 1 && k != 2)
        return {};
    return Number(GetTarget(k).Remaining());
}

void TopPanel::SetUpTarget(int k, TopPanelTarget& target, const Opal::SharedItem<Opal::Image>& icon)
{
    if (target.required <= 0)
        return;
    if (auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(TargetChild("image", k)))
        sprite->SetImage(icon, true);
    OpalAnimation::DisplayObject* text = TargetChild("text", k);
    SetLabel(text, GetTargetText(k));
    ShowIf(text, target.counted != target.required);
    ShowIf(TargetChild("check", k), target.counted == target.required);
}

int TopPanel::TargetForKind(int32_t kind) const
{
    for (int k = 1; k <= 2; ++k) {
        const TopPanelTarget& t = GetTarget(k);
        if (t.stat >= 0 && t.counted < t.required && t.kind != 0 && BrickKindsMatch(t.kind, kind, true))
            return k;
    }
    return 0;
}

int TopPanel::TargetForStat(int stat) const
{
    for (int k = 1; k <= 2; ++k)
        if (GetTarget(k).stat == stat)
            return k;
    return 0;
}

void TopPanel::RefreshTarget(int k)
{
    const TopPanelTarget& t = GetTarget(k);
    SetLabel(TargetChild("text", k), GetTargetText(k));
    const bool shown = IsBoardShown();
    if (t.IsComplete() && shown) {
        Flash(m_targetsView, k == 2 ? "TopPanel_Check2" : "TopPanel_Check1", false);
        Pyro("target_completed", ChildPoint(TargetChild("check", k)));
        Sound("GAME_TASK_DONE");
    }
    OpalAnimation::DisplayObject* image = TargetChild("image", k);
    if (image != nullptr && shown) {
        Flash(image, kFlashIcon, true);
        Pyro("target_flash", ChildPoint(image));
        Sound(kCounterSound, 0.05f);
    }
}
