#include "controls/CPushButton.h"

#include "controls/control_window.h"

#include "figura/blend.h"
#include "figura/button_utils.h"
#include "figura/gdi_objects.h"
#include "figura/ui_settings.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "vqframe/CVQDialog.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

constexpr const char* push_button_class = "VQPushButton";

void register_classes() {
    controls::register_control_class(push_button_class, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
}

int text_width(HDC dc, const std::string& s) {
    SIZE size{};
    ::GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
}

SIZE icon_size(HICON icon) {
    SIZE size{};
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info))
        return size;
    // The icon's bitmaps are copies the caller owns.
    const win32::Bitmap colour{info.hbmColor}, mask{info.hbmMask};
    BITMAP bm{};
    if (colour && ::GetObject(colour.get(), sizeof(bm), &bm) != 0)
        size = SIZE{bm.bmWidth, bm.bmHeight};
    return size;
}

// A name as a resource name, or a number given as MAKEINTRESOURCE.
void keep_name(LPCSTR name, std::string& text, long& id) {
    text.clear();
    id = 0;
    if (name == nullptr)
        return;
    if (IS_INTRESOURCE(name))
        id = static_cast<long>(reinterpret_cast<ULONG_PTR>(name));
    else
        text = name;
}

std::string trim_leading(const std::string& s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

} // namespace

CPushButton::CPushButton() : m_faceColor(::GetSysColor(COLOR_BTNFACE)) {
    m_activeStateMask = 1;
    SetStateFlag(1, true);
    m_arrows = 0;
    m_partSize = 12;
    m_spinNotify.hdr.code = UDN_DELTAPOS;
}

CPushButton::~CPushButton() = default;

void CPushButton::RegisterWindowClass() {
    register_classes();
}

BOOL CPushButton::Create(const std::string& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    register_classes();
    m_caption = caption;
    if (!CreateComponentWindow(push_button_class, (style & ~WS_TABSTOP) | 0x42000100, rect, parent, id))
        return FALSE;
    m_spinNotify.iPos = 0;
    m_spinNotify.iDelta = 0;
    m_spinNotify.hdr.hwndFrom = m_hWnd;
    m_spinNotify.hdr.idFrom = id;
    SetDefaultFont();
    ApplyTabStop();
    return TRUE;
}

void CPushButton::SetIconName(LPCSTR name) {
    keep_name(name, m_iconName, m_iconId);
    m_hIcon = nullptr;
}

void CPushButton::SetHotIconName(LPCSTR name) {
    keep_name(name, m_hotIconName, m_hotIconId);
    m_hHotIcon = nullptr;
}

HICON CPushButton::LoadNamedIcon(const std::string& name, long id, SIZE& size) {
    size = SIZE{};
    long number = id;
    if (number == 0 && name.size() > 1 && name[0] == '#') { // "#123" names resource 123
        const auto r = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        if (r.ec != std::errc() || r.ptr != name.data() + name.size())
            number = 0;
    }
    // The program's icons are known by number only: any other name gives none.
    if (number <= 0 || number > 0xFFFF)
        return nullptr;
    // The icon may be any module's of the program: the one that holds it is found along the chain.
    const LPCSTR resource = MAKEINTRESOURCE(number);    // NOLINT(performance-no-int-to-ptr)
    const LPCSTR type = MAKEINTRESOURCE(mfc::rc::icon); // NOLINT(performance-no-int-to-ptr)
    HICON icon = ::LoadIcon(AfxFindResourceHandle(resource, type), resource);
    if (icon != nullptr)
        size = icon_size(icon);
    return icon;
}

HICON CPushButton::LoadIcon(SIZE& size) {
    if (m_hIcon == nullptr)
        m_hIcon = LoadNamedIcon(m_iconName, m_iconId, size);
    size = m_hIcon != nullptr ? icon_size(m_hIcon) : SIZE{};
    return m_hIcon;
}

HICON CPushButton::LoadHotIcon(SIZE& size) {
    if (m_hHotIcon == nullptr)
        m_hHotIcon = LoadNamedIcon(m_hotIconName, m_hotIconId, size);
    size = m_hHotIcon != nullptr ? icon_size(m_hHotIcon) : SIZE{};
    return m_hHotIcon;
}

void CPushButton::PreSubclassWindow() {
    SetDefaultFont();
    if ((m_style & style_tab_stop) != 0)
        ModifyStyle(0, WS_TABSTOP);
    CCalendarComponent::PreSubclassWindow();
}

BOOL CPushButton::OnCommand(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(wParam);
    const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
    if (code == VQN_CLAIMS_KEY) {
        if (m_kind != kind_push)
            return 0;
        if ((::GetFocus() != m_hWnd && !m_bDefault) || IsInactive())
            return 0;
        return visible ? 1 : 0;
    }
    if (code == VQN_DEFAULT_BUTTON) {
        if (!m_bDefault || IsInactive() || m_kind == kind_spin || !visible)
            return 0;
        OnClicked();
        return 1;
    }
    return CCalendarComponent::OnCommand(wParam, lParam);
}

