#include "shell/CEntityPropertySheet.h"

#include "document/Bar_layout_record.h"
#include "document/CRureVevDoc.h"

#include "figura/ui_settings.h"
#include "forms/CEntityModalSheet.h"
#include "mfc/afx_app.h"
#include "mfc/afx_commctrl.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_resource.h"
#include "shell/CMainFrame.h"
#include "shell/CPageAutoHidePp.h"
#include "shell/Entity_sheet_page_holder.h"
#include "vqframe/CDockingInfo.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CEntityPropertySheet, CVQPropertySheet)

std::map<long, bool> CEntityPropertySheet::s_visibilityOverrides;
CPageCreator* CEntityPropertySheet::s_pPageCreator = nullptr;

namespace {

bool panel_mode() {
    return (GetUIMode() & 2) != 0;
}

// The first side of a docking style, in the order left, right, top, bottom; 0 for none.
DWORD first_side(DWORD style) {
    for (DWORD side :
         {DWORD(CBRS_ALIGN_LEFT), DWORD(CBRS_ALIGN_RIGHT), DWORD(CBRS_ALIGN_TOP), DWORD(CBRS_ALIGN_BOTTOM)})
        if ((style & side) != 0)
            return side;
    return 0;
}

CVQMDIFrame* main_frame() {
    return DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
}

qItem* find_item(const char* type_name, std::uint64_t id) {
    qType* type = qEngine_resources::instance().get_qtype(type_name);
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr || id == 0)
        return nullptr;
    return all->find_item([id](qItem* item) { return item->GetId() == id && !item->is_deleted(); });
}

User_page_info info_of(qItem* page) {
    User_page_info info;
    info.id = page->GetId();
    info.name = page->getQString("Name").c_str();
    info.caption = info.name;
    // A page instance bound to no toolbar key may be shown by any sheet.
    info.instances = page->getQLong("Key") == 0 ? -1 : 1;
    return info;
}

// Shared by every sheet's tab control: tabs move between entity property sheets.
class CEntityTabDragContext : public CTabDnDContext {
public:
    BOOL CanDrop(CFitDlgTabCtrl* pTarget) override {
        return pTarget != nullptr && DYNAMIC_DOWNCAST(CEntityPropertySheet, pTarget->GetParent()) != nullptr;
    }
    void Drop(const Tab_drag_info& info) override {
        if (auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, info.target->GetParent()))
            sheet->DropPage(info);
    }
};

CEntityTabDragContext entity_tab_drag_context;

// The text of the caption button's tooltip, loaded the first time it is needed.
const CString& tooltip_text() {
    static const CString text = [] {
        CString loaded;
        if (!AfxLoadString(63087, loaded))
            loaded = "Blooca proprita' barra strumenti";
        return loaded;
    }();
    return text;
}

} // namespace

CEntityPropertySheet* find_entity_property_sheet(CFrameWnd* pFrame, long key) {
    if (pFrame == nullptr)
        return nullptr;
    for (POSITION pos = pFrame->m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(pFrame->m_listControlBars.GetNext(pos));
        if (auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, bar);
            sheet != nullptr && sheet->GetKey() == key)
            return sheet;
    }
    return nullptr;
}

bool is_entity_property_sheet_bar(CWnd* pWnd) {
    auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, pWnd);
    if (sheet == nullptr || sheet->GetSafeHwnd() == nullptr)
        return false;
    const int id = ::GetDlgCtrlID(sheet->GetSafeHwnd());
    return id >= 60000 && id <= 60999;
}

bool GetUserPageInfo(std::uint64_t page_id, User_page_info& info) {
    qItem* page = find_item("s_PageInstance", page_id);
    if (page == nullptr)
        return false;
    info = info_of(page);
    return true;
}

