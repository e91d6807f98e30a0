#pragma once
// Encodes JPEGs for decoder tests with libjpeg's own encoder, in the colour
// spaces a decoder must take: grey, colour, and the four-component CMYK and
// YCCK that Adobe writes (with its marker; ink values inverted, 255 for no
// ink), each baseline or progressive.

#include <cstdint>
#include <string>
#include <vector>

enum class JpegInk
{
    kGrey,    // 1 sample a pixel
    kColour,  // red, green, blue: coded as YCbCr
    kCmyk,    // cyan, magenta, yellow, key as stored
    kYcck,    // the same samples, coded as YCCK
};

// The number of samples a pixel of that ink takes.
int JpegInkSamples(JpegInk ink);

// A width x height JPEG of the samples, row by row, JpegInkSamples(ink) a
// pixel.
std::string EncodeJpeg(int width, int height, JpegInk ink, const std::vector<uint8_t>& samples, bool progressive,
                       int quality = 95);

// Every pixel the same samples.
std::string SolidJpeg(int width, int height, JpegInk ink, const std::vector<uint8_t>& pixel, bool progressive);
