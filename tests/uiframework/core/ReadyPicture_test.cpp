// Pictures decoded and scaled for a window by another thread: the exact size
// asked for, colours kept where the picture is flat, the mean where it
// shrinks, premultiplied alpha, and no picture for bytes that do not decode
// or a size that no picture may have; an animation's frames each scaled
// alike, with the file's delays, within the bound on what they may hold.

#include "core/ReadyPicture.h"

#include "core/ImageDecode.h"

#include "GifBuilder.h"
#include "JpegBuilder.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace CalUI;

namespace {

std::string Le32(uint32_t value)
{
    return {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF), char(value >> 24)};
}

std::unique_ptr<ReadyPicture> Ready(const std::string& bytes, int width, int height)
{
    return DecodeReadyPicture(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), width,
                              height);
}

std::string RgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    return PngBuilder().Header(width, height).ImageData(RgbaScanlines(width, height, pixels.data())).End().Bytes();
}

// Blue, green, red, alpha of the pixel at (x, y).
std::vector<int> PixelAt(const ReadyPicture& picture, int x, int y)
{
    const BYTE* p = picture.pixels.data() + (size_t(y) * picture.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(ReadyPicture, ScalesToTheExactSizeKeepingAFlatColourAndAveragingWhereItShrinks)
{
    struct Case
    {
        const char* what;
        int width, height;
    };
    const std::vector<uint32_t> flat(64 * 48, 0x3080C0FFu);
    for (const Case& c : {Case{"shrunk", 13, 7}, Case{"grown", 139, 199}, Case{"same", 64, 48}, Case{"one", 1, 1}}) {
        SCOPED_TRACE(c.what);
        const auto picture = Ready(RgbaPng(64, 48, flat), c.width, c.height);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        ASSERT_EQ(picture->pixels.size(), size_t(c.width) * c.height * 4);
        EXPECT_FALSE(picture->alpha);
        for (int y = 0; y < c.height; y += 3) {
            for (int x = 0; x < c.width; x += 5)
                ASSERT_EQ(PixelAt(*picture, x, y), (std::vector<int>{0xC0, 0x80, 0x30, 0xFF})) << x << "," << y;
        }
    }

    // Black and white columns halved: every output pixel covers one of each.
    std::vector<uint32_t> stripes(8 * 2);
    for (size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = i % 2 == 0 ? 0x000000FFu : 0xFFFFFFFFu;
    const auto halved = Ready(RgbaPng(8, 2, stripes), 4, 1);
    ASSERT_NE(halved, nullptr);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(*halved, x, 0), (std::vector<int>{128, 128, 128, 255})) << x;
}

TEST(ReadyPicture, TranslucentPixelsArePremultipliedAndMarked)
{
    // Opaque red beside transparent green: the mean is half-covered red, no green.
    const auto picture = Ready(RgbaPng(2, 1, {0xFF0000FFu, 0x00FF0000u}), 1, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->alpha);
    EXPECT_EQ(PixelAt(*picture, 0, 0), (std::vector<int>{0, 0, 128, 128}));
}

TEST(ReadyPicture, BytesThatDoNotDecodeOrASizeNoPictureMayHaveGiveNone)
{
    const std::string good = RgbaPng(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    EXPECT_EQ(Ready(PngBuilder().Header(64, 64).Chunk("IDAT", "no deflate stream").End().Bytes(), 8, 8), nullptr);
    EXPECT_EQ(Ready("not a picture", 8, 8), nullptr);
    EXPECT_EQ(Ready(good, 0, 8), nullptr);
    EXPECT_EQ(Ready(good, 8, -1), nullptr);
    EXPECT_EQ(Ready(good, 65536, 65536), nullptr);
    EXPECT_NE(Ready(good, 8, 8), nullptr);
}

// The most of its memory that the process has ever had resident.
SIZE_T PeakResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// A server's picture one pixel wide and very tall (within the picture limit,
// and a few kilobytes as a file) drawn as a tile: scaling it takes memory of
// the order of the picture and the tile, never of the tile's width times the
// picture's height (here 580 MB; 9 GB at the limit's full height).
TEST(ReadyPicture, AThinTallPictureScalesInMemoryOfItsOwnSize)
{
    constexpr uint32_t kHeight = 1u << 18;
    constexpr SIZE_T kGrowthBoundBytes = 64u << 20;
    const std::string thin = RgbaPng(1, kHeight, std::vector<uint32_t>(kHeight, 0x3080C0FFu));
    const SIZE_T before = PeakResidentBytes();
    const auto picture = Ready(thin, 139, 251);
    const SIZE_T growth = PeakResidentBytes() - before;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PixelAt(*picture, 138, 250), (std::vector<int>{0xC0, 0x80, 0x30, 0xFF}));
    EXPECT_LT(growth, kGrowthBoundBytes);
}

// The catalogue's pictures are JPEGs, PNGs and GIFs; a service that sends
// any other format gets the default shown. Those formats went to a decoder
// not written for hostile bytes: a Radiance picture whose run-length data
// holds a run of 0 kept it going for ever. The cache's check refuses them
// too. The skin's decoder still takes the others (not the endless one).
TEST(ReadyPicture, PicturesOfOtherFormatsThanTheCataloguesGiveNone)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool skinDecodes;
    };
    const std::string pixels(12, '\x80');
    const Case cases[] = {
        {"Radiance HDR with a run of 0",
         std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 16\n") + std::string("\x02\x02\x00\x10\x00", 5),
         false},
        {"BMP",
         "BM" + Le32(54 + 16) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + std::string("\x01\x00\x18\x00", 4) +
             std::string(24, '\0') + pixels.substr(0, 6) + std::string(2, '\0') + pixels.substr(0, 6) +
             std::string(2, '\0'),
         true},
        {"PNM", "P6\n2 2\n255\n" + pixels, true},
        {"TGA", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\0", 18) + pixels, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* data = reinterpret_cast<const BYTE*>(c.bytes.data());
        const int size = int(c.bytes.size());
        EXPECT_EQ(DecodeReadyPicture(data, size, 16, 16), nullptr);
        EXPECT_EQ(DecodeReadyAnimation(data, size, 16, 16), nullptr);
        EXPECT_FALSE(CanDecodeImage(data, size));
        if (c.skinDecodes) {
            int width = 0, height = 0;
            unsigned char* rgba = DecodeImageRgba(data, size, &width, &height);
            EXPECT_NE(rgba, nullptr);
            FreeImagePixels(rgba);
        }
    }
}

// Ordinary JPEGs of every ink show at the size drawn, shrunk (where the
// decoder scales) or grown, in their colour.
TEST(ReadyPicture, JpegsOfEveryInkShowAtTheSizeDrawn)
{
    struct Case
    {
        const char* what;
        JpegInk ink;
        std::vector<uint8_t> pixel;
        bool progressive;
    };
    const Case cases[] = {
        {"grey", JpegInk::kGrey, {0x80}, false},
        {"colour", JpegInk::kColour, {0x80, 0x80, 0x80}, false},
        {"progressive colour", JpegInk::kColour, {0x80, 0x80, 0x80}, true},
        {"progressive CMYK", JpegInk::kCmyk, {0xFF, 0xFF, 0xFF, 0x80}, true},
        {"YCCK", JpegInk::kYcck, {0xFF, 0xFF, 0xFF, 0x80}, false},
    };
    for (const Case& c : cases) {
        const std::string jpeg = SolidJpeg(200, 150, c.ink, c.pixel, c.progressive);
        for (const SIZE size : {SIZE{48, 36}, SIZE{199, 37}, SIZE{330, 250}}) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << size.cx << " x " << size.cy);
            const auto picture = Ready(jpeg, size.cx, size.cy);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width, size.cx);
            EXPECT_EQ(picture->height, size.cy);
            EXPECT_FALSE(picture->alpha);
            for (const POINT at : {POINT{0, 0}, POINT{size.cx - 1, size.cy - 1}, POINT{size.cx / 2, size.cy / 3}}) {
                const std::vector<int> got = PixelAt(*picture, at.x, at.y);
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(got[channel], 0x80, 3) << at.x << "," << at.y;
                EXPECT_EQ(got[3], 0xFF);
            }
        }
    }
}

