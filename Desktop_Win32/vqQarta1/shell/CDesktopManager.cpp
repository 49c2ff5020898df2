#include "shell/CDesktopManager.h"

#include "shell/CMDIDesktopList.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/app_startup.h"

#include "controls/CBasicButton.h"
#include "desktop/Desktop_layout.h"
#include "desktop/Desktops.h"
#include "document/CHistory.h"
#include "document/CRureVevDoc.h"
#include "document/pending_edits.h"
#include "figura/CEntityDocItem.h"
#include "figura/context_menu_items.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "forms/CFormsExplorer.h"
#include "mfc/afx_resource.h"
#include "vqframe/CFocusState.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>

CDesktopManager g_DesktopManager;

namespace {

void run_desktop_script(CRureVevDoc* doc, const std::string& text) {
    Qvm_interpreter* vm = doc != nullptr ? doc->GetBasicInterpreter() : nullptr;
    qItem* project = doc != nullptr ? doc->GetProjectItem() : nullptr;
    if (vm == nullptr || text.empty())
        return;
    using kernel::script::Value;
    const Value previous = vm->GetSelfRef();
    if (project != nullptr)
        vm->SetSelfRef(Value::from_object(kernel::binding::item_object(project)));
    Value ignored;
    vm->Evaluate(ignored, text, VM_EXECUTE);
    vm->SetSelfRef(previous);
}

CMainFrame* desktop_main_frame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// The project frames of the main frame's document, each with its explorer.
std::vector<std::pair<CFrameWnd*, CVQPropertyExplorer*>> desktop_project_frames() {
    std::vector<std::pair<CFrameWnd*, CVQPropertyExplorer*>> frames;
    CMainFrame* main = desktop_main_frame();
    CRureVevDoc* doc = main != nullptr ? main->GetProjectDocument() : nullptr;
    if (doc == nullptr)
        return frames;
    POSITION pos = doc->GetFirstViewPosition();
    while (pos != nullptr) {
        CView* view = doc->GetNextView(pos);
        CFrameWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
        CVQPropertyExplorer* explorer = property_explorer_of_window(view);
        if (frame == nullptr || frame->GetSafeHwnd() == nullptr || explorer == nullptr)
            continue;
        if (std::none_of(frames.begin(), frames.end(), [&](const auto& f) { return f.first == frame; }))
            frames.emplace_back(frame, explorer);
    }
    return frames;
}

// Whose focus window is inside the frame.
bool desktop_holds_focus(HWND frame) {
    HWND focus = ::GetFocus();
    return focus != nullptr && (focus == frame || ::IsChild(frame, focus));
}

// A frame of the zoom, drawn by inverting a 3-pixel border in a halftone pattern: drawing it again
// puts back what was there.
void invert_zoom_frame(HDC dc, const RECT& r) {
    constexpr int border = 3;
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::PatBlt(dc, r.left, r.top, w, border, PATINVERT);
    ::PatBlt(dc, r.left, r.bottom - border, w, border, PATINVERT);
    ::PatBlt(dc, r.left, r.top + border, border, h - 2 * border, PATINVERT);
    ::PatBlt(dc, r.right - border, r.top + border, border, h - 2 * border, PATINVERT);
}

bool desktop_key_down(int vk) {
    return ::GetKeyState(vk) < 0;
}

// The explorer the desktops follow, its history rid of the entries whose items are gone; nullptr when
// no project window shows one.
CVQPropertyExplorer* explorer_with_live_history(const CDesktopManager& manager) {
    CVQPropertyExplorer* explorer = manager.GetExplorer();
    if (explorer != nullptr)
        explorer->GetHistory().RemoveDeadEntries();
    return explorer;
}

} // namespace

CDesktopManager::CDesktopManager() {
    desktops::Notices notices;
    notices.history_changed = [this] { OnHistoryChanged(); };
    notices.close_item = [this](long id) { CloseItem(id); };
    notices.activate_entry = [this](long id) { ActivateHistoryEntry(id, true); };
    notices.reset = [this] {
        DestroyDesktops();
        ResetDesktops();
    };
    desktops::install(std::move(notices));
}

CDesktopManager::~CDesktopManager() {
    desktops::install({});
}

CVQPropertyExplorer* CDesktopManager::GetExplorer() const {
    CMainFrame* main = desktop_main_frame();
    if (main == nullptr || main->GetSafeHwnd() == nullptr)
        return nullptr;
    if (auto* child = dynamic_cast<CRureVevChildFrame*>(main->MDIGetActive()))
        if (CVQPropertyExplorer* explorer = child->GetExplorer())
            return explorer;
    // With every item put away the project window is hidden and may be no longer the active one.
    const auto frames = desktop_project_frames();
    return frames.empty() ? nullptr : frames.front().second;
}

CHistory* CDesktopManager::GetHistory() const {
    CVQPropertyExplorer* explorer = GetExplorer();
    return explorer != nullptr ? &explorer->GetHistory() : nullptr;
}

// ---- On and off ------------------------------------------------------------------------------------

