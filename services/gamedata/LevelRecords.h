#pragma once

// The records of a played level as the analytics events read them: a
// counter of the board's play (BoardStats) or a parameter of the level
// (LevelInfo), each by its number. The game owns both types, so the
// services only name them; the game implements LevelRecords over them
// (game/servicedata), checks at compile time that the numbers below are its
// own, and the program installs it at start-up with SetLevelRecords. With
// none installed every record reads 0. Any thread.

class BoardStats;
class LevelInfo;

// The board counters the services read.
namespace LevelCounter {
enum : int {
    Moves = 0,
    Self = 1,
    BonusMoves = 3,
    Target1 = 5,
    Target2 = 6,
    Stone = 7,
    Lava = 8,
    Gold = 9,
    Cells = 10,
    Fallers = 11,
    Butterflies = 12,
    Seconds = 13,
    MovesAdded = 14,
    SecondsAdded = 15,
    Match4 = 16,
    Match5 = 17,
    Match6 = 18,
    Match7 = 19,
    Skull4 = 20,
    Skull5 = 21,
    Skull6 = 22,
    FieldBomb1 = 23,
    FieldBomb2 = 24,
    PanelHammer = 33,
    PanelBomb1 = 34,
    PanelBomb2 = 35,
    PanelBomb3 = 36,
    PanelBomb4 = 37,
    PanelFluid = 38,
    PanelMagnet = 39,
    PanelRow = 40,
    PanelColumn = 41,
    NoMoves = 42,
};
}  // namespace LevelCounter

// The level parameters the services read.
namespace LevelSetting {
enum : int {
    Seconds = 3,
    Moves = 4,
    PlayType = 5,
    Solidity = 7,
    Collect1 = 8,
    Collect2 = 9,
    CollectGold = 10,
    CollectStone = 11,
    CollectLava = 12,
    CollectBomb1 = 13,
    CollectBomb2 = 14,
    CollectFaller = 15,
    CollectButterfly = 17,
};
}  // namespace LevelSetting

class LevelRecords {
public:
    virtual ~LevelRecords() = default;
    // The counter (LevelCounter) of the play; 0 for an unknown number.
    virtual int GetCounter(const BoardStats& stats, int counter) const = 0;
    // The parameter (LevelSetting) of the level; 0 for an unknown number.
    virtual int GetSetting(const LevelInfo& info, int setting) const = 0;
};

// The installed reader, or none; the installer keeps it alive until it
// installs another one or none.
LevelRecords* GetLevelRecords();
void SetLevelRecords(LevelRecords* records);

// The installed reader's answers; 0 without one.
int ReadLevelCounter(const BoardStats& stats, int counter);
int ReadLevelSetting(const LevelInfo& info, int setting);
