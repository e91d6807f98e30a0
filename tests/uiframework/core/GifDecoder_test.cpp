#include "core/GifDecoder.h"
#include "core/ImageDecode.h"

#include "GifBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace CalUI;

namespace {

struct PixelsDeleter
{
    void operator()(void* p) const { FreeImagePixels(p); }
};
using Pixels = std::unique_ptr<unsigned char, PixelsDeleter>;

// The global palette of every file here; the local one of some frames.
const std::vector<uint32_t> kGlobal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const std::vector<uint32_t> kLocal = {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000};
enum : uint8_t
{
    kR,
    kG,
    kB,
    kW,
};

// Pixels written down one letter each: R G B W of the global palette, Y C M K
// of the local one, '.' for transparent.
std::string Letters(const unsigned char* rgba, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i, rgba += 4) {
        const uint32_t rgb = uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
        char letter = '?';
        if (rgba[3] == 0 && rgb == 0)
            letter = '.';
        else if (rgba[3] == 0xFF)
            for (size_t c = 0; c < 4; ++c) {
                if (rgb == kGlobal[c])
                    letter = "RGBW"[c];
                else if (rgb == kLocal[c])
                    letter = "YCMK"[c];
            }
        out.push_back(letter);
    }
    return out;
}

struct Decoded
{
    Pixels pixels;
    std::unique_ptr<int, PixelsDeleter> delays;
    int width = 0, height = 0, frames = 0, loops = -1;

    explicit Decoded(const std::string& gif)
    {
        int* rawDelays = nullptr;
        pixels.reset(LoadGifFrames(reinterpret_cast<const unsigned char*>(gif.data()), int(gif.size()), &rawDelays,
                                   &width, &height, &frames, &loops));
        delays.reset(rawDelays);
    }
    // Frame i, one letter a pixel, rows one after the other.
    std::string Frame(int i) const
    {
        const size_t count = size_t(width) * height;
        return Letters(pixels.get() + count * 4 * i, count);
    }
    std::vector<std::string> All() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i)
            out.push_back(Frame(i));
        return out;
    }
    std::vector<int> Delays() const { return std::vector<int>(delays.get(), delays.get() + frames); }
};

std::vector<uint8_t> Solid(int count, uint8_t index) { return std::vector<uint8_t>(size_t(count), index); }