void CDesktopManager::ResetDesktops() {
    CMainFrame* main = desktop_main_frame();
    CRureVevDoc* doc = main != nullptr ? main->GetProjectDocument() : nullptr;
    const desktops::Texts texts = desktops::texts_of(doc);
    const std::string& source = texts.source;
    const std::string& presentation = texts.presentation;
    desktops::set_enabled(doc != nullptr && (!source.empty() || !presentation.empty()));
    // The owner-drawn menus know whether the desktops are on.
    menu_manager.SetDesktopsOn(IsEnabled());
    if (!IsEnabled()) {
        // Nothing stays hidden that no button could bring back.
        for (const auto& [frame, explorer] : desktop_project_frames()) {
            auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
            if (child != nullptr) {
                child->SetHiddenByDesktops(FALSE);
                child->DeferActivation(FALSE);
            }
            if (!frame->IsWindowVisible())
                frame->ActivateFrame(-1);
        }
        return;
    }
    // A document may hold the set-up back: desktops are on, with nothing of them made yet.
    if (doc->IsDesktopSetupBlocked())
        return;
    UpdateChildWindows(false);
    // The explorers' context toolbars are made on the first refresh that finds desktops on.
    for (const auto& [frame, explorer] : desktop_project_frames())
        if (CFormsExplorer* forms = explorer != nullptr ? explorer->GetFormsExplorer() : nullptr)
            forms->RefreshContextToolbar();
    if (main->m_hWndMDIClient != nullptr && m_pDesktopList == nullptr) {
        m_pDesktopList = std::make_unique<CMDIDesktopList>();
        if (!m_pDesktopList->SubclassClient(main->m_hWndMDIClient))
            m_pDesktopList.reset();
    }
    // With desktops on a project window's title is empty: the first one shows it so.
    if (main->m_hWndMDIClient != nullptr)
        if (auto* first = dynamic_cast<CRureVevChildFrame*>(
                CWnd::FromHandlePermanent(::GetWindow(main->m_hWndMDIClient, GW_CHILD))))
            first->OnUpdateFrameTitle(TRUE);
    // The presentation sets the desktop's look for the list, from the presentation variables put back
    // first; the results are of no use.
    run_desktop_script(doc, "_ppReset");
    run_desktop_script(doc, presentation);
    if (m_pDesktopList != nullptr) {
        m_pDesktopList->SetCreateParams(doc, source, 0);
        // The list is a data client of the item the document's scripts take as their data.
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        if (qItem* data = vm != nullptr && vm->GetDataRef() != nullptr
                              ? kernel::binding::object_item(vm->GetDataRef())
                              : nullptr)
            m_pDesktopList->link(CEntityDocItem::CreateItemCommunicator(data), 0, 0);
        m_pDesktopList->RefreshContent();
        // A project window on screen keeps its activation: the list takes the MDI message that
        // activating it would send, so a maximised one loses its caption buttons in the menu bar.
        ::SendMessageA(m_pDesktopList->GetSafeHwnd(), WM_MDIREFRESHMENU, 0, 0);
    }
    // The interface with docked panels has the sheet button, as the scripts last set it.
    if ((GetUIMode() & 2) != 0)
        CreateSheetButton();
    Refresh();
}

void CDesktopManager::DestroyDesktops() {
    if (m_sheetButton != nullptr && m_sheetButton->GetSafeHwnd() != nullptr)
        m_sheetButton->DestroyWindow();
    m_sheetButton.reset();
    if (!IsEnabled()) {
        m_pDesktopList.reset();
        m_buttons.clear();
        return;
    }
    CMainFrame* main = desktop_main_frame();
    if (m_pDesktopList != nullptr) {
        // The first project window takes its own title back.
        if (main != nullptr && main->m_hWndMDIClient != nullptr)
            if (auto* first = dynamic_cast<CRureVevChildFrame*>(
                    CWnd::FromHandlePermanent(::GetWindow(main->m_hWndMDIClient, GW_CHILD))))
                first->SetWindowText("");
        m_pDesktopList.reset();
    }
    m_buttons.clear();
    if (main != nullptr && main->GetSafeHwnd() != nullptr) {
        ::RemovePropA(main->GetSafeHwnd(), win32::mdi_bar_child_buttons_off);
        main->OnUpdateFrameTitle(FALSE);
        ::DrawMenuBar(main->GetSafeHwnd());
    }
    desktops::set_enabled(false);
    menu_manager.SetDesktopsOn(false);
}

void CDesktopManager::Rebuild() {
    if (!IsEnabled())
        return;
    DestroyDesktops();
    ResetDesktops();
    if (m_pDesktopList != nullptr)
        m_pDesktopList->RefreshContent();
}

void CDesktopManager::Refresh() {
    if (!IsEnabled())
        return;
    RebuildButtons(true);
    LayoutButtons(true);
}

