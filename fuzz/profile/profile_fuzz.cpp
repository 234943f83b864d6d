// Feeds outside bytes to the player-profile reader. The first byte chooses
// the form: even, the rest is a whole profile file; odd, the rest is a plain
// body that is scrambled and framed with a correct checksum first, so the
// body parser is reached without the fuzzer having to find checksums.
// A refused file leaves the profile as it was; an accepted one writes back
// to bytes that read again and write to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Bytes(const Profile& profile)
{
    Opal::Buffer out;
    Check(profile.WriteFileBytes(out));
    return std::string(reinterpret_cast<const char*>(out.GetData()), std::size_t(out.GetDataSize()));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> Frame(const uint8_t* body, std::size_t size)
{
    std::vector<uint8_t> stored(body, body + size);
    Profile::Scramble(stored.data(), stored.size());
    std::vector<uint8_t> file;
    Put32(file, Profile::kMagic);
    Put32(file, uint32_t(stored.size()));
    file.insert(file.end(), stored.begin(), stored.end());
    Put32(file, Opal::UpdateCRC32(0, stored.data(), stored.size()));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> file =
        (data[0] & 1) != 0 ? Frame(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);

    Profile profile;
    Check(profile.SetInt("before", 1));
    const std::string before = Bytes(profile);
    if (!profile.ReadFileBytes(file.data(), file.size(), "fuzz")) {
        Check(Bytes(profile) == before);
        return 0;
    }
    const std::string written = Bytes(profile);
    Profile again;
    Check(again.ReadFileBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size(), "fuzz"));
    Check(Bytes(again) == written);
    return 0;
}
