#pragma once
// Decoding pictures from memory, on two roads. The skin's images, the
// program's own: PNG (animated or not) and GIF through the framework's own
// decoders, every other format through stb_image. Pictures from outside the
// program (a web service's), whose bytes may be made to harm it: only the
// catalogue's formats, each through a decoder made for hostile bytes (PNG and
// GIF the framework's own, JPEG libjpeg-turbo's, JpegDecoder.h); any other
// format is no picture there. A picture past the picture limit
// (PictureLimit.h) decodes to nothing in every format on either road; for a
// JPEG from outside the limit holds for the size its decoder's scaling
// gives.

#include "core/PictureLimit.h"
#include "core/PicturePlace.h"

namespace CalUI {

// A skin image as 8-bit RGBA rows, top to bottom; null when the data cannot
// be decoded. A GIF gives its first frame. Free with FreeImagePixels.
unsigned char* DecodeImageRgba(const unsigned char* data, int size, int* width, int* height);

// A picture from outside as 8-bit RGBA rows, top to bottom: a PNG's default
// image, a GIF's first frame, or a JPEG scaled down by its decoder toward
// wantedWidth x wantedHeight (never below it); null for every other format
// and for what does not decode. Free with FreeImagePixels.
unsigned char* DecodeOutsidePictureRgba(const unsigned char* data, int size, int wantedWidth, int wantedHeight,
                                        int* width, int* height);
// The same into the memory that `place` gives; false where the above gives
// null.
bool DecodeOutsidePictureInto(const unsigned char* data, int size, int wantedWidth, int wantedHeight,
                              const PicturePlace& place, int* width, int* height);

// The shape a picture from outside declares, from its header alone: a GIF's
// blocks, a PNG's chunks and a JPEG's markers are walked, nothing is
// decoded. False for every other format; for a PNG also when it is past the
// limit, for a JPEG when it is past the bounds of JpegScans.h.
bool ReadPictureShape(const unsigned char* data, int size, PictureShape* shape);

// Whether the data is a picture from outside that its decoders take: its
// header names a shape within the limit (a JPEG's smallest scaling within
// it). Cheap enough for any thread: it decodes nothing, so a picture whose
// pixel data is damaged still passes.
bool CanDecodeImage(const unsigned char* data, int size);

// Frees what these loaders, LoadGifFrames, LoadApngFrames, DecodeJpegRgba and
// stb_image return.
void FreeImagePixels(void* pixels);

}  // namespace CalUI
