#include "column_editor/Column_editor.h"

#include "column_editor/Preset_editor__name.h"

#include "presentation/Named_entry_list.h"

#include "forms/vcButton.h"
#include "forms/vcFrame.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/presentation_names.h"
#include "vqkernel/qThread.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF frame_colour = 0xA0A0A0;
constexpr unsigned long visible = Virtual_control::style_visible;
// The frames around the panes follow the splitter bar.
constexpr unsigned long frame_style =
    static_cast<unsigned long>(vcFrame::style_border) | Virtual_control::style_follows_splitter | visible;
constexpr unsigned long top_button = vcButton::type_light | visible;
constexpr unsigned long end_button = vcButton::type_outlined | visible;
constexpr unsigned long arrow_button = vcButton::type_plain | visible;
constexpr int initial_width = 1000, initial_height = 500;

constexpr UINT title_string = 63085;
// A refresh of the template pane that selects its current row again.
constexpr std::uint32_t keep_selection = 1;
constexpr const char* cancel_caption = "Anuluj";

bool g_column_editor_class_registered = false;

// The preset combo's list: the rows of the request's table, offered in a menu under the combo.
class Preset_menu_popup : public Open_combo_popup {
public:
    using Picker = std::function<int(const std::vector<vq_string>& names, POINT at)>;
    explicit Preset_menu_popup(Picker pick) : m_pick(std::move(pick)) {}

    bool create_popup(HWND, LONG, LONG) override { return true; }
    void refresh_content(Open_combo_request& request) override {
        m_names.clear();
        if (request.table)
            for (int r = 0; r < request.table->get_table_rows_count(); ++r)
                m_names.push_back(request.table->get_value(0, r).ToString());
        request.content_width = 0;
        request.content_height = 0;
    }
    SIZE frame_size_for_content(SIZE content) override { return content; }
    int run_popup(HWND, const RECT& at, Open_combo_request& request) override {
        const int chosen = m_pick(m_names, POINT{at.left, at.top});
        if (chosen < 0 || chosen >= static_cast<int>(m_names.size()))
            return 0;
        request.result_text = m_names[static_cast<std::size_t>(chosen)];
        return 1;
    }

private:
    Picker m_pick;
    std::vector<vq_string> m_names;
};

} // namespace

bool register_column_editor_window_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        // The framework's procedure: the stand-in window system has no creation hook through which a
        // class of the default procedure would hand its messages to the window object from WM_CREATE on.
        wc.lpfnWndProc = AfxWndProc;
        wc.lpszClassName = Column_editor::window_class;
        return ::RegisterClassA(&wc) != 0;
    }();
    g_column_editor_class_registered = registered;
    return registered;
}

BEGIN_MESSAGE_MAP(Column_editor, Common_wnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_WINDOWPOSCHANGED()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_CLOSE()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(WM_ENTERIDLE, OnKickIdle)
END_MESSAGE_MAP()

// ---- the window -----------------------------------------------------------------------------------------

bool Column_editor::create(HWND owner) {
    if (!g_column_editor_class_registered && !register_column_editor_window_class())
        return false;
    RECT r = get_window_rect();
    if (::IsRectEmpty(&r)) {
        set_window_size(initial_width, initial_height);
        r = get_window_rect();
    }
    CString caption;
    if (!AfxLoadString(title_string, caption) || caption.IsEmpty())
        caption = title;
    if (!CreateEx(0x02000000, window_class, static_cast<const char*>(caption), 0x86CC0000, r.left, r.top,
                  r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr))
        return false;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_SHOWWINDOW);
    update_now();
    return true;
}

void Column_editor::update_now() {
    // A kernel thread paints deferred: the window's own pending request is carried out at once.
    if (Qarta_server::get_current_calling_thread()) {
        if (std::unique_ptr<Update_content_commands> pending = thread_update_requests()->take(this))
            update_content(0, pending.get());
    } else if (m_hWnd) {
        ::UpdateWindow(m_hWnd);
    }
}

void Column_editor::record_window_states(HWND owner) {
    auto record = [this](HWND w) {
        if (w && w != m_hWnd)
            m_window_states.emplace(w, ::IsWindowEnabled(w) != FALSE); // the first state recorded stays
    };
    record(owner);
    CWnd* main = AfxGetMainWnd();
    HWND main_window = main ? main->GetSafeHwnd() : nullptr;
    if (!main_window)
        return;
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (::GetParent(w) == main_window)
            record(w);
}

