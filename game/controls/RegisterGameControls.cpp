#include "game/controls/RegisterGameControls.h"

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterGameControls() {}
