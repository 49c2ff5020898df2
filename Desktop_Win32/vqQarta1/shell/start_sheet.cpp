#include "shell/start_sheet.h"

#include "desktop/status_bar.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "vqframe/CVQApp.h"

#include <strings.h>

using CRecentProjectListBox = OpenRecentProjectPage::CRecentProjectListBox;

namespace {

CString resource_text(UINT nID, const char* fallback) {
    CString text;
    if (!AfxLoadString(nID, text))
        text = fallback;
    return text;
}

void list_folder(const CString& filter, const CString& folder, File_entries& entries) {
    if (!folder.IsEmpty())
        VQFilesList(filter.str().c_str(), folder.str().c_str(), entries, 0);
}

void add_fixed(CListBox& list, UINT nID, const char* fallback, int data) {
    const int at = list.AddString(static_cast<LPCTSTR>(resource_text(nID, fallback)));
    if (at >= 0)
        list.SetItemData(at, static_cast<DWORD_PTR>(static_cast<INT_PTR>(data)));
}

// The item data of the list's current selection as the list reports it (LB_ERR with none).
int selected_data(const CListBox& list) {
    return static_cast<int>(static_cast<INT_PTR>(list.GetItemData(list.GetCurSel())));
}

const CRecentFileList* app_recent_list() {
    CWinApp* app = AfxGetApp();
    CVQApp* vq = dynamic_cast<CVQApp*>(app);
    return vq != nullptr ? vq->GetRecentFileList() : nullptr;
}

} // namespace

namespace shell::detail {

void append_recent_entries(const CRecentFileList* list, File_entries& entries, bool strip_leading_separator) {
    if (list == nullptr)
        return;
    for (int i = 0; i < list->GetSize(); ++i) {
        const CString& full = list->m_arrNames[i];
        if (full.IsEmpty())
            continue;
        CVQFileEntryInfo entry;
        entry.name = VQNameFromFullName(full.str().c_str());
        entry.folder = VQPatchFromFullName(full.str().c_str());
        if (strip_leading_separator && entry.name.GetLength() > 0 &&
            (entry.name.c_str()[0] == '/' || entry.name.c_str()[0] == '\\'))
            entry.name = vq_string(entry.name.c_str() + 1);
        entries.insert_at(entry);
    }
}

std::string entry_display_text(const File_entries& entries, int index) {
    if (index < 0 || index >= entries.get_count())
        return {};
    const CVQFileEntryInfo& entry = entries[index];
    for (int i = 0; i < entries.get_count(); ++i)
        if (i != index && ::strcasecmp(entries[i].name.c_str(), entry.name.c_str()) == 0)
            return entry.name.str() + "  (" + entry.folder.str() + ")";
    return entry.name.str();
}

void add_entries_to_list(CListBox& list, const File_entries& entries) {
    for (int i = 0; i < entries.get_count(); ++i) {
        const int at = list.AddString(entry_display_text(entries, i).c_str());
        if (at >= 0)
            list.SetItemData(at, static_cast<DWORD_PTR>(i));
    }
}

std::string entry_full_path(const File_entries& entries, int index) {
    if (index < 0 || index >= entries.get_count())
        return {};
    std::string folder = entries[index].folder.str();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + entries[index].name.str();
}

} // namespace shell::detail

// ---- Pages
// -------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStartSheetPage, CVQPage)

BEGIN_MESSAGE_MAP(CStartSheetPage, CVQPage)
ON_CONTROL(LBN_DBLCLK, IDC_START_FILE_LIST, OnDblClk)
ON_CONTROL(LBN_DBLCLK, IDC_START_RECENT_LIST, OnDblClk)
END_MESSAGE_MAP()

CStartSheetPage::CStartSheetPage(UINT nIDTemplate, UINT nListId, int nInitialSelection)
    : CVQPage(nIDTemplate), selection(nInitialSelection), m_nListId(nListId), m_pList(&m_list) {}

void CStartSheetPage::DoDataExchange(CDataExchange* pDX) {
    CVQPage::DoDataExchange(pDX);
    DDX_Control(pDX, static_cast<int>(m_nListId), *m_pList);
}

void CStartSheetPage::OnDblClk() {
    OnListDoubleClick();
}

void CStartSheetPage::OnListDoubleClick() {
    if (CModalSheet* sheet = GetModalSheet())
        sheet->EndModal(IDOK);
}

IMPLEMENT_DYNAMIC(CNewDocPage, CStartSheetPage)

