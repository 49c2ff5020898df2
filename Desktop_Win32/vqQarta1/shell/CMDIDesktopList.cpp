#include "shell/CMDIDesktopList.h"

#include "shell/CDesktopManager.h"

#include "shell/CMainFrame.h"

#include "desktop/CDesktopButton.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "figura/menu_manager.h"
#include "vqcore/user_interface_context.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CMDIDesktopList, CIconSetCtrl)
ON_WM_SIZE()
ON_WM_CONTEXTMENU() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
END_MESSAGE_MAP()

CMDIDesktopList::CMDIDesktopList() {
    SetIconSetStyle(GetIconSetStyle() | desktop_style);
    SetListMode(0);
}

CMDIDesktopList::~CMDIDesktopList() {
    link(nullptr, 0, 0);
    UnsubclassClient();
}

bool CMDIDesktopList::SubclassClient(HWND client) {
    if (m_hWnd != nullptr || client == nullptr || !::IsWindow(client) || !SubclassWindow(client))
        return false;
    ::InvalidateRect(client, nullptr, TRUE);
    return true;
}

void CMDIDesktopList::UnsubclassClient() {
    if (m_hWnd == nullptr)
        return;
    const HWND client = m_hWnd;
    UnsubclassWindow();
    if (::IsWindow(client))
        ::InvalidateRect(client, nullptr, TRUE);
}

void CMDIDesktopList::SetCreateParams(CVQSuperDoc* document, const std::string& data_expression,
                                      DWORD style) {
    Setup(document, data_expression, style);
    SetIconSetStyle(GetIconSetStyle() | desktop_style);
}

void CMDIDesktopList::OnSize(UINT nType, int cx, int cy) {
    CIconSetCtrl::OnSize(nType, cx, cy);
    Invalidate(FALSE);
}

void CMDIDesktopList::OnCloseGroup() {
    if (CDesktopButton* button = CDesktopButton::FromHandle(m_hContextButton))
        g_DesktopManager.CloseGroup(*button);
}

void CMDIDesktopList::OnCloseItem() {
    if (CDesktopButton* button = CDesktopButton::FromHandle(m_hContextButton))
        g_DesktopManager.CloseItem(button->GetFirstId());
}

namespace {

// While the desktop's context menu is up, its scripts know where it was opened.
class Desktop_context_scope {
public:
    explicit Desktop_context_scope(Qvm_interpreter* vm) : m_vm(vm) { set(true); }
    ~Desktop_context_scope() { set(false); }
    Desktop_context_scope(const Desktop_context_scope&) = delete;
    Desktop_context_scope& operator=(const Desktop_context_scope&) = delete;

private:
    void set(bool on) {
        if (m_vm != nullptr)
            m_vm->SetValue(kernel::script::Value::from_bool(on), "uoDesktopContext");
        user_interface_context = on ? 1 : 0;
    }
    Qvm_interpreter* m_vm;
};

} // namespace

void CMDIDesktopList::OnContextMenu(CWnd* pWnd, CPoint pos) {
    // A project window's own menus stay its own: only a click on the bare desktop is the list's.
    if (pWnd != this) {
        Default();
        return;
    }
    CVQSuperDoc* document = GetDocument();
    const Desktop_context_scope scope(document != nullptr ? document->GetBasicInterpreter() : nullptr);
    CIconSetCtrl::OnContextMenu(pWnd, pos);
}

namespace {

void remove_child_system_commands() {
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (main == nullptr || main->GetSafeHwnd() == nullptr || main->GetProjectDocument() == nullptr ||
        !menu_manager.IsDesktopsOn())
        return;
    HWND frame = main->GetSafeHwnd();
    if (HMENU bar = ::GetMenu(frame))
        for (UINT command : {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE})
            ::DeleteMenu(bar, command, MF_BYCOMMAND);
    // The bar draws a maximised child's buttons itself: it is told to leave them out.
    ::SetPropA(frame, win32::mdi_bar_child_buttons_off, reinterpret_cast<HANDLE>(1));
    ::DrawMenuBar(frame);
}

} // namespace

LRESULT CMDIDesktopList::OnMDIMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(message, wParam, lParam);
    // With desktops on a maximised project window shows none of its caption buttons in the menu bar.
    remove_child_system_commands();
    remove_child_system_commands();
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        ::PostMessageA(main->GetSafeHwnd(), WM_NCPAINT, 1, 0);
    return result;
}

LRESULT CMDIDesktopList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MDIACTIVATE:
    case WM_MDIRESTORE:
    case WM_MDINEXT:
    case WM_MDIMAXIMIZE:
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE:
    case WM_MDISETMENU:
    case WM_MDIREFRESHMENU:
        return OnMDIMessage(message, wParam, lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == CDesktopButton::ID_CLOSE_GROUP) {
            OnCloseGroup();
            return 0;
        }
        if (LOWORD(wParam) == CDesktopButton::ID_CLOSE_ITEM) {
            OnCloseItem();
            return 0;
        }
        break;
    default:
        break;
    }
    return CIconSetCtrl::WindowProc(message, wParam, lParam);
}
