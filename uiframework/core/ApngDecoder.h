#pragma once
// The framework's own PNG decoder. It also reads the animated-PNG chunks
// (acTL, fcTL, fdAT), so that the APNG animation control gets every frame in
// one block: the default image, the frames' pixels, then an ApngDirectory.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/PictureLimit.h"
#include "core/PicturePlace.h"

namespace CalUI {

constexpr uint32_t kApngDirectoryMagic = 0x474E5041;  // the bytes 'A','P','N','G'

// One frame record of an ApngDirectory (24 bytes, little-endian).
#pragma pack(push, 1)
struct ApngFrameRecord
{
    uint32_t width;
    uint32_t height;
    uint32_t x_offset;
    uint32_t y_offset;
    uint16_t delay_num;
    uint16_t delay_den;
    uint8_t dispose_op;  // 0 none, 1 background, 2 previous
    uint8_t blend_op;    // 0 source, 1 over
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(ApngFrameRecord) == 24);

// Directory header that follows the pixels, at a multiple of 4.
#pragma pack(push, 1)
struct ApngDirectoryHeader
{
    uint32_t magic;
    uint32_t frameCount;
    uint32_t defaultIsFrame;  // 1 when frame 0 has no pixels of its own
    uint32_t playCount;       // 0 plays for ever
};
#pragma pack(pop)
static_assert(sizeof(ApngDirectoryHeader) == 16);

bool IsPngSignature(const unsigned char* data, int size);

// The canvas and frame count (1 without acTL) after every chunk's checks,
// nothing inflated; false, with ApngFailureReason, for a file that every
// decode below refuses before it inflates, which is any past the picture
// limit (PictureLimit.h, "too large").
bool ReadPngShape(const unsigned char* data, int size, PictureShape* shape);

// Why the last decode on this thread failed.
const char* ApngFailureReason();

// The default image as 8-bit RGBA rows, top to bottom; free with FreeImagePixels.
unsigned char* LoadPngDefaultImage(const unsigned char* data, int size, int* width, int* height);
// The same into the memory that `place` gives; false, with ApngFailureReason,
// where the above gives null.
bool DecodePngDefaultImageInto(const unsigned char* data, int size, const PicturePlace& place, int* width, int* height);

// Every frame as 8-bit RGBA. A PNG without acTL gives the default image alone
// and leaves *frames and the counts as they were. Free with FreeImagePixels.
unsigned char* LoadApngFrames(const unsigned char* data, int size, const ApngFrameRecord** frames, int* width,
                              int* height, int* frameCount, int* playCount, bool* separateDefault);

class ApngDecoder;

// An animated PNG's frames one at a time as 8-bit RGBA, into memory of the
// caller's: a player composing them needs no block of every frame at once.
// The file is refused exactly as LoadApngFrames refuses it, the size of that
// block included; the data must outlive the reader.
class ApngFrameReader
{
public:
    ApngFrameReader();
    ~ApngFrameReader();
    ApngFrameReader(const ApngFrameReader&) = delete;
    ApngFrameReader& operator=(const ApngFrameReader&) = delete;

    // Every chunk with its checks; false, with ApngFailureReason, when refused.
    bool Open(const unsigned char* data, int size);

    uint32_t Width() const;
    uint32_t Height() const;
    uint32_t FrameCount() const;  // 0: a PNG without acTL
    uint32_t PlayCount() const;   // 0 plays for ever
    const ApngFrameRecord& Frame(uint32_t index) const;
    // The default image is frame 0 rather than an image outside the animation.
    bool DefaultIsFrame() const;

    // Rows of the image lie `stride` bytes apart at `out`; false, with
    // ApngFailureReason, when its data cannot be decoded.
    bool DecodeDefaultImage(unsigned char* out, size_t stride);
    bool DecodeFrame(uint32_t index, unsigned char* out, size_t stride);

private:
    std::unique_ptr<ApngDecoder> m_decoder;
};

// The decoder's own check of a directory it has packed, before the counts are
// read back from it: the header at directoryOffset, or null when it does not
// start with the magic ("invalid apng directory", also written to the
// standard error stream).
const ApngDirectoryHeader* CheckApngDirectory(const unsigned char* block, uint32_t directoryOffset);

}  // namespace CalUI
