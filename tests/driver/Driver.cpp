/*
 * Drives the client process from outside. The constructor hands the build's skin archive to the UI
 * framework once, and StartClient resets the client's registry key and launches a program copy.
 * Later calls find windows by enumerating the process's visible top-level windows, and place
 * clicks and hovers by laying out skin files through cached SkinMirror objects, scrolled into view
 * with posted wheel messages. Every wait goes through WaitUntil with a limit. Window waits also
 * fail at once if the client process has ended.
 */
#include "Driver.h"

#include <stdexcept>

#include "ClientProgram.h"
#include "DibCanvas.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "SkinPlaces.h"
#include "TestPaths.h"
#include "WineTray.h"
#include "core/WindowManagerUI.h"
#include "services/RegistryUtil.h"

namespace {

// The key that SaveSetting writes under; StartClient and the destructor delete its whole tree, so
// each client starts with no saved settings.
constexpr wchar_t kClientKey[] = L"Software\\calverin";
// Long enough for a layered window's repaint timer to lay out and paint.
constexpr DWORD kHoverSettleMs = 300;
// WaitForDialog pumps this long after the dialog appears, so its first click meets laid-out
// controls.
constexpr DWORD kDialogSettleMs = 500;

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// The framework keeps a pointer to the archive's bytes: they stay for the
// whole process.
void HandArchiveToFrameworkOnce()
{
    // A function-local static is initialised once per process, however many drivers are made; if
    // the lambda throws, the next Driver tries again, since a failed static initialisation is not
    // complete.
    static const std::string archive = [] {
        std::string bytes = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
        if (bytes.empty())
            throw std::runtime_error("the build holds no client skin archive (client\\skin\\client.zip)");
        CalUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CalUI::CWindowManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr);
        return bytes;
    }();
}

void SaveSetting(const char* name, const std::string& value)
{
    // A REG_SZ value under the client's key, with the string's length in bytes and no terminating
    // null counted.
    WriteRegValue(HKEY_CURRENT_USER, "Software\\calverin", name, REG_SZ, value, static_cast<DWORD>(value.size()));
}

// Criteria go in and the result comes out through EnumWindows' LPARAM; found stays null until a
// window matches.
struct WindowSearch
{
    DWORD processId;
    LPCWSTR className;
    LPCWSTR title;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match; a null title accepts any title, and
// class names and titles are cut to 255 units before comparing.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t text[256] = {};
    GetClassNameW(window, text, 256);
    if (std::wstring(text) != search->className)
        return TRUE;
    GetWindowTextW(window, text, 256);
    if (search->title != nullptr && std::wstring(text) != search->title)
        return TRUE;
    search->found = window;
    return FALSE;
}

POINT CentreOf(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

}  // namespace

Driver::Driver() { HandArchiveToFrameworkOnce(); }

Driver::~Driver()
{
    // The program copy is released first, then the registry tree that StartClient filled is
    // deleted.
    m_program.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey);
}

void Driver::StartClient(const std::string& token, const std::string& username)
{
    // Only one client per driver; RestartClient is the road for a later start.
    if (m_program)
        throw std::runtime_error("the driver runs one client");
    RegDeleteTreeW(HKEY_CURRENT_USER, kClientKey);
    // With an empty token nothing is saved, so the client starts with no saved sign-in.
    if (!token.empty()) {
        SaveSetting("token", token);
        SaveSetting("username", username);
    }
    m_program = std::make_unique<ProgramCopy>(L"calverinapp.exe");
    m_process = m_program->Start();
}

HANDLE Driver::StartAgain()
{
    if (!m_program)
        throw std::runtime_error("no client was started");
    // The new handle is returned but not kept: m_process and every wait still follow the first
    // process.
    return m_program->Start();
}

void Driver::RestartClient()
{
    if (!m_program)
        throw std::runtime_error("no client was started");
    // A zero-timeout wait that times out means the process still runs; a restart is refused until
    // it has ended.
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
        throw std::runtime_error("the client to restart still runs");
    m_process = m_program->Start();
}

const std::wstring& Driver::ProgramFolder() const
{
    if (!m_program)
        throw std::runtime_error("no client was started");
    return m_program->ProgramFolder();
}

