#include "core/GifDecoder.h"

#include "core/PictureLimit.h"

#include <algorithm>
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

using Rgba = uint32_t;  // R, G, B, A in memory order (or B, G, R, A); 0 for "not drawn"

// How the composer writes a palette's colours.
struct ColourForm
{
    bool bgra = false;  // B, G, R, A in memory order: premultiplied, as every colour is opaque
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

// Turns one picture's codes into palette indices, or straight into their
// colours where every index draws, as many at a time as the caller asks for.
// A code the table cannot have yet ends the picture.
//
// A code's string is kept as a chain of pieces of up to kPieceLength indices
// (or colours): its own last piece, and the code whose string comes before
// that piece, whose pieces are all whole. A string is written a piece at a
// time, from its end back, rather than an index at a time.
class LzwDecoder
{
public:
    // What a read may write past the count it is asked for.
    static constexpr size_t kSlack = 8;

    // `colours` (each index's colour) for ReadColours; null for Read.
    void Start(const std::vector<uint8_t>& codes, int minCodeSize, const Rgba* colours)
    {
        reader_ = CodeReader(codes.data(), codes.size());
        minCodeSize_ = minCodeSize;
        clear_ = 1u << minCodeSize;
        colours_ = colours;
        for (uint32_t i = 0; i < clear_; ++i) {
            before_[i] = kNoCode;
            piece_[i][0] = first_[i] = uint8_t(i);
            if (colours_)
                colourPiece_[i][0] = colours_[i];
            pieceLength_[i] = 1;
            length_[i] = 1;
        }
        Reset();
        ended_ = false;
        pendingAt_ = pendingEnd_ = 0;
    }

    // Fills `out` with up to `count` indices (or their colours); fewer when
    // the picture ends. `out` has kSlack more of room past `count`.
    size_t Read(uint8_t* out, size_t count) { return ReadInto(out, count); }
    size_t ReadColours(Rgba* out, size_t count) { return ReadInto(out, count); }

private:
    static constexpr size_t kPieceLength = 8;
    static constexpr uint16_t kNoCode = 0xFFFF;

    void Reset()
    {
        width_ = minCodeSize_ + 1;
        next_ = clear_ + 2;
        previous_ = -1;
    }

    template <class Out>
    size_t ReadInto(Out* out, size_t count)
    {
        size_t written = TakePending(out, count);
        uint32_t code = 0;
        while (written < count && !ended_) {
            if (!reader_.Next(width_, code) || !Accept(code))
                ended_ = true;
            else if (code != clear_)
                written += Emit(code, out + written, count - written);
        }
        return written;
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
            Learn(uint32_t(previous_), code < next_ ? first_[code] : first_[previous_]);
            ++next_;
            if (next_ == (1u << width_) && width_ < kMaxCodeBits)
                ++width_;
        }
        previous_ = int(code);
        return true;
    }

    // The next code: the previous one's string and one index more.
    void Learn(uint32_t previous, uint8_t index)
    {
        const uint8_t length = pieceLength_[previous];
        const bool whole = length == kPieceLength;
        const uint8_t at = whole ? 0 : length;
        if (!whole) {
            memcpy(piece_[next_], piece_[previous], sizeof piece_[next_]);
            if (colours_)
                memcpy(colourPiece_[next_], colourPiece_[previous], sizeof colourPiece_[next_]);
        }
        piece_[next_][at] = index;
        if (colours_)
            colourPiece_[next_][at] = colours_[index];
        pieceLength_[next_] = uint8_t(at + 1);
        before_[next_] = whole ? uint16_t(previous) : before_[previous];
        first_[next_] = first_[previous];
        length_[next_] = uint16_t(length_[previous] + 1);
    }

    const uint8_t* PieceOf(uint32_t code, const uint8_t*) const { return piece_[code]; }
    const Rgba* PieceOf(uint32_t code, const Rgba*) const { return colourPiece_[code]; }
    uint8_t* Pending(const uint8_t*) { return pending_; }
    Rgba* Pending(const Rgba*) { return pendingColours_; }

