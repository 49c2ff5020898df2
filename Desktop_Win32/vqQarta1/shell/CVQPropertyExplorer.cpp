#include "shell/CVQPropertyExplorer.h"

#include "shell/CDesktopManager.h"

#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "document/pending_edits.h"
#include "entity_grids/CSuperExplorerIF.h"
#include "forms/CContextToolbarWnd.h"
#include "forms/CFormsExplorer.h"
#include "forms/CToolsGroup.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"

#include "figura/ui_settings.h"

#include "mfc/afx_app.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_doc.h"
#include "vqcore/variant_whole_number.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>

using CVQExplorerServer = CVQPropertyExplorer::CVQExplorerServer;

int CVQExplorerServer::CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) {
    switch (code) {
    case CVQPropertyExplorer::call_frame_query:
        if (out == nullptr)
            return 0;
        *out = static_cast<CFitClient*>(this);
        return 1;
    case CVQPropertyExplorer::call_active_page:
        if (out != nullptr)
            *out = static_cast<CFitFace*>(m_owner.GetActivePage());
        return 1;
    case CVQPropertyExplorer::call_explore_item:
        return m_owner.ExploreChosenItem(static_cast<qItem*>(arg)) ? 1 : 0;
    case CVQPropertyExplorer::call_show_properties:
    case CVQPropertyExplorer::call_show_properties | 1:
        m_owner.ShowItemProperties(static_cast<qItem*>(arg));
        return 1;
    case CVQPropertyExplorer::call_document:
    case CVQPropertyExplorer::call_explorer:
    case CVQPropertyExplorer::call_explorer_too:
    case CVQPropertyExplorer::call_doc_port:
        if (out == nullptr)
            return 0;
        if (code == CVQPropertyExplorer::call_document)
            *out = m_owner.GetDocument();
        else if (code == CVQPropertyExplorer::call_doc_port)
            *out = m_owner.GetDocPort();
        else
            *out = &m_owner;
        return 1;
    case CVQPropertyExplorer::data_root_path:
        if (out == nullptr)
            return 0;
        *out = m_owner.GetDocPort() != nullptr ? const_cast<std::vector<std::string>*>(&m_owner.GetRootPath())
                                               : nullptr;
        return 1;
    case CVQPropertyExplorer::call_find_visible_page: {
        const auto* name = static_cast<const std::string*>(arg);
        CVQExplorerPage* page = name != nullptr ? m_owner.FindVisiblePage(*name) : nullptr;
        if (out != nullptr)
            *out = static_cast<CFitFace*>(page);
        return page != nullptr ? 1 : 0;
    }
    default:
        return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
    }
}

CFitClient* ask_frame_property_explorer(CWnd* window) {
    CVQPropertyExplorer* explorer = property_explorer_of_window(window);
    if (explorer == nullptr)
        return nullptr;
    // The output word holds the asking window on entry; only an answer replaces it.
    void* answer = window;
    if (explorer->GetDataServer().CallServer(CVQPropertyExplorer::call_frame_query, 0, nullptr, &answer, 0, 0,
                                             0) == 0)
        return nullptr;
    return static_cast<CFitClient*>(answer);
}

CFitClient* ask_frame_property_explorer(CDocument* document) {
    if (document == nullptr)
        return nullptr;
    POSITION pos = document->GetFirstViewPosition();
    while (pos != nullptr)
        if (auto* view = dynamic_cast<CRureVevView*>(document->GetNextView(pos)))
            return ask_frame_property_explorer(static_cast<CWnd*>(view));
    return nullptr;
}

