#pragma once

// Where the board's wall and ground pictures go, worked out from the board's
// state; the drawing pass draws the named picture at each placement. Kept
// apart from drawing so that the rules of which wall and which ground edge
// show are checked without a display.

#include <string>
#include <vector>

#include "engine/math/Vector.h"

class MatchBoard;

struct WallPlacement {
    Opal::Vector2 position;
    // Radians; the picture is drawn centred, rotated, then moved.
    float angle = 0.0f;
    // 1 or 2: the picture of that wall type.
    int wallType = 1;
};

// The walls one cell draws: its right side when the right neighbour has no
// blocking ground and no locker; its lower side (square) or lower-right and
// lower-left sides (pointy-top hexagons) when the cell below has no blocking
// ground. A side with both wall types set draws the type-1 picture once.
// Flat-top grids draw no walls. Walls that are not drawn still block.
std::vector<WallPlacement> GetWallPlacements(const MatchBoard& board, int column, int row);

// Ground slots (see GroundImageName) of the edges one cell's ground draws:
// pass 1 the side edges (12 right, 15 left) towards neighbours without
// ground, pass 2 the top and bottom edges (10, 11 top; 13, 14 bottom).
// Neighbours outside the grid and lava count as no ground; a bottom edge
// also shows above solid stone (level 4). Solid stone itself has no edges.
std::vector<int> GetGroundEdgeSlots(const MatchBoard& board, int column, int row, int pass);
