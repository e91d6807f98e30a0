// The ActiveX host: creation, release, layout, painting and the window
// messages of a windowless object.

#include "controls/ActiveXUI.h"

#include <windowsx.h>

#include <cwchar>

#include "controls/ActiveXSite.h"
#include "controls/TextHost.h"
#include "core/AttributeValues.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// A class id text is cut to this many characters before it is read.
constexpr size_t kClassIdTextLimit = 99;
constexpr WCHAR kHostName[] = L"UIActiveX";

bool IsZeroClassId(REFCLSID clsid) { return IsEqualCLSID(clsid, CLSID_NULL) != FALSE; }

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// HIMETRIC (hundredths of a millimetre) of a size in screen pixels.
SIZEL ScreenPixelsToHimetric(SIZE pixels)
{
    HDC screen = ::GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    SIZEL extent;
    extent.cx = CTxtWinHost::PixelsToHimetric(pixels.cx, dpiX);
    extent.cy = CTxtWinHost::PixelsToHimetric(pixels.cy, dpiY);
    return extent;
}

}  // namespace

// Each control initialises COM on its own thread; m_comInitialized records success so the
// destructor balances only a successful call, and S_FALSE also counts as success and still needs
// its CoUninitialize.
CActiveXUI::CActiveXUI() { m_comInitialized = SUCCEEDED(CoInitialize(nullptr)); }

CActiveXUI::~CActiveXUI()
{
    // The class's own release (the web browser's included) has run in the
    // derived destructor; this one takes the object and site away.
    CActiveXUI::ReleaseControl();
    if (m_comInitialized)
        CoUninitialize();
}

LPCWSTR CActiveXUI::GetClass() const { return L"ActiveX"; }

// Answers only the exact, case-sensitive name "ActiveX"; every other name goes to the base
// control.
void* CActiveXUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, L"ActiveX") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

// Always a tab stop, whatever the enabled or keyboard state.
UIControlFlag CActiveXUI::GetControlFlags() const { return UIControlFlag::TabStop; }

HWND CActiveXUI::GetNativeWindow() const { return m_hostWindow; }

// Names match case-sensitively. With delay create off, "clsid" creates the object at once, so
// "modulename" and "delaycreate" take effect for that creation only when they come before it.
void CActiveXUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    if (std::wcscmp(name, L"clsid") == 0)
        SetClassIdText(value);
    else if (std::wcscmp(name, L"modulename") == 0)
        SetModuleName(value);
    else if (std::wcscmp(name, L"delaycreate") == 0)
        SetDelayCreate(IsTrueValue(value));
    else
        CControlUI::SetAttribute(name, value);
}

bool CActiveXUI::SetClassIdText(LPCWSTR text)
{
    if (text == nullptr)
        return false;
    // The buffer is zero-filled and one longer than the limit, so wcsncpy always leaves a
    // terminator even when the text is cut at 99 characters.
    WCHAR bounded[kClassIdTextLimit + 1] = {};
    wcsncpy(bounded, text, kClassIdTextLimit);
    CLSID clsid = CLSID_NULL;
    // Text in braces is parsed as a CLSID; anything else is looked up in the registry as a ProgID.
    const HRESULT hr = bounded[0] == L'{' ? CLSIDFromString(bounded, &clsid) : CLSIDFromProgID(bounded, &clsid);
    // A failed conversion may leave a partly read id behind.
    if (FAILED(hr))
        clsid = CLSID_NULL;
    // A failed lookup ends as CLSID_NULL, so SetClassId returns false and leaves the current id
    // and object as they were.
    return SetClassId(clsid);
}

bool CActiveXUI::SetClassId(REFCLSID clsid)
{
    if (IsZeroClassId(clsid))
        return false;
    // Clearing m_created makes the next SetPos create the object for the new id when creation is
    // delayed; with no delay it is created right here, and CreateControl first releases any old
    // object.
    m_created = false;
    m_clsid = clsid;
    if (!m_delayCreate)
        CreateControl();
    return true;
}

void CActiveXUI::SetModuleName(LPCWSTR name) { m_moduleName = name != nullptr ? name : L""; }