// A photo as cameras write it, far larger than the picture limit, is decoded
// at the smallest eighth of its size that covers the size drawn: the limit
// holds for what is decoded, not for the photo's own size. The cache's check
// takes it too. Where even that eighth is past the limit, no picture.
TEST(ReadyPicture, APhotoPastTheLimitShowsWhereItsDecoderScalesItWithin)
{
    const std::string photo = SolidJpeg(4000, 3000, JpegInk::kColour, {0x20, 0x80, 0xC0}, false);
    EXPECT_TRUE(CanDecodeImage(reinterpret_cast<const BYTE*>(photo.data()), int(photo.size())));
    struct Case
    {
        int width, height;
        bool shows;
    };
    for (const Case& c :
         {Case{139, 199, true}, Case{1200, 800, true}, Case{2000, 1500, true}, Case{2048, 1536, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const auto picture = Ready(photo, c.width, c.height);
        ASSERT_EQ(picture != nullptr, c.shows);
        if (!picture)
            continue;
        ASSERT_EQ(picture->pixels.size(), size_t(c.width) * c.height * 4);
        const std::vector<int> middle = PixelAt(*picture, c.width / 2, c.height / 2);
        EXPECT_NEAR(middle[0], 0xC0, 3);
        EXPECT_NEAR(middle[1], 0x80, 3);
        EXPECT_NEAR(middle[2], 0x20, 3);
        EXPECT_EQ(middle[3], 0xFF);
    }
}

// A mutation of a JPEG: a few of the changes a fuzzer makes (a bit flipped,
// a byte set, a block copied over another, the end cut), from the generator.
std::string Mutated(const std::string& seed, std::mt19937& random)
{
    std::string bytes = seed;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        const size_t at = random() % bytes.size();
        switch (random() % 5) {
        case 0:
            bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            bytes[at] = char(random());
            break;
        case 2: {
            static const char kInteresting[] = {'\x00', '\xFF', '\x7F', '\x80', '\x01', '\x10'};
            bytes[at] = kInteresting[random() % sizeof(kInteresting)];
            break;
        }
        case 3: {
            const size_t from = random() % bytes.size();
            const size_t length = std::min<size_t>(1 + random() % 64, std::min(bytes.size() - from, bytes.size() - at));
            bytes.replace(at, length, bytes.substr(from, length));
            break;
        }
        default:
            bytes.resize(std::max<size_t>(at, 2));
            break;
        }
    }
    return bytes;
}

// A worker decodes every picture the service names, one after another, so
// a decoder that reads state it never wrote fails only after many others:
// the skin's decoder read the Huffman table of an AC scan that the file
// never defines, left by earlier pictures, and faulted at a wild address.
// Every input of the seeded stream returns, with a picture of the size drawn
// or none; so does the input that faulted (undefined-ac-table-cmyk.jpg,
// input 172391 of this stream), after them.
TEST(ReadyPicture, AStreamOfMutatedProgressiveCmykJpegsDecodesWithoutAFault)
{
    constexpr int kInputs = 30000;
    const std::string seed = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\progressive-cmyk.jpg"));
    ASSERT_FALSE(seed.empty());
    std::mt19937 random(67);
    int decoded = 0;
    for (int i = 0; i < kInputs; ++i) {
        const std::string bytes = Mutated(seed, random);
        const int width = i % 2 ? 96 : 40;
        const int height = i % 2 ? 72 : 30;
        const auto picture = Ready(bytes, width, height);
        if (picture) {
            ASSERT_EQ(picture->pixels.size(), size_t(width) * height * 4) << "input " << i;
            ++decoded;
        }
    }
    // Most mutations leave a picture libjpeg still decodes: the stream goes
    // deep into the scans, not only into the header checks.
    EXPECT_GT(decoded, kInputs / 4);
    const std::string faulted =
        ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\undefined-ac-table-cmyk.jpg"));
    ASSERT_FALSE(faulted.empty());
    for (const SIZE size : {SIZE{96, 72}, SIZE{40, 30}})
        Ready(faulted, size.cx, size.cy);
}

}  // namespace

