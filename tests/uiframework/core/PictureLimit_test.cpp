// The bounds on what a picture decodes to and on the work that takes, in
// every format: a picture up to them decodes, one past them is refused by
// every decoder and by the cheap check alike, from its header and before any
// of its pixels exist.

#include "core/ApngDecoder.h"
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/PictureLimit.h"

#include "CanvasPictures.h"
#include "GifBuilder.h"
#include "PngBuilder.h"
#include "ScratchFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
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

std::string Le16(uint16_t value) { return {char(value & 0xFF), char(value >> 8)}; }
std::string Le32(uint32_t value) { return Le16(uint16_t(value)) + Le16(uint16_t(value >> 16)); }

const unsigned char* Data(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// An APNG of `frames` one-pixel frames over a width x height default image.
std::string CanvasApng(uint32_t width, uint32_t height, uint32_t frames)
{
    const uint32_t pixel = 0x808080FF;
    std::vector<uint32_t> whole(size_t(width) * height, pixel);
    PngBuilder png;
    png.Header(width, height).AnimationControl(frames, 0).FrameControl(0, width, height, 0, 0);
    png.ImageData(RgbaScanlines(width, height, whole.data()));
    for (uint32_t i = 1; i < frames; ++i)
        png.FrameControl(2 * i - 1, 1, 1, 0, 0).FrameData(2 * i, RgbaScanlines(1, 1, &pixel));
    return png.End().Bytes();
}

// A 24-bit BMP's headers alone: stb_image reads the missing rows as zeros, so
// it decodes whatever size it declares.
std::string BmpHeader(uint32_t width, uint32_t height)
{
    return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(24) + Le32(0) +
           Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
}

// The fixture JPEG with the size in its frame header changed.
std::string JpegDeclaring(uint16_t width, uint16_t height)
{
    std::string jpeg = ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\solid-blue.jpg"));
    const size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos)
        return {};
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

enum class Loader
{
    kStill,  // only the still decoder takes it
    kGif,
    kApng,
};

bool LoadsFrames(Loader loader, const std::string& bytes)
{
    int width = 0, height = 0, frames = 0, loops = 0;
    if (loader == Loader::kGif) {
        int* delays = nullptr;
        Pixels pixels(LoadGifFrames(Data(bytes), int(bytes.size()), &delays, &width, &height, &frames, &loops));
        FreeImagePixels(delays);
        return pixels != nullptr;
    }
    const ApngFrameRecord* records = nullptr;
    bool separate = false;
    Pixels block(LoadApngFrames(Data(bytes), int(bytes.size()), &records, &width, &height, &frames, &loops, &separate));
    ApngFrameReader reader;
    EXPECT_EQ(reader.Open(Data(bytes), int(bytes.size())), block != nullptr);
    return block != nullptr;
}

}  // namespace

TEST(PictureLimit, BoundsTheCanvasTheFramesTogetherAndTheirCount)
{
    struct Case
    {
        PictureShape shape;
        bool within;
    };
    const Case cases[] = {
        {{2048, 2048, 1}, true},
        {{2049, 2048, 1}, false},
        {{1, 4194304, 1}, true},
        {{1, 4194305, 1}, false},
        {{1200, 800, 1}, true},
        // A plain animation as image editors write it, and past that the
        // frames together.
        {{800, 600, 30}, true},
        {{640, 480, 109}, true},
        {{640, 480, 110}, false},
        {{2048, 2048, 8}, true},
        {{2048, 2048, 9}, false},
        {{64, 64, 1024}, true},
        {{64, 64, 1025}, false},
        {{1, 1, 1024}, true},
        {{1, 1, 1025}, false},
        // Frames that reach past the canvas count at their own sizes.
        {{64, 64, 1, uint64_t(1) << 25}, true},
        {{64, 64, 1, (uint64_t(1) << 25) + 1}, false},
        {{64, 64, 1, uint64_t(65535) * 65535}, false},
        {{0, 10, 1}, false},
        {{10, 10, 0}, false},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape.width << " x " << c.shape.height << " x " << c.shape.frames
                                        << ", frames' areas " << c.shape.frameAreas);
        EXPECT_EQ(IsWithinPictureLimit(c.shape), c.within);
    }
}

