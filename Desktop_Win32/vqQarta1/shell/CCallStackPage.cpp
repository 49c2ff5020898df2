#include "shell/CCallStackPage.h"

#include "forms/Page_collection.h"
#include "script_ide/CDebuggerWnd.h"
#include "vqkernel/script_interpreter.h"

IMPLEMENT_DYNAMIC(CCallStackPage, CVQPropertyPage)

CCallStackPage::CCallStackPage(CVQSuperDoc* doc)
    : CVQPropertyPage(IDD), m_pDocument(doc), m_grid(nullptr, doc) {
    SetPageIdentifier(MakePageIdentifier(0, page_id));
    // The grid follows the page's size in both directions.
    SetDynCtrl(IDC_GRID, 0, 100, 0, 100, TRUE);
    {
        // The variable exists from now on (an empty item until the machine stops somewhere); the
        // machine's state is put back as the commander goes.
        Qarta_vm_commander vm;
        vm.get_variable_ptr(variable, variable_access);
        // The grid takes each sheet the machine puts there at its idle pass.
        m_grid.SetVariable(variable);
        m_bBound = true;
    }
}

CCallStackPage::~CCallStackPage() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.DestroyWindow();
}

BOOL CCallStackPage::OnInitDialog() {
    CVQPropertyPage::OnInitDialog();
    CSpreadsheetGrid::register_class();
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
    m_grid.Create(CSpreadsheetGrid::window_class, "watch", style, initial_grid_rect, this, IDC_GRID);
    return FALSE;
}

LRESULT CCallStackPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return 0;
    return CVQPropertyPage::WindowProc(message, wParam, lParam);
}

void install_call_stack_page() {
    CDebuggerWnd::SetCallStackPageMaker(
        [](CVQSuperDoc* doc) -> std::unique_ptr<CVQPage> { return std::make_unique<CCallStackPage>(doc); });
}