bool CDesktopManager::StatusBarGeometry(RECT& client, RECT& pane) const {
    CMainFrame* main = desktop_main_frame();
    if (main == nullptr || main->GetStatusBar().GetSafeHwnd() == nullptr)
        return false;
    CStatusBar& bar = main->GetStatusBar();
    // The buttons' band starts where the kept pane of 150 pixels ends.
    main->ResetPaneWidth();
    ::GetClientRect(bar.GetSafeHwnd(), &client);
    const int index = std::max(0, bar.CommandToIndex(0));
    bar.GetItemRect(index, &pane);
    pane.top = client.top;
    pane.bottom = client.bottom;
    return true;
}

void CDesktopManager::RebuildButtons(bool mark_by_ids) {
    CHistory* history = GetHistory();
    CMainFrame* main = desktop_main_frame();
    RECT client{}, pane{};
    if (history == nullptr || main == nullptr || !StatusBarGeometry(client, pane)) {
        m_buttons.clear();
        return;
    }
    HWND bar = main->GetStatusBar().GetSafeHwnd();
    ::SendMessageA(bar, WM_SETREDRAW, FALSE, 0);
    std::vector<desktop_layout::Entry> entries;
    for (int i = 0; i < history->GetCount(); ++i) {
        const CHistory::CHistoryState* e = history->GetEntryAt(i);
        qItem* item = e->GetKernelItem();
        if (item == nullptr)
            continue;
        entries.push_back({static_cast<long>(e->entry_id),
                           item->get_type() != nullptr ? item->get_type()->GetName() : std::string(),
                           e->visit});
    }
    std::vector<std::vector<long>> plan =
        desktop_layout::plan_buttons(entries, pane.right - desktop_layout::band_left);
    // The same row as before keeps its windows: the status bar's layout runs here on every resize.
    const bool same = plan == GetButtonIds() &&
                      std::all_of(m_buttons.begin(), m_buttons.end(),
                                  [](const auto& b) { return ::IsWindow(b->GetSafeHwnd()) != FALSE; });
    if (same) {
        for (const auto& button : m_buttons)
            ShowFirstEntry(*button);
        LayoutButtons(false);
        if (mark_by_ids)
            MarkCurrent();
        ::SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
        return;
    }
    m_buttons.clear();
    const CDesktopButton::Host host = ButtonHost();
    const long current = static_cast<long>(history->GetCurrentEntryId());
    for (std::vector<long>& ids : plan) {
        auto button = std::make_unique<CDesktopButton>(ids.front());
        button->SetIds(std::move(ids));
        button->SetDocument(main->GetProjectDocument());
        if (!button->Create(bar, host))
            continue;
        ShowFirstEntry(*button);
        button->SetCheck(current != 0 && button->Holds(current) ? 1 : 0);
        m_buttons.push_back(std::move(button));
    }
    LayoutButtons(false);
    if (mark_by_ids)
        MarkCurrent();
    ::SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(bar, nullptr, TRUE);
}

void CDesktopManager::LayoutButtons(bool redraw) {
    RECT client{}, pane{};
    if (m_buttons.empty() || !StatusBarGeometry(client, pane))
        return;
    HWND bar = desktop_main_frame()->GetStatusBar().GetSafeHwnd();
    if (redraw)
        ::SendMessageA(bar, WM_SETREDRAW, FALSE, 0);
    // The flat interface's tabs stand a pixel apart and a pixel below the bar's top.
    const desktop_layout::Row row = desktop_layout::lay_out(
        static_cast<int>(m_buttons.size()), pane.right, client.bottom - client.top, (GetUIMode() & 4) != 0);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        HWND w = m_buttons[i]->GetSafeHwnd();
        if (static_cast<int>(i) < row.first_visible) {
            ::ShowWindow(w, SW_HIDE);
            continue;
        }
        const RECT& r = row.rects[i];
        RECT now{};
        ::GetWindowRect(w, &now);
        ::MapWindowPoints(nullptr, ::GetParent(w), reinterpret_cast<POINT*>(&now), 2);
        if (::EqualRect(&now, &r) && ::IsWindowVisible(w))
            continue;
        ::SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    if (redraw) {
        ::SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(bar, nullptr, TRUE);
    }
}

