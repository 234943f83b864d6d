// Traces the alpha outlines of an image made from arbitrary bytes: the first
// two bytes give the width and height (1..64), the next two the threshold and
// tolerance, the rest the alpha values.
#include <cstddef>
#include <cstdint>

#include "engine/image/KImageBuffer.h"
#include "sources/opal/image/OutlineTracer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int w = data[0] % 64 + 1;
    const int h = data[1] % 64 + 1;
    const float threshold = static_cast<float>(data[2]) / 255.0f;
    const float tolerance = static_cast<float>(data[3]) / 16.0f;
    KPixelArray pixels;
    pixels.Allocate(static_cast<std::size_t>(w * h));
    for (int k = 0; k < w * h; ++k) {
        const std::size_t at = 4 + static_cast<std::size_t>(k);
        pixels[k] = static_cast<uint32_t>(at < size ? data[at] : 0) << 24;
    }
    KImageBuffer image;
    image.Set(w, h, true, pixels);
    Opal::TraceAlphaOutlines(image, threshold, tolerance);
    Opal::TraceBoundingOutlines(image, threshold, tolerance);
    return 0;
}
