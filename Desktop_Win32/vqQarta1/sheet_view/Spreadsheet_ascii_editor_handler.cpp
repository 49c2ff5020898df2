#include "sheet_view/Spreadsheet_ascii_editor_handler.h"

#include "sheet_presenter/Sheet_paste_text.h"
#include "sheet_view/Sheet_combo_typing.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Sheet_typing_choices.h"
#include "sheet_view/Spreadsheet_painter.h"
#include "sheet_view/Spreadsheet_table.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/Ascii_editor_tool.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Embedded_ascii_editor.h"
#include "script_ide/edit_workspace.h"

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include "vqcore/update_request.h"
#include "vqcore/vq_date.h"
#include "vqkernel/qThread.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

// The editor and its viewer over the cell.
struct Spreadsheet_ascii_editor_handler::Core {
    explicit Core(Spreadsheet_ascii_editor_handler& owner) {
        editor.observer = &owner;
        viewer.SetEditor(&editor);
        editor.set_viewer(&viewer);
        editor.set_edit_workspace(workspace);
        // A single line of plain text: no colouring, no line spacing, a thin margin of 25 (0.25 mm)
        // on every side, no border, no picture behind and no blending.
        editor.SetEditorKind(2);
        editor.set_single_line(true);
        editor.set_accepts_tab(true);
        editor.set_input_commit_suppressed(false);
        viewer.SetSyntaxColoring(false);
        viewer.SetLineSpacing(0);
        viewer.SetSymbolLines(true);
        viewer.SetMargins(25, 25, 25, 25);
        viewer.SetDrawBorder(false);
        viewer.SetBackgroundBitmap(0);
        viewer.SetBlendAlpha(0);
    }
    ~Core() {
        editor.observer = nullptr;
        viewer.SetMsgInterface(nullptr);
        editor.set_viewer(nullptr);
        viewer.SetEditor(nullptr);
    }
    // The editor takes the focus when the edit starts and gives it up when it ends, each with a device
    // context of the viewer.
    void focus(bool in) {
        CDC* dc = viewer.GetDC();
        if (in)
            editor.on_set_focus(dc, nullptr);
        else
            editor.on_kill_focus(dc, nullptr);
        if (dc)
            viewer.ReleaseDC(dc);
    }
    void load(const std::string& text) {
        editor.load_text(vq_string(text.c_str()), {}, vq_string(), vq_string("cell"), false, true, true);
    }
    std::shared_ptr<CEditWorkspace> workspace = std::make_shared<CEditWorkspace>();
    Sheet_cell_viewer viewer;
    Embedded_ascii_editor editor;
};

Spreadsheet_ascii_editor_handler::Spreadsheet_ascii_editor_handler()
    : m_core(std::make_unique<Core>(*this)),
      m_self(std::make_shared<Spreadsheet_ascii_editor_handler*>(this)) {
    // The handler is the viewer's window services once the viewer is set up.
    m_core->viewer.SetMsgInterface(this);
}

Spreadsheet_ascii_editor_handler::~Spreadsheet_ascii_editor_handler() {
    *m_self = nullptr;
    stop_caret_timer();
    release_font();
}

void Spreadsheet_ascii_editor_handler::start_caret_timer() {
    stop_caret_timer();
    // A window that takes no timer (one that is gone) leaves the caret shown without blinking; a
    // thread's own timer would outlive the edit's window.
    if (contract().hwnd == nullptr)
        return;
    m_nTimerId = Ascii_editor_tool::start_caret_timer(contract().hwnd);
    m_timer_window = m_nTimerId != 0 ? contract().hwnd : nullptr;
}

void Spreadsheet_ascii_editor_handler::stop_caret_timer() {
    if (m_nTimerId != 0 && m_timer_window != nullptr)
        ::KillTimer(m_timer_window, m_nTimerId);
    m_nTimerId = 0;
    m_timer_window = nullptr;
}

int Spreadsheet_ascii_editor_handler::on_timer(UINT_PTR id) {
    if (!m_active || id == 0 || id != m_nTimerId)
        return message_passed;
    blink();
    ::InvalidateRect(contract().hwnd, &contract().rect, FALSE);
    return message_taken;
}

int Spreadsheet_ascii_editor_handler::on_key_up(UINT key, UINT repeat, UINT flags) {
    if (!m_active)
        return message_passed;
    CDC* dc = CreateDC();
    m_core->editor.on_key_up(dc, key, repeat, flags);
    if (dc != nullptr)
        ReleaseDC(dc);
    return message_taken;
}

