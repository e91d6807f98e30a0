#pragma once
// The per-window paint manager. Every window and control reaches the
// process-wide skin settings and its own resources through this class.

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/ImageDrawInfo.h"
#include "core/PaintSurface.h"
#include "core/ReadyImageTable.h"
#include "core/ReadyPicture.h"
#include "core/SharedUIResources.h"
#include "core/UIEvent.h"
#include "core/UIInterfaces.h"
#include "core/UIPtrArray.h"
#include "core/UIString.h"
#include "core/UIStringMap.h"
#include "core/WindowShadow.h"

namespace CalUI {

struct ZipHandle;
struct LoadedImage;
class CControlUI;

class CWindowManagerUI
{
public:
    // ---- Process-wide skin-archive settings ----------------------------------
    // Written once at start-up, before the first window exists, and read by the
    // markup reader and the image loader whenever a skin file is needed.
    // (Implemented in WindowManagerSkinArchive.cpp.)
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static HINSTANCE GetResourceInstance();  // falls back to the module instance
    static const CUIString& GetResourcePath();

    // Opens the skin archive held in `data` (kept alive by the caller) and
    // keeps it open for the life of the process. Only the first call opens an
    // archive; later calls change the stored password alone.
    static void SetResourceZip(const void* data, unsigned int size, const char* password);
    static const CUIString& GetResourceZip();  // "membuffer" once an archive is set
    static bool IsResourceZipCached();
    static ZipHandle* GetResourceZipHandle();
    static const char* GetResourceZipPassword();  // null when there is none

    // Hue, saturation, lightness (180, 100, 100 is the identity); the result
    // tells whether the adjustment is switched on.
    static bool GetHsl(short* hue, short* saturation, short* lightness);
    // ---- End of process-wide skin-archive settings ---------------------------

    // ---- Life and the control tree (WindowManagerLife.cpp) -------------------
    CWindowManagerUI();
    CWindowManagerUI(const CWindowManagerUI&) = delete;
    CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;
    ~CWindowManagerUI();

    // Called from the window's create handler; joins the list of managers.
    void Init(HWND window, LPCWSTR name = nullptr);
    HWND GetPaintWindow() const;
    HDC GetPaintDC() const;
    // A memory DC compatible with the window's, for measuring text: every
    // call on the window's own DC goes through the display driver, which
    // under Wine's X11 driver made measuring a list's 10,000 row texts take
    // 180 ms in place of 5 ms.
    HDC GetMeasureDC() const;
    CControlUI* GetRoot() const;
    POINT GetMousePos() const;

    bool AttachRoot(CControlUI* root);  // the old root is deleted later
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    bool RenameControl(CControlUI* control, LPCWSTR newName);
    // The index stops finding the control under its current name.
    void RemoveFromNameIndex(CControlUI* control);
    void ForgetControl(CControlUI* control);  // from the control's destructor
    CControlUI* FindControl(LPCWSTR name);
    CControlUI* FindControlAt(POINT pt) const;  // topmost, any manager
    CUIPtrArray* GetFoundControls();
    void SetUpdateNeeded();

    // ---- Layout pass and invalidation (WindowManagerLayout.cpp) --------------
    void Invalidate(RECT rc);
    void InvalidateAll();

    // ---- Painting (WindowManagerPaint.cpp) -----------------------------------
    bool IsPainting() const;
    void SetPainting(bool painting);
    // Kept between paints; null before the first paint after a full layout.
    HBITMAP GetOffscreenBitmap() const;
    // The off-screen picture of a layered window: bottom-up rows of
    // premultiplied ARGB pixels of GetOffscreenSize; null in plain mode.
    const DWORD* GetOffscreenPixels() const;
    SIZE GetOffscreenSize() const;

    // ---- Layered mode and the shadow (WindowManagerLayered.cpp) --------------
    bool IsLayered() const;
    void SetLayered(bool layered);
    // Draws the shadow ring when it changed, then puts the off-screen
    // picture on the screen.
    void PaintShadow();

    // ---- Message routing (WindowManagerMessages.cpp) -------------------------
    // True when the message is handled; `result` then is the window's answer.
    // Also true when a handler deleted the window, and this manager with it:
    // the caller then returns at once.
    bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // For the modal loop: true means the message must not be dispatched.
    static bool TranslateLoopMessage(MSG* msg);
    bool FilterLoopMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool TranslateAccelerators(MSG* msg);
    // True while the press of the pressed control ends without the user's
    // release (WM_CLOSE, or another window took the mouse): that release
    // cancels the press, it is no click.
    bool IsClosing() const;

    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    bool AddAcceleratorTranslator(ITranslateAccelerator* translator);
    bool RemoveAcceleratorTranslator(ITranslateAccelerator* translator);

