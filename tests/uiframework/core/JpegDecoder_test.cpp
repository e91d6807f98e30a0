// JPEGs from outside decoded by libjpeg: what real encoders write looks as the
// skin's decoder shows it, every ink gives its colours, the decode is scaled
// down by eighths toward the size drawn, and what is damaged or past a bound
// gives no picture.

#include "core/ImageDecode.h"
#include "core/JpegDecoder.h"

#include "CanvasPictures.h"
#include "JpegBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

struct Decoded
{
    Pixels rgba;
    int width = 0;
    int height = 0;
};

Decoded DecodeJpeg(const std::string& bytes, int wantedWidth = 0, int wantedHeight = 0)
{
    Decoded decoded;
    decoded.rgba.reset(DecodeJpegRgba(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                      wantedWidth, wantedHeight, &decoded.width, &decoded.height));
    return decoded;
}

std::string Fixture(const wchar_t* name)
{
    return ScratchFolder::ReadFile(SourceTreePath(std::wstring(L"tests\\fixtures\\") + name));
}

// Red, green, blue, alpha of the pixel at (x, y).
std::vector<int> PixelAt(const Decoded& picture, int x, int y)
{
    const unsigned char* p = picture.rgba.get() + (size_t(y) * picture.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// The skin's decoder (stb_image) showed the catalogue's pictures before; the
// same files through libjpeg differ by no more than two decoders' rounding.
TEST(JpegDecoder, WhatRealEncodersWriteLooksAsTheSkinsDecoderShowsIt)
{
    for (const wchar_t* name : {L"solid-blue.jpg", L"progressive.jpg", L"progressive-cmyk.jpg", L"grey.jpg"}) {
        SCOPED_TRACE(testing::Message() << std::wstring(name).c_str());
        const std::string bytes = Fixture(name);
        const Decoded ours = DecodeJpeg(bytes);
        ASSERT_NE(ours.rgba, nullptr);
        Decoded skin;
        skin.rgba.reset(DecodeImageRgba(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                        &skin.width, &skin.height));
        ASSERT_NE(skin.rgba, nullptr);
        ASSERT_EQ(ours.width, skin.width);
        ASSERT_EQ(ours.height, skin.height);
        const size_t count = size_t(ours.width) * ours.height * 4;
        uint64_t total = 0;
        int largest = 0;
        for (size_t i = 0; i < count; ++i) {
            const int difference = std::abs(int(ours.rgba.get()[i]) - int(skin.rgba.get()[i]));
            total += difference;
            largest = std::max(largest, difference);
            if (i % 4 == 3)
                ASSERT_EQ(ours.rgba.get()[i], 0xFF) << i / 4;
        }
        EXPECT_LT(double(total) / count, 1.5);
        EXPECT_LE(largest, 24);
    }
}

// Each ink, baseline and progressive: the left half one colour, the right
// half another, so that a swapped channel, an ink not inverted or a picture
// turned over shows.
TEST(JpegDecoder, EveryInkGivesItsColours)
{
    struct Case
    {
        const char* what;
        JpegInk ink;
        std::vector<uint8_t> left, right;
        std::vector<int> leftRgba, rightRgba;
    };
    const Case cases[] = {
        {"grey", JpegInk::kGrey, {0x40}, {0xC0}, {0x40, 0x40, 0x40, 255}, {0xC0, 0xC0, 0xC0, 255}},
        {"colour", JpegInk::kColour, {200, 40, 30}, {20, 60, 220}, {200, 40, 30, 255}, {20, 60, 220, 255}},
        // Stored ink 255 is none: full cyan-less, key-less is white; the
        // colour is each channel times the key.
        {"CMYK", JpegInk::kCmyk, {255, 0, 0, 255}, {128, 255, 64, 200}, {255, 0, 0, 255}, {100, 200, 50, 255}},
        {"YCCK", JpegInk::kYcck, {255, 0, 0, 255}, {128, 255, 64, 200}, {255, 0, 0, 255}, {100, 200, 50, 255}},
    };
    constexpr int kWidth = 32, kHeight = 16, kTolerance = 6;
    for (const Case& c : cases) {
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (progressive ? ", progressive" : ", baseline"));
            std::vector<uint8_t> samples;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const std::vector<uint8_t>& pixel = x < kWidth / 2 ? c.left : c.right;
                    samples.insert(samples.end(), pixel.begin(), pixel.end());
                }
            }
            const Decoded picture = DecodeJpeg(EncodeJpeg(kWidth, kHeight, c.ink, samples, progressive));
            ASSERT_NE(picture.rgba, nullptr);
            ASSERT_EQ(picture.width, kWidth);
            ASSERT_EQ(picture.height, kHeight);
            for (const auto& [x, expected] : {std::pair{4, c.leftRgba}, std::pair{27, c.rightRgba}}) {
                for (int y : {0, kHeight - 1}) {
                    const std::vector<int> got = PixelAt(picture, x, y);
                    for (size_t channel = 0; channel < 4; ++channel)
                        EXPECT_NEAR(got[channel], expected[channel], kTolerance) << x << "," << y << " " << channel;
                }
            }
        }
    }
}

TEST(JpegDecoder, ScalesDownByEighthsToTheSmallestThatCoversTheWantedSize)
{
    struct Case
    {
        int wantedWidth, wantedHeight;
        int width, height;
    };
    const Case cases[] = {
        {60, 40, 64, 48},      // a quarter covers both
        {64, 49, 96, 72},      // a quarter is one row short
        {32, 1, 32, 24},       // an eighth
        {255, 10, 256, 192},   // nothing less than the whole
        {300, 300, 256, 192},  // larger than the picture: never grown
        {0, 0, 256, 192},      // no size asked
    };
    const std::string jpeg = SolidJpeg(256, 192, JpegInk::kColour, {30, 128, 192}, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wantedWidth << " x " << c.wantedHeight);
        const Decoded picture = DecodeJpeg(jpeg, c.wantedWidth, c.wantedHeight);
        ASSERT_NE(picture.rgba, nullptr);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        const std::vector<int> corner = PixelAt(picture, picture.width - 1, picture.height - 1);
        EXPECT_NEAR(corner[0], 30, 4);
        EXPECT_NEAR(corner[1], 128, 4);
        EXPECT_NEAR(corner[2], 192, 4);
    }
}

// Every fault of the data ends the decode with no picture, in this process:
// libjpeg's own error exit would end the program.
TEST(JpegDecoder, WhatIsDamagedOrPastABoundGivesNoPicture)
{
    const std::string progressive = Fixture(L"progressive-cmyk.jpg");
    const std::string frameOnly = progressive.substr(0, progressive.find("\xFF\xDA"));
    std::string noFrame = progressive;
    noFrame[noFrame.find("\xFF\xC2") + 1] = char(0xCF);  // a frame type libjpeg does not know
    // 4096 x 4096 declared by the frame header of a small picture.
    std::string huge = Fixture(L"grey.jpg");
    const size_t frame = huge.find("\xFF\xC0");
    huge.replace(frame + 5, 4, "\x10\x00\x10\x00", 4);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"a start-of-image marker alone", "\xFF\xD8\xFF"},
        {"a PNG's signature", "\x89PNG\r\n\x1A\n"},
        {"the markers up to the first scan", frameOnly},
        {"a frame of an unknown kind", noFrame},
        {"65 scans", ProgressiveJpeg(8, 8, 65)},
        {"coefficients refined nine times", ProgressiveJpeg(64, 64, 10)},
        {"a frame past the canvas limit", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeJpeg(c.bytes).rgba, nullptr);
    }
}
