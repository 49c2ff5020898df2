#include "forms/CContainerCtrl.h"

#include "forms/CTypeFolder.h"

#include "controls/pending_edits_hook.h"
#include "document/focus_items.h"

#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "vqcore/string_collate.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qItem.h"
#include "vqutil/CVQMenu.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

CContainerItem::CContainerItem(CContainerCtrl* owner) : CFitServer(1, -1, 0, 0, 0), m_owner(owner) {}

CContainerItem::~CContainerItem() = default;

void CContainerItem::SetSelected(bool selected, bool force, bool delayed) {
    if (selected == m_selected && !force)
        return;
    m_selected = selected;
    Invalidate();
    if (selected && m_owner != nullptr)
        m_owner->OnSelectionChanged(delayed, -1);
}

void CContainerItem::Invalidate() {
    if (m_owner == nullptr || m_owner->GetSafeHwnd() == nullptr)
        return;
    // On a thread that runs the kernel the rectangle joins the owner's queued repaint.
    const RECT r = GetRect();
    m_owner->Common_wnd::InvalidateRect(&r, TRUE);
}

int CContainerItem::CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) {
    const auto request = static_cast<unsigned long>(code);
    if (request == type_folders::request_fill_menu && id == 1 && arg != nullptr)
        return m_menu.Fill(GetServerItem(), static_cast<type_folders::Menu_record*>(arg)->menu) ? 1 : 0;
    if (request == type_folders::request_command)
        // The operation may remove the item's element, and this item with it: nothing of it is used after.
        return m_menu.Run(id) ? 1 : 0;
    return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
}

BEGIN_MESSAGE_MAP(CContainerCtrl, Common_wnd)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CContainerCtrl::CContainerCtrl(iSensor_class* sensorClass)
    : CFitDlgControl(sensorClass), m_selectionServer(std::make_unique<CFitServer>(1, -1, 0, 0, 0)) {}

CContainerCtrl::~CContainerCtrl() {
    if (m_dataEntry != 0)
        if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && app->GetUIServer() != nullptr)
            app->GetUIServer()->LogoutDataEntry(std::exchange(m_dataEntry, 0), TRUE);
    m_selectionServer->SetServerItem(nullptr);
    m_items.clear();
}

std::vector<CContainerCtrl::Built_item>::iterator CContainerCtrl::BuiltFrom(int place) {
    // With every place built, place i is the i-th.
    if (m_items.size() == static_cast<std::size_t>(m_count))
        return m_items.begin() + std::clamp(place, 0, m_count);
    return std::lower_bound(m_items.begin(), m_items.end(), place,
                            [](const Built_item& b, int p) { return b.place < p; });
}

std::vector<CContainerCtrl::Built_item>::const_iterator CContainerCtrl::BuiltFrom(int place) const {
    if (m_items.size() == static_cast<std::size_t>(m_count))
        return m_items.begin() + std::clamp(place, 0, m_count);
    return std::lower_bound(m_items.begin(), m_items.end(), place,
                            [](const Built_item& b, int p) { return b.place < p; });
}

std::vector<int> CContainerCtrl::GetBuiltPlaces(int from) const {
    std::vector<int> places;
    for (auto it = BuiltFrom(from); it != m_items.end(); ++it)
        places.push_back(it->place);
    return places;
}

void CContainerCtrl::AddItem(std::unique_ptr<CContainerItem> item) {
    if (item != nullptr)
        m_items.push_back(Built_item{m_count++, std::move(item)});
}

CContainerItem* CContainerCtrl::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    const auto at = BuiltFrom(index);
    return at != m_items.end() && at->place == index ? at->item.get() : nullptr;
}

CContainerItem* CContainerCtrl::EnsureItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    if (CContainerItem* built = GetItem(index))
        return built;
    std::unique_ptr<CContainerItem> made = MakeItem(index);
    if (made == nullptr)
        return nullptr;
    // Looked up again: making the item may have built others.
    const auto at = BuiltFrom(index);
    if (at != m_items.end() && at->place == index) {
        at->item = std::move(made);
        return at->item.get();
    }
    return m_items.insert(at, Built_item{index, std::move(made)})->item.get();
}