int Spreadsheet_ascii_editor_handler::take_key(unsigned key, Sheet_key_state mods) {
    if (!m_active)
        return message_passed;
    // The popup runs its own loop when it is entered, in which the sheet may go.
    if (popup_key(key))
        return message_taken;
    if (!m_active)
        return message_taken;
    const Outcome outcome = key_down(key, mods);
    if (m_host != nullptr)
        m_host->edit_outcome(outcome);
    typed(key, 0);
    if (m_host != nullptr)
        m_host->edit_changed();
    return message_translated;
}

void Spreadsheet_ascii_editor_handler::take_char(char32_t ch, Sheet_key_state mods) {
    if (!m_active)
        return;
    char_in(ch, mods);
    if (!mods.ctrl)
        typed(0, ch);
    if (m_host != nullptr)
        m_host->edit_changed();
}

Spreadsheet_ascii_editor_handler::Press Spreadsheet_ascii_editor_handler::take_press(POINT client_point,
                                                                                     bool shift) {
    if (!m_active)
        return Press::ended;
    POINT screen = client_point;
    if (contract().hwnd != nullptr)
        ::ClientToScreen(contract().hwnd, &screen);
    switch (hit_test(screen, popup_rect())) {
    case 1:
        mouse_down(client_point, shift);
        if (m_host != nullptr)
            m_host->edit_changed();
        return Press::inside;
    case 2:
        return Press::popup; // the popup's own press: the edit goes on
    default:
        break;
    }
    const Outcome outcome = commit();
    if (m_host != nullptr)
        m_host->edit_outcome(outcome);
    if (m_host != nullptr)
        m_host->edit_changed();
    return outcome.ended ? Press::ended : Press::refused;
}

void Spreadsheet_ascii_editor_handler::open_choices(const Sheet_choice_request& request, HWND window,
                                                    const Sheet_rect& cell) {
    if (!m_active)
        return;
    end_choices();
    m_typing = std::make_shared<Sheet_typing_choices>(request, window, cell);
    const std::weak_ptr<Spreadsheet_ascii_editor_handler*> handle = m_self;
    m_typing->on_pick = [handle, window](std::int32_t index) {
        if (const std::shared_ptr<Spreadsheet_ascii_editor_handler*> h = handle.lock(); h && *h)
            (*h)->picked(index);
        // The click may have taken the focus to the list: the keys go back to the sheet.
        if (window != nullptr && ::IsWindow(window))
            ::SetFocus(window);
    };
    note_popup();
}

void Spreadsheet_ascii_editor_handler::open_combo_choices(const Open_combo_request& request,
                                                          std::shared_ptr<Sheet_cell_popups> popups,
                                                          HWND window, const Sheet_rect& cell) {
    if (!m_active)
        return;
    end_choices();
    Open_combo_request seeded = request;
    // The typed word seeds the list.
    seeded.has_start_text = true;
    seeded.start_text = vq_string(word_at_caret().c_str());
    seeded.start_position = 0;
    m_combo_typing = std::make_shared<Sheet_combo_typing>(seeded, std::move(popups), window, cell);
    const std::weak_ptr<Spreadsheet_ascii_editor_handler*> handle = m_self;
    m_combo_typing->on_pick = [handle, window] {
        if (const std::shared_ptr<Spreadsheet_ascii_editor_handler*> h = handle.lock(); h && *h)
            (*h)->picked(-1);
        if (window != nullptr && ::IsWindow(window))
            ::SetFocus(window);
    };
    note_popup();
}

void Spreadsheet_ascii_editor_handler::refilter_choices() {
    if (!m_active)
        return;
    if (m_typing)
        m_typing->show(word_at_caret());
    if (m_combo_typing)
        m_combo_typing->show(word_at_caret());
    note_popup();
}

void Spreadsheet_ascii_editor_handler::end_choices() {
    if (m_combo_typing) {
        m_combo_typing->hide();
        m_combo_typing_retired = std::move(m_combo_typing);
    }
    if (m_typing) {
        m_typing->hide();
        m_typing_retired = std::move(m_typing);
    }
    note_popup();
}