std::vector<User_page_info> GetAllUserPages() {
    std::vector<User_page_info> pages;
    qType* type = qEngine_resources::instance().get_qtype("s_PageInstance");
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i)
        if (qItem* page = all->GetAt(i); page != nullptr && !page->is_deleted())
            pages.push_back(info_of(page));
    return pages;
}

std::uint32_t normalised_tab_options(std::uint32_t options) {
    if ((options & 0xC0) == 0)
        options |= 0xC0;
    if ((options & 0x0F) == 0)
        options |= 0x01;
    return options;
}

CEntityPropertySheet::CEntityPropertySheet(const Multi_tab_ctrl_info& info, CRureVevDoc* document,
                                           std::uint64_t item_id)
    : CVQPropertySheet(info, FALSE, FALSE, new CExtTabCtrl(info)), m_pDocument(document), m_nItemId(item_id) {
    CExtTabCtrl* tabs = GetExtTabCtrl();
    tabs->EnableTabDnD(TRUE);
    tabs->SetExternalDnDContext(&entity_tab_drag_context);
    tabs->SetDocument(document);
    // The sheets draw their tab row raised: the active tab's close box and the menu tab belong to it.
    tabs->SetTabStyle(tabs->GetTabStyle() | CExtTabCtrl::TAB_STYLE_RAISED);
    EnableToolTips(TRUE);
    if (panel_mode()) {
        m_hUser32 = ::LoadLibraryA("user32.dll");
        if (m_hUser32 != nullptr)
            m_pfnSetLayeredWindowAttributes = reinterpret_cast<Set_layered_attributes>(
                reinterpret_cast<void*>(::GetProcAddress(m_hUser32, "SetLayeredWindowAttributes")));
        if (m_pfnSetLayeredWindowAttributes != nullptr) {
            // The bar's window is not made yet: it starts layered and clear once it is.
            if (m_hWnd != nullptr) {
                ModifyStyleEx(0, WS_EX_LAYERED);
                m_pfnSetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_ALPHA);
            }
            m_fAlpha = 0.0F;
        }
    }
    if (s_pPageCreator == nullptr) {
        m_pPageHolder = std::make_unique<Entity_sheet_page_holder>(document);
        m_pFormsPageCreator = std::make_unique<Dynamic_page_creator>(*tabs);
        tabs->SetUIHolder(m_pPageHolder.get());
        tabs->SetPageCreatorFlag(page_creator_docked);
    }
    tabs->SetPageCreator(s_pPageCreator != nullptr ? s_pPageCreator : m_pFormsPageCreator.get());
}

CEntityPropertySheet::~CEntityPropertySheet() {
    if (m_hUser32 != nullptr)
        ::FreeLibrary(m_hUser32);
    // The tab control outlives this part of the sheet; it must not keep the creator that goes now.
    if (CExtTabCtrl* tabs = GetExtTabCtrl();
        tabs != nullptr && tabs->GetPageCreator() == m_pFormsPageCreator.get()) {
        tabs->SetPageCreator(nullptr);
        tabs->SetUIHolder(nullptr);
    }
}

BOOL CEntityPropertySheet::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    return CVQPropertySheet::Create(pParentWnd, lpszTitle, nID, dwStyle);
}

qItem* CEntityPropertySheet::GetToolbarItem() const {
    return m_pDocument != nullptr ? find_item("s_Toolbar", m_nItemId) : nullptr;
}

Bar_layout_record* CEntityPropertySheet::FindRecord() const {
    if (m_pDocument == nullptr)
        return nullptr;
    Bar_layout_records& records = m_pDocument->GetBarLayoutRecords();
    const auto it = std::find_if(records.begin(), records.end(),
                                 [this](const Bar_layout_record& r) { return r.id == m_nItemId; });
    return it != records.end() ? &*it : nullptr;
}

void CEntityPropertySheet::StoreRecord(const Bar_layout_record& record) {
    if (m_pDocument != nullptr)
        m_pDocument->UpdateBarLayoutRecord(record);
}

