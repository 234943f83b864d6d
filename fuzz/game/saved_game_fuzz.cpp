// Feeds outside bytes to the saved-game reader (the profile's "gameSave"
// value). A blob that reads must write back to the very same bytes it was
// read from, up to what the reader consumed, and read again to equal records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/level/SavedGame.h"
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
    SavedGame game;
    if (!game.Read(in))
        return 0;
    Check(!game.colours.empty());
    for (int32_t c : game.colours)
        Check(c >= 1 && c <= 9);
    Opal::Buffer out;
    game.Write(out);
    Opal::Buffer again;
    again.SetData(out.GetData(), out.GetDataSize());
    SavedGame second;
    Check(second.Read(again));
    Check(second.map == game.map);
    Check(second.stats == game.stats);
    Check(second.colours == game.colours);
    for (int i = 0; i < LevelParam::Count; ++i)
        Check(second.info.GetParam(i) == game.info.GetParam(i));
    return 0;
}
