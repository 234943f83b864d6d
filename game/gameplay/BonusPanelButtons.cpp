/*
 * Collects a panel's bonus buttons once, at construction, and moves their counts between the
 * buttons and the player's profile, with the button's name as the key. The button pointers are
 * borrowed, so they must not be used after the buttons are gone, and a button added to the panel
 * later is not picked up.
 */
#include "game/gameplay/BonusPanelButtons.h"

#include <string>

#include "engine/system/VeltraAssert.h"
#include "game/bonusbutton/BonusButton.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/UpdateFrameScope.h"

BonusPanelButtons::BonusPanelButtons(OpalAnimation::DisplayObject* panel) : m_panel(panel)
{
    // The list stays empty then, so the loops in the other methods do nothing.
    if (panel == nullptr)
        return;
    OpalAnimation::DisplayObjectContainer::ObjectList found;
    panel->GetChildrenOfType("ButtonBonus", found, true);
    for (OpalAnimation::DisplayObject* object : found)
        if (auto* button = dynamic_cast<BonusButton*>(object))
            m_buttons.push_back(button);
}

void BonusPanelButtons::SetDropTarget(BonusDropTarget* target)
{
    for (BonusButton* button : m_buttons)
        button->SetDropTarget(target);
}

void BonusPanelButtons::Refresh()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the bonus panel is used on the update thread only");
    for (BonusButton* button : m_buttons)
        button->SetCount(ProfileManager::GetBonusCount(button->GetName().c_str()));
    if (m_panel != nullptr)
        m_panel->InitAll();
}

void BonusPanelButtons::StoreCounts()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the bonus panel is used on the update thread only");
    for (BonusButton* button : m_buttons)
        ProfileManager::SetInt(button->GetName().c_str(), button->GetCount());
}

void BonusPanelButtons::SetAllCounts(int count)
{
    // Writes nothing to the profile here; a later StoreCounts would save these counts.
    for (BonusButton* button : m_buttons)
        button->SetCount(count);
}

BonusButton* BonusPanelButtons::Find(const KString& bonusName) const
{
    // ASCII case is ignored and the first match in panel order wins.
    for (BonusButton* button : m_buttons)
        if (KString::compareNoCaseAscii(button->GetName().c_str(), bonusName.c_str()) == 0)
            return button;
    return nullptr;
}
