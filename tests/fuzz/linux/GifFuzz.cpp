// The GIF decoder as a service's picture meets it: its shape from the blocks,
// then every frame and the first frame alone.
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = int(size);
    CalUI::PictureShape shape;
    if (!CalUI::ReadGifShape(data, length, &shape))
        return 0;
    int width = 0, height = 0, frames = 0, loops = 0;
    int* delays = nullptr;
    unsigned char* pixels = CalUI::LoadGifFrames(data, length, &delays, &width, &height, &frames, &loops);
    if (pixels) {
        // The decoder's promise: frames x width x height pixels and a delay each.
        volatile unsigned char last = pixels[size_t(frames) * width * height * 4 - 1];
        volatile int lastDelay = delays[frames - 1];
        (void)last;
        (void)lastDelay;
    }
    CalUI::FreeImagePixels(pixels);
    CalUI::FreeImagePixels(delays);
    unsigned char* first = CalUI::LoadGifFirstFrame(data, length, &width, &height);
    if (first) {
        volatile unsigned char last = first[size_t(width) * height * 4 - 1];
        (void)last;
    }
    CalUI::FreeImagePixels(first);
    return 0;
}
