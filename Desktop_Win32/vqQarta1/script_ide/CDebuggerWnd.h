// The script debugger's window: a popup frame with the stopped script's source in a syntax-coloured
// view, the call stack, two watch sheets, the breakpoints list and a toolbar, and the private command
// loop that waits for the user's choice while a script stands at a break.
#pragma once

#include "mfc/afx_controls.h"
#include "mfc/afx_gdi.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "vqframe/CVQDlgBar.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqframe/CVQToolBar.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVQSuperDoc;
class Qvm_interpreter;
class Watch_variable_grid;
class CWatchFrameWnd;
class CWatchGrid;
class CVQPage;
class Call_stack_grid;
class CBreakpointsGrid;
class CBreakpointsPage;
class CFitBasicModuleBreakpointsServer;
class qItem;

// Set exactly while a debugger command loop runs: idle work must not run then.
extern int debugger_loop_active;

// Command ids of the window's menu and toolbar.
enum : UINT {
    ID_DBG_OUTPUT = 33094,
    ID_DBG_DISASSEMBLY_MENU = 33095,
    ID_DBG_WATCHES = 33098,
    ID_DBG_CALL_STACK = 33099,
    ID_DBG_KEEP_VISIBLE = 33100,
    ID_DBG_HIDE = 33101,
    ID_DBG_GO = 33104,
    ID_DBG_STEP_OVER = 33105,
    ID_DBG_STEP_INTO = 33106,
    ID_DBG_STEP_OUT = 33109,
    ID_DBG_BREAK = 33110,
    ID_DBG_SET_BREAKPOINT = 33111,
    ID_DBG_WATCHES2 = 33169,
    ID_DBG_MODULE_BOX = 33172,
    ID_DBG_DOCK_LEFT = 33177,
    ID_DBG_DOCK_BOTTOM = 33178,
    ID_DBG_BREAKPOINTS = 33186,
    ID_DBG_TOGGLE_DISASSEMBLY = 33200,
};

// The command code a message gives while the loop runs (1 over, 2 go, 3 into, 4 out, 5 F12, 6 break);
// 0 when the message is not a command. `end_break` is set for the codes that end the break first.
int debugger_command_for(const MSG& msg, bool shift, bool ctrl, bool* end_break);

// The debugger window's source control as the window drives it: a window that shows the window's own
// script editor through the window's syntax viewer. The program gives it the multi-line text control of
// the dialog controls (see CDebuggerWnd::SetSourceControlMaker).
class Debugger_source_control {
public:
    virtual ~Debugger_source_control() = default;
    // Off: the host supplies the editor and its viewer (and commits the text itself).
    virtual void SetOwnsEditor(bool on) = 0;
    // Kind 2, the debugger's: a committed edit runs the debugger's notification on the data server.
    virtual void SetServerNotifyMode(bool enabled, int kind) = 0;
    virtual void SetShowHeader(bool on) = 0;
    virtual void SetDocument(CVQSuperDoc* document) = 0;
    virtual BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) = 0;
    virtual HWND GetSourceHwnd() const = 0;
    // The text-edit message interface through which the viewer reaches the control's window.
    virtual CTextEditMsgInterface& GetMsgInterface() = 0;
};

// The source pane: a child window that shows a script editor through its syntax viewer, with the
// breakpoints and the execution line marked in a gutter. It shows its own pair, or the pair of a host
// whose viewer is attached to it (SetMsgInterface).
class Script_source_view : public CTextEditMsgInterface, public Debugger_source_control {
public:
    Script_source_view();
    ~Script_source_view() override;

    bool Create(HWND parent, int id, const RECT& rc);
    HWND hwnd() const { return m_hWnd; }
    CBasicEditor& editor() { return *m_pShownEditor; }
    CEditSyntaxViewer& viewer() { return *m_pShownViewer; }
    Ascii_editor* SetEditor(CEditViewer* viewer) override;

    // As the debugger window's source control.
    void SetOwnsEditor(bool) override {}
    void SetServerNotifyMode(bool, int) override {}
    void SetShowHeader(bool) override {}
    void SetDocument(CVQSuperDoc*) override {}
    BOOL CreateEditWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    HWND GetSourceHwnd() const override { return m_hWnd; }
    CTextEditMsgInterface& GetMsgInterface() override { return *this; }
    // Breakpoint marks come from here; null shows none.
    kernel::script::Script_debugger* hooks = nullptr;
    // Told after F9 switched a breakpoint.
    std::function<void()> breakpoints_changed;
    // Offered each key first (with Ctrl's state); answering true keeps it from the editor.
    std::function<bool(UINT key, bool ctrl)> key_hook;
    // Told after each key or character the editor took.
    std::function<void()> text_changed;