void CPushButton::ApplyTabStop() {
    if (GetSafeHwnd() == nullptr)
        return;
    if ((m_style & style_tab_stop) != 0 && !m_bInactive)
        ModifyStyle(0, WS_TABSTOP);
    else
        ModifyStyle(WS_TABSTOP, 0);
}

void CPushButton::SetDefaultFont() {
    LOGFONT lf{};
    CGDIObjectManager::GetDefaultLogFont(lf);
    m_logFont = lf;
}

bool CPushButton::IsInactive() const {
    return m_bInactive || (GetSafeHwnd() != nullptr && !::IsWindowEnabled(m_hWnd));
}

void CPushButton::SetInactive(bool inactive) {
    m_bInactive = inactive;
    ApplyTabStop();
}

void CPushButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CPushButton::SetButtonStyle(DWORD bits, bool set) {
    m_style = set ? (m_style | bits) : (m_style & ~bits);
    ApplyTabStop();
}

void CPushButton::SetCheck(int check) {
    const int value = check != 0 ? 1 : 0;
    if (value == m_checkState)
        return;
    m_checkState = value;
    if (GetSafeHwnd() != nullptr)
        Redraw(true);
}

void CPushButton::ResetHotParts() {
    m_bDropDownOpen = false;
    for (WORD part : {WORD{part_right}, WORD{part_left}, WORD{part_top}, WORD{part_bottom}}) {
        if ((m_highlightedParts & part) == 0 || GetSafeHwnd() == nullptr)
            continue;
        RECT r;
        GetPartRect(r, part);
        InvalidateRect(&r, TRUE);
    }
    m_highlightedParts = 0;
}

WORD CPushButton::HitTestParts(POINT screen) const {
    if (GetSafeHwnd() == nullptr)
        return 0;
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    WORD parts = 0;
    for (WORD part : {WORD{part_left}, WORD{part_right}, WORD{part_top}, WORD{part_bottom}}) {
        if ((m_arrows & CCalendarComponent::PartToArrow(part)) == 0)
            continue;
        RECT r;
        GetPartRect(r, part);
        if (::PtInRect(&r, p))
            parts |= part;
    }
    return parts;
}

WORD CPushButton::UpdateHotParts(POINT screen) {
    m_hotParts = HitTestParts(screen);
    return m_hotParts;
}

bool CPushButton::IsFocusedTabStop() const {
    return (m_style & style_tab_stop) != 0 && GetSafeHwnd() != nullptr && ::GetFocus() == m_hWnd;
}

WORD CPushButton::PartToArrow(WORD part) const {
    // Without horizontal arrows the left and right parts step up and down.
    if (!m_bHorizontalArrows && part == part_left)
        return arrow_up;
    if (!m_bHorizontalArrows && part == part_right)
        return arrow_down;
    return CCalendarComponent::PartToArrow(part);
}

int CPushButton::HalfAt(int x, int y) const {
    RECT r{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &r);
    return m_bHorizontalSpin ? (x < (r.left + r.right) / 2 ? 1 : 2) : (y < (r.top + r.bottom) / 2 ? 1 : 2);
}

int CPushButton::OnLButtonDown(UINT flags, int x, int y) {
    if (IsInactive())
        return 0;
    m_bFocusTakenByClick = ::GetFocus() != m_hWnd;
    if ((m_style & style_tab_stop) != 0)
        ::SetFocus(m_hWnd);
    const int part = CCalendarComponent::OnLButtonDown(flags, x, y);
    if (m_kind == kind_spin)
        m_pressedHalf = HalfAt(x, y);
    return part;
}

void CPushButton::OnLButtonUp(UINT flags, int x, int y) {
    m_bFocusTakenByClick = false;
    if (!IsInactive())
        CCalendarComponent::OnLButtonUp(flags, x, y);
}