CNewDocPage::CNewDocPage(const char* pszFilter, const vq_string& folderToList, bool bWithEmptyTemplate)
    : CStartSheetPage(IDD_START_NEW_PAGE, IDC_START_FILE_LIST, start_sheet_empty_template), filter(pszFilter),
      folder(folderToList.c_str()), with_empty_template(bWithEmptyTemplate) {}

BOOL CNewDocPage::OnInitDialog() {
    CStartSheetPage::OnInitDialog();
    CListBox& list = GetList();
    list.ResetContent();
    entries.remove_all();
    if (with_empty_template)
        add_fixed(list, IDS_START_EMPTY_TEMPLATE, "(Modello vuoto)", start_sheet_empty_template);
    add_fixed(list, IDS_START_BROWSE_TEMPLATES, "(Cerca altri modelli...)", start_sheet_browse);
    list_folder(filter, folder, entries);
    shell::detail::add_entries_to_list(list, entries);
    list.SetCurSel(0);
    return TRUE;
}

void CNewDocPage::OnOK() {
    CListBox& list = GetList();
    selection = list.GetSafeHwnd() != nullptr && list.GetCurSel() != LB_ERR ? selected_data(list)
                                                                            : start_sheet_empty_template;
    CStartSheetPage::OnOK();
}

IMPLEMENT_DYNAMIC(COpenDocPage, CStartSheetPage)

COpenDocPage::COpenDocPage(const char* pszFilter, const vq_string& folderToList, bool bWithRecentFiles)
    : CStartSheetPage(IDD_START_OPEN_PAGE, IDC_START_FILE_LIST, start_sheet_browse), filter(pszFilter),
      folder(folderToList.c_str()), with_recent_files(bWithRecentFiles) {}

BOOL COpenDocPage::OnInitDialog() {
    CStartSheetPage::OnInitDialog();
    CListBox& list = GetList();
    list.ResetContent();
    entries.remove_all();
    add_fixed(list, IDS_START_BROWSE_FILES, "(Altri Files...)", start_sheet_browse);
    if (with_recent_files)
        shell::detail::append_recent_entries(app_recent_list(), entries, false);
    list_folder(filter, folder, entries);
    shell::detail::add_entries_to_list(list, entries);
    list.SetCurSel(0);
    return TRUE;
}

void COpenDocPage::OnOK() {
    CListBox& list = GetList();
    selection = list.GetSafeHwnd() != nullptr ? selected_data(list) : start_sheet_browse;
    CStartSheetPage::OnOK();
}

IMPLEMENT_DYNAMIC(CRecentProjectListBox, CExListBox)

CString CRecentProjectListBox::GetItemTipText(int nIndex) const {
    if (m_pEntries == nullptr || GetSafeHwnd() == nullptr || nIndex < 0 || nIndex >= GetCount())
        return CString();
    const int entry = static_cast<int>(static_cast<INT_PTR>(GetItemData(nIndex)));
    std::string path = shell::detail::entry_full_path(*m_pEntries, entry);
    if (const auto lf = path.find('\n'); lf != std::string::npos)
        path.erase(lf);
    return CString(abbreviate_path(vq_string(path), 79, true).c_str());
}

IMPLEMENT_DYNAMIC(OpenRecentProjectPage, CStartSheetPage)

// Showing and hiding the page is the dialog's own business.
BEGIN_MESSAGE_MAP(OpenRecentProjectPage, CStartSheetPage)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

OpenRecentProjectPage::OpenRecentProjectPage()
    : CStartSheetPage(IDD_START_RECENT_PAGE, IDC_START_RECENT_LIST, start_sheet_browse) {
    SetListControl(&m_recentList);
    m_recentList.SetEntries(&entries);
}

BOOL OpenRecentProjectPage::OnInitDialog() {
    CStartSheetPage::OnInitDialog();
    // The list's tips appear at once and follow the pointer over the items.
    if (CWnd* main = AfxGetMainWnd())
        main->EnableTrackingToolTips(TRUE);
    CListBox& list = GetList();
    list.ResetContent();
    entries.remove_all();
    shell::detail::append_recent_entries(app_recent_list(), entries, true);
    shell::detail::add_entries_to_list(list, entries);
    list.SetCurSel(0);
    return TRUE;
}

void OpenRecentProjectPage::OnListDoubleClick() {
    CStartSheetPage::OnListDoubleClick();
    m_recentList.EnableToolTips(FALSE);
    m_recentList.EnableTrackingToolTips(FALSE);
}

