#include "sheet_view/Spreadsheet_frame.h"

#include "sheet_view/Data_set_table_presenter.h"
#include "sheet_view/Data_sheet_paint_source.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"

#include "vqcore/counted_ptr.h"

BEGIN_MESSAGE_MAP(Spreadsheet_frame, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

Sheet_key_state key_state() {
    return {(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
            (GetKeyState(VK_MENU) & 0x8000) != 0};
}

} // namespace

struct Spreadsheet_frame::Open_sheet {
    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    std::unique_ptr<Data_set_table_presenter> presenter;
    std::unique_ptr<Data_sheet_paint_source> source;
};

Data_set_table_presenter* Spreadsheet_frame::table_presenter() const noexcept {
    return m_open ? m_open->presenter.get() : nullptr;
}

Spreadsheet_frame::Spreadsheet_frame() {
    Spreadsheet_table::Hooks& h = m_table.hooks();
    h.invalidate = [this] {
        if (GetSafeHwnd()) {
            Invalidate(FALSE);
            update_bars();
        }
    };
    h.message = [](const std::string& text) { AfxMessageBox(text.c_str(), MB_ICONWARNING | MB_OK); };
}

Spreadsheet_frame::~Spreadsheet_frame() {
    close();
}

BOOL Spreadsheet_frame::CreateFrame(CWnd* parent, const RECT& rect, UINT id) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, rect, parent,
                    id);
}

bool Spreadsheet_frame::open(qCollection* source, const std::string& presentation) {
    close();
    m_error.clear();
    if (!source) {
        m_error = "Spreadsheet_frame::open - no collection to show";
        return false;
    }
    install_data_set_spreadsheet_presenter_factory();
    m_open = std::make_unique<Open_sheet>();
    m_open->contract = new Presentation_contract();
    m_open->contract->set_knob_parameter_text(vq_string(presentation.c_str()));
    m_open->contract->set_source_collection(source);
    m_open->contract->set_force_synchronous(true);
    m_open->resolver = std::make_unique<Presentation_resolver>(m_open->contract.get());
    iData_set_spreadsheet* sheet = m_open->resolver->get_data_sheet();
    auto* presenter =
        static_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_open->resolver->get_presenter());
    if (!sheet || !presenter || !presenter->column_preset()) {
        m_error = "Spreadsheet_frame::open - the presentation \"" + presentation + "\" gives no sheet";
        close();
        return false;
    }
    m_open->presenter = std::make_unique<Data_set_table_presenter>(*presenter);
    m_open->source =
        std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), presenter->column_preset());
    m_table.attach(m_open->source.get(), m_open->presenter.get());
    if (GetSafeHwnd()) {
        RECT client;
        GetClientRect(&client);
        m_table.set_client(client);
        update_bars();
        Invalidate(FALSE);
    }
    return true;
}

void Spreadsheet_frame::close() {
    m_table.detach();
    if (!m_open)
        return;
    m_open->source.reset();
    m_open->presenter.reset();
    m_open->resolver.reset();
    // Only this frame's reference goes: a data set another view still shows keeps its rows.
    m_open.reset();
}

void Spreadsheet_frame::draw(HDC dc) {
    RECT client = m_table.client();
    m_table.paint(dc, client);
}

void Spreadsheet_frame::update_bars() {
    if (!GetSafeHwnd())
        return;
    const int bars[2] = {SB_VERT, SB_HORZ};
    const int ids[2] = {Spreadsheet_table::vertical_bar, Spreadsheet_table::horizontal_bar};
    for (int i = 0; i < 2; ++i) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = 10000;
        si.nPage = static_cast<UINT>(std::clamp(m_table.get_scroll_page(ids[i]), 0, 10001));
        si.nPos = std::clamp(m_table.get_scroll_position(ids[i]), 0, 10000);
        SetScrollInfo(bars[i], &si, TRUE);
    }
}

