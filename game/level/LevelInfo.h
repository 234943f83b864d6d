#pragma once

// The 35 numeric parameters of a level and the set of field types its file
// declares. The binary form (version byte 1, an int16 count, then each
// parameter as its low 16 bits) is the one the saved game carries; the field
// types are not part of it.

#include <array>
#include <cstdint>
#include <set>

namespace Opal {
class Buffer;
}

namespace LevelParam {
enum : int {
    Number = 0,
    Version = 1,
    GridType = 2,
    Seconds = 3,
    Moves = 4,
    PlayType = 5,
    BricksCount = 6,
    Solidity = 7,
    Collect1 = 8,
    Collect2 = 9,
    CollectGold = 10,
    CollectStone = 11,
    CollectLava = 12,
    CollectBomb1 = 13,
    CollectBomb2 = 14,
    CollectFaller = 15,
    FieldFallers = 16,
    CollectButterfly = 17,
    FieldButterfly = 18,
    GenerateStone = 19,
    GenerateLava = 20,
    GenerateSkull = 21,
    GenerateButterfly = 22,
    GenerateSacks = 23,
    FieldSacks = 24,
    Hardness = 25,
    RandomSeed = 26,
    Probability1 = 27,
    Probability8 = 34,
    Count = 35,
};
}  // namespace LevelParam

// The field types a level file may declare ("ft_box" .. "ft_paths").
namespace LevelFieldType {
enum : int {
    Box = 0,
    Chain,
    Ice,
    Ground,
    GroundLava,
    Stone,
    StoneLava,
    Sacks,
    Butterfly,
    Skulls,
    Lockers,
    Statue,
    Wall,
    WallBamboo,
    Teleports,
    Paths,
};
}  // namespace LevelFieldType

class LevelInfo {
public:
    static constexpr uint8_t kVersion = 1;

    // Indexes outside 0..34 read 0 and write nothing.
    int32_t GetParam(int index) const;
    void SetParam(int index, int32_t value);
    bool HasFieldType(int type) const { return m_fieldTypes.count(type) != 0; }
    void AddFieldType(int type) { m_fieldTypes.insert(type); }
    void ClearFieldTypes() { m_fieldTypes.clear(); }
    bool IsHardnessFive() const { return GetParam(LevelParam::Hardness) == 5; }

    void Write(Opal::Buffer& out) const;
    // All parameters are cleared first; an empty buffer reads as all zeros. A
    // block with more than 35 values leaves the rest unread.
    [[nodiscard]] bool Read(Opal::Buffer& in);

    bool operator==(const LevelInfo&) const = default;

private:
    std::array<int32_t, LevelParam::Count> m_params{};
    std::set<int> m_fieldTypes;
};
