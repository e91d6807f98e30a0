// The GIF decoder as a service's picture meets it: its shape from the blocks,
// then every frame in one block, the first frame alone, and the frames one at
// a time as an animation's reader gives them, which must be the block's
// frames with the block's delays: on the reader's canvas, and into memory of
// the caller's that holds other bytes, as a window's bitmap holds them with
// a mask colour that the picture draws.
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"

#include "DecodeBound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// An R, G, B, A pixel as a window's bitmap holds it, B, G, R, A: 0xAARRGGBB.
uint32_t AsBgra(const unsigned char* rgba)
{
    return uint32_t(rgba[2]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[3]) << 24;
}

// The block's frame as a window's bitmap holds it, the mask's colour clear.
std::vector<unsigned char> AsBitmap(const unsigned char* rgba, size_t pixels, uint32_t mask)
{
    std::vector<unsigned char> bitmap(pixels * 4);
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const uint32_t bgra = AsBgra(rgba);
        const uint32_t shown = bgra == mask ? 0 : bgra;
        memcpy(&bitmap[i * 4], &shown, 4);
    }
    return bitmap;
}

bool OpensAsTheBlock(CalUI::GifFrameReader& reader, const uint8_t* data, int size, const Frames& block)
{
    if (!reader.Open(data, size)) {
        if (block.pixels)
            abort();  // refused exactly as the block's decoder refuses
        return false;
    }
    if (!block.pixels || reader.Width() != block.width || reader.Height() != block.height ||
        reader.FrameCount() != block.count)
        abort();
    return true;
}

void ReadOneByOne(const uint8_t* data, int size, const Frames& block)
{
    CalUI::GifFrameReader reader;
    if (!OpensAsTheBlock(reader, data, size, block))
        return;
    for (int i = 0; i < reader.FrameCount(); ++i) {
        const unsigned char* frame = reader.NextFrame();
        if (!frame || memcmp(frame, block.pixels + i * block.FrameBytes(), block.FrameBytes()) != 0 ||
            reader.FrameDelay(i) != block.delays[i])
            abort();
    }
    if (reader.NextFrame())
        abort();
}

// Each frame into memory of its own, filled with other bytes first, the
// mask being the colour of a pixel of the first frame.
void ReadIntoBitmaps(const uint8_t* data, int size, const Frames& block)
{
    CalUI::GifFrameReader reader;
    if (!OpensAsTheBlock(reader, data, size, block))
        return;
    const size_t pixels = block.FrameBytes() / 4;
    const uint32_t mask = AsBgra(block.pixels + size_t(data[size - 1]) * 7919u % pixels * 4);
    reader.GivePremultipliedFrames(mask);
    std::vector<std::vector<unsigned char>> bitmaps;
    for (int i = 0; i < reader.FrameCount(); ++i) {
        bitmaps.emplace_back(block.FrameBytes(), static_cast<unsigned char>(0xA5 + i));
        if (!reader.NextFrameInto(bitmaps.back().data()) ||
            bitmaps.back() != AsBitmap(block.pixels + i * block.FrameBytes(), pixels, mask))
            abort();
    }
    if (reader.NextFrameInto(bitmaps.back().data()))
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
    ReadIntoBitmaps(data, length, block);
    int width = 0, height = 0;
    unsigned char* first = CalUI::LoadGifFirstFrame(data, length, &width, &height);
    if (first) {
        volatile unsigned char last = first[size_t(width) * height * 4 - 1];
        (void)last;
    }
    CalUI::FreeImagePixels(first);
    return 0;
}