void Spreadsheet_ascii_editor_handler::note_popup() noexcept {
    const bool open = (m_typing && m_typing->is_shown()) || (m_combo_typing && m_combo_typing->is_shown());
    note_choice_popup(m_combo_typing ? &m_combo_typing->request() : nullptr, open);
}

const RECT* Spreadsheet_ascii_editor_handler::popup_rect() const {
    return m_combo_typing && m_combo_typing->is_shown() ? &m_combo_typing->screen_rect() : nullptr;
}

HWND Spreadsheet_ascii_editor_handler::popup_window() const {
    if (m_typing && m_typing->is_shown())
        return m_typing->window();
    if (m_combo_typing && m_combo_typing->is_shown())
        return m_combo_typing->request().popup_window;
    return nullptr;
}

bool Spreadsheet_ascii_editor_handler::popup_key(unsigned key) {
    if (!m_active)
        return false;
    // Entering a popup runs its own loop, in which the sheet may go (and the edit with it).
    const std::shared_ptr<Spreadsheet_ascii_editor_handler*> self = m_self;
    if (m_combo_typing && m_combo_typing->is_shown() && key == VK_DOWN) {
        const std::shared_ptr<Sheet_combo_typing> typing = m_combo_typing;
        const bool chosen = typing->enter();
        if (m_host == nullptr || !m_active)
            return true;
        if (chosen)
            take_combo_choice();
        note_popup();
        if (m_host != nullptr)
            m_host->edit_changed();
        return true;
    }
    if (m_typing && m_typing->is_shown()) {
        if (key == VK_DOWN) {
            const std::shared_ptr<Sheet_typing_choices> typing = m_typing;
            const std::int32_t chosen = typing->enter();
            if (m_host == nullptr || !m_active)
                return true;
            if (chosen >= 0)
                take_typed_choice(chosen);
            note_popup();
            if (m_host != nullptr)
                m_host->edit_changed();
            return true;
        }
        if (key == VK_RETURN && m_typing->highlighted() >= 0) {
            take_typed_choice(m_typing->highlighted());
            return true;
        }
    }
    return false;
}

void Spreadsheet_ascii_editor_handler::typed(unsigned key, char32_t ch) {
    if (!m_active || (!m_typing && !m_combo_typing))
        return;
    if (ch == 0) {
        // Taking letters back changes the word as typing does.
        if ((key == VK_BACK || key == VK_DELETE) &&
            ((m_typing && m_typing->is_shown()) || (m_combo_typing && m_combo_typing->is_shown()) ||
             !word_at_caret().empty()))
            refilter_choices();
        return;
    }
    // A white space ends the word: the list goes until the next one is begun.
    if (ch < 0x80 && std::isspace(static_cast<int>(ch))) {
        if (m_typing)
            m_typing->hide();
        if (m_combo_typing)
            m_combo_typing->hide();
        note_popup();
    } else if (ch >= 0x20) {
        refilter_choices();
    }
}

bool Spreadsheet_ascii_editor_handler::pre_translate_message(MSG* msg) {
    if (!m_active || (msg->message != WM_MOUSEMOVE && msg->message != WM_LBUTTONDOWN))
        return false;
    const HWND popup = popup_window();
    if (popup == nullptr || msg->hwnd == nullptr || (msg->hwnd != popup && !::IsChild(popup, msg->hwnd)))
        return false;
    const std::shared_ptr<Spreadsheet_ascii_editor_handler*> self = m_self;
    m_in_popup_press = true;
    m_pick = Pick::none;
    ::DispatchMessageA(msg);
    if (!*self)
        return true;
    m_in_popup_press = false;
    const Pick pick = std::exchange(m_pick, Pick::none);
    if (pick == Pick::combo)
        take_combo_choice();
    else if (pick == Pick::typed)
        take_typed_choice(m_pick_index);
    return true;
}

void Spreadsheet_ascii_editor_handler::picked(int index) {
    if (!m_active)
        return;
    const Pick pick = index < 0 ? Pick::combo : Pick::typed;
    if (m_in_popup_press) {
        // The popup is still answering the press: its choice is applied once it is done.
        m_pick = pick;
        m_pick_index = index;
        return;
    }
    if (pick == Pick::combo)
        take_combo_choice();
    else
        take_typed_choice(index);
}