int Column_editor::run_modal_loop() {
    ++g_column_editor_loops;
    const int result = m_ended ? 1 : RunModalLoop(MLF_SHOWONIDLE);
    --g_column_editor_loops;
    return result;
}

void Column_editor::disable_other_windows(HWND owner) {
    // The owner and the main window's other top-level windows wait while the editor runs.
    record_window_states(owner);
    for (const auto& [w, enabled] : m_window_states)
        if (enabled)
            ::EnableWindow(w, FALSE);
}

void Column_editor::restore_window_states() {
    // Each gets the state it had back, a window already disabled included; one that went is skipped.
    for (const auto& [w, enabled] : m_window_states)
        if (::IsWindow(w))
            ::EnableWindow(w, enabled ? TRUE : FALSE);
    m_window_states.clear();
}

int Column_editor::on_create(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    create_controls();
    create_list_tables();
    create_knobs();
    fill_template_pane();
    fill_column_pane(-1, -1);
    m_property_knob->fill_properties(m_properties.data(), nullptr, -1);
    m_properties.reloaded();
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    relayout(w.right - w.left, w.bottom - w.top, true);
    return 0;
}

Virtual_control* Column_editor::add_button(int id, const char* caption, const RECT& r, unsigned long style) {
    // The small editor draws its light buttons as push buttons: a paler face over the same highlight.
    if (is_simple() && (style & vcButton::type_mask) == vcButton::type_light)
        return m_controls.add(new vcPushButton(id, vq_string(caption), r, style));
    return m_controls.add(new vcButton(id, vq_string(caption), r, style));
}

void Column_editor::create_controls() {
    m_templates.create(m_hWnd, RECT{10, 30, 210, 280}, id_template_pane);
    m_columns.create(m_hWnd, RECT{230, 30, 880, 280}, id_column_pane);
    m_properties.create(m_hWnd, RECT{10, 290, 970, 430}, id_property_pane);
    for (auto [id, r] : {std::pair{1, RECT{9, 29, 210, 280}}, std::pair{2, RECT{229, 29, 880, 280}}}) {
        vcFrame* f = m_controls.add(new vcFrame(id, r, frame_style));
        f->set_border_color(frame_colour);
    }
    m_preset_combo = m_controls.add(new vcCombo_box(this, id_preset_combo, RECT{230, 7, 380, 24}, visible));
    m_preset_combo->set_presenter(this);
    m_preset_combo->set_popup_factory([this]() -> std::unique_ptr<Open_combo_popup> {
        return std::make_unique<Preset_menu_popup>(
            [this](const std::vector<vq_string>& names, POINT at) { return pick_preset(names, at); });
    });
    vcFrame* bottom = m_controls.add(new vcFrame(4, RECT{9, 289, 970, 430}, frame_style));
    bottom->set_border_color(frame_colour);
    m_controls.add(new vcLabel(id_templates_label, vq_string("Column Templates"), RECT{10, 10, 210, 25},
                               vcLabel::style_opaque | visible));
    add_button(id_to_templates, "<", RECT{215, 45, 225, 85}, arrow_button);
    add_button(id_all_to_templates, "<<", RECT{215, 95, 225, 135}, arrow_button);
    add_button(id_from_template, ">", RECT{215, 165, 225, 205}, arrow_button);
    add_button(id_all_from_templates, ">>", RECT{215, 215, 225, 255}, arrow_button);
    add_button(id_save, "Save", RECT{390, 7, 460, 24}, top_button);
    add_button(id_save_as, "Save as...", RECT{470, 7, 540, 24}, top_button);
    add_button(id_delete_preset, "Delete", RECT{550, 7, 620, 24}, top_button);
    add_button(id_ok, "OK", RECT{630, 440, 700, 457}, end_button);
    add_button(id_cancel, cancel_caption, RECT{720, 440, 790, 457}, end_button);
    add_button(id_up, "Up", RECT{890, 40, 960, 57}, top_button);
    add_button(id_down, "Down", RECT{890, 65, 960, 82}, top_button);
    add_button(id_new, "New", RECT{890, 120, 960, 137}, top_button);
    add_button(id_delete, "Delete", RECT{890, 145, 960, 162}, top_button);
    add_button(id_switch, "Switch", RECT{890, 200, 960, 217}, top_button);
    auto* splitter = new vcSplitter(this, id_splitter, RECT{10, 282, 970, 287}, visible);
    splitter->set_limits(250, 150);
    splitter->relayout();
    m_splitter = m_controls.add(splitter);
}