qItem* ask_frame_explored_item(CWnd* window) {
    CFitClient* explorer = ask_frame_property_explorer(window);
    if (explorer == nullptr)
        return nullptr;
    // "self" of its data-binding part, read as an expression.
    variant self;
    if (explorer->Evaluate(self, "self", "ask_frame_explored_item", 0x20) == 0)
        return nullptr;
    qItem* item = self.GetType() == variant::vt_item ? self.GetItem() : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

void* ask_frame_explorer_system_word(CWnd* window) {
    CVQPropertyExplorer* explorer = property_explorer_of_window(window);
    if (explorer == nullptr)
        return nullptr;
    void* answer = nullptr;
    explorer->GetDataServer().SysCallServer(7, 0, &answer);
    return answer;
}

IMPLEMENT_DYNAMIC(CVQPropertyExplorer, CVQBar)

BEGIN_MESSAGE_MAP(CVQPropertyExplorer, CVQBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// The explorers alive: the last one to close keeps whether the item tree was shown.
int g_explorers = 0;

// The info bars reach the explorer that holds them, and a document's bars, through the explorers.
[[maybe_unused]] const bool info_bar_access = [] {
    CInfoBarCtrl::Explorer_access access;
    access.document_of_explorer = [](CWnd* window) -> CVQSuperDoc* {
        auto* explorer = dynamic_cast<CVQPropertyExplorer*>(window);
        return explorer != nullptr ? explorer->GetDocument() : nullptr;
    };
    access.for_each_strip = [](const CVQSuperDoc* document, const std::function<void(CInfoBarCtrl&)>& visit) {
        if (document == nullptr)
            return;
        for (POSITION pos = document->GetFirstViewPosition(); pos != nullptr;)
            if (CVQPropertyExplorer* explorer = property_explorer_of_window(document->GetNextView(pos)))
                visit(*explorer->GetInfoBar());
    };
    CInfoBarCtrl::SetExplorerAccess(std::move(access));
    return true;
}();

// The context toolbars' " >> " button asks the explorer of its frame what it shows.
[[maybe_unused]] const bool toolbar_explorer_query = [] {
    CToolsGroup::SetFrameExplorerQuery([](CWnd* window) { return ask_frame_property_explorer(window); });
    return true;
}();
} // namespace

int CVQPropertyExplorer::GetInstanceCount() noexcept {
    return g_explorers;
}

iSensor_class& CVQPropertyExplorer::sensor_class() {
    static iSensor_id ids[2];
    static const auto changed = [](CFitClient* client, long sensor, long, long, void*) {
        auto* sensors = dynamic_cast<Explorer_sensors*>(client);
        if (sensors == nullptr)
            return;
        if (sensor == sensor_title)
            sensors->m_owner.UpdateFrameTitle();
        else if (sensor == sensor_context_toolbar)
            sensors->m_owner.UpdateContextToolbar(true);
    };
    static iSensor_class c(
        nullptr, 2, 0, "CVQPropertyExplorer",
        {{sensor_title, &ids[0], 0x448, changed}, {sensor_context_toolbar, &ids[1], 0x408, changed}});
    return c;
}

CVQPropertyExplorer::CVQPropertyExplorer(CVQSuperDoc* pDocument, CFitServer* pDataServer)
    : m_pDocument(pDocument), m_server(*this), m_treeGrid(std::make_unique<CSuperGrid>()),
      m_treeFactory(std::make_unique<CSuperExplorerIF>()),
      m_sensors(std::make_unique<Explorer_sensors>(*this)) {
    m_sensors->sensor_set_sensor_class(&sensor_class());
    m_sensors->link(&m_server, 0, 0);
    m_sensors->SensorSetExpression(sensor_title, "self");
    m_sensors->SensorGetValue(sensor_title); // read once, so that a change is heard
    if (auto* project = dynamic_cast<CRureVevDoc*>(pDocument))
        m_sensors->SensorSetExpression(sensor_context_toolbar, project->GetContextToolbarStateExpr());
    m_server.SetUserGate(1);
    m_bOwnTree = pDataServer == nullptr;
    if (m_bOwnTree) {
        m_server.SetDataServer(1);
    } else {
        m_server.SetMultiDataServers(0, 1);
        m_server.link(pDataServer, 0, 1);
    }
    m_history.SetDocument(pDocument);
    ++g_explorers;
    // The tree's factory: focus goes to the port's items, whatever row shows them; tree cells with
    // their lines.
    m_treeFactory->SetFocusVirtual(true);
    m_treeFactory->SetDocPortMode(0);
    m_treeFactory->SetOptions(CSuperExplorerIF::option_tree_0x10, true);
    // A tree lists items; it has no empty row for a new one.
    m_treeFactory->SetPlaceholderRow(false);
}

CVQPropertyExplorer::~CVQPropertyExplorer() {
    // Where the tree may not be shown, or a project without its item hid it, its hidden state is no
    // choice of the user's: it is not kept.
    if (--g_explorers == 0 && m_treeControl.GetSafeHwnd() != nullptr && m_bTreeStateChosen &&
        IsItemTreeAllowed())
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileInt(tree_shown_section, tree_shown_setting, m_bShowItemTree ? 1 : 0);
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        m_treeControl.ReleaseGrid();
        m_treeControl.DestroyWindow();
    }
    m_treeGrid->SetOwnerServer(nullptr, 0);
    if (m_treeGrid->GetSafeHwnd() != nullptr)
        m_treeGrid->DestroyWindow();
    m_treeFactory->SetDocPort(nullptr);
    ReleaseDocPort();
    if (m_forms != nullptr)
        m_forms->SetContextToolbar(nullptr);
    if (m_pContextToolbar != nullptr) {
        m_pContextToolbar->link(nullptr, 0, 0);
        if (m_pContextToolbar->GetSafeHwnd() != nullptr)
            m_pContextToolbar->DestroyWindow();
        m_pContextToolbar.reset();
    }
    m_forms.reset();
    if (m_infoBar.GetSafeHwnd() != nullptr)
        m_infoBar.DestroyWindow();
    m_pageItemLink.link(nullptr, 0, 0);
    m_sensors->link(nullptr, 0, 0);
    m_sensors->sensor_set_sensor_class(nullptr);
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.DestroyWindow();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQPropertyExplorer::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    if (!CVQBar::Create(pParentWnd, lpszTitle, nID, dwStyle))
        return FALSE;
    const CRect inside = GetInsideRect();
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, inside, this,
                       IDC_DOCUMENT_TREE)) {
        DestroyWindow();
        return FALSE;
    }
    // An explorer of its own tree always builds it; the setting only decides whether it may be shown.
    if (m_bOwnTree) {
        if (!m_treeControl.Create(item_tree_name, WS_CHILD | WS_TABSTOP, CRect(0, 0, 0, 0), this,
                                  IDC_ITEM_TREE) ||
            !m_treeControl.InitGrid(m_treeFactory.get(), m_treeGrid.get())) {
            DestroyWindow();
            return FALSE;
        }
        m_treeGrid->SetDataServer(0);
        m_treeGrid->SetRowSize(-1, tree_row_height);
        // The user's choice in the tree comes to the explorer.
        m_treeGrid->SetOwnerServer(&m_server, CFitGrid::owner_follows_user_moves);
        CWinApp* app = AfxGetApp();
        auto* project = dynamic_cast<CRureVevDoc*>(m_pDocument);
        m_bShowItemTree =
            project != nullptr
                ? project->IsViewTreeAvailble()
                : app == nullptr || app->GetProfileInt(tree_shown_section, tree_shown_setting, 1) != 0;
        m_bTreeStateChosen = project == nullptr || project->GetProjectItem() != nullptr;
        ShowItemTree(m_bShowItemTree);
    }
    // The info bar shows with the pages, and follows the document's template.
    if (!m_infoBar.Create(CRect(0, 0, 0, 0), this, IDC_INFO_BAR)) {
        DestroyWindow();
        return FALSE;
    }
    m_infoBar.ShowWindow(SW_HIDE);
    m_infoBar.LinkToServer(&m_server);
    PlaceChildren();
    return TRUE;
}