void Spreadsheet_ascii_editor_handler::take_combo_choice() {
    if (!m_combo_typing || !m_active)
        return;
    const Open_combo_request request = m_combo_typing->request();
    end_choices();
    // The edit's presenter applies the choice when the edit says so; the typed text is not handed
    // over. Otherwise the chosen row's text takes the place of the word being typed, and the edit goes
    // on.
    if (m_host == nullptr || !m_host->edit_combo_choice(request))
        replace_word_at_caret(request.result_text.str());
    if (m_host != nullptr)
        m_host->edit_changed();
}

void Spreadsheet_ascii_editor_handler::take_typed_choice(std::int32_t index) {
    if (!m_typing || !m_active)
        return;
    const Sheet_choice_request request = m_typing->request();
    end_choices();
    const Request edit = contract();
    cancel();
    if (m_host != nullptr)
        m_host->edit_typed_choice(edit, request, index);
}

int Spreadsheet_ascii_editor_handler::on_key_down(UINT key, UINT, UINT) {
    return take_key(key, sheet_key_state_now());
}

int Spreadsheet_ascii_editor_handler::on_char(UINT ch, UINT, UINT) {
    if (!m_active)
        return message_passed;
    take_char(static_cast<char32_t>(ch), sheet_key_state_now());
    return message_taken;
}

int Spreadsheet_ascii_editor_handler::on_l_button_down(UINT flags, POINT client_point) {
    if (!m_active)
        return message_passed;
    return take_press(client_point, (flags & MK_SHIFT) != 0) == Press::ended ? message_ends_loop
                                                                             : message_taken;
}

int Spreadsheet_ascii_editor_handler::on_mouse_move(UINT flags, POINT client_point) {
    if (!m_active)
        return message_passed;
    POINT screen = client_point;
    if (contract().hwnd != nullptr)
        ::ClientToScreen(contract().hwnd, &screen);
    if (hit_test(screen) != 1)
        return message_passed;
    OnMouseMove(flags, client_point.x, client_point.y);
    if (m_host != nullptr)
        m_host->edit_changed();
    return message_taken;
}

bool Spreadsheet_ascii_editor_handler::filter_key(UINT key, UINT, UINT flags) {
    return on_editor_key(key, m_core->editor.key_modifiers(flags));
}

bool Spreadsheet_ascii_editor_handler::caret_above_text(int, int, int, int) {
    leave(move_up);
    return false;
}

bool Spreadsheet_ascii_editor_handler::caret_below_text(int, int, int, int) {
    leave(move_down);
    return false;
}

bool Spreadsheet_ascii_editor_handler::caret_before_line(int amount) {
    return amount >= 2 && leave(move_previous);
}

bool Spreadsheet_ascii_editor_handler::caret_after_line(int amount) {
    return amount >= 2 && leave(move_next);
}

POINT Spreadsheet_ascii_editor_handler::text_origin() const noexcept {
    return POINT{contract().rect.left + 2, contract().rect.top};
}

void Spreadsheet_ascii_editor_handler::GetTextOrigin(CDC*, int* x, int* y) {
    const POINT origin = text_origin();
    *x = origin.x;
    *y = origin.y;
}

void Spreadsheet_ascii_editor_handler::GetClientRect(RECT* rc) {
    *rc = contract().rect;
}

CDC* Spreadsheet_ascii_editor_handler::CreateDC() {
    return CreateWindowDC(contract().hwnd);
}

bool Spreadsheet_ascii_editor_handler::ReleaseDC(CDC* dc) {
    return ReleaseWindowDC(contract().hwnd, dc);
}

void Spreadsheet_ascii_editor_handler::Invalidate(bool) {
    const Sheet_cell_viewer& viewer = m_core->viewer;
    User_assistance_interface* target = contract().update_target;
    if (!viewer.editing || !target)
        return;
    Sheet_rect area{0, 0, 0, 0};
    bool any = false;
    for (const RECT& r : {viewer.previous, viewer.current}) {
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        area = any ? Sheet_rect{std::min(area.left, r.left), std::min(area.top, r.top),
                                std::max(area.right, r.right), std::max(area.bottom, r.bottom)}
                   : Sheet_rect{r.left, r.top, r.right, r.bottom};
        any = true;
    }
    Update_request_list* list = any ? thread_update_requests() : nullptr;
    if (!list)
        return;
    auto entry = std::make_unique<Update_content_commands>(target);
    entry->add_command(std::make_unique<Sheet_repaint_command>(area, 0));
    list->merge_into(std::move(entry));
    list->wake();
    list->request_content_update(target, Sheet_refresh_planner::code_refresh);
}