Virtual_control* Column_editor::control(int id) const {
    return m_controls.find(id);
}

void Column_editor::relayout(int width, int height, bool force) {
    if (!force && (width < min_width || height < min_height))
        return;
    const int W = width, H = height, F = W / 5;
    RECT s = *m_splitter->get_rect();
    // The bar stays 150 pixels above the bottom; a window lower than the layout is made for (the small
    // editor) gives the property pane more room.
    const int bar_height = s.bottom - s.top;
    const int room = H < min_height ? H * 11 / 20 : H - 150;
    const int top_limit = std::max(120, std::min<int>(s.top, room));
    if (s.top != top_limit) {
        s.top = top_limit;
        s.bottom = top_limit + bar_height;
    }
    const int T = s.top, B = s.bottom;
    m_splitter->set_rect(RECT{10, T, W - 30, B});
    m_templates.move(RECT{10, 30, 10 + F, 30 + T - 40});
    m_columns.move(RECT{F + 30, 30, F + 30 + W - F - 150, 30 + T - 40});
    m_properties.move(RECT{10, B + 10, 10 + W - 40, B + 10 + H - B - 80});
    auto place = [&](int id, RECT r) {
        if (Virtual_control* c = control(id))
            c->set_rect(r);
    };
    place(1, RECT{9, 29, F + 10, T - 10});
    place(2, RECT{F + 29, 29, W - 120, T - 10});
    place(4, RECT{9, B + 9, W - 30, H - 70});
    for (int id : {id_to_templates, id_all_to_templates, id_from_template, id_all_from_templates}) {
        const RECT r = *control(id)->get_rect();
        place(id, RECT{F + 15, r.top, F + 25, r.bottom});
    }
    place(id_ok, RECT{W - 370, H - 60, W - 300, H - 43});
    place(id_cancel, RECT{W - 280, H - 60, W - 210, H - 43});
    place(id_up, RECT{W - 110, 40, W - 40, 57});
    place(id_down, RECT{W - 110, 65, W - 40, 82});
    place(id_new, RECT{W - 110, 120, W - 40, 137});
    place(id_delete, RECT{W - 110, 145, W - 40, 162});
    place(id_switch, RECT{W - 110, 200, W - 40, 217});
    set_window_extent(W, H);
    if (m_hWnd)
        Invalidate(FALSE);
}

void Column_editor::splitter_layout_changed() {
    m_bLayoutChanged = true;
}

void Column_editor::on_window_pos_changed(WINDOWPOS* pos) {
    CWnd::OnWindowPosChanged(pos);
    if (!pos || (pos->flags & SWP_NOSIZE))
        return;
    // Only a new size lays the window out again.
    const RECT was = get_window_rect();
    if (pos->cx != was.right - was.left || pos->cy != was.bottom - was.top) {
        relayout(pos->cx, pos->cy);
        update_now();
    }
}

// ---- painting and the mouse -----------------------------------------------------------------------------

void Column_editor::paint_background(HDC dc, const RECT& client) {
    // A soft shade from light grey at the top to a darker grey at the bottom.
    const int h = std::max<int>(client.bottom - client.top, 1);
    for (int y = client.top; y < client.bottom; y += 2) {
        const int v = 0xE2 - (y - client.top) * 34 / h;
        win32::fill_solid(dc, RECT{client.left, y, client.right, std::min<LONG>(y + 2, client.bottom)},
                          RGB(v, v, v));
    }
}

