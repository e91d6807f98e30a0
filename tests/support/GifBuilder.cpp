/*
 * Builds GIF89a files in memory. Frame appends each frame's optional control block, its image
 * descriptor, an optional local palette and the LZW-compressed index data to m_frames. Bytes then
 * puts the header, the four-entry global palette and a looping application block in front and ends
 * the file with the trailer. PictureData does the compression through CodeWriter, which packs
 * codes of growing width least significant bit first, and it cuts the result into sub-blocks.
 * Indices are masked to two bits to fit the four-colour palettes.
 */
#include "GifBuilder.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kPaletteSize = 4;
constexpr int kMinCodeSize = 2;
// With a minimum code size of 2 the clear code is 4 and the end code 5, so the first table entry
// gets code 6.
constexpr uint32_t kClearCode = 1u << kMinCodeSize;
constexpr uint32_t kEndCode = kClearCode + 1;
constexpr uint32_t kCodeLimit = 4095;  // a clear code comes before the table fills
// Codes never grow past 12 bits.
constexpr int kMaxCodeBits = 12;
constexpr size_t kSubBlockBytes = 255;

// GIF stores 16-bit fields low byte first: 300 becomes 0x2C, 0x01.
std::string Le16(int value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Codes of growing width, least significant bit first. The decoder learns
// each entry one code after the encoder, so the width grows one code later.
class CodeWriter
{
public:
    void Put(uint32_t code, uint32_t nextFree)
    {
        // nextFree is the code the next table entry will get. The width grows only once nextFree -
        // 1 no longer fits. Example: at 3 bits, nextFree 8 gives 7 < 8 and keeps 3 bits, while
        // nextFree 9 gives 8 >= 8 and moves to 4 bits.
        if (nextFree - 1 >= (1u << m_bits) && m_bits < kMaxCodeBits)
            ++m_bits;
        // m_acc holds m_pending bits that are not yet written, so each new code is placed just
        // above them.
        m_acc |= static_cast<uint64_t>(code) << m_pending;
        m_pending += m_bits;
        // Whole bytes leave from the low end, which leaves fewer than 8 bits after each Put. A
        // 12-bit code therefore always fits the 64-bit accumulator.
        while (m_pending >= 8) {
            packed.push_back(static_cast<char>(m_acc & 0xFF));
            m_acc >>= 8;
            m_pending -= 8;
        }
    }
    // Back to 3 bits, for use right after a clear code restarts the table.
    void ResetWidth() { m_bits = kMinCodeSize + 1; }
    void Flush()
    {
        // The last partial byte goes out with its unused high bits zero.
        if (m_pending > 0)
            packed.push_back(static_cast<char>(m_acc & 0xFF));
        m_acc = 0;
        m_pending = 0;
    }

    // Every code written so far, as bytes, before any sub-block framing.
    std::string packed;

private:
    uint64_t m_acc = 0;
    int m_pending = 0;
    int m_bits = kMinCodeSize + 1;
};

// Plain LZW as GIF decoders expect it.
std::string PictureData(const std::vector<uint8_t>& indices)
{
    CodeWriter out;
    // Maps a prefix code and a following index, packed as prefix << 8 | index, to the code of that
    // string. Codes below 4096 and indices below 4 keep each key distinct.
    std::unordered_map<uint32_t, uint32_t> table;
    uint32_t next = kEndCode + 1;
    // A clear code opens the stream.
    out.Put(kClearCode, next);
    // prefix is the code of the longest string matched so far, and a single index is its own code.
    uint32_t prefix = indices.empty() ? 0 : indices[0] & 3u;
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t k = indices[i] & 3u;
        const uint32_t key = prefix << 8 | k;
        const auto found = table.find(key);
        // The string plus this index is already known, so the match is extended.
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        // Otherwise the match is emitted, the extended string gets the next code, and matching
        // starts over from this index.
        out.Put(prefix, next);
        table[key] = next++;
        // At 4095 codes the table is cleared rather than grown past 12 bits. The clear code goes
        // out at the current width, and then the width drops back to 3 bits.
        if (next >= kCodeLimit) {
            out.Put(kClearCode, next);
            table.clear();
            next = kEndCode + 1;
            out.ResetWidth();
        }
        prefix = k;
    }
    // With no indices the stream is only the clear and end codes.
    if (!indices.empty())
        out.Put(prefix, next);
    out.Put(kEndCode, next);
    out.Flush();

    // The data starts with the minimum code size byte.
    std::string data(1, static_cast<char>(kMinCodeSize));
    // Each sub-block is led by its length. For example, 600 packed bytes become blocks of 255, 255
    // and 90.
    for (size_t at = 0; at < out.packed.size(); at += kSubBlockBytes) {
        const size_t n = std::min(kSubBlockBytes, out.packed.size() - at);
        data.push_back(static_cast<char>(n));
        data.append(out.packed, at, n);
    }
    // A zero-length block ends the frame's data.
    data.push_back(0);
    return data;
}

