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

namespace {

constexpr const char* list_property = "VQDesktopList.object";

} // namespace

CMDIDesktopList::~CMDIDesktopList() {
    link(nullptr, 0, 0);
    UnsubclassWindow();
}

bool CMDIDesktopList::SubclassWindow(HWND client) {
    if (m_hWnd != nullptr || client == nullptr || !::IsWindow(client))
        return false;
    m_hWnd = client;
    ::SetPropA(client, list_property, reinterpret_cast<HANDLE>(this));
    m_pfnOld = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMDIDesktopList::window_proc)));
    ::InvalidateRect(client, nullptr, TRUE);
    return true;
}

void CMDIDesktopList::UnsubclassWindow() {
    if (m_hWnd == nullptr)
        return;
    if (::IsWindow(m_hWnd)) {
        // Given back only while nobody subclassed the client after us.
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) ==
            &CMDIDesktopList::window_proc)
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOld));
        ::RemovePropA(m_hWnd, list_property);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    m_hWnd = nullptr;
    m_pfnOld = nullptr;
}

void CMDIDesktopList::SetCreateParams(CRureVevDoc* document, const std::string& data_expression, DWORD) {
    m_pDocument = document;
    m_strExpression = data_expression;
}

void CMDIDesktopList::RefreshContent() {
    m_items.clear();
    m_nSelected = -1;
    Qvm_interpreter* vm = m_pDocument != nullptr ? m_pDocument->GetBasicInterpreter() : nullptr;
    qItem* project = m_pDocument != nullptr ? m_pDocument->GetProjectItem() : nullptr;
    if (vm != nullptr && project != nullptr && !m_strExpression.empty()) {
        using kernel::script::Value;
        const Value previous = vm->GetSelfRef();
        vm->SetSelfRef(Value::from_object(kernel::binding::item_object(project)));
        Value result;
        const bool ok = vm->Evaluate(result, m_strExpression, VM_EXECUTE);
        vm->SetSelfRef(previous);
        // A source that fails shows an empty desktop; the model's author finds the error in the script.
        if (ok && result.object() != nullptr) {
            if (qCollection* c = kernel::binding::object_collection(result.object())) {
                for (int i = 0; i < c->GetElementsNo(); ++i)
                    if (qItem* item = c->GetAt(i))
                        m_items.emplace_back(item);
            } else if (qItem* item = kernel::binding::object_item(result.object())) {
                m_items.emplace_back(item);
            }
        }
    }
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

qItem* CMDIDesktopList::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    qItem* item = m_items[static_cast<std::size_t>(index)].get();
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

RECT CMDIDesktopList::GetCellRect(int index) const {
    RECT client{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    const int rows = std::max(1, static_cast<int>((client.bottom - 2 * margin) / cell_height));
    const int column = index / rows, row = index % rows;
    const int left = margin + column * cell_width, top = margin + row * cell_height;
    return RECT{left, top, left + cell_width - 4, top + cell_height - 2};
}

int CMDIDesktopList::HitTest(POINT at) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const RECT r = GetCellRect(i);
        if (::PtInRect(&r, at))
            return i;
    }
    return -1;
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

bool CMDIDesktopList::OnContextMenu(POINT at) {
    if (m_hWnd == nullptr || m_pDocument == nullptr)
        return false;
    qItem* item = nullptr;
    if (at.x == -1 && at.y == -1) {
        item = GetItem(m_nSelected);
        const RECT cell = item != nullptr ? GetCellRect(m_nSelected) : RECT{0, 0, 0, 0};
        at = POINT{cell.left, cell.bottom};
        ::ClientToScreen(m_hWnd, &at);
    } else {
        POINT client = at;
        ::ScreenToClient(m_hWnd, &client);
        const int hit = HitTest(client);
        if (hit >= 0 && hit != m_nSelected) {
            m_nSelected = hit;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        item = GetItem(hit);
    }
    if (item == nullptr)
        item = m_pDocument->GetProjectItem();
    const Desktop_context_scope scope(m_pDocument->GetBasicInterpreter());
    HMENU popup = ::CreatePopupMenu();
    Operation_menu menu;
    const bool offered = menu.Fill(popup, m_pDocument, item, nullptr) > 0;
    UINT id = 0;
    if (offered)
        id = static_cast<UINT>(
            ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(popup);
    if (id != 0)
        menu.Run(id);
    return offered;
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

LRESULT CMDIDesktopList::OnMDIMessage(UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT result = Default(msg, wp, lp);
    // With desktops on a maximised project window shows none of its caption buttons in the menu bar.
    remove_child_system_commands();
    remove_child_system_commands();
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        ::PostMessageA(main->GetSafeHwnd(), WM_NCPAINT, 1, 0);
    return result;
}

LRESULT CMDIDesktopList::Default(UINT msg, WPARAM wp, LPARAM lp) {
    return m_pfnOld != nullptr ? ::CallWindowProcA(m_pfnOld, m_hWnd, msg, wp, lp)
                               : ::DefWindowProcA(m_hWnd, msg, wp, lp);
}

void CMDIDesktopList::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    ::SetBkMode(dc, TRANSPARENT);
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const win32::Brush icon_brush{::CreateSolidBrush(RGB(255, 255, 255))};
    // The cells run down each column, then across: those left of the part to paint are passed over,
    // and the first one right of it ends the painting, so a long list costs what the window shows.
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT cell = GetCellRect(i);
        if (cell.left >= ps.rcPaint.right)
            break;
        RECT shown{};
        if (!::IntersectRect(&shown, &cell, &ps.rcPaint))
            continue;
        qItem* item = GetItem(i);
        if (item == nullptr)
            continue;
        if (i == m_nSelected)
            ::FillRect(dc, &cell, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        // The item's picture: a small page.
        RECT icon{cell.left + 2, cell.top + 3, cell.left + 16, cell.top + 17};
        ::FillRect(dc, &icon, icon_brush.get());
        ::FrameRect(dc, &icon, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        RECT text{cell.left + 22, cell.top, cell.right, cell.bottom};
        ::SetTextColor(dc, i == m_nSelected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(255, 255, 255));
        const std::string name = item->GetDisplayText().c_str();
        ::DrawText(dc, name.c_str(), static_cast<int>(name.size()), &text,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CALLBACK CMDIDesktopList::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<CMDIDesktopList*>(::GetPropA(hwnd, list_property));
    if (self == nullptr)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT:
        self->Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE: {
        const LRESULT r = self->Default(msg, wp, lp);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const int hit = self->HitTest(at);
        if (hit != self->m_nSelected) {
            self->m_nSelected = hit;
            ::InvalidateRect(hwnd, nullptr, FALSE);
        }
        ::SetFocus(hwnd);
        if (msg == WM_LBUTTONDBLCLK && hit >= 0 && self->m_pDocument != nullptr)
            if (qItem* item = self->GetItem(hit))
                self->m_pDocument->ShowItemInExplorer(item);
        return 0;
    }
    case WM_CONTEXTMENU:
        // A project window's own menus stay its own: only a click on the bare desktop is the list's.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the clicked window's handle
        if (reinterpret_cast<HWND>(wp) != hwnd)
            break;
        self->OnContextMenu(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_RETURN && self->m_pDocument != nullptr)
            if (qItem* item = self->GetItem(self->m_nSelected)) {
                self->m_pDocument->ShowItemInExplorer(item);
                return 0;
            }
        break;
    case WM_MDIACTIVATE:
    case WM_MDIRESTORE:
    case WM_MDINEXT:
    case WM_MDIMAXIMIZE:
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE:
    case WM_MDISETMENU:
    case WM_MDIREFRESHMENU:
        return self->OnMDIMessage(msg, wp, lp);
    case WM_COMMAND:
        if (LOWORD(wp) == CDesktopButton::ID_CLOSE_GROUP) {
            self->OnCloseGroup();
            return 0;
        }
        if (LOWORD(wp) == CDesktopButton::ID_CLOSE_ITEM) {
            self->OnCloseItem();
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        WNDPROC old = self->m_pfnOld;
        ::RemovePropA(hwnd, list_property);
        self->m_hWnd = nullptr;
        self->m_pfnOld = nullptr;
        return old != nullptr ? ::CallWindowProcA(old, hwnd, msg, wp, lp)
                              : ::DefWindowProcA(hwnd, msg, wp, lp);
    }
    default:
        break;
    }
    return self->Default(msg, wp, lp);
}
