#pragma once
// A window's bookkeeping of its ready pictures (ReadyPicture.h): which image
// names are theirs, whom the window asks for one, which it has asked for and
// not yet been given, and the count of drawings that tells which picture was
// drawn longest ago.

#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace CalUI {

// What a drawing asks for: the picture, or every frame of an animation (a
// file of one frame gives the picture alone).
enum class ReadyImageKind
{
    kStill,
    kAnimation,
};

// Asked, on the window's thread and in the middle of a paint, for the picture
// of that name at the size it is drawn; it answers later through
// CWindowManagerUI::AddReadyImage or AddReadyImageStandIn.
using ReadyImageWanted = std::function<void(LPCWSTR name, SIZE size, ReadyImageKind kind)>;

struct ReadyImageTable
{
    std::wstring folder;  // names under it are ready pictures; none when empty
    ReadyImageWanted wanted;
    // The names asked for and not yet given, each with where it was drawn
    // without a picture: the picture given takes over that place.
    std::map<std::wstring, RECT> asked;
    unsigned long long drawings = 0;
    unsigned long long paints = 0;  // paints begun
};

}  // namespace CalUI
