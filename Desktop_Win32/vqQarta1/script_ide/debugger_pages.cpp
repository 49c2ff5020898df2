#include "script_ide/debugger_pages.h"

#include "script_ide/window_handler.h"

#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_machine.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>

using kernel::script::Script_object;
using kernel::script::Value;

namespace {
constexpr const char* grid_class = "VQPaneGrid";

void register_grid_class(WNDPROC proc) {
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = grid_class;
    done = ::RegisterClassA(&wc) != 0;
}
} // namespace

// --- grid

Pane_grid::~Pane_grid() {
    destroy_window_object(m_hWnd);
}

bool Pane_grid::Create(HWND parent, int id, const RECT& rc) {
    register_grid_class(&Pane_grid::proc);
    m_hWnd = create_child_window_object(this, grid_class, parent, id, rc);
    return m_hWnd != nullptr;
}

void Pane_grid::Move(const RECT& rc) {
    if (m_hWnd)
        ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void Pane_grid::Show(bool on) {
    if (m_hWnd)
        ::ShowWindow(m_hWnd, on ? SW_SHOW : SW_HIDE);
}

bool Pane_grid::IsVisible() const {
    // Its own state: the pane of a hidden window is still shown in it.
    return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Pane_grid::refresh() {
    std::vector<std::vector<std::string>> rows = take_rows();
    std::map<std::string, std::string> before;
    for (const auto& r : m_rows)
        if (r.size() >= 2)
            before[r[0]] = r[1];
    m_changed.assign(rows.size(), false);
    for (std::size_t i = 0; track_changes && i < rows.size(); ++i)
        if (rows[i].size() >= 2) {
            auto it = before.find(rows[i][0]);
            m_changed[i] = it != before.end() && it->second != rows[i][1];
        }
    m_rows = std::move(rows);
    if (m_nFocus >= row_count())
        m_nFocus = row_count() - 1;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void Pane_grid::set_focus_row(int row) {
    m_nFocus = row >= 0 && row < row_count() ? row : -1;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int Pane_grid::row_at(int y) const {
    if (y < row_height)
        return -1;
    const int r = y / row_height - 1;
    return r < row_count() ? r : -1;
}

void Pane_grid::paint(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    HGDIOBJ old_font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    RECT header{0, 0, client.right, row_height};
    ::FillRect(dc, &header, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    const win32::Pen grid_pen{::CreatePen(PS_SOLID, 1, RGB(200, 200, 200))};
    const win32::Selection pen(dc, grid_pen.get());
    int x = 0;
    for (const Column& c : columns) {
        RECT cell{x + 3, 0, x + c.width - 2, row_height};
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::DrawText(dc, c.title.c_str(), -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        x += c.width;
        ::MoveToEx(dc, x - 1, 0, nullptr);
        ::LineTo(dc, x - 1, client.bottom);
    }
    for (int r = 0; r < row_count(); ++r) {
        const int top = (r + 1) * row_height;
        if (top > client.bottom)
            break;
        if (r == m_nFocus) {
            RECT band{0, top, client.right, top + row_height};
            win32::fill_solid(dc, band, RGB(204, 228, 247));
        }
        ::SetTextColor(dc, row_changed(r) ? RGB(220, 0, 0) : RGB(0, 0, 0));
        x = 0;
        const auto& cells = m_rows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < columns.size(); ++c) {
            RECT cell{x + 3, top, x + columns[c].width - 2, top + row_height};
            if (c < cells.size())
                ::DrawText(dc, cells[c].c_str(), -1, &cell,
                           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            x += columns[c].width;
        }
        ::MoveToEx(dc, 0, top + row_height - 1, nullptr);
        ::LineTo(dc, client.right, top + row_height - 1);
    }
    ::SelectObject(dc, old_font);
}

LRESULT CALLBACK Pane_grid::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return handled_by_window_object<Pane_grid, &Pane_grid::handle>(hwnd, msg, wp, lp);
}

LRESULT Pane_grid::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        ::SetFocus(m_hWnd);
        const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
        const int r = row_at(y);
        set_focus_row(r);
        int left = 0, column = -1;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (x >= left && x < left + columns[c].width)
                column = static_cast<int>(c);
            left += columns[c].width;
        }
        if (r >= 0)
            on_click(r, column);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        const int r = row_at(static_cast<short>(HIWORD(lp)));
        if (r >= 0)
            on_double_click(r);
        return 0;
    }
    case WM_KEYDOWN:
        if (on_key(static_cast<UINT>(wp)))
            return 0;
        if (wp == VK_DOWN && m_nFocus + 1 < row_count())
            set_focus_row(m_nFocus + 1);
        else if (wp == VK_UP && m_nFocus > 0)
            set_focus_row(m_nFocus - 1);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_NCDESTROY:
        // Destroyed with its parent: the handle is no longer ours to destroy.
        return forget_window_object(m_hWnd);
    default:
        return ::DefWindowProcA(m_hWnd, msg, wp, lp);
    }
}

// --- watches

Watch_variable_grid::Watch_variable_grid(kernel::script::Script_machine& machine, std::string variable)
    : m_machine(machine), m_strVariable(std::move(variable)) {
    columns = {{"Name", 110}, {"Value", 400}};
    track_changes = true;
}

std::vector<std::vector<std::string>> Watch_variable_grid::take_rows() {
    std::vector<std::vector<std::string>> rows;
    Value* slot = m_machine.global_slot(m_strVariable, false);
    Script_object* o = slot ? slot->object() : nullptr;
    if (!o)
        return rows;
    if (auto* sheet = dynamic_cast<iSpreadsheet*>(o)) {
        const Spreadsheet_area& area = sheet->GetActiveRange();
        for (int r = area.row1; r <= area.row2; ++r)
            rows.push_back({std::to_string(r), std::string(sheet->GetCellValue(0, r - 1).ToString().view())});
    } else if (auto* table = dynamic_cast<kernel::script::Name_table*>(o)) {
        std::vector<std::string> names = table->member_names();
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            Value v;
            table->get_member(m_machine, kernel::script::member_name(n), v);
            rows.push_back({n, kernel::script::to_text(v)});
        }
    } else if (o->is_collection()) {
        for (std::size_t i = 0; i < o->size(); ++i)
            rows.push_back({std::to_string(i + 1), kernel::script::to_text(o->at(i))});
    } else {
        rows.push_back({m_strVariable, o->display_text()});
    }
    return rows;
}