void Column_editor::on_paint() {
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    HDC screen = paint.GetSafeHdc();
    const win32::Memory_bitmap buffer(screen, std::max<LONG>(client.right, 1),
                                      std::max<LONG>(client.bottom, 1));
    HDC back = buffer.dc();
    paint_background(back, client);
    {
        CDC dc;
        dc.Attach(back);
        m_controls.paint(&dc);
        dc.Detach();
    }
    ::BitBlt(screen, 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
}

BOOL Column_editor::on_erase_background(CDC*) {
    return FALSE; // never erased: the paint covers the whole client area
}

void Column_editor::repaint_control(Virtual_control* c) {
    if (c && m_hWnd) {
        RECT r = *c->get_rect();
        InvalidateRect(&r, FALSE);
    }
}

void Column_editor::on_l_button_down(UINT flags, CPoint point) {
    press_control_at(flags, POINT{point.x, point.y});
}

void Column_editor::press_control_at(UINT flags, POINT p) {
    for (Virtual_control* c : m_controls) {
        if (c->is_kind(Virtual_control::kind_splitter)) {
            if (c->hit_test(p) && c->on_left_button_down(flags, p))
                return;
            continue;
        }
        if (!c->hit_test(p))
            continue;
        // The combo box opens its list as the button goes down.
        if (c->is_kind(Virtual_control::kind_combo)) {
            m_preset_combo->on_left_button_down(flags, p);
            continue;
        }
        if (c->is_kind(Virtual_control::kind_button) || c->is_kind(Virtual_control::kind_push_button)) {
            c->set_pressed(true);
            m_pressed = c;
            repaint_control(c);
        }
    }
}

void Column_editor::on_l_button_up(UINT, CPoint) {
    release_pressed_control();
}

void Column_editor::release_pressed_control() {
    Virtual_control* pressed = m_pressed;
    m_pressed = nullptr;
    if (!pressed)
        return;
    pressed->set_pressed(false);
    repaint_control(pressed);
    on_command(pressed->get_id());
}

void Column_editor::update_hot_controls(POINT p) {
    for (Virtual_control* c : m_controls) {
        const bool over = c->hit_test(p);
        if (over != c->is_highlighted()) {
            c->set_highlighted(over);
            repaint_control(c);
        }
    }
}

void Column_editor::on_mouse_move(UINT, CPoint point) {
    track_mouse(POINT{point.x, point.y});
}

void Column_editor::track_mouse(POINT p) {
    update_hot_controls(p);
    // Leaving the pressed button releases it: the release then runs nothing.
    if (m_pressed && !::PtInRect(m_pressed->get_rect(), p)) {
        m_pressed->set_pressed(false);
        repaint_control(m_pressed);
        m_pressed = nullptr;
    }
    // The first control that takes the point chooses the cursor.
    for (Virtual_control* c : m_controls)
        if (c->on_mouse_move(p))
            return;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): IDC_ARROW is the system's cursor number
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

// The program's idle work (refreshes, repaints of other windows) goes on while the editor runs.
LRESULT Column_editor::OnKickIdle(WPARAM, LPARAM count) {
    // The panes' refresh requests are carried out first, also where no application's idle processing
    // takes the thread's requests.
    carry_out_pending_updates();
    CWinApp* app = AfxGetApp();
    return app && app->OnIdle(static_cast<LONG>(count)) ? 1 : 0;
}

void Column_editor::on_close() {
    cancel();
}

// ---- the panes ------------------------------------------------------------------------------------------

void Column_editor::fill_column_pane(int select_column, int select_row) {
    iTable_spreadsheet& t = m_columns.data();
    if (get_layout() == 1)
        m_column_knob->fill_column_rows(t, &preset(), 0);
    else
        m_column_knob->fill_tree_table(t, &preset(), 0);
    if (select_row >= 0 && select_row < t.get_table_rows_count())
        t.set_selected_cell(std::max(select_column, 0), select_row);
    m_columns.reloaded();
}

void Column_editor::refill_columns_keeping(int row_delta) {
    if (m_columns.selected_row() < 0) {
        fill_column_pane(-1, -1);
    } else {
        // The columns pane's knob refills it, the current cell moved by the rows that moved.
        post_update_content(get_layout() == 2 ? get_collector_instructions() : nullptr, 0, 0, row_delta);
        carry_out_pending_updates();
    }
    report_current_cell();
}

namespace {

void post_to(Editor_sheet& pane, std::unique_ptr<Update_content_command> command) {
    thread_update_requests()->post_chain(&pane.target(), command.release());
}

} // namespace

void Column_editor::post_update_content(Auto_collector_instructions* instructions, std::uint32_t flags,
                                        int column_delta, int row_delta) {
    auto refill = std::make_unique<column_knobs::Refill_columns_command>();
    refill->preset = &preset();
    refill->instructions = instructions;
    // The tree layout shows the levels even of a presentation whose instructions are not at hand.
    refill->tree_definition = instructions != nullptr || get_layout() == 2;
    refill->flags = flags;
    refill->column_delta = column_delta;
    refill->row_delta = row_delta;
    post_to(m_columns, std::move(refill));
}

void Column_editor::post_template_update(qType* item_type, Column_templates_definition* templates,
                                         std::uint32_t flags) {
    auto list = std::make_unique<column_knobs::List_members_command>();
    list->type = item_type;
    list->templates = templates;
    list->flags = flags;
    post_to(m_templates, std::move(list));
}

void Column_editor::post_property_update(Tree_preview_item* level, Column_definition* column, int set,
                                         std::uint32_t flags) {
    if (!m_hWnd)
        return;
    auto list = std::make_unique<column_knobs::List_properties_command>();
    list->tree_level = level;
    list->column = column;
    list->expression_set = set;
    list->refresh_flags = flags;
    post_to(m_properties, std::move(list));
}

void Column_editor::carry_out_pending_updates() {
    Update_request_list* list = thread_update_requests();
    for (Editor_sheet* pane : {&m_columns, &m_properties, &m_templates})
        if (std::unique_ptr<Update_content_commands> pending = list->take(&pane->target()))
            pane->target().update_content(0, pending.get());
}

void Column_editor::fill_template_pane(std::uint32_t flags) {
    m_templates_content = column_knobs::content_nothing;
    m_template_rows.clear();
    // The tree definition starts with an empty list of attributes.
    if (get_layout() == 1)
        post_template_update(nullptr, &templates(), flags);
    else
        post_template_update(nullptr, nullptr, flags | 2);
    carry_out_pending_updates();
}

void Column_editor::show_inserted_property_row() {
    // The rows stay as they are; the new row below the current one becomes current.
    post_property_update(nullptr, nullptr, -1, 0x38);
    carry_out_pending_updates();
}

void Column_editor::post_property_relisting() {
    using L = Property_spreadsheet_knob::Listing;
    // The place in the list stays.
    constexpr std::uint32_t keep_place = 16;
    Column_definition* column = nullptr;
    Tree_preview_item* level = nullptr;
    switch (m_property_knob->listing()) {
    case L::column:
        // The column listed, while the preset still holds it.
        for (int i = 0; i < preset().get_columns_count(); ++i)
            if (preset().get_column(i) == m_property_knob->listed_column())
                column = preset().get_column(i);
        break;
    case L::level:
        for (int i = 0; i < tree_levels().get_count(); ++i)
            if (&tree_levels()[i] == m_property_knob->listed_level())
                level = &tree_levels()[i];
        break;
    case L::settings:
        // The settings are the column pane's knob's to list, as for the header's cell.
        m_column_knob->post_settings_listing(keep_place);
        return;
    case L::nothing:
        break;
    }
    post_property_update(level, column, column ? m_property_knob->listed_set() : -1, keep_place);
}

void Column_editor::relist_properties() {
    post_property_relisting();
    carry_out_pending_updates();
}

qType* Column_editor::root_type() {
    return get_source_item_type();
}

void Column_editor::insert_selected_template() {
    const int t = m_hWnd ? selected_template_index() : -1;
    if (t < 0)
        return;
    const iTable_spreadsheet& columns = m_columns.data();
    const int selected = get_selected_column_index(columns);
    // After the selected column, else after the last one; the selection moves onto the new column.
    const int position = selected >= 0 ? selected : preset().get_columns_count() - 1;
    insert_template_column(position, t);
    fill_column_pane(std::max(columns.get_selected_col_index(), 0), position + 1);
    report_current_cell();
}

bool Column_editor::selected_member(vq_string& name, vq_string& type_name) const {
    const iTable_spreadsheet& t = m_templates.data();
    const int row = m_templates.selected_row();
    if (row < 0 || row >= t.get_table_rows_count())
        return false;
    name = t.get_value(0, row).ToString();
    type_name = t.get_value(1, row).ToString();
    return !name.IsEmpty();
}

void Column_editor::insert_attribute_reference() {
    vq_string member, type_name;
    iTable_spreadsheet& t = m_columns.data();
    const int column = t.get_selected_col_index(), row = t.get_selected_row_index();
    if (!selected_member(member, type_name) || row < 0 || column < 0)
        return;
    const variant value(vq_string(("self." + std::string(member.c_str())).c_str()));
    t.set_value(column, row, value);
    commit_table_edits(t, preset());
    // The property pane shows the expression set's properties of the column the reference went into.
    post_property_update(nullptr, preset().get_column(get_selected_column_index(t)),
                         get_selected_property_index(t), 16);
    carry_out_pending_updates();
    m_columns.repaint();
}

void Column_editor::add_navigation_level() {
    vq_string association, type_name;
    const iTable_spreadsheet& t = m_columns.data();
    if (!selected_member(association, type_name))
        return;
    const int parent = is_header_type_cell_selected(t) ? -1 : t.get_selected_row_index() - 1;
    if (parent < -1 || (parent == -1 && !is_header_type_cell_selected(t)))
        return;
    read_tree_from_table(t);
    if (add_navigation_level(parent, association, type_name))
        refill_columns_keeping(0);
}

void Column_editor::retarget_level() {
    vq_string association, type_name;
    const iTable_spreadsheet& t = m_columns.data();
    const int level = t.get_selected_row_index() - 1;
    if (level < 0 || !selected_member(association, type_name))
        return;
    read_tree_from_table(t);
    retarget_level(level, association, type_name);
    refill_columns_keeping(0);
    // The template pane lists the associations of the level's new type.
    post_template_update(tree_levels()[level].item_type, nullptr, 4);
    carry_out_pending_updates();
}

vq_string Column_editor::get_property_name_of_row(int row) const {
    return m_properties.data().get_value(0, row).ToString();
}

int Column_editor::selected_template_index() const {
    const int row = m_templates.selected_row();
    return row >= 0 && row < static_cast<int>(m_template_rows.size())
               ? m_template_rows[static_cast<std::size_t>(row)]
               : -1;
}

void Column_editor::on_column_selected(int column, int row) {
    // The column pane's knob has told the other panes what to list; they follow at once. The simple
    // editor's knob tells no other table: the window shows the cell's column itself.
    if (is_simple())
        list_properties_of_cell(column, row);
    carry_out_pending_updates();
}

void Column_editor::list_properties_of_cell(int column, int row) {
    post_property_update(nullptr, preset().get_column(row), std::max(column - 1, -1), 16);
    carry_out_pending_updates();
}

void Column_editor::report_current_cell() {
    const iTable_spreadsheet& t = m_columns.data();
    if (t.get_selected_row_index() >= 0) {
        const int column = std::max(t.get_selected_col_index(), 0);
        m_column_knob->on_selection_changed(nullptr, column, t.get_selected_row_index());
        if (is_simple())
            list_properties_of_cell(column, t.get_selected_row_index());
    }
    carry_out_pending_updates();
}

namespace {

void offer(const std::vector<vq_string>& rows, const variant& current, Sheet_choice_request& request) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (vq_string_eq_vq_string(rows[i], current.ToString()))
            request.selected = static_cast<std::int32_t>(i);
        request.choices.emplace_back(rows[i].c_str());
    }
}

