// The PNG decoder with its animation chunks: the shape from the chunks, the
// default image, every frame in one block and frame by frame.
#include "core/ApngDecoder.h"
#include "core/ImageDecode.h"

#include "DecodeBound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// libFuzzer entry point. It skips inputs whose PNG shape cannot be read or exceeds the decode
// bound before any decoding. It then runs the block loader and the default-image loader, and
// decodes every frame through the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int length = int(size);
    CalUI::PictureShape shape;
    if (!CalUI::ReadPngShape(data, length, &shape) || !IsWithinDecodeBound(shape))
        return 0;
    int width = 0, height = 0, count = 0, plays = 0;
    bool separate = false;
    const CalUI::ApngFrameRecord* frames = nullptr;
    if (unsigned char* block =
            CalUI::LoadApngFrames(data, length, &frames, &width, &height, &count, &plays, &separate)) {
        // Reading the last byte of width × height × 4 touches the end of the returned block;
        // volatile keeps these reads from being dropped.
        volatile uint32_t sum = block[size_t(width) * height * 4 - 1];
        for (int i = 0; frames && i < count; ++i)
            sum = sum + frames[i].width + frames[i].x_offset + frames[i].delay_den;
        CalUI::FreeImagePixels(block);
    }
    CalUI::FreeImagePixels(CalUI::LoadPngDefaultImage(data, length, &width, &height));

    CalUI::ApngFrameReader reader;
    if (!reader.Open(data, length))
        return 0;
    std::vector<unsigned char> canvas(size_t(reader.Width()) * reader.Height() * 4);
    if (!reader.DefaultIsFrame())
        reader.DecodeDefaultImage(canvas.data(), size_t(reader.Width()) * 4);
    for (uint32_t i = 0; i < reader.FrameCount(); ++i) {
        const CalUI::ApngFrameRecord& frame = reader.Frame(i);
        // Each frame gets its own buffer sized to its record, so the stride and size match that
        // frame alone.
        std::vector<unsigned char> pixels(size_t(frame.width) * frame.height * 4);
        reader.DecodeFrame(i, pixels.data(), size_t(frame.width) * 4);
    }
    return 0;
}