// Each format at the limit decodes; just past it, every decoder refuses it.
// The pictures past the limit are small enough that a decoder without the
// limit would decode them too, and so show that it was the limit that refused.
// (A JPEG past the limit at full size is refused at full size; the check
// takes it while its decoder's scaling can bring it within, see below.)
TEST(PictureLimit, EveryDecoderRefusesAPictureJustPastTheLimit)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Loader loader;
        bool within;
        // A format that pictures from outside may have; the others are the
        // skin's alone.
        bool outside = true;
    };
    const Case cases[] = {
        {"GIF at the limit", GifBuilder(2048, 2048, {0x808080}).SolidFrame(0, 10).Bytes(), Loader::kGif, true},
        {"GIF a column wider", GifBuilder(2049, 2048, {0x808080}).SolidFrame(0, 10).Bytes(), Loader::kGif, false},
        {"GIF of 30 frames of 800 x 600", CanvasGif(800, 600, 30), Loader::kGif, true},
        {"GIF of 33 frames of 1000 x 1000", CanvasGif(1000, 1000, 33), Loader::kGif, true},
        {"GIF of 34 frames of 1000 x 1000", CanvasGif(1000, 1000, 34), Loader::kGif, false},
        {"GIF of 1024 small frames", CanvasGif(64, 64, 1024), Loader::kGif, true},
        {"GIF of 1025 small frames", CanvasGif(64, 64, 1025), Loader::kGif, false},
        {"GIF whose frame reaches 4096 x 4096 past a 64 x 64 canvas", OverhangingGif(64, 64, 4096, 4096), Loader::kGif,
         true},
        {"GIF whose frame reaches 65535 x 65535 past a 64 x 64 canvas", OverhangingGif(64, 64, 65535, 65535),
         Loader::kGif, false},
        {"grey PNG at the limit", GreyPng(2048, 2048), Loader::kStill, true},
        {"grey PNG a row taller", GreyPng(2048, 2049), Loader::kStill, false},
        {"APNG of 33 frames of 1000 x 1000", CanvasApng(1000, 1000, 33), Loader::kApng, true},
        {"APNG of 34 frames of 1000 x 1000", CanvasApng(1000, 1000, 34), Loader::kApng, false},
        {"APNG of 1025 small frames", CanvasApng(64, 64, 1025), Loader::kApng, false},
        {"BMP at the limit", BmpHeader(2048, 2048), Loader::kStill, true, false},
        {"BMP a row taller", BmpHeader(2048, 2049), Loader::kStill, false, false},
        {"JPEG", ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\solid-blue.jpg")), Loader::kStill, true},
        // A JPEG from outside is bounded by the smallest its decoder's scaling
        // gives, an eighth of each side: just past that here.
        {"JPEG declaring 16385 x 16384", JpegDeclaring(16385, 16384), Loader::kStill, false},
        {"progressive JPEG of 2048 x 2048 in 64 scans of one coefficient", ProgressiveJpeg(2048, 2048, 64, 1),
         Loader::kStill, true},
        {"progressive JPEG going over its AC coefficients eight times", ProgressiveJpeg(2048, 2048, 9), Loader::kStill,
         true},
        {"progressive JPEG going over its AC coefficients nine times", ProgressiveJpeg(2048, 2048, 10), Loader::kStill,
         false},
        {"baseline JPEG coded in one scan", SequentialJpeg(2048, 2048, 1), Loader::kStill, true},
        {"baseline JPEG coding its one component twice", SequentialJpeg(2048, 2048, 2), Loader::kStill, false},
        {"progressive JPEG of 2048 x 2048 in 65 scans", ProgressiveJpeg(2048, 2048, 65), Loader::kStill, false},
        {"progressive JPEG of 8 x 8 in 65 scans", ProgressiveJpeg(8, 8, 65), Loader::kStill, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(CanDecodeImage(Data(c.bytes), int(c.bytes.size())), c.within && c.outside);
        int width = 0, height = 0;
        Pixels still(DecodeImageRgba(Data(c.bytes), int(c.bytes.size()), &width, &height));
        EXPECT_EQ(still != nullptr, c.within);
        Pixels outside(DecodeOutsidePictureRgba(Data(c.bytes), int(c.bytes.size()), 0, 0, &width, &height));
        EXPECT_EQ(outside != nullptr, c.within && c.outside);
        if (c.loader != Loader::kStill)
            EXPECT_EQ(LoadsFrames(c.loader, c.bytes), c.within);
    }
}

// A JPEG's decoder scales it down by eighths as it decodes, and the limit
// holds for what it decodes: the check takes a JPEG whose smallest scaling is
// within the limit, which at full size no decoder takes.
TEST(PictureLimit, AJpegIsBoundedByWhatItsDecodersScalingGives)
{
    struct Case
    {
        uint16_t width, height;
        bool checked;
    };
    for (const Case& c : {Case{2049, 2048, true}, Case{16384, 16384, true}, Case{16385, 16384, false},
                          Case{16384, 16385, false}, Case{65500, 65500, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::string jpeg = JpegDeclaring(c.width, c.height);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_EQ(CanDecodeImage(Data(jpeg), int(jpeg.size())), c.checked);
        int width = 0, height = 0;
        Pixels still(DecodeImageRgba(Data(jpeg), int(jpeg.size()), &width, &height));
        EXPECT_EQ(still, nullptr);
        Pixels full(DecodeOutsidePictureRgba(Data(jpeg), int(jpeg.size()), 0, 0, &width, &height));
        EXPECT_EQ(full, nullptr);
    }
}

// The shape comes from walking the file's structure: a GIF's frames are
// counted by its blocks, a PNG's by acTL, without decoding any of them.
TEST(PictureLimit, ShapesAreReadFromTheHeadersAlone)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        PictureShape shape;
    };
    const Case cases[] = {
        {"a 34-byte GIF of 23000 x 23000", CanvasGif(23000, 23000), {23000, 23000, 1, 529000000}},
        {"an 11.5 KB GIF of 500 frames of 1000 x 1000", CanvasGif(1000, 1000, 500), {1000, 1000, 500, 1000499}},
        {"a GIF whose frame reaches past its canvas",
         OverhangingGif(64, 64, 65535, 65535),
         {64, 64, 1, uint64_t(65535) * 65535}},
        {"an APNG of three frames", CanvasApng(20, 10, 3), {20, 10, 3}},
        {"a still PNG", GreyPng(30, 20), {30, 20, 1}},
        {"a JPEG declaring 30000 x 20000", JpegDeclaring(30000, 20000), {30000, 20000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureShape shape;
        ASSERT_TRUE(ReadPictureShape(Data(c.bytes), int(c.bytes.size()), &shape));
        EXPECT_EQ(shape.width, c.shape.width);
        EXPECT_EQ(shape.height, c.shape.height);
        EXPECT_EQ(shape.frames, c.shape.frames);
        EXPECT_EQ(shape.frameAreas, c.shape.frameAreas);
    }
    // Other formats are no pictures from outside, whatever they declare.
    PictureShape other;
    const std::string bmp = BmpHeader(20, 20);
    EXPECT_FALSE(ReadPictureShape(Data(bmp), int(bmp.size()), &other));
    // A PNG past the limit is refused by its header's own check.
    const std::string huge = PngBuilder().Header(23170, 23170, 8, 0).ImageData("x").End().Bytes();
    PictureShape shape;
    EXPECT_FALSE(ReadPictureShape(Data(huge), int(huge.size()), &shape));
    EXPECT_STREQ(ApngFailureReason(), "too large");
}
