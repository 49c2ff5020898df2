// The panes of the debugger window: a painted grid of rows under a header, the watch grids over the
// machine's watch variables (with changed values in red), the call stack, and the breakpoints server
// whose list is filled from the machine's breakpoint table.
#pragma once

#include "vqframe/CVQPropertyPage.h"
#include "win32/win32_user.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class Qvm_interpreter;
class variant;
class vq_string;

namespace kernel::script {
class Script_debugger;
class Script_machine;
class Script_namespace;
} // namespace kernel::script

// Rows are snapshots taken by refresh(): painting never reaches into the machine.
class Pane_grid {
public:
    struct Column {
        std::string title;
        int width;
    };

    Pane_grid() = default;
    virtual ~Pane_grid();
    Pane_grid(const Pane_grid&) = delete;
    Pane_grid& operator=(const Pane_grid&) = delete;

    bool Create(HWND parent, int id, const RECT& rc);
    HWND hwnd() const { return m_hWnd; }
    void Move(const RECT& rc);
    void Show(bool on);
    bool IsVisible() const;

    // Takes a new snapshot of the rows and repaints.
    virtual void refresh();
    int row_count() const { return static_cast<int>(m_rows.size()); }
    const std::vector<std::string>& row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    bool row_changed(int i) const {
        return i >= 0 && i < row_count() && m_changed[static_cast<std::size_t>(i)];
    }
    int focus_row() const { return m_nFocus; }
    void set_focus_row(int row);
    // The row under a client point; -1 on the header or below the rows.
    int row_at(int y) const;

    std::vector<Column> columns;
    // Rows whose value (second cell) differs from the last snapshot under the same name are red.
    bool track_changes = false;
    static constexpr int row_height = 17;

protected:
    virtual std::vector<std::vector<std::string>> take_rows() = 0;
    // A key the grid takes; true when consumed.
    virtual bool on_key(UINT) { return false; }
    virtual void on_double_click(int) {}
    virtual void on_click(int, int) {}
    void paint(HDC dc);

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

    std::vector<std::vector<std::string>> m_rows;
    std::vector<bool> m_changed;
    int m_nFocus = -1;
};

// A watch page: the value the machine keeps in a watch variable (_watch01 ... _watch11) as name and
// value rows (a sheet's rows by number and first cell); a value that differs from the last stop is
// painted red.
class Watch_variable_grid : public Pane_grid {
public:
    Watch_variable_grid(kernel::script::Script_machine& machine, std::string variable);
    const std::string& variable() const { return m_strVariable; }

protected:
    std::vector<std::vector<std::string>> take_rows() override;

private:
    kernel::script::Script_machine& m_machine;
    std::string m_strVariable;
};

// The call stack from "_call_stack", innermost call first, where the window has no page maker for it;
// a double click shows that call's line.
class Call_stack_grid : public Watch_variable_grid {
public:
    explicit Call_stack_grid(kernel::script::Script_machine& machine);
    std::function<void(const std::string& row)> show_row;

protected:
    std::vector<std::vector<std::string>> take_rows() override;
    void on_double_click(int row) override;
};

// The rows of the breakpoints list, read from the machine's breakpoint table; a data server of the kernel
// whose cells are the module (read-only), the line, the active flag and the condition.
class CFitBasicModuleBreakpointsServer : public CFitServer {
public:
    enum : int { data_module = 115000, data_line = 115300, data_active = 115301, data_condition = 115302 };
    static constexpr long long page_identifier = -33;

    CFitBasicModuleBreakpointsServer(kernel::script::Script_debugger* hooks,
                                     const kernel::script::Script_namespace* ns);
    Qvm_interpreter* GetInterpreter() const { return m_pInterpreter; }
    void SetInterpreter(Qvm_interpreter* interpreter) { m_pInterpreter = interpreter; }
    // Told by the document of a breakpoint the kernel reports; the list reads the table itself.
    void OnBreakpointNotified(const vq_string& module, int a, int b, int c) {
        (void)module;
        (void)a;
        (void)b;
        (void)c;
    }
    bool IsChanged() const { return m_bChanged; }

    void SetDebugger(kernel::script::Script_debugger* hooks, const kernel::script::Script_namespace* ns);
    // Reads the table again.
    void MarkChanged();
    struct Entry {
        int module = 0;
        std::string module_name;
        int line = 0;
        bool active = true;
        std::string condition;
    };
    int GetPropertiesCount() const { return static_cast<int>(m_entries.size()); }
    static long GetProperty(int index) { return index; }
    const Entry* entry(int row) const;

    bool DeleteBreakpoint(int row);
    bool ShowBreakpoint(int row);
    bool SetActive(int row, bool active);
    bool SetCondition(int row, const std::string& condition);
    bool SetLine(int row, int line);

    long GetClassId() override { return 0xF005F; }
    long GetObjectId() override { return 1; }
    // The cells read and write through the list's own operations: values by index are no data here.
    int GetVData(variant& out, long index) override;
    int SetVData(const variant& value, long index) override;
    // By name: nothing is written; a read answers 1 without a value.
    static int GetVData(const std::string&, variant&) { return 1; }
    static int SetVData(const std::string&, const variant&) { return 0; }
    int GetDataInfo(CFitDataInfo& info, long index) override;
    // Adds the breakpoints page to a page request of kind 0xE00000 or 0xE00001.
    bool OnPageRequest(int kind, std::vector<long long>& pages);

    // Shows a module at a one-based line (the list's double click).
    std::function<void(int module, int line)> show;

private:
    Qvm_interpreter* m_pInterpreter = nullptr;
    bool m_bChanged = true;
    kernel::script::Script_debugger* m_pHooks;
    const kernel::script::Script_namespace* m_pNamespace;
    std::vector<Entry> m_entries;
};

// Dialog templates and controls of the debugger window's pages.
enum : UINT {
    IDD_DBG_CALL_STACK = 283,
    IDD_DBG_OUTPUT = 315,
    IDD_DBG_BREAKPOINTS = 365,
    IDC_DBG_CALL_STACK_GRID = 1202,
    IDC_DBG_OUTPUT_EDIT = 1238,
    IDC_DBG_BREAKPOINTS_GRID = 1294,
};

// A page of the debugger window's bars showing one of the grids above (not owned) over the place of
// its template's control `grid_id`, or over the whole page when the template has none; without a grid
// the template's control itself is shown. The control follows the page's size.
class Debugger_grid_page : public CVQPropertyPage {
public:
    Debugger_grid_page(UINT nIDTemplate, std::uint64_t page_id, Pane_grid* grid, UINT grid_id);
    Pane_grid* grid() const { return m_pGrid; }
    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void place_grid();

    Pane_grid* m_pGrid;
    UINT m_nGridId;
    // The gaps the grid keeps to the page's edges.
    RECT m_gaps{0, 0, 0, 0};
};

// The page of the diagnostic output: one edit box that follows the page's size (placed by the page, as
// the bar gives the page its size only after the box was made).
class CBasicOutput : public Debugger_grid_page {
public:
    explicit CBasicOutput(void* unused = nullptr);
    void DoDataExchange(CDataExchange*) override {}
};
