#include "forms/CVQStatic.h"

#include "controls/control_window.h"

#include "figura/gdi_objects.h"
#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "vqcore/string_collate.h"
#include "vqcore/variant.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>

using Font_spec = CVQStatic::Font_spec;

namespace {

// The own class is there before any form is built.
[[maybe_unused]] const bool own_class_registered = (CVQStatic::RegisterWindowClass(), true);

iSensor_id g_sensors[8];

void on_sensor(CFitClient* client, long sensor, long, long, void*) {
    if (auto* s = dynamic_cast<CVQStatic*>(client))
        s->OnSensorChanged(sensor);
}

constexpr UINT text_format = DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;

UINT alignment_format(int alignment) {
    return alignment == CVQStatic::align_right    ? DT_RIGHT
           : alignment == CVQStatic::align_centre ? DT_CENTER
                                                  : 0;
}

} // namespace

iSensor_class& CVQStatic::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 8, 1, "CVQStatic",
                           {{sensor_text, &g_sensors[0], 0x448, &on_sensor},
                            {sensor_bold, &g_sensors[1], 0x448, &on_sensor},
                            {sensor_italic, &g_sensors[2], 0x448, &on_sensor},
                            {sensor_underline, &g_sensors[3], 0x448, &on_sensor},
                            {sensor_strike_out, &g_sensors[4], 0x448, &on_sensor},
                            {sensor_face, &g_sensors[5], 0x448, &on_sensor},
                            {sensor_size, &g_sensors[6], 0x448, &on_sensor},
                            {sensor_colour, &g_sensors[7], 0x448, &on_sensor}});
    return c;
}