void Spreadsheet_ascii_editor_handler::release_font() {
    m_font.reset();
}

void Spreadsheet_ascii_editor_handler::mouse_down(POINT point, bool shift) {
    if (!m_active)
        return;
    Edit_caret& caret = m_core->editor.get_caret();
    const int anchor = shift ? (caret.has_selection() ? caret.anchor : caret.position) : -1;
    // The editor places the caret where the press falls in the text it lays out.
    OnLButtonDown(MK_LBUTTON | (shift ? MK_SHIFT : 0), point.x, point.y);
    if (anchor >= 0)
        caret.anchor = anchor;
    m_caret_shown = true;
}

void Spreadsheet_ascii_editor_handler::mouse_up() {
    if (m_active)
        OnLButtonUp(0, 0, 0);
}

int Spreadsheet_ascii_editor_handler::hit_test(POINT screen, const RECT* popup) const {
    if (!m_active)
        return 0;
    if (contract().choice_request != nullptr && popup != nullptr && contract().popup_open != 0 &&
        PtInRect(popup, screen))
        return 2;
    // The viewer's rectangle is in the window's client coordinates.
    POINT origin{0, 0};
    if (contract().hwnd != nullptr)
        ::ClientToScreen(contract().hwnd, &origin);
    RECT on_screen = m_core->viewer.cell;
    OffsetRect(&on_screen, origin.x, origin.y);
    return PtInRect(&on_screen, screen) ? 1 : 0;
}

void Spreadsheet_ascii_editor_handler::mouse_move(POINT point) {
    if (!m_active)
        return;
    // With the button held since a press in the editor, the editor selects from the press.
    OnMouseMove(MK_LBUTTON, point.x, point.y);
}

int Spreadsheet_ascii_editor_handler::selection_anchor() const {
    const Edit_caret& caret = m_core->editor.get_caret();
    return caret.has_selection() ? caret.anchor : caret.position;
}

bool Spreadsheet_ascii_editor_handler::value_for_text(std::uint8_t cell_type, const std::string& text,
                                                      variant& out) {
    static_assert(cell_date == 10, "Sheet_paste_text reads dates of this cell type");
    return sheet_paste::value_for_text(cell_type, text, out);
}

Sheet_rect Spreadsheet_ascii_editor_handler::cell_rect(const Sheet_geometry& g, std::int32_t column,
                                                       std::int32_t row, std::int32_t header_depth,
                                                       const RECT& client) {
    if (column < 0 || column >= g.column_count() || !g.columns()[static_cast<std::size_t>(column)].visible)
        return {};
    Sheet_rect s;
    const std::uint32_t zone = g.get_range_rect(column, row, column, row, s);
    s.top = std::max(s.top, header_depth);
    if (s.right <= s.left || s.bottom <= s.top || !g.zone_rect_to_device(s, zone))
        return {};
    Sheet_rect d = s;
    // A scrolled column shows only within the scrolled zone.
    if (zone == Sheet_geometry::zone_scrolling) {
        d = sheet_paint::intersect(
            d, g.view_rect_to_device({g.frozen_end(), 0, g.scrolling_end(), g.row_extent()}));
        if (sheet_paint::rect_empty(d))
            return {};
    }
    // Inside the grid lines.
    d = {d.left + 1, d.top + 1, d.right - 1, d.bottom};
    d.left = std::max<std::int32_t>(d.left, client.left);
    d.top = std::max<std::int32_t>(d.top, client.top);
    d.right = std::min<std::int32_t>(d.right, client.right);
    d.bottom = std::min<std::int32_t>(d.bottom, client.bottom);
    if (d.right <= d.left || d.bottom <= d.top)
        return {};
    return d;
}

Sheet_rect Spreadsheet_ascii_editor_handler::editor_zone(const Sheet_geometry& g, std::int32_t column) {
    if (column < 0 || column >= g.column_count())
        return g.get_cell_body_rect(0);
    switch (g.column_zone(column)) {
    case Sheet_geometry::zone_frozen:
        return g.get_left_margin_rect(0);
    case Sheet_geometry::zone_margin:
        return g.get_right_margin_rect(0);
    default:
        return g.get_cell_body_rect(0);
    }
}