// The list's table takes the rows, and the drop-down list offers the table's rows.
void offer_through(iTable_spreadsheet& list, const std::vector<vq_string>& rows, const variant& current,
                   Sheet_choice_request& request) {
    list.clear();
    for (const vq_string& row : rows)
        if (list.insert_row())
            list.set_value(0, list.get_table_rows_count() - 1, variant(row));
    std::vector<vq_string> listed;
    listed.reserve(static_cast<std::size_t>(list.get_table_rows_count()));
    for (int r = 0; r < list.get_table_rows_count(); ++r)
        listed.push_back(list.get_value(0, r).ToString());
    offer(listed, current, request);
}

} // namespace

bool Column_editor::column_choices(int column, int row, Sheet_choice_request& request) {
    if (get_layout() != 1 || column != get_expression_set_count() + 2)
        return false;
    offer_through(*m_cell_type_list.get(), Column_editor::fill_cell_type_list().rows,
                  m_columns.data().get_value(column, row), request);
    return true;
}

bool Column_editor::property_choices(int column, int row, Sheet_choice_request& request) {
    const iTable_spreadsheet& t = m_properties.data();
    using L = Property_spreadsheet_knob::Listing;
    const L listing = m_property_knob->listing();
    if (column == 0) {
        // The empty row offers the names of what is listed.
        if (!t.get_value(0, row).ToString().IsEmpty())
            return false;
        offer(m_property_knob->names_to_add(), t.get_value(0, row), request);
        return !request.choices.empty();
    }
    const Column_editor::Choice_list list = Column_editor::fill_choice_list(
        column, get_property_name_of_row(row), listing == L::settings, listing == L::column,
        m_property_knob->listed_set() >= 0, listing == L::level);
    if (column != 1 || !list.changed)
        return false;
    offer_through(*m_choice_list.get(), list.rows, t.get_value(column, row), request);
    return true;
}

