// The call-stack page of the script debugger's window: the sheet the script machine keeps in
// "_call_stack" (a call a row, innermost first), shown in a spreadsheet grid that fills the page.
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"
#include "vqframe/CVQPropertyPage.h"

class CVQSuperDoc;

class CCallStackPage : public CVQPropertyPage {
    DECLARE_DYNAMIC(CCallStackPage)
public:
    enum : UINT { IDD = 283, IDC_GRID = 1202 };
    static constexpr std::int32_t page_id = -28;
    static constexpr const char* variable = "_call_stack";
    // Where the grid window starts; from there it follows the page's size.
    static constexpr RECT initial_grid_rect{0, 0, 200, 300};
    // How the variable is looked up: created as an empty item when missing.
    static constexpr unsigned variable_access = 0x130000;

    explicit CCallStackPage(CVQSuperDoc* doc);
    ~CCallStackPage() override;

    BOOL OnInitDialog() override;
    // The grid follows the variable by itself: nothing to do after a step.
    void Refresh() {}

    CVQSuperDoc* GetDocument() const noexcept { return m_pDocument; }
    CSpreadsheetGrid& GetGrid() noexcept { return m_grid; }
    bool IsBound() const noexcept { return m_bBound; }

protected:
    // WM_CREATE answers 0 without the page base's creation handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CVQSuperDoc* m_pDocument;
    CSpreadsheetGrid m_grid;
    bool m_bBound = false;
};

// The debugger windows made from now on show their call stack on such a page.
void install_call_stack_page();
