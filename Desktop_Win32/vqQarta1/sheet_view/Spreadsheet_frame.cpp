#include "sheet_view/Spreadsheet_frame.h"

#include "sheet_view/Data_set_table_presenter.h"
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Drag_object_image.h"
#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Incremental_search.h"
#include "sheet_view/Table_tool_scripts.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"

#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"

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

// The search over the frame's rows. What was typed shows in the status line of the frame's top-level
// window; the rows repaint as the current row moves.
class Frame_search_target : public Presenter_search_target {
public:
    Frame_search_target(Spreadsheet_frame& frame, Data_set_spreadsheet_presenter_with_sensors& presenter)
        : Presenter_search_target(presenter), m_frame(frame) {}
    bool find_first(const std::string& text, int column, std::uint32_t flags) override {
        return moved(Presenter_search_target::find_first(text, column, flags));
    }
    bool find_next(const std::string& text, int column, std::uint32_t flags) override {
        return moved(Presenter_search_target::find_next(text, column, flags));
    }
    bool find_previous(const std::string& text, int column, std::uint32_t flags) override {
        return moved(Presenter_search_target::find_previous(text, column, flags));
    }
    void repaint_focus_cell() override { repaint(); }
    void show_status_text(const std::string& text) override {
        status(0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void show_idle_text() override { status(AFX_IDS_IDLEMESSAGE, 0); }
    void run_row_double_click() override {
        Spreadsheet_table& table = m_frame.table();
        if (table.hooks().row_double_click && table.presenter())
            table.hooks().row_double_click(table, table.presenter()->state().active_column,
                                           table.presenter()->state().active_row);
    }
    HWND table_window() const override { return m_frame.GetSafeHwnd(); }

private:
    bool moved(bool found) {
        if (found)
            repaint();
        return found;
    }
    void repaint() {
        if (m_frame.GetSafeHwnd()) {
            m_frame.Invalidate(FALSE);
            m_frame.update_bars();
        }
    }
    void status(WPARAM id, LPARAM text) {
        HWND self = m_frame.GetSafeHwnd();
        HWND top = self ? ::GetAncestor(self, GA_ROOT) : nullptr;
        if (top && top != self)
            ::SendMessage(top, WM_SETMESSAGESTRING, id, text);
    }

    Spreadsheet_frame& m_frame;
};

// The frame as the source of a row drag: the pressed row, and with it the other selected rows in view
// when the pressed row is one of the selection. Dropped rows are not taken here.
class Frame_row_drag_source : public IVQDragNdrop {
public:
    Frame_row_drag_source(Sheet_paint_source& source, std::int32_t row) : m_source(source), m_row(row) {}

    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override {
        Row_drag_items items;
        const Tree_data_item* pressed = m_source.row_record(m_row);
        const bool selection = pressed && (pressed->flags & Tree_data_item::flag_selected);
        for (std::int32_t r = 0; r < m_source.row_count(); ++r) {
            const Tree_data_item* rec = m_source.row_record(r);
            if (!rec || !rec->item ||
                (r != m_row && !(selection && (rec->flags & Tree_data_item::flag_selected))))
                continue;
            // Only items the kernel still knows travel, each with its type.
            if (qItem* item = qItem::from_handle(rec->item))
                items.records.push_back({rec->item, item->get_type_code()});
        }
        return items;
    }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return false; }
    bool paste(const Row_drag_items&, POINT, unsigned) override { return false; }

private:
    Sheet_paint_source& m_source;
    std::int32_t m_row;
};

} // namespace

struct Spreadsheet_frame::Open_sheet {
    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    std::unique_ptr<Data_set_table_presenter> presenter;
    std::unique_ptr<Data_sheet_paint_source> source;
    Group_attributes_cache groups;
};

// What a batch of update codes does to the frame.
class Spreadsheet_frame::Update_actions : public Frame_update_actions {
public:
    explicit Update_actions(Spreadsheet_frame& frame) : m_frame(frame) {}
    void highlight() override { repaint_all(); }
    void repaint(std::vector<std::unique_ptr<Update_content_command>>&, std::uint32_t) override {
        repaint_all();
    }
    // A renewal opens the presentation afresh over the same collection.
    void renew(std::uint32_t, std::uint32_t) override {
        if (!m_frame.m_collection)
            return;
        qCollection* collection = m_frame.m_collection;
        const std::string presentation = m_frame.m_presentation;
        if (!m_frame.open(collection, presentation) && m_frame.m_table.hooks().message)
            m_frame.m_table.hooks().message(m_frame.m_error);
    }
    void reread_source() override { refresh(0); }
    void refresh(std::uint32_t flags) override {
        if (Data_set_table_presenter* p = m_frame.table_presenter()) {
            p->presenter().refresh(flags);
            repaint_all();
        }
    }

private:
    void repaint_all() {
        if (m_frame.GetSafeHwnd()) {
            m_frame.Invalidate(FALSE);
            m_frame.update_bars();
        }
    }
    Spreadsheet_frame& m_frame;
};

