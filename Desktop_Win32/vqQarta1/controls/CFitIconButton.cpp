#include "controls/CFitIconButton.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

namespace {
constexpr UINT icon_resource_type = 3;
}

CFitIconButton::CFitIconButton(UINT icon_id) : m_iconId(icon_id & 0xFFFF) {
    SetKeepFocus(false);
    SetKeepDefaultStyle(false);
}

void CFitIconButton::SetIcon(UINT icon_id) {
    m_iconId = icon_id & 0xFFFF;
    if (GetSafeHwnd() == nullptr)
        return;
    // The module that holds the icon, in the resource chain; our resources keep an icon as one image
    // under the icon type.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): resources are named by number
    LPCTSTR name = MAKEINTRESOURCE(m_iconId);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): resources are named by number
    HICON icon = ::LoadIconA(AfxFindResourceHandle(name, MAKEINTRESOURCE(icon_resource_type)), name);
    SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void CFitIconButton::PreSubclassWindow() {
    CFitButton::PreSubclassWindow();
    if (m_iconId != 0)
        SetIcon(m_iconId);
}