// ---- commands -------------------------------------------------------------------------------------------

void Column_editor::on_command(int id) {
    if (!m_hWnd)
        return;
    // A value still being typed goes in first.
    for (Editor_sheet* pane : {&m_columns, &m_properties})
        if (pane->table().is_editing())
            pane->table().commit_edit();
    const int layout = get_layout();
    const iTable_spreadsheet& columns = m_columns.data();
    const int selected = get_selected_column_index(columns);
    const bool level_cell = layout == 2 && columns.get_selected_col_index() == 1;
    switch (id) {
    case id_save:
        save_preset();
        break;
    case id_save_as:
        save_preset_as();
        break;
    case id_delete_preset:
        delete_preset();
        break;
    case id_ok:
        apply_and_end();
        break;
    case id_cancel:
        cancel();
        break;
    case id_new: {
        const int at = new_column(selected);
        if (at < 0)
            break;
        if (layout == 1)
            fill_column_pane(std::max(columns.get_selected_col_index(), 0), at);
        else
            fill_column_pane(-1, -1);
        report_current_cell();
        break;
    }
    case id_delete:
        if (level_cell) {
            // The level of the selected row goes with its sub-levels; the pane shows the rest.
            if (delete_level(columns.get_selected_row_index() - 1))
                refill_columns_keeping(0);
        } else if (delete_column(selected)) {
            if (layout == 1)
                refill_columns_keeping(0);
            else
                fill_column_pane(-1, -1);
        }
        break;
    case id_up:
    case id_down: {
        const int direction = id == id_up ? 1 : 2;
        if (level_cell) {
            // The selection follows the level's block.
            if (const int moved = move_level(columns, direction); moved != 0)
                refill_columns_keeping(moved);
        } else {
            move_column(direction);
        }
        break;
    }
    case id_to_templates:
        if (layout != 1)
            break;
        if (is_simple()) {
            if (delete_column(selected))
                refill_columns_keeping(0);
            break;
        }
        copy_column_to_templates(selected);
        fill_template_pane(keep_selection);
        break;
    case id_all_to_templates:
        if (layout != 1)
            break;
        copy_all_columns_to_templates();
        fill_template_pane(keep_selection);
        break;
    case id_from_template: {
        if (layout == 2) {
            if (m_templates_content == column_knobs::content_attributes)
                insert_attribute_reference();
            else if (m_templates_content == column_knobs::content_associations)
                add_navigation_level();
            break;
        }
        insert_selected_template();
        break;
    }
    case id_all_from_templates:
        if (layout == 2) {
            if (m_templates_content == column_knobs::content_associations && level_cell)
                retarget_level();
            break;
        }
        insert_all_templates();
        break;
    case id_switch:
        switch_orientation();
        break;
    default:
        break;
    }
}