bool CVQPropertyExplorer::IsItemTreeAllowed() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->GetProfileInt("", tree_allowed_setting, 0) != 0;
}

bool CVQPropertyExplorer::InstallItemTreeSetting(CWinApp& app) {
    // Absent, the value answers whichever default is asked for.
    const bool absent = app.GetProfileInt("", tree_allowed_setting, 0) == 0 &&
                        app.GetProfileInt("", tree_allowed_setting, 1) == 1;
    return absent && app.WriteProfileInt("", tree_allowed_setting, 1) != FALSE;
}

void CVQPropertyExplorer::ShowItemTree(bool bShow) {
    if (!IsItemTreeAllowed() || m_treeControl.GetSafeHwnd() == nullptr) {
        m_bShowItemTree = false;
        return;
    }
    const bool was = (m_treeControl.GetStyle() & WS_VISIBLE) != 0;
    m_bShowItemTree = bShow;
    m_treeControl.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (was != bShow && !IsFloating()) {
        // The bar grows by the tree's room, or gives it back: the pages keep their width.
        const int room = m_nTreeWidth + tree_gap;
        const CSize docked = GetDockedSize(FALSE);
        SetDockedSize(
            FALSE, CSize(std::max(0, static_cast<int>(docked.cx) + (bShow ? room : -room)), docked.cy), TRUE);
        if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
            frame->RecalcLayout();
    }
    PlaceChildren();
    Invalidate();
}

void CVQPropertyExplorer::OnToggleTree() {
    if (m_bOwnTree && IsItemTreeAllowed() && m_treeControl.GetSafeHwnd() != nullptr) {
        m_bTreeStateChosen = true;
        ShowItemTree(!m_bShowItemTree);
    }
}

void CVQPropertyExplorer::FollowTreeChanges() {
    if (!IsTreeShown() || m_treeGrid->GetSafeHwnd() == nullptr ||
        !::IsWindowVisible(m_treeGrid->GetSafeHwnd()))
        return;
    // The port may have caught up with the kernel already, for a cell that read it, while the grid
    // still holds the rows it loaded before.
    CSuperDocPort* port = GetDocPort();
    if (port == nullptr || (!port->IsBehindKernel() && port->GetKernelRereads() == m_nTreeRereadsSeen))
        return;
    m_treeGrid->RereadRows(-1, 1, 1);
    m_nTreeRereadsSeen = port->GetKernelRereads();
}

bool CVQPropertyExplorer::ExploreChosenItem(qItem* pItem) {
    if (pItem == nullptr || pItem->is_deleted())
        return false;
    // The item on show is not explored again, unless the interface mode asks for every exploration.
    if (pItem == GetExploredItem() && (GetUIMode() & 2) == 0)
        return true;
    ExploreItem(explore_step, pItem, 0);
    // The pages show the item; the step is the one just recorded.
    if (CFormsExplorer* forms = GetFormsExplorer(); forms != nullptr && GetExploredItem() == pItem)
        forms->ShowItem(pItem, true);
    return true;
}

CRect CVQPropertyExplorer::GetBarClientRect() const {
    CRect r = GetInsideRect();
    if ((GetUIMode() & 2) != 0) {
        r.right -= 3;
        r.bottom -= 1;
    }
    return r;
}

void CVQPropertyExplorer::GetPageAreaRect(CRect& rect, bool bScreen) const {
    rect.SetRectEmpty();
    for (const CWnd* pages : {static_cast<const CWnd*>(m_forms.get()), static_cast<const CWnd*>(&m_tree)})
        if (pages != nullptr && pages->GetSafeHwnd() != nullptr && pages->IsWindowVisible()) {
            ::GetWindowRect(pages->GetSafeHwnd(), &rect);
            if (!bScreen)
                ScreenToClient(&rect);
            return;
        }
}

CRect CVQPropertyExplorer::GetSplitterRect() const {
    if (!m_bShowItemTree || m_treeControl.GetSafeHwnd() == nullptr)
        return CRect(0, 0, 0, 0);
    const CRect client = GetBarClientRect();
    const int x = client.left + m_nTreeWidth + 3;
    return CRect(x, client.top, x + 4, client.bottom);
}