void OpenRecentProjectPage::OnOK() {
    CListBox& list = GetList();
    selection = list.GetSafeHwnd() != nullptr ? selected_data(list) : start_sheet_browse;
    CStartSheetPage::OnOK();
}

// ---- The sheet
// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStartSheet, CModalSheet)

BEGIN_MESSAGE_MAP(CStartSheet, CModalSheet)
ON_MESSAGE(WM_KICKIDLE, OnSheetKickIdle)
END_MESSAGE_MAP()

CStartSheet::CStartSheet(const Multi_tab_ctrl_info& info, int nPages, bool bWithEmptyTemplate)
    : CModalSheet(info, "Vorel 11.1 MR2", static_cast<LPCTSTR>(resource_text(IDS_START_OK, "OK")),
                  static_cast<LPCTSTR>(resource_text(IDS_START_CANCEL, "Annulla")), ""),
      m_newPage("*.qvt", CVQApp::GetVQApp() ? CVQApp::GetVQApp()->GetDefaultTemplatePath() : vq_string(),
                bWithEmptyTemplate),
      m_projectPage("*.qvp", CVQApp::GetVQApp() ? CVQApp::GetVQApp()->GetDefaultProjectPath() : vq_string(),
                    false),
      m_archivePage(
          "*.qvr", CVQApp::GetVQApp() ? CVQApp::GetVQApp()->GetDefaultRepositoryPath() : vq_string(), false) {
    struct Added {
        int bit;
        UINT caption;
        const char* fallback;
        int number;
        CVQPage* page;
    };
    const Added pages[] = {
        {start_page_recent, IDS_START_RECENT_TAB, "", 357, &m_recentPage},
        {start_page_new, IDS_START_NEW_TAB, "Nuovo progetto", 356, &m_newPage},
        {start_page_open_project, IDS_START_OPEN_TAB, "Apri progetto", 357, &m_projectPage},
        {start_page_open_archive, IDS_START_ARCHIVE_TAB, "Apri archivio", 358, &m_archivePage},
    };
    for (const Added& p : pages)
        if (nPages & p.bit)
            m_pTabCtrl->AddPage(static_cast<LPCTSTR>(resource_text(p.caption, p.fallback)), p.number, 0,
                                p.page, FALSE, 0);
}

CStartSheet::~CStartSheet() {
    m_pTabCtrl->RemoveAllPages();
}

CStartSheetPage* CStartSheet::GetPageOfBit(int nPageBit) noexcept {
    switch (nPageBit) {
    case start_page_new:
        return &m_newPage;
    case start_page_open_project:
        return &m_projectPage;
    case start_page_open_archive:
        return &m_archivePage;
    case start_page_recent:
        return &m_recentPage;
    default:
        return nullptr;
    }
}

INT_PTR CStartSheet::DoModal(int nPageBit) {
    const CStartSheetPage* page = GetPageOfBit(nPageBit);
    const int index = page != nullptr ? m_pTabCtrl->FindPage(page) : -1;
    return CModalSheet::DoModal(index >= 0 ? index : 0);
}

void CStartSheet::Hide() {
    if (GetSafeHwnd() != nullptr)
        ShowWindow(SW_HIDE);
}

int CStartSheet::GetLastActivatedPage() const {
    const CVQPage* last = m_pTabCtrl->GetLastActivatedPage();
    if (last == nullptr)
        return 0;
    if (last == &m_newPage)
        return start_page_new;
    if (last == &m_projectPage)
        return start_page_open_project;
    if (last == &m_archivePage)
        return start_page_open_archive;
    if (last == &m_recentPage)
        return start_page_recent;
    return 0;
}

LRESULT CStartSheet::OnSheetKickIdle(WPARAM wParam, LPARAM lParam) {
    const LRESULT more = CModalSheet::OnKickIdle(wParam, lParam);
    if (m_firstIdleAction && IsRunning()) {
        // Taken out first: the action may end the sheet or run a nested loop.
        const auto action = std::move(m_firstIdleAction);
        m_firstIdleAction = nullptr;
        action(*this);
    }
    return more;
}

void CStartSheet::TakeFirstChoice() {
    if (!IsRunning())
        return;
    if (m_pTabCtrl->FindPage(&m_newPage) >= 0) {
        m_pTabCtrl->ActivatePage(&m_newPage);
        if (m_newPage.GetList().GetSafeHwnd() != nullptr)
            m_newPage.GetList().SetCurSel(-1);
    }
    EndModal(IDOK);
}