Call_stack_grid::Call_stack_grid(kernel::script::Script_machine& machine)
    : Watch_variable_grid(machine, "_call_stack") {
    columns = {{"Call", 400}};
    track_changes = false;
}

std::vector<std::vector<std::string>> Call_stack_grid::take_rows() {
    std::vector<std::vector<std::string>> rows;
    for (auto& r : Watch_variable_grid::take_rows())
        rows.push_back({r.size() >= 2 ? r[1] : std::string()});
    return rows;
}

void Call_stack_grid::on_double_click(int r) {
    if (show_row && r >= 0 && r < row_count())
        show_row(row(r)[0]);
}

// --- breakpoints

CFitBasicModuleBreakpointsServer::CFitBasicModuleBreakpointsServer(kernel::script::Script_debugger* hooks,
                                                                   const kernel::script::Script_namespace* ns)
    : CFitServer(1, -1, 0, 0, 0), m_pHooks(hooks), m_pNamespace(ns) {
    MarkChanged();
}

void CFitBasicModuleBreakpointsServer::SetDebugger(kernel::script::Script_debugger* hooks,
                                                   const kernel::script::Script_namespace* ns) {
    m_pHooks = hooks;
    m_pNamespace = ns;
    MarkChanged();
}

void CFitBasicModuleBreakpointsServer::MarkChanged() {
    m_bChanged = true;
    m_entries.clear();
    if (!m_pHooks)
        return;
    const int n = m_pHooks->get_breakpoints_no();
    for (int i = 0; i < n; ++i) {
        kernel::script::Script_debugger::Breakpoint_entry b;
        if (!m_pHooks->get_breakpoint(i, b))
            continue;
        Entry e;
        e.module = b.module;
        e.module_name = m_pNamespace ? m_pNamespace->module_name(b.module) : std::string();
        if (e.module_name.empty())
            e.module_name = b.module == 0 ? "<text>" : "module " + std::to_string(b.module);
        e.line = b.line;
        e.active = b.active;
        e.condition = b.condition;
        m_entries.push_back(std::move(e));
    }
}

const CFitBasicModuleBreakpointsServer::Entry* CFitBasicModuleBreakpointsServer::entry(int row) const {
    return row >= 0 && row < GetPropertiesCount() ? &m_entries[static_cast<std::size_t>(row)] : nullptr;
}

