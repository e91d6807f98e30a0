// The JPEG decoder as a service's picture meets it: the decode at full size,
// the shape from the markers, and the decode scaled down by libjpeg toward a
// quarter of each side.
#include "core/ImageDecode.h"
#include "core/JpegDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

void Decode(const uint8_t* data, int size, int wantedWidth, int wantedHeight)
{
    int width = 0, height = 0;
    unsigned char* pixels = CalUI::DecodeJpegRgba(data, size, wantedWidth, wantedHeight, &width, &height);
    if (pixels) {
        // The decoder's promise: width x height RGBA pixels.
        volatile unsigned char last = pixels[size_t(width) * height * 4 - 1];
        (void)last;
    }
    CalUI::FreeImagePixels(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = int(size);
    if (!CalUI::IsJpegSignature(data, length))
        return 0;
    // The decoder checks the markers itself: it is run whatever the shape
    // reader said.
    Decode(data, length, 0, 0);
    CalUI::PictureShape shape;
    if (CalUI::ReadJpegShape(data, length, &shape))
        Decode(data, length, int(shape.width / 4), int(shape.height / 4));
    return 0;
}