    // Straight into place when the string fits, else through the pending
    // string. The last piece is written whole: its part past the string is
    // room that the next string writes over.
    template <class Out>
    size_t Emit(uint32_t code, Out* out, size_t room)
    {
        const size_t length = length_[code];
        Out* target = length <= room ? out : Pending(out);
        size_t at = length - pieceLength_[code];
        memcpy(target + at, PieceOf(code, out), kPieceLength * sizeof(Out));
        for (code = before_[code]; code != kNoCode; code = before_[code]) {
            at -= kPieceLength;
            memcpy(target + at, PieceOf(code, out), kPieceLength * sizeof(Out));
        }
        if (target == out)
            return length;
        pendingAt_ = 0;
        pendingEnd_ = length;
        return TakePending(out, room);
    }

    template <class Out>
    size_t TakePending(Out* out, size_t count)
    {
        const size_t taken = std::min(count, pendingEnd_ - pendingAt_);
        memcpy(out, Pending(out) + pendingAt_, taken * sizeof(Out));
        pendingAt_ += taken;
        return taken;
    }

    CodeReader reader_{nullptr, 0};
    int minCodeSize_ = 0;
    uint32_t clear_ = 0;
    const Rgba* colours_ = nullptr;
    int width_ = 0;
    uint32_t next_ = 0;
    int previous_ = -1;
    bool ended_ = false;
    uint8_t piece_[kTableSize][kPieceLength] = {};
    Rgba colourPiece_[kTableSize][kPieceLength] = {};
    uint8_t pieceLength_[kTableSize] = {};
    uint16_t before_[kTableSize] = {};
    uint8_t first_[kTableSize] = {};
    uint16_t length_[kTableSize] = {};
    uint8_t pending_[kTableSize + kSlack] = {};
    Rgba pendingColours_[kTableSize + kSlack] = {};
    size_t pendingAt_ = 0;
    size_t pendingEnd_ = 0;
};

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

// The part of a frame that lies on the canvas.
struct Area
{
    int left, top, right, bottom;
    int Width() const { return right - left; }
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
    void StartCanvas(Rgba* canvas) const
    {
        std::fill(canvas, canvas + pixelCount_, BackgroundColour());
        Fill(OnCanvas(file_.frames.front()), canvas, 0);
    }

