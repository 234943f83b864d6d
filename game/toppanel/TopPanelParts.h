#pragma once

// Small helpers that the files of TopPanel share; nothing else uses them.

#include <string>

#include "engine/math/Random.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

class GameMatchView;

namespace TopPanelParts {

// "%d" of the value.
std::string Number(int value);

// Sets the text of a Label and lays it out again; anything else is left alone.
void SetLabel(OpalAnimation::DisplayObject* object, const std::string& text);

inline void ShowIf(OpalAnimation::DisplayObject* object, bool visible)
{
    if (object != nullptr)
        object->SetVisible(visible);
}

// The wing clock of the butterfly on the cell, so that its flight goes on
// beating where the brick was; 0 when the cell holds none.
float WingClock(const GameMatchView& view, int column, int row);

// Flight time of the dots: 0.5 s less up to `spread`.
inline float DotTime(float spread)
{
    return 0.5f - Opal::RandFloat(spread);
}

}  // namespace TopPanelParts
