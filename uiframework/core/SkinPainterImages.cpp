// Loading skin images into premultiplied 32-bit bitmaps.

#include "core/SkinPainter.h"

#include "core/AttributeValues.h"
#include "core/ImageDecode.h"
#include "core/SkinFiles.h"
#include "core/WindowManagerUI.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace CalUI {

namespace {

// The decoder takes the length of an image file as an int.
constexpr uint64_t kMaxImageFileBytes = INT_MAX;

struct PixelsDeleter
{
    void operator()(unsigned char* p) const { FreeImagePixels(p); }
};
using DecodedPixels = std::unique_ptr<unsigned char, PixelsDeleter>;

// Pixels premultiplied a block at a time: a fixed count the compiler spreads
// over vector registers.
constexpr size_t kPremultiplyBlock = 8;

// One RGBA pixel (read as a little-endian word) as premultiplied BGRA, or 0
// where that equals the mask; `translucent` gains a bit unless it is opaque
// and kept. Red and blue are multiplied side by side in the halves of one
// word, and x / 255 for x up to 255 * 255 is (x + 1 + (x >> 8)) >> 8.
inline uint32_t PremultiplyPixel(uint32_t rgba, DWORD mask, uint32_t& translucent)
{
    const uint32_t a = rgba >> 24;
    uint32_t redBlue = (rgba & 0x00FF00FFu) * a;
    uint32_t green = (rgba >> 8 & 0xFFu) * a;
    redBlue = (redBlue + 0x00010001u + (redBlue >> 8 & 0x00FF00FFu)) >> 8 & 0x00FF00FFu;
    green = (green + 1 + (green >> 8)) >> 8;
    const uint32_t argb = a << 24 | (redBlue & 0xFFu) << 16 | green << 8 | redBlue >> 16;
    translucent |= (a ^ 0xFFu) | uint32_t(argb == mask);
    return argb == mask ? 0 : argb;
}

std::vector<BYTE> ResourceBytes(ResourceRef name, LPCWSTR type)
{
    HMODULE module = CWindowManagerUI::GetResourceInstance();
    HRSRC resource = FindResourceW(module, name, type);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    DWORD size = resource ? SizeofResource(module, resource) : 0;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    std::vector<BYTE> bytes;
    if (data && size && size <= kMaxImageFileBytes)
        bytes.assign(data, data + size);
    if (loaded)
        FreeResource(loaded);
    return bytes;
}

// Resource, then skin folder or archive, then the name as a path of its own.
std::vector<BYTE> ImageBytes(ResourceRef name, LPCWSTR type)
{
    std::vector<BYTE> bytes;
    if (type)
        bytes = ResourceBytes(name, type);
    else if (!name.IsNumber())
        ReadSkinFile(name, kMaxImageFileBytes, bytes);
    if (bytes.empty() && !name.IsNumber())
        ReadWholeFile(name, kMaxImageFileBytes, bytes);
    return bytes;
}

// "#AARRGGBB", "AARRGGBB" or "0xAARRGGBB" as one RGBA pixel.
DecodedPixels ColourPixel(LPCWSTR text)
{
    const DWORD argb = ParseColorValue(text);
    auto* pixel = static_cast<unsigned char*>(malloc(4));
    if (pixel) {
        pixel[0] = BYTE(argb >> 16);
        pixel[1] = BYTE(argb >> 8);
        pixel[2] = BYTE(argb);
        pixel[3] = BYTE(argb >> 24);
    }
    return DecodedPixels(pixel);
}

// A 32-bit DIB section; a negative height is top-down.
HBITMAP CreateDib(HDC dc, int width, int height, DWORD imageSize, BYTE** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = imageSize;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<BYTE*>(bits);
    return bitmap;
}

}  // namespace

LoadedImage* CSkinPainter::LoadSkinImage(ResourceRef name, LPCWSTR type, DWORD mask)
{
    int width = 1, height = 1;
    DecodedPixels rgba;
    if (type && wcscmp(type, kColorImageType) == 0) {
        if (name.IsNumber())
            return nullptr;
        rgba = ColourPixel(name);
    } else {
        std::vector<BYTE> bytes = ImageBytes(name, type);
        if (bytes.empty())
            return nullptr;
        rgba.reset(DecodeImageRgba(bytes.data(), int(bytes.size()), &width, &height));
    }
    if (!rgba)
        return nullptr;

    BYTE* pixels = nullptr;
    HBITMAP bitmap = CreateDib(nullptr, width, -height, DWORD(width) * DWORD(height) * 4, &pixels);
    if (!bitmap)
        return nullptr;
    auto* image = new LoadedImage;
    image->bitmap = bitmap;
    image->pixels = pixels;
    image->width = width;
    image->height = height;
    image->alpha = PremultiplyPixels(rgba.get(), pixels, size_t(width) * height, mask);
    return image;
}

void CSkinPainter::FreeLoadedImage(LoadedImage* image, bool deleteRecord)
{
    if (!image)
        return;
    if (image->bitmap)
        DeleteObject(image->bitmap);
    for (HBITMAP frame : image->laterFrames)
        DeleteObject(frame);
    image->laterFrames.clear();
    image->frameDelays.clear();
    delete[] image->sourcePixels;
    image->bitmap = nullptr;
    image->pixels = nullptr;
    image->sourcePixels = nullptr;
    if (deleteRecord)
        delete image;
}

bool CSkinPainter::PremultiplyPixels(const unsigned char* rgba, BYTE* bgra, size_t count, DWORD mask)
{
    uint32_t translucent = 0;
    size_t i = 0;
    for (; i + kPremultiplyBlock <= count; i += kPremultiplyBlock) {
        uint32_t block[kPremultiplyBlock];
        memcpy(block, rgba + i * 4, sizeof block);
        for (uint32_t& pixel : block)
            pixel = PremultiplyPixel(pixel, mask, translucent);
        memcpy(bgra + i * 4, block, sizeof block);
    }
    for (; i < count; ++i) {
        uint32_t pixel;
        memcpy(&pixel, rgba + i * 4, sizeof pixel);
        pixel = PremultiplyPixel(pixel, mask, translucent);
        memcpy(bgra + i * 4, &pixel, sizeof pixel);
    }
    return translucent != 0;
}

HBITMAP CSkinPainter::CreateARGB32Bitmap(HDC dc, int width, int height, BYTE** pixels)
{
    return CreateDib(dc, width, height, 0, pixels);
}

}  // namespace CalUI