void CDesktopManager::UpdateChildWindows(bool hide_all) {
    CMainFrame* main = desktop_main_frame();
    bool any_hidden = false;
    for (const auto& [frame, explorer] : desktop_project_frames()) {
        CHistory& history = explorer->GetHistory();
        auto* child = dynamic_cast<CRureVevChildFrame*>(frame);
        // A frame whose entries are all put away (none current) would show no item: it stays hidden,
        // and the bare desktop with it.
        if (!hide_all && history.GetCurrentEntryId() != 0) {
            // Only a hidden frame is brought back: activating every shown one in turn would leave the last
            // of the document's windows active, not the one the user works in.
            if (!frame->IsWindowVisible()) {
                if (child != nullptr) {
                    child->DeferActivation(FALSE);
                    child->SetHiddenByDesktops(FALSE);
                }
                frame->ActivateFrame(-1);
            }
            continue;
        }
        // A frame that has shown nothing yet is still being set up (a new window of the project): hiding
        // it would take away the window the user just asked for.
        if (!hide_all && history.GetCount() == 0)
            continue;
        any_hidden = true;
        if (!frame->IsWindowVisible())
            continue;
        const bool had_focus = desktop_holds_focus(frame->GetSafeHwnd());
        // Until a button brings it back, activating the frame only records how it is to show.
        if (child != nullptr) {
            child->SetHiddenByDesktops(TRUE);
            child->DeferActivation(TRUE);
        }
        ::SetWindowPos(frame->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        if (m_pDesktopList != nullptr && m_pDesktopList->GetSafeHwnd() != nullptr)
            ::SendMessageA(m_pDesktopList->GetSafeHwnd(), WM_MDIREFRESHMENU, 0, 0);
        if (main != nullptr && main->GetSafeHwnd() != nullptr)
            ::DrawMenuBar(main->GetSafeHwnd());
        frame->ShowWindow(SW_HIDE);
        // The keys go on reaching the program: the bare desktop takes them.
        if (had_focus && main != nullptr && main->m_hWndMDIClient != nullptr)
            ::SetFocus(main->m_hWndMDIClient);
    }
    // The bare desktop is sunk into the main window while it shows.
    HWND list = m_pDesktopList != nullptr ? m_pDesktopList->GetSafeHwnd() : nullptr;
    if (list == nullptr)
        return;
    const LONG_PTR ex = ::GetWindowLongPtrA(list, GWL_EXSTYLE);
    const LONG_PTR want =
        any_hidden ? (ex | WS_EX_CLIENTEDGE) : (ex & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
    if (want != ex) {
        ::SetWindowLongPtrA(list, GWL_EXSTYLE, want);
        ::SetWindowPos(list, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// ---- The items -------------------------------------------------------------------------------------

qItem* CDesktopManager::ItemOf(long id) const {
    CHistory* history = GetHistory();
    const CHistory::CHistoryState* e = history != nullptr ? history->FindEntryById(id) : nullptr;
    return e != nullptr ? e->GetKernelItem() : nullptr;
}

int CDesktopManager::IconOf(long id) const {
    qItem* item = ItemOf(id);
    // The icon the item's type gives it, as lists show it.
    return item != nullptr ? static_cast<int>(item->get_display_icon(1)) : 0;
}

vq_string CDesktopManager::GetCaptionExpression(long id) const {
    if (!m_strCaptionExpression.IsEmpty())
        return m_strCaptionExpression;
    return ItemOf(id) != nullptr ? vq_string("self.GetDisplayExpr") : vq_string();
}

vq_string CDesktopManager::GetIconExpression(long id) const {
    if (!m_strIconExpression.IsEmpty())
        return m_strIconExpression;
    qItem* item = ItemOf(id);
    // An entity type gives its items their icon through its icon-pattern operation.
    auto self = item != nullptr ? kernel::binding::item_object(item) : nullptr;
    if (!self || !self->has_member(kernel::script::member_name(qItem::display_icon_operation)))
        return vq_string();
    return vq_string((std::string("self.") + qItem::display_icon_operation + "()").c_str());
}

void CDesktopManager::ShowFirstEntry(CDesktopButton& button) const {
    const long id = button.GetFirstId();
    button.ShowItem(ItemOf(id), GetIconExpression(id).str(), GetCaptionExpression(id).str());
}

vq_string CDesktopManager::GetEntryDisplayText(long id) const {
    CHistory* history = GetHistory();
    const CHistory::CHistoryState* e = history != nullptr ? history->FindEntryById(id) : nullptr;
    qItem* item = e != nullptr ? e->GetKernelItem() : nullptr;
    return item != nullptr ? item->GetDisplayText() : vq_string();
}

void CDesktopManager::RefreshGroup(CDesktopButton& button) {
    CHistory* history = GetHistory();
    if (!button.IsGroup() || history == nullptr)
        return;
    std::vector<long> ids = button.GetIds();
    std::stable_sort(ids.begin(), ids.end(), [&](long a, long b) {
        const auto* ea = history->FindEntryById(a);
        const auto* eb = history->FindEntryById(b);
        return (ea != nullptr ? ea->visit : 0) > (eb != nullptr ? eb->visit : 0);
    });
    button.SetIds(std::move(ids));
    ShowFirstEntry(button);
}

void CDesktopManager::MarkCurrent() {
    CHistory* history = GetHistory();
    const long current = history != nullptr ? static_cast<long>(history->GetCurrentEntryId()) : 0;
    for (const auto& button : m_buttons) {
        RefreshGroup(*button);
        button->SetCheck(current != 0 && button->Holds(current) ? 1 : 0);
    }
}

CDesktopButton::Host CDesktopManager::ButtonHost() {
    CDesktopButton::Host host;
    host.clicked = [this](CDesktopButton& b) { OnButtonClicked(b); };
    host.context_menu = [this](CDesktopButton& b, POINT at) { OnButtonContextMenu(b, at); };
    host.track_group = [this](CDesktopButton& b, CVQMenu& menu, long preselected) {
        TrackGroupMenu(b, menu, preselected);
    };
    host.activate = [this](long id) { ActivateHistoryEntry(id, true); };
    return host;
}

void CDesktopManager::TrackGroupMenu(CDesktopButton& button, CVQMenu& group_menu, long preselected) {
    if (group_menu.GetSafeHmenu() == nullptr && !group_menu.CreatePopupMenu())
        return;
    HMENU menu = group_menu.GetSafeHmenu();
    RefreshGroup(button);
    menu_manager.ResetPopupContextMenus();
    context_menu_items::reset();
    const std::vector<long> ids = button.GetIds();
    // Each entry's item with its icon, drawn by the menu manager.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == preselected)
            desktop_switch::menu_hook().repeat = static_cast<int>(i) + 1;
        context_menu_items::add(menu, static_cast<UINT>(i + 1), GetEntryDisplayText(ids[i]).str(),
                                IconOf(ids[i]));
    }
    RECT r{};
    ::GetWindowRect(button.GetSafeHwnd(), &r);
    // Above the button; the chosen entry's command goes to the button. The menu is its owner's to
    // destroy: the loop may delete the button, and the menu with it.
    ::TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, r.left, r.top, 0, button.GetSafeHwnd(),
                     nullptr);
    context_menu_items::reset();
}

CDesktopButton* CDesktopManager::FindButtonByEntry(long id) const {
    for (const auto& button : m_buttons)
        if (button->Holds(id))
            return button.get();
    return nullptr;
}

std::vector<std::vector<long>> CDesktopManager::GetButtonIds() const {
    std::vector<std::vector<long>> ids;
    for (const auto& button : m_buttons)
        ids.push_back(button->GetIds());
    return ids;
}

void CDesktopManager::AnimateTransition(int mode, long id) {
    CMainFrame* main = desktop_main_frame();
    CVQPropertyExplorer* explorer = GetExplorer();
    if (main == nullptr || main->GetSafeHwnd() == nullptr || explorer == nullptr)
        return;
    CRect to;
    explorer->GetPageAreaRect(to, true);
    if (::IsRectEmpty(&to))
        return;
    RECT from{};
    if (mode == 0 || mode == 1) {
        const CDesktopButton* button = FindButtonByEntry(id);
        if (button == nullptr || button->GetSafeHwnd() == nullptr ||
            !::IsWindowVisible(button->GetSafeHwnd()))
            return;
        ::GetWindowRect(button->GetSafeHwnd(), &from);
    } else {
        HWND list = m_pDesktopList != nullptr ? m_pDesktopList->GetSafeHwnd() : nullptr;
        if (list == nullptr)
            return;
        RECT desk{};
        ::GetWindowRect(list, &desk);
        const POINT centre{(desk.left + desk.right) / 2, (desk.top + desk.bottom) / 2};
        const LONG half = (to.bottom - to.top) / 2;
        from = RECT{centre.x - 50, centre.y - half, centre.x + 50, centre.y + half};
    }
    HWND window = main->GetSafeHwnd();
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&from), 2);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&to), 2);
    HDC dc = ::GetDC(window);
    if (dc == nullptr)
        return;
    static const WORD halftone[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    const win32::Bitmap pattern{::CreateBitmap(8, 8, 1, 1, halftone)};
    const win32::Brush brush{pattern.get() != nullptr ? ::CreatePatternBrush(pattern.get())
                                                      : ::CreateSolidBrush(RGB(128, 128, 128))};
    HGDIOBJ old = ::SelectObject(dc, brush.get());
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    const RECT* shown = nullptr;
    const std::vector<RECT> frames = desktop_layout::transition_frames(mode, from, to);
    // Each frame stands 15 ms for the eye; without a display nobody watches, and a run that opens a
    // project (a batch, a picture of the window) would wait for nothing.
    const bool watched = !shell::detail::running_headless();
    for (const RECT& frame : frames) {
        if (shown != nullptr)
            invert_zoom_frame(dc, *shown);
        invert_zoom_frame(dc, frame);
        shown = &frame;
        ::GdiFlush();
        if (watched)
            ::Sleep(15);
    }
    if (shown != nullptr)
        invert_zoom_frame(dc, *shown);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
}