namespace {

std::unique_ptr<ReadyPicture> ReadyAnimation(const std::string& bytes, int width, int height)
{
    return DecodeReadyAnimation(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), width,
                                height);
}

// A plain animation as editors save it, blue first, every frame 40 ms.
std::string PlainAnimation(int frames, int width, int height)
{
    return GifBuilder::MovingBox(frames, width, height, {0x2050A0, 0xF0C020, 0x20A040}, 4);
}

int TotalDelay(const ReadyPicture& animation)
{
    int total = 0;
    for (int delay : animation.frameDelays)
        total += delay;
    return total;
}

}  // namespace

TEST(ReadyPicture, AnAnimationGivesEveryFrameScaledWithItsDelayWithinTheBoundOfOnePicture)
{
    const std::string gif =
        GifBuilder(40, 20, {0xFF0000, 0x00FF00, 0x0000FF}).SolidFrame(0, 0).SolidFrame(1, 50).SolidFrame(2, 7).Bytes();
    const auto animation = ReadyAnimation(gif, 90, 30);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->width, 90);
    EXPECT_EQ(animation->height, 30);
    EXPECT_EQ(animation->frameDelays, (std::vector<int>{0, 500, 70}));
    ASSERT_EQ(animation->laterFrames.size(), 2u);
    EXPECT_EQ(PixelAt(*animation, 45, 15), (std::vector<int>{0x00, 0x00, 0xFF, 0xFF})) << "red first";
    ReadyPicture second = *animation;
    second.pixels = animation->laterFrames[1];
    ASSERT_EQ(second.pixels.size(), size_t(90) * 30 * 4);
    EXPECT_EQ(PixelAt(second, 89, 29), (std::vector<int>{0xFF, 0x00, 0x00, 0xFF})) << "blue last";

    // A still picture, or a GIF of one frame, is the picture alone.
    const auto still = ReadyAnimation(RgbaPng(8, 8, std::vector<uint32_t>(64, 0x3080C0FFu)), 16, 16);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->laterFrames.empty());
    EXPECT_TRUE(still->frameDelays.empty());
    const auto one = ReadyAnimation(GifBuilder(8, 8, {0xFF0000}).SolidFrame(0, 10).Bytes(), 16, 16);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->laterFrames.empty());
    EXPECT_EQ(ReadyAnimation("GIF89a broken", 16, 16), nullptr);
}