void CContainerCtrl::InsertEmptyItems(int at, int count) {
    if (count <= 0)
        return;
    at = std::clamp(at, 0, GetItemCount());
    // The items built from the place on move along.
    for (auto it = BuiltFrom(at); it != m_items.end(); ++it)
        it->place += count;
    m_count += count;
}

void CContainerCtrl::RemoveItemsAt(int at, int count) {
    at = std::clamp(at, 0, GetItemCount());
    count = std::clamp(count, 0, GetItemCount() - at);
    const auto first = BuiltFrom(at), last = BuiltFrom(at + count);
    // The kernel no longer sees a selected item that goes.
    if (std::any_of(first, last, [](const Built_item& b) { return b.item->IsSelected(); }))
        m_selectionServer->SetServerItem(nullptr);
    for (auto it = m_items.erase(first, last); it != m_items.end(); ++it)
        it->place -= count;
    m_count -= count;
}

void CContainerCtrl::ReleaseItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return;
    if (const auto at = BuiltFrom(index); at != m_items.end() && at->place == index) {
        // The item goes once its place is empty.
        const std::unique_ptr<CContainerItem> gone = std::move(at->item);
        m_items.erase(at);
    }
}

int CContainerCtrl::GetBuiltItemCount() const {
    return static_cast<int>(m_items.size());
}

vq_string CContainerCtrl::GetItemText(int index) const {
    const CContainerItem* item = GetItem(index);
    return item != nullptr ? item->GetText() : vq_string();
}

int CContainerCtrl::FindItemIndex(const CContainerItem* item) const {
    if (item == nullptr)
        return -1;
    for (const Built_item& b : m_items)
        if (b.item.get() == item)
            return b.place;
    return -1;
}

int CContainerCtrl::GetFirstSelectedIndex() const {
    for (const Built_item& b : m_items)
        if (b.item->IsSelected())
            return b.place;
    return -1;
}

CContainerItem* CContainerCtrl::HitTest(POINT point) const {
    for (const Built_item& b : m_items) {
        const RECT r = b.item->GetRect();
        if (::PtInRect(&r, point))
            return b.item.get();
    }
    return nullptr;
}

void CContainerCtrl::RemoveAllItems() {
    m_selectionServer->SetServerItem(nullptr);
    m_items.clear();
    m_count = 0;
}

void CContainerCtrl::DeselectAllBut(const CContainerItem* item) {
    for (const Built_item& b : m_items)
        if (CContainerItem* other = b.item.get(); other != item && other->IsSelected()) {
            other->SetSelectedFlag(false);
            other->Invalidate();
        }
}

void CContainerCtrl::SelectItem(CContainerItem* item, bool immediate) {
    if (item == nullptr)
        return;
    DeselectAllBut(item);
    if (!item->IsSelected() || immediate) {
        item->SetSelectedFlag(true);
        item->Invalidate();
        OnSelectionChanged(!immediate, -1);
    }
}

void CContainerCtrl::ClearSelection() {
    for (const Built_item& b : m_items)
        if (b.item->IsSelected()) {
            b.item->SetSelectedFlag(false);
            b.item->Invalidate();
        }
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CContainerCtrl::OnSelectionChanged(bool delayed, int delay) {
    if (m_hWnd != nullptr)
        KillTimer(selection_timer);
    if (delayed && m_hWnd != nullptr) {
        SetTimer(selection_timer, delay < 1 ? default_selection_delay : static_cast<UINT>(delay), nullptr);
        return;
    }
    SyncSelection();
}

void CContainerCtrl::SyncSelection() {
    CContainerItem* first = GetItem(GetFirstSelectedIndex());
    qItem* item = first != nullptr ? first->GetServerItem() : nullptr;
    m_selectionServer->SetServerItem(item);
    m_selectionServer->refresh_clients(-1, m_selectionServer.get());
    // On a property sheet the item chosen with the focus here becomes the kernel's focused item.
    if (item != nullptr && !item->is_deleted() && (GetFlags() & flag_on_property_sheet) != 0 &&
        m_hWnd != nullptr && ::GetFocus() == m_hWnd)
        focus_data_object_item(m_selectionServer.get());
}

void CContainerCtrl::DrawDragImage(CDC* dc, const void* dragged) {
    // Only an item of this control is drawn: the pointer is compared, never followed, before then.
    const auto own = std::find_if(m_items.begin(), m_items.end(),
                                  [dragged](const Built_item& b) { return b.item.get() == dragged; });
    if (dc == nullptr || dragged == nullptr || own == m_items.end())
        return;
    CContainerItem* item = own->item.get();
    const RECT r = item->GetRect();
    POINT old{};
    ::SetViewportOrgEx(dc->GetSafeHdc(), -r.left, -r.top, &old);
    item->Draw(dc, true);
    ::SetViewportOrgEx(dc->GetSafeHdc(), old.x, old.y, nullptr);
}

void CContainerCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != selection_timer)
        return;
    KillTimer(selection_timer);
    SyncSelection();
}

