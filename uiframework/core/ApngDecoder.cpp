/*
 * Decodes PNG and APNG files held in memory into 8-bit RGBA pixels. ApngDecoder walks the chunks
 * once. It checks their order and sequence numbers, records the format, palette and transparency,
 * and gathers each image's compressed pieces where they lie in the file. ImageDecoder then
 * inflates each image through one Inflater a scanline at a time, unfilters it and converts it. The
 * free functions and ApngFrameReader choose how much is decoded: only the shape, only the default
 * image, every frame into one block with a trailing directory of frame records, or frames one by
 * one on demand. A failure returns false or null and leaves its reason in a per-thread string that
 * ApngFailureReason reads.
 */
#include "core/ApngDecoder.h"

#include "core/PictureLimit.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace CalUI {

namespace {

// Set by Fail and read by ApngFailureReason. It is thread-local, so decodes on different threads
// keep their own reason. It only ever points at string literals or at t_unknownChunk.
thread_local const char* t_failure = "";
// Its first four characters are overwritten with the type of the refused critical chunk, so the
// message names that chunk.
thread_local char t_unknownChunk[] = "XXXX PNG chunk not known";

// Records the reason and returns false, so a check can end with return Fail(...). Callers that
// return pointers use it with the comma operator to yield null.
bool Fail(const char* reason)
{
    t_failure = reason;
    return false;
}

// Packs four characters big-endian, matching what Be32 reads from a chunk's type field; for "IHDR"
// the 'I' lands in the top byte.
constexpr uint32_t ChunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint8_t(name[3]);
}

constexpr uint32_t kIHDR = ChunkType("IHDR");
constexpr uint32_t kPLTE = ChunkType("PLTE");
constexpr uint32_t kTRNS = ChunkType("tRNS");
constexpr uint32_t kIDAT = ChunkType("IDAT");
constexpr uint32_t kIEND = ChunkType("IEND");
constexpr uint32_t kACTL = 0x6163544C;
constexpr uint32_t kFCTL = 0x6663544C;
constexpr uint32_t kFDAT = 0x66644154;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// An fcTL chunk with its length, type and CRC: each announced frame needs one.
constexpr uint32_t kFcTLChunkBytes = 12 + 26;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The compressed data of one image: its pieces where they lie in the file,
// which outlives the decode, in order.
class Gather
{
public:
    struct Piece
    {
        const uint8_t* bytes;
        uint32_t count;
    };

    bool Append(const uint8_t* bytes, uint32_t count)
    {
        // Refuses a piece that would wrap the total. With length_ at UINT32_MAX - 10, a count of
        // 11 fails while a count of 10 is accepted.
        if (count > UINT32_MAX - length_)
            return Fail("outofmem");
        // An empty piece adds nothing for the inflater to read.
        if (count)
            pieces_.push_back({bytes, count});
        length_ += count;
        return true;
    }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    uint32_t Length() const { return length_; }

private:
    std::vector<Piece> pieces_;
    uint32_t length_ = 0;
};

struct ApngFrameInfo
{
    ApngFrameRecord record = {};
    Gather compressed;  // empty when the frame is the default image
};

struct ImageFormat
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colourType = 0;
    bool interlaced = false;

    // Samples per pixel, indexed by colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA
    // 4. Types 1 and 5 give 0, and Header refuses them before this is used.
    int Samples() const
    {
        static const int samples[] = {1, 0, 3, 1, 2, 0, 4};
        return samples[colourType];
    }
    int BitsPerPixel() const { return Samples() * depth; }
    // The only format whose unfiltered bytes already have the output layout, which lets Decode
    // skip per-pixel conversion.
    bool IsRgba8() const { return colourType == 6 && depth == 8; }
};

struct Transparency
{
    uint8_t palette[256][4] = {};  // RGBA; entries past the palette stay transparent black
    uint32_t paletteCount = 0;
    bool hasKey = false;
    // The colour key in raw sample values, one for grey or three for RGB, compared before any
    // scaling to 8 bits.
    uint16_t key[3] = {};
};

// Bytes of a packed row, rounded up: 5 pixels at 2 bits are 10 bits, and (10 + 7) >> 3 = 2 bytes.
// The product is 64-bit, so a wide row at 64 bits a pixel cannot wrap.
uint64_t RowBytes(uint32_t width, int bitsPerPixel) { return (uint64_t(width) * bitsPerPixel + 7) >> 3; }

struct Pass
{
    // A pass starts at column x0 and row y0, then takes every dx-th column and every dy-th row.
    uint32_t x0, y0, dx, dy;
};
// The seven Adam7 passes in the order they appear in the data; kWhole is the single pass of a
// non-interlaced image.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};

