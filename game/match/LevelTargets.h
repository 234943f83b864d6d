#pragma once

// The at most two targets a level asks for, from its collect parameters: the
// ten possible targets are tried in a fixed order (cells, faller, gold,
// butterfly, first colour, second colour, stone, lava, bomb 1, bomb 2) and
// the first two with a required count become the active ones. Progress lives
// only in the statistics counters; a target only names which counter it
// reads and which brick kind (strictly matched) counts toward it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/system/SharedItem.h"

class BoardStats;
class LevelInfo;

namespace Opal {
class Image;
class ImageLibrary;
}  // namespace Opal

namespace LevelTargetType {
enum : int {
    Cells = 0,
    Faller,
    Gold,
    Butterfly,
    Collect1,
    Collect2,
    Stone,
    Lava,
    Bomb1,
    Bomb2,
    Count,
};
}  // namespace LevelTargetType

struct LevelTarget {
    int required = 0;
    // A BoardStat index.
    int counter = 0;
    // 0 when no brick counts toward it.
    int32_t kind = 0;
};

// What a getter reports for one active target. Without one: type and
// counter -1, required, collected and kind 0 (the kind of a target no brick
// counts toward).
struct LevelTargetView {
    int type = -1;
    int required = 0;
    int collected = 0;
    int32_t kind = 0;
    int counter = -1;
};

class LevelTargets {
public:
    // The statistics are borrowed and must outlive the targets. A colour list
    // shorter than two leaves the missing colour targets without a kind.
    LevelTargets(const LevelInfo& info, const std::vector<int32_t>& colours, const BoardStats& stats);

    // True when the target exists and asks for at least one.
    bool GetTarget1(LevelTargetView* out) const { return Describe(m_first, out); }
    bool GetTarget2(LevelTargetView* out) const { return Describe(m_second, out); }
    // The counter of the first active target whose kind matches, -1 for none;
    // progress is not looked at.
    int GetStatForKind(int32_t kind) const;
    // An active target of that kind still collects.
    bool IsOpenTargetKind(int32_t kind) const;
    // No active target with a required count is below it (also true without
    // any active target).
    bool AreAllDone() const;
    int GetGridType() const { return m_gridType; }

    // The library image a target type shows (top panel, level windows):
    // cells "UI_LABEL_COLLECT_CELLS_RECT" on square grids and "..._HEX" on
    // hexagonal ones, "UI_LABEL_COLLECT_FALLER", "..._GOLD", "..._BUTTERFLY",
    // "..._BOMB1", "..._BOMB2", the brick picture of the colour for the two
    // colour targets, of stone 1 for stones and of lava for lava; empty for
    // any other type (and for a colour target without a colour).
    std::string GetIconName(int type) const;
    // That image from the library; an empty item for an empty name.
    Opal::SharedItem<Opal::Image> GetIcon(int type, Opal::ImageLibrary& library) const;

private:
    bool Describe(int index, LevelTargetView* out) const;
    bool Matches(int index, int32_t kind) const;
    bool IsOpen(int index) const;

    const BoardStats& m_stats;
    int m_gridType = 0;
    std::array<LevelTarget, LevelTargetType::Count> m_targets{};
    int m_first = -1;
    int m_second = -1;
};