void CVQPropertyExplorer::SetChildPosition(bool bNoZOrder) {
    if (GetSafeHwnd() == nullptr)
        return;
    // The bar's client rectangle; its top is where the info bar stands, the tree and the pages keep
    // two pixels from its left and top edges.
    const CRect bar = GetBarClientRect();
    const int left = bar.left + 2, top = bar.top + 2, right = bar.right, bottom = bar.bottom;
    const UINT flags = SWP_NOACTIVATE | (bNoZOrder ? SWP_NOZORDER : 0U);
    const bool compact = (GetUIMode() & 4) != 0;
    const auto visible = [](const CWnd& w) {
        return w.GetSafeHwnd() != nullptr && (w.GetStyle() & WS_VISIBLE) != 0;
    };
    const auto place = [flags](const CWnd& w, int x, int y, int cx, int cy) {
        ::SetWindowPos(w.GetSafeHwnd(), nullptr, x, y, std::max(0, cx), std::max(0, cy), flags);
    };
    int x0 = 0;
    if (m_bShowItemTree && visible(m_treeControl)) {
        place(m_treeControl, left, top, m_nTreeWidth, bottom - top);
        // The tree's one column fills the tree beside the scroll bar.
        m_treeGrid->SetColSize(0, std::max(20, m_nTreeWidth - ::GetSystemMetrics(SM_CXVSCROLL) - 4));
        x0 = m_nTreeWidth + tree_gap;
    }
    // The list of the repository's pages stands at the left of the pages, as their tabs, from the top
    // and from the bar's own left edge (the pages' width, which their zoom follows, is the one they
    // always had); the info bar and the page shown start 2 pixels right of it.
    if (CFormsExplorer* forms = GetFormsExplorer();
        forms != nullptr && forms->GetTree().GetSafeHwnd() != nullptr) {
        place(forms->GetTree(), bar.left + x0, bar.top, CFormsExplorer::tree_width, bottom - bar.top);
        x0 += CFormsExplorer::tree_width;
    }
    const int width = right - x0 - left;
    int y = 0;
    if (visible(m_infoBar)) {
        y = compact ? compact_info_bar_height : info_bar_height;
        place(m_infoBar, left + x0, bar.top, width, y);
    }
    // While the forms show a page the toolbar's band stays, empty when the toolbar has no buttons.
    const CFormsExplorer* shown_forms = GetFormsExplorer();
    if (m_pContextToolbar != nullptr &&
        (visible(*m_pContextToolbar) || (shown_forms != nullptr && shown_forms->HasContextToolbarBand()))) {
        const int height = (m_pContextToolbar->GetStyleEx() & CContextToolbarWnd::style_etched) != 0
                               ? etched_context_toolbar_height
                               : context_toolbar_height;
        place(*m_pContextToolbar, left + x0, bar.top + y, width, height);
        y += height;
    } else if (compact) {
        y += 1;
    }
    // The pages: the repository's, else the list of what the project holds.
    for (const CWnd* pages : {static_cast<const CWnd*>(m_forms.get()), static_cast<const CWnd*>(&m_tree)}) {
        if (pages == nullptr || pages->GetSafeHwnd() == nullptr)
            continue;
        if (compact)
            place(*pages, left + x0, bar.top + y - 1, width, bottom - (bar.top + y) + 1);
        else
            place(*pages, left + x0, top + y, width, bottom - y - top);
    }
}

void CVQPropertyExplorer::ActualizeBar(int nFlags) {
    CVQBar::ActualizeBar(nFlags);
    // The bar puts its first child over the whole inside; the tree takes its part again.
    if (m_treeControl.GetSafeHwnd() != nullptr)
        PlaceChildren();
}

void CVQPropertyExplorer::PaintSplitter() {
    const CRect r = GetSplitterRect();
    if (r.IsRectEmpty())
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr)
        return;
    auto fill = [dc](int x, int y, int w, int h, HBRUSH brush) {
        const RECT part{x, y, x + w, y + h};
        ::FillRect(dc, &part, brush);
    };
    HBRUSH light = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    const int height = r.Height();
    fill(r.left, r.top, 1, height, light);
    fill(r.left, r.top, 4, 1, light);
    fill(r.left + 3, r.top, 1, height, shadow);
    fill(r.left + 4, r.top, 1, height, black);
    fill(r.left, r.bottom - 1, 4, 1, black);
    ::ReleaseDC(m_hWnd, dc);
}

bool CVQPropertyExplorer::OnSplitterMouse(UINT message, WPARAM, LPARAM lParam) {
    const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    const CRect splitter = GetSplitterRect();
    switch (message) {
    case WM_LBUTTONDOWN:
        if (splitter.IsRectEmpty() || !splitter.PtInRect(at))
            return false;
        ::SetCapture(m_hWnd);
        m_bTracking = true;
        m_dragStart = splitter;
        ClientToScreen(&m_dragStart);
        m_dragRect = m_dragStart;
        DrawDragGhost(m_dragRect, nullptr);
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
        return true;
    case WM_MOUSEMOVE: {
        if (!m_bTracking) {
            if (splitter.IsRectEmpty() || !splitter.PtInRect(at)) {
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the cursor's id is a resource number
                ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
                return false;
            }
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
            return true;
        }
        const CRect inside = GetInsideRect();
        CPoint x(std::clamp(static_cast<int>(at.x), static_cast<int>(inside.left) + 5,
                            static_cast<int>(inside.right) - 5),
                 0);
        ClientToScreen(&x);
        // The ghost's middle follows the pointer.
        const CRect before = m_dragRect;
        m_dragRect.OffsetRect(x.x - (m_dragRect.left + m_dragRect.right) / 2, 0);
        DrawDragGhost(m_dragRect, &before);
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
        return true;
    }
    case WM_LBUTTONUP:
        if (!m_bTracking)
            return false;
        DrawDragGhost(m_dragRect, nullptr); // erased
        m_bTracking = false;
        ::ReleaseCapture();
        m_nTreeWidth = std::max(0, m_nTreeWidth + static_cast<int>(m_dragRect.left - m_dragStart.left));
        PlaceChildren();
        Invalidate();
        return true;
    case WM_CAPTURECHANGED:
        if (m_bTracking)
            DrawDragGhost(m_dragRect, nullptr); // erased
        m_bTracking = false;
        return false;
    default:
        return false;
    }
}