// A red 4 x 2 canvas, two green pixels over it with the disposal under test,
// then one blue pixel: the third frame shows what the disposal left.
TEST(GifDecoder, EachDisposalMethodPreparesTheNextFrame)
{
    struct Case
    {
        GifDispose dispose;
        const char* third;
    };
    const Case cases[] = {
        {GifDispose::Unspecified, "RGGR"
                                  "RRRB"},
        {GifDispose::Keep, "RGGR"
                           "RRRB"},
        {GifDispose::Background, "R..R"
                                 "RRRB"},
        {GifDispose::Previous, "RRRR"
                               "RRRB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dispose));
        const std::string gif =
            GifBuilder(4, 2, kGlobal)
                .Frame({.indices = Solid(8, kR)})
                .Frame({.indices = Solid(2, kG), .left = 1, .width = 2, .height = 1, .dispose = c.dispose})
                .Frame({.indices = {kB}, .left = 3, .top = 1, .width = 1, .height = 1})
                .Bytes();
        Decoded d(gif);
        ASSERT_TRUE(d.pixels);
        EXPECT_EQ((std::vector<std::string>{"RRRR"
                                            "RRRR",
                                            "RGGR"
                                            "RRRR",
                                            c.third}),
                  d.All());
    }
}

// Each "restore to previous" puts back the picture from before its own frame,
// however many such frames follow each other.
TEST(GifDecoder, RestoreToPreviousGoesBackToTheFrameBefore)
{
    auto dot = [](int x, uint8_t index, GifDispose dispose) {
        return GifPicture{.indices = {index}, .left = x, .width = 1, .height = 1, .dispose = dispose};
    };
    const std::string gif = GifBuilder(4, 1, kGlobal)
                                .Frame({.indices = Solid(4, kR), .dispose = GifDispose::Previous})
                                .Frame(dot(0, kG, GifDispose::Keep))
                                .Frame(dot(1, kB, GifDispose::Previous))
                                .Frame(dot(2, kW, GifDispose::Previous))
                                .Frame(dot(3, kG, GifDispose::Previous))
                                .Frame(dot(1, kW, GifDispose::Keep))
                                .Bytes();
    Decoded d(gif);
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ((std::vector<std::string>{"RRRR", "G...", "GB..", "G.W.", "G..G", "GW.."}), d.All())
        << "the first frame goes back to the empty canvas";
}

// The background colour (blue here, so a red/blue swap shows) fills the
// canvas around the first frame; the frame's own area starts transparent.
// Index 0 names no background.
TEST(GifDecoder, FramesAtOffsetsOverTheBackgroundColour)
{
    struct Case
    {
        int background;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {kB,
         {"BBBB"
          "BG.B"
          "BBBB",
          "YCMB"
          "BG.B"
          "BBBB"}},
        {kW,
         {"WWWW"
          "WG.W"
          "WWWW",
          "YCMW"
          "WG.W"
          "WWWW"}},
        {0,
         {"...."
          ".G.."
          "....",
          "YCM."
          ".G.."
          "...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        const std::string gif =
            GifBuilder(4, 3, kGlobal, c.background)
                .Frame({.indices = {kG, kR}, .left = 1, .top = 1, .width = 2, .height = 1, .transparentIndex = kR})
                .Frame({.indices = {0, 1, 2, 3, 3, 3},
                        .width = 3,
                        .height = 2,
                        .transparentIndex = 3,
                        .localPalette = kLocal})
                .Bytes();
        Decoded d(gif);
        ASSERT_TRUE(d.pixels);
        EXPECT_EQ(4, d.width);
        EXPECT_EQ(3, d.height);
        EXPECT_EQ(c.frames, d.All());

        int width = 0, height = 0;
        Pixels still(
            DecodeImageRgba(reinterpret_cast<const unsigned char*>(gif.data()), int(gif.size()), &width, &height));
        ASSERT_TRUE(still);
        EXPECT_EQ(c.frames[0], Letters(still.get(), 12)) << "a still GIF is its first frame";
    }
}

// A control block covers only the image right after it: a frame without one
// has delay 0, keeps its transparent-looking index and is left in place.
TEST(GifDecoder, FrameWithoutControlBlockTakesNothingFromTheOneBefore)
{
    const std::string gif =
        GifBuilder(2, 1, kGlobal)
            .Frame(
                {.indices = {kR, kG}, .delayHundredths = 7, .transparentIndex = kB, .dispose = GifDispose::Background})
            .Frame({.indices = {kB}, .left = 1, .width = 1, .height = 1, .control = false})
            .Frame({.indices = {kW}, .width = 1, .height = 1, .delayHundredths = 3})
            .Bytes();
    Decoded d(gif);
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ((std::vector<std::string>{"RG", ".B", "WB"}), d.All());
    EXPECT_EQ((std::vector<int>{70, 0, 30}), d.Delays());
    EXPECT_EQ(0, d.loops);
}

TEST(GifDecoder, InterlacedRowsLandInTheirPlaces)
{
    // Ten rows reach every pass; the frame sits one row down a taller canvas.
    std::vector<uint8_t> indices;
    for (uint8_t row = 0; row < 10; ++row)
        indices.insert(indices.end(), {uint8_t(row % 4), uint8_t((row / 4) % 4)});
    const std::string gif = GifBuilder(2, 12, kGlobal)
                                .Frame({.indices = indices, .top = 1, .width = 2, .height = 10, .interlaced = true})
                                .Bytes();
    Decoded d(gif);
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(".."
              "RR"
              "GR"
              "BR"
              "WR"
              "RG"
              "GG"
              "BG"
              "WG"
              "RB"
              "GB"
              "..",
              d.Frame(0));
}

TEST(GifDecoder, FileCutShortKeepsTheWholeFramesBeforeTheCut)
{
    const std::string gif = GifBuilder(2, 1, kGlobal).SolidFrame(kR, 1).SolidFrame(kG, 2).Bytes();
    struct Case
    {
        size_t keep;
        int frames;
    };
    const std::string::size_type secondControl = gif.rfind("\x21\xF9", std::string::npos);
    const Case cases[] = {
        {gif.size() - 1, 2},     // no trailer
        {secondControl + 3, 1},  // inside the second frame's control block
        {13, 0},                 // the screen without its palette
        {5, 0},                  // not even the signature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        Decoded d(gif.substr(0, c.keep));
        if (c.frames == 0) {
            EXPECT_FALSE(d.pixels);
            continue;
        }
        ASSERT_TRUE(d.pixels);
        EXPECT_EQ(c.frames, d.frames);
        EXPECT_EQ("RR", d.Frame(0));
    }
}

TEST(GifDecoder, FramesFromAFileOfAnotherEncoder)
{
    std::string gif = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\two-frames.gif"));
    ASSERT_FALSE(gif.empty());
    Decoded d(gif);
    ASSERT_TRUE(d.pixels);
    EXPECT_EQ(2, d.width);
    EXPECT_EQ(2, d.height);
    EXPECT_EQ((std::vector<int>{100, 200}), d.Delays());
    EXPECT_EQ((std::vector<std::string>{"RGBW", "RBBG"}), d.All())
        << "the second frame's transparent pixel keeps the first frame's red";
}

// What the file of make-animation.sh shows at (x, y) in frame i, as 0xRRGGBB;
// -1 near an edge of the box or the disc, where the drawing's rounding decides.
int PlainAnimationColour(int x, int y, int i)
{
    const int boxLeft = 40 + i * 20, boxTop = 60 + i * 12, radius = 20 + (i % 5) * 10;
    const int dx = x - 400, dy = y - 300, distance = dx * dx + dy * dy;
    if (distance < (radius - 2) * (radius - 2))
        return 0x20A040;
    const bool nearBox = x >= boxLeft - 2 && x <= boxLeft + 101 && y >= boxTop - 2 && y <= boxTop + 81;
    const bool inBox = x >= boxLeft + 2 && x <= boxLeft + 97 && y >= boxTop + 2 && y <= boxTop + 77;
    if (distance <= (radius + 2) * (radius + 2) || (nearBox && !inBox))
        return -1;
    return inBox ? 0xF0C020 : 0x2050A0;
}

// Thirty frames of 800 x 600, the frames after the first only their changed
// part at an offset: what an image editor writes as a plain animation plays
// whole, each frame the picture shown while it plays.
TEST(GifDecoder, APlainAnimationOfAnImageEditorDecodesEveryFrame)
{
    const std::string gif = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\plain-animation.gif"));
    ASSERT_FALSE(gif.empty());
    Decoded d(gif);
    ASSERT_TRUE(d.pixels);
    ASSERT_EQ(30, d.frames);
    ASSERT_EQ(800, d.width);
    ASSERT_EQ(600, d.height);
    EXPECT_EQ(std::vector<int>(30, 40), d.Delays());
    for (int i = 0; i < d.frames; ++i) {
        SCOPED_TRACE(i);
        const unsigned char* frame = d.pixels.get() + size_t(800) * 600 * 4 * i;
        int wrong = 0;
        for (int y = 1; y < 600; y += 7)
            for (int x = 3; x < 800; x += 11) {
                const int expected = PlainAnimationColour(x, y, i);
                const unsigned char* p = frame + (size_t(y) * 800 + x) * 4;
                const int seen = p[0] << 16 | p[1] << 8 | p[2];
                if (expected >= 0 && (seen != expected || p[3] != 0xFF) && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << seen << " for " << expected;
            }
        EXPECT_EQ(0, wrong);
    }
}

// Indices 0 to 3 over and over, `repeat` of each in a row.
std::vector<uint8_t> Cycle(size_t count, size_t repeat)
{
    std::vector<uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = uint8_t(i / repeat % 4);
    return indices;
}

// Every frame draws with every index, so that only what it leaves of the
// frame before is taken from there: a band as wide as the canvas below its
// top after each disposal of a smaller frame, frames whose codes end
// part-way through their rows, one reaching past the canvas, a strip
// narrower than the canvas that is undone, an interlaced one.
std::string FramesOfEveryIndex()
{
    GifBuilder gif(6, 5, kGlobal, kW);
    gif.Frame({.indices = Cycle(30, 1)});
    for (GifDispose dispose :
         {GifDispose::Unspecified, GifDispose::Keep, GifDispose::Background, GifDispose::Previous}) {
        gif.Frame({.indices = Solid(4, kW), .left = 1, .top = 1, .width = 2, .height = 2, .dispose = dispose});
        gif.Frame({.indices = Cycle(12, 2), .top = 2, .width = 6, .height = 2, .dispose = dispose});
    }
    return gif
        .Frame({.indices = Cycle(15, 3), .dispose = GifDispose::Background})  // codes for 15 of 30 pixels
        .Frame({.indices = Cycle(5, 1), .left = 2, .top = 1, .width = 3, .height = 3})
        .Frame({.indices = Cycle(16, 2), .left = 4, .top = 3, .width = 4, .height = 4})
        .Frame({.indices = Cycle(15, 1), .left = 1, .width = 3, .height = 5, .dispose = GifDispose::Previous})
        .Frame({.indices = Cycle(30, 4), .interlaced = true})
        .Bytes();
}

// The frames as a window's bitmap holds them: B, G, R, A, the mask's colour
// (0xAARRGGBB) clear.
std::vector<unsigned char> AsBitmap(const unsigned char* rgba, size_t pixels, uint32_t mask)
{
    std::vector<unsigned char> bitmap(pixels * 4);
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const uint32_t bgra =
            uint32_t(rgba[2]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[3]) << 24;
        const uint32_t shown = bgra == mask ? 0 : bgra;
        memcpy(&bitmap[i * 4], &shown, 4);
    }
    return bitmap;
}

// The reader gives one frame at a time exactly what the whole decode gives,
// through every disposal and a frame without a control block, then no more,
// both on its own canvas and into memory of the caller's that holds other
// bytes, where it takes what a frame leaves of the one before from the
// frame before's memory; as a window's bitmap holds them, the mask's colour
// is clear wherever a frame draws it or leaves it in place. A file the whole
// decode refuses it refuses.
TEST(GifDecoder, TheReaderGivesFrameByFrameWhatTheWholeDecodeGives)
{
    const std::string disposals =
        GifBuilder(4, 2, kGlobal, kB)
            .Frame({.indices = Solid(2, kR), .left = 1, .width = 2, .height = 1})
            .Frame({.indices = Solid(2, kG), .width = 2, .dispose = GifDispose::Previous})
            .Frame({.indices = {kW}, .left = 3, .top = 1, .width = 1, .height = 1, .dispose = GifDispose::Background})
            .Frame({.indices = Solid(8, kB), .transparentIndex = kB, .control = false})
            .Frame({.indices = {kG}, .left = 2, .top = 1, .width = 1, .height = 1, .localPalette = kLocal})
            .Bytes();
    const std::string everyIndex = FramesOfEveryIndex();
    const std::string plain = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\plain-animation.gif"));
    // Blue as B, G, R, A: the background of the first file, drawn and left
    // by the frames of the others.
    const uint32_t kBlueMask = 0xFF0000FF;
    for (const std::string* gif : {&disposals, &everyIndex, &plain}) {
        Decoded whole(*gif);
        ASSERT_TRUE(whole.pixels);
        const size_t pixels = size_t(whole.width) * whole.height;
        for (uint32_t mask : {0u, kBlueMask})
            for (bool intoOwnMemory : {false, true}) {
                SCOPED_TRACE(testing::Message() << "file of " << whole.frames << " frames, mask " << std::hex << mask
                                                << ", into the caller's memory " << intoOwnMemory);
                GifFrameReader reader;
                ASSERT_TRUE(reader.Open(reinterpret_cast<const unsigned char*>(gif->data()), int(gif->size())));
                ASSERT_EQ(reader.Width(), whole.width);
                ASSERT_EQ(reader.Height(), whole.height);
                ASSERT_EQ(reader.FrameCount(), whole.frames);
                if (mask != 0)
                    reader.GivePremultipliedFrames(mask);
                std::vector<std::vector<unsigned char>> frames;
                for (int i = 0; i < whole.frames; ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_EQ(reader.FrameDelay(i), whole.Delays()[size_t(i)]);
                    const unsigned char* frame = nullptr;
                    if (intoOwnMemory) {
                        frames.emplace_back(pixels * 4, static_cast<unsigned char>(0xA5 + i));
                        ASSERT_TRUE(reader.NextFrameInto(frames.back().data()));
                        frame = frames.back().data();
                    } else {
                        frame = reader.NextFrame();
                        ASSERT_NE(frame, nullptr);
                    }
                    const unsigned char* expected = whole.pixels.get() + pixels * 4 * i;
                    const std::vector<unsigned char> bitmap = AsBitmap(expected, pixels, mask);
                    EXPECT_EQ(0, memcmp(frame, mask != 0 ? bitmap.data() : expected, pixels * 4));
                }
                EXPECT_EQ(reader.NextFrame(), nullptr);
                std::vector<unsigned char> past(pixels * 4);
                EXPECT_FALSE(reader.NextFrameInto(past.data()));
            }
    }

    // Past the picture limit: 1025 frames of one pixel.
    GifBuilder many(1, 1, kGlobal);
    for (int i = 0; i < 1025; ++i)
        many.Frame({.indices = {kR}});
    const std::string refused = many.Bytes();
    EXPECT_FALSE(Decoded(refused).pixels);
    GifFrameReader reader;
    EXPECT_FALSE(reader.Open(reinterpret_cast<const unsigned char*>(refused.data()), int(refused.size())));
    EXPECT_FALSE(reader.Open(reinterpret_cast<const unsigned char*>("GIF89a"), 6));
}

// Every pixel is the index its codes name, through strings repeated far and
// near, a run of one index (each string the one before and its own first
// index again), and noise that fills the code table and clears it; whole
// frames and frames narrower than the canvas, rows in order or interlaced.
TEST(GifDecoder, EveryPixelIsTheIndexItsCodesName)
{
    const int width = 96, height = 64;
    std::vector<uint8_t> stripes(size_t(width) * height), noise(stripes.size());
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            stripes[size_t(y) * width + x] = uint8_t((x + y) / 8 % 2 + (x / 24 == y / 16 ? 2 : 0));
            seed = seed * 1103515245 + 12345;
            noise[size_t(y) * width + x] = uint8_t(seed >> 16 & 3);
        }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> indices;
        int left, frameWidth;
        bool interlaced;
    };
    const Case cases[] = {
        {"stripes", stripes, 0, width, false},
        {"run", Solid(width * height, kG), 0, width, false},
        {"noise", noise, 0, width, false},
        {"narrow noise", std::vector<uint8_t>(noise.begin(), noise.begin() + (width - 5) * height), 5, width - 5,
         false},
        {"interlaced stripes", stripes, 0, width, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = GifBuilder(width, height, kGlobal)
                                    .Frame({.indices = c.indices,
                                            .left = c.left,
                                            .width = c.frameWidth,
                                            .height = height,
                                            .interlaced = c.interlaced})
                                    .Bytes();
        Decoded d(gif);
        ASSERT_TRUE(d.pixels);
        std::string expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                expected.push_back(x < c.left ? '.' : "RGBW"[c.indices[size_t(y) * c.frameWidth + x - c.left]]);
        const std::string seen = d.Frame(0);
        const size_t wrong = size_t(std::mismatch(seen.begin(), seen.end(), expected.begin()).first - seen.begin());
        EXPECT_EQ(wrong, seen.size()) << "first wrong pixel at " << wrong % width << ", " << wrong / width << ": "
                                      << seen[wrong] << " for " << expected[wrong];
    }
}

bool EveryHeapIsWhole()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr))
            return false;
    return !heaps.empty();
}