// The number of pixels a pass takes along one axis. Width 10 with origin 4 and step 8 gives (10 -
// 4 + 7) / 8 = 1. A size at or below the origin gives 0, so small images have empty passes.
uint32_t PassSize(uint32_t size, uint32_t origin, uint32_t step)
{
    return size > origin ? (size - origin + step - 1) / step : 0;
}

enum class PngFilter : uint8_t
{
    None = 0,
    Sub = 1,
    Up = 2,
    Average = 3,
    Paeth = 4,
};

// a is the byte to the left, b the byte above and c the upper-left byte; ties go to a, then to b.
// With a = 10, b = 20, c = 15: p = 15 and the distances are 5, 5 and 0, so c is chosen.
uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Reverses one row's filter in place; `previous` is the row above, already
// unfiltered (zeros above a pass's first row), `bpp` the bytes of one pixel
// (at least 1).
bool UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* previous, uint32_t length, uint32_t bpp)
{
    // The bytes of the first pixel have no left neighbour and are treated as if it were zero. The
    // count is capped at the row length.
    const uint32_t lead = bpp < length ? bpp : length;
    switch (PngFilter(filter)) {
    case PngFilter::None:
        return true;
    case PngFilter::Sub:
        // Sub leaves the first bpp bytes unchanged, because their left neighbour counts as zero.
        for (uint32_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case PngFilter::Up:
        for (uint32_t i = 0; i < length; ++i)
            row[i] = uint8_t(row[i] + previous[i]);
        return true;
    case PngFilter::Average:
        // With a zero left neighbour, the average is just half the byte above.
        for (uint32_t i = 0; i < lead; ++i)
            row[i] = uint8_t(row[i] + (previous[i] >> 1));
        for (uint32_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + ((row[i - bpp] + previous[i]) >> 1));
        return true;
    case PngFilter::Paeth:
        // Paeth(0, b, 0) returns b, so each first-pixel byte just adds the byte above.
        for (uint32_t i = 0; i < lead; ++i)
            row[i] = uint8_t(row[i] + previous[i]);
        for (uint32_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + Paeth(row[i - bpp], previous[i], previous[i - bpp]));
        return true;
    }
    // Filter types above 4 match no case and fail the whole decode.
    return Fail("invalid filter");
}

uint16_t Sample(const uint8_t* row, uint32_t index, int depth)
{
    // Samples below 8 bits are packed with the leftmost one in the high bits; 16-bit samples are
    // big-endian.
    switch (depth) {
    case 16:
        return Be16(row + index * 2);
    case 8:
        return row[index];
    default: {
        // For depth 2 and index 5: the bit offset is 10, so byte 1 is shifted right by 8 - 2 - 2 =
        // 4 and masked with 3.
        uint32_t bit = index * depth;
        return uint16_t((row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1));
    }
    }
}

// One pixel of an unfiltered row as 8-bit RGBA, with palette and colour key.
void ConvertPixel(const ImageFormat& f, const Transparency& t, const uint8_t* row, uint32_t x, uint8_t* out)
{
    const int n = f.Samples();
    uint16_t s[4];
    for (int i = 0; i < n; ++i)
        s[i] = Sample(row, x * n + i, f.depth);
    // A palette index copies its whole RGBA entry, so any alpha set by tRNS comes with it.
    if (f.colourType == 3) {
        memcpy(out, t.palette[s[0]], 4);
        return;
    }
    auto to8 = [&](uint16_t v) -> uint8_t {
        // Multipliers that stretch the top value to 255: 1 times 0xFF, 3 times 0x55 and 15 times
        // 0x11 all give 0xFF. Only grey reaches them, since Header allows depths below 8 only for
        // grey and palette. 16-bit samples keep their high byte.
        static const uint8_t scale[] = {0, 0xFF, 0x55, 0, 0x11};
        return f.depth == 16 ? uint8_t(v >> 8) : f.depth == 8 ? uint8_t(v) : uint8_t(v * scale[f.depth]);
    };
    bool grey = f.colourType == 0 || f.colourType == 4;
    out[0] = to8(s[0]);
    out[1] = to8(grey ? s[0] : s[1]);
    out[2] = to8(grey ? s[0] : s[2]);
    bool hasAlpha = f.colourType == 4 || f.colourType == 6;
    // Alpha is the last sample for grey with alpha and for RGBA. Other types are opaque unless the
    // key below matches.
    out[3] = hasAlpha ? to8(s[n - 1]) : 255;
    // The key is compared with the raw samples, so a 16-bit key must match all 16 bits, not only
    // the byte that is kept.
    if (t.hasKey && s[0] == t.key[0] && (grey || (s[1] == t.key[1] && s[2] == t.key[2])))
        out[3] = 0;
}

// One zlib stream after another, each read out in pieces of the caller's size.
class Inflater
{
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&z_);
    }

    // The z_stream is initialised once and reset for each image, so one Inflater serves the
    // default image and every frame in turn. Setting avail_in to 0 makes the first Read fetch the
    // first piece.
    bool Start(const Gather& compressed)
    {
        if (!ready_ && inflateInit(&z_) != Z_OK)
            return Fail("outofmem");
        ready_ = true;
        inflateReset(&z_);
        pieces_ = &compressed.Pieces();
        nextPiece_ = 0;
        z_.avail_in = 0;
        return true;
    }

    // Exactly `count` bytes, or the reason there are not.
    bool Read(uint8_t* out, uint32_t count)
    {
        z_.next_out = out;
        z_.avail_out = count;
        int status = Z_OK;
        // The same stream continues across calls, so a filter byte and its row can be read
        // separately. A new piece is fed only once the current one is used up.
        while (z_.avail_out && status == Z_OK) {
            if (!z_.avail_in && nextPiece_ < pieces_->size()) {
                const Gather::Piece& piece = (*pieces_)[nextPiece_++];
                z_.next_in = const_cast<Bytef*>(piece.bytes);
                z_.avail_in = piece.count;
            }
            status = inflate(&z_, Z_NO_FLUSH);
        }
        if (z_.avail_out == 0)
            return true;
        // A stream end before the buffer fills means too little image data. Z_BUF_ERROR means the
        // pieces ran out mid-stream. Any other code means corrupt data.
        return Fail(status == Z_STREAM_END ? "not enough pixels" : status == Z_BUF_ERROR ? "outofdata" : "bad zlib");
    }