void CActiveXUI::SetDelayCreate(bool delay)
{
    // Creates at once only when delay is switched off for a control that has a class id and no
    // creation attempt yet; switching it on, or giving the same value again, only stores the flag,
    // and an object already made stays.
    if (m_delayCreate != delay && !delay && !m_created && !IsZeroClassId(m_clsid)) {
        m_delayCreate = delay;
        CreateControl();
        return;
    }
    m_delayCreate = delay;
}

HRESULT CActiveXUI::GetControl(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (m_object == nullptr)
        return E_PENDING;
    // The caller owns the reference that QueryInterface adds.
    return m_object->QueryInterface(iid, out);
}

RECT CActiveXUI::ObjectRect() const
{
    // A windowed object's rectangle is relative to its own child window, so only the size of m_pos
    // is kept; a windowless one uses paint-window coordinates, and without a site m_pos comes back
    // as is.
    RECT rc = m_pos;
    if (m_site != nullptr && !m_site->IsWindowless())
        OffsetRect(&rc, -rc.left, -rc.top);
    return rc;
}

void CActiveXUI::JoinMessageFilter()
{
    // Nothing to do without a manager or when the filter already sits in this one; a changed
    // manager first loses the filter.
    if (m_manager == nullptr || m_filterManager == m_manager)
        return;
    LeaveMessageFilter();
    // m_filterManager is set only when registration succeeds, so LeaveMessageFilter never removes
    // from a manager that refused the filter.
    if (m_manager->AddMessageFilter(this))
        m_filterManager = m_manager;
}

void CActiveXUI::LeaveMessageFilter()
{
    if (m_filterManager != nullptr)
        m_filterManager->RemoveMessageFilter(this);
    m_filterManager = nullptr;
}

void CActiveXUI::StopTakingInput()
{
    LeaveMessageFilter();
    CControlUI::StopTakingInput();
}

// ---- Creation and release -------------------------------------------------------------------

bool CActiveXUI::MakeObjectFromModule(IUnknown** object) const
{
    // The module handle is dropped on every path, so the library stays loaded for the life of the
    // process.
    HMODULE module = LoadLibraryW(m_moduleName.GetData());
    if (module == nullptr)
        return false;
    using GetClassObjectProc = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObjectProc>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (getClassObject == nullptr)
        return false;
    IClassFactory* factory = nullptr;
    // The library's exported class factory is asked directly, so the class id need not be
    // registered.
    if (FAILED(getClassObject(m_clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || factory == nullptr)
        return false;
    // The factory is released whether or not creation succeeded, and a failure clears *object so
    // the caller never sees a partial pointer.
    HRESULT hr = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(object));
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return *object != nullptr;
}

bool CActiveXUI::MakeObject(IUnknown** object) const
{
    *object = nullptr;
    // A named module is tried first; if it cannot be loaded or cannot make the class, the
    // registered COM class is used instead.
    if (!m_moduleName.IsEmpty() && MakeObjectFromModule(object))
        return true;
    HRESULT hr = CoCreateInstance(m_clsid, nullptr, CLSCTX_ALL, IID_IOleControl, reinterpret_cast<void**>(object));
    if (FAILED(hr))
        *object = nullptr;
    return *object != nullptr;
}

bool CActiveXUI::CreateControl()
{
    // The old object goes first, and m_created is set before any step can fail, so a failure is
    // not retried at the next layout.
    ReleaseControl();
    m_created = true;

    IUnknown* first = nullptr;
    if (!MakeObject(&first))
        return false;
    // Whatever interface the object was made through, the host keeps its IOleObject; the creating
    // reference is dropped once that is held.
    first->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_object));
    first->Release();
    if (m_object == nullptr)
        return false;

    m_site = new CActiveXCtrl;
    m_site->SetOwner(this);

    DWORD misc = 0;
    m_object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    IOleClientSite* clientSite = nullptr;
    m_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite));
    // Objects flagged OLEMISC_SETCLIENTSITEFIRST get their client site before InitNew; all others
    // get it after initialisation.
    const bool clientSiteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (clientSiteFirst)
        m_object->SetClientSite(clientSite);

    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) &&
        persist != nullptr) {
        // Objects without IPersistStreamInit skip initialisation and are still created.
        HRESULT hr = persist->InitNew();
        persist->Release();
        if (FAILED(hr)) {
            clientSite->Release();
            return false;
        }
    }
    if (!clientSiteFirst)
        m_object->SetClientSite(clientSite);

    IViewObject* view = nullptr;
    // The richest view interface is tried first; whichever answers is handed to the site and the
    // local reference dropped.
    HRESULT hr = m_object->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view));
    if (FAILED(hr))
        hr = m_object->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view));
    if (FAILED(hr))
        hr = m_object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
    if (SUCCEEDED(hr) && view != nullptr) {
        m_site->SetViewObject(view);
        view->Release();
    }

    m_object->SetHostNames(kHostName, nullptr);
    // Listeners hear "showactivex" before activation; without a manager nobody is told.
    if (m_manager != nullptr)
        m_manager->SendNotify(this, L"showactivex", 0, 0, false);

    // Objects invisible at run time are never in-place activated; the others are activated with
    // the paint window as parent (null without a manager) and m_pos as their rectangle.
    if ((misc & OLEMISC_INVISIBLEATRUNTIME) == 0) {
        const HWND paintWindow = m_manager != nullptr ? m_manager->GetPaintWindow() : nullptr;
        hr = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, paintWindow, &m_pos);
    }

    IObjectWithSite* withSite = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
        withSite != nullptr) {
        withSite->SetSite(static_cast<IOleClientSite*>(m_site));
        withSite->Release();
    }
    clientSite->Release();
    // The result is that of the last call that set hr: activation, or for an object invisible at
    // run time the view-interface lookup.
    return SUCCEEDED(hr);
}

