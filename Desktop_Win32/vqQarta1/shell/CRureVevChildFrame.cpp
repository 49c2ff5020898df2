#include "shell/CRureVevChildFrame.h"

#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CFormsExplorer.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_window_number.h"
#include "qvm_os/app_state.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "shell/CDesktopManager.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/app_open.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>

namespace {
// The explorer's bar id inside the child frame.
constexpr UINT explorer_bar_id = 0xE8F1;
// The caption bar and its boxes, which frames placed by the desktops go without.
constexpr DWORD desktop_removed_styles = WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The system icon a project window shows when its project has none of its own.
constexpr UINT fallback_icon_id = 327;
// Kinds of WM_SETICON.
constexpr WPARAM icon_small = 0;
constexpr WPARAM icon_big = 1;

void put_word(CRureVevChildFrame::Placement_record& record, std::size_t index, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < 4; ++b)
        record[index * 4 + b] = static_cast<std::uint8_t>(u >> (8 * b));
}

std::int32_t get_word(const CRureVevChildFrame::Placement_record& record, std::size_t index) {
    std::uint32_t u = 0;
    for (std::size_t b = 0; b < 4; ++b)
        u |= static_cast<std::uint32_t>(record[index * 4 + b]) << (8 * b);
    return static_cast<std::int32_t>(u);
}
} // namespace

IMPLEMENT_DYNCREATE(CRureVevChildFrame, CVQDockingChildFrame)

BEGIN_MESSAGE_MAP(CRureVevChildFrame, CVQDockingChildFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
ON_WM_WINDOWPOSCHANGED()
ON_COMMAND(CVQPropertyExplorer::ID_TOGGLE_TREE, OnToggleItemTree)
ON_UPDATE_COMMAND_UI(CVQPropertyExplorer::ID_TOGGLE_TREE, OnUpdateToggleItemTree)
END_MESSAGE_MAP()

void CRureVevChildFrame::OnToggleItemTree() {
    if (m_pExplorer != nullptr && m_pExplorer->GetSafeHwnd() != nullptr)
        m_pExplorer->SendMessage(WM_COMMAND, CVQPropertyExplorer::ID_TOGGLE_TREE, 0);
}

void CRureVevChildFrame::OnUpdateToggleItemTree(CCmdUI* pCmdUI) {
    const bool has_tree =
        m_pExplorer != nullptr && m_pExplorer->GetItemTreeControl().GetSafeHwnd() != nullptr;
    pCmdUI->Enable(has_tree ? TRUE : FALSE);
    pCmdUI->SetCheck(has_tree && m_pExplorer->IsItemTreeShown() ? 1 : 0);
}

CRureVevChildFrame::CRureVevChildFrame() = default;

std::vector<HWND> CRureVevChildFrame::GetPanes() const {
    std::vector<HWND> panes;
    auto add = [&panes](HWND w) {
        if (w != nullptr && ::IsWindowVisible(w) && ::IsWindowEnabled(w))
            panes.push_back(w);
    };
    // The view without a sheet hands its focus to the explorer: it is no pane of its own.
    if (CRureVevView* view = FindRureVevView())
        if (const Spreadsheet_frame* sheet = view->GetActivitiesSheet())
            add(sheet->GetSafeHwnd());
    if (m_pExplorer != nullptr && m_pExplorer->GetSafeHwnd() != nullptr && m_pExplorer->IsWindowVisible()) {
        if (m_pExplorer->IsItemTreeShown())
            add(m_pExplorer->GetItemTreeControl().GetSafeHwnd());
        add(m_pExplorer->GetDocumentList().GetSafeHwnd());
        // The repository's pages stand instead of the list: their tree, then the page shown.
        if (CFormsExplorer* forms = m_pExplorer->GetFormsExplorer()) {
            add(forms->GetTree().GetSafeHwnd());
            if (CDynPropertyPage* page = forms->GetActivePage())
                add(page->GetSafeHwnd());
        }
    }
    return panes;
}

bool CRureVevChildFrame::FocusNextPane(bool bBackwards) {
    const std::vector<HWND> panes = GetPanes();
    if (panes.empty())
        return false;
    const HWND focus = ::GetFocus();
    const auto holder = std::find_if(panes.begin(), panes.end(), [focus](HWND pane) {
        return focus != nullptr && (focus == pane || ::IsChild(pane, focus));
    });
    const std::size_t count = panes.size();
    std::size_t next = 0;
    if (holder != panes.end()) {
        const auto at = static_cast<std::size_t>(holder - panes.begin());
        next = bBackwards ? (at + count - 1) % count : (at + 1) % count;
    } else if (bBackwards) {
        next = count - 1;
    }
    if (holder != panes.end() && panes[next] == *holder)
        return false;
    ::SetFocus(panes[next]);
    return true;
}

BOOL CRureVevChildFrame::PreTranslateMessage(MSG* pMsg) {
    // Ctrl+F6 goes on to the next window, Alt+F6 to the system; plain F6 stays inside this one.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F6 && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
        FocusNextPane(::GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    }
    return CVQDockingChildFrame::PreTranslateMessage(pMsg);
}

CRureVevChildFrame::~CRureVevChildFrame() {
    DestroyExplorer();
}

void CRureVevChildFrame::DeferActivation(BOOL bDefer) {
    m_bDeferActivation = bDefer;
    if (bDefer)
        m_nDeferredShowCmd = 0;
}

void CRureVevChildFrame::ApplyDeferredActivation() {
    ActivateFrame(m_nDeferredShowCmd);
}

void CRureVevChildFrame::ApplySavedPlacement() {
    if (m_bPlacementLoaded && !m_bPlacedByDesktops && GetSafeHwnd() != nullptr)
        SetWindowPlacement(&m_savedPlacement);
}

CRureVevView* CRureVevChildFrame::FindRureVevView() const {
    for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* view = dynamic_cast<CRureVevView*>(CWnd::FromHandlePermanent(child)))
            return view;
    return nullptr;
}