    bool AddPostPaint(CControlUI* control);
    bool RemovePostPaint(CControlUI* control);
    bool AddNativeWindow(CControlUI* control, HWND window);
    bool RemoveNativeWindow(HWND window);
    RECT GetNativeWindowRect(HWND window) const;

    // ---- Focus, capture and input state (WindowManagerFocus.cpp) -------------
    CControlUI* GetFocus() const;
    void SetFocus(CControlUI* control, bool focusWindow = true);
    void SetFocusNeeded(CControlUI* control);
    bool FocusNextTabStop(bool forward = true);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const;
    bool AddMouseLeaveNeeded(CControlUI* control);
    bool RemoveMouseLeaveNeeded(CControlUI* control);
    static UIKeyState GetKeyStateFlags();

    // ---- Control timers (WindowManagerTimers.cpp) ----------------------------
    bool SetTimer(CControlUI* control, UINT timerId, UINT elapse);
    bool KillTimer(CControlUI* control, UINT timerId);
    void KillTimers(CControlUI* control);
    void RemoveAllTimers();

    // ---- Notifications, deferred work, option groups (WindowManagerNotify.cpp)
    bool AddNotifyReceiver(INotifyUI* receiver);
    void SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false,
                    bool allowRepeat = true);
    void SendNotifyMsg(NotifyMsg& msg, bool async = false, bool allowRepeat = true);
    void SetUsesVirtualWindows(bool uses);
    void PostDeferredWork();
    void AddDelayedCleanup(CControlUI* control);  // takes ownership
    // When the last event delivery of this thread ends: the managers that
    // kept controls for it post their deferred work again.
    static void ResumeWaitingCleanups();
    bool AddOptionGroup(LPCWSTR groupName, CControlUI* control);
    CUIPtrArray* GetOptionGroup(LPCWSTR groupName);
    void RemoveOptionGroup(LPCWSTR groupName, CControlUI* control);
    void RemoveAllOptionGroups();

    // ---- Shared resources (WindowManagerResources.cpp, WindowManagerFonts.cpp)
    static CUIPtrArray& GetControlCreators();  // ControlCreatorProc entries
    void SetResourcesShared(bool shared);

    void SetDefaultDisabledColor(DWORD color, bool shared = false);
    DWORD GetDefaultDisabledColor() const;
    void SetDefaultFontColor(DWORD color, bool shared = false);
    DWORD GetDefaultFontColor() const;
    void SetDefaultLinkFontColor(DWORD color, bool shared = false);
    DWORD GetDefaultLinkFontColor() const;
    void SetDefaultLinkHoverFontColor(DWORD color, bool shared = false);
    DWORD GetDefaultLinkHoverFontColor() const;
    void SetDefaultSelectedBkColor(DWORD color, bool shared = false);
    DWORD GetDefaultSelectedBkColor() const;