void CEntityPropertySheet::AddPagesFromRecord(const Bar_layout_record& record) {
    CExtTabCtrl* tabs = GetExtTabCtrl();
    tabs->SetCreateOnlyFromSet(TRUE);
    for (const Layout_pair& pair : record.pages) {
        User_page_info info;
        if (!GetUserPageInfo(pair.page_id, info))
            continue;
        if (info.instances <= 0)
            tabs->AddPermanent(info.id, info.name, info.caption);
        else
            tabs->AddEnabledPage(info.id);
    }
}

void CEntityPropertySheet::ReloadPagesFromRecord(int nPutFlag) {
    CExtTabCtrl* tabs = GetExtTabCtrl();
    const std::uint64_t active = tabs->GetActivePageId();
    tabs->ResetContent(0);
    if (const Bar_layout_record* record = FindRecord()) {
        AddPagesFromRecord(*record);
        m_bPagesPending = false;
        PutPages(active, nPutFlag);
    }
}

void CEntityPropertySheet::PutPagesWhenShown() {
    if (GetSafeHwnd() != nullptr && (GetStyle() & WS_VISIBLE) == 0) {
        m_bPagesPending = true;
        return;
    }
    m_bPagesPending = false;
    PutPages(0);
}

LRESULT CEntityPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCPAINT: // no non-client painting
    case WM_KILLFOCUS:
        return 0;
    case WM_ERASEBKGND: // the painting covers all of it
        return TRUE;
    case WM_LBUTTONUP:
        // Only the program's main frame lets its bars take the mouse.
        if (dynamic_cast<CMainFrame*>(AfxGetMainWnd()) == nullptr)
            return 0;
        break;
    default:
        break;
    }
    const LRESULT result = CVQPropertySheet::WindowProc(message, wParam, lParam);
    if (m_bPagesPending && message == WM_WINDOWPOSCHANGED && (GetStyle() & WS_VISIBLE) != 0) {
        m_bPagesPending = false;
        PutPages(0);
        ActualizeBar(0);
        ActualizeTabs();
    }
    return result;
}

void CEntityPropertySheet::RefreshPages(int nFlag) {
    if (CVQPage* page = m_pTabCtrl->GetActivePage(); page != nullptr && page->GetSafeHwnd() != nullptr)
        page->Invalidate();
    InvalidatePages(nFlag);
}

void CEntityPropertySheet::ReloadPageIcons() {
    for (int i = 0; i < m_pTabCtrl->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CEntitySheetPage*>(m_pTabCtrl->GetPage(i)))
            m_pTabCtrl->SetExtraPageIcon(page, page->GetPageIcon());
}

std::vector<User_page_info> CEntityPropertySheet::GetActivePageInfos() const {
    std::vector<User_page_info> pages;
    if (const Bar_layout_record* record = FindRecord())
        for (const Layout_pair& pair : record->pages)
            if (User_page_info info; GetUserPageInfo(pair.page_id, info))
                pages.push_back(info);
    return pages;
}

void CEntityPropertySheet::SetActivePageInfos(const std::vector<User_page_info>& pages) {
    const Bar_layout_record* held = FindRecord();
    if (held == nullptr)
        return;
    Bar_layout_record record = *held;
    record.pages.clear();
    for (const User_page_info& info : pages)
        record.pages.push_back(Layout_pair{info.id, 0});
    StoreRecord(record);
}

std::vector<User_page_info> CEntityPropertySheet::GetAvailablePageInfos() const {
    std::vector<User_page_info> pages;
    const Bar_layout_record* record = FindRecord();
    for (const User_page_info& info : GetAllUserPages()) {
        if (info.instances != -1 && !info.flagged)
            continue;
        const bool shown =
            record != nullptr && std::any_of(record->pages.begin(), record->pages.end(),
                                             [&](const Layout_pair& p) { return p.page_id == info.id; });
        if (!shown)
            pages.push_back(info);
    }
    return pages;
}