CFitServer* CRureVevChildFrame::GetExplorerDataServer() const {
    return m_pExplorer != nullptr ? &m_pExplorer->GetDataServer() : nullptr;
}

void CRureVevChildFrame::DestroyExplorer() {
    // Forgotten before it is deleted, so nothing reaches it while it goes.
    m_pExplorer.reset();
}

CString CRureVevChildFrame::GetTitle() const {
    auto* self = const_cast<CRureVevChildFrame*>(this);
    CDocument* doc = self->GetActiveDocument();
    CString title = doc != nullptr ? AfxFrameDocumentTitle(this, doc->GetTitle()) : CFrameWnd::GetTitle();
    if (m_pExplorer != nullptr) {
        const CString caption = m_pExplorer->GetCaption();
        const char* text = caption;
        if (text[std::strspn(text, " ")] != '\0') {
            title += " - ";
            title += caption;
        }
    }
    return title;
}

CRureVevChildFrame::Placement_record CRureVevChildFrame::EncodePlacement(const WINDOWPLACEMENT& wp) noexcept {
    Placement_record record{};
    const std::int32_t words[11] = {static_cast<std::int32_t>(placement_record_size),
                                    static_cast<std::int32_t>(wp.flags),
                                    static_cast<std::int32_t>(wp.showCmd),
                                    wp.ptMinPosition.x,
                                    wp.ptMinPosition.y,
                                    wp.ptMaxPosition.x,
                                    wp.ptMaxPosition.y,
                                    wp.rcNormalPosition.left,
                                    wp.rcNormalPosition.top,
                                    wp.rcNormalPosition.right,
                                    wp.rcNormalPosition.bottom};
    for (std::size_t i = 0; i < 11; ++i)
        put_word(record, i, words[i]);
    return record;
}

bool CRureVevChildFrame::DecodePlacement(const Placement_record& record, WINDOWPLACEMENT& wp) noexcept {
    if (get_word(record, 0) != static_cast<std::int32_t>(placement_record_size))
        return false;
    wp.length = placement_record_size;
    wp.flags = static_cast<UINT>(get_word(record, 1));
    wp.showCmd = static_cast<UINT>(get_word(record, 2));
    wp.ptMinPosition = {get_word(record, 3), get_word(record, 4)};
    wp.ptMaxPosition = {get_word(record, 5), get_word(record, 6)};
    wp.rcNormalPosition = {get_word(record, 7), get_word(record, 8), get_word(record, 9),
                           get_word(record, 10)};
    return true;
}

void CRureVevChildFrame::Serialize(CArchive& ar) {
    Placement_record record{};
    if (ar.IsStoring()) {
        WINDOWPLACEMENT wp{};
        wp.length = placement_record_size;
        if (GetSafeHwnd() != nullptr)
            GetWindowPlacement(&wp);
        record = EncodePlacement(wp);
        ar.Write(record.data(), static_cast<UINT>(record.size()));
        return;
    }
    if (ar.Read(record.data(), static_cast<UINT>(record.size())) != record.size())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // A record that is not a placement is read past, so the rest of the workspace still loads, but the
    // window is not moved by it.
    WINDOWPLACEMENT wp{};
    if (DecodePlacement(record, wp)) {
        m_savedPlacement = wp;
        m_bPlacementLoaded = TRUE;
    }
}