private:
    z_stream z_ = {};
    bool ready_ = false;
    const std::vector<Gather::Piece>* pieces_ = nullptr;
    size_t nextPiece_ = 0;
};

// Turns images of one PNG's format into 8-bit RGBA rows, a scanline at a
// time, so that what is inflated is used while it is still in the cache.
class ImageDecoder
{
public:
    ImageDecoder(const ImageFormat& format, const Transparency& transparency)
        : format_(format), transparency_(transparency)
    {}

    // One image (the default image or a frame) into width x height pixels at
    // `out`, whose rows lie `stride` bytes apart.
    bool Decode(const Gather& compressed, uint32_t width, uint32_t height, uint8_t* out, size_t stride)
    {
        // Each image restarts the inflater on its own pieces.
        if (!inflater_.Start(compressed))
            return false;
        // Interlaced RGBA8 still goes through the passes, because its pixels land scattered across
        // the output.
        if (format_.IsRgba8() && !format_.interlaced)
            return DecodeRgba8Rows(width, height, out, stride);
        const Pass* passes = format_.interlaced ? kAdam7 : kWhole;
        const size_t passCount = format_.interlaced ? std::size(kAdam7) : std::size(kWhole);
        for (size_t i = 0; i < passCount; ++i)
            if (!DecodePass(passes[i], width, height, out, stride))
                return false;
        return true;
    }

private:
    // Rows of 8-bit RGBA are already what is handed out: each is inflated
    // straight into its place and unfiltered against the row above it there.
    bool DecodeRgba8Rows(uint32_t width, uint32_t height, uint8_t* out, size_t stride)
    {
        const uint32_t rowBytes = width * 4;
        previous_.assign(rowBytes, 0);
        const uint8_t* above = previous_.data();
        // After each row, above moves to the row just written in the output. That row holds
        // unfiltered bytes, so no separate copy is kept. The first row is filtered against the
        // zeroed previous_.
        for (uint32_t y = 0; y < height; ++y, above = out, out += stride) {
            uint8_t filter = 0;
            // The filter byte is read on its own so that the row's bytes go straight to out
            // without a staging buffer.
            if (!inflater_.Read(&filter, 1) || !inflater_.Read(out, rowBytes) ||
                !UnfilterRow(filter, out, above, rowBytes, 4))
                return false;
        }
        return true;
    }

    bool DecodePass(const Pass& p, uint32_t width, uint32_t height, uint8_t* out, size_t stride)
    {
        // An empty pass, such as in an image narrower than the pass origin, reads no bytes,
        // because the stream holds no rows for it.
        const uint32_t w = PassSize(width, p.x0, p.dx), h = PassSize(height, p.y0, p.dy);
        if (!w || !h)
            return true;
        const int bits = format_.BitsPerPixel();
        const uint32_t rowBytes = uint32_t(RowBytes(w, bits));
        // Filters compare a byte with the one a whole pixel earlier, or with the previous byte
        // when a pixel is smaller than one byte.
        const uint32_t bpp = bits >= 8 ? uint32_t(bits / 8) : 1;
        // Each row keeps its filter byte in front.
        current_.resize(size_t(rowBytes) + 1);
        // Zeroed at every pass, because each pass's first row is filtered against zeros.
        previous_.assign(size_t(rowBytes) + 1, 0);
        for (uint32_t y = 0; y < h; ++y) {
            if (!inflater_.Read(current_.data(), rowBytes + 1) ||
                !UnfilterRow(current_[0], current_.data() + 1, previous_.data() + 1, rowBytes, bpp))
                return false;
            // Pass row y is image row y0 + y * dy. For the third Adam7 pass (0, 4, 4, 8), pass row
            // 1 goes to image row 12, with its pixels at columns 0, 4, 8 and so on.
            uint8_t* target = out + size_t(p.y0 + y * p.dy) * stride + size_t(p.x0) * 4;
            for (uint32_t x = 0; x < w; ++x, target += size_t(p.dx) * 4)
                ConvertPixel(format_, transparency_, current_.data() + 1, x, target);
            // The unfiltered row becomes the row above for the next one; the next Read overwrites
            // all of current_.
            current_.swap(previous_);
        }
        return true;
    }

