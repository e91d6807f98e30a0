#include "core/PremultipliedPixels.h"

#include <cstring>

namespace CalUI {

namespace {

// Pixels premultiplied a block at a time: a fixed count the compiler spreads
// over vector registers.
constexpr size_t kPremultiplyBlock = 8;

// One RGBA pixel (read as a little-endian word) as premultiplied BGRA, or 0
// where that equals the mask; `translucent` gains a bit unless it is opaque
// and kept. Red and blue are multiplied side by side in the halves of one
// word, and x / 255 for x up to 255 * 255 is (x + 1 + (x >> 8)) >> 8.
inline uint32_t PremultiplyPixel(uint32_t rgba, uint32_t mask, uint32_t& translucent)
{
    const uint32_t a = rgba >> 24;
    uint32_t redBlue = (rgba & 0x00FF00FFu) * a;
    uint32_t green = (rgba >> 8 & 0xFFu) * a;
    redBlue = (redBlue + 0x00010001u + (redBlue >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
    green = (green + 1 + (green >> 8)) >> 8;
    const uint32_t argb = a << 24 | (redBlue & 0xFFu) << 16 | green << 8 | redBlue >> 16;
    translucent |= (a ^ 0xFFu) | uint32_t(argb == mask);
    return argb == mask ? 0 : argb;
}

}  // namespace

bool PremultiplyPixels(const unsigned char* rgba, unsigned char* bgra, size_t count, uint32_t mask)
{
    uint32_t translucent = 0;
    size_t i = 0;
    for (; i + kPremultiplyBlock <= count; i += kPremultiplyBlock) {
        uint32_t block[kPremultiplyBlock];
        memcpy(block, rgba + i * 4, sizeof block);
        for (uint32_t& pixel : block)
            pixel = PremultiplyPixel(pixel, mask, translucent);
        memcpy(bgra + i * 4, block, sizeof block);
    }
    for (; i < count; ++i) {
        uint32_t pixel;
        memcpy(&pixel, rgba + i * 4, sizeof pixel);
        pixel = PremultiplyPixel(pixel, mask, translucent);
        memcpy(bgra + i * 4, &pixel, sizeof pixel);
    }
    return translucent != 0;
}

}  // namespace CalUI