void CPushButton::OnClick(int x, int y) {
    if (!m_bNotifyParent || GetSafeHwnd() == nullptr)
        return;
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return;
    if (m_kind == kind_spin) {
        m_spinNotify.iDelta = HalfAt(x, y) == 1 ? 1 : -1;
        m_spinNotify.iPos += m_spinNotify.iDelta;
        // Sent, not posted: the block lives in the button and changes with the next click.
        ::SendMessage(parent, WM_NOTIFY, m_spinNotify.hdr.idFrom, reinterpret_cast<LPARAM>(&m_spinNotify));
        return;
    }
    ::PostMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

bool CPushButton::UpdateHotState(const POINT* client_point, int reserved) {
    if (m_kind == kind_spin && client_point != nullptr) {
        const int half = HalfAt(client_point->x, client_point->y);
        if (half != m_hotHalf) {
            m_hotHalf = half;
            Invalidate(FALSE);
        }
    }
    return CCalendarComponent::UpdateHotState(client_point, reserved);
}

void CPushButton::OnTabKey(bool backwards) {
    // The nearest sibling that can take the focus: hidden and disabled ones are passed over.
    const UINT step = backwards ? GW_HWNDPREV : GW_HWNDNEXT;
    HWND next = ::GetWindow(m_hWnd, step);
    while (next != nullptr && (!::IsWindowVisible(next) || !::IsWindowEnabled(next)))
        next = ::GetWindow(next, step);
    if (next == nullptr)
        if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
            next = ::GetNextDlgTabItem(parent, nullptr, backwards ? TRUE : FALSE);
    if (next != nullptr)
        ::SetFocus(next);
}

BOOL CPushButton::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd &&
        m_kind == kind_push && IsFocusedTabStop()) {
        OnClicked();
        return TRUE;
    }
    return CCalendarComponent::PreTranslateMessage(msg);
}

std::vector<std::string> CPushButton::WrapCaption(HDC dc, const std::string& text, int width, int max_lines) {
    std::vector<std::string> lines;
    if (text_width(dc, text) <= width) {
        lines.push_back(text);
        return lines;
    }
    max_lines = std::max(1, max_lines);
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<int>(lines.size()) < max_lines) {
        std::size_t end = text.find(' ', pos + 1);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(pos, end - pos); // carries its leading space
        if (text_width(dc, line + word) > width && line.find(' ') != std::string::npos) {
            lines.push_back(trim_leading(line));
            line.clear();
            continue;
        }
        line += word;
        pos = end;
    }
    if (static_cast<int>(lines.size()) < max_lines && !line.empty())
        lines.push_back(trim_leading(line));
    return lines;
}

void CPushButton::DrawPart(CDC* dc, WORD part, bool pressed) {
    RECT r;
    GetPartRect(r, part);
    UINT arrow = 0;
    switch (part) {
    case part_left:
        arrow = m_bHorizontalArrows ? DFCS_SCROLLLEFT : DFCS_SCROLLUP;
        break;
    case part_right:
        arrow = m_bHorizontalArrows ? DFCS_SCROLLRIGHT : DFCS_SCROLLCOMBOBOX;
        break;
    case part_top:
        arrow = DFCS_SCROLLUP;
        break;
    default:
        arrow = DFCS_SCROLLDOWN;
        break;
    }
    ::DrawFrameControl(dc->m_hDC, &r, DFC_SCROLL, DFCS_FLAT | arrow);
    const bool highlighted = (m_highlightedParts & part) != 0;
    const bool is_pressed = pressed || (m_bPressed && m_pressedPart == part) || highlighted;
    const bool hot = IsHot();
    unsigned state = Button_utils::GetButtonDrawState(is_pressed, hot, m_style, highlighted);
    unsigned byte = (state >> 8) & 0xFF;
    if (highlighted) {
        if ((m_style & 0x1) != 0)
            byte = (byte & ~0x02U) | 0x44U;
        else
            byte = (byte & ~0x40U) | 0x06U;
    }
    state = (state & ~0xFF00U) | (byte << 8);
    int frame = 34;
    if ((byte & 0x40) != 0 && (m_style & (0x2 | 0x8 | 0x10)) != 0)
        frame = 37;
    else if ((m_style & 0x10) != 0 && (byte & (0x2 | 0x4)) == 0 && hot)
        frame = 36;
    else if ((byte & 0x2) != 0)
        frame = 35;
    else if ((m_style & 0x1) != 0 && (byte & 0x4) != 0)
        frame = 33;
    DrawFrame(dc->m_hDC, r, frame, 0xFFFFFFFF);
}