std::string PaletteBytes(std::vector<uint32_t> palette)
{
    // Pads with zeros (black) or trims, so exactly four colours are written, each as red, green
    // and blue bytes.
    palette.resize(kPaletteSize, 0);
    std::string out;
    for (uint32_t rgb : palette) {
        out.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        out.push_back(static_cast<char>((rgb >> 8) & 0xFF));
        out.push_back(static_cast<char>(rgb & 0xFF));
    }
    return out;
}

// An interlaced picture sends every eighth row from row 0, then from row 4,
// every fourth from row 2, and every other from row 1.
std::vector<uint8_t> InterlacedOrder(const std::vector<uint8_t>& indices, int width, int height)
{
    // Each pass is a start row and a step. Rows are copied whole, so indices must hold width x
    // height entries. For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static const int kPasses[][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    std::vector<uint8_t> out;
    for (const auto& pass : kPasses)
        for (int row = pass[0]; row < height; row += pass[1])
            out.insert(out.end(), indices.begin() + static_cast<ptrdiff_t>(row) * width,
                       indices.begin() + static_cast<ptrdiff_t>(row + 1) * width);
    return out;
}

}  // namespace

GifBuilder::GifBuilder(int width, int height, std::vector<uint32_t> palette, int backgroundIndex)
    : m_width(width), m_height(height), m_backgroundIndex(backgroundIndex), m_palette(std::move(palette))
{}

GifBuilder& GifBuilder::Frame(const GifPicture& picture)
{
    const int width = picture.width ? picture.width : m_width;
    const int height = picture.height ? picture.height : m_height;
    const bool transparent = picture.transparentIndex >= 0;
    if (picture.control) {
        // Introducer, label and block size 4, followed by the packed byte. That byte holds the
        // disposal in bits 2 to 4 and the transparency flag in bit 0, so Keep with transparency
        // gives 1 << 2 | 1 = 5.
        m_frames += "\x21\xF9\x04";
        m_frames.push_back(static_cast<char>(static_cast<int>(picture.dispose) << 2 | (transparent ? 1 : 0)));
        m_frames += Le16(picture.delayHundredths);
        m_frames.push_back(static_cast<char>(transparent ? picture.transparentIndex : 0));
        m_frames.push_back(0);
    }
    // Image descriptor: position, then size.
    m_frames.push_back(0x2C);
    m_frames += Le16(picture.left) + Le16(picture.top) + Le16(width) + Le16(height);
    const bool local = !picture.localPalette.empty();
    // 0x81 marks a local palette of four entries and 0x40 marks interlacing.
    m_frames.push_back(static_cast<char>((local ? 0x81 : 0) | (picture.interlaced ? 0x40 : 0)));
    if (local)
        m_frames += PaletteBytes(picture.localPalette);
    // Indices arrive in display order and are reordered before compression when the frame is
    // interlaced.
    m_frames += PictureData(picture.interlaced ? InterlacedOrder(picture.indices, width, height) : picture.indices);
    return *this;
}

GifBuilder& GifBuilder::Frame(const std::vector<uint8_t>& indices, int delayHundredths, int transparentIndex)
{
    return Frame(
        GifPicture{.indices = indices, .delayHundredths = delayHundredths, .transparentIndex = transparentIndex});
}

GifBuilder& GifBuilder::SolidFrame(uint8_t index, int delayHundredths)
{
    return Frame(std::vector<uint8_t>(static_cast<size_t>(m_width) * m_height, index), delayHundredths);
}

std::string GifBuilder::MovingBox(int frames, int width, int height, std::vector<uint32_t> palette, int delayHundredths)
{
    constexpr int kBox = 8;
    GifBuilder gif(width, height, std::move(palette));
    gif.Frame(
        {.indices = std::vector<uint8_t>(static_cast<size_t>(width) * height, 0), .delayHundredths = delayHundredths});
    // The box moves 8 pixels a frame along a run of width - 8 and drops by 8 rows each time it
    // wraps. max(1, ...) keeps both moduli from being zero on small canvases. With width 40 (run
    // 32), frame 5 gets left 40 % 32 = 8 and top 40 / 32 * 8 = 8, reduced modulo height - 8.
    const int across = std::max(1, width - kBox);
    for (int i = 1; i < frames; ++i) {
        // 1 + i % 2 alternates between index 2 and index 1 from frame to frame.
        gif.Frame({.indices = std::vector<uint8_t>(kBox * kBox, static_cast<uint8_t>(1 + i % 2)),
                   .left = i * kBox % across,
                   .top = i * kBox / across * kBox % std::max(1, height - kBox),
                   .width = kBox,
                   .height = kBox,
                   .delayHundredths = delayHundredths});
    }
    return gif.Bytes();
}

std::string GifBuilder::Bytes() const
{
    // Logical screen descriptor: the canvas width and height come first.
    std::string out = "GIF89a" + Le16(m_width) + Le16(m_height);
    out.push_back(static_cast<char>(0x81));  // global palette of 4 entries
    out.push_back(static_cast<char>(m_backgroundIndex));
    // Pixel aspect ratio 0, meaning none is given.
    out.push_back(0);
    out += PaletteBytes(m_palette);
    // NETSCAPE2.0 application block with a loop count of 0, which makes the animation repeat
    // without end.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    out += m_frames;
    // The trailer byte.
    out.push_back(0x3B);
    return out;
}
