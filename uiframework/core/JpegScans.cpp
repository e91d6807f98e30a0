#include "core/JpegScans.h"

#include <cstddef>

namespace CalUI {

namespace {

enum class JpegMarker : uint8_t
{
    Stuffed = 0x00,  // a data byte 0xFF inside entropy-coded data
    Temporary = 0x01,
    FirstRestart = 0xD0,
    LastRestart = 0xD7,
    StartOfImage = 0xD8,
    EndOfImage = 0xD9,
    StartOfScan = 0xDA,
    Fill = 0xFF,
};

constexpr uint8_t kMarkerByte = 0xFF;
constexpr size_t kLengthBytes = 2;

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

uint32_t CountJpegScans(const unsigned char* data, int size)
{
    if (!data || size < 4 || data[0] != kMarkerByte || data[1] != uint8_t(JpegMarker::StartOfImage))
        return 0;
    const size_t end = size_t(size);
    uint32_t scans = 0;
    size_t at = 2;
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
        at += length;
        if (code != uint8_t(JpegMarker::StartOfScan))
            continue;
        ++scans;
        while (at + 1 < end && !EndsEntropyData(data, at))
            ++at;
    }
    return scans;
}

}  // namespace CalUI
