#include "CanvasPictures.h"

#include "PngBuilder.h"

namespace {
std::string Le16(uint16_t value) { return {char(value & 0xFF), char(value >> 8)}; }
std::string Be16(uint16_t value) { return {char(value >> 8), char(value & 0xFF)}; }

// A JPEG segment: its marker, its length and its bytes.
std::string Segment(char marker, const std::string& body)
{
    return std::string("\xFF", 1) + marker + Be16(uint16_t(body.size() + 2)) + body;
}

// A Huffman table of one symbol whose code is the one bit 0, so that the
// zero bits a decoder reads past a scan's data keep naming it.
std::string OneSymbolTable(char tableClass, char symbol)
{
    std::string table(1, tableClass);
    table += '\x01';  // one code of one bit, none longer
    table.append(15, '\0');
    table += symbol;
    return table;
}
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

std::string OverhangingGif(uint16_t width, uint16_t height, uint16_t frameWidth, uint16_t frameHeight)
{
    std::string gif = "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\0\0\0\0\0\x80\x80\x80", 9);
    // Interlaced: its rows on the canvas are spread over the whole frame.
    gif += "\x2C" + Le16(0) + Le16(0) + Le16(frameWidth) + Le16(frameHeight) + std::string("\x40\x02\x01\x2C\0", 5);
    return gif + "\x3B";
}

std::string ProgressiveJpeg(uint16_t width, uint16_t height, int scans, int lastCoefficient)
{
    std::string jpeg("\xFF\xD8", 2);
    jpeg += Segment('\xDB', std::string(1, '\0') + std::string(64, '\x01'));
    // Progressive, 8-bit, one component sampled 1 x 1 with table 0.
    jpeg += Segment('\xC2', std::string(1, '\x08') + Be16(height) + Be16(width) + std::string("\x01\x01\x11\0", 4));
    // DC: difference 0; AC: an end-of-band run of 16384 blocks.
    jpeg += Segment('\xC4', OneSymbolTable('\x00', '\x00'));
    jpeg += Segment('\xC4', OneSymbolTable('\x10', '\xE0'));
    // Component 1, tables 0 and 0, spectral range, approximation bits.
    jpeg += Segment('\xDA', std::string("\x01\x01\0\0\0\0", 6)) + std::string(1, '\0');
    for (int i = 1; i < scans; ++i)
        jpeg +=
            Segment('\xDA', std::string("\x01\x01\0\x01", 4) + char(lastCoefficient) + '\x10') + std::string(1, '\0');
    return jpeg + "\xFF\xD9";
}

std::string SequentialJpeg(uint16_t width, uint16_t height, int scans)
{
    std::string jpeg("\xFF\xD8", 2);
    jpeg += Segment('\xDB', std::string(1, '\0') + std::string(64, '\x01'));
    // Baseline, 8-bit, one component sampled 1 x 1 with table 0.
    jpeg += Segment('\xC0', std::string(1, '\x08') + Be16(height) + Be16(width) + std::string("\x01\x01\x11\0", 4));
    // DC: difference 0; AC: no zero run, one bit of value, so that every
    // coefficient of every block is coded.
    jpeg += Segment('\xC4', OneSymbolTable('\x00', '\x00'));
    jpeg += Segment('\xC4', OneSymbolTable('\x10', '\x01'));
    for (int i = 0; i < scans; ++i)
        jpeg += Segment('\xDA', std::string("\x01\x01\0\0\x3F\0", 6)) + std::string(1, '\0');
    return jpeg + "\xFF\xD9";
}
