// Runs the byte buffer's readers over outside bytes in an order the input
// chooses. Input: one byte n, then n operation bytes, then the buffer content.
// Checks that nothing reads out of bounds, that positions never pass what
// was consumed, and that strings read back survive a write and a second read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sources/opal/buffer/Buffer.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void RoundTrip(const std::string& s)
{
    Opal::Buffer b;
    Check(b.WriteString(s));
    Check(b.ReadString() == s);
}

size_t CountCharacters(const std::string& s)
{
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Every character read comes back as one character (those a writer will not
// store come back as U+FFFD), and nothing is left over.
void RoundTripUTF8(const KString& s)
{
    Opal::Buffer b;
    Check(b.WriteUTF8String(s));
    Check(CountCharacters(b.ReadUTF8String()) == CountCharacters(s));
    Check(b.AtEnd());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep blocks small so that huge stored lengths do not dominate the run.
    Opal::Buffer::SetMaxBlockSize(1 << 16);
    if (size == 0)
        return 0;
    const size_t opCount = std::min<size_t>(data[0] % 32, size - 1);
    const uint8_t* ops = data + 1;
    Opal::Buffer b;
    b.SetData(data + 1 + opCount, int(size - 1 - opCount));

    for (size_t i = 0; i < opCount; ++i) {
        const int64_t before = b.GetReadPosition();
        const uint8_t op = ops[i];
        switch (op % 12) {
        case 0: b.ReadByte(); break;
        case 1: {
            uint8_t tmp[16];
            b.ReadBytes(tmp, op >> 4);
            break;
        }
        case 2: b.ReadBool(); break;
        case 3: b.ReadInt16(); break;
        case 4: b.ReadInt32(); break;
        case 5: RoundTrip(b.ReadString()); break;
        case 6: RoundTripUTF8(b.ReadUTF8String()); break;
        case 7: {
            Opal::Buffer target;
            b.ReadBufferTo(target);
            Check(target.GetReadPosition() == 0);
            target.ReadUTF8String();
            break;
        }
        case 8: b.ReadBuffer().ReadString(); break;
        case 9: b.ReadBufferTo(b); break;
        case 10: b.ResetReadPosition(); break;
        default: {
            const uint8_t* cursor = b.GetData();
            uint32_t c = 0;
            const int n = Opal::Buffer::DecodeUTF8Char(cursor, b.GetDataSize(), c);
            Check(n >= 0 && n <= 5 && n <= b.GetDataSize());
            break;
        }
        }
        // Readers consume at most what is stored (a failed read stays put).
        Check(b.GetReadPosition() <= 8 * int64_t(b.GetDataSize()) || b.GetReadPosition() == before);
        Check(b.AtEnd() == (b.GetReadPosition() >= 8 * int64_t(b.GetDataSize())));
    }
    b.ComputeCRC32(0);
    return 0;
}
