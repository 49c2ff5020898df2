#include "shell/CRureVevView.h"

#include "document/CHistory.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "document/focus_items.h"
#include "document/uiFocus_activator.h"
#include "forms/CRaportPreviewCtrl.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "sheet_grids/Sheet_print_commands.h"
#include "sheet_grids/Sheet_text_export_commands.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/class_library.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef ID_FILE_PRINT
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#endif

namespace {
// The scheme written before the explorer's root path.
constexpr const char* root_path_prefix = "http:\\\\";
constexpr std::size_t test_block_size = 10 * 1024 * 1024;
// The explorer's width while the activities sheet shows beside it: two fifths of the project window,
// so that the sheet keeps most of the room, and never less than its pages need.
int explorer_width_beside_sheet(int window_width) {
    constexpr int pages_minimum = 360;
    return std::max(window_width * 2 / 5, pages_minimum);
}

// Blocks the test commands hold; growth as the framework's pointer arrays.
std::vector<std::unique_ptr<char[]>>& test_memory_blocks() {
    static std::vector<std::unique_ptr<char[]>> blocks;
    return blocks;
}

// The activator focuses no object.
void focus_nothing(vqdoc::uiFocus_activator& activator) {
    activator.focus_object(nullptr);
}

CRureVevView* as_view(CFitFace& target) {
    return dynamic_cast<CRureVevView*>(&target);
}

const class_description* register_view_methods() {
    class_description* description = g_pClassLibrary->register_command_class("CRureVevView", 2);
    using Method = int (CRureVevView::*)(Script_method_call&);
    const std::pair<const char*, Method> methods[] = {
        {"GetExplorerTree", &CRureVevView::GetExplorerTree}, {"SetActive", &CRureVevView::SetActive},
        {"GetActivePage", &CRureVevView::GetActivePage},     {"GetPage", &CRureVevView::GetPage},
        {"GetRootPath", &CRureVevView::GetRootPath},         {"SetRootPath", &CRureVevView::SetRootPath},
    };
    for (const auto& entry : methods)
        if (system_command* slot = description->register_system_command(entry.first, 0))
            *slot = [method = entry.second](CFitFace& target, Script_method_call& call) {
                CRureVevView* view = as_view(target);
                return view != nullptr ? (view->*method)(call) : Script_method_call::refused;
            };
    return description;
}

const class_description* const view_class_description = register_view_methods();
} // namespace

IMPLEMENT_DYNCREATE(CRureVevView, CVQView)

namespace {
// Posted to the view by its first update: the activities sheet is built when the view takes it.
constexpr UINT open_activities_sheet_message = WM_APP + 0x161;
} // namespace

BEGIN_MESSAGE_MAP(CRureVevView, CVQView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_CONTEXTMENU()
ON_UPDATE_COMMAND_UI(ID_VIEW_TREE, OnUpdateViewTree)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_EXPORT_TEXT, OnFileExportText)
ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_TEXT, OnUpdateFileExportText)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(ID_TEST_ALLOC_MEMORY, OnTestAllocMemory)
ON_COMMAND(ID_TEST_FREE_MEMORY, OnTestFreeMemory)
ON_MESSAGE(open_activities_sheet_message, OnOpenActivitiesSheet)
END_MESSAGE_MAP()

CRureVevView::CRureVevView() = default;

void CRureVevView::OnContextMenu(CWnd*, CPoint point) {
    auto* document = dynamic_cast<CRureVevDoc*>(GetDocument());
    if (document == nullptr)
        return;
    // From the keyboard the menu opens at the view's corner.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(0, 0);
        ClientToScreen(&point);
    }
    HMENU popup = ::CreatePopupMenu();
    Operation_menu& menu = program_operation_menu();
    menu.Fill(popup, document, nullptr, nullptr);
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(popup);
    if (id != 0)
        menu.Run(id);
}

CRureVevView::~CRureVevView() {
    ReleaseFrameLink();
}

const class_description* CRureVevView::GetClassDescription() {
    return view_class_description;
}

CRureVevChildFrame* CRureVevView::GetChildFrame() const {
    return dynamic_cast<CRureVevChildFrame*>(GetServer(0));
}

CVQPropertyExplorer* CRureVevView::GetExplorer() const {
    CRureVevChildFrame* frame = GetChildFrame();
    return frame != nullptr ? frame->GetExplorer() : nullptr;
}

CVQPropertyExplorer* property_explorer_of_window(CWnd* pWnd) {
    if (pWnd == nullptr)
        return nullptr;
    auto* frame = dynamic_cast<CRureVevChildFrame*>(pWnd->GetParentFrame());
    return frame != nullptr ? frame->GetExplorer() : nullptr;
}

