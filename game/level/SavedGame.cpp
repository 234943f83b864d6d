/*
 * Turns a game in progress into bytes and back. Each of the three parts writes into a buffer of
 * its own first, because its length has to precede its bytes, and on reading each part gets a
 * buffer holding just its own block. Read fills the object as it goes and stops at the first
 * failure, so after false the map, level or statistics may already be replaced and must not be
 * played from.
 */
#include "game/level/SavedGame.h"

#include "engine/system/KLog.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/buffer/Buffer.h"

bool AreValidLevelColours(const std::vector<int32_t>& colours)
{
    // Without this test the loop below would accept an empty list.
    if (colours.empty())
        return false;
    for (int32_t c : colours) {
        if (!IsColourKind(c))
            return false;
    }
    return true;
}

namespace {

void WriteBlock(Opal::Buffer& out, const Opal::Buffer& block)
{
    // An empty block is still written as its four-byte length of 0, so the reader finds the next
    // block in place.
    out.WriteInt32(block.GetDataSize());
    if (block.GetDataSize() > 0)
        out.WriteBytes(block.GetData(), block.GetDataSize());
}

// A length-prefixed block, only when all of its bytes are there (the length
// comes from outside and must not size anything it does not hold).
bool ReadBlock(Opal::Buffer& in, Opal::Buffer& block, const char* what)
{
    if (!in.HasBytesLeft(4)) {
        KLog::print("SavedGame::Read: %s block missing", what);
        return false;
    }
    const int32_t n = in.ReadInt32();
    // The sign is tested before the cast to size_t below, where -1 would become an enormous size.
    if (n < 0 || !in.HasBytesLeft(n)) {
        KLog::print("SavedGame::Read: %s block of %d bytes does not fit", what, n);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
    if (n > 0)
        in.ReadBytes(bytes.data(), n);
    // Read passes the same buffer for all three blocks, so it starts afresh here.
    block = Opal::Buffer();
    block.SetDataVector(bytes);
    return true;
}

}  // namespace

void SavedGame::Write(Opal::Buffer& out) const
{
    Opal::Buffer mapBlock;
    Opal::Buffer infoBlock;
    Opal::Buffer statsBlock;
    map.Write(mapBlock);
    info.Write(infoBlock);
    stats.Write(statsBlock);
    out.WriteByte(kVersion);
    out.WriteByte(0);
    WriteBlock(out, mapBlock);
    WriteBlock(out, infoBlock);
    WriteBlock(out, statsBlock);
    out.WriteByte(kMarker);
    out.WriteInt16(int16_t(colours.size()));
    for (int32_t c : colours)
        out.WriteInt16(int16_t(uint16_t(uint32_t(c) & 0xFFFFu)));
}

bool SavedGame::Read(Opal::Buffer& in)
{
    // Cleared first, so that an early failure leaves no colours from before.
    colours.clear();
    if (!in.HasBytesLeft(2)) {
        KLog::print("SavedGame::Read: no saved game");
        return false;
    }
    const uint8_t version = in.ReadByte();
    if (version != kVersion) {
        KLog::print("SavedGame::Read: version %u is not %u", version, kVersion);
        return false;
    }
    resumeFlag = in.ReadByte();
    Opal::Buffer block;
    if (!ReadBlock(in, block, "cell map") || !map.Read(block))
        return false;
    if (!ReadBlock(in, block, "level") || !info.Read(block))
        return false;
    if (!ReadBlock(in, block, "statistics") || !stats.Read(block))
        return false;
    if (!in.HasBytesLeft(1) || in.ReadByte() != kMarker) {
        KLog::print("SavedGame::Read: marker missing");
        return false;
    }
    // A missing or negative count adds no colours, and the empty list is then refused by the
    // colour check below.
    const int count = in.HasBytesLeft(2) ? in.ReadInt16() : 0;
    if (count > 0 && !in.HasBytesLeft(2 * count)) {
        KLog::print("SavedGame::Read: %d colours do not fit", count);
        return false;
    }
    for (int i = 0; i < count; ++i)
        colours.push_back(in.ReadInt16());
    if (!AreValidLevelColours(colours)) {
        KLog::print("SavedGame::Read: the colour list is empty or holds a kind outside 1..9");
        colours.clear();
        return false;
    }
    return true;
}
