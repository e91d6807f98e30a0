#include "core/JpegDecoder.h"

#include "core/JpegScans.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// After <cstdio>: libjpeg's header names FILE and size_t without including
// what declares them.
#include <jpeglib.h>

namespace CalUI {

namespace {

constexpr int kChannels = 4;
constexpr unsigned kScaleDenominator = 8;
constexpr unsigned char kMarkerByte = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned kOpaque = 0xFF;

// One decode's libjpeg state over the caller's bytes. Each step that calls
// libjpeg sets its own return point first, and libjpeg's errors jump back to
// it over libjpeg's C frames alone: no C++ object lives between the two.
struct JpegSource
{
    JpegSource(const unsigned char* data, int size);
    ~JpegSource() { jpeg_destroy_decompress(&info); }
    JpegSource(const JpegSource&) = delete;
    JpegSource& operator=(const JpegSource&) = delete;

    // Reads the markers up to the first scan; false when libjpeg refuses
    // them.
    bool ReadHeader();
    // The picture as DecodeJpegInto gives it, once the header is read.
    bool Decode(int wantedWidth, int wantedHeight, const PicturePlace& place, int* width, int* height);

    const unsigned char* data;
    int size;
    // Zeroed, so that destroying it is safe however far creating it came.
    jpeg_decompress_struct info = {};
    jpeg_error_mgr errors = {};
    jpeg_progress_mgr progress = {};
    std::jmp_buf failed = {};
};

[[noreturn]] void StopDecode(j_common_ptr info)
{
    std::longjmp(static_cast<JpegSource*>(info->client_data)->failed, 1);
}

// libjpeg's messages would go to the standard error of a program that shows
// none; a warning (data damaged but decodable) is neither shown nor fatal.
void KeepQuiet(j_common_ptr) {}

// libjpeg reads a progressive picture's scans one after another, each over
// the whole picture; the count from the markers is checked before, and this
// holds the decoder itself to the same bound.
void StopPastScanLimit(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > int(kMaxJpegScans))
        StopDecode(info);
}

JpegSource::JpegSource(const unsigned char* bytes, int byteCount) : data(bytes), size(byteCount)
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = StopDecode;
    errors.output_message = KeepQuiet;
    info.client_data = this;
    progress.progress_monitor = StopPastScanLimit;
}

bool JpegSource::ReadHeader()
{
    if (setjmp(failed))
        return false;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegBufferBytes;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

// RGBA straight from libjpeg for what it converts itself; CMYK and YCCK come
// as ink values, converted here as the skin's decoder does.
bool ChooseColourSpace(jpeg_decompress_struct& info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = JCS_EXT_RGBA;
        return true;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        return true;
    default:
        return false;
    }
}

uint64_t ScaledLength(JDIMENSION length, unsigned numerator)
{
    return (uint64_t(length) * numerator + kScaleDenominator - 1) / kScaleDenominator;
}

// The smallest eighth whose output still covers the wanted size, so that
// what is scaled after the decode only ever shrinks a little.
unsigned ScaleNumerator(const jpeg_decompress_struct& info, int wantedWidth, int wantedHeight)
{
    if (wantedWidth <= 0 || wantedHeight <= 0)
        return kScaleDenominator;
    for (unsigned numerator = 1; numerator < kScaleDenominator; ++numerator) {
        if (ScaledLength(info.image_width, numerator) >= uint64_t(wantedWidth) &&
            ScaledLength(info.image_height, numerator) >= uint64_t(wantedHeight))
            return numerator;
    }
    return kScaleDenominator;
}

// Product of two 8-bit values over 255, rounded.
unsigned char ScaleByInk(unsigned value, unsigned ink)
{
    const unsigned product = value * ink + 128;
    return static_cast<unsigned char>((product + (product >> 8)) >> 8);
}

// Adobe writes CMYK inverted (255 is no ink): each colour is its channel
// times the key, in place.
void InkToRgba(unsigned char* row, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, row += kChannels) {
        const unsigned key = row[3];
        row[0] = ScaleByInk(row[0], key);
        row[1] = ScaleByInk(row[1], key);
        row[2] = ScaleByInk(row[2], key);
        row[3] = kOpaque;
    }
}

bool JpegSource::Decode(int wantedWidth, int wantedHeight, const PicturePlace& place, int* width, int* height)
{
    if (!ChooseColourSpace(info))
        return false;
    info.scale_num = ScaleNumerator(info, wantedWidth, wantedHeight);
    info.scale_denom = kScaleDenominator;
    if (setjmp(failed))
        return false;
    // The limit holds for the size decoded at the scale chosen, not for the
    // canvas: a photo of many megapixels shown small is decoded small.
    jpeg_calc_output_dimensions(&info);
    if (!IsWithinPictureLimit({info.output_width, info.output_height, 1}))
        return false;
    jpeg_start_decompress(&info);
    if (info.output_components != kChannels || info.output_width == 0 || info.output_height == 0)
        return false;
    unsigned char* const rgba = place(int(info.output_width), int(info.output_height));
    if (!rgba)
        return false;
    const size_t stride = size_t(info.output_width) * kChannels;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba + stride * info.output_scanline;
        // A source in memory never suspends: no row means a decoder fault.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
        if (info.out_color_space == JCS_CMYK)
            InkToRgba(row, info.output_width);
    }
    // What follows the last row (further markers up to the end) is not read.
    *width = int(info.output_width);
    *height = int(info.output_height);
    return true;
}

// The source with its header read, when the bytes are a JPEG within the
// bounds on its scans.
bool OpenWithinWorkLimit(JpegSource& jpeg)
{
    return IsJpegSignature(jpeg.data, jpeg.size) && IsWithinJpegWorkLimit(ReadJpegWork(jpeg.data, jpeg.size)) &&
           jpeg.ReadHeader();
}

}  // namespace

bool IsJpegSignature(const unsigned char* data, int size)
{
    return data && size >= 3 && data[0] == kMarkerByte && data[1] == kStartOfImage && data[2] == kMarkerByte;
}

bool ReadJpegShape(const unsigned char* data, int size, PictureShape* shape)
{
    JpegSource jpeg(data, size);
    if (!OpenWithinWorkLimit(jpeg))
        return false;
    *shape = {jpeg.info.image_width, jpeg.info.image_height, 1};
    return true;
}

PictureShape SmallestJpegDecode(const PictureShape& canvas)
{
    return {uint32_t(ScaledLength(canvas.width, 1)), uint32_t(ScaledLength(canvas.height, 1)), canvas.frames};
}

unsigned char* DecodeJpegRgba(const unsigned char* data, int size, int wantedWidth, int wantedHeight, int* width,
                              int* height)
{
    return DecodeIntoNewMemory([&](const PicturePlace& place) {
        return DecodeJpegInto(data, size, wantedWidth, wantedHeight, place, width, height);
    });
}

bool DecodeJpegInto(const unsigned char* data, int size, int wantedWidth, int wantedHeight, const PicturePlace& place,
                    int* width, int* height)
{
    JpegSource jpeg(data, size);
    return OpenWithinWorkLimit(jpeg) && jpeg.Decode(wantedWidth, wantedHeight, place, width, height);
}

}  // namespace CalUI
