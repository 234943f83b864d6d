#pragma once

// The 46 play counters of a level. They only grow during play, except the
// flags 44 and 45 and the values a resumed game restores. Binary form:
// version byte 2, int16 count, then the counters as int32.

#include <array>
#include <cstdint>
#include <string>

namespace Opal {
class Buffer;
}

namespace BoardStat {
enum : int {
    Moves = 0,
    Self = 1,
    WrongSwaps = 2,
    BonusMoves = 3,
    Bricks = 4,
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
    Match7 = 19,
    Skull4 = 20,
    FieldBomb1 = 23,
    FieldMagnet = 27,
    FieldColumn = 28,
    FieldRow = 29,
    FieldFluids = 31,
    BigExplosions = 32,
    PanelHammer = 33,
    PanelBomb1 = 34,
    PanelFluid = 38,
    PanelMagnet = 39,
    PanelRow = 40,
    PanelColumn = 41,
    NoMoves = 42,
    Coins = 43,
    CoinRewardGiven = 44,
    FailureCounted = 45,
    Count = 46,
};
}  // namespace BoardStat

class BoardStats {
public:
    static constexpr uint8_t kVersion = 2;

    void Clear() { m_counters.fill(0); }
    // Indexes outside 0..45 read 0 and change nothing.
    int32_t GetParam(int index) const;
    void SetParam(int index, int32_t value);
    // Stops at the int32 range: a resumed game's counters come from the
    // profile, and the coins counter is paid to the player.
    void Add(int index, int32_t value);
    int32_t GetSeconds() const { return GetParam(BoardStat::Seconds); }
    // Swap matches plus bonus moves; with the panel also counters 33..40
    // (the panel column bonus, 41, is not among them).
    int32_t GetMovesUsed(bool withPanel) const;
    // One more use of bonus `id` (1 hammer, 2..5 bombs, 6 magnet, 8 fluids,
    // 9 row, 10 column, 11 big explosion, 12 no moves); others change nothing.
    void CountBonus(int id, bool fromPanel);
    std::string ToString() const;

    void Write(Opal::Buffer& out) const;
    [[nodiscard]] bool Read(Opal::Buffer& in);

    bool operator==(const BoardStats&) const = default;

private:
    std::array<int32_t, BoardStat::Count> m_counters{};
};
