#pragma once
// JPEGs that come from outside the program (a web service's pictures),
// decoded by libjpeg-turbo: a decoder that takes hostile bytes as its daily
// input. Every fault of the data ends the decode through an error manager
// that returns here, never through exit(), and nothing is decoded of a
// picture past the bounds read first: the canvas limit (PictureLimit.h), the
// scans and passes of JpegScans.h, and a bound on the memory of libjpeg's
// whole-image buffers. The canvas limit holds for what is decoded: a photo
// far larger than the limit decodes when libjpeg's own scaling brings it
// within it. Colour, grey, progressive, CMYK and YCCK (inverted,
// as Adobe writes them) pictures decode as the skin's decoder shows them.
// Plain functions over bytes, safe on any thread.

#include "core/PictureLimit.h"
#include "core/PicturePlace.h"

namespace CalUI {

// The most that libjpeg's whole-image buffers of one decode may take (a
// progressive picture keeps every coefficient until its last scan): 64 MB,
// twice what a CMYK picture at the canvas limit needs.
inline constexpr long kMaxJpegBufferBytes = 64L << 20;

// Whether the data starts as a JPEG does (a start-of-image marker and the
// next marker's first byte).
bool IsJpegSignature(const unsigned char* data, int size);

// The canvas that the frame header declares, as libjpeg reads it; false when
// libjpeg does not take the header or the scans are past JpegScans.h's
// bounds. Reads the markers only.
bool ReadJpegShape(const unsigned char* data, int size, PictureShape* shape);

// The smallest picture that libjpeg's scaling decodes of a canvas: an eighth
// of each side, rounded up. A JPEG whose canvas gives one within the limit
// is a picture for some size drawn.
PictureShape SmallestJpegDecode(const PictureShape& canvas);

// 8-bit RGBA rows, top to bottom, of the picture scaled down by libjpeg's
// own DCT scaling to the smallest of its eighths that still covers
// wantedWidth x wantedHeight (the full size when the picture is no larger,
// or when a wanted length is not positive); its size in *width, *height.
// Null when the data does not decode or is past a bound, the limit on the
// scaled size among them. Free with std::free (FreeImagePixels).
unsigned char* DecodeJpegRgba(const unsigned char* data, int size, int wantedWidth, int wantedHeight, int* width,
                              int* height);
// The same into the memory that `place` gives; false where the above gives null.
bool DecodeJpegInto(const unsigned char* data, int size, int wantedWidth, int wantedHeight, const PicturePlace& place,
                    int* width, int* height);

}  // namespace CalUI