// Plain animations of many frames at the game page's slide (180 x 240):
// every frame where they fit within what one picture may hold together,
// else as many as fit, each standing for an even share of the file's frames
// and shown as long as they together, so the animation plays as long. Frames
// of delay 0 count as the player shows them. Past the decoders' own bounds
// there is no picture.
TEST(ReadyPicture, AnAnimationOfMoreFramesThanFitKeepsAnEvenShareOfThemPlayingAsLong)
{
    constexpr int kSlideWidth = 180, kSlideHeight = 240;
    constexpr int kFit = int(kMaxReadyAnimationPixels / (kSlideWidth * kSlideHeight));  // 97
    struct Case
    {
        int frames, width, height, kept;
    };
    for (const Case& c : {Case{30, 800, 600, 30}, Case{100, 640, 480, kFit}, Case{120, 320, 240, kFit},
                          Case{250, 200, 150, kFit}, Case{2 * kFit - 1, 48, 24, kFit}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.width << " x " << c.height);
        const auto animation = ReadyAnimation(PlainAnimation(c.frames, c.width, c.height), kSlideWidth, kSlideHeight);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->laterFrames.size(), size_t(c.kept - 1));
        ASSERT_EQ(animation->frameDelays.size(), size_t(c.kept));
        EXPECT_EQ(TotalDelay(*animation), c.frames * 40);
        EXPECT_EQ(PixelAt(*animation, 170, 230), (std::vector<int>{0xA0, 0x50, 0x20, 0xFF})) << "blue first";
        for (const std::vector<BYTE>& frame : animation->laterFrames)
            ASSERT_EQ(frame.size(), size_t(kSlideWidth) * kSlideHeight * 4);
    }

    // Three frames where only two fit: the second stands for the last two,
    // one of them of the player's default delay.
    const std::string threeFrames =
        GifBuilder(16, 16, {0xFF0000, 0x00FF00, 0x0000FF}).SolidFrame(0, 5).SolidFrame(1, 0).SolidFrame(2, 20).Bytes();
    const int side = int(std::sqrt(double(kMaxReadyAnimationPixels / 2)));
    const auto two = ReadyAnimation(threeFrames, side, side);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->laterFrames.size(), 1u);
    EXPECT_EQ(two->frameDelays, (std::vector<int>{50, kDefaultFrameDelayMs + 200}));
    ReadyPicture second = *two;
    second.pixels = two->laterFrames[0];
    EXPECT_EQ(PixelAt(second, 0, 0), (std::vector<int>{0x00, 0xFF, 0x00, 0xFF})) << "the green frame first";

    // Past the decoders' bound on frames: no picture, whatever its size.
    GifBuilder tooMany(2, 2, {0xFF0000, 0x00FF00});
    for (int i = 0; i <= int(kMaxAnimationFrames); ++i)
        tooMany.SolidFrame(uint8_t(i % 2), 1);
    EXPECT_EQ(ReadyAnimation(tooMany.Bytes(), 16, 16), nullptr);
}

// The most private bytes the process held above what it held before, read
// every millisecond while `work` ran on a thread of its own: never more than
// the work's true peak, whatever ran before in this program.
SIZE_T LargestGrowthWhile(const std::function<void()>& work)
{
    const auto privateBytes = [] {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
        return counters.PagefileUsage;
    };
    const SIZE_T before = privateBytes();
    SIZE_T largest = before;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        largest = std::max(largest, privateBytes());
        Sleep(1);
    }
    worker.join();
    return largest - before;
}

// A hundred frames of 640 x 480 (123 MB as 32-bit pixels at the file's size)
// made ready for the slide: each frame is scaled as it is drawn, so the
// decode takes memory of the order of the scaled frames kept (17 MB), never
// of every frame at the file's size.
TEST(ReadyPicture, AnAnimationIsScaledFrameByFrameInMemoryOfTheFramesKept)
{
    constexpr SIZE_T kGrowthBoundBytes = 40u << 20;
    const std::string gif = PlainAnimation(100, 640, 480);
    std::unique_ptr<ReadyPicture> animation;
    const SIZE_T growth = LargestGrowthWhile([&] { animation = ReadyAnimation(gif, 180, 240); });
    EXPECT_LT(growth, kGrowthBoundBytes);
    EXPECT_NE(animation, nullptr);
}
