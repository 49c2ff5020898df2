#include "forms/CVQWebViewCtrl.h"

#include "controls/control_window.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>

namespace {

iSensor_id g_addressSensor;

void on_address_sensor(CFitClient* client, long, long, long, void*) {
    if (auto* view = dynamic_cast<CVQWebViewCtrl*>(client); view != nullptr)
        view->OnAddressChanged();
}

bool starts_with_nocase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

bool ask_user(HWND owner, const std::string& address) {
    const std::string text = "Open this address in the web browser?\n\n" + address;
    return ::MessageBoxA(owner, text.c_str(), "Web view", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool open_with_desktop(const std::string& address) {
    return reinterpret_cast<intptr_t>(
               ::ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace

BEGIN_MESSAGE_MAP(CVQWebViewCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

iSensor_class& CVQWebViewCtrl::sensor_class() {
    static iSensor_class c("CVQWebViewCtrl", &CFitDlgControl::sensor_class(),
                           {{0, &g_addressSensor, 0x448, &on_address_sensor}});
    return c;
}

CVQWebViewCtrl::CVQWebViewCtrl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &CVQWebViewCtrl::sensor_class()), m_confirm(ask_user),
      m_opener(open_with_desktop) {
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                                     COLOR_WINDOW + 1);
}

CVQWebViewCtrl::~CVQWebViewCtrl() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CVQWebViewCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(class_name, nullptr, style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id,
                        nullptr);
}

void CVQWebViewCtrl::SetUrlExpression(const std::string& expression) {
    m_urlExpression = expression;
    SensorSetExpression_Idx(SensorIdToIdx(0), expression, false, false);
}

void CVQWebViewCtrl::Navigate() {
    variant value = m_urlExpression.empty() ? variant() : SensorGetValue(0);
    TakeValueFlags(value);
    Navigate(value.ToString().str());
}

void CVQWebViewCtrl::Navigate(const std::string& address) {
    m_address = address.empty() ? std::string(blank) : address;
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

void CVQWebViewCtrl::Activate() {
    // Reading the address re-arms its sensor; activation never navigates.
    if (!m_urlExpression.empty())
        SensorGetValue(0);
    CFitDlgControl::Activate();
}

void CVQWebViewCtrl::OnAddressChanged() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (GetControlState() != state_hidden)
        Navigate();
}

bool CVQWebViewCtrl::IsOpenableAddress(const std::string& address) {
    std::size_t start = 0;
    if (starts_with_nocase(address, "https://"))
        start = 8;
    else if (starts_with_nocase(address, "http://"))
        start = 7;
    else
        return false;
    if (start >= address.size() || address[start] == '/' || address[start] == '@')
        return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '\\';
    });
}

CVQWebViewCtrl::Opened CVQWebViewCtrl::OpenInBrowser() {
    if (m_address == blank)
        return Opened::blank;
    if (!IsOpenableAddress(m_address))
        return Opened::refused;
    if (!m_confirm || !m_confirm(m_hWnd, m_address))
        return Opened::declined;
    return m_opener && m_opener(m_address) ? Opened::opened : Opened::failed;
}

BOOL CVQWebViewCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQWebViewCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_WINDOW));
    ::FrameRect(dc, &r, ::GetSysColorBrush(COLOR_BTNSHADOW));
    RECT text = r;
    ::InflateRect(&text, -6, -6);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const bool openable = IsOpenableAddress(m_address);
    const COLORREF colour = ::SetTextColor(dc, openable ? RGB(0, 0, 192) : ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawText(dc, m_address.c_str(), -1, &text,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SetTextColor(dc, colour);
    ::SelectObject(dc, font);
    ::SetBkMode(dc, mode);
    ::EndPaint(m_hWnd, &ps);
}

void CVQWebViewCtrl::OnLButtonDblClk(UINT, CPoint) {
    OpenInBrowser();
}

void CVQWebViewCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar == VK_RETURN)
        OpenInBrowser();
    else
        Default();
}
