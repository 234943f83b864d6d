/*
 * Keeps a level's counters in one fixed array, and totals, prints, saves and restores them. Single
 * counters are reached through GetParam and SetParam, which hold the range check, so Add and
 * CountBonus inherit it. Write and Read work on the array directly and must agree on version,
 * count and order.
 */
#include "game/level/BoardStats.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"

int32_t BoardStats::GetParam(int index) const
{
    return index >= 0 && index < BoardStat::Count ? m_counters[size_t(index)] : 0;
}

void BoardStats::SetParam(int index, int32_t value)
{
    if (index >= 0 && index < BoardStat::Count)
        m_counters[size_t(index)] = value;
}

void BoardStats::Add(int index, int32_t value)
{
    // Summed in 64 bits so the addition cannot overflow before the clamp: 2147483647 + 1 stays
    // 2147483647. For an index out of range the read gives 0 and the write is dropped.
    const int64_t sum = int64_t{GetParam(index)} + value;
    SetParam(index, int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
}

int32_t BoardStats::GetMovesUsed(bool withPanel) const
{
    int32_t n = GetParam(BoardStat::Moves) + GetParam(BoardStat::BonusMoves);
    if (withPanel) {
        for (int i = BoardStat::PanelHammer; i <= BoardStat::PanelRow; ++i)
            n += GetParam(i);
    }
    return n;
}

void BoardStats::CountBonus(int id, bool fromPanel)
{
    // Stays -1 for a pair with no counter, such as id 7 or a hammer not from the panel. Bomb ids
    // and counters run in parallel: id 4 goes to 34 + 4 - 2 = 36 from the panel and to 23 + 4 - 2
    // = 25 from the field.
    int counter = -1;
    if (id == 1 && fromPanel)
        counter = BoardStat::PanelHammer;
    else if (id >= 2 && id <= 5)
        counter = fromPanel ? BoardStat::PanelBomb1 + id - 2 : BoardStat::FieldBomb1 + id - 2;
    else if (id == 6)
        counter = fromPanel ? BoardStat::PanelMagnet : BoardStat::FieldMagnet;
    else if (id == 8)
        counter = fromPanel ? BoardStat::PanelFluid : BoardStat::FieldFluids;
    else if (id == 9)
        counter = fromPanel ? BoardStat::PanelRow : BoardStat::FieldRow;
    else if (id == 10)
        counter = fromPanel ? BoardStat::PanelColumn : BoardStat::FieldColumn;
    else if (id == 11 && !fromPanel)
        counter = BoardStat::BigExplosions;
    else if (id == 12 && !fromPanel)
        counter = BoardStat::NoMoves;
    if (counter >= 0)
        Add(counter, 1);
}

namespace {

void AppendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendLine(std::string& out, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: text past 255 characters is cut, and the result is still terminated
    // for the append.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace

std::string BoardStats::ToString() const
{
    auto g = [this](int i) { return GetParam(i); };
    std::string s;
    AppendLine(s, "Seconds: %d\n", g(13));
    AppendLine(s, "Moves/Self/Bons/Wr: %d/%d/%d/%d\n", g(0), g(1), g(3), g(2));
    AppendLine(s, "Cells/Gold: %d/%d\n", g(10), g(9));
    AppendLine(s, "Bricks All/T1/T2: %d/%d/%d\n", g(4), g(5), g(6));
    AppendLine(s, "Bricks Stone/Lava: %d/%d\n", g(7), g(8));
    AppendLine(s, "Match 4/5/6/7: %d/%d/%d/%d\n", g(16), g(17), g(18), g(19));
    AppendLine(s, "On field 1/2/3/4/Mg: %d/%d/%d/%d/%d\n", g(23), g(24), g(25), g(26), g(27));
    AppendLine(s, "Bomb 1/2/3/4: %d/%d/%d/%d\n", g(34), g(35), g(36), g(37));
    AppendLine(s, "Ham/Fluid/Mag/Row: %d/%d/%d/%d\n", g(33), g(38), g(39), g(40));
    AppendLine(s, "BigExp/NoMoves: %d/%d\n", g(32), g(42));
    return s;
}

void BoardStats::Write(Opal::Buffer& out) const
{
    out.WriteByte(kVersion);
    out.WriteInt16(int16_t(BoardStat::Count));
    for (int32_t v : m_counters)
        out.WriteInt32(v);
}

bool BoardStats::Read(Opal::Buffer& in)
{
    // Zeroed first, so counters the data does not hold read 0, and a buffer with nothing left
    // succeeds with all of them at 0. A failure part way through keeps those already read.
    m_counters.fill(0);
    if (!in.HasBytesLeft(1))
        return true;
    const uint8_t version = in.ReadByte();
    if (version != kVersion) {
        KLog::print("BoardStats::Read: version %u is not %u", version, kVersion);
        return false;
    }
    if (!in.HasBytesLeft(2)) {
        KLog::print("BoardStats::Read: the counter count is missing");
        return false;
    }
    const int count = in.ReadInt16();
    // The smaller of the two counts ends the loop: a declared 40 fills 0..39 and leaves 40..45 at
    // 0.
    for (int i = 0; i < count && i < BoardStat::Count; ++i) {
        if (!in.HasBytesLeft(4)) {
            KLog::print("BoardStats::Read: %d counters declared, only %d stored", count, i);
            return false;
        }
        m_counters[size_t(i)] = in.ReadInt32();
    }
    return true;
}
