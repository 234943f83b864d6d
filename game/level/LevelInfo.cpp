/*
 * Holds a level's parameters behind range-checked access and moves them to and from a buffer.
 * Write always stores the full set, while Read also takes a shorter or longer one.
 */
#include "game/level/LevelInfo.h"

#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"

int32_t LevelInfo::GetParam(int index) const
{
    return index >= 0 && index < LevelParam::Count ? m_params[size_t(index)] : 0;
}

void LevelInfo::SetParam(int index, int32_t value)
{
    if (index >= 0 && index < LevelParam::Count)
        m_params[size_t(index)] = value;
}

void LevelInfo::Write(Opal::Buffer& out) const
{
    out.WriteByte(kVersion);
    out.WriteInt16(int16_t(LevelParam::Count));
    for (int32_t v : m_params)
        out.WriteInt16(int16_t(uint16_t(uint32_t(v) & 0xFFFFu)));
}

bool LevelInfo::Read(Opal::Buffer& in)
{
    m_params.fill(0);
    if (!in.HasBytesLeft(1))
        return true;
    const uint8_t version = in.ReadByte();
    if (version != kVersion) {
        KLog::print("LevelInfo::Read: version %u is not %u", version, kVersion);
        return false;
    }
    if (!in.HasBytesLeft(2)) {
        KLog::print("LevelInfo::Read: the parameter count is missing");
        return false;
    }
    const int count = in.ReadInt16();
    // A count below 35 leaves the remaining parameters at 0, and a negative count reads none.
    for (int i = 0; i < count && i < LevelParam::Count; ++i) {
        if (!in.HasBytesLeft(2)) {
            KLog::print("LevelInfo::Read: %d parameters declared, only %d stored", count, i);
            return false;
        }
        // The int16 is sign-extended, so a stored -1 comes back as -1. If the data ends early, the
        // parameters read so far stay set.
        m_params[size_t(i)] = in.ReadInt16();
    }
    return true;
}