    void SetDefaultFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout,
                        bool shared = false);
    HFONT AddFont(int id, LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout,
                  bool shared = false);
    HFONT GetFont(int id);
    HFONT FindFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout) const;
    FontInfo* GetFontInfo(int id);
    FontInfo* GetFontInfoByHandle(HFONT font);
    FontInfo* GetDefaultFontInfo();
    void RemoveAllFonts(bool shared = false);

    LoadedImage* AddImage(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0, bool keepSource = false,
                          bool shared = false);
    LoadedImage* GetImage(LPCWSTR name);
    LoadedImage* GetOrAddImage(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0, bool keepSource = false);
    // Frees the picture that GetOrAddImage keeps under the name, if any: a
    // record that still draws it loads it again when next drawn.
    void RemoveImage(LPCWSTR name);
    void RemoveAllImages(bool shared = false);

    // Ready pictures: decoded and scaled by another thread (ReadyPicture.h)
    // and kept in this window's table by name like any image, for the
    // pictures of files this program did not make itself. Every image name
    // under the folder is one: it is never decoded on this window's thread.
    // A drawing that finds none under its name, or one smaller than it is
    // drawn, asks `wanted` for it at the drawn size, grown to hold the one
    // held, once until it is given. A picture drawn still and the frames of
    // the same picture drawn as an animation are held apart, each at the
    // sizes of its own drawings: what comes, or fails, for one leaves the
    // other as it is.
    // A picture drawn in the latest paint that covered where it was drawn is
    // shown and stays; of the others the table keeps at most
    // kReadyImageLimit, whose pixels, every frame's, come to at most
    // kReadyImageHiddenBytes together, and lets go of those drawn longest ago
    // to keep within both: a control drawn again asks again. The bytes hold
    // some three hundred tiles, so for tiles the count binds, or two slides
    // of the largest a worker makes.
    static constexpr int kReadyImageLimit = 48;
    static constexpr size_t kReadyImageHiddenBytes = size_t(32) << 20;
    void SetReadyImageSource(LPCWSTR folder, ReadyImageWanted wanted);
    bool IsReadyImageName(LPCWSTR name) const;
    // The picture for a drawing at that rectangle, noted as drawn there in
    // this paint; null, after asking for it, while there is none.
    LoadedImage* FindReadyImage(LPCWSTR name, const RECT& drawnRect, ReadyImageKind kind = ReadyImageKind::kStill);
    // What the table holds for the name as that kind, without asking or
    // noting a drawing; null when nothing.
    LoadedImage* GetReadyImage(LPCWSTR name, ReadyImageKind kind);
    // Takes the picture under the name as that kind, in place of any held
    // (records that draw the old one draw the new); null when the picture is
    // null or no bitmap can be made. Either way it may be asked for again.
    LoadedImage* AddReadyImage(LPCWSTR name, ReadyImageKind kind, std::unique_ptr<ReadyPicture> picture);
    // For a picture that could not be made: the skin's image (one of this
    // program's own files) stands under its name as that kind, unless a
    // picture is held for it already, which stays. It is not asked for again
    // while the table holds either.
    LoadedImage* AddReadyImageStandIn(LPCWSTR name, ReadyImageKind kind, LPCWSTR skinImage);
    int ReadyImageCount() const;
    // Called around each paint of `paint`: the ready pictures drawn where it
    // painted and not drawn by it are no longer shown.
    void BeginReadyImagePaint();
    void EndReadyImagePaint(const RECT& paint);
    // The pixel bytes that the decoded images of every window and of the
    // shared table hold, HSL source copies included: what the benchmarks
    // report as decoded skin images.
    static size_t DecodedImageBytes();

    void AddDefaultAttributeList(LPCWSTR className, LPCWSTR attributeList, bool shared = false);
    LPCWSTR GetDefaultAttributeList(LPCWSTR className);
    // The list stored under the class name in any case (the "TreeNode" element's).
    LPCWSTR GetDefaultAttributeListIgnoringCase(LPCWSTR className);
    void RemoveAllDefaultAttributeLists(bool shared = false);

    static void AddLanguageString(int id, LPCWSTR text);
    static LPCWSTR GetLanguageString(int id);
    static void ReplaceLanguageTokens(CUIString& text);

    // ---- Window attributes of a skin's root element (WindowManagerAttributes.cpp)
    void SetWindowAttribute(LPCWSTR name, LPCWSTR value);
    SIZE GetInitSize() const;
    void SetInitSize(int cx, int cy);
    RECT GetSizeBox() const;
    void SetSizeBox(const RECT& rc);
    RECT GetCaptionRect();  // a bottom of -1 becomes the window height
    void SetCaptionRect(const RECT& rc);
    SIZE GetRoundCorner() const;
    void SetRoundCorner(int cx, int cy);
    SIZE GetMinInfo() const;
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const;
    void SetMaxInfo(int cx, int cy);
    bool IsShowUpdateRect() const;
    void SetShowUpdateRect(bool show);
    bool IsNoActivate() const;
    void SetNoActivate(bool noActivate);
    void AddWindowCustomAttribute(LPCWSTR name, LPCWSTR value);
    LPCWSTR GetWindowCustomAttribute(LPCWSTR name);
    void RemoveAllWindowCustomAttributes();

    // Layered-window settings: kept here, drawn by the painting code.
    int GetShadowSize() const;
    void SetShadowSize(int size);
    DWORD GetShadowColor() const;
    void SetShadowColor(DWORD color);
    float GetShadowFocusScales() const;
    void SetShadowFocusScales(float scale);
    BYTE GetOpacity() const;
    void SetOpacity(BYTE opacity);
    void SetLayeredOpacity(BYTE opacity);
    const CUIString& GetLayeredImage() const;
    void SetLayeredImage(LPCWSTR image);
    RECT GetLayeredInset() const;
    void SetLayeredInset(const RECT& inset);
    bool HasLayeredInset() const;