    // Window glue.
    void GetClientRect(RECT* rc) override;
    CDC* CreateDC() override;
    bool ReleaseDC(CDC* dc) override;
    void Invalidate(bool erase) override;
    HWND GetGlueWindow() const override { return m_hWnd; }
    static constexpr int gutter = 18;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void paint_gutter(HDC dc);
    // The editor's context menu at a screen point, or at the caret for (-1, -1); runs the command chosen.
    void show_context_menu(POINT at);

    HWND m_hWnd = nullptr;
    bool m_bSwallowChar = false;
    CEditSyntaxViewer m_viewer;
    CBasicEditor m_editor;
    CEditSyntaxViewer* m_pShownViewer = &m_viewer;
    CBasicEditor* m_pShownEditor = &m_editor;
};

// A watch sheet of the debugger window. Its docked size comes from the width the window had when it was
// made (maximized); shown smaller, a side sheet keeps to half the frame's width and a third of its height
// so that the source and the call stack stay in sight.
class CDebuggerWatchSheet : public CVQPropertySheet {
public:
    CDebuggerWatchSheet() : CVQPropertySheet(Multi_tab_ctrl_info{}, TRUE, TRUE) {}
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
};

// The window is a frame of the frame library with docking bars around the source, and also a data
// server of the kernel: a break asks it for request 1024 before it shows.
class CDebuggerWnd : public CVQMDIFrame, public CAbstractDebugViewer, public CFitServer {
    DECLARE_DYNAMIC(CDebuggerWnd)
public:
    CDebuggerWnd(CVQSuperDoc* doc, CBasicDebugger* debugger, Qvm_interpreter* interpreter);
    ~CDebuggerWnd() override;
    CDebuggerWnd(const CDebuggerWnd&) = delete;
    CDebuggerWnd& operator=(const CDebuggerWnd&) = delete;

    // Bar ids inside the frame.
    enum : UINT {
        IDW_CALL_STACK_BAR = AFX_IDW_CONTROLBAR_FIRST + 0x41,
        IDW_BREAKPOINTS_BAR,
        IDW_WATCH_SHEET,
        IDW_WATCH_SHEET2,
        IDW_OUTPUT_BAR,
    };
    enum : UINT { IDR_DEBUGGER_MENU = 311, IDR_DEBUGGER_TOOLBAR = 312, IDI_DEBUGGER = 314 };

    bool Create(DWORD style, const RECT& rc, HWND parent);
    HWND hwnd() const { return m_hWnd; }
    bool is_window() const { return m_hWnd && ::IsWindow(m_hWnd); }

    // The output sink the document writes the debugger's output to: it takes the text and four further
    // values and drops them (the window's diagnostic pane shows what the user types there).
    void TakeOutput(const vq_string& text, int a, int b, int c, int d) {
        (void)text;
        (void)a;
        (void)b;
        (void)c;
        (void)d;
    }

    void BeginBreak(int reason);
    // Hides the application's main window with what it shows (the children of its dock bars, of its
    // MDI client's windows and of the windows it owns, this one apart), or shows again what it hid.
    // The program never locks it for a break; unlocking after no lock does nothing.
    void LockAppWindow(bool lock);
    bool IsAppWindowLocked() const { return m_bLocked; }
    // Why Create failed, empty when it did not.
    const std::string& creation_error() const { return m_strError; }
    CFitBasicModuleBreakpointsServer* GetBreakpointsServer() const;

    // --- viewer side
    void SetDebugger(CBasicDebugger* debugger) override { m_pDebugger = debugger; }
    CBasicDebugger* GetDebugger() override { return m_pDebugger; }
    char* GetSourceText() override;
    void GetWorkspaceName(vq_string& out) override;
    int RunCommandLoop() override;
    void SetKernelValue(int value) override { m_nKernelValue = value; }
    int GetKernelValue() override { return m_nKernelValue; }
    void RefreshAfterStep() override;
    void SetExecutionLine(int line, bool show) override;
    void SetWorkspaceName(const vq_string& name) override;
    void LoadModuleSource(const vq_string&, const char*, int, int, int, int) override {}
    void ShowLine(int a, int b, int c) override;
    void SetTitle(const vq_string& title) override;
    void EndBreak() override;
    void RefreshBreakpoints() override;
    bool IsModified() override;
    void SetModuleCaption(const vq_string& name) override;
    bool SaveModuleSource(const vq_string& name) override;
    // The kernel item of a module by its name: "#INV_<type>" names the type's own item, any other
    // name a script module item (type 0x404002C1) of that name; null when there is none.
    static constexpr std::uint32_t module_item_type = 0x404002C1;
    static qItem* FindModuleItem(const vq_string& name);
    vq_string GetModuleCaption() override { return m_strModuleCaption; }
    void FlushSheetRefreshes() override;
    void NotifyPosition(const vq_string&, int, int) override {}
    void LoadText(const vq_string& text, const kernel::script::Value& item, const vq_string& input_code,
                  int module, const vq_string& workspace_name) override;

