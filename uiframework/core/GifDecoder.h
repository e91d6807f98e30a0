#pragma once
// The framework's GIF decoder, for the GIF animation control and for GIF skin
// images. Every frame is laid over one canvas the way the file's control
// blocks ask (transparency, disposal of the frame before), so each frame
// comes out as the whole picture shown while it plays.
//
// A file that breaks off or goes wrong after its first frame keeps the frames
// before the fault, as viewers show them; one without a whole first frame
// does not decode, nor does one past the picture limit (PictureLimit.h),
// even when only its first frame is asked for. A frame that reaches past the
// canvas is drawn only where it lies on it, and its whole declared area
// counts toward the limit: its codes are decoded all the same.

#include "core/PictureLimit.h"
#include "core/PicturePlace.h"

#include <memory>

namespace CalUI {

bool IsGifSignature(const unsigned char* data, int size);

// The screen's size, the number of frames that the decoders below would
// give and the frames' own areas added up, from walking the file's blocks
// without decoding a pixel; false when it has no whole first frame.
bool ReadGifShape(const unsigned char* data, int size, PictureShape* shape);

// Every frame as a whole width x height image of 8-bit R, G, B, A, rows top to
// bottom, one frame after the other. *delays gets one delay per frame in
// milliseconds: the control block's hundredths x 10, 0 for a frame without a
// control block (the player shows such a frame for its default time). The
// loop count is always 0. Null when nothing decodes. Free both the pixels and
// the delays with FreeImagePixels.
unsigned char* LoadGifFrames(const unsigned char* data, int size, int** delays, int* width, int* height,
                             int* frameCount, int* loopCount);

// The first frame alone, as a still image; free with FreeImagePixels.
unsigned char* LoadGifFirstFrame(const unsigned char* data, int size, int* width, int* height);
// The same into the memory that `place` gives; false where the above gives null.
bool DecodeGifFirstFrameInto(const unsigned char* data, int size, const PicturePlace& place, int* width, int* height);

// The frames of a GIF one at a time, as LoadGifFrames gives them, on one
// canvas of the reader's or each into memory of the caller's: whoever keeps
// only some frames, or each frame scaled, needs no block of every frame at
// once. The file is refused exactly as LoadGifFrames refuses it; the data
// must outlive the reader.
class GifFrameReader
{
public:
    GifFrameReader();
    ~GifFrameReader();
    GifFrameReader(const GifFrameReader&) = delete;
    GifFrameReader& operator=(const GifFrameReader&) = delete;

    // The screen and every frame's place, nothing decoded; false when refused.
    bool Open(const unsigned char* data, int size);
    // Before the first frame: the frames come as a window's bitmap holds
    // them rather than as 8-bit R, G, B, A: premultiplied B, G, R, A (every
    // drawn pixel of a GIF is opaque), with pixels of the mask's value
    // (0xAARRGGBB) transparent.
    void GivePremultipliedFrames(uint32_t mask);

    // Of an opened file.
    int Width() const;
    int Height() const;
    int FrameCount() const;
    int FrameDelay(int index) const;  // milliseconds, as LoadGifFrames gives them

    // The next frame drawn over the ones before: width x height 8-bit R, G,
    // B, A (or as asked for above), on the reader's canvas, valid until the
    // next call; null after the last frame.
    const unsigned char* NextFrame();
    // The same into `pixels` (width x height x 4 bytes, 4-byte aligned),
    // false after the last frame. What the frame leaves of the one before is
    // copied from where that one went, which must hold it as the reader left
    // it until this returns: a frame that draws over the whole picture is
    // written once, straight into place.
    bool NextFrameInto(unsigned char* pixels);

private:
    struct Frames;
    std::unique_ptr<Frames> m_frames;
};

}  // namespace CalUI