void Spreadsheet_ascii_editor_handler::get_editor_rects(Request& q) {
    if (!q.layout || q.sheet_data == nullptr)
        return;
    Sheet_paint_source& source = *q.sheet_data;
    q.rect = RECT{0, 0, 0, 0};
    if (q.column < 0 || q.column >= source.column_count() || q.row < 0 || q.row >= source.row_count())
        return;
    const std::int32_t ratio = Spreadsheet_table::himetric_ratio();
    const Sheet_geometry g(*q.layout, sheet_view_columns(source), sheet_view_rows(source), ratio, ratio);
    Sheet_rect r = cell_rect(g, q.column, q.row, q.header_depth, q.client);
    if (r.right <= r.left)
        return;
    if (q.cell_type == cell_tree || q.cell_type == cell_ltree) {
        // A tree cell's text starts after the row's indentation and its button.
        const Tree_data_item* record = source.row_record(q.row);
        const std::int32_t step = g.to_device_x_length();
        const std::int32_t level = record ? std::max<std::int32_t>(1, record->level) : 1;
        r.left = std::min(r.right - 1, r.left + step / 2 + level * step + step - 1);
    }
    q.rect = RECT{r.left, r.top, r.right, r.bottom};
    // The editor stays within the part of the sheet its column shows in.
    const Sheet_rect z = editor_zone(g, q.column);
    q.clip = RECT{z.left, z.top, z.right, z.bottom};
    q.column_axis = g.column_vector();
    q.row_axis = g.row_vector();
}

bool Spreadsheet_ascii_editor_handler::start(Request& request) {
    get_editor_rects(request);
    if (request.rect.right <= request.rect.left || request.rect.bottom <= request.rect.top)
        return false;
    m_contract = &request;
    // Scripts the editor runs see the project of the machine the calling thread runs.
    if (qThread* thread = Qarta_server::get_current_calling_thread())
        m_core->editor.set_document(thread->m_pDocument);
    // The start mode goes to the editor, which arms its hand-over: 2 for a click at a point, else 1.
    m_core->editor.set_start_mode(request.start_mode == 2 ? 2 : 1);
    Sheet_cell_viewer& viewer = m_core->viewer;
    viewer.cell = request.rect;
    viewer.clip = request.clip;
    viewer.previous = Sheet_cell_viewer::empty_rect;
    viewer.current = request.rect;
    viewer.column_axis = request.column_axis;
    viewer.row_axis = request.row_axis;
    viewer.SetTextColor(request.has_font ? request.text_colour : RGB(0, 0, 0));
    viewer.SetBackgroundColor(RGB(255, 255, 255));
    if (request.has_font)
        viewer.SetLogFont(request.font);
    const bool typed = !request.aStartWithText.empty();
    // Escape brings the cell's own text back.
    m_core->editor.set_initial_text(vq_string(request.cell_text.c_str()));
    m_core->load(typed ? request.aStartWithText : request.cell_text);
    Edit_caret& caret = m_core->editor.get_caret();
    const int length = static_cast<int>(m_core->editor.get_text().str().size());
    release_font();
    if (request.has_font)
        m_font.reset(CreateFontIndirect(&request.font));
    m_core->editor.set_caret_position(length);
    if (request.select && !typed)
        caret.anchor = 0;
    else if (!typed && request.start_mode == 2 && request.start_point.x >= 0)
        m_core->editor.place_caret_at_point(nullptr, request.start_point, 0, 0);
    // A typed start is a change even when nothing else is typed.
    if (typed)
        m_core->editor.set_modified();
    m_active = true;
    contract().editor = &m_core->editor;
    start_caret_timer();
    m_core->focus(true);
    contract().popup_open = 0;
    viewer.editing = true;
    m_caret_shown = true;
    return true;
}

std::string Spreadsheet_ascii_editor_handler::text() const {
    return m_core->editor.get_text().str();
}

const Sheet_cell_viewer& Spreadsheet_ascii_editor_handler::viewer() const {
    return m_core->viewer;
}

const Ascii_editor& Spreadsheet_ascii_editor_handler::core() const {
    return m_core->editor;
}