void CVQPropertyExplorer::DrawDragGhost(const CRect& now, const CRect* before) {
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr)
        return;
    // A frame of 4 pixels, inverted: drawn twice at the same place it is gone.
    const auto frame = [screen](const CRect& r) {
        constexpr int border = 4;
        if (r.Width() <= 2 * border || r.Height() <= 2 * border) {
            ::PatBlt(screen, r.left, r.top, r.Width(), r.Height(), PATINVERT);
            return;
        }
        ::PatBlt(screen, r.left, r.top, r.Width(), border, PATINVERT);
        ::PatBlt(screen, r.left, r.bottom - border, r.Width(), border, PATINVERT);
        ::PatBlt(screen, r.left, r.top + border, border, r.Height() - 2 * border, PATINVERT);
        ::PatBlt(screen, r.right - border, r.top + border, border, r.Height() - 2 * border, PATINVERT);
    };
    if (before != nullptr)
        frame(*before);
    frame(now);
    ::ReleaseDC(nullptr, screen);
}

LRESULT CVQPropertyExplorer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KICKIDLE:
        // Idle work goes on while a modal loop runs in the bar.
        if (CWinApp* app = AfxGetApp())
            app->OnIdle(0);
        return 0;
    case msg_ignored:
    case WM_SETCURSOR:
        // The one is let pass; and the cursor chosen on the last mouse move stays.
        return 0;
    case WM_CONTEXTMENU:
        // The bar offers no menu of its own; the list of pages has the forms' menus.
        if (CFormsExplorer* forms = GetFormsExplorer();
            forms != nullptr && wParam == reinterpret_cast<WPARAM>(forms->GetTree().GetSafeHwnd()))
            return forms->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case msg_update_context_toolbar:
        UpdateContextToolbar(true);
        return 1;
    case WM_SETFOCUS:
        // The pages' answers whether they may be left move the focus: those moves are not followed.
        if (!m_bCheckingPages)
            FocusActivePage();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == ID_EDIT_PAGE_TYPE && lParam == 0) {
            OnEditPageType();
            return 0;
        }
        // The list of pages tells the forms of the user's choice.
        if (CFormsExplorer* forms = GetFormsExplorer();
            forms != nullptr && lParam != 0 &&
            lParam == reinterpret_cast<LPARAM>(forms->GetTree().GetSafeHwnd()))
            return forms->SendMessage(WM_COMMAND, wParam, lParam);
        break;
    case WM_LBUTTONDOWN: {
        // Ctrl+click goes forward through the history, Ctrl+Shift+click back; the splitter comes first.
        // A plain click elsewhere does nothing, but on the bar's grip, which drags the bar.
        const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (GetSplitterRect().PtInRect(at))
            break;
        if ((wParam & MK_CONTROL) != 0) {
            m_server.SetData((wParam & MK_SHIFT) != 0 ? data_go_back : data_go_forward, variant(1L));
            return 0;
        }
        if (!IsDragArea(at))
            return 0;
        break;
    }
    default:
        break;
    }
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_TOGGLE_TREE && lParam == 0) {
                OnToggleTree();
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (OnSplitterMouse(message, wParam, lParam))
                return 0;
            break;
        case WM_PAINT: {
            const LRESULT done = CVQBar::WindowProc(message, wParam, lParam);
            PaintSplitter();
            return done;
        }
        default:
            break;
        }
    }
    return CVQBar::WindowProc(message, wParam, lParam);
}

void CVQPropertyExplorer::OnSize(UINT nType, int cx, int cy) {
    CVQBar::OnSize(nType, cx, cy);
    PlaceChildren();
}

void CVQPropertyExplorer::OnInit(int, int) {
    if (m_bInitialised)
        return;
    m_bInitialised = TRUE;
    // A project being opened holds its interface locked while its windows take their first update: the
    // interface refresh that follows fills the explorer then, once.
    const auto* document = dynamic_cast<const CRureVevDoc*>(m_pDocument);
    if (document == nullptr || !document->IsInterfaceLocked())
        FillTree();
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->OnUpdateFrameTitle(TRUE);
}

void CVQPropertyExplorer::AttachItemTree() {
    if (m_treeControl.GetSafeHwnd() == nullptr)
        return;
    auto* project_doc = dynamic_cast<CRureVevDoc*>(m_pDocument);
    qItem* root = project_doc != nullptr ? project_doc->GetProjectItem() : nullptr;
    CSuperDocPort* port = GetDocPort();
    if (port == nullptr || port->GetRootItem() != root) {
        ReleaseDocPort();
        port = RequestDocPort(root);
        if (port == nullptr)
            return;
    }
    if (m_treeFactory->GetDocPort() != port)
        m_treeFactory->SetDocPort(port);
    m_treeFactory->OnDocPortChange(true, nullptr);
    m_treeGrid->RereadRows(-1, 1, 1);
}