void CActiveXUI::ReleaseControl()
{
    // The native window is forgotten first, so GetNativeWindow returns null while the object is
    // closed.
    m_hostWindow = nullptr;
    if (m_object != nullptr) {
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(m_object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
            withSite != nullptr) {
            withSite->SetSite(nullptr);
            withSite->Release();
        }
        // Teardown order: the IObjectWithSite site is withdrawn, the object closed without saving,
        // its client site cleared, and only then the host's reference dropped.
        m_object->Close(OLECLOSE_NOSAVE);
        m_object->SetClientSite(nullptr);
        m_object->Release();
        m_object = nullptr;
    }
    if (m_site != nullptr) {
        // The site is detached before its reference is dropped, since the object may still hold
        // references to it.
        m_site->Detach();
        m_site->Release();
        m_site = nullptr;
    }
    // Removes the filter from the manager it joined, even if the control has moved to another
    // manager since.
    LeaveMessageFilter();
}

// ---- Layout, visibility and painting --------------------------------------------------------

void CActiveXUI::SetPos(RECT rc, bool invalidate)
{
    // Base layout first so m_pos holds the new rectangle; with delay create, the first layout
    // after a class id makes the object here.
    CControlUI::SetPos(rc, invalidate);
    if (!m_created)
        CreateControl();
    UpdateObjectPlace();
}

void CActiveXUI::UpdateObjectPlace()
{
    if (m_object == nullptr || m_site == nullptr)
        return;
    // The extent is the pixel size in HIMETRIC; for example 96 pixels at 96 DPI give 2540, one
    // inch.
    SIZEL extent = ScreenPixelsToHimetric(SIZE{m_pos.right - m_pos.left, m_pos.bottom - m_pos.top});
    m_object->SetExtent(DVASPECT_CONTENT, &extent);
    // An in-place activated object gets the same rectangle as its position and its clip.
    if (IOleInPlaceObject* inPlace = m_site->GetInPlaceObject()) {
        RECT rc = ObjectRect();
        inPlace->SetObjectRects(&rc, &rc);
    }
    // A windowed object's child window moves to m_pos in the paint window, while its object
    // rectangles stay origin-based from ObjectRect.
    if (!m_site->IsWindowless() && m_site->GetWindow() != nullptr) {
        ::MoveWindow(m_site->GetWindow()->GetWindowHandle(), m_pos.left, m_pos.top, m_pos.right - m_pos.left,
                     m_pos.bottom - m_pos.top, TRUE);
    }
}

