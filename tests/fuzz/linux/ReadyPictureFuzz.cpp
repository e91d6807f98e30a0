// A service's picture on its road to a control: decoded by the decoders for
// outside pictures and scaled to the size the control draws, as a still and
// as an animation. Whatever the bytes, what comes out is the drawn size,
// premultiplied (no colour above its alpha), with its translucency told
// right, and an animation's frames within their bound, one delay each.
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/ReadyPicture.h"

#include "DecodeBound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

struct DrawnSize
{
    int width;
    int height;
};

// A row icon, a tile, a single pixel, a line stretched either way: each axis
// shrunk and grown. A slide's 760 x 280 scales as a tile does, at seven
// times its cost an input.
constexpr DrawnSize kDrawnSizes[] = {{48, 48}, {200, 150}, {1, 1}, {3000, 2}, {2, 3000}};

void CheckPixels(const std::vector<BYTE>& pixels, DrawnSize size, bool& translucent)
{
    if (pixels.size() != size_t(size.width) * size.height * 4)
        abort();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const BYTE alpha = pixels[i + 3];
        if (pixels[i] > alpha || pixels[i + 1] > alpha || pixels[i + 2] > alpha)
            abort();
        translucent = translucent || alpha != 0xFF;
    }
}

void CheckPicture(const CalUI::ReadyPicture* picture, DrawnSize size)
{
    if (!picture)
        return;
    if (picture->width != size.width || picture->height != size.height)
        abort();
    bool translucent = false;
    CheckPixels(picture->pixels, size, translucent);
    for (const std::vector<BYTE>& frame : picture->laterFrames)
        CheckPixels(frame, size, translucent);
    if (translucent != picture->alpha)
        abort();
    const size_t frames = 1 + picture->laterFrames.size();
    if (picture->frameDelays.empty() ? frames != 1 : picture->frameDelays.size() != frames)
        abort();
    if (frames * size.width * size.height > CalUI::kMaxReadyAnimationPixels)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = int(size);
    CalUI::PictureShape shape;
    if (!CalUI::ReadPictureShape(data, length, &shape) || !IsWithinDecodeBound(shape))
        return 0;
    const DrawnSize drawn = kDrawnSizes[size % std::size(kDrawnSizes)];
    CheckPicture(CalUI::DecodeReadyPicture(data, length, drawn.width, drawn.height).get(), drawn);
    // Of any other format the animation is the still picture.
    if (CalUI::IsGifSignature(data, length))
        CheckPicture(CalUI::DecodeReadyAnimation(data, length, drawn.width, drawn.height).get(), drawn);
    return 0;
}
