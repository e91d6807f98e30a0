// Skin images by name, shared by the process or held by one window, loaded on
// first use; and a window's ready pictures, which other threads decode.

#include "core/WindowManagerUI.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <cwchar>
#include <memory>

#include "core/LoadedImage.h"
#include "core/ResourceRef.h"
#include "core/SkinPainter.h"
#include "core/StringMapValues.h"

namespace CalUI {

namespace {

void FreeImage(LoadedImage* image) { CSkinPainter::FreeLoadedImage(image, true); }

// Every frame's pixels and the HSL source copy.
size_t PixelBytes(const LoadedImage& image)
{
    const size_t frame = static_cast<size_t>(image.width) * image.height * 4;
    return (image.pixels != nullptr ? frame : 0) + (image.sourcePixels != nullptr ? frame : 0) +
           image.laterFrames.size() * frame;
}

size_t PixelBytesOf(const CUIStringMap& images)
{
    size_t bytes = 0;
    FindMapValue<LoadedImage>(images, [&](LPCWSTR, LoadedImage* image) {
        bytes += PixelBytes(*image);
        return false;
    });
    return bytes;
}

// With a resource type, a name that starts with a number names the resource
// by that number. A colour is always its text: "80FF0000" is not resource 80.
ResourceRef ImageSource(LPCWSTR name, LPCWSTR type)
{
    if (type != nullptr && *type != L'\0' && std::wcscmp(type, kColorImageType) != 0 && name[0] >= L'0' &&
        name[0] <= L'9')
        return ResourceRef(static_cast<UINT>(_wtoi(name)));
    return ResourceRef(name);
}

// Puts the image under the name. Drawing records of controls hold the
// table's pointer and are not known here, so a record already under the name
// stays where it is and takes over the new picture: every holder sees the
// replacement and none is left dangling.
LoadedImage* KeepImage(CUIStringMap& images, LPCWSTR name, LoadedImage* image)
{
    if (auto* old = static_cast<LoadedImage*>(images.Find(name, false))) {
        CSkinPainter::FreeLoadedImage(old, false);
        *old = *image;
        delete image;  // the bitmap and pixels now belong to `old`
        return old;
    }
    if (!images.Insert(name, image)) {
        FreeImage(image);
        return nullptr;
    }
    return image;
}

// Where the table keeps a ready picture of that name drawn as that kind: a
// still under the name, an animation's frames apart from it under the name
// and a mark no file name may hold. One picture may be drawn as both, at
// sizes of their own: neither's picture, nor its failure, replaces the other.
std::wstring ReadyImageKey(LPCWSTR name, ReadyImageKind kind)
{
    return kind == ReadyImageKind::kAnimation ? std::wstring(name) + L"|frames" : std::wstring(name);
}

// Lets go of the ready pictures drawn longest ago while those not shown are
// more than the limit or hold more bytes than it; their names may be asked
// for again. A shown one never goes: its control would ask for it again at
// the next paint, and its coming would push out another shown one, for ever.
void TrimReadyImages(CUIStringMap& images, ReadyImageTable& table, int limit, size_t byteLimit)
{
    for (;;) {
        int count = 0;
        size_t bytes = 0;
        LPCWSTR oldestName = nullptr;
        LoadedImage* oldest = nullptr;
        FindMapValue<LoadedImage>(images, [&](LPCWSTR name, LoadedImage* image) {
            if (image->ready && !image->shown) {
                ++count;
                bytes += PixelBytes(*image);
                if (oldest == nullptr || image->lastDrawn < oldest->lastDrawn) {
                    oldest = image;
                    oldestName = name;
                }
            }
            return false;
        });
        if (count <= limit && bytes <= byteLimit)
            return;
        table.asked.erase(oldestName);
        images.Remove(oldestName);
        FreeImage(oldest);
    }
}

// A picture given for a name takes over where the name was drawn: the place
// that asked for it, or that of the picture it replaces. It counts as shown
// there until a paint that covers the place draws it no more.
void TakeOverPlace(LoadedImage& image, const LoadedImage* held, const ReadyImageTable& table, const std::wstring& key)
{
    image.lastPaint = table.paints;
    const auto asked = table.asked.find(key);
    if (asked != table.asked.end()) {
        image.drawnAt = asked->second;
        image.shown = true;
    } else if (held != nullptr) {
        image.drawnAt = held->drawnAt;
        image.shown = held->shown;
    }
}

// Notes a drawing at `at` in the paint under way: the places of one paint
// together make where the picture was drawn.
void NoteDrawing(unsigned long long& lastPaint, RECT& drawnAt, const RECT& at, unsigned long long paint)
{
    if (lastPaint == paint)
        ::UnionRect(&drawnAt, &drawnAt, &at);
    else
        drawnAt = at;
    lastPaint = paint;
}

// Whether the paint went over all of the place, an empty one never: the
// places where a picture was drawn in one paint are one rectangle, and a
// paint over a part of it, between two of them, may leave them standing.
bool Covers(const RECT& paint, const RECT& place)
{
    RECT common;
    return ::IntersectRect(&common, &place, &paint) && ::EqualRect(&common, &place);
}

// A top-down 32-bit bitmap of the picture's size holding the frame's pixels,
// and where they lie; null when none can be made.
HBITMAP FrameBitmap(const ReadyPicture& picture, const std::vector<BYTE>& frame, BYTE*& pixels)
{
    pixels = nullptr;
    HBITMAP bitmap = CSkinPainter::CreateARGB32Bitmap(nullptr, picture.width, -picture.height, &pixels);
    if (bitmap != nullptr)
        std::memcpy(pixels, frame.data(), frame.size());
    return bitmap;
}

// Frames after the first as bitmaps of the picture's size; none when one
// cannot be made, and the picture then shows still.
void AddLaterFrames(LoadedImage& image, const ReadyPicture& picture)
{
    for (const std::vector<BYTE>& frame : picture.laterFrames) {
        BYTE* pixels = nullptr;
        HBITMAP bitmap = FrameBitmap(picture, frame, pixels);
        if (bitmap == nullptr) {
            for (HBITMAP made : image.laterFrames)
                ::DeleteObject(made);
            image.laterFrames.clear();
            return;
        }
        image.laterFrames.push_back(bitmap);
    }
    image.frameDelays = picture.frameDelays;
}

}  // namespace

LoadedImage* CWindowManagerUI::AddImage(LPCWSTR name, LPCWSTR type, DWORD mask, bool keepSource, bool shared)
{
    if (name == nullptr || *name == L'\0')
        return nullptr;
    LoadedImage* image = CSkinPainter::LoadSkinImage(ImageSource(name, type), type, mask);
    if (image == nullptr)
        return nullptr;
    image->followsHsl = keepSource;
    if (type != nullptr)
        image->resourceType = type;
    image->mask = mask;
    if (keepSource) {
        size_t bytes = static_cast<size_t>(image->width) * image->height * 4;
        image->sourcePixels = new BYTE[bytes];
        std::memcpy(image->sourcePixels, image->pixels, bytes);
    }
    short hue, saturation, lightness;
    if (GetHsl(&hue, &saturation, &lightness))
        CSkinPainter::AdjustImageHsl(true, image, hue, saturation, lightness);

    return KeepImage(ResourcesFor(shared).images, name, image);
}

LoadedImage* CWindowManagerUI::GetImage(LPCWSTR name)
{
    auto* image = static_cast<LoadedImage*>(m_resources.images.Find(name));
    if (image == nullptr)
        image = static_cast<LoadedImage*>(Shared().images.Find(name));
    return image;
}

LoadedImage* CWindowManagerUI::GetOrAddImage(LPCWSTR name, LPCWSTR type, DWORD mask, bool keepSource)
{
    if (LoadedImage* image = GetImage(name))
        return image;
    // Only another thread decodes those (FindReadyImage asks for them).
    if (IsReadyImageName(name))
        return nullptr;
    if (AddImage(name, type, mask, keepSource, false) == nullptr)
        return nullptr;
    return static_cast<LoadedImage*>(ResourcesFor(false).images.Find(name));
}

size_t CWindowManagerUI::DecodedImageBytes()
{
    size_t bytes = PixelBytesOf(Shared().images);
    for (int i = 0; i < Managers().GetCount(); ++i)
        bytes += PixelBytesOf(static_cast<CWindowManagerUI*>(Managers().GetAt(i))->m_resources.images);
    return bytes;
}

void CWindowManagerUI::RemoveImage(LPCWSTR name)
{
    CUIStringMap& images = ResourcesFor(false).images;
    for (ReadyImageKind kind : {ReadyImageKind::kStill, ReadyImageKind::kAnimation}) {
        const std::wstring key = ReadyImageKey(name, kind);
        if (auto* image = static_cast<LoadedImage*>(images.Find(key.c_str(), false))) {
            m_readyImages.asked.erase(key);
            images.Remove(key.c_str());
            FreeImage(image);
        }
    }
}

void CWindowManagerUI::SetReadyImageSource(LPCWSTR folder, ReadyImageWanted wanted)
{
    m_readyImages.folder = folder != nullptr ? folder : L"";
    m_readyImages.wanted = std::move(wanted);
    m_readyImages.asked.clear();
}

bool CWindowManagerUI::IsReadyImageName(LPCWSTR name) const
{
    const std::wstring& folder = m_readyImages.folder;
    return name != nullptr && !folder.empty() && _wcsnicmp(name, folder.c_str(), folder.size()) == 0;
}

LoadedImage* CWindowManagerUI::GetReadyImage(LPCWSTR name, ReadyImageKind kind)
{
    return static_cast<LoadedImage*>(ResourcesFor(false).images.Find(ReadyImageKey(name, kind).c_str()));
}

LoadedImage* CWindowManagerUI::FindReadyImage(LPCWSTR name, const RECT& drawnRect, ReadyImageKind kind)
{
    LoadedImage* image = GetReadyImage(name, kind);
    const SIZE drawn = {drawnRect.right - drawnRect.left, drawnRect.bottom - drawnRect.top};
    const RECT drawnAt = VisiblePart(drawnRect);
    if (image != nullptr) {
        image->lastDrawn = ++m_readyImages.drawings;
        NoteDrawing(image->lastPaint, image->drawnAt, drawnAt, m_readyImages.paints);
    }
    const bool wanted = image == nullptr || drawn.cx > image->width || drawn.cy > image->height;
    // Grown to the held picture's size too: two drawings of shapes that do
    // not hold one another would otherwise ask for each other's in turn.
    const SIZE size = image == nullptr
                          ? drawn
                          : SIZE{std::max<LONG>(drawn.cx, image->width), std::max<LONG>(drawn.cy, image->height)};
    if (wanted && m_readyImages.wanted && m_readyImages.asked.emplace(ReadyImageKey(name, kind), drawnAt).second)
        m_readyImages.wanted(name, size, kind);
    return image;
}

RECT CWindowManagerUI::VisiblePart(const RECT& drawn)
{
    // A list cuts what overhangs it: a paint beside the list, over the cut
    // part, draws nothing there and must not take the picture for gone.
    RECT clip;
    RECT visible;
    if (m_painting && ::GetClipBox(m_offscreen.GetDC(), &clip) != ERROR && ::IntersectRect(&visible, &drawn, &clip))
        return visible;
    return drawn;
}

LoadedImage* CWindowManagerUI::AddReadyImage(LPCWSTR name, ReadyImageKind kind, std::unique_ptr<ReadyPicture> picture)
{
    const std::wstring key = ReadyImageKey(name, kind);
    if (!picture || !IsReadyImageName(name)) {
        m_readyImages.asked.erase(key);
        return nullptr;
    }
    BYTE* pixels = nullptr;
    HBITMAP bitmap = FrameBitmap(*picture, picture->pixels, pixels);
    if (bitmap == nullptr) {
        m_readyImages.asked.erase(key);
        return nullptr;
    }
    auto* image = new LoadedImage;
    image->bitmap = bitmap;
    image->pixels = pixels;
    image->width = picture->width;
    image->height = picture->height;
    image->alpha = picture->alpha;
    image->ready = true;
    AddLaterFrames(*image, *picture);
    image->lastDrawn = ++m_readyImages.drawings;
    CUIStringMap& images = ResourcesFor(false).images;
    TakeOverPlace(*image, static_cast<LoadedImage*>(images.Find(key.c_str(), false)), m_readyImages, key);
    m_readyImages.asked.erase(key);
    LoadedImage* kept = KeepImage(images, key.c_str(), image);
    TrimReadyImages(images, m_readyImages, kReadyImageLimit, kReadyImageHiddenBytes);
    return kept;
}

// The name stays asked for as that kind while the table holds a picture for
// it: the same bytes would fail again, and the stand-in is no smaller picture
// to replace. A picture already held for it stays: a failure at another size
// takes nothing that showed. Once the table lets go of what it holds, the name
// is asked for again when next drawn.
LoadedImage* CWindowManagerUI::AddReadyImageStandIn(LPCWSTR name, ReadyImageKind kind, LPCWSTR skinImage)
{
    const std::wstring key = ReadyImageKey(name, kind);
    if (!IsReadyImageName(name))
        return nullptr;
    CUIStringMap& images = ResourcesFor(false).images;
    if (auto* held = static_cast<LoadedImage*>(images.Find(key.c_str(), false))) {
        m_readyImages.asked.emplace(key, held->drawnAt);
        return held;
    }
    if (skinImage == nullptr || IsReadyImageName(skinImage))
        return nullptr;
    LoadedImage* image = CSkinPainter::LoadSkinImage(ImageSource(skinImage, nullptr), nullptr, 0);
    if (image == nullptr)
        return nullptr;
    image->ready = true;
    image->lastDrawn = ++m_readyImages.drawings;
    TakeOverPlace(*image, nullptr, m_readyImages, key);
    m_readyImages.asked.emplace(key, image->drawnAt);
    LoadedImage* kept = KeepImage(images, key.c_str(), image);
    TrimReadyImages(images, m_readyImages, kReadyImageLimit, kReadyImageHiddenBytes);
    return kept;
}

void CWindowManagerUI::BeginReadyImagePaint() { ++m_readyImages.paints; }

// A picture drawn in this paint is shown, and one that a paint over all of
// where it was drawn draws no more is not. What goes from the screen may take
// the table past its bounds for pictures not shown.
void CWindowManagerUI::EndReadyImagePaint(const RECT& paint)
{
    const unsigned long long paints = m_readyImages.paints;
    CUIStringMap& images = ResourcesFor(false).images;
    FindMapValue<LoadedImage>(images, [&](LPCWSTR, LoadedImage* image) {
        if (!image->ready)
            return false;
        if (image->lastPaint == paints) {
            image->shown = true;
        } else if (Covers(paint, image->drawnAt)) {
            image->shown = false;
        }
        return false;
    });
    TrimReadyImages(images, m_readyImages, kReadyImageLimit, kReadyImageHiddenBytes);
}

int CWindowManagerUI::ReadyImageCount() const
{
    int count = 0;
    FindMapValue<LoadedImage>((m_resourcesShared ? Shared() : m_resources).images, [&](LPCWSTR, LoadedImage* image) {
        count += image->ready ? 1 : 0;
        return false;
    });
    return count;
}

void CWindowManagerUI::RemoveAllImages(bool shared)
{
    DeleteMapValues<LoadedImage>(shared ? Shared().images : m_resources.images, FreeImage);
}

}  // namespace CalUI
