// Bitmaps with nine-grid, tiling and fade; solid and gradient fills; line and
// frame outlines; plain text.

#include "core/SkinPainter.h"

#include <algorithm>
#include <cwchar>

#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

using AlphaBlendProc = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using GradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// msimg32.dll is loaded with the first paint manager; a process without it
// still blends, only more slowly.
AlphaBlendProc PlatformAlphaBlend()
{
    static const AlphaBlendProc proc = [] {
        HMODULE module = GetModuleHandleW(L"msimg32.dll");
        auto found =
            module != nullptr ? reinterpret_cast<AlphaBlendProc>(GetProcAddress(module, "AlphaBlend")) : nullptr;
        return found != nullptr ? found : &CSkinPainter::AlphaBlendFallback;
    }();
    return proc;
}

GradientFillProc PlatformGradientFill()
{
    static const GradientFillProc proc = [] {
        HMODULE module = GetModuleHandleW(L"msimg32.dll");
        return module != nullptr ? reinterpret_cast<GradientFillProc>(GetProcAddress(module, "GradientFill")) : nullptr;
    }();
    return proc;
}

int Width(const RECT& rc) { return rc.right - rc.left; }

int Height(const RECT& rc) { return rc.bottom - rc.top; }

DWORD Premultiplied(DWORD argb)
{
    DWORD alpha = argb >> 24;
    auto channel = [&](int shift) { return ((argb >> shift) & 0xFF) * alpha / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// An unpremultiplied source pixel over a destination pixel, in whole numbers
// rounded as the platform's AlphaBlend rounds, so that both paths give the
// same bytes on every processor: the pixel's alpha is first scaled by the
// constant opacity, then every byte moves that far toward the source. The
// alpha byte of a pixel with per-pixel alpha stands for a full 255; without
// AC_SRC_ALPHA the source counts as opaque and its alpha byte blends like a
// colour, as with the platform's function.
void BlendPixelChannels(BYTE* dest, const BYTE* src, const BLENDFUNCTION& blend)
{
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const int opacity = perPixel ? (src[3] * blend.SourceConstantAlpha + 127) / 255 : blend.SourceConstantAlpha;
    auto mix = [opacity](int source, int destination) {
        return static_cast<BYTE>((source * opacity + destination * (255 - opacity) + 127) / 255);
    };
    for (int c = 0; c < 3; ++c)
        dest[c] = mix(src[c], dest[c]);
    dest[3] = mix(perPixel ? 255 : src[3], dest[3]);
}

// Premultiplied source over a destination pixel, rounded as the platform's
// AlphaBlend rounds, so that a fill looks the same on either path.
DWORD BlendPremultiplied(DWORD dest, DWORD source)
{
    const DWORD keep = 255 - (source >> 24);
    auto channel = [&](int shift) {
        return (((source >> shift) & 0xFF) + (((dest >> shift) & 0xFF) * keep + 127) / 255) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

// The 32-bit DIB section selected into a dc, written directly where GDI
// would give the same pixels: only while logical coordinates are device
// coordinates shifted and the clipping in force is one rectangle.
class DirectDib
{
public:
    // False leaves the output to GDI.
    bool Attach(HDC dc)
    {
        DIBSECTION dib;
        HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        if (bitmap == nullptr || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib))
            return false;
        if (dib.dsBm.bmBits == nullptr || dib.dsBm.bmBitsPixel != 32 || dib.dsBmih.biCompression != BI_RGB)
            return false;
        if (GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE || GetLayout(dc) != 0)
            return false;
        if (GetClipBox(dc, &m_clip) != SIMPLEREGION)
            return false;
        m_pixels = static_cast<DWORD*>(dib.dsBm.bmBits);
        m_width = dib.dsBm.bmWidth;
        m_height = dib.dsBm.bmHeight;
        m_offset = POINT{0, 0};
        LPtoDP(dc, &m_offset, 1);
        GdiFlush();  // GDI output still queued must land first
        m_bottomUp = RowsRunBottomUp(dc);
        return true;
    }

    // Writes `value` over the part of the logical rectangle within the
    // clipping; blended as premultiplied colour when `blend`.
    void Fill(const RECT& rc, DWORD value, bool blend)
    {
        RECT area;
        if (!IntersectRect(&area, &rc, &m_clip))
            return;
        OffsetRect(&area, m_offset.x, m_offset.y);
        const RECT bounds = {0, 0, m_width, m_height};
        if (!IntersectRect(&area, &area, &bounds))
            return;
        // What lies under a blend is mostly one colour: a pixel equal to the
        // one before takes the result already worked out.
        DWORD lastDest = 0;
        DWORD lastResult = BlendPremultiplied(lastDest, value);
        for (int y = area.top; y < area.bottom; ++y) {
            DWORD* const end = Line(y) + area.right;
            if (!blend) {
                for (DWORD* pixel = Line(y) + area.left; pixel != end; ++pixel)
                    *pixel = value;
                continue;
            }
            for (DWORD* pixel = Line(y) + area.left; pixel != end; ++pixel) {
                if (*pixel != lastDest) {
                    lastDest = *pixel;
                    lastResult = BlendPremultiplied(lastDest, value);
                }
                *pixel = lastResult;
            }
        }
    }

private:
    DWORD* Line(int y) const { return m_pixels + static_cast<size_t>(m_bottomUp ? m_height - 1 - y : y) * m_width; }

    // GetObject reports a top-down DIB section with a positive height too,
    // so the direction of the rows is asked of GDI itself: a probe value goes
    // into the bottom-up place of one visible line, and GetPixel sees it there
    // or not. With only the middle line visible the direction does not matter.
    bool RowsRunBottomUp(HDC dc) const
    {
        RECT visible = m_clip;
        OffsetRect(&visible, m_offset.x, m_offset.y);
        const RECT bounds = {0, 0, m_width, m_height};
        if (!IntersectRect(&visible, &visible, &bounds))
            return true;
        int y = visible.top;
        if (m_height - 1 - y == y && ++y >= visible.bottom)
            return true;
        const int x = visible.left;
        DWORD& bottomUpPlace = m_pixels[static_cast<size_t>(m_height - 1 - y) * m_width + x];
        const DWORD topDownRgb = m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
        const DWORD saved = bottomUpPlace;
        bottomUpPlace = (saved & 0xFF000000) | (~topDownRgb & 0xFFFFFF);
        const COLORREF seen = GetPixel(dc, x - m_offset.x, y - m_offset.y);
        bottomUpPlace = saved;
        return seen != RGB(topDownRgb >> 16, (topDownRgb >> 8) & 0xFF, topDownRgb & 0xFF);
    }

    DWORD* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    POINT m_offset = {0, 0};  // device minus logical coordinates
    RECT m_clip = {};         // logical
    bool m_bottomUp = true;
};

// A solid one-pixel frame written as its four edges, with the alpha byte 0
// that GDI's pen output leaves; false leaves it to GDI.
bool DrawHairlineFrameDirect(HDC dc, const RECT& rc, COLORREF rgb)
{
    DirectDib direct;
    if (Width(rc) < 3 || Height(rc) < 3 || GetROP2(dc) != R2_COPYPEN || !direct.Attach(dc))
        return false;
    const DWORD pixel = GetRValue(rgb) << 16 | GetGValue(rgb) << 8 | GetBValue(rgb);
    for (const RECT& edge :
         {RECT{rc.left, rc.top, rc.right, rc.top + 1}, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom},
          RECT{rc.left, rc.top + 1, rc.left + 1, rc.bottom - 1},
          RECT{rc.right - 1, rc.top + 1, rc.right, rc.bottom - 1}})
        direct.Fill(edge, pixel, false);
    return true;
}

// The memory DC pictures are selected into while they are drawn, one for each
// painting thread and kept while it lives: under Wine making and deleting a
// DC for every picture took about as long as blending an 80 x 80 one, and a
// page of rows draws dozens.
class PictureSource
{
public:
    PictureSource() = default;
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;
    ~PictureSource()
    {
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }

    HDC Get()
    {
        if (m_dc == nullptr)
            m_dc = CreateCompatibleDC(nullptr);
        return m_dc;
    }

private:
    HDC m_dc = nullptr;
};

HDC PictureSourceDC()
{
    thread_local PictureSource source;
    return source.Get();
}

// A tiled axis takes at most this many tiles (and two cut ones) to cover
// what a paint shows of it: a source middle so small that it would take more
// is first copied side by side into a tile of whole copies. So one drawing
// costs a bounded number of blits whatever the settings, where one-pixel tiles
// over a large area would take one blit a pixel.
constexpr long long kTilesPerAxis = 16;

// The tile along one axis: the source middle's extent, or as many whole
// copies of it as keep `span` within kTilesPerAxis tiles.
int TileExtent(int source, long long span)
{
    if (span <= source * kTilesPerAxis)
        return source;
    const long long copies = (span / kTilesPerAxis + source - 1) / source;
    return static_cast<int>(copies * source);
}

// The stretch of one axis of the middle that tiles meeting the paint cover:
// from the start of the first such tile to the end of what is visible.
struct TileRun
{
    long long from;
    long long to;
};

TileRun VisibleTiles(LONG start, LONG end, LONG paintStart, LONG paintEnd, int tile)
{
    const long long skipped = paintStart > start ? (static_cast<long long>(paintStart) - start) / tile : 0;
    return TileRun{start + skipped * tile, std::min<long long>(end, paintEnd)};
}

// A bitmap of whole copies of a source middle, made by doubling what is
// already copied: a few blits however many copies.
class TileSheet
{
public:
    TileSheet(HDC source, int srcX, int srcY, int srcWidth, int srcHeight, int width, int height)
    {
        m_dc = CreateCompatibleDC(source);
        BYTE* pixels = nullptr;
        m_bitmap = m_dc != nullptr ? CSkinPainter::CreateARGB32Bitmap(m_dc, width, -height, &pixels) : nullptr;
        if (m_bitmap == nullptr)
            return;
        m_old = SelectObject(m_dc, m_bitmap);
        BitBlt(m_dc, 0, 0, srcWidth, srcHeight, source, srcX, srcY, SRCCOPY);
        for (int filled = srcWidth; filled < width; filled += std::min(filled, width - filled))
            BitBlt(m_dc, filled, 0, std::min(filled, width - filled), srcHeight, m_dc, 0, 0, SRCCOPY);
        for (int filled = srcHeight; filled < height; filled += std::min(filled, height - filled))
            BitBlt(m_dc, 0, filled, width, std::min(filled, height - filled), m_dc, 0, 0, SRCCOPY);
    }
    ~TileSheet()
    {
        if (m_old != nullptr)
            SelectObject(m_dc, m_old);
        if (m_bitmap != nullptr)
            DeleteObject(m_bitmap);
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }
    TileSheet(const TileSheet&) = delete;
    TileSheet& operator=(const TileSheet&) = delete;

    // Null when the sheet could not be made.
    HDC Dc() const { return m_bitmap != nullptr ? m_dc : nullptr; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Draws the pieces of one bitmap that meet the paint rectangle, blended or
// copied.
class PieceDrawer
{
public:
    PieceDrawer(HDC dc, HDC bitmapDC, const RECT& paint, bool blend, BYTE fade)
        : m_dc(dc),
          m_bitmapDC(bitmapDC),
          m_paint(paint),
          m_blend(blend),
          m_blendFunction{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA}
    {}

    bool Meets(const RECT& rc) const
    {
        RECT visible;
        return IntersectRect(&visible, &rc, &m_paint) != FALSE;
    }

    // A piece without positive size on either side is skipped: the platform
    // would draw a negative extent mirrored.
    void Draw(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight) const
    {
        if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
            return;
        if (!Meets(RECT{x, y, x + width, y + height}))
            return;
        if (m_blend)
            PlatformAlphaBlend()(m_dc, x, y, width, height, m_bitmapDC, srcX, srcY, srcWidth, srcHeight,
                                 m_blendFunction);
        else if (width == srcWidth && height == srcHeight)
            BitBlt(m_dc, x, y, width, height, m_bitmapDC, srcX, srcY, SRCCOPY);
        else
            StretchBlt(m_dc, x, y, width, height, m_bitmapDC, srcX, srcY, srcWidth, srcHeight, SRCCOPY);
    }

    // Only the visible part of an unscaled band-less bitmap is copied.
    void CopyVisible(const RECT& dest, const RECT& source) const
    {
        RECT visible;
        if (!IntersectRect(&visible, &dest, &m_paint))
            return;
        BitBlt(m_dc, visible.left, visible.top, Width(visible), Height(visible), m_bitmapDC,
               source.left + visible.left - dest.left, source.top + visible.top - dest.top, SRCCOPY);
    }

    // Tiles of the source middle over M; an axis without a source extent
    // draws nothing.
    void DrawMiddle(const RECT& m, int srcX, int srcY, int srcWidth, int srcHeight, bool xTiled, bool yTiled) const
    {
        if (!Meets(m))
            return;
        if (!xTiled && !yTiled) {
            Draw(m.left, m.top, Width(m), Height(m), srcX, srcY, srcWidth, srcHeight);
            return;
        }
        if ((xTiled && srcWidth <= 0) || (yTiled && srcHeight <= 0))
            return;
        RECT shown;
        IntersectRect(&shown, &m, &m_paint);
        const int tileWidth = xTiled ? TileExtent(srcWidth, Width(shown)) : srcWidth;
        const int tileHeight = yTiled ? TileExtent(srcHeight, Height(shown)) : srcHeight;
        if (tileWidth == srcWidth && tileHeight == srcHeight) {
            DrawTiles(m, srcX, srcY, tileWidth, tileHeight, xTiled, yTiled);
            return;
        }
        const TileSheet sheet(m_bitmapDC, srcX, srcY, srcWidth, srcHeight, tileWidth, tileHeight);
        if (sheet.Dc() != nullptr)
            PieceDrawer(m_dc, sheet.Dc(), m_paint, m_blend, m_blendFunction.SourceConstantAlpha)
                .DrawTiles(m, 0, 0, tileWidth, tileHeight, xTiled, yTiled);
    }

private:
    // The tiles that meet the paint, each cut at M's far edges; along an
    // axis that is not tiled one tile spans M, stretched.
    void DrawTiles(const RECT& m, int srcX, int srcY, int tileWidth, int tileHeight, bool xTiled, bool yTiled) const
    {
        const TileRun columns = xTiled ? VisibleTiles(m.left, m.right, m_paint.left, m_paint.right, tileWidth)
                                       : TileRun{m.left, m.left + 1LL};
        const TileRun rows = yTiled ? VisibleTiles(m.top, m.bottom, m_paint.top, m_paint.bottom, tileHeight)
                                    : TileRun{m.top, m.top + 1LL};
        const long long columnStep = xTiled ? tileWidth : 1;
        const long long rowStep = yTiled ? tileHeight : 1;
        for (long long y = rows.from; y < rows.to; y += rowStep) {
            const int height = yTiled ? static_cast<int>(std::min<long long>(tileHeight, m.bottom - y)) : Height(m);
            const int srcHeight = yTiled ? height : tileHeight;
            for (long long x = columns.from; x < columns.to; x += columnStep) {
                const int width = xTiled ? static_cast<int>(std::min<long long>(tileWidth, m.right - x)) : Width(m);
                const int srcWidth = xTiled ? width : tileWidth;
                Draw(static_cast<int>(x), static_cast<int>(y), width, height, srcX, srcY, srcWidth, srcHeight);
            }
        }
    }

    HDC m_dc;
    HDC m_bitmapDC;
    const RECT& m_paint;
    bool m_blend;
    BLENDFUNCTION m_blendFunction;
};

void DrawBands(const PieceDrawer& drawer, const RECT& d, const RECT& s, const RECT& bands)
{
    const int cl = bands.left, ct = bands.top, cr = bands.right, cb = bands.bottom;
    const int dw = Width(d), dh = Height(d), sw = Width(s), sh = Height(s);
    if (cl > 0 && ct > 0)
        drawer.Draw(d.left, d.top, cl, ct, s.left, s.top, cl, ct);
    if (ct > 0)
        drawer.Draw(d.left + cl, d.top, dw - cl - cr, ct, s.left + cl, s.top, sw - cl - cr, ct);
    if (cr > 0 && ct > 0)
        drawer.Draw(d.right - cr, d.top, cr, ct, s.right - cr, s.top, cr, ct);
    if (cl > 0)
        drawer.Draw(d.left, d.top + ct, cl, dh - ct - cb, s.left, s.top + ct, cl, sh - ct - cb);
    if (cr > 0)
        drawer.Draw(d.right - cr, d.top + ct, cr, dh - ct - cb, s.right - cr, s.top + ct, cr, sh - ct - cb);
    if (cl > 0 && cb > 0)
        drawer.Draw(d.left, d.bottom - cb, cl, cb, s.left, s.bottom - cb, cl, cb);
    if (cb > 0)
        drawer.Draw(d.left + cl, d.bottom - cb, dw - cl - cr, cb, s.left + cl, s.bottom - cb, sw - cl - cr, cb);
    if (cr > 0 && cb > 0)
        drawer.Draw(d.right - cr, d.bottom - cb, cr, cb, s.right - cr, s.bottom - cb, cr, cb);
}

void FillWithGradientFill(GradientFillProc gradientFill, HDC dc, const RECT& rc, COLORREF first, COLORREF second,
                          bool vertical)
{
    auto vertex = [](LONG x, LONG y, COLORREF color) {
        return TRIVERTEX{x,
                         y,
                         static_cast<COLOR16>(GetRValue(color) << 8),
                         static_cast<COLOR16>(GetGValue(color) << 8),
                         static_cast<COLOR16>(GetBValue(color) << 8),
                         0xFF00};
    };
    TRIVERTEX vertices[2] = {vertex(rc.left, rc.top, first), vertex(rc.right, rc.bottom, second)};
    GRADIENT_RECT gradientRect = {0, 1};
    gradientFill(dc, vertices, 2, &gradientRect, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// Without the platform's gradient: 2^k solid bands, the first at the far end.
void FillWithBands(HDC dc, const RECT& rc, COLORREF first, COLORREF second, bool vertical, int steps)
{
    const int k = steps >= 64 ? 6 : steps >= 32 ? 5 : steps >= 16 ? 4 : steps >= 8 ? 3 : steps >= 4 ? 2 : 1;
    const int n = 1 << k;
    const int extent = vertical ? Height(rc) : Width(rc);
    for (int i = 0; i < n; ++i) {
        auto mix = [&](BYTE a, BYTE b) { return static_cast<BYTE>((b * (n - i) + a * i) >> k); };
        COLORREF color = RGB(mix(GetRValue(first), GetRValue(second)), mix(GetGValue(first), GetGValue(second)),
                             mix(GetBValue(first), GetBValue(second)));
        int nearEdge = (i + 1) * extent >> k;
        int farEdge = i * extent >> k;
        if (nearEdge == farEdge)
            continue;
        RECT band = rc;
        if (vertical) {
            band.top = rc.bottom - nearEdge;
            band.bottom = rc.bottom - farEdge;
        } else {
            band.left = rc.right - nearEdge;
            band.right = rc.right - farEdge;
        }
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
}

HPEN CreateLogicalPen(int style, int width, DWORD color)
{
    LOGPEN pen = {static_cast<UINT>(style), POINT{width, 0}, CSkinPainter::ToDrawingColor(color)};
    return CreatePenIndirect(&pen);
}

template <class Draw>
void DrawWithPen(HDC dc, HPEN pen, Draw draw)
{
    if (pen == nullptr)
        return;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    draw();
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Where a record draws inside its control: the whole control, or the
// record's offsets cut to it on every side. Offsets come from attribute
// texts and may be anything: however far out they point, the destination
// stays within the control, so that nothing sizes a drawing or a picture by
// them. Asked only once the record is parsed, since the offsets come with
// the parse.
RECT DestinationIn(const RECT& control, const RECT& offsets)
{
    if (offsets.left == 0 && offsets.top == 0 && offsets.right == 0 && offsets.bottom == 0)
        return control;
    auto within = [](LONG origin, LONG offset, LONG low, LONG high) {
        const long long place = static_cast<long long>(origin) + offset;
        return static_cast<LONG>(std::max<long long>(low, std::min<long long>(place, high)));
    };
    return RECT{within(control.left, offsets.left, control.left, control.right),
                within(control.top, offsets.top, control.top, control.bottom),
                within(control.left, offsets.right, control.left, control.right),
                within(control.top, offsets.bottom, control.top, control.bottom)};
}

// The part of the picture that a record draws: all of it, or the record's
// source cut to it on every side. Like the destination's offsets, a source
// from an attribute text may point anywhere; the tiles of a middle reaching
// far outside the picture would be made of millions of pixels of nothing.
RECT SourceIn(const LoadedImage& image, const RECT& source)
{
    if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0)
        return RECT{0, 0, image.width, image.height};
    return RECT{std::clamp<LONG>(source.left, 0, image.width), std::clamp<LONG>(source.top, 0, image.height),
                std::clamp<LONG>(source.right, 0, image.width), std::clamp<LONG>(source.bottom, 0, image.height)};
}

// The bands that a record's corners cut off the source: none below none, and
// none wider or higher than the source itself.
RECT CornersIn(const RECT& source, const RECT& corners)
{
    const LONG width = std::max<LONG>(Width(source), 0);
    const LONG height = std::max<LONG>(Height(source), 0);
    return RECT{std::clamp<LONG>(corners.left, 0, width), std::clamp<LONG>(corners.top, 0, height),
                std::clamp<LONG>(corners.right, 0, width), std::clamp<LONG>(corners.bottom, 0, height)};
}

}  // namespace

COLORREF CSkinPainter::ToDrawingColor(DWORD argb)
{
    if (argb == 0 || argb == 0xFF000000)
        argb = 0xFF000001;
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

bool CSkinPainter::DrawImageAttr(HDC dc, CWindowManagerUI* manager, const RECT& control, const RECT& paint,
                                 ImageDrawInfo& info)
{
    if (manager == nullptr)
        return true;
    if (info.image != nullptr && manager->GetImage(info.imageName) != info.image) {
        // The tables let the image go (RemoveAllImages) since the record found
        // it: the pointer is only compared, never followed, and looked up anew.
        info.image = nullptr;
        info.parsed = false;
    }
    if (info.image == nullptr || info.ready) {
        // A failed load is not tried again until the record is cleared; a
        // ready picture is looked for at every drawing until it comes.
        if (info.parsed && !info.ready)
            return false;
        if (!info.parsed) {
            info.parsed = true;
            if (info.attributeText.IsEmpty())
                return false;
            const ImageLoadRequest request = info.Parse();
            info.ready = manager->IsReadyImageName(info.imageName);
            if (!info.ready)
                info.image = manager->GetOrAddImage(info.imageName, request.Type(), request.mask, request.hsl);
        }
        if (info.ready && dc != nullptr) {
            info.image = manager->FindReadyImage(info.imageName, DestinationIn(control, info.dest));
        }
        if (info.image == nullptr)
            return false;
    }
    if (dc == nullptr)
        return true;

    // Worked out at every drawing: a replaced image may differ in size.
    const RECT source = SourceIn(*info.image, info.source);
    const RECT dest = DestinationIn(control, info.dest);
    RECT visible;
    if (IntersectRect(&visible, &dest, &control) && IntersectRect(&visible, &visible, &paint))
        DrawBitmap(dc, info.image->bitmap, dest, paint, source, CornersIn(source, info.corners), info.image->alpha,
                   info.fade, info.hole, info.xTiled, info.yTiled);
    return true;
}

void CSkinPainter::DrawBitmap(HDC dc, HBITMAP bitmap, const RECT& dest, const RECT& paint, const RECT& source,
                              const RECT& corners, bool alpha, BYTE fade, bool hole, bool xTiled, bool yTiled)
{
    if (bitmap == nullptr)
        return;
    HDC bitmapDC = PictureSourceDC();
    if (bitmapDC == nullptr)
        return;
    HGDIOBJ oldBitmap = SelectObject(bitmapDC, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);

    const bool blend = alpha || fade < 255;
    PieceDrawer drawer(dc, bitmapDC, paint, blend, fade);
    const bool noBands = corners.left == 0 && corners.top == 0 && corners.right == 0 && corners.bottom == 0;
    if (!blend && noBands && Width(dest) == Width(source) && Height(dest) == Height(source)) {
        drawer.CopyVisible(dest, source);
    } else {
        if (!hole) {
            RECT middle = {dest.left + corners.left, dest.top + corners.top, dest.right - corners.right,
                           dest.bottom - corners.bottom};
            drawer.DrawMiddle(middle, source.left + corners.left, source.top + corners.top,
                              Width(source) - corners.left - corners.right,
                              Height(source) - corners.top - corners.bottom, xTiled, yTiled);
        }
        DrawBands(drawer, dest, source, corners);
    }

    SelectObject(bitmapDC, oldBitmap);
}

BOOL WINAPI CSkinPainter::AlphaBlendFallback(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                                             int srcWidth, int srcHeight, BLENDFUNCTION blend)
{
    HDC work = CreateCompatibleDC(dest);
    if (work == nullptr)
        return FALSE;
    BYTE* srcPixels = nullptr;
    BYTE* destPixels = nullptr;
    HBITMAP srcCopy = CSkinPainter::CreateARGB32Bitmap(dest, width, height, &srcPixels);
    HBITMAP destCopy = CSkinPainter::CreateARGB32Bitmap(dest, width, height, &destPixels);
    BOOL done = FALSE;
    if (srcCopy != nullptr && destCopy != nullptr) {
        HGDIOBJ old = SelectObject(work, srcCopy);
        StretchBlt(work, 0, 0, width, height, src, srcX, srcY, srcWidth, srcHeight, SRCCOPY);
        SelectObject(work, destCopy);
        BitBlt(work, 0, 0, width, height, dest, x, y, SRCCOPY);
        GdiFlush();
        for (int i = 0; i < width * height; ++i)
            BlendPixelChannels(destPixels + i * 4, srcPixels + i * 4, blend);
        BitBlt(dest, x, y, width, height, work, 0, 0, SRCCOPY);
        SelectObject(work, old);
        done = TRUE;
    }
    if (srcCopy != nullptr)
        DeleteObject(srcCopy);
    if (destCopy != nullptr)
        DeleteObject(destCopy);
    DeleteDC(work);
    return done;
}

void CSkinPainter::FillSolidColor(HDC dc, const RECT& rc, DWORD color)
{
    if ((color >> 24) == 0)
        return;
    DirectDib direct;
    if (direct.Attach(dc)) {
        direct.Fill(rc, Premultiplied(color), (color >> 24) != 0xFF);
        return;
    }
    BYTE* pixels = nullptr;
    HBITMAP pixel = CreateARGB32Bitmap(dc, 1, 1, &pixels);
    if (pixel == nullptr)
        return;
    *reinterpret_cast<DWORD*>(pixels) = Premultiplied(color);
    DrawBitmap(dc, pixel, rc, rc, RECT{0, 0, 1, 1}, RECT{0, 0, 0, 0}, true);
    DeleteObject(pixel);
}

void CSkinPainter::FillGradient(HDC dc, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps)
{
    const BYTE opacity = static_cast<BYTE>(((first >> 24) + (second >> 24)) / 2);
    if (opacity == 0 || Width(rc) <= 0 || Height(rc) <= 0)
        return;

    // A translucent gradient is drawn opaque off-screen and blended on at once.
    HDC target = dc;
    RECT area = rc;
    HDC offscreen = nullptr;
    HBITMAP offscreenBitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    if (opacity < 255) {
        offscreen = CreateCompatibleDC(dc);
        BYTE* pixels = nullptr;
        offscreenBitmap = CreateARGB32Bitmap(dc, Width(rc), Height(rc), &pixels);
        if (offscreen == nullptr || offscreenBitmap == nullptr) {
            if (offscreen != nullptr)
                DeleteDC(offscreen);
            if (offscreenBitmap != nullptr)
                DeleteObject(offscreenBitmap);
            return;
        }
        oldBitmap = SelectObject(offscreen, offscreenBitmap);
        target = offscreen;
        area = RECT{0, 0, Width(rc), Height(rc)};
    }

    const COLORREF from = ToDrawingColor(first);
    const COLORREF to = ToDrawingColor(second);
    if (GradientFillProc gradientFill = PlatformGradientFill())
        FillWithGradientFill(gradientFill, target, area, from, to, vertical);
    else
        FillWithBands(target, area, from, to, vertical, steps);

    if (offscreen != nullptr) {
        // The gradient itself is opaque: only the constant opacity blends it,
        // whatever the gradient function left in the alpha bytes.
        PlatformAlphaBlend()(dc, rc.left, rc.top, Width(rc), Height(rc), offscreen, 0, 0, Width(rc), Height(rc),
                             BLENDFUNCTION{AC_SRC_OVER, 0, opacity, 0});
        SelectObject(offscreen, oldBitmap);
        DeleteObject(offscreenBitmap);
        DeleteDC(offscreen);
    }
}

void CSkinPainter::DrawLineSegment(HDC dc, const RECT& rc, int width, DWORD color, int penStyle)
{
    DrawWithPen(dc, CreateLogicalPen(penStyle, width, color), [&] {
        MoveToEx(dc, rc.left, rc.top, nullptr);
        LineTo(dc, rc.right, rc.bottom);
    });
}

void CSkinPainter::DrawRectFrame(HDC dc, const RECT& rc, int width, DWORD color, int penStyle)
{
    // Dashes and dots exist only for one-pixel pens; every other frame stays
    // inside the rectangle.
    if (width == 1 && penStyle == PS_SOLID && DrawHairlineFrameDirect(dc, rc, ToDrawingColor(color)))
        return;
    HPEN pen = nullptr;
    if (width == 1 && (penStyle & 7) != 0)
        pen = CreateLogicalPen(penStyle, width, color);
    if (pen == nullptr)
        pen = CreateLogicalPen(penStyle | PS_INSIDEFRAME, width, color);
    DrawWithPen(dc, pen, [&] { Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom); });
}

void CSkinPainter::DrawRoundRectFrame(HDC dc, const RECT& rc, int width, int cornerWidth, int cornerHeight, DWORD color,
                                      int penStyle)
{
    DrawWithPen(dc, CreateLogicalPen(penStyle | PS_INSIDEFRAME, width, color),
                [&] { RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, cornerWidth, cornerHeight); });
}

void CSkinPainter::DrawPlainText(HDC dc, CWindowManagerUI* manager, RECT& rc, LPCWSTR text, DWORD color, int fontId,
                                 UINT format, LanguageTokens tokens)
{
    if (text == nullptr || *text == 0 || manager == nullptr)
        return;
    // Language tokens begin with '%': a text without one is drawn as it is,
    // without a copy (a list's first layout measures every row's text).
    CUIString shown;
    if (tokens == LanguageTokens::Replaced && std::wcschr(text, L'%') != nullptr) {
        shown = text;
        CWindowManagerUI::ReplaceLanguageTokens(shown);
        text = shown;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToDrawingColor(color));
    HGDIOBJ oldFont = SelectObject(dc, manager->GetFont(fontId));
    DrawTextW(dc, text, -1, &rc, format | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

}  // namespace CalUI
