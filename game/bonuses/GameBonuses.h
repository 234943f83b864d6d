#pragma once

// The bonus classes of the level driver's bonus table: what each bonus
// previews, what it does to the board, which effects and sounds it starts
// and when it refuses. Everything that happens later (hits, removals,
// sounds) is held by effects on the board's effect layer, made through the
// layer's effect factory, so a bonus keeps no state between calls and may
// fire again while its earlier effects still run. Counting a fired bonus and
// telling listeners is the driver's work.
//
// A refusal is a false answer with nothing changed. Cells are (column, row);
// points are in the board's own pixels. InstallBonuses fills the table.

#include <utility>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/system/KString.h"
#include "game/effects/GfxFactory.h"
#include "game/grid/Grid.h"
#include "game/match/GameBonus.h"

class GameMatch;
class GfxLayer;
class MatchBoard;

// The common part: the driver, its board and the board's effect layer
// (through which "GfxTopmost" and "GfxWaves" are reached), all borrowed.
// The layer may die first (a screen taken down in any order): the bonus then
// adds no effects and plays through the registered factory.
class BoardBonus : public GameBonus {
public:
    BoardBonus(GameMatch& match, GfxLayer& layer);

    // Nudges the bricks around a blast at (column, row): within radius
    // 2r + 1, fallers and chained bricks at half strength anywhere, others
    // at full strength outside radius r.
    void PushBricksAround(int radius, int column, int row);

protected:
    MatchBoard& Board() const;
    GfxFactory& Effects() const;
    Opal::Vector2 Centre(int column, int row) const;
    float CellWidth() const;
    // Sets the cell's preview mark.
    void Mark(int column, int row);
    void Add(GfxPtr effect);
    // A particle effect on a named layer, or on the board's own (null).
    void Pyro(const char* layerName, const KString& effect, Opal::Vector2 point);
    // A distortion effect at a point of the board (GfxLayer::AddRipple).
    void Ripple(const KString& effect, Opal::Vector2 point);
    // Now, at most once per 0.1 s.
    void Sound(const char* name);
    // After a delay, through a sample effect.
    void SoundLater(const char* name, float delay, int pitchSteps = 0);
    // A direct hit.
    void Hit(int column, int row);
    // Room in the scratch lists for blasts up to that radius (and their
    // pushes), so the first one in play costs no allocation either.
    void ReserveAreas(int radius);
    // A function for an effect to run later: it does nothing once the board
    // (or the driver that owns this bonus) is gone.
    GfxFunction Later(GfxCallback function) const;
    // The layer while it lives, else null.
    GfxLayer* Layer() const;

    // Lends a list's storage to one call and takes it back after, so a bonus
    // going off in play costs no allocation (nothing is kept from call to
    // call). A call inside it (a bonus that what this one hits sets off at
    // once) borrows an empty list of its own.
    template <typename T>
    class Scratch {
    public:
        explicit Scratch(std::vector<T>& home) : m_home(home), list(std::move(home)) { list.clear(); }
        ~Scratch() { m_home = std::move(list); }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

    private:
        std::vector<T>& m_home;

    public:
        std::vector<T> list;
    };

    GameMatch& m_match;
    // Storage for Scratch lists.
    std::vector<GridCell> m_area;

private:
    GfxLayer* m_layer;
    LifeWatch m_layerLife;
    // Storage for PushBricksAround's Scratch lists: the inner and the whole area.
    std::vector<GridCell> m_pushInner;
    std::vector<GridCell> m_pushArea;
};

class GameBonusHammer : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;
};

// Bombs of size 1 to 4 (bricks 20 to 23): the area of radius N breaks from
// the centre outwards, 0.1 s per cell width.
class GameBonusBomb : public BoardBonus {
public:
    GameBonusBomb(GameMatch& match, GfxLayer& layer, int size);
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;
    // Two bombs of this size swapped together: radius N + 1 around both,
    // after 0.4 s, timed from their midpoint.
    bool ApplySwap(int column, int row, int otherColumn, int otherRow) override;

    int GetSize() const { return m_size; }
    // 2 to 5 for sizes 1 to 4.
    int GetDebrisSize() const { return m_size + 1; }
    // Breaks the cells in time order around a pixel centre: d cell widths
    // away a cell waits d x 0.1 s (+ 0.1 s when d > 0) + extraDelay. False
    // for an empty list.
    bool ExplodeCells(const std::vector<GridCell>& cells, Opal::Vector2 centre, float extraDelay);
    void PlayExplosion(Opal::Vector2 point);

private:
    void BreakBambooWalls(const std::vector<GridCell>& cells, const std::vector<float>& delays);

