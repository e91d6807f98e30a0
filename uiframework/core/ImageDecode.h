#pragma once
// Decoding skin images from memory: PNG (animated or not) and GIF through the
// framework's own decoders, every other format through stb_image. A picture
// past the picture limit (PictureLimit.h) decodes to nothing in every format.

#include "core/PictureLimit.h"

namespace CalUI {

// 8-bit RGBA rows, top to bottom; null when the data cannot be decoded. A GIF
// gives its first frame. Free with FreeImagePixels.
unsigned char* DecodeImageRgba(const unsigned char* data, int size, int* width, int* height);

// The shape the data declares, from its header alone: a GIF's blocks, a
// PNG's chunks and a JPEG's markers are walked, nothing is decoded. False
// when no decoder takes it as a picture; for a PNG also when it is past the
// limit, for a JPEG when it is past the bounds of JpegScans.h.
bool ReadPictureShape(const unsigned char* data, int size, PictureShape* shape);

// Whether the data is a picture that the decoders take: its header names a
// shape within the limit. Cheap enough for any thread: it decodes nothing,
// so a picture whose pixel data is damaged still passes.
bool CanDecodeImage(const unsigned char* data, int size);

// Frees what this loader, LoadGifFrames, LoadApngFrames and stb_image return.
void FreeImagePixels(void* pixels);

}  // namespace CalUI