    // The frame at `index` over the canvas as the frame before it left it,
    // after that frame's disposal: the canvas is then the picture shown
    // while the frame plays.
    void Step(size_t index, Rgba* canvas)
    {
        if (index > 0)
            Dispose(file_.frames[index - 1], canvas);
        Draw(file_.frames[index], canvas);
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
    Area OnCanvas(const GifFrameInfo& frame) const
    {
        return {std::min(frame.left, file_.width), std::min(frame.top, file_.height),
                std::min(frame.left + frame.width, file_.width), std::min(frame.top + frame.height, file_.height)};
    }

    // Index 0 is what most encoders write when they mean no background at
    // all, so only another index paints one.
    Rgba BackgroundColour() const
    {
        const int index = file_.backgroundIndex;
        return index > 0 && index < file_.global.count ? ColourAt(file_.global.rgb + 3 * index, form_) : 0;
    }

    void Fill(const Area& area, Rgba* canvas, Rgba colour) const
    {
        for (int y = area.top; y < area.bottom; ++y)
            std::fill_n(canvas + size_t(y) * file_.width + area.left, area.Width(), colour);
    }

    // What lies under a frame that is to be undone once it has been shown.
    void SaveArea(const Area& area, const Rgba* canvas)
    {
        saved_.resize(size_t(area.Width()) * (area.bottom - area.top));
        Rgba* kept = saved_.data();
        for (int y = area.top; y < area.bottom; ++y, kept += area.Width())
            std::copy_n(canvas + size_t(y) * file_.width + area.left, area.Width(), kept);
    }

    void RestoreArea(const Area& area, Rgba* canvas) const
    {
        const Rgba* kept = saved_.data();
        for (int y = area.top; y < area.bottom; ++y, kept += area.Width())
            std::copy_n(kept, area.Width(), canvas + size_t(y) * file_.width + area.left);
    }

    void Dispose(const GifFrameInfo& frame, Rgba* canvas)
    {
        if (frame.control.disposal == GifDisposal::Background)
            Fill(OnCanvas(frame), canvas, 0);
        else if (frame.control.disposal == GifDisposal::Previous)
            RestoreArea(OnCanvas(frame), canvas);
    }

    // Indices past the palette and the transparent one draw nothing (0);
    // true when every index the frame's codes can name draws.
    bool FrameColours(const GifFrameInfo& frame, Rgba (&colours)[256]) const
    {
        std::fill(std::begin(colours), std::end(colours), 0);
        for (int i = 0; i < frame.palette.count; ++i)
            colours[i] = ColourAt(frame.palette.rgb + 3 * i, form_);
        if (frame.control.transparentIndex >= 0)
            colours[frame.control.transparentIndex] = 0;
        const auto named = colours + (size_t(1) << frame.minCodeSize);
        return std::find(colours, named, Rgba(0)) == named;
    }

    // One row's indices over the canvas; indices that draw nothing leave
    // what is there.
    static void DrawRow(const uint8_t* indices, size_t count, const Rgba (&colours)[256], Rgba* target)
    {
        for (size_t x = 0; x < count; ++x) {
            if (const Rgba colour = colours[indices[x]])
                target[x] = colour;
        }
    }

    void Draw(const GifFrameInfo& frame, Rgba* canvas)
    {
        const Area area = OnCanvas(frame);
        if (frame.control.disposal == GifDisposal::Previous)
            SaveArea(area, canvas);
        if (area.Width() <= 0 || area.bottom <= area.top)
            return;
        Rgba colours[256];
        const bool everyIndexDraws = FrameColours(frame, colours);

        JoinSubBlocks(frame.data, frame.dataSize, codes_);
        // Where every index draws, the codes give the row's colours straight.
        lzw_.Start(codes_, frame.minCodeSize, everyIndexDraws ? colours : nullptr);
        const size_t width = size_t(frame.width);
        if (everyIndexDraws)
            colourRow_.resize(width + LzwDecoder::kSlack);
        else
            row_.resize(width + LzwDecoder::kSlack);
        const std::vector<int> order = RowOrder(frame.height, frame.interlaced);
        // Rows after the last one that lands on the canvas need no decoding.
        size_t rows = order.size();
        while (rows > 0 && frame.top + order[rows - 1] >= file_.height)
            --rows;
        for (size_t i = 0; i < rows; ++i) {
            const size_t got =
                everyIndexDraws ? lzw_.ReadColours(colourRow_.data(), width) : lzw_.Read(row_.data(), width);
            const int y = frame.top + order[i];
            if (y < file_.height) {
                Rgba* target = canvas + size_t(y) * file_.width + frame.left;
                const size_t visible = std::min(got, size_t(area.Width()));
                if (everyIndexDraws)
                    std::copy_n(colourRow_.data(), visible, target);
                else
                    DrawRow(row_.data(), visible, colours, target);
            }
            if (got < width)
                break;
        }
    }

    const GifFile& file_;
    const size_t pixelCount_;
    ColourForm form_;
    LzwDecoder lzw_;
    std::vector<uint8_t> codes_;
    std::vector<uint8_t> row_;
    std::vector<Rgba> colourRow_;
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
    std::vector<Rgba> canvas;
    size_t next = 0;
    // A mask colour is drawn as any other and covers what is under it; it
    // becomes transparent only in the frame handed out, here.
    uint32_t mask = 0;
    std::vector<Rgba> masked;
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
    frames->canvas.resize(frames->composer->PixelCount());
    m_frames = std::move(frames);
    return true;
}

void GifFrameReader::GivePremultipliedFrames(uint32_t mask)
{
    m_frames->composer->SetColourForm({true});
    m_frames->mask = mask;
}

int GifFrameReader::Width() const { return m_frames->file.width; }
int GifFrameReader::Height() const { return m_frames->file.height; }
int GifFrameReader::FrameCount() const { return int(m_frames->file.frames.size()); }
int GifFrameReader::FrameDelay(int index) const { return m_frames->file.frames[size_t(index)].control.delayMs; }

const unsigned char* GifFrameReader::NextFrame()
{
    if (!m_frames || m_frames->next >= m_frames->file.frames.size())
        return nullptr;
    // The background in the colours asked for.
    if (m_frames->next == 0)
        m_frames->composer->StartCanvas(m_frames->canvas.data());
    m_frames->composer->Step(m_frames->next++, m_frames->canvas.data());
    const std::vector<Rgba>& canvas = m_frames->canvas;
    // 0 is no colour of a drawn pixel (each is opaque): no mask to apply.
    if (m_frames->mask == 0)
        return reinterpret_cast<const unsigned char*>(canvas.data());
    std::vector<Rgba>& shown = m_frames->masked;
    shown.resize(canvas.size());
    std::replace_copy(canvas.begin(), canvas.end(), shown.begin(), Rgba(m_frames->mask), Rgba(0));
    return reinterpret_cast<const unsigned char*>(shown.data());
}

}  // namespace CalUI
