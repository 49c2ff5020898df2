#include "controls/CFitIconButton.h"

#include "mfc/afx_app.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

CFitIconButton::CFitIconButton(UINT icon_id) : m_iconId(icon_id & 0xFFFF) {
    SetKeepFocus(false);
    SetKeepDefaultStyle(false);
}

void CFitIconButton::SetIcon(UINT icon_id) {
    m_iconId = icon_id & 0xFFFF;
    if (GetSafeHwnd() == nullptr)
        return;
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(m_iconId));
    SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}
