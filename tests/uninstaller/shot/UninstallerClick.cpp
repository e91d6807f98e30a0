// Clicks a point of the uninstaller's window as a user would, or answers its
// box, for the screenshot script, which has no other way to reach a window
// of Wine's:
//   uninstaller_click.exe X Y
//   uninstaller_click.exe ok
// X and Y are window coordinates; "ok" answers the uninstaller's box with
// its OK button. Returns 0 once the click or the answer was posted, 1 when no
// such window showed within 30 s.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr wchar_t kTitle[] = L"Calverin-卸载";

HWND WaitForWindow(const wchar_t* windowClass)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (HWND window = FindWindowW(windowClass, kTitle))
            return window;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "ok") == 0) {
        HWND box = WaitForWindow(L"#32770");
        return box && PostMessageW(box, WM_COMMAND, IDOK, 0) ? 0 : 1;
    }
    if (argc < 3)
        return 2;
    const LPARAM where = MAKELPARAM(std::atoi(argv[1]), std::atoi(argv[2]));
    HWND window = WaitForWindow(L"CMainWnd");
    if (!window)
        return 1;
    PostMessageW(window, WM_MOUSEMOVE, 0, where);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
    return 0;
}
