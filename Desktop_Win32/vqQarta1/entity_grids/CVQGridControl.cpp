#include "entity_grids/CVQGridControl.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"

#include "vqframe/CFocusState.h"
#include "vqframe/CVQDialog.h"
#include "vqgrid/CFitGrid.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

// The host window classes go through the framework's window procedure under their own names.
const char* host_class(const char* name) {
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, name, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        ::RegisterClassA(&wc);
    }
    return name;
}

const char* grid_control_class() {
    return host_class("GridCtrl");
}

} // namespace

// ---- CVQGridControl

CVQGridControl::CVQGridControl() = default;

CVQGridControl::~CVQGridControl() {
    ReleaseGrid();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CVQGridControl::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(grid_control_class(), name ? name : "", style | WS_CLIPCHILDREN, rect, parent, id);
}

BOOL CVQGridControl::CreateAs(const char* windowClass, const char* name, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id) {
    return CWnd::Create(host_class(windowClass), name ? name : "", style | WS_CLIPCHILDREN, rect, parent, id);
}

RECT CVQGridControl::GetGridRect() const {
    RECT r{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &r);
    if (m_bSunken)
        ::InflateRect(&r, -2, -2);
    return r;
}

void CVQGridControl::PlaceGrid() {
    if (m_pGrid == nullptr || m_pGrid->m_hWnd == nullptr)
        return;
    const RECT r = GetGridRect();
    ::MoveWindow(m_pGrid->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool CVQGridControl::InitGrid(CVQItemFactory* factory, CVQGrid* grid, int, int) {
    if (m_hWnd == nullptr)
        return false;
    ReleaseGrid();
    if (grid == nullptr) {
        grid = new CFitGrid();
        m_bOwned = true;
    } else {
        m_bOwned = false;
    }
    m_pGrid = grid;
    if (grid->m_hWnd == nullptr) {
        const RECT r = GetGridRect();
        if (!grid->Create(WS_CHILD | WS_VISIBLE | m_nGridStyle, r, this, 1)) {
            if (m_bOwned)
                delete grid;
            m_pGrid = nullptr;
            m_bOwned = false;
            return false;
        }
    } else {
        ::SetParent(grid->m_hWnd, m_hWnd);
        PlaceGrid();
    }
    grid->Init(factory);
    if (m_bFocusOnCreate)
        ::SetFocus(grid->m_hWnd);
    return true;
}

bool CVQGridControl::AttachGrid(CVQGrid* grid) {
    if (grid == nullptr || m_hWnd == nullptr)
        return false;
    ReleaseGrid();
    m_pGrid = grid;
    m_bOwned = false;
    if (grid->m_hWnd == nullptr) {
        const RECT r = GetGridRect();
        if (!grid->Create(WS_CHILD | WS_VISIBLE | m_nGridStyle, r, this, 1)) {
            m_pGrid = nullptr;
            return false;
        }
    } else {
        ::SetParent(grid->m_hWnd, m_hWnd);
        PlaceGrid();
    }
    return true;
}

CVQGrid* CVQGridControl::ReleaseGrid() {
    CVQGrid* grid = m_pGrid;
    m_pGrid = nullptr;
    if (grid != nullptr && m_bOwned) {
        delete grid;
        grid = nullptr;
    }
    m_bOwned = false;
    return grid;
}

void CVQGridControl::SetGridStyle(DWORD style) {
    m_nGridStyle = style & (WS_VSCROLL | WS_HSCROLL);
    if (m_pGrid != nullptr && m_pGrid->m_hWnd != nullptr)
        m_pGrid->SetScrollBars(m_nGridStyle);
}

void CVQGridControl::SetSunkenBorder(bool on) {
    m_bSunken = on;
    PlaceGrid();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

long CVQGridControl::Run(long code) {
    if (code == run_redraw && m_pGrid != nullptr) {
        m_pGrid->RereadRows(-1, 1, 1);
        return 1;
    }
    return 0;
}

LRESULT CVQGridControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // On a dialog the grid takes Enter itself, also while a cell is edited in place: Enter ends the
        // cell's edit or moves on, and never presses the dialog's default button.
        if (HIWORD(wParam) == VQN_CLAIMS_KEY) {
            const MSG* key = VQGetKeyInQuestion();
            return key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN ? 1 : 0;
        }
        break;
    case WM_SIZE:
        PlaceGrid();
        break;
    case WM_SETFOCUS:
        if (m_pGrid != nullptr && m_pGrid->m_hWnd != nullptr) {
            // The grid takes the focus from the window that gave it to this host, not from the host.
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the window handle
            remember_focus_window(reinterpret_cast<HWND>(wParam));
            ::SetFocus(m_pGrid->m_hWnd);
            remember_focus_window(nullptr);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        remember_main_view_focus(m_hWnd);
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC hdc = ::BeginPaint(m_hWnd, &ps);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        ::SetBkColor(hdc, ::GetSysColor(COLOR_WINDOW));
        ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        if (m_bSunken)
            ::DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // The grid window goes with this one; an owned grid object goes too.
        if (m_pGrid != nullptr && m_bOwned)
            ReleaseGrid();
        else
            m_pGrid = nullptr;
        break;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

// ---- CEntityGridControl

CEntityGridControl::CEntityGridControl(CDocument* document, qType* type, long, long propertyFlagMask)
    : m_factory(std::make_unique<CEntityItemFactory>(nullptr, type, propertyFlagMask)),
      m_grid(std::make_unique<CFitEntityGrid>()) {
    m_factory->SetDocument(document);
}

CEntityGridControl::~CEntityGridControl() {
    // The grid goes before the factory and port it reads.
    if (GetHostedGrid() != nullptr)
        ReleaseGrid();
    if (m_grid && m_grid->m_hWnd != nullptr)
        m_grid->DestroyWindow();
    m_grid.reset();
    m_factory.reset();
    m_port.reset();
}

BOOL CEntityGridControl::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CVQGridControl::Create(name, style, rect, parent, id))
        return FALSE;
    return InitGrid(m_factory.get(), m_grid.get()) ? TRUE : FALSE;
}

void CEntityGridControl::SetCollection(qCollection* collection) {
    auto port = std::make_unique<CVQCollectionDocPort>(collection);
    m_factory->SetDocPort(port.get());
    m_port = std::move(port);
    m_factory->InvalidateView();
    if (m_grid->m_hWnd != nullptr)
        m_grid->RereadRows(-1, 1, 0);
}

void CEntityGridControl::Activate() {
    CVQGridControl::Activate();
    m_grid->SetSimpleSyncMode(true);
}

long CEntityGridControl::Run(long code) {
    if (code == run_redraw)
        m_grid->SetSimpleSyncMode(true);
    return CVQGridControl::Run(code);
}

// ---- CSplitGridControl

CSplitGridControl::CSplitGridControl(int rows, int cols)
    : m_nRows(rows < 1 ? 1 : rows), m_nCols(cols < 1 ? 1 : cols) {}

CSplitGridControl::~CSplitGridControl() {
    for (auto& pane : m_panes)
        if (pane && pane->m_hWnd != nullptr)
            pane->DestroyWindow();
    m_panes.clear();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

std::unique_ptr<CFitGrid> CSplitGridControl::CreatePaneGrid() {
    return std::make_unique<CFitGrid>();
}

BOOL CSplitGridControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(grid_control_class(), "", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c) {
            std::unique_ptr<CFitGrid> pane = CreatePaneGrid();
            if (!pane || !pane->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 1, 1},
                                       this, static_cast<UINT>(r * 256 + c + 1)))
                return FALSE;
            m_panes.push_back(std::move(pane));
        }
    PlacePanes();
    return TRUE;
}

CFitGrid* CSplitGridControl::GetPaneGrid(int col, int row) const {
    if (col < 0 || col >= m_nCols || row < 0 || row >= m_nRows)
        return nullptr;
    const std::size_t i = static_cast<std::size_t>(row * m_nCols + col);
    return i < m_panes.size() ? m_panes[i].get() : nullptr;
}

void CSplitGridControl::ResetPaneScrollbars() {
    for (const auto& pane : m_panes) {
        if (!pane || pane->m_hWnd == nullptr)
            continue;
        for (int bar : {SB_VERT, SB_HORZ}) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_POS;
            si.nMin = 0;
            si.nMax = 1;
            si.nPos = 0;
            ::SetScrollInfo(pane->m_hWnd, bar, &si, TRUE);
        }
    }
}

void CSplitGridControl::PlacePanes() {
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = (client.right - client.left) / m_nCols;
    const int h = (client.bottom - client.top) / m_nRows;
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (CFitGrid* pane = GetPaneGrid(c, r))
                ::MoveWindow(pane->m_hWnd, c * w, r * h, w, h, TRUE);
}

LRESULT CSplitGridControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE)
        PlacePanes();
    return Common_wnd::WindowProc(message, wParam, lParam);
}