void CEntityPropertySheet::RemovePage(std::uint64_t page_id) {
    const Bar_layout_record* held = FindRecord();
    if (held == nullptr)
        return;
    Bar_layout_record record = *held;
    const int at = record.pages.index_if([page_id](const Layout_pair& p) { return p.page_id == page_id; });
    if (at < 0)
        return;
    record.pages.remove_at(at);
    StoreRecord(record);
    ReloadPagesFromRecord();
}

void CEntityPropertySheet::MovePage(int tab_index) {
    CExtTabCtrl* tabs = GetExtTabCtrl();
    const Bar_layout_record* held = FindRecord();
    const std::uint64_t moved = tabs->GetPageId(tab_index);
    if (held == nullptr || moved == 0)
        return;
    Bar_layout_record record = *held;
    const int from = record.pages.index_if([moved](const Layout_pair& p) { return p.page_id == moved; });
    if (from < 0)
        return;
    const Layout_pair pair = record.pages[from];
    record.pages.remove_at(from);
    int at = 0;
    if (tab_index > 0) {
        const std::uint64_t before = tabs->GetPageId(tab_index - 1);
        const int previous =
            record.pages.index_if([before](const Layout_pair& p) { return p.page_id == before; });
        at = previous >= 0 ? previous + 1 : record.pages.get_count();
    }
    record.pages.insert_at(pair, at);
    StoreRecord(record);
    ReloadPagesFromRecord();
}

void CEntityPropertySheet::OnTabMovedTo(int nIndex) {
    MovePage(nIndex);
}

void CEntityPropertySheet::DropPage(const Tab_drag_info& info) {
    if (info.source == nullptr || info.target == nullptr)
        return;
    const std::uint64_t page_id = info.source->GetPageId(info.source_index);
    if (page_id == 0)
        return;
    // The page shown at the drop point, before which the dragged one goes; none means the end.
    const std::uint64_t before = info.target->GetPageId(info.target_index);
    auto insert_before = [before](std::vector<User_page_info>& list, const User_page_info& page) {
        const auto at = std::find_if(list.begin(), list.end(),
                                     [before](const User_page_info& p) { return p.id == before; });
        list.insert(before != 0 ? at : list.end(), page);
    };
    if (info.source == info.target) {
        if (info.target_index == info.source_index || info.target_index == info.source_index + 1)
            return;
        std::vector<User_page_info> pages = GetActivePageInfos();
        const auto it = std::find_if(pages.begin(), pages.end(),
                                     [page_id](const User_page_info& p) { return p.id == page_id; });
        if (it == pages.end())
            return;
        const User_page_info page = *it;
        pages.erase(it);
        insert_before(pages, page);
        SetActivePageInfos(pages);
        ReloadPagesFromRecord();
        return;
    }
    const std::vector<User_page_info> available = GetAvailablePageInfos();
    const auto offered = std::find_if(available.begin(), available.end(),
                                      [page_id](const User_page_info& p) { return p.id == page_id; });
    if (offered != available.end()) {
        std::vector<User_page_info> pages = GetActivePageInfos();
        insert_before(pages, *offered);
        SetActivePageInfos(pages);
        ReloadPagesFromRecord();
    }
    if (auto* source = DYNAMIC_DOWNCAST(CEntityPropertySheet, info.source->GetParent()))
        source->RemovePage(page_id);
}

void CEntityPropertySheet::DeleteBar(BOOL bDeleteItem) {
    if (bDeleteItem && m_pDocument != nullptr) {
        if (qItem* item = GetToolbarItem())
            item->get_type()->GetQAllItemCollection()->DeleteElement(nullptr, item);
    }
    if (CVQMDIFrame* frame = main_frame(); frame != nullptr && frame->DeleteUserBar(this, TRUE))
        return; // the frame deleted the bar
    DestroyWindow();
}

