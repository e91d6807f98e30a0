// The GIF decoder as a service's picture meets it: its shape from the blocks,
// then every frame in one block, the first frame alone, and the frames one at
// a time as an animation's reader gives them, which must be the block's
// frames with the block's delays.
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"

#include "DecodeBound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Frames
{
    unsigned char* pixels = nullptr;
    int* delays = nullptr;
    int width = 0;
    int height = 0;
    int count = 0;

    ~Frames()
    {
        CalUI::FreeImagePixels(pixels);
        CalUI::FreeImagePixels(delays);
    }
    size_t FrameBytes() const { return size_t(width) * height * 4; }
};

void ReadOneByOne(const uint8_t* data, int size, const Frames& block)
{
    CalUI::GifFrameReader reader;
    if (!reader.Open(data, size)) {
        if (block.pixels)
            abort();  // refused exactly as the block's decoder refuses
        return;
    }
    if (!block.pixels || reader.Width() != block.width || reader.Height() != block.height ||
        reader.FrameCount() != block.count)
        abort();
    for (int i = 0; i < reader.FrameCount(); ++i) {
        const unsigned char* frame = reader.NextFrame();
        if (!frame || memcmp(frame, block.pixels + i * block.FrameBytes(), block.FrameBytes()) != 0 ||
            reader.FrameDelay(i) != block.delays[i])
            abort();
    }
    if (reader.NextFrame())
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = int(size);
    CalUI::PictureShape shape;
    if (!CalUI::ReadGifShape(data, length, &shape) || !IsWithinDecodeBound(shape))
        return 0;
    Frames block;
    int loops = 0;
    block.pixels = CalUI::LoadGifFrames(data, length, &block.delays, &block.width, &block.height, &block.count, &loops);
    if (block.pixels) {
        // The decoder's promise: the frames its shape counted, each width x
        // height pixels, and a delay each.
        if (uint32_t(block.count) != shape.frames)
            abort();
        volatile unsigned char last = block.pixels[size_t(block.count) * block.FrameBytes() - 1];
        volatile int lastDelay = block.delays[block.count - 1];
        (void)last;
        (void)lastDelay;
    }
    ReadOneByOne(data, length, block);
    int width = 0, height = 0;
    unsigned char* first = CalUI::LoadGifFirstFrame(data, length, &width, &height);
    if (first) {
        volatile unsigned char last = first[size_t(width) * height * 4 - 1];
        (void)last;
    }
    CalUI::FreeImagePixels(first);
    return 0;
}
