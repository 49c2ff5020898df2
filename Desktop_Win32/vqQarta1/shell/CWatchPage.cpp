#include "shell/CWatchPage.h"

#include "forms/Page_collection.h"
#include "script_ide/CDebuggerWnd.h"
#include "shell/CMainFrame.h"
#include "vqkernel/script_interpreter.h"

IMPLEMENT_DYNAMIC(CWatchPage, CVQPropertyPage)

CWatchPage::CWatchPage(const std::string& variable, CVQSuperDoc* context, int /*unused*/)
    : CVQPropertyPage(IDD), m_context(context), m_grid(nullptr, context) {
    SetPageIdentifier(MakePageIdentifier(0, page_id));
    // The grid follows the page's size in both directions.
    SetDynCtrl(IDC_GRID, 0, 100, 0, 100, TRUE);
    if (variable.empty())
        return;
    {
        // The watched global exists from now on (an empty item when it is new); the machine's state is
        // put back as the commander goes.
        Qarta_vm_commander vm;
        vm.get_variable_ptr(variable, watch_access);
    }
    // The grid reads the variable's sheet at every idle pass from now on.
    m_grid.SetVariable(variable);
    m_bound = true;
}

CWatchPage::~CWatchPage() {
    // The grid ends an edit in progress and lets the variable go before the page's window goes.
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.DestroyWindow();
}

BOOL CWatchPage::OnInitDialog() {
    CVQPropertyPage::OnInitDialog();
    CSpreadsheetGrid::register_class();
    constexpr DWORD style =
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | 0x1000;
    static_assert(style == 0x52311000);
    m_grid.Create(CSpreadsheetGrid::window_class, "watch", style, initial_grid_rect, this, IDC_GRID);
    return FALSE;
}

void install_watch_pages() {
    CDebuggerWnd::SetToolTipsSetting(&button_tooltips_enabled);
    CDebuggerWnd::SetWatchPageMaker(
        [](const std::string& variable, CVQSuperDoc* doc) -> std::unique_ptr<CVQPage> {
            return std::make_unique<CWatchPage>(variable, doc, 0);
        });
}
