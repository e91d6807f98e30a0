#pragma once
// Pictures made ready away from the window's thread: a picture's bytes are
// decoded and scaled to the size at which a control draws it, by any thread,
// and handed to a window whose image table keeps them by name and kind
// (CWindowManagerUI::AddReadyImage). The bytes come from outside the program:
// they go only through the decoders of ImageDecode.h's road for such
// pictures, within those decoders' bounds; scaling never reads past the
// decoded picture.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/PictureLimit.h"

namespace CalUI {

// Premultiplied 32-bit pixels, blue, green, red, alpha, rows top to bottom,
// owned by the record until a window's table copies them into a bitmap.
struct ReadyPicture
{
    int width = 0;
    int height = 0;
    bool alpha = false;  // some pixel is not opaque
    std::vector<BYTE> pixels;
    // Decoded as an animation (DecodeReadyAnimation): `pixels` is its first
    // frame, `laterFrames` the others, each like `pixels`, and `frameDelays`
    // every frame's delay in milliseconds (0: the player's default). The two
    // lists are empty for a picture of one frame.
    std::vector<std::vector<BYTE>> laterFrames;
    std::vector<int> frameDelays;
};

// What decoding and scaling pictures takes beside the pictures themselves: a
// worker that keeps one while it decodes picture after picture takes its
// large buffers from the system once, not again for every picture (fresh
// memory costs more than the scaling that fills it). One thread at a time.
struct ReadyPictureScratch
{
    std::vector<BYTE> decoded;   // a picture as decoded, when not at the size drawn
    std::vector<float> between;  // a picture scaled along one axis
};

// The scaled frames of one animation together hold no more pixels than one
// picture at the picture limit: what a window keeps of an animation it shows
// stays that of a picture, however many frames the file has.
inline constexpr uint64_t kMaxReadyAnimationPixels = kMaxPicturePixels;
// How long a player shows a frame whose delay is 0.
inline constexpr int kDefaultFrameDelayMs = 100;

// The picture scaled to exactly width x height: each output pixel is the
// area-weighted mean of the source pixels it covers when shrinking, and a
// bilinear blend when growing, in premultiplied colour so that transparent
// pixels leave no fringe; a picture decoded at that size is not scaled at
// all. Null when the bytes are no PNG, GIF or JPEG or do not decode (past a
// decoder's bound among them), or the size is not positive. Safe on any
// thread; the form with a scratch keeps its buffers there for the next.
std::unique_ptr<ReadyPicture> DecodeReadyPicture(const BYTE* data, int size, int width, int height);
std::unique_ptr<ReadyPicture> DecodeReadyPicture(const BYTE* data, int size, int width, int height,
                                                 ReadyPictureScratch& scratch);

// The frames of a GIF, each scaled as above, with the file's delays; null
// past the decoders' bounds on an animation's frames and pixels. Where more
// frames of that size than kMaxReadyAnimationPixels holds are declared, it
// keeps as many as fit, each standing for an even share of the file's frames
// and shown as long as they together (counted from the file's header, before
// a frame is decoded): the animation plays as long, less smoothly. Only one
// frame at the file's size is held at any time. A picture of another format,
// or a GIF of one frame, gives the still picture. Safe on any thread, as
// above.
std::unique_ptr<ReadyPicture> DecodeReadyAnimation(const BYTE* data, int size, int width, int height);
std::unique_ptr<ReadyPicture> DecodeReadyAnimation(const BYTE* data, int size, int width, int height,
                                                   ReadyPictureScratch& scratch);

}  // namespace CalUI