void Spreadsheet_frame::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    // Through a back buffer: the passes never flicker on the screen.
    HDC screen = dc.GetSafeHdc();
    HDC back = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(back, bitmap);
    FillRect(back, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    m_table.paint(back, client);
    BitBlt(screen, 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
    SelectObject(back, old);
    DeleteObject(bitmap);
    DeleteDC(back);
}

BOOL Spreadsheet_frame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Spreadsheet_frame::OnSize(UINT, int cx, int cy) {
    m_table.set_client(RECT{0, 0, cx, cy});
    update_bars();
    Invalidate(FALSE);
}

void Spreadsheet_frame::arm_editor_timer() {
    if (Delayed_editor_start::instance().is_armed() && !m_timer) {
        SetTimer(editor_timer, 100);
        m_timer = true;
    }
}

void Spreadsheet_frame::OnTimer(UINT_PTR id) {
    if (id != editor_timer)
        return;
    Delayed_editor_start& starter = Delayed_editor_start::instance();
    starter.fire_if_due(GetTickCount());
    if (!starter.is_armed()) {
        KillTimer(editor_timer);
        m_timer = false;
    }
}

void Spreadsheet_frame::OnKeyDown(UINT nChar, UINT, UINT) {
    m_table.on_key_down(nChar, key_state());
}

void Spreadsheet_frame::OnChar(UINT nChar, UINT, UINT) {
    m_table.on_char(static_cast<char32_t>(nChar), key_state());
}

void Spreadsheet_frame::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    SetCapture();
    m_table.on_left_button_down(POINT{point.x, point.y}, key_state());
    arm_editor_timer();
}

void Spreadsheet_frame::OnLButtonUp(UINT, CPoint point) {
    if (GetCapture() == this)
        ReleaseCapture();
    m_table.on_left_button_up(POINT{point.x, point.y});
}

void Spreadsheet_frame::OnLButtonDblClk(UINT, CPoint point) {
    m_table.on_left_double_click(POINT{point.x, point.y}, key_state());
}

void Spreadsheet_frame::OnRButtonDown(UINT, CPoint point) {
    SetFocus();
    m_table.on_right_button_down(POINT{point.x, point.y});
}

void Spreadsheet_frame::OnMouseMove(UINT nFlags, CPoint point) {
    m_table.on_mouse_move(POINT{point.x, point.y}, (nFlags & MK_LBUTTON) != 0);
    const Sheet_hit hit = m_table.hit_test(POINT{point.x, point.y});
    SetCursor(LoadCursor(
        nullptr, m_table.is_resizing_column() || hit.code == sheet_hit_column_edge ? IDC_SIZEWE : IDC_ARROW));
}

BOOL Spreadsheet_frame::OnMouseWheel(UINT, short zDelta, CPoint) {
    m_table.scroll_bar(Spreadsheet_table::vertical_bar, 0, -zDelta / 120 * 3 * line_px);
    return TRUE;
}

void Spreadsheet_frame::scroll(int bar, UINT code, UINT pos) {
    RECT client = m_table.client();
    const int page =
        bar == Spreadsheet_table::vertical_bar ? client.bottom - client.top : client.right - client.left;
    switch (code) {
    case SB_LINEUP:
        m_table.scroll_bar(bar, 0, -line_px);
        break;
    case SB_LINEDOWN:
        m_table.scroll_bar(bar, 0, line_px);
        break;
    case SB_PAGEUP:
        m_table.scroll_bar(bar, 0, -page);
        break;
    case SB_PAGEDOWN:
        m_table.scroll_bar(bar, 0, page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        m_table.scroll_bar(bar, 1, static_cast<std::int32_t>(pos));
        break;
    case SB_TOP:
        m_table.scroll_bar(bar, 1, 0);
        break;
    case SB_BOTTOM:
        m_table.scroll_bar(bar, 1, 10000);
        break;
    default:
        break;
    }
}

void Spreadsheet_frame::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    scroll(Spreadsheet_table::vertical_bar, nSBCode, nPos);
}

void Spreadsheet_frame::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    scroll(Spreadsheet_table::horizontal_bar, nSBCode, nPos);
}

void Spreadsheet_frame::OnKillFocus(CWnd* pNewWnd) {
    CWnd::OnKillFocus(pNewWnd);
    // The focus cell shows without its focus look now.
    Invalidate(FALSE);
}

void Spreadsheet_frame::OnDestroy() {
    if (m_timer)
        KillTimer(editor_timer);
    m_timer = false;
    close();
    CWnd::OnDestroy();
}
