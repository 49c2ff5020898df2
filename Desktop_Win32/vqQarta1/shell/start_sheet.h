// The start sheet: the modal window of pages offering the recent projects, a new project from a
// template, an existing project and an archive. It only collects the choice; the application reads which
// page was active last and what was selected there, and then creates or opens the document.
#pragma once

#include "controls/CExListBox.h"
#include "mfc/afx_controls.h"
#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQPage.h"
#include "vqutil/file_list.h"

#include <functional>
#include <string>

class CRecentFileList;

// Resource ids of the sheet (dialogs, controls and strings in start_sheet.rc).
enum : UINT {
    IDD_START_NEW_PAGE = 302,
    IDD_START_OPEN_PAGE = 303,
    IDD_START_RECENT_PAGE = 462,
    IDC_START_FILE_LIST = 122,
    IDC_START_RECENT_LIST = 1305,
    IDS_START_EMPTY_TEMPLATE = 2,
    IDS_START_BROWSE_TEMPLATES = 3,
    IDS_START_BROWSE_FILES = 4,
    IDS_REPOSITORY_FILTER = 5,
    IDS_TEMPLATE_FILTER = 6,
    IDS_START_NEW_TAB = 9,
    IDS_START_OPEN_TAB = 10,
    IDS_START_ARCHIVE_TAB = 11,
    IDS_START_RECENT_TAB = 38,
    IDS_START_OK = 62781,
    IDS_START_CANCEL = 62782,
};

// What a page's selection means besides an index into its entries.
enum : int {
    start_sheet_browse = -1,         // the browse entry, or nothing selected on the open pages
    start_sheet_empty_template = -2, // the empty-template entry, or nothing selected on the new page
};

// Page-set bits.
enum : int {
    start_page_new = 1,
    start_page_open_project = 2,
    start_page_open_archive = 4,
    start_page_recent = 8,
};

using File_entries = dynamic_array<CVQFileEntryInfo>;

namespace shell::detail {
// Appends {name, folder} of every non-empty name of the recent-file list, first to last. With
// strip_leading_separator a name starting with '/' or '\' loses that character.
void append_recent_entries(const CRecentFileList* list, File_entries& entries, bool strip_leading_separator);
// The text a list shows for entry i: its name, with its folder added when another entry has the same name
// (letter case ignored), so that equal names in different folders can be told apart.
std::string entry_display_text(const File_entries& entries, int index);
// Adds every entry to the list box with its index as item data.
void add_entries_to_list(CListBox& list, const File_entries& entries);
// The full path of an entry (folder joined with name); empty for an index out of range.
std::string entry_full_path(const File_entries& entries, int index);
} // namespace shell::detail

// Base of the three pages: a dialog with one list box of file entries.
class CStartSheetPage : public CVQPage {
    DECLARE_DYNAMIC(CStartSheetPage)
public:
    CStartSheetPage(UINT nIDTemplate, UINT nListId, int nInitialSelection);

    CListBox& GetList() noexcept { return *m_pList; }
    // Ends the sheet with 1 when an item is double-clicked.
    virtual void OnListDoubleClick();

    File_entries entries{2};
    int selection;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnDblClk();
    // Lets a derived page use its own list box class.
    void SetListControl(CListBox* pList) noexcept { m_pList = pList; }

    UINT m_nListId;

private:
    CListBox m_list;
    CListBox* m_pList;

    DECLARE_MESSAGE_MAP()
};

class CNewDocPage : public CStartSheetPage {
    DECLARE_DYNAMIC(CNewDocPage)
public:
    CNewDocPage(const char* pszFilter, const vq_string& folder, bool bWithEmptyTemplate);
    void OnOK() override;

    CString filter;
    CString folder;
    bool with_empty_template;

protected:
    BOOL OnInitDialog() override;
};

class COpenDocPage : public CStartSheetPage {
    DECLARE_DYNAMIC(COpenDocPage)
public:
    COpenDocPage(const char* pszFilter, const vq_string& folder, bool bWithRecentFiles);
    void OnOK() override;

    CString filter;
    CString folder;
    bool with_recent_files;

protected:
    BOOL OnInitDialog() override;
};

class OpenRecentProjectPage : public CStartSheetPage {
    DECLARE_DYNAMIC(OpenRecentProjectPage)
public:
    // The recent page's list: its tooltip names the full path of the entry an item shows.
    class CRecentProjectListBox : public CExListBox {
        DECLARE_DYNAMIC(CRecentProjectListBox)
    public:
        // The tip of list item nIndex: the full path of the entry the item shows (by its item data), cut
        // before any line feed and shortened to 79 characters keeping the file name; empty otherwise.
        CString GetItemTipText(int nIndex) const override;
        void SetEntries(const File_entries* pEntries) noexcept { m_pEntries = pEntries; }

    private:
        const File_entries* m_pEntries = nullptr;
    };

    OpenRecentProjectPage();
    void OnOK() override;
    // Ends the sheet, then turns the list's tips off: the choice is made.
    void OnListDoubleClick() override;
    CRecentProjectListBox& GetRecentList() noexcept { return m_recentList; }

protected:
    BOOL OnInitDialog() override;

private:
    CRecentProjectListBox m_recentList;

    DECLARE_MESSAGE_MAP()
};

class CStartSheet : public CModalSheet {
    DECLARE_DYNAMIC(CStartSheet)
public:
    // nPages: page-set bits of the pages to add; bWithEmptyTemplate offers the empty template.
    CStartSheet(const Multi_tab_ctrl_info& info, int nPages, bool bWithEmptyTemplate);
    ~CStartSheet() override;

    // Runs the sheet with the page of that bit in front (the first page for 0 or a page not added).
    INT_PTR DoModal(int nPageBit) override;
    void Hide();
    // The bit of the page that was active last; 0 when none.
    int GetLastActivatedPage() const;

    CNewDocPage& GetNewPage() noexcept { return m_newPage; }
    COpenDocPage& GetProjectPage() noexcept { return m_projectPage; }
    COpenDocPage& GetArchivePage() noexcept { return m_archivePage; }
    OpenRecentProjectPage& GetRecentPage() noexcept { return m_recentPage; }
    CStartSheetPage* GetPageOfBit(int nPageBit) noexcept;

    // Runs once, at the first idle moment after the sheet came up with its first page shown (the
    // unattended run uses it to draw the sheet and answer it).
    void SetFirstIdleAction(std::function<void(CStartSheet&)> action) {
        m_firstIdleAction = std::move(action);
    }
    // Ends the running sheet with its first choice: a new project, on the new page with nothing
    // selected there (no template).
    void TakeFirstChoice();

protected:
    afx_msg LRESULT OnSheetKickIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::function<void(CStartSheet&)> m_firstIdleAction;
    CNewDocPage m_newPage;
    COpenDocPage m_projectPage;
    COpenDocPage m_archivePage;
    OpenRecentProjectPage m_recentPage;
};
