#pragma once
// The bounds on what a picture may decode to and how much work that takes,
// whatever its format. A tiny file may declare a canvas of billions of
// pixels, hundreds of frames or a frame far larger than its canvas; decoding
// such a picture would take seconds and gigabytes (more than a 32-bit
// program has). Every decoder reads the picture's shape from its header
// first (a GIF's frames by walking its blocks, a PNG's from IHDR and acTL,
// a JPEG's scans by walking its markers, a skin's other formats from
// stb_image's info) and decodes nothing of a picture past these bounds: such a picture
// is no picture, and whoever shows it shows its default instead.

#include <cstdint>

namespace CalUI {

// What a picture declares: its canvas and how many frames are drawn on it
// (1 for a still picture).
struct PictureShape
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 1;
    // The frames' own areas added up, for a format whose frames may reach
    // past the canvas (a GIF): the decoder goes through every pixel a frame
    // declares, on the canvas or not. 0 where frames lie on the canvas.
    uint64_t frameAreas = 0;
};

// 2048 x 2048 pixels on one canvas: 16 MB as 32-bit pixels, which decodes in
// a blink and leaves a 32-bit program room for a page of them. The largest
// pictures of the catalogue, 1200 x 800 backgrounds, are a quarter of it.
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 22;
// Every frame of an animation is kept as a bitmap of the canvas's size while
// it plays: 32 M pixels over all frames together (128 MB as 32-bit pixels)
// hold what encoders write as a plain animation (30 frames of 800 x 600 are
// 14.4 M, 100 frames of 640 x 480 are 30.7 M) and leave a 32-bit program
// room for the one or two animations a window shows.
inline constexpr uint64_t kMaxAnimationPixels = uint64_t(1) << 25;
// Each frame is a bitmap, and so a handle of the 10,000 that a process may
// hold: no animation has more than 1024 frames, however small.
inline constexpr uint32_t kMaxAnimationFrames = 1024;

// Whether a picture of this shape may be decoded; false for an empty canvas.
bool IsWithinPictureLimit(const PictureShape& shape);

}  // namespace CalUI