void CDesktopManager::ActivateHistoryEntry(long id, bool count_visit) {
    const Lock_focus_restoring lock;
    CVQPropertyExplorer* explorer = GetExplorer();
    if (explorer == nullptr)
        return;
    if (CHistory& history = explorer->GetHistory();
        history.FindEntryById(id) != nullptr && history.FindEntryById(id)->GetKernelItem() != nullptr)
        AnimateTransition(1, id);
    explorer->GoToHistoryEntry(id, count_visit);
    MarkCurrent();
    UpdateChildWindows(false);
}

void CDesktopManager::CloseItem(long id) {
    const Lock_focus_restoring lock;
    CVQPropertyExplorer* explorer = explorer_with_live_history(*this);
    if (explorer == nullptr)
        return;
    CHistory& history = explorer->GetHistory();
    const long current =
        history.GetCurrentEntryId() != 0 ? static_cast<long>(history.GetCurrentEntryId()) : -1;
    if (id < 0)
        id = current;
    const int index = history.FindEntryIndexById(id);
    if (id < 0 || index < 0)
        return;
    if (id == current) {
        const long previous = history.FindPreviousVisitedId(id);
        explorer->GoToHistoryEntry(previous, true);
        // The bare desktop shows only when nothing is left to show: closing another entry leaves the
        // current item where it is.
        if (previous == -1)
            UpdateChildWindows(true);
    }
    history.RemoveEntryAt(history.FindEntryIndexById(id));
    RebuildButtons(true);
}