    // References into the owning ApngDecoder's fields, which hold the parsed values by the time
    // Decode runs.
    const ImageFormat& format_;
    const Transparency& transparency_;
    Inflater inflater_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> previous_;
};

struct FreeBlock
{
    // Frees with free because the block comes from malloc and is handed out as raw memory.
    void operator()(unsigned char* block) const { free(block); }
};
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// DefaultImage sizes the block for the default image only; EveryFrame adds each frame that has its
// own data, plus the directory.
enum class ApngPart
{
    DefaultImage,
    EveryFrame,
};

}  // namespace

class ApngDecoder
{
public:
    ApngDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Every chunk up to IEND with its checks; the compressed data of the
    // default image and of each frame is gathered, nothing is inflated yet.
    bool ParseApngChunks()
    {
        if (!IsPngSignature(data_, int(size_)))
            return Fail("not PNG");
        // pos never exceeds size_, so size_ - pos is the number of bytes left and cannot wrap.
        size_t pos = sizeof kSignature;
        for (bool first = true;; first = false) {
            if (size_ - pos < 8)
                return Fail("outofdata");
            uint32_t length = Be32(data_ + pos), type = Be32(data_ + pos + 4);
            pos += 8;
            // The length is compared with what is left rather than added to pos, so a huge length
            // cannot wrap. The 4 further bytes are the CRC, which is stepped over.
            if (length > size_ - pos || size_ - pos - length < 4)
                return Fail("outofdata");
            const uint8_t* chunk = data_ + pos;
            pos += size_t(length) + 4;
            if (first && type != kIHDR)
                return Fail("first not IHDR");
            // Nothing after IEND is read.
            if (type == kIEND)
                return Finish();
            // remaining counts the bytes after this chunk; it bounds the frame count an acTL may
            // announce.
            if (!Chunk(type, chunk, length, size_ - pos))
                return false;
        }
    }

    // Parses, then sizes the one block for the default image and, for every
    // frame, each frame with data of its own and the directory: what
    // LoadApngFrames makes. The picture limit, checked at IHDR and acTL,
    // keeps it far below what a size_t holds.
    bool ParseWithinBlock(ApngPart part)
    {
        if (!ParseApngChunks())
            return false;
        // A still PNG gets no directory, even for EveryFrame.
        directory_ = part == ApngPart::EveryFrame && !frames_.empty();
        // Example: a 10 x 10 image whose frame 0 is the default image and whose frames 1 and 2 are
        // 5 x 5 gives 400 + 100 + 100 = 600 pixel bytes, followed by the header and three records.
        uint64_t pixelBytes = uint64_t(format_.width) * format_.height * 4;
        for (const ApngFrameInfo& frame : frames_)
            if (directory_ && frame.compressed.Length())
                pixelBytes += uint64_t(frame.record.width) * frame.record.height * 4;
        // Four bytes a pixel leave the directory on a multiple of 4.
        const uint64_t total =
            pixelBytes + (directory_ ? sizeof(ApngDirectoryHeader) + frames_.size() * sizeof(ApngFrameRecord) : 0);
        // pixelBytes_ is where the directory will start inside the block.
        pixelBytes_ = size_t(pixelBytes);
        blockBytes_ = size_t(total);
        return true;
    }

    PictureShape Shape() const
    {
        // A still PNG counts as one frame.
        return {format_.width, format_.height, frames_.empty() ? 1u : uint32_t(frames_.size())};
    }

    // Parses, then decodes the default image and each frame with data of its
    // own, as 8-bit RGBA straight into one block that is sized for them and,
    // when there are frames, the directory.
    bool DecodeApng(uint32_t* width, uint32_t* height)
    {
        if (!ParseWithinBlock(ApngPart::EveryFrame))
            return false;
        // block_ frees this on any failure below. No frame has zero area, since fcTL refuses zero
        // sizes.
        block_.reset(static_cast<unsigned char*>(malloc(blockBytes_)));
        if (!block_)
            return Fail("outofmem");
        // Catches a failed growth of the row vectors inside ImageDecoder.
        try {
            if (!DecodePixels())
                return false;
        } catch (const std::bad_alloc&) {
            return Fail("outofmem");
        }
        *width = format_.width;
        *height = format_.height;
        return true;
    }

