#pragma once
// A window's bookkeeping of its ready pictures (ReadyPicture.h): which image
// names are theirs, whom the window asks for one, which it has asked for and
// not yet been given, and the count of drawings that tells which picture was
// drawn longest ago.

#include <windows.h>

#include <functional>
#include <set>
#include <string>

namespace CalUI {

// Asked, on the window's thread and in the middle of a paint, for the picture
// of that name at the size it is drawn; it answers later through
// CWindowManagerUI::AddReadyImage or AddReadyImageStandIn.
using ReadyImageWanted = std::function<void(LPCWSTR name, SIZE size)>;

struct ReadyImageTable
{
    std::wstring folder;  // names under it are ready pictures; none when empty
    ReadyImageWanted wanted;
    std::set<std::wstring> asked;
    unsigned long long drawings = 0;
};

}  // namespace CalUI