void CDesktopManager::CloseGroup(CDesktopButton& button) {
    CVQPropertyExplorer* explorer = GetExplorer();
    if (explorer == nullptr)
        return;
    CHistory& history = explorer->GetHistory();
    const std::vector<long> ids = button.GetIds();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        history.RemoveEntryAt(history.FindEntryIndexById(*it));
    if (history.GetCurrentEntryId() == 0 || history.FindEntryById(history.GetCurrentEntryId()) == nullptr) {
        explorer->GoToHistoryEntry(-1, false);
        UpdateChildWindows(true);
    } else {
        explorer->GoToHistoryEntry(static_cast<long>(history.GetCurrentEntryId()), true);
    }
    RebuildButtons(true);
}

void CDesktopManager::MinimizeCurrentItem() {
    const Lock_focus_restoring lock;
    CVQPropertyExplorer* explorer = explorer_with_live_history(*this);
    if (explorer == nullptr)
        return;
    CHistory& history = explorer->GetHistory();
    const long current = static_cast<long>(history.GetCurrentEntryId());
    if (current == 0)
        return;
    AnimateTransition(0, current);
    const long previous = history.FindPreviousVisitedId(current);
    explorer->GoToHistoryEntry(previous, false);
    history.ForgetVisit(current);
    if (previous == -1)
        UpdateChildWindows(true);
    MarkCurrent();
}

void CDesktopManager::MinimizeAll() {
    const Lock_focus_restoring lock;
    CVQPropertyExplorer* explorer = explorer_with_live_history(*this);
    if (explorer == nullptr)
        return;
    CHistory& history = explorer->GetHistory();
    AnimateTransition(0, static_cast<long>(history.GetCurrentEntryId()));
    explorer->GoToHistoryEntry(-1, true);
    history.ForgetAllVisits();
    MarkCurrent();
    UpdateChildWindows(true);
    if (m_pDesktopList != nullptr && m_pDesktopList->GetSafeHwnd() != nullptr)
        ::SetFocus(m_pDesktopList->GetSafeHwnd());
}

void CDesktopManager::ClearHistory(unsigned flags) {
    const Lock_focus_restoring lock;
    CVQPropertyExplorer* explorer = GetExplorer();
    if (explorer == nullptr)
        return;
    // The explorer shows no item, with the caller's flags (the pages built so far may go with it).
    explorer->ExploreItem(CVQPropertyExplorer::explore_history_move, nullptr, static_cast<int>(flags));
    explorer->GetHistory().Clear();
    if (!IsEnabled())
        return;
    UpdateChildWindows(true);
    RebuildButtons(true);
}

void CDesktopManager::OnItemExplored() {
    if (!IsEnabled())
        return;
    if (CHistory* history = GetHistory(); history != nullptr && history->GetCurrentEntryId() != 0 &&
                                          history->FindEntryById(history->GetCurrentEntryId()) != nullptr)
        AnimateTransition(2, static_cast<long>(history->GetCurrentEntryId()));
    RebuildButtons(true);
    UpdateChildWindows(false);
}

void CDesktopManager::OnHistoryChanged() {
    if (!IsEnabled())
        return;
    RebuildButtons(true);
    UpdateChildWindows(false);
}

void CDesktopManager::OnButtonClicked(CDesktopButton& button) {
    // The windows the click switches keep the focus where the switch puts it.
    const Lock_focus_restoring lock;
    flush_all_edited_data(0);
    if (button.IsGroup()) {
        // The group's items, most recent first, in a list above the button.
        CVQMenu menu(&button);
        TrackGroupMenu(button, menu, button.GetFirstId());
        return;
    }
    if (!button.GetCheck())
        ActivateHistoryEntry(button.GetFirstId(), true);
    else
        MinimizeCurrentItem();
}

