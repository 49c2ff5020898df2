#include "forms/CVQWebViewCtrl.h"

#include "controls/control_window.h"
#include "figura/menu_manager.h"
#include "forms/CTypeFolder.h"
#include "mfc/afx_app.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

namespace {

iSensor_id g_addressSensor;

void on_address_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* view = dynamic_cast<CVQWebViewCtrl*>(client); view != nullptr)
        view->OnAddressChanged();
}

// The control's window class, registered as the program starts.
const bool g_classRegistered = [] {
    controls::register_control_class(CVQWebViewCtrl::class_name, 0x4003, COLOR_WINDOW + 1);
    return true;
}();

} // namespace

BEGIN_MESSAGE_MAP(CVQWebViewCtrl, Common_wnd)
ON_WM_DESTROY()
ON_WM_WINDOWPOSCHANGED() // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_CONTEXTMENU()      // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_SIZE()
END_MESSAGE_MAP()

iSensor_class& CVQWebViewCtrl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CVQWebViewCtrl",
                           {{0, &g_addressSensor, 0x448, &on_address_sensor}});
    return c;
}

CVQWebViewCtrl::CVQWebViewCtrl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &CVQWebViewCtrl::sensor_class()) {
    // Registered at start-up; a class list emptied since (a test's fresh window system) gets it again.
    if (g_classRegistered)
        controls::register_control_class(class_name, 0x4003, COLOR_WINDOW + 1);
}

CVQWebViewCtrl::~CVQWebViewCtrl() {
    ReleaseBrowser();
    m_browserWnd.DestroyWindow();
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CVQWebViewCtrl::ReleaseBrowser() {
    if (m_browser != nullptr)
        std::exchange(m_browser, nullptr)->Release();
}

BOOL CVQWebViewCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(class_name, nullptr, style, rect, parent, id, nullptr))
        return FALSE;
    AfxEnableControlContainer();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!m_browserWnd.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, client, this,
                                    browser_id)) {
        DestroyWindow();
        return FALSE;
    }
    IUnknown* unknown = m_browserWnd.GetControlUnknown();
    void* browser = nullptr;
    if (unknown == nullptr || unknown->QueryInterface(IID_IWebBrowser2, &browser) != S_OK ||
        browser == nullptr) {
        m_browser = nullptr;
        m_browserWnd.DestroyWindow();
        DestroyWindow();
        return FALSE;
    }
    m_browser = static_cast<IWebBrowser2*>(browser);
    // The control's own procedure again over its window.
    const HWND own = m_hWnd;
    Detach();
    SubclassWindow(own);
    return TRUE;
}

void CVQWebViewCtrl::SetUrlExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(0), expression, false, false);
    if (m_browser != nullptr) {
        m_browser->put_Visible(VARIANT_TRUE);
        m_browser->put_FullScreen(VARIANT_FALSE);
    }
}

void CVQWebViewCtrl::Navigate() {
    if (m_browser == nullptr)
        return;
    variant value = SensorHasExpression(0) ? SensorGetValue(0) : variant();
    TakeValueFlags(value);
    std::string address = value.IsEmpty() ? std::string() : value.ToString().str();
    if (address.empty())
        address = blank;
    COleVariant url(address.c_str());
    COleVariant flags(0L, VT_I4);
    COleVariant frame("");
    COleVariant headers("");
    COleVariant post;
    m_browser->Navigate2(&url, &flags, &frame, &post, &headers);
}

void CVQWebViewCtrl::RefreshContent() {
    if (m_browser != nullptr)
        Navigate();
}

void CVQWebViewCtrl::Activate() {
    // Reading the address re-arms its sensor; activation never navigates.
    if (SensorHasExpression(0))
        SensorGetValue(0);
    CFitDlgControl::Activate();
}

void CVQWebViewCtrl::OnAddressChanged() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (GetControlState() != state_hidden)
        Navigate();
}

BOOL CVQWebViewCtrl::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The browser asks before each navigation; the form lets every one go and routes it no further.
    if (nCode == CN_EVENT && pExtra != nullptr) {
        const auto* event = static_cast<const AFX_EVENT*>(pExtra);
        if (event->m_eventKind == AFX_EVENT::event && event->m_dispid == DISPID_BEFORENAVIGATE2)
            return TRUE;
    }
    return Common_wnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CVQWebViewCtrl::OnDestroy() {
    ReleaseBrowser();
    Common_wnd::OnDestroy();
}

void CVQWebViewCtrl::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}

void CVQWebViewCtrl::OnSize(UINT, int, int) {
    Default();
    if (m_browserWnd.m_hWnd != nullptr && ::IsWindow(m_browserWnd.m_hWnd)) {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        ::SetWindowPos(m_browserWnd.m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool CVQWebViewCtrl::FillContextMenu(CVQMenu& menu) {
    menu_manager.ResetPopupContextMenus();
    type_folders::Menu_record record{1, menu.GetSafeHmenu()};
    CallServer(static_cast<long>(type_folders::request_fill_menu), 1, &record, nullptr, 0, 0, 0);
    const int count = menu.GetMenuItemCount();
    if (count > 0 && ::GetMenuItemID(menu.GetSafeHmenu(), count - 1) != 0)
        menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    return menu.GetMenuItemCount() > 0;
}

void CVQWebViewCtrl::OnContextMenu(CWnd*, CPoint pos) {
    CVQMenu menu(this);
    if (!menu.CreatePopupMenu())
        return;
    FillContextMenu(menu);
    POINT at{pos.x, pos.y};
    if (pos.x == -1 && pos.y == -1)
        ::GetCursorPos(&at);
    if (menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
    menu.DestroyMenu();
}

LRESULT CVQWebViewCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam); // NOLINT(performance-no-int-to-ptr)
        if (mi != nullptr && mi->CtlType == ODT_MENU && menu_manager.MeasureItem(mi))
            return TRUE;
        break;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam); // NOLINT(performance-no-int-to-ptr)
        if (di != nullptr && di->CtlType == ODT_MENU && menu_manager.DrawItem(di))
            return TRUE;
        break;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wParam == FALSE);
        break;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}