CSuperDocPort* CVQPropertyExplorer::GetDocPort() const noexcept {
    return m_docPort != 0 ? dynamic_cast<CSuperDocPort*>(CFitFace::from_fit_handle(m_docPort)) : nullptr;
}

CSuperDocPort* CVQPropertyExplorer::RequestDocPort(qItem* root) {
    // The project on top, its own items open below it.
    CSuperDocPort* port = nullptr;
    m_bOwnDocPort = true;
    if (auto* project = dynamic_cast<CRureVevDoc*>(m_pDocument)) {
        View_port_request request;
        request.root_item = root;
        request.show_root = true;
        request.expand_level = 1;
        const kernel::script::Value value = project->CreateViewPort(request);
        port = dynamic_cast<CSuperDocPort*>(kernel::binding::object_doc_port(value.object()));
        // A registered port handed out again stays its maker's.
        const std::vector<CVQDocPort*> registered = project->GetDocPorts();
        m_bOwnDocPort = std::find(registered.begin(), registered.end(), port) == registered.end();
    } else {
        port = new CSuperDocPort(m_pDocument);
        port->SetRootItem(root, true);
        port->SetExpandLevel(1);
    }
    m_docPort = port != nullptr ? port->get_fit_handle() : 0;
    return port;
}

void CVQPropertyExplorer::ReleaseDocPort() {
    CSuperDocPort* port = GetDocPort();
    if (m_treeFactory != nullptr && port != nullptr && m_treeFactory->GetDocPort() == port)
        m_treeFactory->SetDocPort(nullptr);
    if (m_bOwnDocPort)
        delete port;
    m_docPort = 0;
    m_bOwnDocPort = false;
}

void CVQPropertyExplorer::ExploreItem(int nMode, qItem* pItem, int nFlags) {
    // The item on show is not explored again, unless the interface mode asks for every exploration.
    if ((GetUIMode() & 2) == 0 && pItem == GetExploredItem())
        return;
    // The user stays on a page that may not be left.
    if (!CanLeavePages())
        return;
    const bool added =
        nMode == explore_step && pItem != nullptr && m_history.Visit(pItem, GetActivePageId(), false);
    // What is typed in the pages reaches the kernel before they show another item.
    flush_all_edited_data(8);
    qItem* const previous = GetExploredItem();
    m_server.SetServerItem(pItem);
    for (const auto& page : m_pages)
        page->SetSinglePageServer(pItem);
    m_strCaption = pItem != nullptr && pItem->get_type() != nullptr
                       ? CString(pItem->get_type()->GetName().c_str())
                       : CString();
    UpdateContextToolbar(true);
    // The pages show the new item: every client of the explorer refreshes.
    m_server.refresh_clients(-1, &m_server);
    FocusActivePage();
    if ((nFlags & explore_invalidate_pages) != 0)
        if (CFormsExplorer* forms = GetFormsExplorer())
            forms->InvalidateBuiltPages();
    if (added)
        g_DesktopManager.OnItemExplored();
    LinkActivePageItem();
    if (GetExploredItem() == pItem && pItem != previous) {
        if (nMode >= explore_restart && pItem != nullptr)
            RestartHistory(pItem);
        UpdateFrameTitle();
    }
}

namespace {

// A run-time page that comes forward makes the explorer of the active project window link the item of
// its active page.
struct Install_page_activated_hook {
    Install_page_activated_hook() {
        CDynPropertyPage::SetActivatedHook([](CDynPropertyPage&) {
            auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
            auto* child = main != nullptr && main->GetSafeHwnd() != nullptr
                              ? dynamic_cast<CRureVevChildFrame*>(main->MDIGetActive())
                              : nullptr;
            if (CVQPropertyExplorer* explorer = child != nullptr ? child->GetExplorer() : nullptr)
                explorer->LinkActivePageItem();
        });
    }
} install_page_activated_hook;

} // namespace

void CVQPropertyExplorer::RestartHistory(qItem* pItem) {
    m_history.Clear();
    if (pItem != nullptr)
        m_history.Visit(pItem, GetActivePageId(), true);
}

bool CVQPropertyExplorer::LinkActivePageItem() {
    kernel::script::Value value;
    auto* document = dynamic_cast<CRureVevDoc*>(m_pDocument);
    if (document == nullptr || !get_active_page_info(document, 1, value))
        return false;
    qItem* item = value.object() != nullptr ? kernel::binding::object_item(value.object()) : nullptr;
    auto* communicator = dynamic_cast<CFitServer*>(CVQDocItem::GetItemCommunicator(item));
    if (communicator == nullptr)
        return false;
    m_pageItemLink.link(communicator, 0, 0);
    return true;
}

void CVQPropertyExplorer::UpdateFrameTitle() {
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->OnUpdateFrameTitle(TRUE);
}