namespace {

// Letters of any script, in the program's one case folding.
std::string lowered(const std::string& text) {
    return vq_string_to_lower(vq_string(text.c_str())).str();
}

} // namespace

bool CContainerCtrl::FindItemByPrefix(const std::string& text) {
    const std::string prefix = lowered(text);
    for (int i = 0; i < GetItemCount(); ++i) {
        if (lowered(GetItemText(i).str()).compare(0, prefix.size(), prefix) != 0)
            continue;
        CContainerItem* item = EnsureItem(i);
        if (item == nullptr)
            continue;
        DeselectAllBut(item);
        item->SetSelected(true, false, true);
        OnItemActivated(item);
        return true;
    }
    return false;
}

bool CContainerCtrl::OnSearchKey(UINT key) {
    switch (key) {
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
    case VK_F2:
    case VK_F3:
        EndIncrementalSearch();
        return false;
    default:
        break;
    }
    std::string candidate = m_searchText;
    if (key == VK_BACK) {
        if (!candidate.empty())
            candidate.pop_back();
    } else {
        candidate.push_back(static_cast<char>(key));
    }
    if (!FindItemByPrefix(candidate))
        return false;
    m_searching = true;
    m_searchText = candidate;
    SetStatusText(search_status + m_searchText);
    return true;
}

void CContainerCtrl::BeginIncrementalSearch() {
    m_searching = true;
    m_searchText.clear();
    SetStatusText(search_status);
}

void CContainerCtrl::EndIncrementalSearch() {
    m_searching = false;
    m_searchText.clear();
    SetStatusText("");
}

void CContainerCtrl::SetStatusText(const std::string& text) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->SetMessageText(text.c_str());
}

int CContainerCtrl::GetLongData(long& out, long id) {
    if (id == selection_server_code) {
        // A handle, not an address: whoever asks finds the server through the handle table.
        out = static_cast<long>(m_selectionServer->get_fit_handle());
        return GetDataEntryKind();
    }
    return CFitDlgControl::GetLongData(out, id);
}

void CContainerCtrl::OnSetFocus(CWnd* pOldWnd) {
    Common_wnd::OnSetFocus(pOldWnd);
    // The interface server hears that data is entered into the selection here.
    if (GetDataEntryKind() != 0 && ::IsWindowVisible(m_hWnd))
        if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && app->GetUIServer() != nullptr)
            m_dataEntry =
                app->GetUIServer()->LoginDataEntry(m_selectionServer.get(), GetDataEntryKind(), FALSE);
}

void CContainerCtrl::OnKillFocus(CWnd* pNewWnd) {
    RememberMainViewFocus(pNewWnd);
    EndIncrementalSearch();
    Common_wnd::OnKillFocus(pNewWnd);
}

void CContainerCtrl::OnLButtonDown(UINT, CPoint point) {
    EndIncrementalSearch();
    if (::GetFocus() != m_hWnd) {
        // What is still being typed elsewhere is committed before the click moves the focus here.
        commit_pending_edits(commit_on_click);
        ::SetFocus(m_hWnd);
    }
    CContainerItem* item = HitTest(POINT{point.x, point.y});
    if (item == nullptr)
        return;
    DeselectAllBut(item);
    item->SetSelectedFlag(true);
    item->Invalidate();
    OnSelectionChanged(false, -1);
}

