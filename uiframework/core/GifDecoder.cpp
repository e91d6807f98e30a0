#include "core/GifDecoder.h"

#include "core/PictureLimit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace CalUI {

namespace {

enum class GifBlock : uint8_t
{
    Extension = 0x21,
    Image = 0x2C,
    Trailer = 0x3B,
};

enum class GifExtension : uint8_t
{
    GraphicControl = 0xF9,
};

// What happens to a frame's area before the next frame is drawn (values 4 to
// 7 are undefined and, like 0, leave the frame in place).
enum class GifDisposal : uint8_t
{
    Unspecified = 0,
    Keep = 1,
    Background = 2,
    Previous = 3,
};

constexpr size_t kSignatureBytes = 6;
constexpr size_t kScreenDescriptorBytes = kSignatureBytes + 7;
constexpr size_t kImageDescriptorBytes = 9;
constexpr size_t kControlBlockBytes = 4;
constexpr uint8_t kHasPalette = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kHasTransparency = 0x01;
constexpr int kMaxCodeBits = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeBits;
// Palette indices are bytes: a wider first code size has nothing to name.
constexpr int kMaxMinCodeSize = 8;
constexpr int kDelayUnitMs = 10;

using Rgba = uint32_t;  // R, G, B, A in memory order (or B, G, R, A); 0 is clear

// How the composer writes a palette's colours.
struct ColourForm
{
    bool bgra = false;  // B, G, R, A in memory order: premultiplied, as every colour is opaque
    Rgba mask = 0;      // a colour drawn as any other but shown clear (0: none)
};

Rgba ColourAt(const uint8_t* rgb, const ColourForm& form)
{
    if (!form.bgra)
        return Rgba(rgb[0]) | Rgba(rgb[1]) << 8 | Rgba(rgb[2]) << 16 | Rgba(0xFF) << 24;
    return Rgba(rgb[2]) | Rgba(rgb[1]) << 8 | Rgba(rgb[0]) << 16 | Rgba(0xFF) << 24;
}

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    bool Has(size_t count) const { return size_t(end_ - at_) >= count; }
    const uint8_t* Position() const { return at_; }
    uint8_t U8() { return *at_++; }
    uint16_t Le16()
    {
        uint16_t value = uint16_t(at_[0] | at_[1] << 8);
        at_ += 2;
        return value;
    }
    const uint8_t* Take(size_t count)
    {
        const uint8_t* taken = at_;
        at_ += count;
        return taken;
    }
    // Past a chain of sub-blocks and its empty terminator; false, at the end
    // of the input, when the input ends first.
    bool SkipSubBlocks()
    {
        while (Has(1)) {
            const uint8_t length = U8();
            if (length == 0)
                return true;
            if (!Has(length))
                break;
            at_ += length;
        }
        at_ = end_;
        return false;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

struct Palette
{
    const uint8_t* rgb = nullptr;
    int count = 0;
};

// What a Graphic Control Extension says about the one image after it.
struct GraphicControl
{
    int delayMs = 0;
    GifDisposal disposal = GifDisposal::Unspecified;
    int transparentIndex = -1;
};

struct GifFrameInfo
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    Palette palette;
    GraphicControl control;
    int minCodeSize = 0;
    const uint8_t* data = nullptr;  // the picture's sub-blocks, cut short when the file is
    size_t dataSize = 0;
};

struct GifFile
{
    int width = 0;
    int height = 0;
    Palette global;
    int backgroundIndex = 0;
    std::vector<GifFrameInfo> frames;
};

bool ReadPalette(ByteReader& in, uint8_t flags, Palette& palette)
{
    const int count = 2 << (flags & 7);
    if (!in.Has(size_t(count) * 3))
        return false;
    palette = {in.Take(size_t(count) * 3), count};
    return true;
}

bool ReadScreen(ByteReader& in, GifFile& file)
{
    if (!in.Has(kScreenDescriptorBytes))
        return false;
    in.Take(kSignatureBytes);
    file.width = in.Le16();
    file.height = in.Le16();
    const uint8_t flags = in.U8();
    file.backgroundIndex = in.U8();
    in.U8();  // pixel aspect ratio
    if (file.width == 0 || file.height == 0)
        return false;
    return (flags & kHasPalette) == 0 || ReadPalette(in, flags, file.global);
}

bool ReadExtension(ByteReader& in, GraphicControl& control)
{
    if (!in.Has(1))
        return false;
    const auto label = GifExtension(in.U8());
    if (label == GifExtension::GraphicControl && in.Has(1 + kControlBlockBytes) &&
        *in.Position() == kControlBlockBytes) {
        in.U8();
        const uint8_t flags = in.U8();
        control.delayMs = in.Le16() * kDelayUnitMs;
        control.disposal = GifDisposal((flags >> 2) & 7);
        const uint8_t transparent = in.U8();
        control.transparentIndex = (flags & kHasTransparency) ? transparent : -1;
    }
    return in.SkipSubBlocks();
}

bool ReadImage(ByteReader& in, const GifFile& file, GifFrameInfo& frame)
{
    if (!in.Has(kImageDescriptorBytes))
        return false;
    frame.left = in.Le16();
    frame.top = in.Le16();
    frame.width = in.Le16();
    frame.height = in.Le16();
    const uint8_t flags = in.U8();
    frame.interlaced = (flags & kInterlaced) != 0;
    frame.palette = file.global;
    if ((flags & kHasPalette) && !ReadPalette(in, flags, frame.palette))
        return false;
    if (frame.palette.count == 0 || !in.Has(1))
        return false;
    frame.minCodeSize = in.U8();
    if (frame.minCodeSize < 1 || frame.minCodeSize > kMaxMinCodeSize)
        return false;
    frame.data = in.Position();
    in.SkipSubBlocks();
    frame.dataSize = size_t(in.Position() - frame.data);
    return true;
}

// Every frame after the screen up to the limit, the trailer or the first
// fault, each handed to `take`; gives their number. Nothing is decoded.
template <class TakeFrame>
size_t WalkFrames(ByteReader& in, const GifFile& file, size_t frameLimit, TakeFrame take)
{
    size_t count = 0;
    GraphicControl control;
    while (count < frameLimit && in.Has(1)) {
        const auto block = GifBlock(in.U8());
        if (block == GifBlock::Extension) {
            if (!ReadExtension(in, control))
                break;
        } else if (block == GifBlock::Image) {
            GifFrameInfo frame;
            if (!ReadImage(in, file, frame))
                break;
            // A control block covers only the image right after it.
            frame.control = control;
            control = GraphicControl();
            take(frame);
            ++count;
        } else {
            break;  // the trailer, or a block no GIF has
        }
    }
    return count;
}

// The screen and every frame up to the limit; false when not one frame is there.
bool ParseGif(const uint8_t* data, size_t size, size_t frameLimit, GifFile& file)
{
    ByteReader in(data, size);
    if (!ReadScreen(in, file))
        return false;
    WalkFrames(in, file, frameLimit, [&file](const GifFrameInfo& frame) { file.frames.push_back(frame); });
    return !file.frames.empty();
}

// The data bytes of a chain of sub-blocks, without their length bytes.
void JoinSubBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>& joined)
{
    joined.clear();
    size_t at = 0;
    while (at < size && data[at] != 0) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        joined.insert(joined.end(), data + at + 1, data + at + 1 + length);
        at += 1 + length;
    }
}

