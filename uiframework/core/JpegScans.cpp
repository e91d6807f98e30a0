#include "core/JpegScans.h"

#include <cstddef>

namespace CalUI {

namespace {

enum class JpegMarker : uint8_t
{
    Stuffed = 0x00,  // a data byte 0xFF inside entropy-coded data
    Temporary = 0x01,
    Baseline = 0xC0,
    Extended = 0xC1,
    Progressive = 0xC2,
    HuffmanTables = 0xC4,
    FirstRestart = 0xD0,
    LastRestart = 0xD7,
    StartOfImage = 0xD8,
    EndOfImage = 0xD9,
    StartOfScan = 0xDA,
    Fill = 0xFF,
};

constexpr uint8_t kMarkerByte = 0xFF;
constexpr size_t kLengthBytes = 2;
// Where a frame header keeps its count of components, after the precision,
// the height and the width.
constexpr size_t kFrameComponentsAt = 5;
// A scan header's bytes per component and its spectral range's after them.
constexpr size_t kScanComponentBytes = 2;

// A byte of a segment; past the data, 0, as stb_image reads it there.
uint8_t ByteAt(const unsigned char* data, size_t end, size_t at) { return at < end ? data[at] : 0; }

bool IsFrameHeader(uint8_t code)
{
    return code == uint8_t(JpegMarker::Baseline) || code == uint8_t(JpegMarker::Extended) ||
           code == uint8_t(JpegMarker::Progressive);
}

// The first frame header is the one stb_image decodes.
void ReadFrame(const unsigned char* data, size_t end, size_t body, uint8_t code, JpegWork* work)
{
    if (work->components)
        return;
    work->components = ByteAt(data, end, body + kFrameComponentsAt);
    work->progressive = code == uint8_t(JpegMarker::Progressive);
}

// A sequential scan codes every coefficient of its components, whatever its
// header says (stb_image takes it so); a progressive one its band.
uint64_t ScanBands(const unsigned char* data, size_t end, size_t body, bool progressive)
{
    const uint32_t components = ByteAt(data, end, body);
    if (!progressive)
        return uint64_t(components) * kCoefficientsPerBlock;
    const size_t spectrum = body + 1 + components * kScanComponentBytes;
    const uint8_t first = ByteAt(data, end, spectrum);
    const uint8_t last = ByteAt(data, end, spectrum + 1);
    return last < first ? 0 : uint64_t(components) * (last - first + 1u);
}

// Each table of a DHT segment: its class and number, then how many codes
// each of the 16 lengths has, then the symbols. A table of more than 256
// codes has more symbols than a byte names; stb_image writes past its own
// tables for one, in its info call already.
constexpr size_t kHuffmanLengths = 16;
constexpr uint32_t kMostHuffmanCodes = 256;

bool HasOverfullHuffmanTable(const unsigned char* data, size_t end, size_t body, size_t segmentEnd)
{
    size_t at = body;
    while (at < segmentEnd) {
        uint32_t codes = 0;
        for (size_t i = 1; i <= kHuffmanLengths; ++i)
            codes += ByteAt(data, end, at + i);
        if (codes > kMostHuffmanCodes)
            return true;
        at += 1 + kHuffmanLengths + codes;
    }
    return false;
}

// Markers without a length: restarts and the temporary one carry nothing.
bool StandsAlone(uint8_t code)
{
    return code == uint8_t(JpegMarker::Temporary) || code == uint8_t(JpegMarker::StartOfImage) ||
           (code >= uint8_t(JpegMarker::FirstRestart) && code <= uint8_t(JpegMarker::LastRestart));
}

// Whether the bytes at `at` end a scan's entropy-coded data: a marker that
// is neither a stuffed byte nor a restart inside the scan.
bool EndsEntropyData(const unsigned char* data, size_t at)
{
    const uint8_t next = data[at + 1];
    return data[at] == kMarkerByte && next != uint8_t(JpegMarker::Stuffed) &&
           (next < uint8_t(JpegMarker::FirstRestart) || next > uint8_t(JpegMarker::LastRestart));
}

}  // namespace

JpegWork ReadJpegWork(const unsigned char* data, int size)
{
    JpegWork work;
    if (!data || size < 4 || data[0] != kMarkerByte)
        return work;
    // Fill bytes may stand before the start-of-image marker, as before any
    // other: stb_image takes such a file for a JPEG.
    const size_t end = size_t(size);
    size_t at = 1;
    while (at < end && data[at] == kMarkerByte)
        ++at;
    if (at >= end || data[at] != uint8_t(JpegMarker::StartOfImage))
        return work;
    ++at;
    while (at + 1 < end) {
        if (data[at] != kMarkerByte || data[at + 1] == uint8_t(JpegMarker::Fill)) {
            ++at;  // stray bytes and fill before a marker
            continue;
        }
        const uint8_t code = data[at + 1];
        at += 2;
        if (code == uint8_t(JpegMarker::EndOfImage))
            break;
        if (StandsAlone(code) || code == uint8_t(JpegMarker::Stuffed))
            continue;
        if (at + kLengthBytes > end)
            break;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < kLengthBytes)
            break;
        const size_t body = at + kLengthBytes;
        at += length;
        if (IsFrameHeader(code))
            ReadFrame(data, end, body, code, &work);
        if (code == uint8_t(JpegMarker::HuffmanTables))
            work.overfullTable = work.overfullTable || HasOverfullHuffmanTable(data, end, body, at);
        if (code != uint8_t(JpegMarker::StartOfScan))
            continue;
        ++work.scans;
        work.bands += ScanBands(data, end, body, work.progressive);
        while (at + 1 < end && !EndsEntropyData(data, at))
            ++at;
    }
    return work;
}

bool IsWithinJpegWorkLimit(const JpegWork& work)
{
    const uint32_t passes = work.progressive ? kMaxProgressivePasses : 1;
    return !work.overfullTable && work.scans <= kMaxJpegScans &&
           work.bands <= uint64_t(work.components) * kCoefficientsPerBlock * passes;
}

}  // namespace CalUI