void Spreadsheet_ascii_editor_handler::post_end_repaint(const RECT& covered) {
    User_assistance_interface* target = contract().update_target;
    Update_request_list* list = target ? thread_update_requests() : nullptr;
    if (!list || covered.right <= covered.left || covered.bottom <= covered.top)
        return;
    auto entry = std::make_unique<Update_content_commands>(target);
    entry->add_command(std::make_unique<Sheet_repaint_command>(
        Sheet_rect{covered.left, covered.top, covered.right, covered.bottom}, contract().pass_mask));
    list->merge_into(std::move(entry));
    list->wake();
    list->request_content_update(target, Sheet_refresh_planner::code_refresh);
}

void Spreadsheet_ascii_editor_handler::leave_viewer() {
    // The viewer covers nothing any more.
    m_core->viewer.previous = m_core->viewer.current = Sheet_cell_viewer::empty_rect;
    m_core->viewer.editing = false;
}

int Spreadsheet_ascii_editor_handler::caret() const {
    return m_core->editor.get_caret().position;
}

std::string Spreadsheet_ascii_editor_handler::word_at_caret() const {
    const std::string t = text();
    std::size_t end = static_cast<std::size_t>(std::max(0, caret()));
    end = std::min(end, t.size());
    std::size_t start = end;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(t[start - 1])))
        --start;
    return t.substr(start, end - start);
}

void Spreadsheet_ascii_editor_handler::replace_word_at_caret(const std::string& replacement) {
    if (!m_active)
        return;
    const std::string t = text();
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(0, caret())), t.size());
    const std::size_t start = end - word_at_caret().size();
    m_core->load(t.substr(0, start) + replacement + t.substr(end));
    m_core->editor.set_caret_position(static_cast<int>(start + replacement.size()));
    m_core->editor.set_modified();
    m_caret_shown = true;
}

bool Spreadsheet_ascii_editor_handler::is_modified() const {
    return m_core->editor.is_modified();
}

Spreadsheet_ascii_editor_handler::Outcome Spreadsheet_ascii_editor_handler::finish(std::uint32_t navigation) {
    Outcome out;
    if (!m_active)
        return out;
    if (m_core->editor.is_modified()) {
        // The text is handed over once: the next edit starts unchanged.
        const std::string typed = m_core->editor.get_text_and_clear_modified().str();
        variant value;
        if (!value_for_text(contract().cell_type, typed, value)) {
            if (!typed.empty()) {
                // Refused: the edit stays open with what was typed, still to be handed over.
                m_core->editor.set_modified();
                out.refusal = "\"" + typed + "\" non è una data. Scrivere la data come " +
                              vq_date::ExpectedFormHint().str() + ".";
                return out;
            }
            // An emptied date cell keeps its date.
        } else if (m_core->editor.get_write_back()) {
            // The start armed the hand-over; a choice the presenter applies ends the edit without it.
            out.handed = true;
            out.value = value;
        }
    }
    out.ended = true;
    out.navigation = navigation;
    close_edit();
    return out;
}

void Spreadsheet_ascii_editor_handler::close_edit() {
    // The popup's search ends and the popup hides.
    end_choices();
    stop_caret_timer();
    m_core->focus(false);
    contract().editor = nullptr;
    contract().popup_open = 0;
    m_active = false;
    const RECT covered = m_core->viewer.current;
    leave_viewer();
    release_font();
    m_core->load("");
    post_end_repaint(covered);
    end_loop();
}

Spreadsheet_ascii_editor_handler::Outcome Spreadsheet_ascii_editor_handler::commit() {
    return finish(0);
}

Spreadsheet_ascii_editor_handler::Outcome Spreadsheet_ascii_editor_handler::cancel() {
    Outcome out;
    if (!m_active)
        return out;
    // What was typed is dropped with its changed state.
    m_core->editor.get_text_and_clear_modified();
    close_edit();
    out.ended = true;
    return out;
}

int Spreadsheet_ascii_editor_handler::edit_cell() {
    if (!m_active)
        return 0;
    run_app_message_loop(contract());
    // The edit is over: its contract is the table's no longer. (A loop the program's quit ended leaves
    // the edit running for the table to end.)
    if (!m_active)
        m_contract = nullptr;
    return 0;
}

bool Spreadsheet_ascii_editor_handler::leave(std::uint32_t navigation) {
    if (!m_active)
        return false;
    m_outcome = finish(navigation);
    return true;
}

