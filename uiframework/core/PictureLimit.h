#pragma once
// The one bound on what a picture may decode to, whatever its format. A tiny
// file may declare a canvas of billions of pixels or hundreds of frames; the
// framework decodes on the window's thread, so such a picture would hold the
// window for seconds and take gigabytes (more than a 32-bit program has).
// Every decoder reads the picture's shape from its header first (a GIF's
// frames by walking its blocks, a PNG's from IHDR and acTL, other formats from
// stb_image's info) and decodes nothing of a picture past this bound: such a
// picture is no picture, and whoever shows it shows its default instead.

#include <cstdint>

namespace CalUI {

// What a picture declares: its canvas and how many frames are drawn on it
// (1 for a still picture).
struct PictureShape
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 1;
};

// 2048 x 2048 pixels over all frames together: 16 MB as 32-bit pixels, which
// decodes in a blink and leaves a 32-bit program room for a page of them.
// The largest pictures of the catalogue, 1200 x 800 backgrounds, are a
// quarter of it.
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 22;
// Every frame becomes a bitmap of its own, which costs more than its pixels
// when they are few: a frame counts as at least 64 x 64 pixels, so no
// picture has more than 1024 frames.
inline constexpr uint64_t kLeastFramePixels = 64 * 64;

// Whether a picture of this shape may be decoded; false for an empty canvas.
bool IsWithinPictureLimit(const PictureShape& shape);

}  // namespace CalUI