void CVQPropertyExplorer::OnItemShown(qItem* pItem, int nTreeIndex) {
    if (m_bNavigating || pItem == nullptr)
        return;
    // The pages show another item of their own accord (a row's item on its own page): the explorer is
    // linked to what they show.
    if (pItem != GetExploredItem()) {
        m_server.SetServerItem(pItem);
        for (const auto& page : m_pages)
            page->SetSinglePageServer(pItem);
        m_strCaption =
            pItem->get_type() != nullptr ? CString(pItem->get_type()->GetName().c_str()) : CString();
        LinkActivePageItem();
        UpdateFrameTitle();
    }
    const CHistory::CHistoryState* current = m_history.FindEntryById(m_history.GetCurrentEntryId());
    // Another page of the item on screen is no new step: the entry only remembers the page. The pages
    // show the item already, on the page the user chose: a held entry of it becomes the current one
    // without being shown again (which would put its old page back).
    if (current == nullptr || current->GetKernelItem() != pItem)
        m_history.Visit(pItem, current != nullptr ? current->page_id : 0, false);
    // The entry is shown again on the page the user leaves it on.
    m_history.SetCurrentEntryPage(nTreeIndex + 1);
    g_DesktopManager.OnItemExplored();
}

qItem* CVQPropertyExplorer::GoToHistoryEntry(long nId, bool bCountVisit) {
    if (!CanLeavePages())
        return nullptr;
    m_history.SetCurrentEntryPage(GetActivePageId());
    std::int64_t page = 0;
    qItem* item = m_history.GoToEntry(nId, page, bCountVisit);
    LandOn(item, page);
    return item;
}

qItem* CVQPropertyExplorer::GetHistoryEntryItem(long nId) {
    if (!CanLeavePages())
        return nullptr;
    const int index = m_history.FindEntryIndexById(nId);
    return index < 0 ? nullptr : m_history.GetEntryItem(index);
}

void CVQPropertyExplorer::Rebuild(BOOL bKeepPages) {
    if (m_bInitialised)
        FillTree();
    RefreshFromDocument(bKeepPages != FALSE);
}

void CVQPropertyExplorer::RefreshFromDocument(bool bKeepPages) {
    auto* document = dynamic_cast<CRureVevDoc*>(m_pDocument);
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        ShowItemTree(document != nullptr && document->IsViewTreeAvailble());
        if (document != nullptr && document->GetProjectItem() != nullptr)
            m_bTreeStateChosen = true;
    }
    if (!bKeepPages)
        if (CFormsExplorer* forms = GetFormsExplorer())
            forms->DeactualizePages();
    m_sensors->SensorSetExpression(
        sensor_context_toolbar, document != nullptr ? document->GetContextToolbarStateExpr() : std::string());
    m_sensors->SensorGetValue(sensor_context_toolbar); // read once, so that a change is heard
    if (const long id = CInfoBarCtrl::GetDocumentTemplate(m_pDocument); id != 0 && GetFormsExplorer())
        m_infoBar.ApplyTemplate(id);
    if (g_DesktopManager.IsEnabled()) {
        m_infoBar.SetForceVisible(true);
        if (m_pContextToolbar == nullptr)
            CreateContextToolbar();
    }
    UpdateContextToolbar(false);
    SetChildPosition(true);
}

long CVQPropertyExplorer::GetContextToolbarState() {
    const variant value = m_sensors->SensorGetValue(sensor_context_toolbar);
    if (value.GetType() == variant::vt_item && !value.IsFlagOn(variant::flag_invalid))
        return value.GetItem() != nullptr ? 1 : 0;
    return variant_whole_number(value);
}

void CVQPropertyExplorer::UpdateContextToolbar(bool bRelayout) {
    CContextToolbarWnd* toolbar = m_pContextToolbar.get();
    if (toolbar == nullptr || toolbar->GetSafeHwnd() == nullptr || !g_DesktopManager.IsEnabled())
        return;
    const long state = GetContextToolbarState();
    toolbar->SetActive(state != 0);
    if (CFormsExplorer* forms = GetFormsExplorer()) {
        // The pages' item: the forms ask the state through their gate, and lay the panes out again.
        forms->UpdateContextToolbar(bRelayout);
        return;
    }
    if (state != 0) {
        if ((toolbar->GetStyle() & WS_VISIBLE) == 0)
            toolbar->Rebuild(true, false);
        if (toolbar->GetButtonCount() > 0) {
            toolbar->ShowWindow(SW_SHOW);
        } else {
            toolbar->ShowWindow(SW_HIDE);
            toolbar->Clear();
        }
    } else {
        toolbar->ShowWindow(SW_HIDE);
        toolbar->Clear();
    }
    if (bRelayout)
        SetChildPosition(true);
}

void CVQPropertyExplorer::CreateContextToolbar() {
    if (m_pContextToolbar != nullptr || GetSafeHwnd() == nullptr)
        return;
    auto toolbar = std::make_unique<CContextToolbarWnd>();
    toolbar->SetStyleEx(CContextToolbarWnd::style_etched);
    toolbar->SetDocument(m_pDocument);
    if (!toolbar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, IDC_CONTEXT_TOOLBAR))
        return;
    ::ShowWindow(toolbar->GetSafeHwnd(), SW_HIDE);
    m_pContextToolbar = std::move(toolbar);
    // The operations of the item the pages show, else of the explored item.
    if (m_forms != nullptr)
        m_forms->SetContextToolbar(m_pContextToolbar.get());
    else
        m_pContextToolbar->link(&m_server, 0, 0);
    m_pContextToolbar->RefreshContent();
}

