/*
 * Wraps libjpeg's compressor. EncodeJpeg sets the image size, input colour space and defaults,
 * then optionally YCCK coding and a simple progression. It writes the samples row by row into a
 * memory buffer that libjpeg grows and copies that buffer into a string. SolidJpeg repeats one
 * pixel's samples over the whole canvas and hands them to EncodeJpeg.
 */
#include "JpegBuilder.h"

#include <cstdio>
#include <cstdlib>

// After <cstdio>: libjpeg's header names FILE and size_t without including
// what declares them.
#include <jpeglib.h>

int JpegInkSamples(JpegInk ink)
{
    switch (ink) {
    case JpegInk::kGrey:
        return 1;
    case JpegInk::kColour:
        return 3;
    // Any other ink, CMYK or YCCK, takes four samples.
    default:
        return 4;
    }
}

std::string EncodeJpeg(int width, int height, JpegInk ink, const std::vector<uint8_t>& samples, bool progressive,
                       int quality)
{
    jpeg_compress_struct info = {};
    jpeg_error_mgr errors = {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = JpegInkSamples(ink);
    info.in_color_space = ink == JpegInk::kGrey ? JCS_GRAYSCALE : ink == JpegInk::kColour ? JCS_RGB : JCS_CMYK;
    // Defaults must come first because they reset the coding colour space and the quality tables
    // that the next calls change.
    jpeg_set_defaults(&info);
    if (ink == JpegInk::kYcck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        // Each row starts stride bytes after the previous one, so samples must hold height rows of
        // stride bytes.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(bytes), size);
    // jpeg_mem_dest allocated the buffer with malloc, so free releases it once it has been copied.
    std::free(bytes);
    return jpeg;
}

std::string SolidJpeg(int width, int height, JpegInk ink, const std::vector<uint8_t>& pixel, bool progressive)
{
    std::vector<uint8_t> samples;
    // The pixel must hold JpegInkSamples(ink) samples, or the rows EncodeJpeg reads will not line
    // up.
    samples.reserve(size_t(width) * height * pixel.size());
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    return EncodeJpeg(width, height, ink, samples, progressive);
}
