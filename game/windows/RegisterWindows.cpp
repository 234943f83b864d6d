/*
 * Registers DialogData's creator through a function-local static, built on the first call only.
 */
#include "game/windows/RegisterWindows.h"

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterWindows()
{
    static const OpalAnimation::CDisplayObjectConcreteCreator<DialogData> dialogData("DialogData", 0);
}