void CVQPropertyExplorer::ShowTree(BOOL bShow) {
    m_bTreeShown = bShow;
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CVQPropertyExplorer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_rootPath.size());
        for (const std::string& name : m_rootPath)
            ar << CString(name.c_str());
        return;
    }
    int count = 0;
    ar >> count;
    // A damaged count must not make us read on for ever; the names themselves are bounded by the file.
    if (count < 0 || count > 4096)
        AfxThrowArchiveException(CArchiveException::badIndex);
    std::vector<std::string> path;
    for (int i = 0; i < count; ++i) {
        CString name;
        ar >> name;
        path.emplace_back(static_cast<const char*>(name));
    }
    m_rootPath = std::move(path);
}

CVQExplorerPage& CVQPropertyExplorer::AddPage(const std::string& name) {
    return AddPage(std::make_unique<CVQExplorerPage>(name));
}

CVQExplorerPage& CVQPropertyExplorer::AddPage(std::unique_ptr<CVQExplorerPage> page) {
    m_pages.push_back(std::move(page));
    if (m_nActivePage < 0)
        m_nActivePage = 0;
    return *m_pages.back();
}

CVQExplorerPage* CVQPropertyExplorer::GetPage(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(nIndex)].get();
}

CVQExplorerPage* CVQPropertyExplorer::FindVisiblePage(const std::string& name) const {
    for (const auto& page : m_pages)
        if (page->IsVisible() && page->GetName() == name)
            return page.get();
    return nullptr;
}

std::vector<std::string> CVQPropertyExplorer::BuildTreeTexts() const {
    std::vector<std::string> texts;
    if (m_pDocument != nullptr)
        texts.push_back(static_cast<const char*>(m_pDocument->GetTitle()));
    for (const std::string& repository : qarta_archive::instance().repositories())
        texts.push_back("    " + std::filesystem::path(repository).filename().string());
    // The types the repositories brought; the kernel's own types and the storage of pages are no business
    // of the user.
    std::vector<std::string> types;
    for (qType* type : qEngine_resources::instance().get_types())
        if (type != nullptr && !type->is_collection_type() && type->origin() > 0 &&
            !kernel::ui_source::is_storage_type(type->get_type_code()))
            types.push_back(type->GetName());
    std::sort(types.begin(), types.end());
    for (const std::string& name : types)
        texts.push_back("        " + name);
    return texts;
}

CFormsExplorer* CVQPropertyExplorer::GetFormsExplorer() const {
    return m_forms != nullptr && m_forms->GetSafeHwnd() != nullptr ? m_forms.get() : nullptr;
}

void CVQPropertyExplorer::FillTree() {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // A project whose repository brings pages for it is shown in them; otherwise the plain list stays.
    auto* project_doc = dynamic_cast<CRureVevDoc*>(m_pDocument);
    qItem* project = project_doc != nullptr ? project_doc->GetProjectItem() : nullptr;
    const std::string type = project != nullptr && project->get_type() ? project->get_type()->GetName() : "";
    const auto pages = CUIStorage::instance().GetPageTemplates();
    const bool has_pages = std::any_of(pages.begin(), pages.end(), [&](const CPageTemplate& t) {
        return project != nullptr && (t.type_name.empty() || t.type_name == type);
    });
    if (has_pages) {
        if (m_forms == nullptr) {
            m_forms = std::make_unique<CFormsExplorer>(m_pDocument);
            m_forms->SetShownHandler([this](qItem* item, int tree_index) { OnItemShown(item, tree_index); });
            m_forms->SetContextToolbarGate([this] { return GetContextToolbarState() != 0; });
            m_forms->UseOwnerPanes(
                {&m_infoBar, this, [this] { CreateContextToolbar(); }, [this] { SetChildPosition(true); }});
            if (!m_forms->Create(this, GetInsideRect(), IDC_DOCUMENT_TREE + 1))
                m_forms.reset();
        }
        if (m_forms != nullptr) {
            // The pages want room beside the view.
            SetDockedSize(FALSE, CSize(std::max(static_cast<int>(GetDockedSize(FALSE).cx), 820), 0), TRUE);
            m_tree.ShowWindow(SW_HIDE);
            m_forms->ShowWindow(SW_SHOW);
            if (m_infoBar.GetSafeHwnd() != nullptr && (m_infoBar.GetStyle() & WS_VISIBLE) == 0) {
                m_infoBar.ShowWindow(SW_SHOW);
                if (const long id = CInfoBarCtrl::GetDocumentTemplate(m_pDocument))
                    m_infoBar.ApplyTemplate(id);
            }
            m_forms->SetContextToolbar(m_pContextToolbar.get());
            m_forms->SetProject(project);
            if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
                frame->RecalcLayout();
        }
    }
    m_tree.ResetContent();
    for (const std::string& text : BuildTreeTexts())
        m_tree.AddString(text.c_str());
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        // A project that gets its item after its window was made (a new one) takes the user's saved
        // choice now: the hidden tree it started with was no choice.
        if (!m_bTreeStateChosen && project != nullptr) {
            m_bShowItemTree = project_doc->IsViewTreeAvailble();
            m_bTreeStateChosen = true;
        }
        AttachItemTree();
        ShowItemTree(m_bShowItemTree);
    }
}