    // Hands the block over; with frames, after writing the directory behind
    // the pixels and its offset to *directoryOffset.
    unsigned char* PackApngDirectory(uint32_t* directoryOffset)
    {
        if (directory_) {
            unsigned char* at = block_.get() + pixelBytes_;
            const ApngDirectoryHeader header = {kApngDirectoryMagic, uint32_t(frames_.size()),
                                                frames_[0].compressed.Length() ? 0u : 1u, playCount_};
            memcpy(at, &header, sizeof header);
            at += sizeof header;
            // The records follow the header back to back, in frame order, one for every frame
            // including frame 0.
            for (const ApngFrameInfo& frame : frames_)
                at = static_cast<unsigned char*>(memcpy(at, &frame.record, sizeof frame.record)) + sizeof frame.record;
            *directoryOffset = uint32_t(pixelBytes_);
        }
        // From here the caller owns the block and frees it with free.
        return block_.release();
    }

    bool HasDirectory() const { return directory_; }

    uint32_t Width() const { return format_.width; }
    uint32_t Height() const { return format_.height; }
    uint32_t FrameCount() const { return uint32_t(frames_.size()); }
    uint32_t PlayCount() const { return playCount_; }
    const ApngFrameRecord& Record(uint32_t index) const { return frames_[index].record; }
    bool DefaultIsFrame() const { return !frames_.empty() && !frames_[0].compressed.Length(); }

    bool DecodeDefaultImage(uint8_t* out, size_t stride)
    {
        return DecodeImage(compressed_, format_.width, format_.height, out, stride);
    }

    // A frame without data of its own is the default image: only the first
    // one can be, and only where it covers the whole image.
    bool DecodeFrame(uint32_t index, uint8_t* out, size_t stride)
    {
        const ApngFrameInfo& frame = frames_[index];
        const ApngFrameRecord& r = frame.record;
        if (frame.compressed.Length())
            return DecodeImage(frame.compressed, r.width, r.height, out, stride);
        // An fcTL before IDAT is already checked to cover the image, but a first frame whose fcTL
        // came after IDAT and has no fdAT is refused here.
        if (index != 0 || r.x_offset || r.y_offset || r.width != format_.width || r.height != format_.height)
            return Fail("missing fdAT");
        return DecodeDefaultImage(out, stride);
    }

private:
    // Turns a failed allocation in the row buffers into an ordinary failure.
    bool DecodeImage(const Gather& compressed, uint32_t width, uint32_t height, uint8_t* out, size_t stride)
    {
        try {
            return images_.Decode(compressed, width, height, out, stride);
        } catch (const std::bad_alloc&) {
            return Fail("outofmem");
        }
    }

    bool DecodePixels()
    {
        unsigned char* at = block_.get();
        // The default image comes first, as packed rows of width * 4 bytes. Each frame with data
        // follows in order, packed at its own width.
        if (!images_.Decode(compressed_, format_.width, format_.height, at, size_t(format_.width) * 4))
            return false;
        at += size_t(format_.width) * format_.height * 4;
        for (const ApngFrameInfo& frame : frames_) {
            // Frames without data of their own take no space; through defaultIsFrame, readers
            // learn that frame 0 reuses the default image.
            if (!directory_ || !frame.compressed.Length())
                continue;
            const ApngFrameRecord& r = frame.record;
            if (!images_.Decode(frame.compressed, r.width, r.height, at, size_t(r.width) * 4))
                return false;
            at += size_t(r.width) * r.height * 4;
        }
        return true;
    }

    bool Chunk(uint32_t type, const uint8_t* d, uint32_t length, size_t remaining)
    {
        switch (type) {
        case kIHDR:
            return Header(d, length);
        case kPLTE:
            return Palette(d, length);
        case kTRNS:
            return TransparencyChunk(d, length);
        case kIDAT:
            return ImageData(d, length);
        case kACTL:
            return AnimationControl(d, length, remaining);
        case kFCTL:
            return FrameControl(d, length);
        case kFDAT:
            return FrameData(d, length);
        default:
            // In PNG, bit 5 of the first type byte (a lowercase first letter) marks an ancillary
            // chunk. An unknown critical chunk stops the decode.
            if (type & 0x20000000)
                return true;  // ancillary: skipped
            for (int i = 0; i < 4; ++i)
                t_unknownChunk[i] = char(type >> (24 - 8 * i));
            return Fail(t_unknownChunk);
        }
    }

