/*
 * Constructs a function-local static creator on the first call; repeated calls add nothing.
 */
#include "game/bonusbutton/RegisterBonusButton.h"

#include "game/bonusbutton/BonusButton.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterBonusButton()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<BonusButton> button("ButtonBonus", 0);
}