void CEntityPropertySheet::get_button_icon_ids(UINT& nNormal, UINT& nPressed) const {
    nNormal = 385;
    nPressed = 386;
    if (!IsFloating() || IsPinned())
        return;
    if ((GetBarStyleEx() & VQBS_FLOATED_BY_USER) != 0) {
        nNormal = 404;
        nPressed = 403;
        return;
    }
    const DWORD style = GetDockingStyle();
    if ((style & CBRS_ALIGN_RIGHT) != 0) {
        nNormal = 393;
        nPressed = 392;
    } else if ((style & CBRS_ALIGN_LEFT) != 0) {
        nNormal = 391;
        nPressed = 402;
    } else if ((style & CBRS_ALIGN_TOP) != 0) {
        nNormal = 387;
        nPressed = 394;
    } else if ((style & CBRS_ALIGN_BOTTOM) != 0) {
        nNormal = 389;
        nPressed = 388;
    }
}

void CEntityPropertySheet::OnPrepareButtons() {
    m_buttons.clear();
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    CRect button(0, 3, 0, 19);
    if (IsGripperHorz()) {
        button.right = client.right - 3;
        button.left = button.right - 16;
    } else {
        button.left = client.right - 16;
        button.right = button.left + 14;
    }
    m_buttons.push_back(SCaptionButton{button, ID_CAPTION_BUTTON});
}

void CEntityPropertySheet::DrawButtons(CDC* pDC) {
    if (!panel_mode() || m_buttons.empty()) {
        CVQPropertySheet::DrawButtons(pDC);
        return;
    }
    UINT normal = 0, pressed = 0;
    get_button_icon_ids(normal, pressed);
    const UINT id = IsButtonPressed() ? pressed : normal;
    const LPCTSTR name = MAKEINTRESOURCE(id);
    const auto icon_kind = reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(mfc::rc::icon));
    HICON icon = ::LoadIcon(AfxFindResourceHandle(name, icon_kind), name);
    if (icon == nullptr) {
        CVQPropertySheet::DrawButtons(pDC); // a program without the icons still shows the button
        return;
    }
    const CRect& r = m_buttons.front().rect;
    ::DrawIconEx(pDC->GetSafeHdc(), r.left, r.top, icon, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

BOOL CEntityPropertySheet::IsGripperVisible() const {
    if (!panel_mode())
        return CVQPropertySheet::IsGripperVisible();
    if (IsFloating())
        return TRUE;
    if (IsThinGripper())
        return FALSE;
    if (m_pTabCtrl->GetFullActivePageMode() != 0)
        return TRUE;
    return (GetTabOptions() & 0x1) == 0;
}

BOOL CEntityPropertySheet::IsGripperHorz() const {
    return panel_mode() ? TRUE : CVQPropertySheet::IsGripperHorz();
}

COLORREF CEntityPropertySheet::GetBackgroudColor() const {
    if (IsThinGripper() && m_pTabCtrl->GetFullActivePageMode() != 0)
        return ::GetSysColor(COLOR_3DFACE);
    return CVQPropertySheet::GetBackgroudColor();
}

CRect CEntityPropertySheet::GetBarClientRect() const {
    CRect r = CVQPropertySheet::GetBarClientRect();
    if ((m_pTabCtrl->GetTabStyle() & 0x1) != 0)
        r.top -= 2;
    return r;
}

INT_PTR CEntityPropertySheet::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    if (m_buttons.empty() || !m_buttons.front().rect.PtInRect(point))
        return -1;
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = const_cast<char*>(static_cast<const char*>(tooltip_text()));
    }
    return 1;
}

void CEntityPropertySheet::EditProperties() {
    SaveLayoutRecord();
    CVQPropertySheet::EditProperties();
}

