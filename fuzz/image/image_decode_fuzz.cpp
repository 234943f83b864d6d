// Decode of every image format. The first byte picks the codec (its value
// modulo 7 is the KImageType), the rest is the file. The type rules and the
// size probe run over the same bytes.
#include <cstddef>
#include <cstdint>

#include "engine/image/KImageBuffer.h"
#include "engine/image/KImagePixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 24))
        return 0;
    // Headers that claim huge images are refused the same way at any limit;
    // a lower one keeps each run fast.
    static const bool limited = (setImagePixelLimit(uint64_t(1) << 22), true);
    (void)limited;
    const KImageType type = KImageType(data[0] % 7);
    const unsigned char* file = data + 1;
    const unsigned fileSize = unsigned(size - 1);

    KImageBuffer::GetTypeFromData(file, fileSize);
    int width = 0, height = 0;
    KImageBuffer::ProbeSize(file, fileSize, &width, &height);

    KImageBuffer image;
    if (image.Decode(type, file, int(fileSize))) {
        KPixelArray pixels = image.GetPixels();
        // Touch the first and last pixel: the whole array must exist.
        volatile uint32_t sum = pixels[0] + pixels[std::size_t(image.GetWidth()) * image.GetHeight() - 1];
        (void)sum;
    }
    return 0;
}