CHistory* get_navigation_history() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    auto* doc = thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
    if (doc == nullptr)
        return nullptr;
    CVQPropertyExplorer* explorer = property_explorer_of_window(doc->GetActiveProjectView());
    return explorer != nullptr ? &explorer->GetHistory() : nullptr;
}

int CRureVevView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CVQView::OnCreate(lpcs) == -1)
        return -1;
    if (auto* frame = dynamic_cast<CRureVevChildFrame*>(GetParentFrame()))
        link(frame, 0, 0);
    else
        link(nullptr, 0, 0);
    return 0;
}

void CRureVevView::ReleaseFrameLink() {
    if (CRureVevChildFrame* frame = GetChildFrame()) {
        frame->DestroyExplorer();
        link(nullptr, 0, 0);
    }
}

void CRureVevView::OnDestroy() {
    if (m_pSheet) {
        m_pSheet->DestroyWindow();
        m_pSheet.reset();
    }
    ReleaseFrameLink();
    CVQView::OnDestroy();
}

BOOL CRureVevView::PreCreateWindow(CREATESTRUCT& cs) {
    return CView::PreCreateWindow(cs);
}

void CRureVevView::OnInitialUpdate() {
    if (CVQPropertyExplorer* explorer = GetExplorer())
        explorer->OnInit(0, 0);
    CVQView::OnInitialUpdate();
    // Collecting the activities for the sheet is the dearest part of showing a project. It waits for
    // the message loop, which takes posted messages before it paints; a run that only follows its
    // command line and quits never gets there and builds no sheet nobody would see.
    if (!m_bSheetRequested && GetSafeHwnd() != nullptr) {
        m_bSheetRequested = true;
        PostMessage(open_activities_sheet_message, 0, 0);
    }
}

LRESULT CRureVevView::OnOpenActivitiesSheet(WPARAM, LPARAM) {
    m_bSheetRequested = false;
    OpenActivitiesSheet();
    return 0;
}

void CRureVevView::OnFileExportText() {
    if (m_pSheet)
        run_export_text_command(*m_pSheet, m_hWnd);
}

void CRureVevView::OnUpdateFileExportText(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pSheet && m_pSheet->is_open());
}

void CRureVevView::OpenActivitiesSheet() {
    auto* document = dynamic_cast<CRureVevDoc*>(GetDocument());
    qItem* project = document != nullptr ? document->GetProjectItem() : nullptr;
    qCollection* activities = project != nullptr ? project->get_collection("Activities") : nullptr;
    if (activities == nullptr || GetSafeHwnd() == nullptr)
        return;
    if (!m_pSheet) {
        RECT client;
        GetClientRect(&client);
        auto sheet = std::make_unique<Spreadsheet_frame>();
        if (!sheet->CreateFrame(this, client, AFX_IDW_PANE_FIRST + 1))
            return;
        // The planner works on several activities at once: Ctrl+A, Shift and Ctrl with the keys and
        // clicks select rows to copy, fill or delete together.
        sheet->set_multi_select(true);
        m_pSheet = std::move(sheet);
        // The view took the focus while it had no sheet to hand it to, and gave it to the explorer's
        // bar, which handed it on to its active page: the keys go to the sheet now.
        const HWND focus = ::GetFocus();
        const CVQPropertyExplorer* explorer = GetExplorer();
        const HWND bar = explorer != nullptr ? explorer->GetSafeHwnd() : nullptr;
        if (focus != nullptr &&
            (focus == m_hWnd || (bar != nullptr && (focus == bar || ::IsChild(bar, focus)))))
            m_pSheet->SetFocus();
    }
    // A repository without the presentation leaves the view empty, as before.
    if (!m_pSheet->open(activities, "Activities")) {
        m_pSheet->DestroyWindow();
        m_pSheet.reset();
        return;
    }
    // The sheet takes the room beside the explorer that the pages would otherwise fill.
    if (CVQPropertyExplorer* explorer = GetExplorer();
        explorer != nullptr && explorer->GetSafeHwnd() != nullptr) {
        CFrameWnd* frame = GetParentFrame();
        CRect room;
        if (frame != nullptr && frame->GetSafeHwnd() != nullptr)
            frame->GetClientRect(&room);
        explorer->SetDockedSize(
            FALSE, CSize(explorer_width_beside_sheet(room.Width()) + explorer->GetTreeRoom(), 0), TRUE);
        if (frame != nullptr && frame->GetSafeHwnd() != nullptr)
            frame->RecalcLayout();
    }
}

void CRureVevView::OnSize(UINT nType, int cx, int cy) {
    CVQView::OnSize(nType, cx, cy);
    if (m_pSheet && m_pSheet->GetSafeHwnd() != nullptr)
        m_pSheet->MoveWindow(0, 0, cx, cy);
}

