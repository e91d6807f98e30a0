#include "core/PictureLimit.h"

namespace CalUI {

bool IsWithinPictureLimit(const PictureShape& shape)
{
    if (shape.width == 0 || shape.height == 0 || shape.frames == 0 || shape.frames > kMaxAnimationFrames)
        return false;
    // Each factor is below 2^32 and the canvas is checked before it is
    // multiplied again: nothing wraps.
    const uint64_t canvas = uint64_t(shape.width) * shape.height;
    return canvas <= kMaxPicturePixels && canvas * shape.frames <= kMaxAnimationPixels &&
           shape.frameAreas <= kMaxAnimationPixels;
}

}  // namespace CalUI
