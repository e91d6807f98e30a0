/*
 * Classifies picture bytes without decoding them: CanDecodeImage first rejects what the framework
 * would refuse, then the JPEG, PNG and GIF signatures are tried in that order.
 */
#include "mainwindow/ShownPictureFormat.h"

#include "core/ApngDecoder.h"
#include "core/GifDecoder.h"
#include "core/ImageDecode.h"
#include "core/JpegDecoder.h"

using namespace CalUI;

PictureFormat ShownPictureFormat(const unsigned char* data, int size)
{
    if (!CanDecodeImage(data, size))
        return PictureFormat::kNone;
    if (IsJpegSignature(data, size))
        return PictureFormat::kJpeg;
    if (IsPngSignature(data, size))
        return PictureFormat::kPng;
    if (IsGifSignature(data, size))
        return PictureFormat::kGif;
    // Bytes that the framework accepts but whose signature matches none of the three still give
    // kNone.
    return PictureFormat::kNone;
}
