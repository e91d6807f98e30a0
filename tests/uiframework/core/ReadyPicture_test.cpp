// Pictures decoded and scaled for a window by another thread: the exact size
// asked for, colours kept where the picture is flat, the mean where it
// shrinks, premultiplied alpha, and no picture for bytes that do not decode
// or a size that no picture may have; an animation's frames each scaled
// alike, with the file's delays, within the bound on what they may hold.

#include "core/ReadyPicture.h"

#include "GifBuilder.h"
#include "PngBuilder.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace CalUI;

namespace {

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

}  // namespace

namespace {

std::unique_ptr<ReadyPicture> ReadyAnimation(const std::string& bytes, int width, int height)
{
    return DecodeReadyAnimation(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), width,
                                height);
}

}  // namespace

TEST(ReadyPicture, AnAnimationGivesEveryFrameScaledWithItsDelayWithinTheBoundOfOnePicture)
{
    const std::string gif =
        GifBuilder(40, 20, {0xFF0000, 0x00FF00, 0x0000FF}).SolidFrame(0, 0).SolidFrame(1, 50).SolidFrame(2, 7).Bytes();
    const auto animation = ReadyAnimation(gif, 90, 30);
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->animation);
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

    // Frames that a small file holds, scaled past what one picture may be
    // together, are no picture: 12 frames of 640 x 640 are 4.9 M pixels.
    GifBuilder many(16, 16, {0xFF0000, 0x00FF00});
    for (int i = 0; i < 12; ++i)
        many.SolidFrame(uint8_t(i % 2), 10);
    EXPECT_NE(ReadyAnimation(many.Bytes(), 160, 160), nullptr);
    EXPECT_EQ(ReadyAnimation(many.Bytes(), 640, 640), nullptr);
    EXPECT_EQ(ReadyAnimation("GIF89a broken", 16, 16), nullptr);
}
