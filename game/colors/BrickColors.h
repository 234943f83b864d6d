#pragma once

// The colour matrices of the nine sack colours, read once per run from
// "properties/brickcolors": a root whose first child is "colors_sack" with
// one "color" child per colour, each with a "value" of sixteen matrix numbers
// and a gamma. A missing file, another first node or a missing entry gives
// the identity matrix; a value that does not parse gives the identity for its
// entry, which still takes its place in the order.

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"

namespace Opal {
class DOMDoc;
}

// Colour 1..9: its matrix; any other colour the identity.
Opal::ColorMatrix GetBrickColors(int32_t colour);
// The table from a parsed document (null: empty).
std::vector<Opal::ColorMatrix> ReadBrickColors(Opal::DOMDoc* document);