    bool Header(const uint8_t* d, uint32_t length)
    {
        // A nonzero width marks an IHDR already seen, since zero widths are refused below.
        if (format_.width)
            return Fail("multiple IHDR");
        if (length != 13)
            return Fail("bad IHDR len");
        format_.width = Be32(d);
        format_.height = Be32(d + 4);
        format_.depth = d[8];
        format_.colourType = d[9];
        if (!format_.width || !format_.height)
            return Fail("0-pixel image");
        // Width and height are bounded here, before any pixel count is derived from them.
        if (!IsWithinPictureLimit({format_.width, format_.height, 1}))
            return Fail("too large");
        uint8_t depth = format_.depth, colour = format_.colourType;
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
            return Fail("1/2/4/8/16-bit only");
        if (colour > 6 || colour == 1 || colour == 5)
            return Fail("bad ctype");
        // 16-bit palettes are refused, and depths below 8 are allowed only for grey and palette,
        // so colour type 2 at depth 4 fails.
        if ((colour == 3 && depth == 16) || (colour != 0 && colour != 3 && depth < 8))
            return Fail("bad ctype");
        if (d[10])
            return Fail("bad comp method");
        if (d[11])
            return Fail("bad filter method");
        if (d[12] > 1)
            return Fail("bad interlace method");
        // Interlace method 1 is Adam7.
        format_.interlaced = d[12] == 1;
        return true;
    }

    bool Palette(const uint8_t* d, uint32_t length)
    {
        // Up to 256 entries of 3 bytes each, so 768 bytes at most.
        if (length > 256 * 3 || length % 3)
            return Fail("invalid PLTE");
        transparency_.paletteCount = length / 3;
        for (uint32_t i = 0; i < transparency_.paletteCount; ++i) {
            memcpy(transparency_.palette[i], d + i * 3, 3);
            // Each entry is opaque until a tRNS lowers its alpha, and tRNS is accepted only after
            // PLTE.
            transparency_.palette[i][3] = 255;
        }
        return true;
    }

    bool TransparencyChunk(const uint8_t* d, uint32_t length)
    {
        if (sawImageData_)
            return Fail("tRNS after IDAT");
        switch (format_.colourType) {
        case 3:
            if (!transparency_.paletteCount)
                return Fail("tRNS before PLTE");
            // tRNS may cover fewer entries than the palette has; the rest keep alpha 255.
            if (length > transparency_.paletteCount)
                return Fail("bad tRNS len");
            for (uint32_t i = 0; i < length; ++i)
                transparency_.palette[i][3] = d[i];
            return true;
        case 0:
        case 2: {
            // Grey takes one 16-bit key sample and RGB three, so the valid lengths are 2 and 6.
            uint32_t samples = format_.colourType == 0 ? 1 : 3;
            if (length != samples * 2)
                return Fail("bad tRNS len");
            transparency_.hasKey = true;
            for (uint32_t i = 0; i < samples; ++i)
                transparency_.key[i] = Be16(d + 2 * i);
            return true;
        }
        // Colour types 4 and 6 already carry alpha.
        default:
            return Fail("tRNS with alpha");
        }
    }

    bool ImageData(const uint8_t* d, uint32_t length)
    {
        // A palette image needs PLTE before its data, so that ConvertPixel has entries to copy.
        if (format_.colourType == 3 && !transparency_.paletteCount)
            return Fail("no PLTE");
        // Sequence numbers only rise, so this also refuses a second fcTL before IDAT.
        if (lastSequence_ != 0)
            return Fail("invalid sequence number for IDAT");
        sawImageData_ = true;
        // Consecutive IDAT chunks join, piece by piece, into one stream.
        return compressed_.Append(d, length);
    }

    bool AnimationControl(const uint8_t* d, uint32_t length, size_t remaining)
    {
        if (sawImageData_)
            return Fail("acTL after IDAT");
        if (sawAnimationControl_)
            return Fail("duplicate acTL");
        if (length != 8)
            return Fail("invalid acTL");
        // With 380 bytes after this chunk, at most 380 / 38 = 10 frames can be announced.
        uint32_t count = Be32(d);
        if (count == 0)
            return Fail("acTL with 0 frames");
        // Every announced frame needs its own fcTL chunk in what follows.
        if (count > remaining / kFcTLChunkBytes)
            return Fail("too many frames");
        if (!IsWithinPictureLimit({format_.width, format_.height, count}))
            return Fail("too large");
        try {
            // All records are made now, and each fcTL fills the next one in turn.
            frames_ = std::vector<ApngFrameInfo>(count);
        } catch (const std::bad_alloc&) {
            return Fail("outofmem");
        }
        // Kept as read and copied into the directory.
        playCount_ = Be32(d + 4);
        sawAnimationControl_ = true;
        return true;
    }