// Sprites that each go back to the picture before them, on a canvas large
// enough that a read before the frames' block leaves the heap.
TEST(GifDecoder, LargeAnimationRestoringToPreviousStaysInItsBlock)
{
    const int width = 800, height = 600, frames = 8, side = 20;
    GifBuilder builder(width, height, kGlobal);
    builder.Frame({.indices = Solid(width * height, kR)});
    for (int i = 1; i < frames; ++i)
        builder.Frame({.indices = Solid(side * side, uint8_t(1 + i % 3)),
                       .left = i * 25,
                       .top = i * 18,
                       .width = side,
                       .height = side,
                       .dispose = GifDispose::Previous});
    const std::string gif = builder.Bytes();
    ASSERT_TRUE(EveryHeapIsWhole());
    Decoded d(gif);
    ASSERT_TRUE(EveryHeapIsWhole());
    ASSERT_TRUE(d.pixels);
    ASSERT_EQ(frames, d.frames);
    auto paint = [&](std::vector<unsigned char>& canvas, int left, int top, int w, int h, uint8_t index) {
        const uint32_t rgb = kGlobal[index];
        const unsigned char rgba[4] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0xFF};
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                memcpy(&canvas[(size_t(y) * width + x) * 4], rgba, 4);
    };
    std::vector<unsigned char> red(size_t(width) * height * 4);
    paint(red, 0, 0, width, height, kR);
    for (int i = 0; i < frames; ++i) {
        std::vector<unsigned char> expected = red;
        if (i > 0)
            paint(expected, i * 25, i * 18, side, side, uint8_t(1 + i % 3));
        EXPECT_EQ(0, memcmp(expected.data(), d.pixels.get() + expected.size() * i, expected.size()))
            << "frame " << i << " is the red canvas with its own sprite only";
    }
}

}  // namespace