Data_set_table_presenter* Spreadsheet_frame::table_presenter() const noexcept {
    return m_open ? m_open->presenter.get() : nullptr;
}

Group_attributes_cache* Spreadsheet_frame::group_attributes() const noexcept {
    return m_open ? &m_open->groups : nullptr;
}

long Spreadsheet_frame::update_content(long code, Update_content_commands* commands) {
    Frame_update_batch batch = Frame_update_batch::read(commands);
    Update_actions actions(*this);
    return run_frame_update_batch(batch, static_cast<std::uint32_t>(code), actions);
}

bool Spreadsheet_frame::run_incremental_search(std::int32_t column, char32_t seed) {
    Data_set_table_presenter* presenter = table_presenter();
    if (!presenter)
        return false;
    Frame_search_target target(*this, presenter->presenter());
    iSearch_request request;
    request.init(&target, column, seed ? utf8_of(seed) : std::string(), 0);
    iSearch_handler handler;
    handler.run(request);
    return true;
}

void Spreadsheet_frame::run_tool_script(int what) {
    if (!m_open)
        return;
    Table_tool_scripts::Call call;
    if (m_collection && m_collection->get_element_type())
        call.source_type = m_collection->get_element_type()->GetName();
    const Presentation_contract& contract = *m_open->contract.get();
    call.presentation_name = contract.get_signature_text().str();
    if (call.presentation_name.empty())
        call.presentation_name = std::to_string(contract.get_presentation_id());
    if (qItem* owner = m_collection ? m_collection->get_owner() : nullptr)
        call.target = kernel::script::Value::from_object(kernel::binding::item_object(owner));
    const auto& view = contract.get_view_rect();
    call.view_width = view[2] - view[0];
    // The tools act by side effect; a library without them, or a failing one, leaves the sheet as it is.
    Table_tool_scripts::run(
        what == 2 ? Table_tool_scripts::columns_moved : Table_tool_scripts::widths_changed, call);
}

void Spreadsheet_frame::drag_row(std::int32_t row, POINT start) {
    if (!m_open || !GetSafeHwnd())
        return;
    Frame_row_drag_source source(*m_open->source, row);
    // The picture is taken from the sheet as it is drawn now.
    const RECT client = m_table.client();
    HDC screen = ::GetDC(m_hWnd);
    HDC back = CreateCompatibleDC(screen);
    HBITMAP bitmap =
        CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(back, bitmap);
    draw(back);
    const Sheet_rect cell = m_table.cell_rect(m_table.presenter()->state().active_column, row);
    Drag_start_data data{};
    data.start = start;
    data.image_source = back;
    data.image_rect = RECT{client.left, cell.top, client.right, cell.bottom};
    data.source = &source;
    if (!m_drag_image)
        m_drag_image = std::make_unique<Drag_object_image>();
    Row_drop_peer_query peers;
    Drag_and_drop_tool tool(m_hWnd, m_drag_image.get(), &peers);
    tool.run_drag(data);
    SelectObject(back, old);
    DeleteObject(bitmap);
    DeleteDC(back);
    ::ReleaseDC(m_hWnd, screen);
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
    h.incremental_search = [this](Spreadsheet_table&, std::int32_t column, char32_t seed) {
        return run_incremental_search(column, seed);
    };
    h.tool_script = [this](Spreadsheet_table&, int what) { run_tool_script(what); };
    h.row_drag = [this](Spreadsheet_table&, std::int32_t row, POINT start) { drag_row(row, start); };
}

Spreadsheet_frame::~Spreadsheet_frame() {
    close();
    // A request still queued for this frame must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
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
    m_open->source->set_groups(&m_open->groups, sheet->get_active_index());
    m_table.attach(m_open->source.get(), m_open->presenter.get());
    m_collection = source;
    m_presentation = presentation;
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
    m_collection = nullptr;
    m_presentation.clear();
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
