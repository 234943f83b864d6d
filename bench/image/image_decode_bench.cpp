// Decoding through our codecs. PNG, JPEG and WebP: a 2048 x 2048 picture
// through KImageBuffer::Decode against the bare library call on the same bytes
// (counter ours/library, goal <= 1.2). BMP, TGA, GIF and PSD: our own decoders
// in MB/s of input. Every input is made here with the libraries or by hand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "engine/image/KImageBuffer.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;
constexpr int kSide = 2048;

// A picture with smooth areas, edges and some noise, as RGBA bytes.
const Bytes& picture()
{
    // Built once, on the first call, and then shared by reference: makeGif and makePsd call this
    // for every sample, so a fresh 16 MB copy each time would be ruinous.
    static Bytes rgba = [] {
        Bytes out(std::size_t(kSide) * kSide * 4);
        uint32_t seed = 7;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Unsigned overflow wraps modulo 2^32, and the fixed starting seed gives the same
                // noise, and so the same encoded inputs, on every run.
                seed = seed * 1664525u + 1013904223u;
                unsigned char* p = &out[(std::size_t(y) * kSide + x) * 4];
                // A checkerboard of 128-pixel blocks, whose red steps by 40 at the edges. The
                // casts below wrap: at x = 2047 in a raised block red is 255 + 40 = 295, stored as
                // 39.
                int block = ((x / 128) + (y / 128)) & 1;
                p[0] = uint8_t(x / 8 + (block ? 40 : 0));
                p[1] = uint8_t(y / 8 + ((seed >> 24) & 7));
                p[2] = uint8_t((x + y) / 16);
                p[3] = 255;
            }
        return out;
    }();
    return rgba;
}

Bytes encodePng()
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and only reports the needed size, which the second
    // call takes as its capacity and replaces with the bytes written. A row stride of 0 means
    // tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, picture().data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, picture().data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes encodeJpeg()
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null pointer makes jpeg_mem_dest allocate with malloc and grow the buffer as needed, so
    // the caller has to release it with free.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set before this call. They also reset the
    // quantisation tables, so the quality has to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const although compression only reads the row.
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        JSAMPROW row = const_cast<unsigned char*>(&picture()[std::size_t(cinfo.next_scanline) * kSide * 4]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last bytes and stores the final address and length in mem and size, so
    // the copy must not be taken before it. Destroying the compressor leaves that buffer alone.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(mem, mem + size);
    std::free(mem);
    return out;
}

Bytes encodeWebp()
{
    uint8_t* out = nullptr;
    // Lossy at quality 80. The library allocates the output, so it goes back through WebPFree
    // rather than free.
    std::size_t size = WebPEncodeRGBA(picture().data(), kSide, kSide, kSide * 4, 80.0f, &out);
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// The bare library decodes: what a caller without our codec would write.
void libraryPng(const Bytes& data)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, data.data(), data.size());
    // Set only after the header is read, because that call fills in the file's own format.
    // PNG_IMAGE_SIZE and the final read both go by this value.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> out(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
}

void libraryJpeg(const Bytes& data)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header chooses a default output colour space, so the override belongs between it
    // and jpeg_start_decompress. The output width and height used below are settled by the latter.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> out(std::size_t(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row is decoded straight into its final place, so no extra copy burdens the
        // reference.
        JSAMPROW row = &out[std::size_t(cinfo.output_scanline) * cinfo.output_width * 4];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
}

void libraryWebp(const Bytes& data)
{
    int w = 0, h = 0;
    uint8_t* out = WebPDecodeRGBA(data.data(), data.size(), &w, &h);
    benchmark::DoNotOptimize(out);
    WebPFree(out);
}

// A new buffer for each decode keeps our allocation and release inside the measurement, as they
// are in the library functions. A failed decode aborts, so that an early return cannot pass for a
// fast codec.
void ours(KImageType type, const Bytes& data)
{
    KImageBuffer image;
    if (!image.Decode(type, data.data(), int(data.size())))
        std::abort();
    benchmark::DoNotOptimize(image.GetPixels().Get());
}

