#pragma once
// What decoding a JPEG takes, read from its markers alone. Both JPEG decoders
// (stb_image for the skin's images, libjpeg for pictures from outside) go
// over every block of a scan's components once per scan, and over each
// coefficient of a scan's band in each block: a progressive file of thousands of tiny scans costs thousands
// of passes over millions of pixels, and a file of a few scans that each code
// every coefficient again costs as much as that many whole pictures. No
// encoder writes more than a few dozen scans (libjpeg's progression has 10
// for colour, 18 for CMYK; optimised ones about as many), and none goes over
// a coefficient more than a few times: a file past either is refused before
// it is decoded.

#include <cstdint>

namespace CalUI {

// Three and a half times the most that libjpeg writes for any image of one
// to four components.
inline constexpr uint32_t kMaxJpegScans = 64;
// How often a progressive JPEG may code each of a component's 64
// coefficients, on average: libjpeg's progression codes them 2.3 times for a
// colour picture (447 bands for three components) and 3 times for a grey one.
// A sequential JPEG codes each component in one scan, as the standard has it.
inline constexpr uint32_t kMaxProgressivePasses = 8;
inline constexpr uint32_t kCoefficientsPerBlock = 64;

struct JpegWork
{
    uint32_t scans = 0;
    // The frame's components and whether its scans refine one another.
    uint32_t components = 0;
    bool progressive = false;
    // Each scan's components times the coefficients it codes of each,
    // added up over the scans.
    uint64_t bands = 0;
    // A Huffman table names more codes than there are byte symbols: no
    // encoder writes one, and stb_image overruns its tables reading it.
    bool overfullTable = false;
};

// The scans of a JPEG up to its end-of-image marker or the end of the data,
// entropy-coded data skipped; all 0 when the data does not start as a JPEG.
JpegWork ReadJpegWork(const unsigned char* data, int size);

// Whether a JPEG of this work may be decoded (and its header read by
// stb_image); true for what is no JPEG.
bool IsWithinJpegWorkLimit(const JpegWork& work);

}  // namespace CalUI
