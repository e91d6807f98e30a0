#pragma once
// Counts how deeply a native window is handling a mouse release or a key
// press right now, by wrapping its window procedure for the object's life.
// A control destroyed while the count is above 0 is used by the rest of
// that handling: the code that delivered the release goes on with it.

#include <windows.h>

class ReleaseUnderWay
{
public:
    explicit ReleaseUnderWay(HWND window);
    ~ReleaseUnderWay();
    ReleaseUnderWay(const ReleaseUnderWay&) = delete;
    ReleaseUnderWay& operator=(const ReleaseUnderWay&) = delete;

    int Depth() const { return m_depth; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window;
    WNDPROC m_original = nullptr;
    int m_depth = 0;
};
