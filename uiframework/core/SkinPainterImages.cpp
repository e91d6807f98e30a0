// Loading skin images into premultiplied 32-bit bitmaps.

#include "core/SkinPainter.h"

#include "core/AttributeValues.h"
#include "core/ImageDecode.h"
#include "core/PremultipliedPixels.h"
#include "core/SkinFiles.h"
#include "core/WindowManagerUI.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace CalUI {

namespace {

// The decoder takes the length of an image file as an int.
constexpr uint64_t kMaxImageFileBytes = INT_MAX;

// Lets DecodedPixels release the buffer it holds through FreeImagePixels when it is reset or goes
// out of scope.
struct PixelsDeleter
{
    void operator()(unsigned char* p) const { FreeImagePixels(p); }
};
using DecodedPixels = std::unique_ptr<unsigned char, PixelsDeleter>;

// Copies the resource out of the module that CWindowManagerUI::GetResourceInstance reports, then
// frees the loaded handle, so the returned bytes do not depend on it. Any failed step, a zero size
// or a size above INT_MAX gives an empty vector.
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
    // A resource type restricts the lookup to resources. Without a type, a numeric name reads
    // nothing.
    std::vector<BYTE> bytes;
    if (type)
        bytes = ResourceBytes(name, type);
    else if (!name.IsNumber())
        ReadSkinFile(name, kMaxImageFileBytes, bytes);
    // A missing resource or skin file falls back to reading the name as a file path. Numeric names
    // cannot be paths.
    if (bytes.empty() && !name.IsNumber())
        ReadWholeFile(name, kMaxImageFileBytes, bytes);
    return bytes;
}

// "#AARRGGBB", "AARRGGBB" or "0xAARRGGBB" as one RGBA pixel.
DecodedPixels ColourPixel(LPCWSTR text)
{
    // Reorders the ARGB word into R, G, B, A bytes. For example, 0x80FF0000 becomes {0xFF, 0x00,
    // 0x00, 0x80}.
    const DWORD argb = ParseColorValue(text);
    auto* pixel = static_cast<unsigned char*>(malloc(4));
    if (pixel) {
        pixel[0] = BYTE(argb >> 16);
        pixel[1] = BYTE(argb >> 8);
        pixel[2] = BYTE(argb);
        pixel[3] = BYTE(argb >> 24);
    }
    // Holds null when malloc fails, and LoadSkinImage then returns nullptr.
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
    // These defaults make a colour a 1x1 image. The decoder overwrites them for files.
    int width = 1, height = 1;
    DecodedPixels rgba;
    // A colour needs text to parse, so a numeric name yields no image.
    if (type && wcscmp(type, kColorImageType) == 0) {
        if (name.IsNumber())
            return nullptr;
        rgba = ColourPixel(name);
    } else {
        std::vector<BYTE> bytes = ImageBytes(name, type);
        if (bytes.empty())
            return nullptr;
        // The int cast cannot truncate, because ImageBytes never returns more than INT_MAX bytes.
        rgba.reset(DecodeImageRgba(bytes.data(), int(bytes.size()), &width, &height));
    }
    if (!rgba)
        return nullptr;

    BYTE* pixels = nullptr;
    // The negative height makes the DIB top-down, so its row order matches the decoded rows. A
    // 16x8 image needs 16*8*4 = 512 bytes.
    HBITMAP bitmap = CreateDib(nullptr, width, -height, DWORD(width) * DWORD(height) * 4, &pixels);
    // On failure, rgba still frees the decoded buffer.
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

// Deletes every GDI bitmap and the source pixels, then nulls the pointers so that a kept record
// can be freed again safely. The pixels pointer belongs to the deleted DIB, so it is only cleared.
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

HBITMAP CSkinPainter::CreateARGB32Bitmap(HDC dc, int width, int height, BYTE** pixels)
{
    // An image size of 0 lets GDI work out the size for BI_RGB. The caller picks the height's
    // sign.
    return CreateDib(dc, width, height, 0, pixels);
}

}  // namespace CalUI
