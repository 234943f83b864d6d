#pragma once

// The colours a level is dealt. A level asks for n colours (its
// "bricks_count", or 5 on square grids and 6 on hexagonal ones when that is
// 0); n is held to 1..9, since there are nine colours. A colour set is one
// of the brick-set permutations of that length (the document
// "properties/brickset", read once per run) picked at random, filled up with
// random distinct colours; the list comes out in ascending order and the
// caller shuffles it.
//
// "properties/brickset": a first element "permutations" whose children
// "permutation" hold colour numbers separated by ' ', ',' or ';'. Values
// outside 1..9 are dropped (with a log line), since no board deals them.
// Update thread only.

#include <cstdint>
#include <vector>

class LevelInfo;

namespace Opal {
class DOMDoc;
}

// The permutations of a document; none for a missing document or another
// first element.
std::vector<std::vector<int32_t>> ReadBrickSet(Opal::DOMDoc* document);
// The run's permutations, read from "properties/brickset" on first use.
const std::vector<std::vector<int32_t>>& LoadBrickSet();
// Replaces the run's permutations (tests; a later LoadBrickSet keeps them).
void SetBrickSet(std::vector<std::vector<int32_t>> permutations);

// The level's colour count, held to 1..9 with a log line.
int LevelColourCount(const LevelInfo& info);
// n distinct colours 1..9 in ascending order (n held to 1..9).
void ChooseLevelColours(std::vector<int32_t>& list, int n);
