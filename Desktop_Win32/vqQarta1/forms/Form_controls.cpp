#include "forms/Form_controls.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

constexpr const char* button_class = "VQFormButton";

iSensor_id g_buttonData;

void on_button_data(CFitClient* client, long, long, long, void*) {
    if (auto* b = dynamic_cast<CFormButton*>(client))
        b->OnDataChanged();
}

iSensor_class& button_sensors() {
    static iSensor_class c("CFormButton", &CFitDlgControl::sensor_class(),
                           {{0, &g_buttonData, 0x448, &on_button_data}});
    return c;
}

HGDIOBJ window_font(HWND hwnd) {
    const LRESULT f = ::SendMessageA(hwnd, WM_GETFONT, 0, 0);
    return f != 0 ? reinterpret_cast<HGDIOBJ>(f) : ::GetStockObject(DEFAULT_GUI_FONT);
}

void draw_text(HDC dc, HWND hwnd, const std::string& text, RECT r, UINT format) {
    HGDIOBJ old = ::SelectObject(dc, window_font(hwnd));
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(::IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

} // namespace

// ---- Button

BEGIN_MESSAGE_MAP(CFormButton, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CFormButton::CFormButton() : CFitDlgControl(&button_sensors()) {
    controls::register_control_class(button_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
}

CFormButton::~CFormButton() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CFormButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_caption = caption != nullptr ? caption : "";
    if (!CWnd::Create(button_class, caption, style, rect, parent, id))
        return FALSE;
    m_nControlState = state_normal;
    return TRUE;
}

void CFormButton::SetDataExpression(const std::string& expression) {
    SensorSetExpression_Idx(SensorIdToIdx(0), expression);
}

void CFormButton::SetActionCode(const std::string& code) {
    m_actionCode = code;
    ScanUserInput(code);
}

int CFormButton::GetCheck() {
    if (SensorGetExpression(0).empty())
        return 0;
    const variant v = SensorGetValue(0);
    return !v.IsEmpty() && v.ToLong() != 0 ? 1 : 0;
}

bool CFormButton::OnClicked() {
    if (m_nControlState == state_disabled || m_nControlState == state_hidden)
        return false;
    kernel::script::Value result;
    if (!m_preAction.empty())
        Evaluate(result, m_preAction, 0x10);
    bool ran = false;
    if (m_kind == kind_check || m_kind == kind_radio) {
        const std::string data = SensorGetExpression(0);
        if (m_actionCode.empty() && data.empty())
            return false;
        const bool value = m_kind == kind_radio ? true : GetCheck() == 0;
        // The new state goes in as UserInput; the statement never holds it as text.
        ran = RunWithUserInput(choose_user_input_statement(m_actionCode, UsesUserInput(), "", data),
                               kernel::script::Value::from_bool(value));
    } else if (!m_actionCode.empty()) {
        ran = Evaluate(result, m_actionCode, 0x10);
    }
    if (!m_postAction.empty())
        Evaluate(result, m_postAction, 0x10);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
    return ran;
}

void CFormButton::OnDataChanged() {
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CFormButton::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    OnDataChanged();
}

void CFormButton::OnLButtonUp(UINT, CPoint point) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (::PtInRect(&client, POINT{point.x, point.y}))
        OnClicked();
}

void CFormButton::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar == VK_SPACE || nChar == VK_RETURN)
        OnClicked();
}

BOOL CFormButton::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CFormButton::OnPaint() {
    CPaintDC paint(this);
    const HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc, client, ::GetSysColor(COLOR_BTNFACE));
    const COLORREF shadow = ::GetSysColor(COLOR_3DSHADOW), light = ::GetSysColor(COLOR_3DHIGHLIGHT);
    std::string caption = m_caption;
    if (!m_captionExpression.empty()) {
        kernel::script::Value v;
        if (Evaluate(v, m_captionExpression, 0x20))
            caption = kernel::script::to_text(v);
    }
    if (m_kind == kind_check || m_kind == kind_radio) {
        const int side = 13;
        const int top = (client.bottom - side) / 2;
        RECT box{1, top, 1 + side, top + side};
        controls::fill(dc, box, ::GetSysColor(COLOR_WINDOW));
        line(dc, box.left, box.bottom - 1, box.left, box.top, shadow);
        line(dc, box.left, box.top, box.right, box.top, shadow);
        line(dc, box.right - 1, box.top, box.right - 1, box.bottom, light);
        line(dc, box.left, box.bottom - 1, box.right, box.bottom - 1, light);
        if (GetCheck() != 0) {
            RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            controls::fill(dc, mark, ::GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT text = client;
        text.left = box.right + 4;
        draw_text(dc, m_hWnd, caption, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    line(dc, 0, client.bottom - 1, 0, 0, light);
    line(dc, 0, 0, client.right, 0, light);
    line(dc, client.right - 1, 0, client.right - 1, client.bottom, shadow);
    line(dc, 0, client.bottom - 1, client.right, client.bottom - 1, shadow);
    draw_text(dc, m_hWnd, caption, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