// Variable-length LZW codes, least significant bit first.
class CodeReader
{
public:
    CodeReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    bool Next(int width, uint32_t& code)
    {
        while (count_ < width) {
            if (at_ == end_)
                return false;
            bits_ |= uint32_t(*at_++) << count_;
            count_ += 8;
        }
        code = bits_ & ((1u << width) - 1);
        bits_ >>= width;
        count_ -= width;
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

// Turns one picture's codes into its pixels in one read: each pixel as
// `roots` gives its palette index (the index itself, or its colour). A code
// the table cannot have yet ends the picture.
//
// Every string but a single index's is one that the read has written
// already (the string of the code before, and the first index of what
// follows it): each code keeps where its string was last written, and the
// string is copied from there in one go.
class LzwDecoder
{
    static constexpr size_t kCopyBlock = 32;

public:
    // Up to `count` pixels into `out`; gives how many, fewer when the picture
    // ends first.
    template <class Out>
    size_t Read(const std::vector<uint8_t>& codes, int minCodeSize, const Out* roots, Out* out, size_t count)
    {
        CodeReader reader(codes.data(), codes.size());
        minCodeSize_ = minCodeSize;
        clear_ = 1u << minCodeSize;
        std::fill_n(length_, clear_, uint16_t(1));
        Reset();
        size_t written = 0;
        uint32_t code = 0;
        while (written < count && reader.Next(width_, code) && Accept(code)) {
            if (code != clear_)
                written += Emit(code, roots, out, written, count - written);
        }
        return written;
    }

private:
    void Reset()
    {
        width_ = minCodeSize_ + 1;
        next_ = clear_ + 2;
        previous_ = -1;
    }

    // Learns what the code teaches; false when the code ends the picture.
    bool Accept(uint32_t code)
    {
        if (code == clear_) {
            Reset();
            return true;
        }
        if (previous_ < 0) {
            previous_ = int(code);
            return code < clear_;
        }
        if (code > next_ || code == clear_ + 1)
            return false;
        if (next_ < kTableSize) {
            // The string of the code before, just written, and the first
            // index of this code's string, written right after it.
            place_[next_] = place_[previous_];
            length_[next_] = uint16_t(length_[previous_] + 1);
            ++next_;
            if (next_ == (1u << width_) && width_ < kMaxCodeBits)
                ++width_;
        }
        previous_ = int(code);
        return true;
    }

    // The code's string at `at`, as much of it as `room` takes; gives how
    // many pixels.
    template <class Out>
    size_t Emit(uint32_t code, const Out* roots, Out* out, size_t at, size_t room)
    {
        const size_t from = place_[code];
        place_[code] = at;
        if (code < clear_) {
            out[at] = roots[code];
            return 1;
        }
        const size_t length = std::min<size_t>(length_[code], room);
        // The code learned from the string just written reaches one past
        // it: its last index is its own first.
        const size_t apart = at - from;
        CopyBehind(out + from, out + at, std::min(length, apart));
        if (length > apart)
            out[at + apart] = out[from];
        return length;
    }

    // `count` pixels from `from` to `to`, all of them before `to`, in copies
    // of sizes the compiler writes inline (most strings being too short for
    // a call to the runtime's copy to pay): two that meet or overlap in the
    // middle, or blocks and a last one reaching back over the one before.
    template <class Out>
    static void CopyBehind(const Out* from, Out* to, size_t count)
    {
        const auto* source = reinterpret_cast<const unsigned char*>(from);
        auto* target = reinterpret_cast<unsigned char*>(to);
        const size_t bytes = count * sizeof(Out);
        if (bytes >= kCopyBlock) {
            for (size_t at = 0; at + kCopyBlock < bytes; at += kCopyBlock)
                memcpy(target + at, source + at, kCopyBlock);
            memcpy(target + bytes - kCopyBlock, source + bytes - kCopyBlock, kCopyBlock);
        } else if (bytes >= 16) {
            CopyEnds<16>(source, target, bytes);
        } else if (bytes >= 8) {
            CopyEnds<8>(source, target, bytes);
        } else if (bytes >= 4) {
            CopyEnds<4>(source, target, bytes);
        } else {
            for (size_t at = 0; at < bytes; ++at)
                target[at] = source[at];
        }
    }

    // `bytes` of at least `kBytes` and at most twice as many.
    template <size_t kBytes>
    static void CopyEnds(const unsigned char* source, unsigned char* target, size_t bytes)
    {
        memcpy(target, source, kBytes);
        memcpy(target + bytes - kBytes, source + bytes - kBytes, kBytes);
    }

    int minCodeSize_ = 0;
    uint32_t clear_ = 0;
    int width_ = 0;
    uint32_t next_ = 0;
    int previous_ = -1;
    size_t place_[kTableSize] = {};  // where each code's string was last written
    uint16_t length_[kTableSize] = {};
};

// Each palette index as itself, for reading indices.
constexpr std::array<uint8_t, 256> kIndices = [] {
    std::array<uint8_t, 256> indices{};
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i);
    return indices;
}();

// The order in which an interlaced picture sends its rows.
std::vector<int> RowOrder(int height, bool interlaced)
{
    struct Pass
    {
        int start, step;
    };
    static constexpr Pass kWhole[] = {{0, 1}};
    static constexpr Pass kInterlace[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    std::vector<int> rows;
    rows.reserve(size_t(height));
    for (const Pass& pass : interlaced ? std::span<const Pass>(kInterlace) : std::span<const Pass>(kWhole))
        for (int row = pass.start; row < height; row += pass.step)
            rows.push_back(row);
    return rows;
}

// A rectangle of the canvas, as the part of a frame that lies on it.
struct Area
{
    int left, top, right, bottom;
    int Width() const { return right - left; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

Area Intersect(const Area& a, const Area& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A frame's palette as the composer draws it.
struct FramePalette
{
    Rgba shown[256];       // each index's colour as drawn, the mask's clear
    bool draws[256];       // false past the palette and for the transparent index
    bool everyIndexDraws;  // of every index the frame's codes can name
};

// Lays the frames one by one over one canvas, each over what the ones
// before it left.
class GifComposer
{
public:
    explicit GifComposer(const GifFile& file) : file_(file), pixelCount_(size_t(file.width) * file.height) {}

    // Before the canvas starts.
    void SetColourForm(const ColourForm& form) { form_ = form; }

    size_t PixelCount() const { return pixelCount_; }

    // The background colour around the first frame; its own area starts
    // clear: the canvas before the first frame.
    void StartCanvas(Rgba* canvas) const { Underlay(0, Whole(), nullptr, canvas); }

    // The frame at `index` over the canvas as the frame before it left it,
    // after that frame's disposal: the canvas is then the picture shown
    // while the frame plays.
    void Step(size_t index, Rgba* canvas)
    {
        if (index > 0)
            Dispose(file_.frames[index - 1], Whole(), canvas);
        const GifFrameInfo& frame = file_.frames[index];
        Draw(frame, PaletteOf(frame), canvas);
    }

    // The picture Step gives for the frame at `index`, into `canvas`, where
    // `previous` holds the frame before it as this gave it (unused for the
    // first frame; it may be `canvas` itself). Only what the frame leaves
    // of the one before is copied from there: a frame that draws over its
    // whole canvas writes each pixel once.
    void StepOnto(size_t index, const Rgba* previous, Rgba* canvas)
    {
        const GifFrameInfo& frame = file_.frames[index];
        const FramePalette palette = PaletteOf(frame);
        // A frame that lets what is under it through, or that is undone
        // after it has shown, needs all that is under it first.
        if (!palette.everyIndexDraws || frame.control.disposal == GifDisposal::Previous) {
            Underlay(index, Whole(), previous, canvas);
            Draw(frame, palette, canvas);
            return;
        }
        for (const Area& part : Around(OnCanvas(frame)))
            Underlay(index, part, previous, canvas);
        const size_t decoded = Draw(frame, palette, canvas);
        if (decoded < size_t(frame.width) * size_t(frame.height))
            UnderlayUndrawn(index, decoded, previous, canvas);
    }

    // Every frame in one block; the delays, when asked for, in one array.
    unsigned char* Compose(int** delays)
    {
        const size_t frames = file_.frames.size();
        std::unique_ptr<Rgba, decltype(&free)> block(static_cast<Rgba*>(malloc(pixelCount_ * sizeof(Rgba) * frames)),
                                                     &free);
        std::unique_ptr<int, decltype(&free)> times(static_cast<int*>(malloc(sizeof(int) * frames)), &free);
        if (!block || !times)
            return nullptr;
        Rgba* canvas = block.get();
        StartCanvas(canvas);
        for (size_t i = 0; i < frames; ++i, canvas += pixelCount_) {
            if (i > 0)
                memcpy(canvas, canvas - pixelCount_, pixelCount_ * sizeof(Rgba));
            Step(i, canvas);
            times.get()[i] = file_.frames[i].control.delayMs;
        }
        if (delays)
            *delays = times.release();
        return reinterpret_cast<unsigned char*>(block.release());
    }

private:
    Area Whole() const { return {0, 0, file_.width, file_.height}; }

    Area OnCanvas(const GifFrameInfo& frame) const
    {
        return {std::min(frame.left, file_.width), std::min(frame.top, file_.height),
                std::min(frame.left + frame.width, file_.width), std::min(frame.top + frame.height, file_.height)};
    }

    // The canvas outside `area`: the bands above and below it, the strips
    // beside it.
    std::array<Area, 4> Around(const Area& area) const
    {
        return {{{0, 0, file_.width, area.top},
                 {0, area.bottom, file_.width, file_.height},
                 {0, area.top, area.left, area.bottom},
                 {area.right, area.top, file_.width, area.bottom}}};
    }

    template <class Pixel>
    Pixel* At(Pixel* canvas, int x, int y) const
    {
        return canvas + size_t(y) * file_.width + x;
    }

    Rgba Shown(Rgba colour) const { return colour == form_.mask ? 0 : colour; }

    // Index 0 is what most encoders write when they mean no background at
    // all, so only another index paints one.
    Rgba BackgroundColour() const
    {
        const int index = file_.backgroundIndex;
        return index > 0 && index < file_.global.count ? Shown(ColourAt(file_.global.rgb + 3 * index, form_)) : 0;
    }

    void Fill(const Area& area, Rgba* canvas, Rgba colour) const
    {
        if (area.IsEmpty())
            return;
        for (int y = area.top; y < area.bottom; ++y)
            std::fill_n(At(canvas, area.left, y), area.Width(), colour);
    }

    void Copy(const Area& area, const Rgba* from, Rgba* canvas) const
    {
        if (area.IsEmpty())
            return;
        for (int y = area.top; y < area.bottom; ++y)
            std::copy_n(At(from, area.left, y), area.Width(), At(canvas, area.left, y));
    }

    // What lies under a frame that is to be undone once it has been shown.
    void SaveArea(const Area& area, const Rgba* canvas)
    {
        saved_.resize(size_t(area.Width()) * (area.bottom - area.top));
        Rgba* kept = saved_.data();
        for (int y = area.top; y < area.bottom; ++y, kept += area.Width())
            std::copy_n(At(canvas, area.left, y), area.Width(), kept);
    }

    // What was saved of `area`, put back within `within`.
    void RestoreArea(const Area& area, const Area& within, Rgba* canvas) const
    {
        const Area part = Intersect(area, within);
        if (part.IsEmpty())
            return;
        const Rgba* kept = saved_.data() + size_t(part.top - area.top) * area.Width() + (part.left - area.left);
        for (int y = part.top; y < part.bottom; ++y, kept += area.Width())
            std::copy_n(kept, part.Width(), At(canvas, part.left, y));
    }

    // The frame's disposal, within `within` of the canvas.
    void Dispose(const GifFrameInfo& frame, const Area& within, Rgba* canvas) const
    {
        if (frame.control.disposal == GifDisposal::Background)
            Fill(Intersect(OnCanvas(frame), within), canvas, 0);
        else if (frame.control.disposal == GifDisposal::Previous)
            RestoreArea(OnCanvas(frame), within, canvas);
    }

    // What lies under the frame at `index` before it is drawn, within
    // `area`: the canvas before the first frame, or the frame before it (in
    // `previous`) after that frame's disposal.
    void Underlay(size_t index, const Area& area, const Rgba* previous, Rgba* canvas) const
    {
        if (index == 0) {
            Fill(area, canvas, BackgroundColour());
            Fill(Intersect(area, OnCanvas(file_.frames.front())), canvas, 0);
            return;
        }
        if (previous != canvas)
            Copy(area, previous, canvas);
        Dispose(file_.frames[index - 1], area, canvas);
    }

    // A picture whose codes end early leaves the rest of its area, from
    // `decoded` pixels in, as it was under it.
    void UnderlayUndrawn(size_t index, size_t decoded, const Rgba* previous, Rgba* canvas) const
    {
        const GifFrameInfo& frame = file_.frames[index];
        const Area area = OnCanvas(frame);
        const size_t width = size_t(frame.width);
        const size_t partRow = decoded / width;
        const std::vector<int> order = RowOrder(frame.height, frame.interlaced);
        for (size_t i = partRow; i < order.size(); ++i) {
            const int y = frame.top + order[i];
            if (y >= file_.height)
                continue;
            const int drawn = i == partRow ? int(std::min(decoded % width, size_t(area.Width()))) : 0;
            Underlay(index, {area.left + drawn, y, area.right, y + 1}, previous, canvas);
        }
    }

    // Indices past the palette and the transparent one draw nothing.
    FramePalette PaletteOf(const GifFrameInfo& frame) const
    {
        FramePalette palette{};
        for (int i = 0; i < frame.palette.count; ++i) {
            palette.shown[i] = Shown(ColourAt(frame.palette.rgb + 3 * i, form_));
            palette.draws[i] = true;
        }
        if (frame.control.transparentIndex >= 0)
            palette.draws[frame.control.transparentIndex] = false;
        const bool* const first = palette.draws;
        const bool* const named = first + (size_t(1) << frame.minCodeSize);
        palette.everyIndexDraws = std::find(first, named, false) == named;
        return palette;
    }

    // One row's indices over the canvas; indices that draw nothing leave
    // what is there.
    static void DrawIndices(const uint8_t* indices, size_t count, const FramePalette& palette, Rgba* target)
    {
        for (size_t x = 0; x < count; ++x) {
            if (palette.draws[indices[x]])
                target[x] = palette.shown[indices[x]];
        }
    }

    // Gives how many of the frame's pixels its codes gave, rows in the
    // order they came.
    size_t Draw(const GifFrameInfo& frame, const FramePalette& palette, Rgba* canvas)
    {
        const Area area = OnCanvas(frame);
        if (frame.control.disposal == GifDisposal::Previous)
            SaveArea(area, canvas);
        if (area.IsEmpty())
            return 0;
        JoinSubBlocks(frame.data, frame.dataSize, codes_);
        const size_t width = size_t(frame.width);
        const std::vector<int> order = RowOrder(frame.height, frame.interlaced);
        // Rows after the last one that lands on the canvas need no decoding.
        size_t rows = order.size();
        while (rows > 0 && frame.top + order[rows - 1] >= file_.height)
            --rows;
        // Rows as wide as the canvas, in order, lie one after the other: where
        // every index draws, the codes give their colours straight into place.
        if (palette.everyIndexDraws && !frame.interlaced && frame.left == 0 && frame.width == file_.width)
            return lzw_.Read(codes_, frame.minCodeSize, palette.shown, At(canvas, 0, area.top), width * rows);
        indices_.resize(width * rows);
        const size_t decoded = lzw_.Read(codes_, frame.minCodeSize, kIndices.data(), indices_.data(), indices_.size());
        for (size_t i = 0; i * width < decoded; ++i) {
            const int y = frame.top + order[i];
            if (y < file_.height)
                DrawIndices(indices_.data() + i * width, std::min({width, decoded - i * width, size_t(area.Width())}),
                            palette, At(canvas, area.left, y));
        }
        return decoded;
    }

    const GifFile& file_;
    const size_t pixelCount_;
    ColourForm form_;
    LzwDecoder lzw_;
    std::vector<uint8_t> codes_;
    std::vector<uint8_t> indices_;  // a frame's, where its colours do not go straight into place
    std::vector<Rgba> saved_;
};

// The file's screen and frames up to the limit, refused past the picture
// limit before anything is decoded.
bool ReadGif(const unsigned char* data, int size, size_t frameLimit, GifFile& file)
{
    PictureShape shape;
    return ReadGifShape(data, size, &shape) && IsWithinPictureLimit(shape) &&
           ParseGif(data, size_t(size), frameLimit, file);
}

}  // namespace

bool IsGifSignature(const unsigned char* data, int size)
{
    return data && size >= int(kSignatureBytes) && memcmp(data, "GIF8", 4) == 0 && (data[4] == '7' || data[4] == '9') &&
           data[5] == 'a';
}

bool ReadGifShape(const unsigned char* data, int size, PictureShape* shape)
{
    if (!IsGifSignature(data, size))
        return false;
    ByteReader in(data, size_t(size));
    GifFile file;
    if (!ReadScreen(in, file))
        return false;
    // A frame's codes are decoded row by row at its own width, so a frame
    // wider or taller than the canvas costs its whole area even though only
    // its part on the canvas is drawn (as viewers draw it).
    uint64_t frameAreas = 0;
    // Each frame takes at least ten bytes of an int-sized file: neither the
    // count nor the sum of areas below 2^32 wraps.
    const size_t frames = WalkFrames(in, file, SIZE_MAX, [&frameAreas](const GifFrameInfo& frame) {
        frameAreas += uint64_t(frame.width) * uint64_t(frame.height);
    });
    if (frames == 0)
        return false;
    *shape = {uint32_t(file.width), uint32_t(file.height), uint32_t(frames), frameAreas};
    return true;
}

unsigned char* LoadGifFrames(const unsigned char* data, int size, int** delays, int* width, int* height,
                             int* frameCount, int* loopCount)
{
    *loopCount = 0;
    GifFile file;
    if (!ReadGif(data, size, SIZE_MAX, file))
        return nullptr;
    auto composer = std::make_unique<GifComposer>(file);
    unsigned char* pixels = composer->Compose(delays);
    if (!pixels)
        return nullptr;
    *width = file.width;
    *height = file.height;
    *frameCount = int(file.frames.size());
    return pixels;
}

unsigned char* LoadGifFirstFrame(const unsigned char* data, int size, int* width, int* height)
{
    return DecodeIntoNewMemory(
        [&](const PicturePlace& place) { return DecodeGifFirstFrameInto(data, size, place, width, height); });
}

bool DecodeGifFirstFrameInto(const unsigned char* data, int size, const PicturePlace& place, int* width, int* height)
{
    GifFile file;
    if (!ReadGif(data, size, 1, file))
        return false;
    unsigned char* const pixels = place(file.width, file.height);
    if (!pixels)
        return false;
    // The canvas is the caller's memory, which holds R, G, B, A as an Rgba does.
    auto* canvas = reinterpret_cast<Rgba*>(pixels);
    const auto composer = std::make_unique<GifComposer>(file);
    composer->StartCanvas(canvas);
    composer->Step(0, canvas);
    *width = file.width;
    *height = file.height;
    return true;
}

struct GifFrameReader::Frames
{
    GifFile file;
    std::unique_ptr<GifComposer> composer;
    size_t next = 0;
    // Where the frame before went: what the next frame leaves of it is
    // taken from there.
    const Rgba* last = nullptr;
    std::vector<Rgba> canvas;  // NextFrame's, made at its first call
};

GifFrameReader::GifFrameReader() = default;
GifFrameReader::~GifFrameReader() = default;

bool GifFrameReader::Open(const unsigned char* data, int size)
{
    m_frames.reset();
    auto frames = std::make_unique<Frames>();
    if (!ReadGif(data, size, SIZE_MAX, frames->file))
        return false;
    frames->composer = std::make_unique<GifComposer>(frames->file);
    m_frames = std::move(frames);
    return true;
}

void GifFrameReader::GivePremultipliedFrames(uint32_t mask) { m_frames->composer->SetColourForm({true, mask}); }

int GifFrameReader::Width() const { return m_frames->file.width; }
int GifFrameReader::Height() const { return m_frames->file.height; }
int GifFrameReader::FrameCount() const { return int(m_frames->file.frames.size()); }
int GifFrameReader::FrameDelay(int index) const { return m_frames->file.frames[size_t(index)].control.delayMs; }

bool GifFrameReader::NextFrameInto(unsigned char* pixels)
{
    if (!m_frames || m_frames->next >= m_frames->file.frames.size())
        return false;
    // The caller's memory holds R, G, B, A (or B, G, R, A) as an Rgba does.
    auto* canvas = reinterpret_cast<Rgba*>(pixels);
    m_frames->composer->StepOnto(m_frames->next++, m_frames->last, canvas);
    m_frames->last = canvas;
    return true;
}

const unsigned char* GifFrameReader::NextFrame()
{
    if (!m_frames)
        return nullptr;
    std::vector<Rgba>& canvas = m_frames->canvas;
    canvas.resize(m_frames->composer->PixelCount());
    auto* pixels = reinterpret_cast<unsigned char*>(canvas.data());
    return NextFrameInto(pixels) ? pixels : nullptr;
}

}  // namespace CalUI
