// Feeds outside text to the enciphered-text reader (base64, then AES) and to
// the hex decoder. The result is empty or a whole number of cipher blocks,
// and enciphering it again restores the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/crypto/KEncoding.h"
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
    const std::string text(reinterpret_cast<const char*>(data), size);
    KEncoding::hexDecode(text);

    Opal::Buffer b;
    b.SetData(data, int(size));
    const KString digest = b.Decrypt("fuzz key");
    Check(digest.size() == 32);
    Check(b.GetDataSize() % 16 == 0);
    if (b.GetDataSize() > 0) {
        // Canonical base64 of the cipher text comes back.
        Opal::Buffer again = b;
        again.Encrypt("fuzz key");
        const std::vector<uint8_t> decoded = KEncoding::base64Decode(text);
        const KString canonical = KEncoding::base64Encode(decoded.data(), decoded.size());
        Check(std::string(reinterpret_cast<const char*>(again.GetData()), size_t(again.GetDataSize())) == canonical);
    }
    return 0;
}
