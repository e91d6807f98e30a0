// The scans of a JPEG counted from its markers: what real encoders write, and
// the bytes inside a scan's data that look like markers but end nothing.

#include "core/JpegScans.h"

#include "core/ImageDecode.h"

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

// A Huffman table that names more codes than a byte has symbols is no JPEG
// an encoder writes; stb_image writes past its tables reading one, already
// while it reads the header. Such a file is refused before stb_image sees it,
// also behind the fill bytes that may precede its start and in a later table
// of its segment; the fuzz fixtures are files the fuzzer found so.
TEST(JpegScans, RefusesHuffmanTablesOfMoreCodesThanByteSymbols)
{
    const std::string overfull = "\x10" + std::string(16, '\x11');  // 16 x 17 codes
    const std::string full = std::string(16, '\0') + "\x01\x2A";    // class 0, one code, one symbol
    auto tables = [](const std::string& body) {
        return std::string("\xFF\xC4", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
    };
    const std::string baseline = Fixture(L"tests\\fixtures\\solid-blue.jpg");
    struct Case
    {
        const char* what;
        std::string bytes;
        bool within;
    };
    const Case cases[] = {
        {"a baseline JPEG", baseline, true},
        {"libjpeg's progression of a colour picture", Fixture(L"tests\\fixtures\\progressive.jpg"), true},
        {"an overfull table before the frame",
         baseline.substr(0, 2) + tables(overfull + std::string(272, '\1')) + baseline.substr(2), false},
        {"an overfull table after a whole one", baseline.substr(0, 2) + tables(full + overfull) + baseline.substr(2),
         false},
        {"an overfull table behind fill bytes",
         std::string(7, '\xFF') + baseline.substr(1, 1) + tables(overfull) + baseline.substr(2), false},
        {"found by the fuzzer", Fixture(L"tests\\fixtures\\fuzz\\picture_shape\\overfull-huffman-table.jpg"), false},
        {"found by the fuzzer, behind fill bytes",
         Fixture(L"tests\\fixtures\\fuzz\\picture_shape\\overfull-huffman-table-after-fill.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(IsWithinJpegWorkLimit(ReadJpegWork(data, int(c.bytes.size()))), c.within);
        EXPECT_EQ(CanDecodeImage(data, int(c.bytes.size())), c.within);
    }
}
