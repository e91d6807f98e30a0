// The scans of a JPEG counted from its markers: what real encoders write, and
// the bytes inside a scan's data that look like markers but end nothing.

#include "core/JpegScans.h"

#include "CanvasPictures.h"
#include "ScratchFolder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>

using namespace CalUI;

namespace {

uint32_t Scans(const std::string& bytes)
{
    return ReadJpegWork(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size())).scans;
}

std::string Fixture(const wchar_t* name) { return ScratchFolder::ReadFile(SourceTreePath(name)); }

// Start of image, one table segment, then each scan: its header and `data`.
std::string WithScans(int scans, const std::string& data)
{
    std::string jpeg = std::string("\xFF\xD8\xFF\xDB\x00\x04\xAB\xCD", 8);
    for (int i = 0; i < scans; ++i)
        jpeg += std::string("\xFF\xDA\x00\x04\xFF\xDA", 6) + data;
    return jpeg + "\xFF\xD9";
}

}  // namespace

TEST(JpegScans, CountsTheScansOfRealEncodersAndOfMadeFiles)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t scans;
    };
    const Case cases[] = {
        {"a baseline JPEG", Fixture(L"tests\\fixtures\\solid-blue.jpg"), 1},
        {"libjpeg's progression of a colour picture", Fixture(L"tests\\fixtures\\progressive.jpg"), 10},
        {"a progressive JPEG of 1000 one-byte scans", ProgressiveJpeg(2048, 2048, 1000), 1000},
        // Inside a scan's data a stuffed 0xFF, a restart marker and fill bytes
        // end nothing; a scan header's own bytes are skipped by its length.
        {"stuffed bytes, restarts and fill", WithScans(3, std::string("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF", 9)), 3},
        {"a file cut short in its last scan", WithScans(2, "\x12").substr(0, 20), 2},
        {"scans after the end of the image", WithScans(2, "") + std::string("\xFF\xDA\x00\x02", 4), 2},
        {"a segment whose length is too short", std::string("\xFF\xD8\xFF\xDA\x00\x01\xFF\xDA\x00\x02", 10), 0},
        {"not a JPEG", std::string("GIF89a\xFF\xDA\x00\x02", 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(Scans(c.bytes), c.scans);
    }
}

// The coefficients a JPEG's scans code: each component once in a sequential
// file, each coefficient a few times in an encoder's progression; a file that
// codes them again and again is past the limit however few its scans.
TEST(JpegScans, WeighsTheBandsEachScanCodes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint64_t bands;
        bool within;
    };
    const Case cases[] = {
        {"a baseline colour JPEG", Fixture(L"tests\\fixtures\\solid-blue.jpg"), 3 * 64, true},
        {"libjpeg's progression of a colour picture", Fixture(L"tests\\fixtures\\progressive.jpg"), 447, true},
        {"a baseline JPEG coding its one component twice", SequentialJpeg(16, 16, 2), 2 * 64, false},
        {"a progressive JPEG refining every coefficient 63 times", ProgressiveJpeg(16, 16, 64), 1 + 63 * 63, false},
        {"a progressive JPEG of 64 scans of one coefficient", ProgressiveJpeg(16, 16, 64, 1), 64, true},
        {"not a JPEG", std::string("GIF89a\xFF\xDA\x00\x02", 10), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegWork work = ReadJpegWork(reinterpret_cast<const unsigned char*>(c.bytes.data()), int(c.bytes.size()));
        EXPECT_EQ(work.bands, c.bands);
        EXPECT_EQ(IsWithinJpegWorkLimit(work), c.within);
    }
}
