// Feeds outside bytes to the level file reader, with and without a map. A
// file that reads writes back, and what the writer made reads to the same
// records and writes again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/level/LevelFile.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LevelInfo header;
    const bool headerRead = LevelFile::Decode(data, size, nullptr, header, 1);
    LevelMap map;
    LevelInfo info;
    if (!LevelFile::Decode(data, size, &map, info, 1))
        return 0;
    Check(headerRead);
    Check(map.GetWidth() == LevelFile::kColumns && map.GetHeight() == LevelFile::kRows);
    std::vector<uint8_t> first;
    Check(LevelFile::Encode(map, info, first));
    LevelMap backMap;
    LevelInfo back;
    Check(LevelFile::Decode(first.data(), first.size(), &backMap, back, 1));
    Check(backMap == map);
    // A grid type outside the table reads as 0, which is written as no key
    // and so reads back as a square grid.
    for (int i = 0; i < LevelParam::Count; ++i) {
        const bool unknownGrid = i == LevelParam::GridType && info.GetParam(i) == 0;
        Check(back.GetParam(i) == (unknownGrid ? 1 : info.GetParam(i)));
    }
    std::vector<uint8_t> second;
    Check(LevelFile::Encode(backMap, back, second));
    Check(second == first);
    return 0;
}