    // One counter runs from 0 across fcTL and fdAT chunks, and each needs the next number. fcTL 0,
    // IDAT, fcTL 1, fdAT 2 passes; a skipped or repeated number fails.
    bool Sequence(uint32_t sequence)
    {
        if (sequence != expectedSequence_)
            return Fail("invalid sequence number");
        lastSequence_ = sequence;
        expectedSequence_ = sequence + 1;
        return true;
    }

    bool FrameControl(const uint8_t* d, uint32_t length)
    {
        if (!sawAnimationControl_)
            return Fail("fcTL before acTL");
        if (frameIndex_ >= frames_.size())
            return Fail("too many frames");
        if (length != 26)
            return Fail("invalid fcTL");
        if (!Sequence(Be32(d)))
            return false;
        ApngFrameRecord& r = frames_[frameIndex_].record;
        // The bytes follow the APNG layout: sequence at 0, then width, height, x and y offsets,
        // delay numerator and denominator, and the dispose and blend ops. The padding is zeroed.
        r = ApngFrameRecord{Be32(d + 4),  Be32(d + 8), Be32(d + 12), Be32(d + 16), Be16(d + 20),
                            Be16(d + 22), d[24],       d[25],        {0, 0}};
        // Zero sizes are refused first. The bounds test then rejects, for example, a frame 40 wide
        // at x_offset 70 in a 100-wide image, since 70 > 100 - 40.
        if (!r.width)
            return Fail("zero width in fcTL");
        if (!r.height)
            return Fail("zero height in fcTL");
        // Written so that no sum can wrap past the image size.
        if (r.width > format_.width || r.x_offset > format_.width - r.width || r.height > format_.height ||
            r.y_offset > format_.height - r.height)
            return Fail("fcTL out of image bounds");
        // An fcTL before any IDAT describes the default image itself, so it must cover that image
        // exactly.
        if (!sawImageData_) {
            if (r.x_offset)
                return Fail("invalid x_offset in fcTL for default image");
            if (r.y_offset)
                return Fail("invalid y_offset in fcTL for default image");
            if (r.width != format_.width)
                return Fail("invalid width in fcTL for default image");
            if (r.height != format_.height)
                return Fail("invalid height in fcTL for default image");
        }
        // In APNG numbering, dispose op 2 restores the previous frame and 1 clears to background.
        // The first frame has nothing before it, so it clears instead.
        if (frameIndex_ == 0 && r.dispose_op == 2)
            r.dispose_op = 1;
        // frameIndex_ now points past the frame just filled; fdAT chunks attach to frameIndex_ -
        // 1.
        ++frameIndex_;
        return true;
    }

    bool FrameData(const uint8_t* d, uint32_t length)
    {
        if (frameIndex_ == 0)
            return Fail("missing fcTL");
        // The first 4 bytes are the sequence number; the rest is compressed data continuing the
        // frame of the latest fcTL.
        if (length < 4)
            return Fail("invalid fdAT");
        if (!Sequence(Be32(d)))
            return false;
        return frames_[frameIndex_ - 1].compressed.Append(d + 4, length - 4);
    }

    bool Finish()
    {
        if (!sawImageData_)
            return Fail("no IDAT");
        // Every frame that acTL announced needs its fcTL before IEND.
        if (frameIndex_ != frames_.size())
            return Fail("missing fcTL chunks");
        return true;
    }

    // The file bytes are not copied. Gathered pieces point into them, so they must stay valid
    // until decoding is done.
    const uint8_t* data_;
    size_t size_;
    ImageFormat format_;
    Transparency transparency_;
    Gather compressed_;
    std::vector<ApngFrameInfo> frames_;
    // Declared after format_ and transparency_, so those members exist when its references bind.
    ImageDecoder images_{format_, transparency_};
    Block block_;
    size_t pixelBytes_ = 0;
    size_t blockBytes_ = 0;
    bool directory_ = false;
    uint32_t playCount_ = 0;
    // Index of the next record an fcTL fills.
    size_t frameIndex_ = 0;
    uint32_t expectedSequence_ = 0;
    uint32_t lastSequence_ = 0;
    // Set by the first IDAT; it separates the default image's fcTL and tRNS and acTL placement
    // from what follows.
    bool sawImageData_ = false;
    bool sawAnimationControl_ = false;
};

bool IsPngSignature(const unsigned char* data, int size)
{
    return data && size >= int(sizeof kSignature) && memcmp(data, kSignature, sizeof kSignature) == 0;
}

const char* ApngFailureReason() { return t_failure; }

const ApngDirectoryHeader* CheckApngDirectory(const unsigned char* block, uint32_t directoryOffset)
{
    uint32_t magic = 0;
    // The magic is read byte-wise with memcpy before the block is viewed as a header.
    memcpy(&magic, block + directoryOffset, sizeof magic);
    if (magic != kApngDirectoryMagic) {
        fputs("invalid apng directory\n", stderr);
        // The comma operator records the reason and then yields null.
        return Fail("invalid apng directory"), nullptr;
    }
    return reinterpret_cast<const ApngDirectoryHeader*>(block + directoryOffset);
}