void CRureVevView::Serialize(CArchive& ar) {
    if (CRureVevChildFrame* frame = GetChildFrame())
        frame->Serialize(ar);
    if (CVQPropertyExplorer* explorer = GetExplorer())
        explorer->Serialize(ar);
}

int CRureVevView::GetLongData(long& out, long id) {
    CRureVevChildFrame* frame = GetChildFrame();
    CFitServer* server = frame != nullptr ? frame->GetExplorerDataServer() : nullptr;
    return server != nullptr ? server->GetLongData(out, id) : 0;
}

void CRureVevView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CVQView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    UpdateTopmostState();
}

void CRureVevView::OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) {
    CView::OnActivateFrame(nState, pFrameWnd);
    if (nState == WA_ACTIVE || nState == WA_CLICKACTIVE)
        if (CMainFrame* main = get_main_frame())
            main->SetActiveDocument(dynamic_cast<CRureVevDoc*>(GetDocument()), true);
}

void CRureVevView::OnDraw(CDC*) {}

void CRureVevView::OnPaint() {
    CPaintDC dc(this);
}

void CRureVevView::OnSetFocus(CWnd*) {
    Default();
    if (m_pSheet && m_pSheet->GetSafeHwnd() != nullptr) {
        m_pSheet->SetFocus();
        return;
    }
    if (CVQPropertyExplorer* explorer = GetExplorer();
        explorer != nullptr && explorer->GetSafeHwnd() != nullptr)
        explorer->SetFocus();
}

void CRureVevView::OnUpdateViewTree(CCmdUI* pCmdUI) {
    CVQPropertyExplorer* explorer = GetExplorer();
    pCmdUI->SetCheck(explorer != nullptr && explorer->GetTreeState() ? 1 : 0);
}

namespace {
// The PDF a printout proposes: the project's file name with the PDF extension, in its folder.
std::string print_file_proposal(CDocument* document) {
    const std::string path = document != nullptr ? static_cast<const char*>(document->GetPathName()) : "";
    if (path.empty())
        return "progetto.pdf";
    std::filesystem::path proposal(path);
    proposal.replace_extension(".pdf");
    return proposal.string();
}
} // namespace

void CRureVevView::OnFilePrint() {
    // A report preview with the keys prints its report; anything else prints the sheet.
    if (auto* preview = dynamic_cast<CRaportPreviewCtrl*>(CWnd::FromHandlePermanent(::GetFocus()))) {
        preview->Print();
        return;
    }
    PrintSheet([](Spreadsheet_frame& sheet, HWND page, HWND owner, const std::string& proposal) {
        run_print_command(sheet, page, owner, proposal);
    });
}

void CRureVevView::OnFilePrintPreview() {
    PrintSheet([](Spreadsheet_frame& sheet, HWND page, HWND owner, const std::string& proposal) {
        show_print_preview(sheet, page, owner, proposal);
    });
}

void CRureVevView::PrintSheet(const std::function<void(Spreadsheet_frame&, HWND page, HWND owner,
                                                       const std::string& proposal)>& print) {
    if (!m_pSheet) {
        ::MessageBoxA(GetSafeHwnd(), "Il progetto non mostra un foglio da stampare.", "Stampa",
                      MB_OK | MB_ICONSTOP);
        return;
    }
    CVQPropertyExplorer* explorer = GetExplorer();
    CWnd* frame = GetTopLevelFrame();
    print(*m_pSheet, explorer != nullptr ? explorer->GetSafeHwnd() : nullptr,
          frame != nullptr ? frame->GetSafeHwnd() : GetSafeHwnd(), print_file_proposal(GetDocument()));
}

void CRureVevView::OnTestAllocMemory() {
    test_memory_blocks().push_back(std::unique_ptr<char[]>(new char[test_block_size]));
}

void CRureVevView::OnTestFreeMemory() {
    test_memory_blocks().clear();
}

std::size_t CRureVevView::GetTestMemoryBlockCount() noexcept {
    return test_memory_blocks().size();
}

void CRureVevView::RebuildExplorer(BOOL bFlag) {
    if (CVQPropertyExplorer* explorer = GetExplorer())
        explorer->Rebuild(bFlag);
}

h_target* CRureVevView::GetFocusedPageServer() {
    return vqdoc::focus_activator.page_server_word();
}

h_target* CRureVevView::GetFocusTarget() {
    return vqdoc::focus_activator.target_word();
}

void CRureVevView::ResetFocusWords() {
    vqdoc::focus_activator.set_page_server_word(nullptr);
    vqdoc::focus_activator.set_target_word(nullptr);
}