int CRureVevChildFrame::Evaluate(kernel::script::Value& result, const std::string& text) {
    if (m_pFrameDocument == nullptr)
        return 0;
    return m_pFrameDocument->NoncontextEvaluate(result, text) ? 1 : 0;
}

BOOL CRureVevChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CVQDockingChildFrame::PreCreateWindow(cs))
        return FALSE;
    if (g_DesktopManager.IsEnabled())
        cs.style &= ~desktop_removed_styles;
    m_bAddToTitle = (cs.style & FWS_ADDTOTITLE) != 0;
    return TRUE;
}

int CRureVevChildFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CVQDockingChildFrame::OnCreate(lpcs) == -1)
        return -1;

    CDocument* document = nullptr;
    // The MDI client hands over its own creation block; the frame's context rides in it.
    if (const auto* mcs =
            lpcs != nullptr ? static_cast<const MDICREATESTRUCTA*>(lpcs->lpCreateParams) : nullptr)
        if (const auto* context = reinterpret_cast<const CCreateContext*>(mcs->lParam))
            document = context->m_pCurrentDoc;
    if (document == nullptr) {
        void* out = nullptr;
        if (CFitServer::Get(0x10000, 0, nullptr, &out, 0) != 0)
            document = static_cast<CDocument*>(out);
    }
    m_pFrameDocument = dynamic_cast<CVQSuperDoc*>(document);

    // The first window of a project (its document has no active project view yet) fills the MDI client.
    const auto* project = dynamic_cast<const CRureVevDoc*>(document);
    if (g_DesktopManager.IsEnabled() || project == nullptr || project->GetActiveProjectView() == nullptr)
        ModifyStyle(0, WS_MAXIMIZE);

    if (CRureVevView* view = FindRureVevView())
        view->link(this, 0, 0);

    m_pExplorer = std::make_unique<CVQPropertyExplorer>(m_pFrameDocument);
    if (m_pExplorer->Create(this, "Property Explorer", explorer_bar_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT)) {
        m_pExplorer->EnableDocking(0xF000);
        m_pExplorer->EnableDockingView(FALSE);
        DockControlBar(m_pExplorer.get(), AFX_IDW_DOCKBAR_LEFT);
        m_pExplorer->ShowWindow(SW_SHOW);
        if (auto* dock = dynamic_cast<CVQDockBar*>(GetControlBar(AFX_IDW_DOCKBAR_LEFT))) {
            dock->ActualizeBars(0);
            dock->RecalcBarsLayout();
        }
        SetMultiDataServers(0, 2000000);
        link(&m_pExplorer->GetDataServer(), 0, 0);
    }
    return 0;
}

void CRureVevChildFrame::ActivateFrame(int nCmdShow) {
    OnUpdateFrameTitle(TRUE);
    if (m_bDeferActivation) {
        m_nDeferredShowCmd = nCmdShow;
        return;
    }
    // A frame made to fill the client shows so on its first showing.
    const bool fill_client = nCmdShow == SW_SHOWMAXIMIZED ||
                             (!m_bActivatedOnce && nCmdShow == -1 && (GetStyle() & WS_MAXIMIZE) != 0);
    m_bActivatedOnce = TRUE;
    CVQDockingChildFrame::ActivateFrame(fill_client ? SW_SHOW : nCmdShow);
    // The MDI client keeps the maximised child filling it as it changes size.
    if (fill_client)
        MDIMaximize();
}

void CRureVevChildFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CMDIFrameWnd* main = GetMDIFrame();
    if (main == nullptr || m_pExplorer == nullptr)
        return;
    main->OnUpdateFrameTitle(bAddToTitle);
    if (!m_bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    if (g_DesktopManager.IsEnabled()) {
        // Set only when it changes: every setting redraws the frame's menu bar.
        AfxSetWindowText(m_hWnd, "");
    } else if (bAddToTitle) {
        const CString title = GetTitle();
        CString now;
        GetWindowText(now);
        if (now != title)
            SetWindowText(title);
    }
    m_pExplorer->GetInfoBar()->RefreshText(true);
    // The project's own icon, else the system icon of the fallback id.
    const auto* project = dynamic_cast<const CRureVevDoc*>(GetActiveDocument());
    HICON icon = project != nullptr ? project->GetApplicationIcon() : nullptr;
    if (icon == nullptr)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a system icon is named by its resource number
        icon = ::LoadIconA(nullptr, MAKEINTRESOURCE(fallback_icon_id));
    SendMessage(WM_SETICON, icon_big, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, icon_small, reinterpret_cast<LPARAM>(icon));
    m_bTitleShown = TRUE;
}