private:
    // Find callbacks handed to CControlUI::FindControl.
    static CControlUI* HitTestCallback(CControlUI* control, void* data);
    static CControlUI* RegisterNameCallback(CControlUI* control, void* data);
    static CControlUI* TabStopCallback(CControlUI* control, void* data);
    static CControlUI* ShortcutCallback(CControlUI* control, void* data);
    static CControlUI* UpdateNeededCallback(CControlUI* control, void* data);

    static CUIPtrArray& Managers();  // every manager with a paint window
    static SharedUIResources& Shared();

    // True when a handler run since this manager's message (or notification)
    // began deleted its window, and the manager with it: the code under way
    // returns then, touching nothing of the manager or its controls.
    static bool Gone(const CWindowManagerUI* manager);

    bool RouteWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Message handlers, one per message family.
    bool OnSize(WPARAM wParam, LPARAM lParam);
    void OnKillFocus(WPARAM wParam);
    bool OnPaint();
    void OnClose();
    void CancelPress();
    void OnCaptureChanged(LPARAM lParam);
    bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnGetMinMaxInfo(LPARAM lParam);
    LRESULT Reflect(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
    void OnContextMenu(WPARAM wParam, LPARAM lParam);
    void OnKey(UINT message, WPARAM wParam, LPARAM lParam);
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    bool LeaveHover(UIEvent& event);
    bool IsLeftPressHeld() const;
    bool IsRightPressHeld() const;
    // A right press holds the mouse too, so that its release reaches the
    // window wherever it happens; the captured flag stays the left press's.
    void HoldMouseForRightPress();
    void LetGoRightPressMouse();
    void OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam);
    void OnButtonUp(UINT message, WPARAM wParam, LPARAM lParam);
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);
    bool OnMouseHover(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnTimer(WPARAM wParam, LPARAM lParam);
    void OnTimerArmed(WPARAM windowTimerId, LPARAM arming);
    static UINT TimerArmedMessage();
    void OnDeferredWork();
    void TrackMouse();
    void ShowToolTip(CControlUI* control, POINT pt);
    void DestroyToolTip();
    void UpdateMousePosFromFilteredMessage(UINT message, LPARAM lParam);
    void FocusPaintWindowUnlessNoActivate();
    bool DropFocus(CControlUI* gainer);
    UIEvent MakeEvent(UIEventType type, CControlUI* sender, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Layout pass of the paint; false when the paint must stop after it.
    bool LayoutPendingControls(const RECT& client);
    // The same pass ahead of a mouse hit test, once the first paint has run.
    void LayOutBeforeHitTest();
    RECT ContentRect(const RECT& client) const;  // client less the shadow ring

    // Steps of a paint (WindowManagerPaint.cpp).
    static void LoadPaintLibrariesOnce();
    void ValidateWithoutDrawing();
    bool TakePaintRect(const RECT& client, RECT& paint);
    bool PrepareOffscreen(const RECT& client);
    void ComposeLayeredBackground(const RECT& client, const RECT& paint);
    void PaintNativeWindows(const RECT& paint);
    void PaintPostPaintControls();
    // The part of a ready picture drawn at `drawn` that the paint under way
    // can show: where it counts as shown.
    RECT VisiblePart(const RECT& drawn);
    void PresentLayered(const RECT& client, const RECT& paint);
    void OutlineUpdateRect(HDC dc, const RECT& paint);
    void PrintClient(HDC dc, LPARAM flags);
    void DropPaintSurfaces();

    // Layered mode (WindowManagerLayered.cpp).
    bool HandleLayeredFrameMessage(UINT message, WPARAM wParam, LRESULT& result);
    bool OnRepaintTimer(WPARAM wParam);
    // `changed` (client coordinates, null for all) is the part of the
    // picture that differs from what the screen shows.
    void PresentLayeredPicture(const RECT* changed);
    void UpdateLayeredWindowFromOffscreen(SIZE size, const RECT* changed);
    bool ScreenHoldsPictureOf(SIZE size) const;
    void MarkShadowDirty();

    // Notifications and delayed clean-up.
    void DeliverNotify(NotifyMsg& msg);
    void FreeQueuedNotifications();
    void DeleteDelayedCleanups();
    // True when the control, or a container holding it, was deleted and
    // waits for the delayed clean-up.
    bool WaitsForCleanup(const CControlUI* control) const;

    // Controls end through Delete, never plain delete (see CControlUI).
    struct ControlDeleter
    {
        void operator()(CControlUI* control) const;
    };

    // Timer records.
    struct TimerRecord
    {
        CControlUI* control;
        UINT timerId;  // the control's own number
        HWND window;
        UINT_PTR windowTimerId;  // the id given to SetTimer, which WM_TIMER brings back whole
        bool killed;             // a killed record stays for its control; its id is free for others
        UINT arming;             // which arming of the window's timers last started it
        bool settled;            // the mark posted at that arming came back: later ticks are its own
    };
    // Notes a WM_TIMER that the modal loop is about to dispatch.
    static void NoteLoopMessage(const MSG& msg);
    TimerRecord* FindTimer(CControlUI* control, UINT timerId) const;
    void MarkArming(TimerRecord& timer);
    bool IsWindowTimerIdHeld(UINT_PTR windowTimerId) const;
    UINT NextWindowTimerId();
    static void StopTimer(TimerRecord& timer);

    // Resources.
    SharedUIResources& ResourcesFor(bool shared);
    void SetResourceColor(DWORD SharedUIResources::*field, DWORD color, bool shared);
    HFONT CreateSkinFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool strikeout) const;
    void MeasureFont(FontInfo& info) const;
    void FreeOwnResources();
    void ReleaseWindowDCs();
    static void FillSharedDefaults();

    CUIString m_name;
    HWND m_paintWindow = nullptr;
    HDC m_paintDC = nullptr;
    HDC m_measureDC = nullptr;  // owned
    int m_lastToolTipWidth = -1;
    HWND m_toolTipWindow = nullptr;
    TOOLINFOW m_toolInfo = {};
    CUIString m_toolTipText;  // what m_toolInfo points at
    UINT m_hoverTime = 1000;
    bool m_noActivate = false;
    bool m_showUpdateRect = false;
    CPaintSurface m_offscreen;
    bool m_painting = false;
    CControlUI* m_root = nullptr;  // owned
    CControlUI* m_focus = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_click = nullptr;
    CControlUI* m_key = nullptr;
    CControlUI* m_lastToolTipControl = nullptr;
    POINT m_lastMousePos = {-1, -1};
    SIZE m_minTrackSize = {0, 0};
    SIZE m_maxTrackSize = {0, 0};
    SIZE m_initSize = {0, 0};
    RECT m_sizeBox = {0, 0, 0, 0};
    SIZE m_roundCorner = {0, 0};
    RECT m_caption = {0, 0, 0, 0};
    UINT m_timerCounter = 4096;
    UINT m_timerArmings = 0;
    bool m_firstLayout = true;
    bool m_updateNeeded = false;
    bool m_focusNeeded = false;
    ShadowStyle m_shadow;
    bool m_shadowDirty = false;
    BYTE m_opacity = 255;
    bool m_layered = false;
    bool m_layeredImageDirty = false;
    RECT m_layeredDirty = {0, 0, 0, 0};  // invalidated since the last layered paint
    // What the last layered update put on the screen; a part of a picture may
    // be pushed only over a whole one of the same size and opacity.
    bool m_screenHoldsPicture = false;
    SIZE m_screenPictureSize = {0, 0};
    BYTE m_screenOpacity = 255;
    ImageDrawInfo m_layeredImage;
    RECT m_layeredInset = {0, 0, 0, 0};  // "nolayeredpadding"
    CGdiplusSession m_gdiplus;
    bool m_mouseTracking = false;
    bool m_captured = false;
    bool m_rightPress = false;     // the click control's press is of the right button
    bool m_rightCaptured = false;  // that press holds the mouse (HoldMouseForRightPress)
    bool m_closing = false;
    bool m_usesVirtualWindows = false;
    bool m_deferredWorkPosted = false;
    CUIPtrArray m_notifyReceivers;  // INotifyUI*
    std::vector<std::unique_ptr<TimerRecord>> m_timers;
    CUIPtrArray m_messageFilters;  // IMessageFilterUI*
    CUIPtrArray m_postPaintControls;
    CUIPtrArray m_nativeWindows;         // HWND
    CUIPtrArray m_nativeWindowControls;  // the owner of the window at the same index
    std::vector<std::unique_ptr<CControlUI, ControlDeleter>> m_delayedCleanups;
    std::vector<std::unique_ptr<NotifyMsg>> m_queuedNotifications;
    CUIPtrArray m_foundControls;  // controls needing layout
    CUIPtrArray m_mouseLeaveListeners;
    CUIStringMap m_nameIndex;               // control name -> control
    CUIStringMap m_windowCustomAttributes;  // name -> owned CUIString
    CUIStringMap m_optionGroups;            // group name -> owned CUIPtrArray of options
    // How many groups each member is in: a control that goes looks through
    // the groups only when it is in one, not each of a long list's rows.
    std::unordered_map<const CControlUI*, int> m_optionGroupMemberships;
    bool m_resourcesShared = false;
    SharedUIResources m_resources;
    ReadyImageTable m_readyImages;
    CUIPtrArray m_acceleratorTranslators;  // ITranslateAccelerator*
};

}  // namespace CalUI
