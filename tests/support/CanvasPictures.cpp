#include "CanvasPictures.h"

#include "PngBuilder.h"

namespace {
std::string Le16(uint16_t value) { return {char(value & 0xFF), char(value >> 8)}; }
}  // namespace

std::string CanvasGif(uint16_t width, uint16_t height, int frames)
{
    // A two-colour global palette, black and grey.
    std::string gif = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\0\0\0\0\0\x80\x80\x80", 9);
    // The clear code and the end code at once: no pixel is named.
    gif += "\x2C" + Le16(0) + Le16(0) + Le16(width) + Le16(height) + std::string("\0\x02\x01\x2C\0", 5);
    for (int i = 1; i < frames; ++i) {
        gif += std::string("\x21\xF9\x04\0\x0A\0\0\0", 8);
        // One grey pixel: the clear code, index 1, the end code.
        gif +=
            "\x2C" + Le16(uint16_t(i % width)) + Le16(0) + Le16(1) + Le16(1) + std::string("\0\x02\x02\x4C\x01\0", 6);
    }
    return gif + "\x3B";
}

std::string GreyPng(uint32_t width, uint32_t height)
{
    std::string row(size_t(width) + 1, '\x80');
    row[0] = 0;  // no filter
    std::string scanlines;
    scanlines.reserve(row.size() * height);
    for (uint32_t y = 0; y < height; ++y)
        scanlines += row;
    return PngBuilder().Header(width, height, 8, 0).ImageData(scanlines).End().Bytes();
}