BEGIN_MESSAGE_MAP(CVQStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND() // NOLINT(performance-no-int-to-ptr): the message carries a device handle
END_MESSAGE_MAP()

void CVQStatic::RegisterWindowClass() {
    controls::register_control_class(own_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
}

CVQStatic::CVQStatic(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &sensor_class()) {}

CVQStatic::~CVQStatic() {
    SensorSetEvaluator(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       bool ownClass) {
    if (m_alignment == align_right)
        style |= SS_RIGHT;
    else if (m_alignment == align_centre)
        style |= SS_CENTER;
    if (!(ownClass ? CWnd::Create(own_class, text, style, rect, parent, id, nullptr)
                   : CStatic::Create(text, style, rect, parent, id)))
        return FALSE;
    m_nControlState = state_normal;
    if (m_hasFontSpec)
        BuildLogFont();
    return TRUE;
}

std::string& CVQStatic::ExpressionOf(long sensor) {
    switch (sensor) {
    case sensor_bold:
        return m_boldExpression;
    case sensor_italic:
        return m_italicExpression;
    case sensor_underline:
        return m_underlineExpression;
    case sensor_strike_out:
        return m_strikeOutExpression;
    case sensor_face:
        return m_faceExpression;
    case sensor_size:
        return m_sizeExpression;
    case sensor_colour:
        return m_colourExpression;
    default:
        return m_textExpression;
    }
}

void CVQStatic::SetTextExpression(const std::string& expression) {
    m_textExpression = expression;
    SensorSetExpression_Idx(SensorIdToIdx(sensor_text), expression);
    m_unboundText = expression.empty();
}

void CVQStatic::SetFontDescription(const Font_spec* spec) {
    m_hasFontSpec = spec != nullptr;
    if (spec == nullptr)
        return;
    m_fontSpec = *spec;
    BuildLogFont();
}

void CVQStatic::SetFontExpressions(const std::string& bold, const std::string& size,
                                   const std::string& italic, const std::string& underline,
                                   const std::string& strikeOut, const std::string& face,
                                   const std::string& colour) {
    m_boldExpression = bold;
    m_sizeExpression = size;
    m_italicExpression = italic;
    m_underlineExpression = underline;
    m_strikeOutExpression = strikeOut;
    m_faceExpression = face;
    m_colourExpression = colour;
    ApplyFontExpressions();
}

void CVQStatic::ApplyFontExpressions() {
    for (long sensor = sensor_bold; sensor <= sensor_colour; ++sensor)
        if (!ExpressionOf(sensor).empty())
            SensorSetExpression_Idx(SensorIdToIdx(sensor), ExpressionOf(sensor));
}

void CVQStatic::BindFontItem(qItem* item) {
    if (item == nullptr)
        return;
    // The sensors see the item as self through a client of the control's own.
    SensorSetEvaluator(nullptr);
    m_fontItemServer.SetServerItem(item);
    m_fontItemClient.link(&m_fontItemServer, 0, 0);
    SensorSetEvaluator(&m_fontItemClient);
    m_unboundText = true;
    m_fontSampleBound = true;
    SetFontExpressions("self.Bold", "self.FontSizes.Key", "self.Italic", "self.Underline", "self.StrikeOut",
                       "self.FontNames.Value", "self.FontColour");
    for (long sensor = sensor_bold; sensor <= sensor_colour; ++sensor)
        if (!ExpressionOf(sensor).empty())
            SensorGetValue(sensor);
    BuildLogFont();
}

void CVQStatic::RefreshFont() {
    if (m_hasFontSpec)
        BuildLogFont();
}

bool CVQStatic::SensorFlag(long sensor, bool& value) {
    if (ExpressionOf(sensor).empty())
        return false;
    variant v = SensorGetValue(sensor);
    TakeValueFlags(v);
    value = v.ToLong() != 0;
    return true;
}

bool CVQStatic::IsBold() {
    bool v = false;
    return SensorFlag(sensor_bold, v) ? v : m_hasFontSpec && (m_fontSpec.style & Font_spec::bold) != 0;
}

bool CVQStatic::IsItalic() {
    bool v = false;
    return SensorFlag(sensor_italic, v) ? v : m_hasFontSpec && (m_fontSpec.style & Font_spec::italic) != 0;
}

bool CVQStatic::IsUnderline() {
    bool v = false;
    return SensorFlag(sensor_underline, v) ? v
                                           : m_hasFontSpec && (m_fontSpec.style & Font_spec::underline) != 0;
}

bool CVQStatic::IsStrikeOut() {
    bool v = false;
    return SensorFlag(sensor_strike_out, v)
               ? v
               : m_hasFontSpec && (m_fontSpec.style & Font_spec::strike_out) != 0;
}

long CVQStatic::GetSize() {
    if (!m_sizeExpression.empty()) {
        variant v = SensorGetValue(sensor_size);
        TakeValueFlags(v);
        return v.ToLong();
    }
    return m_hasFontSpec ? m_fontSpec.height : 8;
}

std::string CVQStatic::GetFace() {
    if (!m_faceExpression.empty()) {
        variant v = SensorGetValue(sensor_face);
        TakeValueFlags(v);
        return v.ToString().str();
    }
    return m_hasFontSpec ? m_fontSpec.face : std::string("Arial");
}

void CVQStatic::BuildLogFont() {
    m_logFont = LOGFONTA{};
    int dpi = 96;
    if (m_hWnd != nullptr) {
        dpi = ::GetDeviceCaps(win32::Window_dc(m_hWnd).get(), LOGPIXELSY);
    }
    m_logFont.lfHeight = -::MulDiv(static_cast<int>(GetSize()), dpi > 0 ? dpi : 96, 72);
    m_logFont.lfWeight = IsBold() ? 800 : 400;
    m_logFont.lfItalic = IsItalic() ? 1 : 0;
    m_logFont.lfUnderline = IsUnderline() ? 1 : 0;
    m_logFont.lfStrikeOut = IsStrikeOut() ? 1 : 0;
    m_logFont.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    const std::string face = GetFace();
    std::strncpy(m_logFont.lfFaceName, face.c_str(), sizeof m_logFont.lfFaceName - 1);
}

std::string CVQStatic::GetShownText() {
    if (!m_unboundText) {
        variant v = SensorGetValue(sensor_text);
        TakeValueFlags(v);
        return v.get_formatted_variant(nullptr).c_str();
    }
    if (m_fontSampleBound && m_fontSampleKind) {
        const bool bold = IsBold(), italic = IsItalic();
        const char* style = bold && italic ? "Bold & Italic" : bold ? "Bold" : italic ? "Italic" : "Normal";
        return "FontFace: " + GetFace() + "\nHeight: " + std::to_string(GetSize()) + ", " + style;
    }
    if (m_hWnd == nullptr)
        return {};
    CString text;
    GetWindowText(text);
    return static_cast<LPCTSTR>(text);
}

COLORREF CVQStatic::GetTextColour() {
    switch (EvaluateState()) {
    case state_disabled:
        return ::GetSysColor(COLOR_GRAYTEXT);
    case state_hidden:
        return ::GetSysColor(COLOR_BTNFACE);
    default:
        break;
    }
    if (!m_colourExpression.empty()) {
        variant v = SensorGetValue(sensor_colour);
        TakeValueFlags(v);
        return static_cast<COLORREF>(v.ToLong());
    }
    return m_hasFontSpec ? m_fontSpec.colour : RGB(0, 0, 0);
}

void CVQStatic::ApplyState(int state) {
    if (m_hWnd == nullptr)
        return;
    ::ShowWindow(m_hWnd, state == state_hidden ? SW_HIDE : SW_SHOW);
    if (state != state_hidden)
        ::EnableWindow(m_hWnd, state == state_normal);
}

void CVQStatic::OnSensorChanged(long sensor) {
    if (m_hWnd == nullptr)
        return;
    if (sensor >= sensor_bold && sensor <= sensor_size)
        BuildLogFont();
    Invalidate(TRUE);
}

int CVQStatic::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == 8 && m_fontSampleBound) {
        m_unboundText = false;
        for (long sensor = sensor_bold; sensor <= sensor_colour; ++sensor)
            if (!ExpressionOf(sensor).empty())
                SensorInvalidate_Idx(SensorIdToIdx(sensor));
        if (m_hWnd != nullptr)
            Invalidate(TRUE);
    }
    return CFitDlgControl::OnRun(code, index, sender, extra);
}

void CVQStatic::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CVQStatic::ShowControlWindow(HWND hwnd, bool show) {
    ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
}

LRESULT CVQStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
    // A moved or resized static draws its text anew: word breaks and alignment depend on its width.
    if (message == WM_WINDOWPOSCHANGING && m_hWnd != nullptr)
        Invalidate(FALSE);
    return result;
}

