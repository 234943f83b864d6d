#pragma once

// Where a bonus button hands its bonus: the level screen or the level
// editor implements this and gives it to each BonusButton (SetDropTarget).
// Every call carries the button's name, the name under which the player's
// stock of that bonus is kept ("BonusHammer"); the target maps it to the
// bonus. Points are screen coordinates.

#include "engine/system/KString.h"

class BonusDropTarget {
public:
    virtual ~BonusDropTarget() = default;
    // The bonus is taken from the panel.
    virtual void BeginDrag(const KString& name) = 0;
    virtual void DragOver(const KString& name, int x, int y) = 0;
    // True when the bonus was used at the point.
    virtual bool DropAt(const KString& name, int x, int y) = 0;
    virtual void EndDrag(const KString& name) = 0;
    // Ends the drag without using the bonus and plays "GAME_BONUS_PUT".
    virtual void PutBack(const KString& name) = 0;
    // A click on a bonus with no stock left: the store offer.
    virtual void OnNoBonusLeft(const KString& name) = 0;
    // A click on a locked bonus: its notice.
    virtual void OnBonusLocked(const KString& name) = 0;
};
