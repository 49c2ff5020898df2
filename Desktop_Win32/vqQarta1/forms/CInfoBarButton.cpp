#include "forms/CInfoBarButton.h"

#include "figura/button_utils.h"
#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

CInfoBarButton::Desktop_actions& actions() {
    static CInfoBarButton::Desktop_actions a;
    return a;
}

COLORREF lightened_face() {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    return RGB((GetRValue(face) + 255) / 2, (GetGValue(face) + 255) / 2, (GetBValue(face) + 255) / 2);
}

} // namespace

void CInfoBarButton::SetDesktopActions(Desktop_actions a) {
    actions() = std::move(a);
}

const CInfoBarButton::Desktop_actions& CInfoBarButton::GetDesktopActions() {
    return actions();
}

bool CInfoBarButton::DesktopsEnabled() {
    return actions().enabled && actions().enabled();
}

CInfoBarButton::CInfoBarButton(int kind) : m_buttonKind(kind) {}

void CInfoBarButton::Layout(const RECT& client, int menuHeight, RECT& close, RECT& hide, RECT& hideAll) {
    RECT r = client;
    r.top += 1;
    r.bottom -= 1;
    const int w = std::min(menuHeight, 16);
    const int h = std::min(menuHeight, 14);
    const int top = r.top + (r.bottom - r.top - h) / 2;
    const auto at = [&](int left) { return RECT{left, top, left + w, top + h}; };
    close = at(r.right - w);
    hide = at(r.right - 2 * w - 2);
    hideAll = at(r.right - 3 * w - 2);
}

RECT CInfoBarButton::HideAllMark(const RECT& client, bool pressed) {
    const int x = (client.left + client.right) / 2 - 1;
    const int y = (client.top + client.bottom) / 2 - 1;
    RECT mark{x, y, x + 3, y + 3};
    if (!pressed)
        ::OffsetRect(&mark, -1, -1);
    return mark;
}

void CInfoBarButton::OnClick(int, int) {
    const Desktop_actions& a = actions();
    const std::function<void()>* action = m_buttonKind == kind_close      ? &a.close_current
                                          : m_buttonKind == kind_hide     ? &a.hide_current
                                          : m_buttonKind == kind_hide_all ? &a.hide_all
                                                                          : nullptr;
    if (action != nullptr && *action)
        (*action)();
}

void CInfoBarButton::DrawContent(CDC* dc, int, int, int, int, int, int second) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const bool pressed_look = IsPressed() && (GetPressedPart() & part_content) != 0;
    if ((GetUIMode() & ui_mode_new_look) != 0) {
        // The icons the info bar gave the button carry the glyph.
        win32::fill_solid(dc->GetSafeHdc(), client, lightened_face());
        CPushButton::DrawContent(dc, client.left, client.top, client.right, client.bottom,
                                 pressed_look ? 1 : 0, second);
        return;
    }
    const HDC hdc = dc->GetSafeHdc();
    const win32::Saved_dc saved(hdc);
    const unsigned state =
        Button_utils::GetButtonDrawState(pressed_look, second != 0, m_style, m_checkState == 1);
    const bool pressed = pressed_look || (state & 0x200) != 0;
    RECT frame = client;
    if (m_buttonKind == kind_hide_all) {
        ::DrawFrameControl(hdc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        const RECT mark = HideAllMark(client, pressed);
        ::FillRect(hdc, &mark, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    } else {
        ::DrawFrameControl(hdc, &frame, DFC_CAPTION,
                           static_cast<UINT>(m_buttonKind) | (pressed ? DFCS_PUSHED : 0));
    }
}