BOOL CVQStatic::OnEraseBkgnd(CDC* pDC) {
    const BOOL erased = static_cast<BOOL>(Default());
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (pDC != nullptr)
        controls::fill(pDC->m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    return erased;
}

void CVQStatic::OnPaint() {
    if (!m_hasFontSpec) {
        // The window's class draws the text: the standard static draws it, the own class nothing, so
        // that only the erased background shows. Hidden text leaves the window as it is.
        if (m_textHidden) {
            ::ValidateRect(m_hWnd, nullptr);
            return;
        }
        const std::string text = GetShownText();
        CString now;
        GetWindowText(now);
        if (text != static_cast<LPCTSTR>(now))
            SetWindowText(text.c_str());
        Default();
        return;
    }
    // A font sample whose text is "self" binds itself to the font item it shows.
    if (!m_unboundText && m_textExpression.size() == 4 &&
        string_collate_fun(m_textExpression.c_str(), "self") == 0) {
        kernel::script::Value result;
        if (Evaluate(result, "self", VM_EVALUATE)) {
            const variant v = kernel::binding::to_variant(result);
            if ((v.GetWord() & variant::flag_invalid) == 0)
                if (qItem* item = v.GetItem())
                    BindFontItem(item);
        }
        BuildLogFont();
    }
    CPaintDC paint(this);
    const HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const COLORREF colour = GetTextColour();
    const std::string text = GetShownText();
    CGDIState state;
    gdi.SetFont(dc, m_logFont, &state);
    const COLORREF old_text = ::SetTextColor(dc, colour);
    const COLORREF old_back = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    controls::fill(dc, client, ::GetSysColor(COLOR_BTNFACE));
    const int old_mode = (GetUIMode() & 4) != 0 ? ::SetBkMode(dc, TRANSPARENT) : 0;
    if (!text.empty()) {
        RECT r = client;
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
                   text_format | alignment_format(m_alignment));
    }
    if (old_mode != 0)
        ::SetBkMode(dc, old_mode);
    ::SetBkColor(dc, old_back);
    ::SetTextColor(dc, old_text);
}