void CActiveXUI::Move(int dx, int dy, bool invalidate)
{
    // Only a windowed object's child window is moved here; a windowless one is drawn at the new
    // m_pos on the next paint, and its object rectangles are not updated.
    CControlUI::Move(dx, dy, invalidate);
    if (m_site != nullptr && !m_site->IsWindowless() && m_site->GetWindow() != nullptr) {
        ::MoveWindow(m_site->GetWindow()->GetWindowHandle(), m_pos.left, m_pos.top, m_pos.right - m_pos.left,
                     m_pos.bottom - m_pos.top, TRUE);
    }
}

void CActiveXUI::ShowNativeWindow()
{
    // Only a windowed object with a known host window is shown or hidden; SetVisible and
    // SetInternVisible both end here.
    if (m_site != nullptr && !m_site->IsWindowless() && m_hostWindow != nullptr)
        ::ShowWindow(m_hostWindow, IsVisible() ? SW_SHOW : SW_HIDE);
}

void CActiveXUI::SetVisible(bool show)
{
    CControlUI::SetVisible(show);
    ShowNativeWindow();
}

void CActiveXUI::SetInternVisible(bool show)
{
    CControlUI::SetInternVisible(show);
    ShowNativeWindow();
}

bool CActiveXUI::OnPaint(HDC hdc, const RECT&, CControlUI*)
{
    // A windowed object paints itself in its own child window, so only windowless objects are
    // drawn here, straight into the DC at m_pos.
    if (m_site == nullptr || !m_site->IsWindowless() || m_site->GetViewObject() == nullptr)
        return true;
    RECTL bounds = {m_pos.left, m_pos.top, m_pos.right, m_pos.bottom};
    // Index -1 asks for the whole content, and the same rectangle serves as bounds and window
    // bounds.
    m_site->GetViewObject()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &bounds, &bounds, nullptr, 0);
    return true;
}

// ---- Messages of a windowless object --------------------------------------------------------

LRESULT CActiveXUI::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Only an in-place active windowless object takes window messages; in any other state they
    // pass unhandled.
    if (m_site == nullptr || !m_site->IsInPlaceActive() || !m_site->IsWindowless() ||
        m_site->GetInPlaceObject() == nullptr)
        return 0;
    if (IsMouseMessage(message) && !IsMouseEnabled())
        return 0;

    bool handledAnswer = true;
    // Mouse messages and WM_SETCURSOR reach the object only while it holds the capture or its view
    // object reports a hit at the point, tested against m_pos.
    if (IsMouseMessage(message) || message == WM_SETCURSOR) {
        bool hit = m_site->IsCaptured();
        if (!hit && m_site->GetViewObject() != nullptr) {
            IViewObjectEx* viewEx = nullptr;
            if (SUCCEEDED(
                    m_site->GetViewObject()->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&viewEx))) &&
                viewEx != nullptr) {
                // WM_SETCURSOR carries no point: the last mouse position stands in.
                POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                if (message == WM_SETCURSOR && m_manager != nullptr)
                    pt = m_manager->GetMousePos();
                DWORD result = HITRESULT_OUTSIDE;
                viewEx->QueryHitPoint(DVASPECT_CONTENT, &m_pos, pt, 0, &result);
                viewEx->Release();
                hit = result == HITRESULT_HIT;
            }
        }
        if (!hit)
            return 0;
        // The object may set a cursor, but handled is never made true for WM_SETCURSOR, so the
        // window's own handling still runs.
        if (message == WM_SETCURSOR)
            handledAnswer = false;
        // A press gives keyboard focus to the paint window, unless the manager forbids activation,
        // and to this control, so later keys pass the focus test.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            if (m_manager != nullptr && !m_manager->IsNoActivate())
                ::SetFocus(m_manager->GetPaintWindow());
            SetFocus();
        }
    } else if (IsKeyMessage(message)) {
        if (!IsFocused())
            return 0;
    } else if (message == WM_HELP || message == WM_CONTEXTMENU) {
        // Help and context menu go to the object but are still left for the window to handle.
        handledAnswer = false;
    } else {
        return 0;
    }

    LRESULT result = 0;
    auto* windowless = static_cast<IOleInPlaceObjectWindowless*>(m_site->GetInPlaceObject());
    // Only an S_OK answer counts; otherwise handled keeps the caller's value, and the object's
    // result is returned either way.
    if (windowless->OnWindowMessage(message, wParam, lParam, &result) == S_OK)
        handled = handledAnswer;
    return result;
}

}  // namespace CalUI