void CDesktopManager::OnButtonContextMenu(CDesktopButton& button, POINT at) {
    if (m_pDesktopList == nullptr)
        return;
    // The texts of the string table; a missing one falls back to the words of the program.
    const auto text = [](UINT id, const char* fallback) {
        CString loaded;
        return AfxLoadString(id, loaded) && !loaded.IsEmpty() ? std::string(static_cast<const char*>(loaded))
                                                              : std::string(fallback);
    };
    HMENU menu = ::CreatePopupMenu();
    if (button.IsGroup())
        ::AppendMenuA(menu, MF_STRING, CDesktopButton::ID_CLOSE_GROUP,
                      text(close_group_string, "Close group").c_str());
    ::AppendMenuA(menu, MF_STRING, CDesktopButton::ID_CLOSE_ITEM,
                  text(close_item_string, "Close item").c_str());
    m_pDesktopList->SetContextButton(button.GetSafeHwnd());
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y,
                                                           0, m_pDesktopList->GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    if (chosen != 0 && m_pDesktopList != nullptr)
        ::SendMessageA(m_pDesktopList->GetSafeHwnd(), WM_COMMAND, chosen, 0);
}

void CDesktopManager::FillWindowMenu(std::vector<long>& ids,
                                     const std::function<void(const std::string&, int, int)>& add) {
    ids.clear();
    std::vector<long> all;
    for (const auto& button : m_buttons)
        all.insert(all.end(), button->GetIds().begin(), button->GetIds().end());
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size() && i < static_cast<std::size_t>(max_window_menu_entries); ++i) {
        add(GetEntryDisplayText(all[i]).c_str(), static_cast<int>(i), IconOf(all[i]));
        ids.push_back(all[i]);
    }
}

// ---- The sheet button ------------------------------------------------------------------------------

void CDesktopManager::SetSheetButton(bool visible, int icon_id, const vq_string& caption, int sheet_id,
                                     int width) {
    m_state.visible = visible;
    m_state.icon_id = icon_id;
    m_state.caption = caption;
    m_state.sheet_id = sheet_id;
    m_state.width = width;
    m_state.valid = true;
    if (m_sheetButton == nullptr)
        CreateSheetButton(); // applies the record
    else
        ApplySheetButton();
}

// The sheet button: a button of the forms whose use shows the entity property sheet the scripts named.
class CDesktopManager::Sheet_button : public CBasicButton {
public:
    explicit Sheet_button(CDesktopManager& manager) : m_manager(manager) {}
    void OnClicked() override { m_manager.ShowStateSheet(); }

private:
    CDesktopManager& m_manager;
};