LRESULT CContainerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The server must not reach the selection server through an entry once the window is gone.
    if (message == WM_DESTROY && m_dataEntry != 0)
        if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && app->GetUIServer() != nullptr)
            app->GetUIServer()->LogoutDataEntry(std::exchange(m_dataEntry, 0), TRUE);
    LRESULT result = 0;
    if (OnMenuMessage(message, wParam, lParam, result))
        return result;
    result = Common_wnd::WindowProc(message, wParam, lParam);
    return message == WM_GETDLGCODE ? (result | DLGC_WANTARROWS | DLGC_WANTALLKEYS) : result;
}

bool CContainerCtrl::OnMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mi == nullptr || mi->CtlType != ODT_MENU)
            return false;
        if (!menu_manager.MeasureItem(mi) && m_trackedMenu != nullptr)
            m_trackedMenu->MeasureItem(mi);
        result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (di == nullptr || di->CtlType != ODT_MENU)
            return false;
        if (!menu_manager.DrawItem(di) && m_trackedMenu != nullptr)
            m_trackedMenu->DrawItem(di);
        result = TRUE;
        return true;
    }
    case WM_MENUCHAR: {
        unsigned item = 0;
        const int code =
            menu_manager.OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam), 1, item);
        result = (static_cast<LRESULT>(code) << 16) | (item & 0xFFFF);
        return true;
    }
    case WM_INITMENUPOPUP:
        result = Common_wnd::WindowProc(message, wParam, lParam);
        if (HIWORD(lParam) == 0)
            menu_manager.onInitSubMenu(reinterpret_cast<HMENU>(wParam), 1);
        return true;
    case WM_MENUSELECT: {
        result = Common_wnd::WindowProc(message, wParam, lParam);
        HMENU menu = reinterpret_cast<HMENU>(lParam);
        if (menu == nullptr)
            return true;
        const UINT id = LOWORD(wParam), flags = HIWORD(wParam);
        if (id >= 1 && id <= CVQMenuManager::max_command_id)
            SetStatusText(flags == closed_menu_flags ? std::string() : menu_manager.GetHintString(id));
        menu_manager.onInitMenuAssocjatedWith(id, menu, flags & MF_POPUP);
        return true;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wParam == FALSE);
        return false;
    default:
        return false;
    }
}

BOOL CContainerCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (menu_manager.ExecuteAction(LOWORD(wParam), 1))
        return TRUE;
    return Common_wnd::OnCommand(wParam, lParam);
}

void CContainerCtrl::context_menu_points(CPoint pos, POINT& screen, POINT& client) const {
    screen = POINT{pos.x, pos.y};
    if (pos.x == -1 && pos.y == -1)
        ::GetCursorPos(&screen);
    client = screen;
    ::ScreenToClient(m_hWnd, &client);
}

void CContainerCtrl::OnContextMenu(CWnd*, CPoint pos) {
    EndIncrementalSearch();
    if (GetDocument() == nullptr)
        return;
    POINT at{};
    POINT client{};
    context_menu_points(pos, at, client);
    CVQMenu menu(this);
    if (!menu.CreatePopupMenu())
        return;
    menu_manager.ResetPopupContextMenus();
    // The item under the cursor fills the menu, else the control itself.
    CFitServer* target = HitTest(client);
    if (target == nullptr)
        target = this;
    type_folders::Menu_record record{1, menu.GetSafeHmenu()};
    target->CallServer(type_folders::request_fill_menu, 1, &record, nullptr, 0, 0, 0);
    if (menu.GetMenuItemCount() <= 0)
        return;
    // The item may go while the menu is up (its element removed, its cell let go): it is found again
    // by its handle afterwards.
    const kernel::handle_t targetHandle = target->get_fit_handle();
    m_trackedMenu = &menu;
    const UINT command =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
    m_trackedMenu = nullptr;
    if (command == 0 || menu_manager.ExecuteAction(command, 1))
        return;
    if (CFitFace* still = CFitFace::from_fit_handle(targetHandle))
        still->CallServer(type_folders::request_command, static_cast<long>(command), &record, nullptr, 0, 0, 0);
}