void CEntityPropertySheet::AddSetupPages(CModalSheet* pSheet) {
    if (m_nKey == MAIN_SHEET_KEY)
        pSheet->AddPage(new CPageAutoHidePp(GetExtTabCtrl(), m_pDocument),
                        resource_text_or(62845, "Auto hide"), TRUE, 0);
    auto* bar = new CBarPropPg;
    bar->SetSetupBar(this);
    pSheet->AddPage(bar, resource_text_or(62807, " Bar "), TRUE, 0);
}

void CEntityPropertySheet::OnAcceptNewSetup() {
    SaveLayoutRecord();
    m_pTabCtrl->ResetContent(0);
    if (const Bar_layout_record* held = FindRecord()) {
        const Bar_layout_record record = *held;
        ApplyLayoutRecord(record, nullptr, 0);
    }
    m_bPagesPending = false;
    PutPages(0);
}

void CEntityPropertySheet::ActualizeTabs() {
    CVQPropertySheet::ActualizeTabs();
    if (panel_mode())
        CVQBar::ActualizeBar(1);
}

BOOL CEntityPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    CExtTabCtrl* tabs = GetExtTabCtrl();
    if (lParam == 0 && id == ID_HIDE_PAGE) {
        // The page the tab control noted for its context menu.
        if (const std::uint64_t page = tabs->GetContextPageId(); page != 0)
            tabs->SetPageVisible(page, FALSE);
        return TRUE;
    }
    if (lParam == 0 && id == ID_PAGE_DEFINITION) {
        // The page type the active run-time page is built from, in the property explorer.
        auto* page = dynamic_cast<CEntitySheetPage*>(tabs->GetActivePage());
        if (page != nullptr && m_pDocument != nullptr)
            if (qItem* type = CUIStorage::FindTemplateItem(page->GetDialogId()))
                m_pDocument->ShowItemInExplorer(type);
        return TRUE;
    }
    return CVQPropertySheet::OnCommand(wParam, lParam);
}

void CEntityPropertySheet::SetPendingVisibility(long key, bool visible) {
    s_visibilityOverrides[key] = visible;
}

void CEntityPropertySheet::ClearVisibilityOverrides() {
    s_visibilityOverrides.clear();
}

