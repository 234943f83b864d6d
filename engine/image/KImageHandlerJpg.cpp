#include "engine/image/KImageHandlerJpg.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

// libjpeg's own error handler ends the process; ours jumps back to the call
// that started the work, which cleans up and fails. Only C code (libjpeg and
// the functions here) runs between setjmp and longjmp, and every C++ object
// the work touches lives in the caller's frame.
namespace {

// Progressive streams may hold any number of scans; one with more than this
// is refused rather than decoded for a very long time.
constexpr int kMaxScans = 1000;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        onError(cinfo);
}

// True when a marker follows the entropy-coded data that starts at `p`: the
// first scan is whole. Inside the data a 0xFF byte is followed by zero
// (stuffing), a restart marker or more 0xFF fill bytes.
bool scanDataEnds(const unsigned char* p, std::size_t length)
{
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (p[i] != 0xFF)
            continue;
        const unsigned char next = p[i + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return true;
    }
    return false;
}

void installErrorHandler(JpegError& err)
{
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    err.mgr.output_message = ignoreMessage;
}

// Decodes into `pixels` (allocated here once the size is known) as RGBA.
bool decompress(const unsigned char* data, unsigned int size, KPixelArray& pixels, int& width, int& height)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress{};
    cinfo.err = &err.mgr;
    installErrorHandler(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = onProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A file that ends inside its first scan holds no whole picture at any
    // quality; decoding it would give a blank image of the size the header
    // claims, however large, from a few hundred bytes. A file cut after its
    // first scan (a progressive one) still decodes.
    if (!scanDataEnds(cinfo.src->next_input_byte, cinfo.src->bytes_in_buffer)) {
        KLog::print("JPEG: data ends inside the first scan");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&cinfo);
    if (!allocateImagePixels(pixels, cinfo.output_width, cinfo.output_height, "JPEG")) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = cinfo.output_width;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        JDIMENSION want = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < want; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(pixels.Get() + (cinfo.output_scanline + i) * stride);
        jpeg_read_scanlines(&cinfo, rows, want);
    }
    jpeg_finish_decompress(&cinfo);
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A destination that grows a new[] block, so the result goes to the caller
// without a copy.
struct GrowingDestination {
    jpeg_destination_mgr mgr;
    unsigned char* buffer;
    std::size_t capacity;
};

GrowingDestination* destinationOf(j_compress_ptr cinfo)
{
    return reinterpret_cast<GrowingDestination*>(cinfo->dest);
}

void initDestination(j_compress_ptr cinfo)
{
    GrowingDestination* d = destinationOf(cinfo);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = d->capacity;
}

boolean growDestination(j_compress_ptr cinfo)
{
    GrowingDestination* d = destinationOf(cinfo);
    std::size_t capacity = d->capacity * 2;
    unsigned char* bigger = new (std::nothrow) unsigned char[capacity];
    if (bigger == nullptr)
        onError(reinterpret_cast<j_common_ptr>(cinfo));
    std::memcpy(bigger, d->buffer, d->capacity);
    delete[] d->buffer;
    d->mgr.next_output_byte = bigger + d->capacity;
    d->mgr.free_in_buffer = capacity - d->capacity;
    d->buffer = bigger;
    d->capacity = capacity;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

bool compress(const uint32_t* pixels, int width, int height, int quality, GrowingDestination& dest)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = &err.mgr;
    installErrorHandler(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.mgr.init_destination = initDestination;
    dest.mgr.empty_output_buffer = growDestination;
    dest.mgr.term_destination = termDestination;
    cinfo.dest = &dest.mgr;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);  // 4:2:0 chroma, one-pass Huffman coding
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels) +
                                                  std::size_t(cinfo.next_scanline) * std::size_t(width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool KImageHandlerJpg::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    if (data == nullptr || size == 0)
        return false;
    KPixelArray pixels;
    int width = 0, height = 0;
    if (!decompress(data, size, pixels, width, height))
        return false;
    target.Set(width, height, false, pixels);
    return true;
}

bool KImageHandlerJpg::encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option)
{
    if (!canEncode(source, "JPEG"))
        return false;
    KPixelArray pixels = source.GetPixels();
    GrowingDestination dest{};
    dest.capacity = std::size_t(source.GetWidth()) * std::size_t(source.GetHeight()) / 2 + 4096;
    dest.buffer = new (std::nothrow) unsigned char[dest.capacity];
    if (dest.buffer == nullptr)
        return false;
    if (!compress(pixels.Get(), source.GetWidth(), source.GetHeight(), option, dest)) {
        delete[] dest.buffer;
        return false;
    }
    std::size_t length = dest.capacity - dest.mgr.free_in_buffer;
    if (length > std::size_t(INT_MAX)) {
        delete[] dest.buffer;
        return false;
    }
    *outData = dest.buffer;
    *outSize = int(length);
    return true;
}
