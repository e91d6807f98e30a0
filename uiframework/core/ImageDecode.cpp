#include "core/ImageDecode.h"

#include "core/ApngDecoder.h"
#include "core/GifDecoder.h"
#include "core/JpegDecoder.h"
#include "core/JpegScans.h"

// stb_image is compiled here, once, for the skin's images only, without its
// own PNG and GIF paths: those formats always go through the framework's
// decoders.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PNG
#define STBI_NO_GIF
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace CalUI {

namespace {

// The formats stb_image reads tell their size in a header that its info call
// reads without decoding. A JPEG is refused here, before stb_image reads a
// byte of it, when it has more scans, or codes its coefficients more often,
// than any encoder writes (stb_image would go over the whole image for each
// scan), or when a Huffman table of it could not be read safely.
bool ReadStbShape(const unsigned char* data, int size, PictureShape* shape)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!data || size <= 0 || !IsWithinJpegWorkLimit(ReadJpegWork(data, size)))
        return false;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels) || width <= 0 || height <= 0)
        return false;
    *shape = {uint32_t(width), uint32_t(height), 1};
    return true;
}

}  // namespace

unsigned char* DecodeImageRgba(const unsigned char* data, int size, int* width, int* height)
{
    if (IsPngSignature(data, size))
        return LoadPngDefaultImage(data, size, width, height);
    if (IsGifSignature(data, size))
        return LoadGifFirstFrame(data, size, width, height);
    PictureShape shape;
    if (!ReadStbShape(data, size, &shape) || !IsWithinPictureLimit(shape))
        return nullptr;
    int channels = 0;
    return stbi_load_from_memory(data, size, width, height, &channels, 4);
}

unsigned char* DecodeOutsidePictureRgba(const unsigned char* data, int size, int wantedWidth, int wantedHeight,
                                        int* width, int* height)
{
    return DecodeIntoNewMemory([&](const PicturePlace& place) {
        return DecodeOutsidePictureInto(data, size, wantedWidth, wantedHeight, place, width, height);
    });
}

bool DecodeOutsidePictureInto(const unsigned char* data, int size, int wantedWidth, int wantedHeight,
                              const PicturePlace& place, int* width, int* height)
{
    if (IsPngSignature(data, size))
        return DecodePngDefaultImageInto(data, size, place, width, height);
    if (IsGifSignature(data, size))
        return DecodeGifFirstFrameInto(data, size, place, width, height);
    if (IsJpegSignature(data, size))
        return DecodeJpegInto(data, size, wantedWidth, wantedHeight, place, width, height);
    return false;
}

bool ReadPictureShape(const unsigned char* data, int size, PictureShape* shape)
{
    if (IsPngSignature(data, size))
        return ReadPngShape(data, size, shape);
    if (IsGifSignature(data, size))
        return ReadGifShape(data, size, shape);
    return ReadJpegShape(data, size, shape);
}

bool CanDecodeImage(const unsigned char* data, int size)
{
    PictureShape shape;
    if (!ReadPictureShape(data, size, &shape))
        return false;
    return IsWithinPictureLimit(IsJpegSignature(data, size) ? SmallestJpegDecode(shape) : shape);
}

void FreeImagePixels(void* pixels) { stbi_image_free(pixels); }

}  // namespace CalUI