void CEntityPropertySheet::ApplyLayoutRecord(const Bar_layout_record& record, CDockingInfo* pDockingInfo,
                                             int flags) {
    if (m_pDocument == nullptr)
        return;
    m_nKey = record.key;
    m_pStatistics = m_pDocument->GetToolbarStatistics(m_nKey, true);
    CExtTabCtrl* tabs = GetExtTabCtrl();
    tabs->SetStatistics(m_pStatistics);
    AddPagesFromRecord(record);
    CVQMDIFrame* frame = main_frame();
    const bool panels = panel_mode();

    bool visible = record.visible != 0;
    if (const auto it = s_visibilityOverrides.find(m_nKey); it != s_visibilityOverrides.end())
        visible = it->second;
    if ((flags & 1) != 0 && (record.toolbar_options & 0x100) == 0)
        visible = false;

    m_nSheetServerType = static_cast<int>(record.sheet_server_type);
    m_nToolbarOptions = record.toolbar_options;
    // The pages show the focused item (type 0) or a document item (type 1).
    DWORD tab_style = tabs->GetTabStyle();
    if (m_nSheetServerType == 0)
        tab_style = (tab_style | 0x8) & ~DWORD(0x4);
    else if (m_nSheetServerType == 1)
        tab_style = (tab_style | 0x4) & ~DWORD(0x8);
    tabs->SetTabStyle(tab_style);
    SetTabOptions(0, normalised_tab_options(record.tab_options));
    m_nFloatCaption = record.float_caption;

    if (record.docking_state == 0) {
        // Never placed by the user: a bar of the default size where the frame puts it. A bar in no dock
        // bar would otherwise lie over the frame's client area, docked nowhere.
        SetBarSizes(CSize(300, 200), CSize(300, 200), CSize(300, 200));
        if (frame != nullptr && !panels && m_pDockBar == nullptr && (m_dwDockStyle & CBRS_ALIGN_ANY) != 0) {
            // At the edge the bar was made for when it may dock there, else where the frame chooses.
            const DWORD edge = GetBarStyle() & m_dwDockStyle & CBRS_ALIGN_ANY;
            frame->DockControlBar(this, mfc::detail::dock_bar_id_for(edge));
        }
    } else {
        SetActivationKey(static_cast<signed char>(record.activation_key),
                         static_cast<BYTE>(record.activation_modifiers));
        const CSize horz(record.docked_sizes[0], record.docked_sizes[1]);
        const CSize vert(record.docked_sizes[2], record.docked_sizes[3]);
        const CSize floating(record.floating_size[0], record.floating_size[1]);
        SetBarSizes(floating, horz, vert);
        if (panels)
            SetLastFloatingSize(floating);
        SetDockedMaximum(CSize(record.docked_max_size[0], record.docked_max_size[1]));
        SetBarStyle(record.docking_state);

        const int position_in_row = record.dock_placement[0];
        if (!panels) {
            SetDockingStyle(record.docking_style);
        } else {
            const DWORD side = first_side(record.docking_style);
            if (side == 0) {
                // A panel the user floated: pinned or not as recorded, on no side.
                SetBarStyleEx(VQBS_FLOATED_BY_USER, TRUE, 0);
                SetPinned((record.docking_style & VQ_DOCK_PINNED) != 0);
                SetDockingStyle(0);
            } else {
                SetDockingStyle((record.docking_style & 1) | side);
            }
            SetDockArea(position_in_row == 1 || position_in_row == 2 ? position_in_row : 1);
        }
        // The record keeps the floating corner as top, left.
        SetAbsoluteFloatingPosition(CPoint(record.floating_position[1], record.floating_position[0]));
        m_rcLastDocking = CRect(record.dock_placement[3], record.dock_placement[4], record.dock_placement[5],
                                record.dock_placement[6]);

        if (frame != nullptr && panels) {
            if ((GetBarStyleEx() & VQBS_FLOATED_BY_USER) != 0) {
                if (visible)
                    frame->PanelFloat(this, IsPinned() ? 4 : 1);
            } else if ((GetDockingStyle() & 1) != 0) {
                if (visible)
                    frame->PanelFloat(this, 3);
            } else if (visible) {
                frame->PanelDock(this, GetDockingStyle(), GetDockArea());
            } else {
                frame->PanelHide(this);
            }
        } else if (frame != nullptr) {
            if ((record.docking_state & CBRS_FLOATING) != 0) {
                frame->FloatControlBar(this, GetAbsoluteFloatingPosition(), CBRS_ALIGN_TOP, TRUE);
            } else if ((record.docking_state & CBRS_ALIGN_ANY) != 0) {
                const bool across = (record.docking_state & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
                const CSize extent = across ? horz : vert;
                CRect rect(CPoint(record.dock_placement[3], record.dock_placement[4]), extent);
                const int dock_bar_id = record.dock_placement[1];
                const int row = record.dock_placement[2];
                SetDockArea(row == 1 || row == 2 ? row : 1);
                if (position_in_row == 1 || position_in_row == 2)
                    SetDockArea(position_in_row);
                // The record keeps the place in the frame's client coordinates.
                frame->ClientToScreen(&rect);
                if (pDockingInfo != nullptr && dock_bar_id != -1 && row != -1 && position_in_row != -1) {
                    // Docked with the other bars of the pass, in the order of their rows and places.
                    // A dock bar the frame does not have is taken as the one of the recorded edge.
                    const int dock_id =
                        mfc::detail::align_for_dock_bar_id(static_cast<UINT>(dock_bar_id)) != 0
                            ? dock_bar_id
                            : static_cast<int>(
                                  mfc::detail::dock_bar_id_for(record.docking_state & CBRS_ALIGN_ANY));
                    pDockingInfo->AddControlBar(this, dock_id, row, position_in_row, visible, &rect);
                } else if (dock_bar_id == -1 && row == -1 && position_in_row == -1) {
                    // No dock bar recorded: into the one of the edge the bar was docked at, where its
                    // rectangle lies.
                    frame->DockControlBar(
                        this, mfc::detail::dock_bar_id_for(record.docking_state & CBRS_ALIGN_ANY), &rect);
                }
                // Otherwise the bar stays where it is.
            }
        }
    }
    SetTitle(record.title.c_str());
    if (record.dock_placement[7] != 0)
        tabs->SetFullActivePageMode(record.dock_placement[7], TRUE);
    if (!panels && frame != nullptr)
        frame->ShowControlBar(this, visible, FALSE);
}

void CEntityPropertySheet::SaveLayoutRecord() {
    if (m_pDocument == nullptr)
        return;
    Bar_layout_records& records = m_pDocument->GetBarLayoutRecords();
    const auto held = std::find_if(records.begin(), records.end(),
                                   [this](const Bar_layout_record& r) { return r.id == m_nItemId; });
    if (held == records.end())
        return;
    Bar_layout_record record = *held;
    const bool panels = panel_mode();
    record.title = vq_string(static_cast<const char*>(GetTitle()));
    record.dock_placement[7] = m_pTabCtrl->GetFullActivePageMode();
    record.key = static_cast<std::int32_t>(m_nKey);
    record.id = m_nItemId;
    record.visible = (GetStyle() & WS_VISIBLE) != 0 ? 1 : 0;
    record.activation_key = static_cast<char>(GetActivationKey());
    record.activation_modifiers = GetActivationModifiers();
    CSize floating, horz, vert;
    GetBarSizes(floating, horz, vert);
    if (panels)
        floating = GetLastFloatingSize();
    record.docked_sizes[0] = horz.cx;
    record.docked_sizes[1] = horz.cy;
    record.docked_sizes[2] = vert.cx;
    record.docked_sizes[3] = vert.cy;
    record.floating_size[0] = floating.cx;
    record.floating_size[1] = floating.cy;
    record.docked_max_size[0] = GetDockedMaximum().cx;
    record.docked_max_size[1] = GetDockedMaximum().cy;
    record.float_caption = m_nFloatCaption;
    record.toolbar_options = m_nToolbarOptions;
    record.docking_state = GetBarStyle();
    record.floating_position[0] = GetAbsoluteFloatingPosition().y;
    record.floating_position[1] = GetAbsoluteFloatingPosition().x;
    int id = -1, row = -1, position = -1;
    if (!IsFloating() && m_pDockBar != nullptr) {
        id = ::GetDlgCtrlID(m_pDockBar->GetSafeHwnd());
        if (auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_pDockBar);
            dock != nullptr && !dock->GetBarPos(this, row, position))
            row = position = -1;
        if (panels)
            position = GetDockArea();
    }
    record.dock_placement[0] = position;
    record.dock_placement[1] = id;
    record.dock_placement[2] = row;
    record.tab_options = GetTabOptions();
    if (panels) {
        DWORD style = GetDockingStyle();
        if (IsPinned())
            style |= VQ_DOCK_PINNED;
        if (IsFloating() && (GetStyle() & WS_VISIBLE) != 0)
            style |= 1;
        record.docking_style = style;
    }
    // Where the bar was docked last, in the frame's client coordinates: where it stands while docked.
    if (!IsFloating() && m_pDockBar != nullptr && m_pDockSite != nullptr) {
        GetWindowRect(&m_rcLastDocking);
        m_pDockSite->ScreenToClient(&m_rcLastDocking);
    }
    const CRect& docked = m_rcLastDocking;
    record.dock_placement[3] = docked.left;
    record.dock_placement[4] = docked.top;
    record.dock_placement[5] = docked.right;
    record.dock_placement[6] = docked.bottom;
    m_pDocument->UpdateBarLayoutRecord(record);
}