void CDesktopManager::CreateSheetButton() {
    CMainFrame* main = desktop_main_frame();
    if (m_sheetButton != nullptr || main == nullptr || main->GetProjectDocument() == nullptr ||
        main->GetStatusBar().GetSafeHwnd() == nullptr)
        return;
    auto button = std::make_unique<Sheet_button>(*this);
    button->SetDocument(main->GetProjectDocument());
    constexpr RECT first_place{0, 0, 18, 18};
    if (!button->Create("", WS_CHILD | WS_TABSTOP | BS_RIGHT, first_place, &main->GetStatusBar(),
                        static_cast<UINT>(-1)))
        return;
    button->SetButtonStyle(0x200 | 0x100 | 0x8000, true);
    RECT own{};
    ::GetWindowRect(button->GetSafeHwnd(), &own);
    ::SetWindowPos(button->GetSafeHwnd(), nullptr, 0, 0, own.right - own.left, own.bottom - own.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    button->SetCaption("");
    m_sheetButton = std::move(button);
    if (m_state.valid)
        ApplySheetButton();
}

HWND CDesktopManager::GetSheetButton() const noexcept {
    return m_sheetButton != nullptr ? m_sheetButton->GetSafeHwnd() : nullptr;
}

void CDesktopManager::ApplySheetButton() {
    HWND hwnd = GetSheetButton();
    if (hwnd == nullptr)
        return;
    ::ShowWindow(hwnd, m_state.visible ? SW_SHOW : SW_HIDE);
    m_sheetButton->SetCaption(m_state.caption.c_str());
    m_sheetButton->SetIconId(m_state.icon_id);
    RECT now{};
    ::GetWindowRect(hwnd, &now);
    ::SetWindowPos(hwnd, nullptr, 0, 0, m_state.width, now.bottom - now.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    ::UpdateWindow(hwnd);
}

void CDesktopManager::ShowStateSheet() {
    CMainFrame* main = desktop_main_frame();
    if (main != nullptr && main->FindEntityPropertySheet(m_state.sheet_id) != nullptr)
        main->ShowEntityPropertySheet(m_state.sheet_id, TRUE);
}

// ---- The switching keys ----------------------------------------------------------------------------

bool CDesktopManager::PreTranslateKey(const MSG* msg) {
    if (msg == nullptr || !IsEnabled() || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return false;
    const bool alt_arrow =
        (msg->lParam & (1 << 29)) != 0 && (msg->wParam == VK_RIGHT || msg->wParam == VK_LEFT);
    const bool ctrl_tab = desktop_key_down(VK_CONTROL) && msg->wParam == VK_TAB;
    if (!alt_arrow && (!ctrl_tab || desktop_key_down(VK_SHIFT)))
        return false;
    RunSwitchLoop(ctrl_tab || msg->wParam == VK_RIGHT, ctrl_tab);
    return true;
}

long CDesktopManager::GetPreviousInButtonOrder(long id) const {
    return desktop_layout::previous_in_button_order(GetButtonIds(), id);
}

long CDesktopManager::GetNextInButtonOrder(long id) const {
    return desktop_layout::next_in_button_order(GetButtonIds(), id);
}

long CDesktopManager::MoveHighlight(long new_id, long old_id) {
    ClearHighlight(old_id);
    if (CDesktopButton* button = FindButtonByEntry(new_id))
        button->SetHighlight(true, new_id);
    return new_id;
}

void CDesktopManager::ClearHighlight(long id) {
    if (id == -1)
        return;
    if (CDesktopButton* button = FindButtonByEntry(id))
        button->SetHighlight(false, -1);
}

long CDesktopManager::MoveToNeighbourButton(long sel, bool right) {
    const CDesktopButton* from = FindButtonByEntry(sel);
    const int n = static_cast<int>(m_buttons.size());
    if (from == nullptr || n < 2)
        return sel;
    int k = 0;
    while (m_buttons[static_cast<std::size_t>(k)].get() != from)
        ++k;
    const int to = right ? (k + 1) % n : (k + n - 1) % n;
    ClearHighlight(sel);
    CDesktopButton& next = *m_buttons[static_cast<std::size_t>(to)];
    const long id = right ? next.GetLastId() : next.GetFirstId();
    next.SetHighlight(true, id);
    return id;
}

void CDesktopManager::CommitSwitch(long sel) {
    if (sel == -1)
        return;
    if (CVQPropertyExplorer* explorer = GetExplorer())
        explorer->GoToHistoryEntry(sel, true);
    UpdateChildWindows(false);
    MarkCurrent();
    ClearHighlight(sel);
}

void CDesktopManager::RunSwitchLoop(bool forward, bool by_ctrl_tab) {
    CHistory* history = GetHistory();
    if (history == nullptr)
        return;
    history->RemoveDeadEntries();
    const long current =
        history->GetCurrentEntryId() != 0 ? static_cast<long>(history->GetCurrentEntryId()) : -1;
    long sel = -1;
    if (by_ctrl_tab) {
        long id = forward ? history->FindPreviousVisitedId(current) : history->FindNextVisitedId(current);
        if (id == -1)
            id = forward ? history->GetMostRecentId() : history->GetLeastRecentId();
        sel = id == -1 ? current : MoveHighlight(id, current);
    } else {
        const long id = forward ? GetNextInButtonOrder(current) : GetPreviousInButtonOrder(current);
        if (id != -1)
            sel = MoveHighlight(id, -1);
    }
    for (;;) {
        // The switch ends when the program lost the keyboard: no window of it has the focus, nor is active
        // (keys go to the active window while none has the focus).
        if (::GetFocus() == nullptr && ::GetActiveWindow() == nullptr) {
            ClearHighlight(sel);
            return;
        }
        MSG msg;
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            ClearHighlight(sel);
            return;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            if (msg.wParam == VK_ESCAPE && msg.lParam != 0) {
                ClearHighlight(sel);
                return;
            }
            const bool alt_arrow =
                (msg.lParam & (1 << 29)) != 0 && (msg.wParam == VK_RIGHT || msg.wParam == VK_LEFT);
            const bool ctrl_tab = desktop_key_down(VK_CONTROL) && msg.wParam == VK_TAB;
            if (by_ctrl_tab && ctrl_tab) {
                const bool back = desktop_key_down(VK_SHIFT);
                long id = back ? history->FindNextVisitedId(sel) : history->FindPreviousVisitedId(sel);
                if (id == -1)
                    id = back ? history->GetLeastRecentId() : history->GetMostRecentId();
                if (id != -1)
                    sel = MoveHighlight(id, sel);
            } else if (!by_ctrl_tab && alt_arrow) {
                const long id =
                    msg.wParam == VK_RIGHT ? GetNextInButtonOrder(sel) : GetPreviousInButtonOrder(sel);
                if (id != -1)
                    sel = MoveHighlight(id, sel);
            }
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if ((by_ctrl_tab && msg.wParam == VK_CONTROL) || (!by_ctrl_tab && msg.wParam == VK_MENU)) {
                CommitSwitch(sel);
                return;
            }
            break;
        case msg_previous_button:
        case msg_next_button:
            sel = MoveToNeighbourButton(sel, msg.message == msg_next_button);
            break;
        case msg_previous_visited:
        case msg_next_visited: {
            const bool back = msg.message == msg_next_visited;
            long id = back ? history->FindNextVisitedId(sel) : history->FindPreviousVisitedId(sel);
            if (id == -1)
                id = back ? history->GetLeastRecentId() : history->GetMostRecentId();
            if (id != -1)
                sel = MoveHighlight(id, sel);
            break;
        }
        case msg_commit:
            // Entry ids count from 1: a list that selected nothing brings nothing back.
            if (static_cast<long>(msg.wParam) > 0)
                ActivateHistoryEntry(static_cast<long>(msg.wParam), true);
            ClearHighlight(sel);
            return;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
}
