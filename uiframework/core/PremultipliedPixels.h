#pragma once
// 8-bit RGBA pixels as the premultiplied BGRA that layered drawing blends:
// for skin images, animation frames and pictures made ready on a worker.
// Needs nothing of Windows, so that a picture's road from its bytes to its
// drawn pixels runs (and is fuzzed) anywhere.

#include <cstddef>
#include <cstdint>

namespace CalUI {

// RGBA to premultiplied BGRA, in place when both point at the same pixels;
// pixels equal to the mask become transparent. Returns whether any pixel
// needs blending.
bool PremultiplyPixels(const unsigned char* rgba, unsigned char* bgra, size_t count, uint32_t mask);

}  // namespace CalUI