void CRureVevView::UpdateTopmostState() {
    const BOOL on_top = IsFrameTopmost();
    if (on_top == m_bFrameOnTop)
        return;
    m_bFrameOnTop = on_top;
    CVQPropertyExplorer* explorer = GetExplorer();
    CVQExplorerPage* page = explorer != nullptr ? explorer->GetActivePage() : nullptr;
    vqdoc::uiFocus_activator& activator = vqdoc::focus_activator;
    if (on_top) {
        if (CMainFrame* main = get_main_frame())
            main->SetActiveDocument(dynamic_cast<CRureVevDoc*>(GetDocument()), true);
        if (page == nullptr)
            return;
        page->Activate();
        h_target* object = page->GetSinglePageServer();
        if (object != activator.page_server_word()) {
            activator.focus_after_delay(object);
            activator.set_page_server_word(object);
        }
        set_focus_target(activator, object);
        focus_nothing(activator);
        return;
    }
    if (page != nullptr)
        page->Deactivate();
    // The words go only while they are this frame's: the frame coming to the top may have learnt it
    // first, in its own activation, and keeps what it set.
    h_target* own = page != nullptr ? page->GetSinglePageServer() : nullptr;
    if (own != nullptr && activator.page_server_word() == own) {
        activator.focus_after_delay(nullptr);
        activator.set_page_server_word(nullptr);
    }
    if (own != nullptr && activator.target_word() == own)
        set_focus_target(activator, nullptr);
    focus_nothing(activator);
}

void CRureVevView::set_focus_target(vqdoc::uiFocus_activator& activator, h_target* object) {
    ::set_focus_target(activator, object);
}

// ---- Script methods.

int CRureVevView::GetExplorerTree(Script_method_call& call) {
    call.result_kind = Script_method_call::kind_result;
    call.result_object = this;
    return Script_method_call::ran;
}

int CRureVevView::SetActive(Script_method_call& call) {
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this, TRUE);
    call.result_kind = Script_method_call::kind_no_result;
    return Script_method_call::ran;
}

int CRureVevView::GetActivePage(Script_method_call& call) {
    void* page = nullptr;
    CallServer(CVQPropertyExplorer::call_active_page, 0, nullptr, &page, 0, 0, 0);
    call.result_kind = Script_method_call::kind_result;
    call.result_object = static_cast<CFitFace*>(page);
    return Script_method_call::ran;
}

int CRureVevView::GetPage(Script_method_call& call) {
    if (call.args.size() != 1 || call.args[0].GetType() != variant::vt_string)
        return Script_method_call::refused;
    const std::string name(call.args[0].GetString().c_str());
    void* page = nullptr;
    CallServer(CVQPropertyExplorer::call_find_visible_page, 0, const_cast<std::string*>(&name), &page, 0, 0,
               0);
    if (page == nullptr)
        return Script_method_call::refused;
    call.result_kind = Script_method_call::kind_result;
    call.result_object = static_cast<CFitFace*>(page);
    return Script_method_call::ran;
}

int CRureVevView::GetRootPath(Script_method_call& call) {
    std::string text;
    if (CVQPropertyExplorer* explorer = GetExplorer();
        explorer != nullptr && !explorer->GetRootPath().empty()) {
        text = root_path_prefix;
        for (std::size_t i = 0; i < explorer->GetRootPath().size(); ++i) {
            if (i > 0)
                text += '\\';
            text += explorer->GetRootPath()[i];
        }
    }
    // A result that holds a number, a date, a memory block or a time span takes the text in its type; one
    // of another type of its own raises the type error; any other takes the text.
    const variant path{vq_string(text.c_str())};
    switch (call.result.GetType()) {
    case variant::vt_number:
    case variant::vt_date:
    case variant::vt_memory:
    case variant::vt_span:
        call.result.AssignKeepType(path);
        break;
    case variant::vt_long:
    case variant::vt_bool:
        call.result._Throw(50);
    default:
        call.result.SetString(path.GetString());
        break;
    }
    call.result_kind = Script_method_call::kind_result;
    return Script_method_call::ran;
}

int CRureVevView::SetRootPath(Script_method_call& call) {
    // The root comes as a backslash-separated path of names; anything else leaves the tree without root.
    std::vector<std::string> path;
    if (call.args.size() == 1 && call.args[0].GetType() == variant::vt_string) {
        std::string text(call.args[0].GetString().c_str());
        if (text.rfind(root_path_prefix, 0) == 0)
            text.erase(0, std::string(root_path_prefix).size());
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\\', start), text.size());
            if (end > start)
                path.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    if (CVQPropertyExplorer* explorer = GetExplorer()) {
        explorer->SetRootPath(std::move(path));
        explorer->Rebuild(FALSE);
    }
    return Script_method_call::ran;
}
