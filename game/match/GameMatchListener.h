#pragma once

// What the level driver (GameMatch) tells about a running level. Implemented
// by the gameplay screen, the top panel and the level editor. Coordinates
// are column and row; every operation has an empty default.

#include <cstdint>

class GameMatchListener {
public:
    virtual ~GameMatchListener() = default;
    virtual void OnLevelStarted() {}
    virtual void OnSwapMatched(int /*column*/, int /*row*/, int32_t /*kind*/, int /*cellsMatched*/) {}
    // (-1, -1) for a bonus fired without a cell.
    virtual void OnBonusFired(int /*column*/, int /*row*/, int /*bonusId*/) {}
    virtual void OnMatch(int /*column*/, int /*row*/, int32_t /*kind*/, int /*size*/) {}
    virtual void OnWrongSwap(int /*column*/, int /*row*/) {}
    virtual void OnMatchCollapsed(int /*column*/, int /*row*/, int32_t /*kind*/, int /*size*/, bool /*bySwap*/) {}
    virtual void OnBrickCollected(int /*column*/, int /*row*/, int32_t /*kind*/) {}
    virtual void OnCellLayerCleared(int /*column*/, int /*row*/, int /*cellTypeBefore*/) {}
    virtual void OnGroundBroken(int /*column*/, int /*row*/, int /*levelBefore*/, int /*flags*/, int /*gold*/) {}
    // Once per resolution pass.
    virtual void OnBrickLanded() {}
    virtual void OnCellSelected(int /*column*/, int /*row*/) {}
    // A brick left the board at its top.
    virtual void OnBrickRemoved(int /*column*/, int /*row*/, int32_t /*kind*/) {}
};