std::wstring Driver::LogText() const
{
    const std::string bytes = ScratchFolder::ReadFile(ProgramFolder() + L"log.txt");
    // The raw bytes are read as UTF-16 units, so the byte-order mark stays as the first character
    // and an odd trailing byte is dropped.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

HWND Driver::WaitForWindow(LPCWSTR className, LPCWSTR title, DWORD limitMs)
{
    // The process id is taken from m_process at each call, so after RestartClient the search
    // follows the new process.
    WindowSearch search = {GetProcessId(m_process), className, title, nullptr};
    std::string what = "a shown window of class " + Narrow(className);
    if (title != nullptr)
        what += " titled \"" + Narrow(title) + "\"";
    WaitUntil(
        what,
        [&search, this] {
            // Checked on every poll so that a client that ended fails the wait at once rather than
            // at its limit.
            if (WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT)
                throw std::runtime_error("the client ended while waiting for a window");
            EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        limitMs);
    return search.found;
}

HWND Driver::WaitForDialog(LPCWSTR className, DWORD limitMs)
{
    HWND dialog = WaitForWindow(className, nullptr, limitMs);
    PumpFor(kDialogSettleMs);
    return dialog;
}

void Driver::WaitForWindowGone(HWND window, const std::string& what, DWORD limitMs)
{
    WaitUntil(
        what + " to close", [window] { return !IsWindow(window); }, limitMs);
}

void Driver::ClickControl(HWND window, LPCWSTR skinFile, LPCWSTR controlName)
{
    // The control's rectangle is in client coordinates: a rectangle (10,20,110,60) is clicked at
    // (60,40).
    ClickAt(window, CentreOf(Mirror(skinFile).ControlRect(controlName)));
}

void Driver::HoverControl(HWND window, LPCWSTR skinFile, LPCWSTR controlName)
{
    const POINT at = CentreOf(Mirror(skinFile).ControlRect(controlName));
    // Only a move is posted, with no button state.
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PumpFor(kHoverSettleMs);
}

void Driver::ClickItem(HWND window, LPCWSTR skinFile, const ItemSpot& spot)
{
    ClickAt(window, CentreOf(ScrollToItem(window, skinFile, spot)));
}

void Driver::ClickItem(HWND window, LPCWSTR skinFile, const ItemSpot& spot, const RECT& part)
{
    const RECT item = ScrollToItem(window, skinFile, spot);
    RECT at = part;
    // The part is in item coordinates: part (300,10,340,30) in an item at (20,100) becomes
    // (320,110,360,130), clicked at (340,120).
    OffsetRect(&at, item.left, item.top);
    ClickAt(window, CentreOf(at));
}

void Driver::ClickTile(HWND mainWindow, int index, int count)
{
    ItemSpot spot;
    spot.container = L"all_game_tilelayout";
    spot.index = index;
    spot.count = count;
    ClickItem(mainWindow, L"main.xml", spot);
}

void Driver::ClickAt(HWND window, POINT at) { PostClick(window, at); }

void Driver::Type(HWND window, const std::wstring& text)
{
    // lParam 1 is a repeat count of one.
    for (wchar_t unit : text)
        PostMessageW(window, WM_CHAR, unit, 1);
}

void Driver::PressKey(HWND window, UINT virtualKey)
{
    // The scan code sits in bits 16 to 23; the key-up adds bits 30 and 31 (previously down, being
    // released).
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, virtualKey, scan | 1);
    PostMessageW(window, WM_KEYUP, virtualKey, scan | 1 | (LPARAM{3} << 30));
}

void Driver::ClickTrayIcon(DWORD limitMs)
{
    HWND icon = nullptr;
    WaitUntil(
        "the client's icon in the notification area", [&icon] { return (icon = FindTrayIconWindow()) != nullptr; },
        limitMs);
    // A fixed point (5,5) inside the icon's window, button down then up.
    PostMessageW(icon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(icon, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

HWND Driver::OpenTrayMenu(DWORD limitMs)
{
    HWND icon = nullptr;
    WaitUntil(
        "the client's icon in the notification area", [&icon] { return (icon = FindTrayIconWindow()) != nullptr; },
        limitMs);
    PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    // Only the button-down is posted; "#32768" is the system class of pop-up menus.
    return WaitForWindow(L"#32768", nullptr, limitMs);
}

int Driver::TrayIconCount() { return CountTrayIcons(); }

Json::Value Driver::WaitForJournal(const std::string& path, unsigned count, DWORD limitMs)
{
    // A request is in the journal as soon as it arrives, its reply only a
    // moment later: the entry handed back is one with its reply.
    Json::Value requests;
    WaitUntil(
        std::to_string(count) + " answered request(s) of " + path + " in the service's journal",
        [&] {
            requests = RefService::Journal(path);
            // The size is checked before indexing; entry count-1 is the count-th request, so count
            // 2 reads index 1.
            return requests.size() >= count && requests[count - 1]["answered"].asBool();
        },
        limitMs);
    return requests[count - 1];
}

void Driver::WaitForFile(const std::wstring& path, bool nonEmpty, DWORD limitMs)
{
    WaitUntil(
        "the file " + Narrow(path),
        [&] {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
                return false;
            // A file of size zero counts as present only when nonEmpty is false.
            return !nonEmpty || data.nFileSizeLow != 0 || data.nFileSizeHigh != 0;
        },
        limitMs);
}

DWORD Driver::CloseClient(HWND mainWindow, DWORD limitMs)
{
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    return WaitForExit("WM_CLOSE", limitMs);
}

DWORD Driver::WaitForExit(const std::string& what, DWORD limitMs)
{
    WaitUntil(
        "the client to end after " + what, [this] { return WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT; },
        limitMs);
    // Stays STILL_ACTIVE if GetExitCodeProcess fails.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process, &code);
    return code;
}

std::unique_ptr<DibCanvas> Driver::CaptureScreen(HWND window, RECT rc) const
{
    POINT origin = {rc.left, rc.top};
    // The rectangle's corner is turned into screen coordinates; the capture copies screen pixels,
    // so any window over that area shows in it too.
    ClientToScreen(window, &origin);
    auto canvas = std::make_unique<DibCanvas>(rc.right - rc.left, rc.bottom - rc.top);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas->dc(), 0, 0, canvas->width(), canvas->height(), screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return canvas;
}

int Driver::CountLightPixels(HWND window, RECT rc, BYTE floor) const
{
    const std::unique_ptr<DibCanvas> canvas = CaptureScreen(window, rc);
    int count = 0;
    for (int y = 0; y < canvas->height(); ++y) {
        for (int x = 0; x < canvas->width(); ++x) {
            const DWORD rgb = canvas->Rgb(x, y);
            // Each of the three bytes must reach floor: with floor 200, 0xC8C8C8 counts, but
            // 0xC8C8C7 does not, since its low byte is 199.
            if ((rgb & 0xFF) >= floor && ((rgb >> 8) & 0xFF) >= floor && ((rgb >> 16) & 0xFF) >= floor)
                ++count;
        }
    }
    return count;
}

SkinMirror& Driver::Mirror(LPCWSTR skinFile)
{
    // operator[] inserts an empty pointer on a skin file's first use, which is then filled; each
    // mirror is laid out once and kept for the driver's life.
    std::unique_ptr<SkinMirror>& mirror = m_mirrors[skinFile];
    if (!mirror)
        mirror = std::make_unique<SkinMirror>(skinFile);
    return *mirror;
}

RECT Driver::ScrollToItem(HWND window, LPCWSTR skinFile, const ItemSpot& spot)
{
    const ItemPlace place = Mirror(skinFile).PlaceItem(spot);
    // The wheel first turns up by the mirror's count to reach the list's top, then down; a zero
    // count posts nothing.
    Wheel(window, place.wheelAt, place.notchesUp);
    Wheel(window, place.wheelAt, -place.notchesDown);
    return place.rect;
}

// Positive notches turn the wheel away from the user (up), negative towards
// (down); the message carries screen coordinates.
void Driver::Wheel(HWND window, POINT at, int notches)
{
    ClientToScreen(window, &at);
    // One message per notch of WHEEL_DELTA (120): -3 notches posts three messages of -120.
    const int step = notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
        PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, step), MAKELPARAM(at.x, at.y));
}
