#pragma once

#include <windows.h>

#include <vector>

#include "core/UIString.h"

namespace CalUI {

// One loaded skin image. Pixels are 4 bytes each, blue, green, red, alpha,
// with the colours premultiplied by alpha, rows top to bottom.
struct LoadedImage
{
    HBITMAP bitmap = nullptr;  // owns `pixels`
    BYTE* pixels = nullptr;
    BYTE* sourcePixels = nullptr;  // owned copy (new BYTE[]) kept for HSL changes, or null
    int width = 0;
    int height = 0;
    bool alpha = false;  // some pixel is not opaque or was keyed out by the mask
    bool followsHsl = false;
    CUIString resourceType;
    DWORD mask = 0;
    bool ready = false;                // a ready picture (CWindowManagerUI::AddReadyImage)
    unsigned long long lastDrawn = 0;  // of a ready picture: the window's drawing count then
    // Of a ready picture: the paint that drew it last and where (all its
    // places in that paint together), and whether it showed at the end of
    // the latest paint that covered that place.
    unsigned long long lastPaint = 0;
    RECT drawnAt = {0, 0, 0, 0};
    bool shown = false;
    // Of a ready picture asked for as an animation: the frames after the
    // first (which is `bitmap`), each width x height, owned; and every
    // frame's delay in milliseconds, the first's included (0: the player's
    // default). Both empty for a still picture.
    std::vector<HBITMAP> laterFrames;
    std::vector<int> frameDelays;
};

}  // namespace CalUI
