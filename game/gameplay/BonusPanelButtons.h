#pragma once

// The gameplay screen's bonus panel: every "ButtonBonus" inside the layout's
// "BonusPanel" (searched through the whole panel, in its order). Each button
// is named after its bonus ("BonusHammer"), which is also the profile value
// that keeps the player's stock of it. Refresh shows the profile's counts;
// StoreCounts writes the shown counts back (a bonus used on the board left
// its button one lower). Update thread only.

#include <vector>

#include "engine/system/KString.h"

namespace OpalAnimation {
class DisplayObject;
}

class BonusButton;
class BonusDropTarget;

class BonusPanelButtons {
public:
    // The panel is borrowed; none gives no buttons.
    explicit BonusPanelButtons(OpalAnimation::DisplayObject* panel);

    void SetDropTarget(BonusDropTarget* target);
    void Refresh();
    void StoreCounts();
    // The shown count of every button (the debug "Bonus" button).
    void SetAllCounts(int count);
    BonusButton* Find(const KString& bonusName) const;

    OpalAnimation::DisplayObject* GetPanel() const { return m_panel; }
    const std::vector<BonusButton*>& GetButtons() const { return m_buttons; }

private:
    OpalAnimation::DisplayObject* m_panel;
    std::vector<BonusButton*> m_buttons;
};