void CRureVevChildFrame::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIFrameWnd* main = GetMDIFrame();
    if (main == nullptr || main->m_hWndMDIClient == nullptr)
        return;
    const HWND client = main->m_hWndMDIClient;
    HMENU menu = hMenuAlt;
    if (menu == nullptr && bActive)
        if (CDocument* doc = GetActiveDocument())
            menu = doc->GetDefaultMenu();
    if (menu == nullptr || !bActive) {
        menu = m_hMenuShared;
        if (menu == nullptr && bActive) {
            ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
            return;
        }
    }
    if (bActive && menu != nullptr) {
        ::SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                       reinterpret_cast<LPARAM>(main->GetWindowMenuPopup(menu)));
    } else if (!bActive && pActivateWnd == nullptr) {
        // The last child goes: the main frame's own menu, without a Window menu.
        ::SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(main->m_hMenuDefault), 0);
    } else {
        ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    }
    // A project's menu bar offers the model's operations of the item the user works on.
    if (bActive && main->GetSafeHwnd() != nullptr) {
        HMENU bar = ::GetMenu(main->GetSafeHwnd());
        if (bar != nullptr && find_operations_popup(bar) == nullptr) {
            add_operations_popup(bar);
            ::DrawMenuBar(main->GetSafeHwnd());
        }
    }
}

void CRureVevChildFrame::OnClose() {
    qarta_archive& archive = qarta_archive::instance();
    // A blank project's window closes as one read from a file does.
    auto* app = dynamic_cast<CRureVevApp*>(AfxGetApp());
    if (app != nullptr ? !shell::detail::project_in_kernel(*app)
                       : (archive.m_nDocumentState & qarta_archive::doc_loaded) == 0)
        return;
    if ((archive.m_nStartupFlags & qarta_archive::startup_kernel_started) == 0)
        global_app_state.set_state(Global_app_state::closing, true);
    // With desktops the desktop that shows this window decides what closing it means.
    if (g_DesktopManager.IsEnabled()) {
        g_DesktopManager.CloseItem(-1);
        return;
    }
    CloseFrame();
}

void CRureVevChildFrame::CloseFrame() {
    CDocument* document = GetActiveDocument();
    if (document == nullptr || !document->m_bAutoDelete) {
        DestroyWindow();
        return;
    }
    POSITION pos = document->GetFirstViewPosition();
    while (pos != nullptr) {
        CView* view = document->GetNextView(pos);
        if (view != nullptr && view->GetParentFrame() != this) {
            document->PreCloseFrame(this);
            DestroyWindow();
            return;
        }
    }
    // The last window of a project: the main window closes everything and starts the program again.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        main->PostMessage(WM_VQ_RESTART, 0, 0);
}

void CRureVevChildFrame::OnDestroy() {
    // The page in view lets go of its item before the windows go.
    if (m_pExplorer != nullptr)
        if (CVQExplorerPage* page = m_pExplorer->GetActivePage()) {
            page->SetSinglePageServer(nullptr);
            page->Deactivate();
        }
    CVQDockingChildFrame::OnDestroy();
}

LRESULT CRureVevChildFrame::OnWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the new placement
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (g_DesktopManager.IsEnabled()) {
        // Maximised under the desktops, the frame covers the client area with its borders outside it.
        CMDIFrameWnd* main = GetMDIFrame();
        if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && IsZoomed() && main != nullptr &&
            main->m_hWndMDIClient != nullptr) {
            RECT area{};
            ::GetClientRect(main->m_hWndMDIClient, &area);
            ::AdjustWindowRectEx(&area, GetStyle(), FALSE, GetExStyle());
            pos->x = area.left;
            pos->y = area.top;
            pos->cx = area.right - area.left;
            pos->cy = area.bottom - area.top;
        }
        return ::DefWindowProcA(m_hWnd, WM_WINDOWPOSCHANGING, wParam, lParam);
    }
    return Default();
}

void CRureVevChildFrame::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    CVQDockingChildFrame::OnWindowPosChanged(lpwndpos);
    if (m_bTitleShown)
        OnUpdateFrameTitle(TRUE);
}
