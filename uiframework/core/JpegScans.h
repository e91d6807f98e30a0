#pragma once
// How many scans a JPEG holds, read from its markers alone. stb_image, which
// decodes JPEGs for the framework, goes over the whole image once per scan:
// a progressive file of thousands of tiny scans costs thousands of passes
// over millions of pixels. No encoder writes more than a few dozen scans
// (libjpeg's progression has 10 for colour, 18 for CMYK; optimised ones
// about as many), so a file with more is refused before it is decoded.

#include <cstdint>

namespace CalUI {

// Three and a half times the most that libjpeg writes for any image that
// stb_image reads: a 2048 x 2048 picture of this many scans still decodes
// in a fraction of a second.
inline constexpr uint32_t kMaxJpegScans = 64;

// The start-of-scan markers of a JPEG up to its end-of-image marker or the
// end of the data, entropy-coded data skipped; 0 when the data does not
// start as a JPEG.
uint32_t CountJpegScans(const unsigned char* data, int size);

}  // namespace CalUI
