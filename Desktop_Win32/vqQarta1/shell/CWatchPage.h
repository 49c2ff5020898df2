// One page of the script debugger's watch window: the value of one script variable, named when the page
// is made, shown and edited in a spreadsheet grid that fills the page.
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"
#include "vqframe/CVQPropertyPage.h"

#include <string>

class CVQSuperDoc;

class CWatchPage : public CVQPropertyPage {
    DECLARE_DYNAMIC(CWatchPage)
public:
    enum : UINT { IDD = 268, IDC_GRID = 1302 };
    // The page's identifier within its sheet.
    static constexpr std::int32_t page_id = -25;
    // Where the grid window starts; from there it follows the page's size.
    static constexpr RECT initial_grid_rect{0, 0, 200, 300};
    // How the watched global is looked up: created as an empty item when missing.
    static constexpr unsigned watch_access = 0x130000;

    // The grid edits for the document (null allowed) and shows the global variable `variable`.
    CWatchPage(const std::string& variable, CVQSuperDoc* context, int unused = 0);
    ~CWatchPage() override;

    BOOL OnInitDialog() override;

    CVQSuperDoc* GetContext() const noexcept { return m_context; }
    CSpreadsheetGrid& GetGrid() noexcept { return m_grid; }
    const std::string& GetVariable() const noexcept { return m_grid.GetVariable(); }
    bool IsBound() const noexcept { return m_bound; }

protected:
    CVQSuperDoc* m_context;
    CSpreadsheetGrid m_grid;
    bool m_bound = false;
};

// The debugger windows made from now on show their watches on such pages.
void install_watch_pages();
