// The paint manager's off-screen and background bitmaps.

#include "core/PaintSurface.h"

#include "core/SkinPainter.h"

#include <algorithm>
#include <cstring>

namespace CalUI {

CPaintSurface::~CPaintSurface() { Release(); }

bool CPaintSurface::Create(HDC reference, int width, int height, bool argb)
{
    Release();
    if (width <= 0 || height <= 0)
        return false;
    m_dc = CreateCompatibleDC(reference);
    // A DIB section in plain mode too: GDI draws into it in memory, where a
    // bitmap compatible with the window's DC is the display driver's, and
    // Wine's X11 driver took several times as long to paint a whole window
    // into one (a list of 10,000 rows: 4.5 ms in place of 0.6 ms).
    BYTE* pixels = nullptr;
    m_bitmap = CSkinPainter::CreateARGB32Bitmap(reference, width, height, &pixels);
    if (m_dc == nullptr || m_bitmap == nullptr) {
        Release();
        return false;
    }
    // Pixel work is for layered windows only; plain mode keeps them unreachable.
    m_pixels = argb ? reinterpret_cast<DWORD*>(pixels) : nullptr;
    m_width = width;
    m_height = height;
    return true;
}

void CPaintSurface::Release()
{
    Deselect();
    if (m_dc != nullptr)
        DeleteDC(m_dc);
    if (m_bitmap != nullptr)
        DeleteObject(m_bitmap);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_pixels = nullptr;
    m_width = m_height = 0;
}

bool CPaintSurface::Fits(int width, int height, bool argb) const
{
    return Exists() && m_width == width && m_height == height && (m_pixels != nullptr) == argb;
}

void CPaintSurface::Select()
{
    if (m_dc != nullptr && m_previous == nullptr)
        m_previous = SelectObject(m_dc, m_bitmap);
}

void CPaintSurface::Deselect()
{
    if (m_previous == nullptr)
        return;
    SelectObject(m_dc, m_previous);
    m_previous = nullptr;
}

template <class VisitRow>
void CPaintSurface::ForEachRow(const RECT& rc, VisitRow visitRow)
{
    RECT bounds = GetRect();
    RECT area;
    if (m_pixels == nullptr || !IntersectRect(&area, &rc, &bounds))
        return;
    GdiFlush();  // GDI output still queued must land before the pixels are read
    for (int y = area.top; y < area.bottom; ++y) {
        DWORD* line = m_pixels + static_cast<size_t>(m_height - 1 - y) * m_width;
        visitRow(line + area.left, line + area.right, area.left, y);
    }
}

void CPaintSurface::Clear(const RECT& rc)
{
    ForEachRow(rc, [](DWORD* begin, DWORD* end, int, int) { memset(begin, 0, (end - begin) * sizeof(DWORD)); });
}

void CPaintSurface::MakeDrawnPixelsOpaque(const RECT& rc, const RECT* opaqueArea)
{
    ForEachRow(rc, [&](DWORD* begin, DWORD* end, int left, int y) {
        // Within the row, [opaqueBegin, opaqueEnd) lies inside opaqueArea.
        DWORD* opaqueBegin = end;
        DWORD* opaqueEnd = end;
        if (opaqueArea != nullptr && y >= opaqueArea->top && y < opaqueArea->bottom) {
            opaqueBegin = begin + std::clamp<LONG>(opaqueArea->left - left, 0, end - begin);
            opaqueEnd = begin + std::clamp<LONG>(opaqueArea->right - left, opaqueBegin - begin, end - begin);
        }
        auto keepBlended = [](DWORD* from, DWORD* to) {
            for (DWORD* pixel = from; pixel != to; ++pixel)
                if (*pixel < 0x01000000 && *pixel != 0)
                    *pixel |= 0xFF000000;
        };
        keepBlended(begin, opaqueBegin);
        for (DWORD* pixel = opaqueBegin; pixel != opaqueEnd; ++pixel)
            if (*pixel != 0)
                *pixel |= 0xFF000000;
        keepBlended(opaqueEnd, end);
    });
}

void CPaintSurface::MakeOpaque(const RECT& rc)
{
    ForEachRow(rc, [](DWORD* begin, DWORD* end, int, int) {
        for (DWORD* pixel = begin; pixel != end; ++pixel)
            *pixel |= 0xFF000000;
    });
}

}  // namespace CalUI
