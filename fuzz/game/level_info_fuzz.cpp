// Feeds outside bytes to the level parameter reader; what reads writes back
// to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/level/LevelInfo.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Opal::Buffer in;
    in.SetData(data, int(size));
    LevelInfo info;
    if (!info.Read(in))
        return 0;
    Opal::Buffer out;
    info.Write(out);
    LevelInfo back;
    Check(back.Read(out));
    for (int i = 0; i < LevelParam::Count; ++i)
        Check(back.GetParam(i) == info.GetParam(i));
    return 0;
}