bool Spreadsheet_ascii_editor_handler::on_editor_key(UINT key, int modifiers) {
    switch (key) {
    case VK_RETURN:
        return leave(contract().navigate ? move_down_keeping_last : move_next);
    case VK_ESCAPE:
        // The editor goes back to the cell's text, unchanged; nothing is handed over.
        if (m_active) {
            // The end of the edit draws the cell again: the text brought back asks for no repaint.
            Sheet_cell_viewer& viewer = m_core->viewer;
            viewer.editing = false;
            m_core->editor.revert_to_initial();
            viewer.editing = true;
            m_outcome = cancel();
        }
        return true;
    case VK_TAB:
        if (contract().navigate && (modifiers & Ascii_editor::mod_ctrl) == 0)
            return leave((modifiers & Ascii_editor::mod_shift) ? move_previous : move_next);
        return false;
    default:
        return false;
    }
}

Spreadsheet_ascii_editor_handler::Outcome Spreadsheet_ascii_editor_handler::key_down(unsigned key,
                                                                                     Sheet_key_state mods) {
    if (!m_active)
        return {};
    m_caret_shown = true;
    m_outcome = {};
    // The key goes to the editor with the modifiers it came with; what it ends the edit with comes
    // back through the editor's notifications.
    const int bits = (mods.ctrl ? Ascii_editor::mod_ctrl : 0) | (mods.shift ? Ascii_editor::mod_shift : 0);
    m_core->editor.on_key_down_with(nullptr, key, 1, 0, bits);
    return std::exchange(m_outcome, Outcome{});
}

void Spreadsheet_ascii_editor_handler::char_in(char32_t ch, Sheet_key_state mods) {
    if (!m_active || mods.ctrl)
        return;
    m_caret_shown = true;
    m_core->editor.on_char(nullptr, static_cast<UINT>(ch), 1, 0);
}

void Spreadsheet_ascii_editor_handler::paint(HDC dc) const {
    if (!m_active || !dc)
        return;
    const RECT& r = contract().rect;
    const int outer = SaveDC(dc);
    const RECT& z = contract().clip;
    if (z.right > z.left && z.bottom > z.top)
        IntersectClipRect(dc, z.left, z.top, z.right, z.bottom);
    HGDIOBJ old_font = m_font ? SelectObject(dc, m_font.get()) : nullptr;
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &r, white);
    const std::string t = text();
    SIZE all{0, 0};
    GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &all);
    // No border: the text starts after the viewer's left margin from the editor's origin, as the
    // editor lays it out (scrolled as far as it scrolled it).
    const int x = text_origin().x + static_cast<int>(m_core->viewer.MarginsInPixels(nullptr).left) -
                  m_core->viewer.GetHorizontalScroll();
    const int y = r.top + (r.bottom - r.top - all.cy) / 2;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, contract().has_font ? contract().text_colour : RGB(0, 0, 0));
    const Edit_caret& caret = m_core->editor.get_caret();
    if (caret.has_selection()) {
        SIZE a{0, 0}, b{0, 0};
        GetTextExtentPoint32(dc, t.c_str(), caret.selection_start(), &a);
        GetTextExtentPoint32(dc, t.c_str(), caret.selection_end(), &b);
        const RECT sel{x + a.cx, r.top + 2, x + b.cx, r.bottom - 2};
        win32::fill_solid(dc, sel, RGB(173, 214, 255));
    }
    TextOut(dc, x, y, t.c_str(), static_cast<int>(t.size()));
    SIZE before{0, 0};
    GetTextExtentPoint32(dc, t.c_str(), caret.position, &before);
    if (m_caret_shown) {
        const RECT bar{x + before.cx, r.top + 3, x + before.cx + 1, r.bottom - 3};
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &bar, black);
    }
    RestoreDC(dc, saved);
    if (old_font)
        SelectObject(dc, old_font);
    RestoreDC(dc, outer);
}

void Spreadsheet_ascii_editor_handler::shift_vertically(int dy) {
    if (!m_active || dy == 0)
        return;
    OffsetRect(&contract().rect, 0, dy);
    move_viewer();
}

void Spreadsheet_ascii_editor_handler::shift_horizontally(int dx) {
    if (!m_active || dx == 0)
        return;
    OffsetRect(&contract().rect, dx, 0);
    move_viewer();
}

void Spreadsheet_ascii_editor_handler::move_viewer() {
    Sheet_cell_viewer& viewer = m_core->viewer;
    viewer.previous = viewer.current;
    viewer.current = viewer.cell = contract().rect;
}