void Column_editor::move_column(int direction) {
    if (!m_hWnd)
        return;
    const int selected = get_selected_column_index(m_columns.data());
    if (!move_column(selected, direction))
        return;
    if (get_layout() == 1)
        refill_columns_keeping(direction == 1 ? -1 : 1);
    else
        fill_column_pane(-1, -1);
}

void Column_editor::insert_all_templates() {
    if (!m_hWnd || templates().columns().get_count() == 0)
        return;
    insert_all_templates(get_selected_column_index(m_columns.data()));
    refill_columns_keeping(0);
}

bool Column_editor::prepare(Open_combo_request& request, LONG*) {
    const std::vector<vq_string> names = fill_preset_list();
    if (names.empty())
        return false;
    m_preset_list->clear();
    int current = 0;
    for (const vq_string& name : names)
        if (m_preset_list->insert_row()) {
            const int row = m_preset_list->get_table_rows_count() - 1;
            m_preset_list->set_value(0, row, variant(name));
            if (name == m_preset_name)
                current = row;
        }
    m_preset_list->set_selected_cell(0, current);
    request.table = m_preset_list.get();
    return true;
}

bool Column_editor::accept(Open_combo_request& request) {
    // The preset list's presenter hands the chosen row's name to the editor.
    return m_preset_presenter->on_choose(variant(request.result_text));
}