bool CFitBasicModuleBreakpointsServer::DeleteBreakpoint(int row) {
    const Entry* e = entry(row);
    if (!e || !m_pHooks)
        return false;
    const bool done = m_pHooks->remove_breakpoint(e->module, e->line);
    MarkChanged();
    return done;
}

bool CFitBasicModuleBreakpointsServer::ShowBreakpoint(int row) {
    const Entry* e = entry(row);
    if (!e || !show)
        return false;
    show(e->module, e->line);
    return true;
}

bool CFitBasicModuleBreakpointsServer::SetActive(int row, bool active) {
    const Entry* e = entry(row);
    if (!e || !m_pHooks)
        return false;
    const bool done = m_pHooks->set_breakpoint_active(e->module, e->line, active);
    MarkChanged();
    return done;
}

bool CFitBasicModuleBreakpointsServer::SetCondition(int row, const std::string& condition) {
    const Entry* e = entry(row);
    if (!e || !m_pHooks)
        return false;
    const Entry keep = *e;
    try {
        m_pHooks->set_breakpoint(keep.module, keep.line, condition, keep.active);
    } catch (const std::exception&) {
        return false; // a condition that does not parse leaves the breakpoint as it was
    }
    MarkChanged();
    return true;
}

bool CFitBasicModuleBreakpointsServer::SetLine(int row, int line) {
    const Entry* e = entry(row);
    if (!e || !m_pHooks || line < 1)
        return false;
    const Entry keep = *e;
    if (m_pHooks->has_breakpoint(keep.module, line))
        return false;
    m_pHooks->remove_breakpoint(keep.module, keep.line);
    m_pHooks->set_breakpoint(keep.module, line, keep.condition, keep.active);
    MarkChanged();
    return true;
}

int CFitBasicModuleBreakpointsServer::GetVData(variant&, long) {
    return 0;
}

int CFitBasicModuleBreakpointsServer::SetVData(const variant&, long) {
    return 0;
}

int CFitBasicModuleBreakpointsServer::GetDataInfo(CFitDataInfo& info, long index) {
    switch (index) {
    case data_module:
        info.m_bEnabled = false;
        info.m_bReadOnly = true;
        return 1;
    case data_line:
    case data_active:
    case data_condition:
        info.m_bEnabled = true;
        info.m_bReadOnly = false;
        return 1;
    default:
        return CFitClient::GetDataInfo(info, index);
    }
}

bool CFitBasicModuleBreakpointsServer::OnPageRequest(int kind, std::vector<long long>& pages) {
    if (kind != 0xE00000 && kind != 0xE00001)
        return false;
    pages.push_back(page_identifier);
    return true;
}

// --- pages

Debugger_grid_page::Debugger_grid_page(UINT nIDTemplate, std::uint64_t page_id, Pane_grid* grid, UINT grid_id)
    : CVQPropertyPage(nIDTemplate), m_pGrid(grid), m_nGridId(grid_id) {
    SetPageIdentifier(page_id);
    // The page places its grid itself: it is made after the page had its first size.
    EnableControlMan(FALSE);
}

BOOL Debugger_grid_page::OnInitDialog() {
    CVQPropertyPage::OnInitDialog();
    RECT place{};
    ::GetClientRect(m_hWnd, &place);
    // The grid takes the place of the template's stand-in control.
    if (HWND stand_in = ::GetDlgItem(m_hWnd, static_cast<int>(m_nGridId))) {
        ::GetWindowRect(stand_in, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        if (m_pGrid != nullptr)
            ::DestroyWindow(stand_in);
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_gaps = RECT{place.left, place.top, std::max<LONG>(0, client.right - place.right),
                  std::max<LONG>(0, client.bottom - place.bottom)};
    if (m_pGrid != nullptr && m_pGrid->hwnd() == nullptr)
        m_pGrid->Create(m_hWnd, static_cast<int>(m_nGridId), place);
    return FALSE;
}

void Debugger_grid_page::place_grid() {
    HWND control = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, static_cast<int>(m_nGridId)) : nullptr;
    if (control == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::MoveWindow(control, m_gaps.left, m_gaps.top,
                 std::max<LONG>(0, client.right - m_gaps.right - m_gaps.left),
                 std::max<LONG>(0, client.bottom - m_gaps.bottom - m_gaps.top), TRUE);
}

LRESULT Debugger_grid_page::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CVQPropertyPage::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        place_grid();
    return result;
}

CBasicOutput::CBasicOutput(void*) : Debugger_grid_page(IDD_DBG_OUTPUT, 0, nullptr, IDC_DBG_OUTPUT_EDIT) {}
