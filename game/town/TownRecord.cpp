/*
 * Converts a town's stages and dock order between a TownRecord and its packed blob. Writer and
 * reader must keep the same field order and widths, since the blob carries no field names.
 */
#include "game/town/TownRecord.h"

#include <utility>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/Log.h"

bool ReadTownRecord(Opal::Buffer* blob, TownRecord& record)
{
    record = TownRecord();
    if (blob == nullptr || blob->GetDataSize() < 1)
        return false;
    blob->ResetReadPosition();
    if (blob->ReadByte() != TownRecord::kVersion)
        return false;
    const int n = blob->ReadInt16();
    // A pair takes 4 bytes, so n = 3 needs 12 left. A zero or negative n skips both this check and
    // the loop.
    if (n > 0 && !blob->HasBytesLeft(4 * n)) {
        Opal::LogPrintf("GAME: town record announces %d stages in %d bytes; the town starts fresh", n,
                        blob->GetDataSize());
        return false;
    }
    // Filled apart from the caller's record, so a dock list that fails after good stages still
    // leaves that record empty.
    TownRecord read;
    for (int i = 0; i < n; ++i) {
        const int building = blob->ReadInt16();
        read.stages[building] = blob->ReadInt16();
    }
    const int m = blob->ReadInt16();
    if (m > 0 && !blob->HasBytesLeft(2 * m)) {
        Opal::LogPrintf("GAME: town record announces %d dock slots in %d bytes; the town starts fresh", m,
                        blob->GetDataSize());
        return false;
    }
    for (int i = 0; i < m; ++i)
        read.dockOrder.push_back(blob->ReadInt16());
    record = std::move(read);
    return true;
}

void WriteTownRecord(const TownRecord& record, Opal::Buffer& out)
{
    out.WriteByte(static_cast<uint8_t>(TownRecord::kVersion));
    out.WriteInt16(static_cast<int16_t>(record.stages.size()));
    for (const auto& [building, stage] : record.stages) {
        out.WriteInt16(static_cast<int16_t>(building));
        out.WriteInt16(static_cast<int16_t>(stage));
    }
    out.WriteInt16(static_cast<int16_t>(record.dockOrder.size()));
    for (int building : record.dockOrder)
        out.WriteInt16(static_cast<int16_t>(building));
}

bool IsTownComplete(int current, int total)
{
    // Without the first test a town with no stages would be complete, as 0 >= 0.
    return total >= 1 && current >= total;
}