ApngFrameReader::ApngFrameReader() = default;
ApngFrameReader::~ApngFrameReader() = default;

bool ApngFrameReader::Open(const unsigned char* data, int size)
{
    // Cleared first, so a failed Open leaves no decoder; the other members must not be called
    // until an Open succeeds.
    m_decoder.reset();
    if (size < 0)
        return Fail("outofdata");
    // Only parsed here. Each frame is inflated when DecodeFrame asks for it, so data must outlive
    // the reader.
    auto decoder = std::make_unique<ApngDecoder>(data, size_t(size));
    if (!decoder->ParseWithinBlock(ApngPart::EveryFrame))
        return false;
    m_decoder = std::move(decoder);
    return true;
}

uint32_t ApngFrameReader::Width() const { return m_decoder->Width(); }
uint32_t ApngFrameReader::Height() const { return m_decoder->Height(); }
uint32_t ApngFrameReader::FrameCount() const { return m_decoder->FrameCount(); }
uint32_t ApngFrameReader::PlayCount() const { return m_decoder->PlayCount(); }
const ApngFrameRecord& ApngFrameReader::Frame(uint32_t index) const { return m_decoder->Record(index); }
bool ApngFrameReader::DefaultIsFrame() const { return m_decoder->DefaultIsFrame(); }

bool ApngFrameReader::DecodeDefaultImage(unsigned char* out, size_t stride)
{
    return m_decoder->DecodeDefaultImage(out, stride);
}

bool ApngFrameReader::DecodeFrame(uint32_t index, unsigned char* out, size_t stride)
{
    return m_decoder->DecodeFrame(index, out, stride);
}

bool ReadPngShape(const unsigned char* data, int size, PictureShape* shape)
{
    if (size < 0)
        return Fail("outofdata");
    ApngDecoder decoder(data, size_t(size));
    // The whole file is parsed, so a malformed later chunk fails even when only the shape is
    // wanted; nothing is inflated.
    if (!decoder.ParseWithinBlock(ApngPart::EveryFrame))
        return false;
    *shape = decoder.Shape();
    return true;
}

unsigned char* LoadPngDefaultImage(const unsigned char* data, int size, int* width, int* height)
{
    // The lambda receives the place that supplies memory for the pixels and decodes the default
    // image into it.
    return DecodeIntoNewMemory(
        [&](const PicturePlace& place) { return DecodePngDefaultImageInto(data, size, place, width, height); });
}

bool DecodePngDefaultImageInto(const unsigned char* data, int size, const PicturePlace& place, int* width, int* height)
{
    if (size < 0)
        return Fail("outofdata");
    ApngDecoder decoder(data, size_t(size));
    // Only the default image is decoded; frame chunks are parsed and checked but never inflated.
    if (!decoder.ParseWithinBlock(ApngPart::DefaultImage))
        return false;
    // Within the picture limit: both lengths fit an int.
    const int w = int(decoder.Width());
    const int h = int(decoder.Height());
    // The place supplies memory for w x h pixels, with rows packed at w * 4 bytes; a null result
    // counts as out of memory.
    unsigned char* const pixels = place(w, h);
    if (!pixels)
        return Fail("outofmem");
    if (!decoder.DecodeDefaultImage(pixels, size_t(w) * 4))
        return false;
    *width = w;
    *height = h;
    return true;
}

unsigned char* LoadApngFrames(const unsigned char* data, int size, const ApngFrameRecord** frames, int* width,
                              int* height, int* frameCount, int* playCount, bool* separateDefault)
{
    if (size < 0)
        return Fail("outofdata"), nullptr;
    ApngDecoder decoder(data, size_t(size));
    uint32_t w = 0, h = 0, offset = 0;
    if (!decoder.DecodeApng(&w, &h))
        return nullptr;
    // The block is owned again at once, so an early return below frees it.
    Block block(decoder.PackApngDirectory(&offset));
    *width = int(w);
    *height = int(h);
    // For a still PNG the block holds just the default image, and frameCount, playCount and
    // separateDefault are left as they were.
    if (!decoder.HasDirectory()) {
        *frames = nullptr;
        return block.release();
    }
    const ApngDirectoryHeader* header = CheckApngDirectory(block.get(), offset);
    if (!header)
        return nullptr;
    *frames = reinterpret_cast<const ApngFrameRecord*>(header + 1);
    *frameCount = int(header->frameCount);
    *playCount = int(header->playCount);
    *separateDefault = header->defaultIsFrame == 0;
    return block.release();
}

}  // namespace CalUI
