// Feeds outside bytes to the cell map reader. A map that reads writes back
// to the bytes it was read from (apart from the version byte, which may be 0
// or 1, and the saved flag, which is any non-zero byte).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/level/LevelMap.h"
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
    LevelMap map;
    if (!map.Read(in))
        return 0;
    const int used = int(in.GetReadPosition() / 8);
    Opal::Buffer out;
    map.Write(out);
    Check(out.GetDataSize() == used);
    const uint8_t* o = out.GetData();
    Check(std::memcmp(o + 1, data + 1, size_t(used - 4)) == 0);
    Check(std::memcmp(o + used - 2, data + used - 2, 2) == 0);
    Check((o[used - 3] != 0) == (data[used - 3] != 0));
    for (int r = 0; r < map.GetHeight(); ++r) {
        for (int c = 0; c < map.GetWidth(); ++c) {
            map.IsInitiallyFilled(c, r, 1);
            map.IsInitiallyFilled(c, r, 2);
            map.IsInitiallyFilled(c, r, 3);
        }
    }
    return 0;
}