    // --- state the commands and tests read
    bool is_stopped() const { return m_bStopped; }
    bool keep_visible() const { return m_bKeepVisible; }
    // The source control (the maker's, or the window's own source view without one), with the window's
    // source viewer and source editor that it shows.
    Debugger_source_control& source_control() { return *m_pSourceControl; }
    HWND source_hwnd() const { return m_pSourceControl->GetSourceHwnd(); }
    CEditSyntaxViewer& source_viewer() { return m_sourceViewer; }
    CBasicEditor& source_editor() { return m_sourceEditor; }
    using Source_control_maker = std::function<std::unique_ptr<Debugger_source_control>()>;
    static void SetSourceControlMaker(Source_control_maker maker);
    Watch_variable_grid* watch(int sheet, int page) const;
    // What makes the watch sheets' pages in the program: a page that shows the named script variable of
    // the document. Windows made while one is set show their watches on its pages; without one each
    // watch is shown in a grid of the window's own on a page of its own.
    using Watch_page_maker =
        std::function<std::unique_ptr<CVQPage>(const std::string& variable, CVQSuperDoc* doc)>;
    static void SetWatchPageMaker(Watch_page_maker maker);
    // The application's tooltip setting that decides whether the toolbar of windows made from now on
    // shows tooltips (null: it does).
    static void SetToolTipsSetting(const bool* setting);
    // The page a watch sheet shows for a watch (the maker's or the window's own), null when none.
    CVQPage* watch_page(int sheet, int page) const;
    // What makes the call-stack bar's page in the program: a page over the "_call_stack" variable of the
    // document. Without one the call stack is shown in a grid of the window's own.
    using Call_stack_page_maker = std::function<std::unique_ptr<CVQPage>(CVQSuperDoc* doc)>;
    static void SetCallStackPageMaker(Call_stack_page_maker maker);
    // The window's own call-stack grid; null when the page maker's page shows the call stack.
    Call_stack_grid* call_stack() const { return m_pCallStack.get(); }
    CVQPage* call_stack_page() const { return m_pCallStackPage.get(); }
    CBreakpointsGrid* breakpoints() const;
    CBreakpointsPage* breakpoints_page() const { return m_pBreakpointsPage.get(); }
    // The window's bars, toolbar and menu.
    CVQToolBar& toolbar() { return m_wndToolBar; }
    CVQDlgBar& call_stack_bar() { return m_wndCallStackBar; }
    CVQDlgBar& breakpoints_bar() { return m_wndBreakpointsBar; }
    CVQDlgBar& output_bar() { return m_wndOutputBar; }
    CVQPropertySheet& watch_sheet(int sheet) { return sheet == 0 ? m_wndWatch1 : m_wndWatch2; }
    HWND module_box() const { return m_wndModuleBox.GetSafeHwnd(); }
    // The bar a toggle command shows or hides, null for other commands.
    CControlBar* bar_of(UINT command);
    bool pane_visible(UINT command);
    // Docked size of the watch sheets for the window's width.
    static SIZE watch_sheet_size(int client_width);
    // Runs a menu or toolbar command; false when the window has no handler for it.
    bool RunCommand(UINT id);
    bool is_command_enabled(UINT id) const;
    // Side bars docked left (true) or along the bottom by the last docking command.
    bool bars_left() const { return m_bBarsLeft; }
    // Whether the call-stack bar and both watch sheets are all docked, none floating, on the left edge,
    // or all along the bottom.
    bool AreSideBarsDockedLeft() const;
    bool AreSideBarsDockedBottom() const;
    // A message of a loop other than the command loop: through the application's PreTranslateMessage,
    // then translated and dispatched unless the application took it; true when it was taken.
    static bool PreTranslateAndDispatch(MSG& message);
    // The source control takes the room the bars leave, the frame keeping its size.
    void PlaceSourceControl() { place_source(); }
    // Only the source view, or only the breakpoints page, painted again.
    void RepaintSource() { invalidate_source(true); }
    void RepaintBreakpoints();
    // A second number the window keeps for its owner beside the kernel value.
    void SetSecondNumber(int value) { m_nSecondNumber = value; }
    int GetSecondNumber() const { return m_nSecondNumber; }
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Told each time the command loop starts waiting, the panes refreshed (status displays follow it).
    std::function<void()> break_shown;
    // Another of the debugger's windows (the context watch) that takes the mouse and typing while a
    // break waits, as the window itself does; null for none.
    void SetBreakInputWindow(HWND window) { m_hBreakInput = window; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window belongs to its manager (or its creator), never to itself.
    void PostNcDestroy() override {}

private:
    bool CreatePanes();
    bool CreateWatchSheet(CDebuggerWatchSheet& sheet, bool first);
    void toggle(CControlBar* bar);
    void dock_side_bars(DWORD edge);
    void toggle_disassembly();
    void place_source();
    void invalidate_source(bool erase);
    void show_module_line(int module, int line);
    // Whether the three side bars are docked, none floating, in the dock bar of that id.
    bool side_bars_docked_in(UINT dock_bar_id) const;

    CVQSuperDoc* m_pDocument;
    CBasicDebugger* m_pDebugger;
    Qvm_interpreter* m_pInterpreter;
    int m_nKernelValue = -1;
    int m_nSecondNumber = 0;
    CCreateContext m_context;
    std::unique_ptr<CMenu> m_pMenu;
    CVQToolBar m_wndToolBar;
    CVQDlgBar m_wndCallStackBar;
    CVQDlgBar m_wndBreakpointsBar;
    std::unique_ptr<CVQPage> m_pCallStackPage;
    CDebuggerWatchSheet m_wndWatch1;
    CDebuggerWatchSheet m_wndWatch2;
    std::unique_ptr<CBreakpointsPage> m_pBreakpointsPage;
    CVQDlgBar m_wndOutputBar;
    std::unique_ptr<CVQPage> m_pOutputPage;
    vq_string m_strModuleCaption;
    std::unique_ptr<Debugger_source_control> m_pSourceControl;
    CEditSyntaxViewer m_sourceViewer;
    CBasicEditor m_sourceEditor;
    bool m_bStopped = false;
    bool m_bKeepVisible = false;
    bool m_bWasVisible = true;
    int m_nBreakReason = 0;
    bool m_bLocked = false;
    // The windows LockAppWindow hid, with their visibility then.
    std::map<HWND, bool> m_hiddenWindows;
    bool m_bMainWasEnabled = true;
    bool m_bBarsLeft = true;
    int m_nPendingCommand = 0;
    CEdit m_wndModuleBox;
    // A second font the window keeps and never creates.
    CFont m_fontUnused;
    CFont m_font;
    std::unique_ptr<Call_stack_grid> m_pCallStack;
    std::unique_ptr<Watch_variable_grid> m_pWatch[2][3];
    // The sheets' pages (the sheets own them).
    CVQPage* m_pWatchPages[2][3] = {};
    HWND m_hBreakInput = nullptr;
    std::string m_strError; // why the window could not be built
};

// One per document: creates the debugger window on first use and shows it for a break.
class CDbgWndManager : public CAbstractDbgWndManager {
public:
    CDbgWndManager(CVQSuperDoc* doc, CBasicDebugger* debugger, Qvm_interpreter* interpreter);
    ~CDbgWndManager() override;

