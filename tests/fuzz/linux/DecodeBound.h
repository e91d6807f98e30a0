#pragma once
// How much decoding one input of a picture target may ask for. The decoders'
// own bounds (core/PictureLimit.h) let a 2048 x 2048 canvas through, and an
// animation 32 M pixels over its frames: fresh memory that the sanitizers
// fill and check, a second or more per input, where a small picture takes a
// millisecond. Past this bound a target reads the input's shape, which
// judges it against the decoders' bounds, and decodes nothing: the code
// that decodes a large picture is the code that decodes a small one, with
// larger figures, and the decoders' tests decode pictures at their bounds.

#include "core/PictureLimit.h"

#include <cstdint>

// A quarter of the largest still picture over all of an input's decodes.
inline constexpr uint64_t kMostPixelsDecoded = CalUI::kMaxPicturePixels / 4;

// The pixels a picture of this shape takes to decode: every frame on its
// canvas, the areas its frames declare beyond it, and a PNG's default image.
inline uint64_t PixelsToDecode(const CalUI::PictureShape& shape)
{
    const uint64_t canvas = uint64_t(shape.width) * shape.height;
    return canvas * (uint64_t(shape.frames) + 1) + shape.frameAreas;
}

inline bool IsWithinDecodeBound(const CalUI::PictureShape& shape)
{
    // Checked in parts, so that no product wraps.
    return shape.width <= kMostPixelsDecoded && shape.height <= kMostPixelsDecoded &&
           shape.frames <= CalUI::kMaxAnimationFrames && shape.frameAreas <= kMostPixelsDecoded &&
           PixelsToDecode(shape) <= kMostPixelsDecoded;
}