int Column_editor::pick_preset(const std::vector<vq_string>& names, POINT at) {
    if (m_prompts.choose_preset)
        return m_prompts.choose_preset(names, at);
    HMENU menu = ::CreatePopupMenu();
    for (std::size_t i = 0; i < names.size(); ++i)
        ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), names[i].c_str());
    const int chosen =
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr) - 1;
    ::DestroyMenu(menu);
    return chosen;
}

void Column_editor::load_preset(const vq_string& name) {
    if (!select_preset(name))
        return;
    m_preset_name = name;
    if (!m_hWnd)
        return;
    m_preset_combo->set_text(m_preset_name);
    repaint_control(m_preset_combo);
    // The tree layout shows the levels of the preset's instructions.
    fill_column_pane(0, get_layout() == 1 && preset().get_columns_count() > 0 ? 0 : -1);
    report_current_cell();
}

void Column_editor::save_preset() {
    if (m_preset_name.IsEmpty()) {
        save_preset_as();
        return;
    }
    read_panes_back();
    save_preset_under(m_preset_name);
}

void Column_editor::read_panes_back() {
    ensure_tree_preview();
    commit_table_edits(m_columns.data(), preset());
    if (get_layout() == 2 && has_tree_preview())
        read_tree_from_table(m_columns.data());
}

void Column_editor::save_preset_as() {
    read_panes_back();
    // The pane shows the preset as it is saved, in the sheet's column order, its current cell kept.
    preset().reorder_columns(0);
    post_update_content(get_layout() == 2 ? get_collector_instructions() : nullptr, 1, 0, 0);
    carry_out_pending_updates();
    report_current_cell();
    vq_string name(presentation_names::default_preset_name);
    int answer = IDCANCEL;
    if (m_prompts.name_preset) {
        answer = m_prompts.name_preset(name);
    } else {
        Preset_editor__name dialog(this);
        dialog.set_name(name);
        answer = static_cast<int>(dialog.DoModal());
        name = dialog.get_name();
    }
    if (answer != IDOK)
        return;
    save_preset_under(name);
    m_preset_name = name;
    m_preset_combo->set_text(name);
    repaint_control(m_preset_combo);
    // The dialog had the mouse: the controls light up as the pointer stands now.
    POINT cursor{0, 0};
    if (m_hWnd && ::GetCursorPos(&cursor)) {
        ::ScreenToClient(m_hWnd, &cursor);
        update_hot_controls(cursor);
    }
}

void Column_editor::delete_preset() {
    if (m_preset_name.IsEmpty())
        return;
    static constexpr const char* text = "Are you sure to delete preset?";
    static constexpr const char* caption = "Delete preset";
    const int answer = m_prompts.ask ? m_prompts.ask(text, caption)
                                     : ::MessageBoxA(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    delete_preset(m_preset_name);
    m_preset_name = vq_string();
    m_preset_combo->set_text(m_preset_name);
    repaint_control(m_preset_combo);
}

void Column_editor::apply_and_end() {
    // What an earlier apply of the presenters changed counts as well.
    m_result = std::max(m_result, apply(&m_columns.data()));
    m_ended = true;
    EndModalLoop(1);
}

void Column_editor::commit_table_edits(Column_preset_definition& preset) {
    if (m_hWnd)
        commit_table_edits(m_columns.data(), preset);
}

void Column_editor::switch_orientation() {
    if (get_source_kind() == Column_editor::source_none)
        return;
    commit_table_edits(m_columns.data(), preset());
    if (get_layout() == 2)
        read_tree_from_table(m_columns.data());
    set_layout(get_layout() == 1 ? 2 : 1);
    fill_column_pane(-1, -1);
    fill_template_pane();
    m_property_knob->fill_properties(m_properties.data(), nullptr, -1);
    m_properties.reloaded();
}