void CPushButton::DrawContent(CDC* pdc, int left, int top, int right, int bottom, int, int) {
    if (m_bSuppressDrawing)
        return;
    HDC dc = pdc->m_hDC;
    RECT r{left, top, right, bottom};
    const bool pressed = IsPressed() && (m_pressedPart & part_content) != 0;
    const bool hot = IsHot();
    const bool focused = IsFocusedTabStop();
    const bool inactive = IsInactive();
    const bool checked = m_checkState == 1;
    SIZE size{};
    HICON icon = nullptr;
    if (hot)
        icon = LoadHotIcon(size);
    if (icon == nullptr)
        icon = LoadIcon(size);
    const std::string caption = GetCaptionText();
    if (m_kind == kind_radio || m_kind == kind_check) {
        const win32::Font font{::CreateFontIndirect(&m_logFont)};
        const win32::Selection selected_font(dc, font.get());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        controls::fill(dc, r, ::GetSysColor(COLOR_BTNFACE));
        const int glyph = m_kind == kind_radio ? 12 : 13;
        RECT g{left, top, left + glyph, top + glyph};
        UINT state = m_kind == kind_radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (pressed)
            state |= DFCS_PUSHED;
        if (checked)
            state |= DFCS_CHECKED;
        if (inactive)
            state |= DFCS_INACTIVE;
        ::DrawFrameControl(dc, &g, DFC_BUTTON, state);
        TEXTMETRICA tm{};
        ::GetTextMetrics(dc, &tm);
        const int line_height = std::max(1, static_cast<int>(tm.tmHeight));
        const int text_left = left + glyph + 6;
        const auto lines =
            WrapCaption(dc, caption, right - text_left, std::max(1, (bottom - top) / line_height));
        int widest = 0;
        const UINT flags = DST_PREFIXTEXT | (inactive ? DSS_DISABLED : 0);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int width = text_width(dc, lines[i]);
            ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(lines[i].c_str()),
                        static_cast<WPARAM>(lines[i].size()), text_left,
                        top + static_cast<int>(i) * line_height, width, line_height, flags);
            widest = std::max(widest, width);
        }
        if (focused) {
            RECT f{text_left - 4, top - 2, text_left + widest + 4,
                   top + static_cast<int>(lines.size()) * line_height + 2};
            Button_utils::DrawFocusRect(dc, f);
        }
    } else if (m_kind == kind_spin) {
        RECT first = r, second = r;
        if (m_bHorizontalSpin)
            first.right = second.left = (left + right) / 2;
        else
            first.bottom = second.top = (top + bottom) / 2;
        const UINT a1 = m_bHorizontalSpin ? DFCS_SCROLLLEFT : DFCS_SCROLLUP;
        const UINT a2 = m_bHorizontalSpin ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN;
        const auto half = [&](RECT h, UINT arrow, int n) {
            const bool down = pressed && m_pressedHalf == n;
            ::DrawFrameControl(dc, &h, DFC_SCROLL, DFCS_FLAT | arrow);
            // Flat at rest, raised under the cursor, sunken while pressed.
            int frame = 33;
            if (down)
                frame = 35;
            else if (hot && m_hotHalf == n)
                frame = 34;
            DrawFrame(dc, h, frame, 0xFFFFFFFF);
        };
        half(first, a1, 1);
        half(second, a2, 2);
    } else {
        Button_utils::Push_button_face face;
        face.rect = r;
        face.icon_size = size;
        face.icon = icon;
        face.caption = caption;
        face.style = m_style;
        face.pressed = pressed;
        face.hot = hot;
        face.checked = checked;
        face.focused = focused;
        face.is_default = m_bDefault;
        face.inactive = inactive ? Button_utils::flag_inactive : 0;
        face.font = &m_logFont;
        face.face = m_faceColor;
        face.face_option = m_faceOption != 0;
        face.keyboard_cues = m_bAlwaysShowCues || ((GetUIMode() & 0x10) != 0 && (m_style & 0x4B) != 0);
        Button_utils::DrawPushButton(dc, face);
    }
    if (IsActive())
        for (WORD part : {WORD{part_right}, WORD{part_left}, WORD{part_top}, WORD{part_bottom}})
            if (m_arrows & CCalendarComponent::PartToArrow(part))
                DrawPart(pdc, part, IsPartPressed(part));
}

LRESULT CPushButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        // The focused push button also marks itself as the dialog's button of the moment.
        return (::GetFocus() == m_hWnd && m_kind == kind_push ? 0x01000000 : 0) | DLGC_WANTARROWS |
               DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_COMMAND:
        // The frame library reads the answer of its two questions from the message's result.
        if (HIWORD(wParam) == VQN_CLAIMS_KEY || HIWORD(wParam) == VQN_DEFAULT_BUTTON)
            return OnCommand(wParam, lParam);
        return CCalendarComponent::WindowProc(message, wParam, lParam);
    case WM_SETFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        if (!m_bFocusTakenByClick)
            Invalidate(TRUE);
        m_bFocusTakenByClick = false;
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        m_bFocusTakenByClick = false;
        return r;
    }
    case WM_ENABLE: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return r;
    }
    case WM_KEYDOWN: {
        const LRESULT r = CCalendarComponent::WindowProc(message, wParam, lParam);
        if (!IsFocusedTabStop())
            return r;
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            OnClick(0, 0);
        else if (wParam == VK_DOWN && m_kind != kind_spin)
            OnStepDown();
        return r;
    }
    // A typed character never steps the button: '(' shares its code with VK_DOWN only as a key.
    case WM_CHAR:
        return Common_wnd::WindowProc(message, wParam, lParam);
    default:
        return CCalendarComponent::WindowProc(message, wParam, lParam);
    }
}
