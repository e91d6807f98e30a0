#include "core/PictureLimit.h"

#include <algorithm>

namespace CalUI {

bool IsWithinPictureLimit(const PictureShape& shape)
{
    if (shape.width == 0 || shape.height == 0 || shape.frames == 0)
        return false;
    // Each factor is below 2^32 and the first product is checked before the
    // second: nothing wraps.
    const uint64_t canvas = uint64_t(shape.width) * shape.height;
    if (canvas > kMaxPicturePixels)
        return false;
    return std::max(canvas, kLeastFramePixels) * shape.frames <= kMaxPicturePixels;
}

}  // namespace CalUI