    // The data-server request a break runs on the window first.
    enum : long { break_request = 1024 };
    bool ActivateForBreak(int reason) override;
    int GetReserved() override { return 0; }
    int GetKernelNumber() override { return m_nKernelNumber; }
    bool GetKernelFlag() override { return m_bKernelFlag; }
    CAbstractDebugViewer* GetViewer() override;
    CDebuggerWnd* window() const { return m_pWindow.get(); }
    // Shows the debugger window outside a break (the window is made on first use); `how` is reserved
    // (-1). Answers 1, 0 when the window cannot be made.
    int Show(int how);

    // The context watch: a window of its own with a watch list of self, element, choice, Target and
    // UserInput where the script stands; it follows every stop.
    void ShowContextWatch(bool show);
    bool IsContextWatchShown() const { return m_bContextWatchShown; }
    // The window tells that the user closed it (it hides).
    void ContextWatchClosed() { m_bContextWatchShown = false; }
    HWND context_watch_window() const;
    CWatchFrameWnd* context_watch_frame() const { return m_pContextWatch.get(); }
    CWatchGrid* context_watch() const;
    // The machine the debugger follows.
    kernel::script::Script_machine* machine() const;

private:
    bool m_bContextWatchShown = false;
    std::unique_ptr<CWatchFrameWnd> m_pContextWatch;
    int m_nKernelNumber = 0;
    bool m_bKernelFlag = false;
    std::unique_ptr<CDebuggerWnd> m_pWindow;
    CVQSuperDoc* m_pDocument;
    CBasicDebugger* m_pDebugger;
    Qvm_interpreter* m_pInterpreter;
};