    int m_size;
    // The size's particle and sound names, made once.
    KString m_explodeName;
    KString m_waveName;
    KString m_soundName;
    // Storage for Scratch lists, as m_area.
    std::vector<GridCell> m_otherArea;
    std::vector<float> m_delays;
};

class GameBonusBomb1 : public GameBonusBomb {
public:
    GameBonusBomb1(GameMatch& match, GfxLayer& layer) : GameBonusBomb(match, layer, 1) {}
};
class GameBonusBomb2 : public GameBonusBomb {
public:
    GameBonusBomb2(GameMatch& match, GfxLayer& layer) : GameBonusBomb(match, layer, 2) {}
};
class GameBonusBomb3 : public GameBonusBomb {
public:
    GameBonusBomb3(GameMatch& match, GfxLayer& layer) : GameBonusBomb(match, layer, 3) {}
};
class GameBonusBomb4 : public GameBonusBomb {
public:
    GameBonusBomb4(GameMatch& match, GfxLayer& layer) : GameBonusBomb(match, layer, 4) {}
};

// Pulls every brick of the target's kind: a lightning path runs around the
// board's centre from the magnet (or the target) through every matching
// brick, 1800 pixels per second, and each is hit when the path closes
// (T = path time + 0.4 s).
class GameBonusMagnet : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;
    // The magnet at (column, row) acts on the kind of the other cell.
    bool ApplySwap(int column, int row, int otherColumn, int otherRow) override;
};

// Shuffles the field: columns x rows / 4 rounds, each swapping two random
// plain bricks of different kinds.
class GameBonusMixer : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;
    // Dropped off the grid: fired at (0, 0).
    bool ApplyAnywhere(float x, float y) override;
};

// Lightning to up to 15 random cells (never next to the bonus cell),
// preferring cells that still have layers to clear.
class GameBonusFluids : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;
};

// Sweeps the bonus cell's row (orientation 0) or column (1).
class GameBonusLine : public BoardBonus {
public:
    GameBonusLine(GameMatch& match, GfxLayer& layer, int orientation)
        : BoardBonus(match, layer), m_orientation(orientation)
    {}
    bool Preview(int column, int row) override;
    bool Apply(int column, int row) override;

private:
    // The cell at index i of the line through (column, row).
    GridCell At(int column, int row, int i) const;
    int Length() const;

    int m_orientation;
};

class GameBonusRow : public GameBonusLine {
public:
    GameBonusRow(GameMatch& match, GfxLayer& layer) : GameBonusLine(match, layer, 0) {}
};
class GameBonusCol : public GameBonusLine {
public:
    GameBonusCol(GameMatch& match, GfxLayer& layer) : GameBonusLine(match, layer, 1) {}
};

// Two bomb-4 or two magnet bricks swapped together: after 1 s every cell
// breaks, later the farther it lies from the first brick.
class GameBonusExplodeField : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Apply(int, int) override { return false; }
    bool ApplySwap(int column, int row, int otherColumn, int otherRow) override;
};

// The driver's rescue of a board without moves: a laser breaks one random
// brick that is neither a bonus brick nor a faller.
class GameBonusNoMoves : public BoardBonus {
public:
    using BoardBonus::BoardBonus;
    bool Apply(int column, int row) override;
};

// The end of a level: fires one bonus brick with the finale's mark
// (MatchBrick::HasFinaleMark) at random and asks the driver to run it again
// in 0.6 s while more marked ones are left to fire or to wait for. Bonus
// bricks without the mark, such as those the firing's own falls make, stay
// on the board, so the firing ends. Always false (never counted).
class GameBonusExplodeBonuses : public BoardBonus {
public:
    // Seconds between one firing and the next.
    static constexpr float kRerunDelay = 0.6f;

    using BoardBonus::BoardBonus;
    bool Apply(int column, int row) override;
};

// Turns a brick (the given cell, or a random plain brick for a negative
// one) into the bomb brick of kind 20 to 23.
class GameBonusMakeBonus : public BoardBonus {
public:
    GameBonusMakeBonus(GameMatch& match, GfxLayer& layer, int kind) : BoardBonus(match, layer), m_kind(kind) {}
    bool Apply(int column, int row) override;
    int GetKind() const { return m_kind; }

private:
    int m_kind;
};

// Fills ids 1 to 17 of the driver's bonus table.
void InstallBonuses(GameMatch& match, GfxLayer& layer);
