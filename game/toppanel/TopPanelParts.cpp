/*
 * Turns numbers into label text, and reads a butterfly's wing clock off the board for the flight
 * that replaces its brick.
 */
#include "game/toppanel/TopPanelParts.h"

#include <cstdio>

#include "game/board/MatchBrick.h"
#include "game/kinds/BrickKinds.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"

namespace TopPanelParts {

std::string Number(int value)
{
    // Room for the longest 32-bit value, "-2147483648": 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void SetLabel(OpalAnimation::DisplayObject* object, const std::string& text)
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(object)) {
        label->SetText(KString(text.c_str()));
        label->EvaluateLayout(false);
    }
}

float WingClock(const GameMatchView& view, int column, int row)
{
    const MatchBoard& board = view.GetMatch().GetBoard();
    // Checked before GetBrick, so a cell off the board yields 0.
    if (!board.IsInside(column, row))
        return 0.0f;
    const MatchBrick& brick = board.GetBrick(column, row);
    return IsButterflyKind(brick.GetKind(true)) ? brick.GetWings().GetClock() : 0.0f;
}

}  // namespace TopPanelParts