// Both decoders run in each iteration, so a change in machine load touches both. The counter
// divides the summed times: 60 ms of ours against 50 ms of the library gives 1.2. The framework's
// own time per iteration covers both decodes together.
void ratioAgainstLibrary(benchmark::State& state, KImageType type, const Bytes& data, void (*library)(const Bytes&))
{
    Clock::duration mine{}, reference{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours(type, data);
        auto t1 = Clock::now();
        library(data);
        auto t2 = Clock::now();
        mine += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["ours/library"] = double(mine.count()) / double(reference.count());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Png2048_vs_libpng(benchmark::State& state)
{
    // The framework may call this function several times while it looks for an iteration count;
    // the static keeps the encoding to one run, outside the timed loop.
    static const Bytes data = encodePng();
    ratioAgainstLibrary(state, K_IMAGE_PNG, data, libraryPng);
}
BENCHMARK(BM_Png2048_vs_libpng)->Unit(benchmark::kMillisecond);

void BM_Jpeg2048_vs_libjpeg(benchmark::State& state)
{
    static const Bytes data = encodeJpeg();
    ratioAgainstLibrary(state, K_IMAGE_JPG, data, libraryJpeg);
}
BENCHMARK(BM_Jpeg2048_vs_libjpeg)->Unit(benchmark::kMillisecond);

void BM_Webp2048_vs_libwebp(benchmark::State& state)
{
    static const Bytes data = encodeWebp();
    ratioAgainstLibrary(state, K_IMAGE_WEBP, data, libraryWebp);
}
BENCHMARK(BM_Webp2048_vs_libwebp)->Unit(benchmark::kMillisecond);

// --- Our own decoders, MB/s of input -------------------------------------

KImageBuffer pictureBuffer(bool alpha)
{
    KPixelArray pixels;
    // Allocate counts pixels while picture() counts bytes: 4,194,304 pixels take the 16,777,216
    // bytes copied next.
    pixels.Allocate(std::size_t(kSide) * kSide);
    std::memcpy(pixels.Get(), picture().data(), picture().size());
    KImageBuffer image;
    image.Set(kSide, kSide, alpha, pixels);
    return image;
}

Bytes encodeOurs(KImageType type, bool alpha)
{
    unsigned char* out = nullptr;
    int size = 0;
    if (!pictureBuffer(alpha).Encode(type, &out, &size, 0))
        std::abort();
    Bytes bytes(out, out + size);
    // Encode hands over an array made with new[], which is released here once its bytes are
    // copied.
    delete[] out;
    return bytes;
}

// Low byte first, as GIF wants it: 2048 (0x0800) becomes 00 08. The BE helpers write 08 00 for
// PSD.
void put16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void putBE16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
}
void putBE32(Bytes& b, uint32_t v)
{
    putBE16(b, v >> 16), putBE16(b, v & 0xFFFF);
}

// A 256-grey GIF whose LZW stream holds literal codes only (a clear code
// every 254 codes keeps them 9 bits wide), so every pixel is one code.
Bytes makeGif()
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, kSide), put16(b, kSide);
    // Flags, background and aspect bytes are zero, so no global colour table follows. Then come
    // the image separator and a left and top offset of 0.
    b.insert(b.end(), {0, 0, 0, 0x2C, 0, 0, 0, 0});
    put16(b, kSide), put16(b, kSide);
    b.push_back(0);
    // A minimum code size of 8 makes 256 the clear code, 257 the end code and 9 bits the first
    // code width.
    b.push_back(8);
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up. Emitting 256 first pushes 0x00 and leaves one bit,
    // 1; a following code 5 gives 5 * 2 + 1 = 11, pushes 0x0B and leaves two bits. At most 7 bits
    // are carried over, so acc never holds more than 16.
    auto emit = [&](unsigned code) {
        acc |= code << bits;
        for (bits += 9; bits >= 8; bits -= 8, acc >>= 8)
            packed.push_back(uint8_t(acc));
    };
    emit(256);
    int since = 0;
    for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i) {
        // A decoder adds an entry for each code but the first after a clear. After 254 literals it
        // has filled 258 to 510, so the next free entry is 511 and the width is still 9; more
        // literals would widen the codes while emit stays at 9.
        if (since == 254)
            emit(256), since = 0;
        emit(picture()[i * 4]);
        ++since;
    }
    emit(257);
    if (bits > 0)
        packed.push_back(uint8_t(acc));
    // GIF data travels in blocks of at most 255 bytes, each led by its length; the zero byte after
    // the loop ends the chain.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), packed.begin() + long(i), packed.begin() + long(i + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// An RGB PSD with PackBits planes: runs of 4 equal samples and literal runs.
Bytes makePsd()
{
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    // Three channels, then height before width, 8 bits per sample and mode 3 for RGB. The three
    // zero lengths after it are the empty colour mode, resource and layer sections.
    putBE16(b, 3), putBE32(b, kSide), putBE32(b, kSide), putBE16(b, 8), putBE16(b, 3);
    putBE32(b, 0), putBE32(b, 0), putBE32(b, 0);
    putBE16(b, 1);
    // Room for the row length table, two bytes for each row of each plane: 3 * 2048 * 2 = 12288
    // bytes, left at zero.
    b.insert(b.end(), std::size_t(3) * kSide * 2, 0);
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < std::size_t(kSide) * kSide; i += 64) {
            // A header byte n above 128 repeats the next byte 257 - n times, here 257 - 253 = 4;
            // one below 128 announces n + 1 literals. Each 64 samples thus take 63 bytes, and as
            // 2048 / 64 = 32, no run crosses a row end.
            b.push_back(0xFD);  // 4 copies
            b.push_back(picture()[i * 4 + c]);
            b.push_back(59);  // 60 literals
            for (std::size_t k = 4; k < 64; ++k)
                b.push_back(picture()[(i + k) * 4 + c]);
        }
    return b;
}

// The rate counts encoded input bytes, not decoded pixels, so formats that pack the picture
// differently are not directly comparable by it.
void decodeOwn(benchmark::State& state, KImageType type, const Bytes& data)
{
    for (auto _ : state)
        ours(type, data);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Bmp24(benchmark::State& state)
{
    static const Bytes data = encodeOurs(K_IMAGE_BMP, false);
    decodeOwn(state, K_IMAGE_BMP, data);
}
BENCHMARK(BM_Bmp24)->Unit(benchmark::kMillisecond);

void BM_Tga32(benchmark::State& state)
{
    static const Bytes data = encodeOurs(K_IMAGE_TGA, true);
    decodeOwn(state, K_IMAGE_TGA, data);
}
BENCHMARK(BM_Tga32)->Unit(benchmark::kMillisecond);

void BM_GifLiteralCodes(benchmark::State& state)
{
    static const Bytes data = makeGif();
    decodeOwn(state, K_IMAGE_GIF, data);
}
BENCHMARK(BM_GifLiteralCodes)->Unit(benchmark::kMillisecond);

void BM_PsdPackBits(benchmark::State& state)
{
    static const Bytes data = makePsd();
    decodeOwn(state, K_IMAGE_PSD, data);
}
BENCHMARK(BM_PsdPackBits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
