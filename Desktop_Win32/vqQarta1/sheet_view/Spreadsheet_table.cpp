#include "sheet_view/Spreadsheet_table.h"

#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Drawing_drag_latch.h"
#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Incremental_search.h"
#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Sheet_combo_typing.h"
#include "sheet_view/Sheet_own_presentation.h"
#include "sheet_view/Sheet_paste_target.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Sheet_typing_choices.h"
#include "vqcore/utf8.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "document/Drag_object.h"

#include "forms/Dropped_files_handler.h"

#include "figura/CEntityDocItem.h"
#include "figura/CShape.h"
#include "figura/Scrollbar.h"
#include "figura/xdraw.h"

#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Open_combo_request.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/Spreadsheet_parameters.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/qItem.h"
#include "vqkernel/screen_density.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>

std::string utf8_of(char32_t ch) {
    std::string out;
    utf8::append(out, ch);
    return out;
}

namespace {

bool is_text_like(std::uint8_t t) noexcept {
    return t == cell_text || t == cell_tree || t == cell_icon || t == cell_ltree;
}

// The window's key flags for what the drawings of the sheet hear.
UINT drawing_key_flags(Sheet_key_state mods, bool left_button) noexcept {
    return (left_button ? MK_LBUTTON : 0u) | (mods.shift ? MK_SHIFT : 0u) | (mods.ctrl ? MK_CONTROL : 0u);
}

} // namespace

// ---- table -------------------------------------------------------------------------------------------

Spreadsheet_table::Spreadsheet_table()
    : Mouse_manipulator(7), m_self(std::make_shared<Spreadsheet_table*>(this)) {
    m_graphics.set_host(this);
}

Sheet_scroll_bar_holder::~Sheet_scroll_bar_holder() = default;

void Sheet_scroll_bar_holder::post_column_change(std::uint32_t code) {
    if (User_assistance_interface* target = drawing_update_target())
        request_content_update(target, code);
}

void Sheet_scroll_bar_holder::get_frame_rect(RECT& rect) const {
    rect = RECT{0, 0, 0, 0};
    if (const HWND window = holder_window())
        ::GetClientRect(window, &rect);
}

void Sheet_scroll_bar_holder::get_frame_extent(RECT& rect) const {
    RECT frame{};
    get_frame_rect(frame);
    rect = RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top};
}

namespace {

// The rectangle's two corners mapped by the window's point mapping; without a window it stays.
template <class Map> void map_corners(HWND window, RECT& rect, Map map) {
    if (!window)
        return;
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    map(window, &corners[0]);
    map(window, &corners[1]);
    rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

} // namespace

void Sheet_scroll_bar_holder::client_to_screen(RECT& rect) const {
    map_corners(holder_window(), rect, [](HWND w, POINT* p) { ::ClientToScreen(w, p); });
}

void Sheet_scroll_bar_holder::screen_to_client(RECT& rect) const {
    map_corners(holder_window(), rect, [](HWND w, POINT* p) { ::ScreenToClient(w, p); });
}

Spreadsheet_table* Spreadsheet_table::hosting(const Graphics_container& container) {
    if (auto* host = dynamic_cast<Graphics_cells_host*>(container.get_host()))
        return host->hosting_table();
    auto* cells = dynamic_cast<Sheet_graphics_cells*>(container.get_host());
    return cells ? cells->host().hosting_table() : nullptr;
}

void Spreadsheet_table::relayout_for_header(std::int32_t value) {
    if (auto* presenter = dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_presenter))
        presenter->set_row_header_size(value);
}

Spreadsheet_table::~Spreadsheet_table() {
    // The program's selection must not name a container that is gone.
    iSelection_set& selection = iSelection_set::instance();
    if (selection.active_container() == static_cast<Multiselection_container*>(this)) {
        selection.clear();
        selection.set_active_container(nullptr, false);
    }
    // A running edit ends without handing its text over, and asks nothing of the table any more.
    if (m_editor)
        m_editor->set_host(nullptr);
    if (is_editing())
        m_editor->cancel();
    end_typing();
    // The sheet's presenter and knob go with the table that showed them.
    get_data_sheet();
    if (m_sheet) {
        destroy_presenter_of(*m_sheet.get());
        if (m_sheet->get_slot(iData_set_spreadsheet::slot_knob))
            m_sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
    }
    // The drawings' bars go back to the holder before the drawings go.
    m_graphics.remove_scroll_bars();
    m_fonts.clear_row_fonts();
    m_fonts.clear_column_fonts();
    m_contract = nullptr;
    // Only the table's reference goes: a sheet held elsewhere lives on.
    hold_sheet(nullptr);
    // Whoever still holds the weak handle finds the table gone.
    *m_self = nullptr;
    m_self.reset();
}

void Spreadsheet_table::attach(Sheet_paint_source* source, Sheet_table_presenter* presenter) {
    detach();
    m_source = source;
    m_presenter = presenter;
    m_column_scroll = 0;
    if (m_presenter)
        m_presenter->set_tree_preview(m_settings.tree_lines);
    if (m_presenter && m_client.right > m_client.left)
        on_view_resized(0, 0, 0);
    m_graphics.set_row_items([this](std::int32_t row) -> kernel::handle_t {
        const Tree_data_item* record = m_source ? m_source->row_record(row) : nullptr;
        // A link's row carries no bar: the link is drawn between its two tasks' bars.
        return record && record->row_kind < Tree_data_item::row_kind_link ? record->item : 0;
    });
    refresh_graphics_cells();
}

void Spreadsheet_table::detach() {
    if (is_editing())
        commit_edit();
    if (is_editing())
        m_editor->cancel();
    end_typing();
    m_resize_column = -1;
    m_source = nullptr;
    m_presenter = nullptr;
    m_graphics.refresh({}, 2, m_zoom);
}

void Spreadsheet_table::data_changed(Container_info* info, Item_move_message* messages) {
    if (!m_presenter)
        return;
    const std::vector<Row_look> before = row_looks();
    if (m_presenter->data_changed(info, messages))
        repaint_changed_rows(before, m_presenter->last_recomputed());
}

void Spreadsheet_table::follow_rows_changed_by(const std::function<void()>& change) {
    const std::vector<Row_look> before = row_looks();
    change();
    repaint_changed_rows(before, {});
}

std::vector<Spreadsheet_table::Row_look> Spreadsheet_table::row_looks() const {
    std::vector<Row_look> looks;
    if (!m_source)
        return looks;
    const Sheet_geometry g = geometry();
    const std::int32_t active = m_presenter ? m_presenter->state().active_row : -1;
    looks.resize(static_cast<std::size_t>(g.row_count()));
    for (std::int32_t r = 0; r < g.row_count(); ++r) {
        Row_look& look = looks[static_cast<std::size_t>(r)];
        look.top = g.row_start(r);
        look.height = g.row_height(r);
        look.marked = r == active;
        if (const Tree_data_item* rec = m_source->row_record(r)) {
            look.key = rec->identity();
            look.tree = static_cast<std::uint16_t>(rec->flags & (Tree_data_item::flag_has_children |
                                                                 Tree_data_item::flag_children_collected |
                                                                 Tree_data_item::flag_collapsed));
            look.marked = look.marked || (rec->flags & Tree_data_item::flag_selected) != 0;
        }
    }
    return looks;
}

LONG Spreadsheet_table::row_axis_device(const Sheet_geometry& g, std::int32_t position) noexcept {
    const Sheet_point p = g.to_device(0, position);
    return g.is_transposed() ? p.x : p.y;
}

RECT Spreadsheet_table::row_axis_band(const Sheet_geometry& g, LONG a, LONG b) const noexcept {
    const bool t = g.is_transposed();
    const LONG low = std::max<LONG>(std::min(a, b), t ? m_client.left : m_client.top);
    const LONG high = std::min<LONG>(std::max(a, b) + 1, t ? m_client.right : m_client.bottom);
    if (low >= high)
        return RECT{0, 0, 0, 0};
    return t ? RECT{low, m_client.top, high, m_client.bottom}
             : RECT{m_client.left, low, m_client.right, high};
}

RECT Spreadsheet_table::row_band(std::int32_t row) const {
    const Sheet_geometry g = geometry();
    if (row < 0 || row >= g.row_count())
        return RECT{0, 0, 0, 0};
    return row_axis_band(g, row_axis_device(g, g.row_start(row)),
                         row_axis_device(g, g.row_start(row) + g.row_height(row)));
}

void Spreadsheet_table::repaint_changed_rows(const std::vector<Row_look>& before,
                                             const Sheet_table_presenter::Recomputed& recomputed) {
    if (!m_hooks.invalidate_parts) {
        changed();
        return;
    }
    const std::vector<Row_look> after = row_looks();
    std::vector<bool> redraw(after.size());
    for (std::size_t r = 0; r < after.size(); ++r)
        redraw[r] = r >= before.size() || !(before[r] == after[r]);
    for (std::int32_t r : recomputed.rows)
        if (r >= 0 && static_cast<std::size_t>(r) < redraw.size())
            redraw[static_cast<std::size_t>(r)] = true;
    // A drawing joins its rows across their edges (a progress line from one bar to the next): the
    // rows beside a changed one are drawn again with it.
    if (m_graphics.count() > 0) {
        const std::vector<bool> changed = redraw;
        for (std::size_t r = 0; r < changed.size(); ++r)
            if (changed[r]) {
                if (r > 0)
                    redraw[r - 1] = true;
                if (r + 1 < redraw.size())
                    redraw[r + 1] = true;
            }
    }
    std::vector<RECT> parts;
    for (std::size_t r = 0; r < redraw.size(); ++r) {
        if (!redraw[r])
            continue;
        const RECT band = row_band(static_cast<std::int32_t>(r));
        if (IsRectEmpty(&band))
            continue;
        // Neighbouring rows go as one stretch (the bands span the table: touching ones make one).
        if (!parts.empty() && band.left <= parts.back().right && band.right >= parts.back().left &&
            band.top <= parts.back().bottom && band.bottom >= parts.back().top)
            UnionRect(&parts.back(), &parts.back(), &band);
        else
            parts.push_back(band);
    }
    // Where rows ended before and end now: what lies between shows rows gone or come. The rows run
    // from the origin's edge of the client, the far edge on a mirrored row axis.
    const Sheet_geometry g = geometry();
    const bool t = g.is_transposed();
    const bool forward = row_axis_device(g, 1000) >= row_axis_device(g, 0);
    const LONG near_edge =
        forward ? (t ? m_client.left : m_client.top) : (t ? m_client.right : m_client.bottom) - 1;
    const LONG far_edge =
        forward ? (t ? m_client.right : m_client.bottom) - 1 : (t ? m_client.left : m_client.top);
    const auto end_of = [&](const std::vector<Row_look>& looks) {
        return looks.empty() ? near_edge : row_axis_device(g, looks.back().top + looks.back().height);
    };
    const LONG end_before = end_of(before), end_after = end_of(after);
    if (end_before != end_after)
        parts.push_back(row_axis_band(g, end_before, end_after));
    // The totals stand in the bands before and after the rows.
    if (recomputed.totals) {
        parts.push_back(
            row_axis_band(g, near_edge, after.empty() ? far_edge : row_axis_device(g, after.front().top)));
        parts.push_back(row_axis_band(g, end_after, far_edge));
    }
    std::erase_if(parts, [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; });
    m_hooks.invalidate_parts(parts);
}

void Spreadsheet_table::changed() {
    if (m_hooks.invalidate)
        m_hooks.invalidate();
}

std::int32_t Spreadsheet_table::himetric_ratio() noexcept {
    const std::int32_t measured = kernel::screen_dc_pixels_to_himetric_ratio_x();
    return measured == kernel::unmeasured_screen_ratio ? default_himetric_ratio : measured;
}

std::int32_t Spreadsheet_table::himetric_ratio_y() noexcept {
    const std::int32_t measured = kernel::screen_dc_pixels_to_himetric_ratio_y();
    return measured == kernel::unmeasured_screen_ratio ? default_himetric_ratio : measured;
}

std::int32_t Spreadsheet_table::to_sheet(std::int32_t pixels) const noexcept {
    const std::int32_t zoom = m_zoom > 0 ? m_zoom : 10000;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * himetric_ratio() / zoom);
}

std::int32_t Spreadsheet_table::to_pixels(std::int32_t sheet) const noexcept {
    const std::int32_t zoom = m_zoom > 0 ? m_zoom : 10000;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sheet) * zoom / himetric_ratio());
}

void Spreadsheet_table::set_contract(Presentation_contract* contract) {
    m_contract = contract;
    m_fonts.set_contract(contract);
    if (contract) {
        take_margins(-1, -1);
        return;
    }
    take_margins(default_header_depth, 0);
    // The sheet the contract gave goes with it.
    hold_sheet(nullptr);
}

void Spreadsheet_table::get_data_sheet() {
    if (m_sheet)
        return;
    auto* sheet = new (std::nothrow) iData_set_spreadsheet();
    if (!sheet)
        return;
    m_sheet = sheet;
    sheet->init_data_sheet(25, 60);
}

iData_set_spreadsheet* Spreadsheet_table::get_sheet() {
    get_data_sheet();
    return m_sheet.get();
}

bool Spreadsheet_table::lacks_sheet() {
    get_data_sheet();
    return !m_sheet;
}

void Spreadsheet_table::hold_sheet(iData_set_spreadsheet* sheet) {
    if (m_sheet.get() == sheet)
        return;
    // A sheet that goes on living elsewhere no longer names this table as its viewer.
    if (m_sheet && m_sheet->get_viewer() == this)
        m_sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
    m_sheet = sheet;
}

void Spreadsheet_table::destroy_presenter_of(iData_set_spreadsheet& sheet) {
    h_target* held = sheet.get_presenter();
    if (!held)
        return;
    auto* presenter = dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(held);
    if (presenter && m_presenter == presenter)
        detach();
    // The contract's own pointer to it would outlive it.
    if (m_contract) {
        const void* named = Presentation_resolver(m_contract.get()).peek_presenter();
        if (named == held || (presenter && named == static_cast<const void*>(presenter)))
            m_contract->set_presenter(nullptr);
    }
    const ipointer<h_target> keep(held);
    if (presenter)
        presenter->destroy();
    sheet.set_slot(iData_set_spreadsheet::slot_presenter, nullptr);
}

void Spreadsheet_table::destroy_sheet_presenter(const Open_combo_request& request) {
    if (request.options & Open_combo_request::option_refresh)
        return;
    get_data_sheet();
    if (m_sheet)
        destroy_presenter_of(*m_sheet.get());
}

void Spreadsheet_table::get_frame_rect(RECT& rect) const {
    if (m_bar_holder)
        m_bar_holder->get_frame_rect(rect);
    else
        rect = m_client;
}

void Spreadsheet_table::get_frame_extent(RECT& rect) const {
    if (m_bar_holder) {
        m_bar_holder->get_frame_extent(rect);
        return;
    }
    rect = RECT{0, 0, m_client.right - m_client.left, m_client.bottom - m_client.top};
}

void Spreadsheet_table::client_to_screen(RECT& rect) const {
    if (m_bar_holder)
        m_bar_holder->client_to_screen(rect);
}

void Spreadsheet_table::screen_to_client(RECT& rect) const {
    if (m_bar_holder)
        m_bar_holder->screen_to_client(rect);
}

void Spreadsheet_table::on_clear_selection() {
    get_data_sheet();
    auto* presenter =
        m_sheet ? dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_sheet->get_presenter())
                : nullptr;
    if (!presenter)
        return;
    // The focused row is marked like the rest but is not in the program's selection: its mark goes
    // first, then the marks of the rows the selection names.
    presenter->on_clear_selection();
    presenter->reread_selection();
}

bool Spreadsheet_table::runs_undo_redo_callback() {
    constexpr int run_undo_redo_callback = 118; // "Run Undo/Redo Callback"
    if (!m_contract || !m_hooks.tool_script)
        return false;
    Presentation_resolver resolver(m_contract.get());
    const General_spreadsheet_presentation_settings* settings = resolver.peek_general_settings();
    return settings && settings->has_expression_def(0, run_undo_redo_callback) &&
           settings->get_expression_long(0, run_undo_redo_callback) != 0;
}

bool Spreadsheet_table::undo_callback() {
    if (!runs_undo_redo_callback())
        return false;
    m_hooks.tool_script(*this, Table_tool_scripts::undo);
    return true;
}

bool Spreadsheet_table::redo_callback() {
    if (!runs_undo_redo_callback())
        return false;
    m_hooks.tool_script(*this, Table_tool_scripts::redo);
    return true;
}

void Spreadsheet_table::last_reference_removed() {
    // The holder owns the table: the sheets that name it as their viewer never free it.
}

std::int32_t Spreadsheet_table::refresh_attached(Data_set_spreadsheet_presenter_with_sensors& presenter,
                                                 Presentation_contract& contract, std::uint32_t flags,
                                                 bool over_client) {
    presenter.set_contract(&contract);
    // The rows are laid out over the room the table already has; a room it gets later resizes them.
    if (over_client && m_client.right > m_client.left)
        presenter.set_layout(to_sheet(m_client.right - m_client.left),
                             to_sheet(m_client.bottom - m_client.top), m_header, m_footer);
    return presenter.refresh_content(flags);
}

std::int32_t Spreadsheet_table::attach_presentation(Presentation_contract& contract,
                                                    Presentation_resolver& resolver,
                                                    const Presentation_attachment& a) {
    set_contract(&contract);
    m_presentation_id = a.presentation_id;
    iData_set_spreadsheet* sheet = resolver.get_data_sheet();
    if (!sheet)
        return 0;
    // The table is the sheet's viewer, and holds it.
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, this);
    hold_sheet(sheet);
    // Drags report to the window the presentation is shown in (a press sets its holder's again).
    if (HWND window = resolver.get_window())
        set_message_hwnd(window);
    // Bit 0: the sheet keeps no position of its own when its holder cannot take the focus or the
    // presentation is fixed; bit 2 the fixed flag itself.
    std::uint32_t flags = sheet->get_selection_flags();
    if (!a.can_take_focus || contract.is_fixed())
        flags |= iData_set_spreadsheet::selection_own;
    flags = contract.is_fixed() ? flags | iData_set_spreadsheet::selection_fixed
                                : flags & ~std::uint32_t{iData_set_spreadsheet::selection_fixed};
    sheet->set_selection_flags(flags);
    contract.set_view_option(this);
    contract.set_accumulator_provider(this);
    // The project's tools hear of the presentation: the first time it is shown, and on every attachment.
    if (a.tool_call) {
        if (a.first_showing)
            Table_tool_scripts::run(Table_tool_scripts::first_setup, a.tool_call());
        Table_tool_scripts::run(Table_tool_scripts::attach, a.tool_call());
        // A presentation that has a groups-attributes handler by its settings but holds none yet asks
        // the tools to set it up before its knob and its first refresh: they may move the ribbon
        // columns of the grouping criterions, which are told the depths of the collected grouping
        // first (the rows are collected here when the collection still runs).
        if (resolver.has_group_attributes_handler())
            if (Gantt_grouping_criterions* criterions = resolver.prepare_gantt_grouping_criterions()) {
                Table_tool_scripts::Call call = a.tool_call();
                call.grouping = kernel::script::Value::from_object(
                    Table_tool_scripts::make_grouping_criterions_object(*criterions));
                Table_tool_scripts::run(Table_tool_scripts::group_attributes, call);
            }
    }
    // The presentation's knob goes into the sheet, where the presenter finds it.
    Spreadsheet_manipulator_knob* knob = resolver.get_knob();
    sheet->set_slot(iData_set_spreadsheet::slot_knob, knob);
    if (knob)
        knob->attach_contract(&contract);
    // Bit 3 follows the general settings' option byte (the scripts above may have changed them).
    flags = sheet->get_selection_flags();
    sheet->set_selection_flags(resolver.get_option_bit_3() != 0
                                   ? flags | iData_set_spreadsheet::selection_8
                                   : flags & ~std::uint32_t{iData_set_spreadsheet::selection_8});
    // Scripts run on this thread from now on find the holder's target item as "Target".
    *kernel::script::Script_machine::current().global_slot("Target") =
        a.target ? kernel::script::Value::from_object(kernel::binding::item_object(a.target))
                 : kernel::script::Value();
    if (knob && a.has_parameters) {
        knob->set_target_item(a.target);
        knob->set_host_data(a.host_data);
        knob->set_row_select_action(vq_string(a.row_select_action.c_str()));
    }
    if (!a.multi_select.empty())
        apply_multi_select(*sheet, a.multi_select, a.target);
    // A presentation whose settings hide the header shows its rows from the top.
    if (resolver.is_header_hidden())
        contract.set_margins(0, -1, -1, -1);
    take_margins(-1, -1);
    std::int32_t result = 0;
    if (auto* presenter = static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver.get_presenter()))
        result = refresh_attached(*presenter, contract, a.refresh, true);
    attach(a.source, a.presenter);
    // Fonts are looked up again for the columns and rows of this presentation.
    m_fonts.clear_row_fonts();
    m_fonts.clear_column_fonts();
    return result;
}

std::int32_t Spreadsheet_table::attach_combo_presentation(Presentation_contract& contract,
                                                          Presentation_resolver& resolver,
                                                          Sheet_paint_source* source,
                                                          Sheet_table_presenter* presenter) {
    m_contract = &contract;
    m_fonts.set_contract(&contract);
    iData_set_spreadsheet* sheet = resolver.get_data_sheet();
    if (!sheet)
        return 0;
    hold_sheet(sheet);
    resolver.get_column_preset();
    // A sheet that presents itself keeps its presenter to itself: the contract names none.
    const bool own = dynamic_cast<Sheet_own_presentation*>(sheet->get_presenter()) != nullptr;
    if (!own)
        contract.set_presenter(sheet->get_presenter());
    auto* sheet_presenter =
        own ? nullptr : static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver.get_presenter());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, this);
    sheet->set_selection_flags(sheet->get_selection_flags() | iData_set_spreadsheet::selection_own);
    contract.set_view_option(this);
    contract.layout_parameters().layout_word = sheet->get_layout()[Spreadsheet_layout::layout_word];
    // A list's header band is the narrower one; a sheet that presents itself has the table's own.
    contract.set_margins(own ? default_header_depth : combo_header_depth, 0, 0, 0);
    take_margins(-1, -1);
    // The list is laid out over the view area its popup gave the contract, every row repainted.
    if (sheet_presenter)
        refresh_attached(*sheet_presenter, contract, Sheet_update_context::flag_repaint_all, false);
    attach(source, presenter);
    m_fonts.clear_row_fonts();
    m_fonts.clear_column_fonts();
    return 1;
}

bool Spreadsheet_table::evaluate_multi_select(const std::string& expression, qItem* target) {
    if (expression.empty())
        return false;
    using kernel::script::Value;
    using kernel::script::Vt;
    Value v;
    try {
        Qarta_vm_commander vm;
        const Value self = target ? Value::from_object(kernel::binding::item_object(target)) : Value();
        if (target)
            vm.set_item("Target", kernel::binding::item_object(target).get());
        v = vm.evaluate_ui(expression, self);
    } catch (const std::exception&) {
        return false; // a failing expression leaves one row at a time
    }
    if (v.is_invalid())
        return false;
    switch (v.type()) {
    case Vt::long_:
    case Vt::boolean:
    case Vt::number:
    case Vt::date:
        return kernel::script::to_long(v) != 0;
    case Vt::text:
        return std::atoi(v.raw_text().c_str()) != 0;
    case Vt::item:
        return v.object() != nullptr;
    default:
        return false;
    }
}

void Spreadsheet_table::apply_multi_select(iData_set_spreadsheet& sheet, const std::string& expression,
                                           qItem* target) {
    if (evaluate_multi_select(expression, target))
        sheet.set_selection_flags(sheet.get_selection_flags() | iData_set_spreadsheet::selection_multi);
}

void Spreadsheet_table::set_margins(std::int32_t top, std::int32_t bottom) {
    take_margins(top > -1 ? to_sheet(top) : -1, bottom > -1 ? to_sheet(bottom) : -1);
}

void Spreadsheet_table::set_footer_height(std::int32_t height) {
    take_margins(-1, height);
    if (m_contract)
        m_contract->set_footer_graphics(true);
}

void Spreadsheet_table::set_row_height_for_item(std::uint32_t item, std::int32_t pixels) {
    if (m_presenter && m_presenter->set_row_height_for_item(item, to_sheet(std::max(pixels, 0))) >= 0)
        changed();
}

void Spreadsheet_table::take_margins(std::int32_t header, std::int32_t footer) {
    std::int32_t h = header > -1 ? header : m_header;
    std::int32_t f = footer > -1 ? footer : m_footer;
    if (m_contract) {
        m_contract->set_margins(header, footer, -1, -1);
        h = std::max(0, m_contract->get_margins()[0]);
        f = std::max(0, m_contract->get_margins()[1]);
    }
    if (h == m_header && f == m_footer)
        return;
    m_header = h;
    m_footer = f;
    if (m_presenter && m_client.right > m_client.left)
        on_view_resized(0, 0, 0);
    changed();
}

void Spreadsheet_table::set_view_origin(const RECT& rect) {
    get_data_sheet();
    m_client = rect;
    if (!m_sheet)
        return;
    auto& words = m_sheet->get_layout();
    words[Spreadsheet_layout::device_offset_x] = rect.left;
    words[Spreadsheet_layout::device_offset_y] = rect.top;
}

std::pair<std::int32_t, std::int32_t>
Spreadsheet_table::view_size_in_himetric(std::int32_t width, std::int32_t height) const noexcept {
    const std::int32_t z = zoom() > 0 ? zoom() : 10000;
    const auto unzoomed = [z](std::int32_t pixels, std::int32_t ratio) {
        const auto himetric = static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * ratio / 10000);
        return MulDiv(himetric, 10000, z);
    };
    return {unzoomed(width, himetric_ratio()), unzoomed(height, himetric_ratio_y())};
}

void Spreadsheet_table::on_view_resized(int, int, int) {
    get_data_sheet();
    if (m_sheet && m_presenter) {
        RECT client{};
        get_client_rect(client);
        const auto [w, h] = view_size_in_himetric(client.right - client.left, client.bottom - client.top);
        if (m_contract)
            m_contract->set_view_rect({client.left, client.top, w, h});
        m_presenter->on_view_size_changed(w, h, m_header, m_footer);
    }
    // The column offset the table keeps stays within what the new room can scroll.
    take_column_scroll(std::clamp(m_column_scroll, 0, max_column_scroll()));
}

std::int32_t Spreadsheet_table::on_columns_changed() {
    auto* source = dynamic_cast<Data_sheet_paint_source*>(m_source);
    auto* presenter = dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_presenter);
    if (!source || !presenter)
        return 0;
    source->set_column_preset(presenter->column_preset());
    if (m_spreadsheet_holder)
        request_content_update(m_spreadsheet_holder, Frame_update_batch::code_repaint);
    return 1;
}

std::int32_t Spreadsheet_table::zoom() const noexcept {
    const Spreadsheet_parameters* parameters =
        m_spreadsheet_holder ? m_spreadsheet_holder->get_parameters() : nullptr;
    return parameters ? parameters->zoom : 10000;
}

std::int32_t Spreadsheet_table::set_zoom(std::int32_t zoom) {
    // The holder keeps the zoom with the rest of its parameters, for the presentations it opens later.
    if (Spreadsheet_parameters* parameters =
            m_spreadsheet_holder ? m_spreadsheet_holder->get_parameters() : nullptr)
        parameters->zoom = zoom;
    const std::int32_t before = m_zoom;
    m_zoom = zoom > 0 ? zoom : 10000;
    // The presentation is shown at the table's zoom.
    if (m_contract)
        m_contract->set_zoom(zoom);
    // Fonts are sized at the zoom: both caches are made again, even when the zoom stays.
    m_fonts.clear_row_fonts();
    m_fonts.clear_column_fonts();
    m_graphics.set_zoom(m_zoom);
    on_view_resized(0, 0, 0);
    changed();
    return before;
}

Spreadsheet_layout Spreadsheet_table::layout() const {
    using L = Spreadsheet_layout;
    Spreadsheet_layout l = blank_view_layout();
    // The data sheet's own layout, as its last refresh left it; what the table shows it sets itself.
    if (m_sheet) {
        l.copy_from(m_sheet->get_layout());
        l.clear_refresh_state(1);
    }
    apply_view_words(l);
    if (m_presenter) {
        const Sheet_table_presenter::State s = m_presenter->state();
        l[L::scroll_origin] = s.row_scroll;
        l[L::active_row] = s.active_row;
        l[L::active_column] = s.active_column;
    } else {
        l[L::active_row] = l[L::active_column] = -1;
    }
    return l;
}

void Spreadsheet_table::apply_view_words(Spreadsheet_layout& l) const {
    using L = Spreadsheet_layout;
    // The sheet keeps the orientation its presentation gave it; only a word outside kinds 2-5 shows plainly.
    if (l.kind() < 2 || l.kind() > 5)
        l[L::layout_kind] = (l[L::layout_kind] & ~0xFFFF) | 2;
    l[L::zoom] = m_zoom;
    l[L::client_x] = to_sheet(m_client.right - m_client.left);
    l[L::client_y] = to_sheet(m_client.bottom - m_client.top);
    l[L::header_size] = m_header;
    l[L::footer_size] = m_footer;
    l[L::column_offset] = -m_column_scroll;
    l[L::device_offset_x] = m_client.left;
    l[L::device_offset_y] = m_client.top;
    const Sheet_table_presenter::State s =
        m_presenter ? m_presenter->state() : Sheet_table_presenter::State{};
    l[L::first_scrolled_column] = s.frozen_columns;
    // The presentation's right margin stands at the sheet's far end as the trailing band.
    l[L::first_trailing_column] = s.first_trailing_column;
    if (m_source) {
        l[L::first_scrolled_column] = std::min(l[L::first_scrolled_column], m_source->column_count());
        if (l[L::first_trailing_column] >= m_source->column_count())
            l[L::first_trailing_column] = -1;
    }
}

Sheet_geometry Spreadsheet_table::geometry() const {
    if (!m_source)
        return Sheet_geometry(layout(), {}, {}, himetric_ratio(), himetric_ratio());
    return Sheet_geometry(layout(), sheet_view_columns(*m_source), sheet_view_rows(*m_source),
                          himetric_ratio(), himetric_ratio());
}

std::string& Spreadsheet_table::get_search_text(std::string& out) const {
    out = m_active_search ? m_active_search->search_text : std::string();
    return out;
}

void Spreadsheet_table::paint_graphics_cells(Spreadsheet_painter& p) {
    // The drawings show the rows' grounds and lines behind them as the cells do.
    const Graphics_pen separator{m_settings.row_line_colour == CLR_INVALID ? GetSysColor(COLOR_BTNSHADOW)
                                                                           : m_settings.row_line_colour,
                                 1, PS_SOLID};
    m_graphics.set_row_looks(
        [&p](std::int32_t row, Graphics_row& look) {
            const Spreadsheet_painter::Row_band band = p.row_band(row);
            look.ground = band.ground;
            look.own_line = band.own_line;
            look.line = Graphics_pen{band.line_colour, band.line_width, band.line_style};
            look.group_colour = band.group_colour;
        },
        separator, m_settings.row_lines);
    // A drawing covers its column's grid lines: they are drawn again over it.
    m_graphics.paint(
        p, m_client, Output_device_kinds::is_non_screen(p.dc_holder().dc),
        [&p](const Graphics_cell_record& r) { p.redraw_cell_edges(r.first_column, r.first_row, r.bands); });
    m_graphics.set_row_looks(nullptr, separator, m_settings.row_lines); // the painter goes
}

void Spreadsheet_table::paint(HDC dc, const RECT& client, const RECT& update, HRGN region,
                              Update_content_commands* commands) {
    // A sheet that cannot be made paints nothing.
    get_data_sheet();
    if (!m_sheet)
        return;
    if (!m_source) {
        RECT whole{};
        get_client_rect(whole);
        FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    // NUMBERING cells count on from the absolute number of the first loaded row.
    m_settings.numbering_base = m_presenter ? m_presenter->state().first_row_number : 0;
    std::uint32_t flags = m_row_colour_focus ? Spreadsheet_painter::flag_row_colour_focus : 0u;
    // A running search marks what it matched in the current cell.
    if (m_active_search)
        flags |= Spreadsheet_painter::flag_search_active;
    if (m_choice_list_mode)
        flags |= Spreadsheet_painter::flag_list_highlight;
    Spreadsheet_painter p(dc, *this, Sheet_rect{client.left, client.top, client.right, client.bottom},
                          Sheet_rect{update.left, update.top, update.right, update.bottom}, region, flags);
    // The running edit stands over its cell, wherever the scroll moved the pixels.
    p.set_scroll_hook([this](int, int) { keep_cell_editor_on_cell(); });
    p.set_log(m_paint_log);
    p.paint(commands, Spreadsheet_painter::layout_pass_mask(layout()));
    paint_graphics_cells(p);
    paint_cell_editor(p);
}

Sheet_rect Spreadsheet_table::cell_editor_zone(const Sheet_geometry& g, std::int32_t column) {
    return Spreadsheet_ascii_editor_handler::editor_zone(g, column);
}

void Spreadsheet_table::paint_cell_editor(Spreadsheet_painter& p) {
    if (!is_editing())
        return;
    // What the painter draws again, within the edited column's zone and the editor's own place.
    const RECT& e = m_editor->request().rect;
    const Sheet_rect area = sheet_paint::intersect(
        sheet_paint::intersect(cell_editor_zone(p, m_editor->request().column), p.get_dirty_union()),
        Sheet_rect{e.left, e.top, e.right, e.bottom});
    Sheet_clip_guard guard(p.dc_holder(), area, 1);
    if (!guard.enabled())
        return;
    HDC dc = p.dc_holder().dc;
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    m_editor->paint(dc);
    SelectObject(dc, old);
}

bool Spreadsheet_table::toggle_at_expand_mark(const Sheet_hit& hit, POINT point, Sheet_key_state mods) {
    // A press on a row's expand mark opens or closes the row; it becomes the current row.
    if (!is_body_cell_hit(hit.code) || mods.alt || mods.shift || mods.ctrl || !on_expand_mark(point, hit.row))
        return false;
    const bool collapsed = (m_source->row_record(hit.row)->flags & Tree_data_item::flag_collapsed) != 0;
    set_operation_context(nullptr);
    m_presenter->select_cell(hit.column, hit.row, false);
    // The clicked row's commands, not the active row's of the keys.
    if (collapsed)
        m_presenter->expand_row(0x23000000u);
    else
        m_presenter->collapse_row(0x24000000u);
    changed();
    return true;
}

bool Spreadsheet_table::on_expand_mark(POINT point, std::int32_t row) {
    if (!m_source || row < 0)
        return false;
    const Tree_data_item* rec = m_source->row_record(row);
    if (!rec || !(rec->flags & Tree_data_item::flag_has_children))
        return false;
    // The marks are where the painter puts them: the spot around the point is painted aside and the
    // painter's record of the marks it drew there answers. A pixel of slack around the small box.
    constexpr std::int32_t slack = 2;
    const Sheet_rect client{m_client.left, m_client.top, m_client.right, m_client.bottom};
    const Sheet_rect spot{point.x - slack, point.y - slack, point.x + slack + 1, point.y + slack + 1};
    const win32::Memory_dc memory(nullptr);
    const win32::Bitmap bitmap{CreateCompatibleBitmap(memory.get(), std::max<LONG>(m_client.right, 1),
                                                      std::max<LONG>(m_client.bottom, 1))};
    const win32::Selection selected(memory.get(), bitmap.get());
    HDC dc = memory.get();
    std::vector<Sheet_paint_record> drawn;
    {
        Spreadsheet_painter p(dc, *this, client, spot, nullptr, 0);
        p.set_log(&drawn);
        p.paint(nullptr);
    }
    for (const Sheet_paint_record& r : drawn)
        if ((r.op == "node open" || r.op == "node closed") && point.x >= r.rect.left - slack &&
            point.x < r.rect.right + slack && point.y >= r.rect.top - slack &&
            point.y < r.rect.bottom + slack)
            return true;
    return false;
}

void Spreadsheet_table::refresh_graphics_cells() {
    // Without the data sheet or its column preset there is nothing to rebuild from.
    if (!m_presenter || !m_presenter->has_graphics_source())
        return;
    m_graphics.refresh(m_presenter->graphics_cells(), layout().kind(), m_zoom);
    if (m_contract)
        m_contract->set_graphics_cells(&m_graphics);
}

const Graphics_container_array& Spreadsheet_table::graphics_container_array() {
    std::vector<Graphics_entry> drawings;
    int current = -1;
    for (int i = 0; i < m_graphics.count(); ++i) {
        const Graphics_cell_record& r = m_graphics.at(i);
        drawings.push_back({r.first_column, r.kind, r.container.get()});
        if (!(r.kind & Graphics_cell_record::column_container))
            continue;
        if (current < 0 || r.container->get_area().IsFocused())
            current = static_cast<int>(drawings.size()) - 1;
    }
    // The mode word names the item the current drawing shows (its id is that item's handle).
    std::int32_t mode_word = 0;
    if (current >= 0)
        if (auto* item = dynamic_cast<qItem*>(drawings[static_cast<std::size_t>(current)].object->get_item()))
            mode_word = static_cast<std::int32_t>(item->get_handle());
    m_container_array.fill(drawings, current, mode_word,
                           m_presenter ? m_presenter->shown_row_types() : std::vector<std::uint16_t>{});
    return m_container_array;
}

void Spreadsheet_table::get_graphics_cell_rects(Sheet_rect& draw, Sheet_rect& full, Sheet_rect& extended,
                                                const Graphics_cell_record& record,
                                                const Spreadsheet_painter& painter) const {
    HDC dc = painter.dc_holder().dc;
    m_graphics.get_graphics_cell_rects(draw, full, extended, record, painter, dc,
                                       Output_device_kinds::is_non_screen(dc));
}

void Spreadsheet_table::get_right_margin_graphics_rect(const Sheet_geometry& geometry, Sheet_rect& out,
                                                       std::int32_t column, std::uint32_t bands) {
    Sheet_graphics_cells::get_right_margin_graphics_rect(geometry, out, column, bands);
}

bool Spreadsheet_table::get_graphics_cell_visible_rect(Sheet_rect& out, const Sheet_rect& known,
                                                       const Graphics_cell_record& record,
                                                       const Spreadsheet_painter& painter) const {
    HDC dc = painter.dc_holder().dc;
    return m_graphics.get_graphics_cell_visible_rect(out, known, record, painter, dc,
                                                     Output_device_kinds::is_non_screen(dc));
}

void Spreadsheet_table::update_graphics_origin(Graphics_cell_record& record,
                                               const Spreadsheet_painter& painter) {
    m_graphics.update_graphics_origin(record, painter);
}

std::int32_t Spreadsheet_table::get_view_width() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_client.right - m_client.left) *
                                     himetric_ratio() / 10000);
}

std::int32_t Spreadsheet_table::get_view_height() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_client.bottom - m_client.top) *
                                     himetric_ratio() / 10000);
}

void Spreadsheet_table::set_view_extent(std::int32_t himetric) noexcept {
    m_view_extent_px =
        static_cast<std::int32_t>(static_cast<std::int64_t>(himetric) * 10000 / himetric_ratio());
}

std::int32_t Spreadsheet_table::get_view_extent() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_view_extent_px) * himetric_ratio() / 10000);
}

SIZE Spreadsheet_table::get_content_size() const {
    SIZE s{0, 0};
    if (!m_source)
        return s;
    std::int64_t w = 0, h = std::int64_t{m_header} + m_footer;
    for (std::int32_t c = 0; c < m_source->column_count(); ++c)
        if (const Column_definition* d = m_source->column(c); d && d->is_visible())
            w += d->get_width();
    for (std::int32_t r = 0; r < m_source->row_count(); ++r)
        h += m_source->row_height(r);
    s.cx = static_cast<LONG>(std::min<std::int64_t>(w, 0x7FFFFFFF));
    s.cy = static_cast<LONG>(std::min<std::int64_t>(h, 0x7FFFFFFF));
    return s;
}

// ---- keyboard ------------------------------------------------------------------------------------------

std::uint8_t Spreadsheet_table::effective_cell_type(std::int32_t column, std::int32_t row) const {
    const Column_definition* d = m_source ? m_source->column(column) : nullptr;
    if (!d)
        return 0;
    if (row >= 0 && row < m_source->row_count())
        if (const std::uint8_t by_kind = m_source->cell_type_of_row_kind(*d, m_source->row_record(row)))
            return by_kind;
    // A column whose expression sets bring their own cell types takes, on a loaded row, the type of
    // the set written for the row's item type.
    if ((d->get_flags() & Column_definition::flag_mixed_cell_types) && row >= 0 &&
        row < m_source->row_count())
        if (const Tree_data_item* rec = m_source->row_record(row); rec && rec->item)
            if (const qItem* item = qItem::from_handle(rec->item))
                if (const Expression_definition* e = d->get_expression_def_by_type(item->get_type_code());
                    e && e->cell_type != 0)
                    return e->cell_type;
    // A column typed by its values edits as text.
    return d->get_cell_type() != 0 ? d->get_cell_type() : static_cast<std::uint8_t>(::cell_text);
}

std::uint8_t Spreadsheet_table::effective_cell_type(std::int32_t column) const {
    return effective_cell_type(column, m_presenter ? m_presenter->state().active_row : -1);
}

Sheet_focus_cell Spreadsheet_table::focus_cell() const {
    Sheet_focus_cell f;
    if (!m_source || !m_presenter)
        return f;
    const Sheet_table_presenter::State s = m_presenter->state();
    f.row_count = m_source->row_count();
    f.has_current_row = s.active_row >= 0 && s.active_row < f.row_count;
    const std::int32_t column = s.active_column;
    const Column_definition* d = m_source->column(column);
    const std::uint8_t type = effective_cell_type(column);
    f.own_type = d ? d->get_cell_type() : 0;
    f.info = type;
    for (std::int32_t c = 0; c < m_source->column_count(); ++c) {
        const Column_definition* o = m_source->column(c);
        if (!o || !o->is_visible() || c == column)
            continue;
        f.info |= c < column ? Sheet_focus_cell::info_after_first_visible
                             : Sheet_focus_cell::info_before_last_visible;
    }
    if ((type == cell_tree || type == cell_ltree) && f.has_current_row)
        if (const Tree_data_item* rec = m_source->row_record(s.active_row);
            rec && (rec->flags & Tree_data_item::flag_has_children))
            f.info |= (rec->flags & Tree_data_item::flag_collapsed) ? Sheet_focus_cell::info_tree_collapsed
                                                                    : Sheet_focus_cell::info_tree_expanded;
    if (d) {
        f.default_isearch = d->is_default_isearch();
        f.auto_isearch = d->is_auto_isearch();
        f.fast_edit = d->is_fast_edit();
    }
    return f;
}

bool Spreadsheet_table::on_key_down(unsigned key, Sheet_key_state mods) {
    // A key pressed before the delayed editor started keeps it from starting.
    Ascii_editor_delayed_runner::instance().cancel();
    if (!m_presenter || !m_source)
        return false;
    if (is_editing()) {
        // The edit's own input: the same the edit's loop takes from the window.
        m_editor->take_key(key, mods);
        return true;
    }
    // A key runs outside the operations of any item until a command sets their context.
    set_operation_context(nullptr);
    if (m_graphics.key_down(key, 1, 0)) {
        changed();
        return true;
    }
    const Sheet_focus_cell focus = focus_cell();
    return run_action(sheet_key_action(key, mods, focus), focus);
}

bool Spreadsheet_table::on_char(char32_t ch, Sheet_key_state mods) {
    if (!m_presenter || !m_source)
        return false;
    if (is_editing()) {
        m_editor->take_char(ch, mods);
        return true;
    }
    if (m_graphics.has_focus())
        return false; // typing is the drawing's while it has the focus
    const Sheet_focus_cell focus = focus_cell();
    return run_action(sheet_char_action(ch, mods, focus), focus);
}

bool Spreadsheet_table::run_action(const Sheet_key_action& a, const Sheet_focus_cell& focus) {
    using A = Sheet_key_action;
    const Sheet_table_presenter::State s = m_presenter->state();
    bool done = true;
    switch (a.kind) {
    case A::none:
        return false;
    case A::support:
        return m_presenter->support_team_action();
    case A::navigate:
        m_presenter->execute_navigation_command(a.word);
        ensure_column_visible(m_presenter->state().active_column);
        break;
    case A::enter:
        m_presenter->on_enter_command(a.word);
        break;
    case A::cancel:
        m_presenter->on_cancel_command(a.word);
        break;
    case A::expand:
        m_presenter->expand_row(a.word);
        break;
    case A::collapse:
        m_presenter->collapse_row(a.word);
        break;
    case A::insert:
        if (!m_presenter->insert_row(a.word))
            tell_refusal(true);
        break;
    case A::remove:
        if (!m_presenter->delete_rows(a.word))
            tell_refusal(true);
        break;
    case A::copy:
        m_presenter->copy();
        break;
    case A::paste:
        m_presenter->paste();
        break;
    case A::toggle_check:
        if (m_presenter->is_cell_editable(s.active_column, s.active_row)) {
            set_operation_context(m_presenter->operation_context());
            m_presenter->toggle_check_cell(s.active_column, s.active_row);
        }
        m_presenter->select_cell(s.active_column, s.active_row, false);
        break;
    case A::edit: {
        // The edit runs its own loop, in which the table may be closed.
        const std::shared_ptr<Spreadsheet_table*> self = m_self;
        done = start_cell_edit(s.active_column, s.active_row, a.text ? utf8_of(a.text) : std::string(),
                               (a.flags & 1) ? edit_select : 0u);
        if (!*self)
            return done;
        break;
    }
    case A::popup: {
        // F2 on a dictionary box types into the cell: its text is edited, no list opens.
        if (a.flags & 4) {
            const std::shared_ptr<Spreadsheet_table*> self = m_self;
            done = start_cell_edit(s.active_column, s.active_row, std::string(),
                                   edit_plain_text | ((a.flags & 1) ? edit_select : 0u));
            if (!*self)
                return done;
            break;
        }
        // The popup runs its own loop, in which the table may be closed.
        const std::shared_ptr<Spreadsheet_table*> self = m_self;
        done = open_cell_popup(s.active_column, s.active_row, a.text);
        if (!*self)
            return done;
        break;
    }
    case A::search:
        done = focus.row_count > 0 && m_hooks.incremental_search &&
               m_hooks.incremental_search(*this, s.active_column, a.text);
        break;
    }
    changed();
    return done;
}

// ---- editing -------------------------------------------------------------------------------------------

std::string Spreadsheet_table::cell_text(std::int32_t column, std::int32_t row) const {
    if (!m_source)
        return {};
    const variant v = m_source->cell_value(column, row);
    // An item shows by its display text, which is also what an edit of it starts with.
    if (const qItem* item = v.GetItem())
        return item->GetDisplayText().str();
    return v.IsEmpty() ? std::string() : v.ToString().str();
}

Sheet_rect Spreadsheet_table::cell_rect(std::int32_t column, std::int32_t row) const {
    if (!m_source || column < 0 || column >= m_source->column_count() || row < 0 ||
        row >= m_source->row_count())
        return {};
    return Spreadsheet_ascii_editor_handler::cell_rect(geometry(), column, row, m_header, m_client);
}

bool Spreadsheet_table::start_cell_edit(std::int32_t column, std::int32_t row, const std::string& start_text,
                                        unsigned flags, POINT start_point,
                                        const Sheet_choice_request* request, HWND window) {
    return start_edit(column, row, start_text, flags, start_point, request, nullptr, window);
}

bool Spreadsheet_table::start_cell_edit(std::int32_t column, std::int32_t row, const std::string& start_text,
                                        unsigned flags, POINT start_point, const Open_combo_request* request,
                                        HWND window) {
    return start_edit(column, row, start_text, flags, start_point, nullptr, request, window);
}

bool Spreadsheet_table::start_edit(std::int32_t column, std::int32_t row, const std::string& start_text,
                                   unsigned flags, POINT start_point, const Sheet_choice_request* request,
                                   const Open_combo_request* combo, HWND window) {
    if (!m_presenter || !m_source || is_editing())
        return false;
    Ascii_editor_delayed_runner::instance().cancel();
    const std::uint8_t type = effective_cell_type(column);
    // A dictionary box without a list to pick from takes its text typed.
    if (!is_text_like(type) && type != cell_date && type != cell_dictionary_box)
        return false;
    // Read-only cells and disabled sheets take no edit, however it is started.
    if (!m_presenter->is_cell_editable(column, row))
        return false;
    // A cell scrolled out takes no edit.
    if (const Sheet_rect r = cell_rect(column, row); r.right <= r.left)
        return false;
    Spreadsheet_edit_contract q;
    q.hwnd = window ? window : (m_bar_holder ? m_bar_holder->holder_window() : nullptr);
    q.column = column;
    q.row = row;
    q.cell_type = type;
    q.presenter = m_presenter;
    q.sheet_data = m_source;
    q.update_target = m_bar_holder ? m_bar_holder->drawing_update_target() : nullptr;
    q.pass_mask = Spreadsheet_painter::layout_pass_mask(layout());
    q.font_list = &m_fonts;
    q.navigate = true;
    q.popup_at_start = (flags & edit_popup_at_start) != 0;
    q.cell_text = cell_text(column, row);
    // A value shown read-only starts the edit with its own text, whatever was typed to start it.
    if (!(m_source->cell_value(column, row).GetFlags() & variant::flag_readonly))
        q.aStartWithText = start_text;
    const bool at_point = (flags & edit_at_point) != 0;
    q.start_mode = at_point ? 2 : 1;
    q.select = !at_point && (flags & edit_select) != 0;
    q.start_point = at_point ? start_point : POINT{-1, -1};
    // The editor measures its cell and clip from the sheet as the table shows it.
    q.layout = std::make_shared<const Spreadsheet_layout>(layout());
    q.header_depth = m_header;
    q.client = m_client;
    {
        // The font the sheet last drew the column in for the row's expression set, while it is
        // current; otherwise the sheet's default font. The text keeps the look the cell has.
        std::int32_t index = 0;
        if (const Column_definition* d = m_source->column(column)) {
            const Tree_data_item* record = m_source->row_record(row);
            index = m_fonts.current_column_font_index(*d, record ? record->row_kind : 0);
        }
        const Cell_font& f = m_fonts.column_font(index);
        q.has_font = true;
        q.font = f.font;
        q.text_colour = f.text_colour;
    }
    // A dictionary box is typed into with its list of choices following the word being typed: the
    // drop-down list of a presenter that fills drop-down requests, else the list of its texts.
    const bool dictionary = type == cell_dictionary_box && !(flags & edit_plain_text);
    Open_combo_request prepared;
    if (dictionary && request == nullptr && combo == nullptr && Sheet_cell_popups::has_choice_list_maker())
        if (auto* presenter = dynamic_cast<Combo_presenter*>(m_presenter)) {
            LONG at[2]{column, row};
            if (presenter->prepare(prepared, at))
                combo = &prepared;
        }
    Sheet_choice_request filled;
    if (dictionary && request == nullptr && combo == nullptr)
        if (auto* choices = dynamic_cast<Sheet_choice_presenter*>(m_presenter);
            choices && choices->fill_choices(column, row, filled) && !filled.choices.empty())
            request = &filled;
    if (!dictionary) {
        request = nullptr;
        combo = nullptr;
    }
    // The editor's contract names the drop-down request the popup keeps (set once the popup is made).
    q.choice_by_presenter = combo != nullptr && dynamic_cast<Combo_presenter*>(m_presenter) != nullptr;
    end_typing();
    // The edit is run by a handler of its own, made here for this edit, whose loop runs until the edit
    // ends: the loop hands the edit the keys, characters, presses and moves of its window, and the edit
    // asks the table for its choice popup and hands it what it ended with.
    Spreadsheet_ascii_editor_handler handler;
    handler.set_host(this);
    if (!handler.start(q)) {
        changed();
        return false;
    }
    m_editor = &handler;
    // A search that let the key through ends: the keys are the edit's.
    if (m_active_search && m_active_search->table)
        m_active_search->table->note_edit_started();
    if (request != nullptr || combo != nullptr) {
        if (window == nullptr)
            window = ::GetFocus();
        // The edit's choice popup opens under the cell, on the typed word.
        if (combo != nullptr) {
            if (!m_popups)
                m_popups = std::make_shared<Sheet_cell_popups>();
            handler.open_combo_choices(*combo, m_popups, window, cell_rect(column, row));
        } else {
            handler.open_choices(*request, window, cell_rect(column, row));
        }
        if (!start_text.empty() || (flags & edit_popup_at_start))
            handler.refilter_choices();
    }
    changed();
    // The table may be closed while the edit runs: its end ended the edit, and nothing of it is touched.
    const std::shared_ptr<Spreadsheet_table*> self = m_self;
    handler.edit_cell();
    if (!*self)
        return true;
    if (handler.is_active()) {
        // The loop ended with the program quitting: what was typed is kept; a text refused is dropped.
        commit_edit();
        if (handler.is_active()) {
            handler.cancel();
            end_typing();
        }
    }
    if (m_editor == &handler)
        m_editor = nullptr;
    changed();
    return true;
}

bool Spreadsheet_table::open_cell_popup(std::int32_t column, std::int32_t row, char32_t seed) {
    if (!m_presenter || !m_source || is_editing())
        return false;
    Ascii_editor_delayed_runner::instance().cancel();
    const Sheet_rect cell = cell_rect(column, row);
    if (m_hooks.popup)
        return m_hooks.popup(*this, column, row, cell, seed);
    if (!m_popups)
        m_popups = std::make_shared<Sheet_cell_popups>();
    // The popup opens from a key or a press that reached the table's window, which has the focus.
    const std::shared_ptr<Sheet_cell_popups> popups = m_popups;
    return popups->open(*this, ::GetFocus(), column, row, cell, seed);
}

Sheet_typing_choices* Spreadsheet_table::typing_choices() const noexcept {
    return m_editor != nullptr ? m_editor->typing_choices() : nullptr;
}

Sheet_combo_typing* Spreadsheet_table::combo_typing() const noexcept {
    return m_editor != nullptr ? m_editor->combo_typing() : nullptr;
}

void Spreadsheet_table::end_typing() {
    if (m_editor != nullptr)
        m_editor->end_choices();
}

bool Spreadsheet_table::edit_combo_choice(const Open_combo_request& request) {
    if (!is_editing())
        return false;
    auto* presenter = dynamic_cast<Combo_presenter*>(m_editor->request().presenter);
    if (!m_editor->request().choice_by_presenter || !presenter)
        return false;
    m_editor->cancel();
    Open_combo_request chosen = request;
    presenter->accept(chosen);
    // A choice the model refuses is said, not dropped.
    tell_refusal(true);
    return true;
}

void Spreadsheet_table::edit_typed_choice(const Spreadsheet_edit_contract& q, Sheet_choice_request request,
                                          std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= request.choices.size()) {
        changed();
        return;
    }
    request.chosen = index;
    if (request.write_choice)
        commit_cell_value(q.column, q.row,
                          i < request.values.size() ? request.values[i]
                                                    : variant(request.choices[i].c_str()));
    if (auto* presenter = dynamic_cast<Sheet_choice_presenter*>(m_presenter)) {
        presenter->apply_choice(q.column, q.row, request);
        // A choice the model refuses is said, not dropped.
        tell_refusal(true);
    }
    changed();
}

bool Spreadsheet_table::commit_cell_value(std::int32_t column, std::int32_t row, const variant& value) {
    if (!m_presenter || !m_source)
        return false;
    if (!m_presenter->is_cell_editable(column, row)) {
        if (m_hooks.message)
            m_hooks.message("The cell cannot be changed.");
        return false;
    }
    const bool taken = m_presenter->set_cell_value(column, row, value);
    if (!taken)
        tell_refusal();
    changed();
    return taken;
}

void Spreadsheet_table::tell_refusal(bool only_known) {
    if (!m_hooks.message)
        return;
    // The presenter's reason (a script's own message) says more than a general refusal.
    const std::string why = m_presenter ? m_presenter->refusal() : std::string();
    if (why.empty() && only_known)
        return;
    m_hooks.message(why.empty() ? std::string("Il valore non è stato accettato.") : why);
}

void Spreadsheet_table::handle_editor_outcome(const Spreadsheet_ascii_editor_handler::Outcome& o) {
    if (!o.refusal.empty()) {
        if (m_hooks.message)
            m_hooks.message(o.refusal);
        return;
    }
    if (o.ended)
        end_typing();
    // The value and the move go to the presenter the edit's contract names.
    const Spreadsheet_edit_contract& q = m_editor->request();
    Sheet_table_presenter* presenter = q.presenter;
    if (!o.ended || !presenter)
        return;
    if (o.handed && !presenter->set_cell_value(q.column, q.row, o.value))
        tell_refusal();
    if (o.navigation) {
        presenter->execute_navigation_command(o.navigation);
        ensure_column_visible(presenter->state().active_column);
    }
    changed();
}

bool Spreadsheet_table::commit_edit() {
    if (!is_editing())
        return true;
    const Spreadsheet_ascii_editor_handler::Outcome o = m_editor->commit();
    handle_editor_outcome(o);
    changed();
    return o.ended;
}

// ---- mouse ---------------------------------------------------------------------------------------------

bool Spreadsheet_table::in_check_box_zone(const Sheet_rect& cell, POINT p) noexcept {
    const std::int32_t left = std::min(cell.left, cell.right), right = std::max(cell.left, cell.right);
    const std::int32_t top = std::min(cell.top, cell.bottom), bottom = std::max(cell.top, cell.bottom);
    const std::int32_t smaller = std::min(right - left, bottom - top);
    const std::int32_t half = smaller < 101 ? smaller / 2 : 50;
    const std::int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
    return p.x >= cx - half && p.x <= cx + half && p.y >= cy - half && p.y <= cy + half;
}

Sheet_hit Spreadsheet_table::hit_test(POINT point) const {
    Sheet_hit hit = hit_test_cells(point);
    const bool in_client = point.x >= m_client.left && point.x < m_client.right && point.y >= m_client.top &&
                           point.y < m_client.bottom;
    if (m_source && in_client && hit.code != sheet_hit_column_edge && hit.code != sheet_hit_leading_edge &&
        m_graphics.contains(point))
        hit.code = sheet_hit_graphics;
    return hit;
}

Sheet_geometry Spreadsheet_table::hit_geometry() const {
    Spreadsheet_layout l = layout();
    // The current cell, and the row selector's hot spot on numbering cells.
    if (m_presenter) {
        const Sheet_table_presenter::State st = m_presenter->state();
        l[Spreadsheet_layout::active_row] = st.active_row;
        l[Spreadsheet_layout::active_column] = st.active_column;
    }
    l[Spreadsheet_layout::edit_flag] = 1;
    std::vector<Sheet_view_column> columns = sheet_view_columns(*m_source);
    // A source whose rows take their cells' expression set by their kind mixes types in every column.
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(columns.size()); ++c)
        if (const Column_definition* d = m_source->column(c))
            for (std::int32_t r = 0; r < m_source->row_count(); ++r)
                if (m_source->cell_type_of_row_kind(*d, m_source->row_record(r)) != 0) {
                    columns[static_cast<std::size_t>(c)].flags |= Column_definition::flag_mixed_cell_types;
                    break;
                }
    Sheet_geometry g(l, std::move(columns), sheet_view_rows(*m_source), himetric_ratio(), himetric_ratio());
    g.expression_cell_type = [this](std::int32_t column, std::int32_t row) -> std::uint8_t {
        const Column_definition* d = m_source->column(column);
        if (!d)
            return 0;
        if (const std::uint8_t by_kind = m_source->cell_type_of_row_kind(*d, m_source->row_record(row)))
            return by_kind;
        // A column whose expression sets bring their own cell types takes the type of the set written
        // for the row's item type.
        if (const Tree_data_item* rec = m_source->row_record(row); rec && rec->item)
            if (const qItem* item = qItem::from_handle(rec->item))
                if (const Expression_definition* e = d->get_expression_def_by_type(item->get_type_code()))
                    return e->cell_type;
        return 0;
    };
    return g;
}

Sheet_hit Spreadsheet_table::hit_test_cells(POINT point) const {
    Sheet_hit hit;
    if (!m_source || point.x < m_client.left || point.x >= m_client.right || point.y < m_client.top ||
        point.y >= m_client.bottom)
        return hit;
    const Sheet_geometry g = hit_geometry();
    const Sheet_hit_result h = g.hit_test({point.x, point.y}, press_hit_mode());
    const Sheet_point s = g.from_device({point.x, point.y});
    if (h.zone == 0 || (h.extra & (Sheet_geometry::extra_beyond_rows | Sheet_geometry::extra_frozen_band))) {
        // Past the rows, over the summary band or beside the columns: no cell.
        hit.column = h.zone ? h.column : -1;
        hit.beyond_rows = s.y > m_header;
        return hit;
    }
    hit.column = h.column;
    std::int32_t cstart = h.rect.left, cend = h.rect.right;
    if (g.column_zone(hit.column) == Sheet_geometry::zone_scrolling) {
        cstart = std::max(cstart, g.frozen_end());
        cend = std::min(cend, g.scrolling_end());
    }
    if (h.zone & Sheet_geometry::hit_band_header) {
        hit.code = h.action;
        if (hit.code == Sheet_geometry::action_none)
            hit.code = sheet_hit_header;
        hit.cell = g.view_rect_to_device({cstart, 0, cend, m_header});
        return hit;
    }
    hit.row = h.row;
    hit.cell = g.view_rect_to_device({cstart, std::max(h.rect.top, m_header), cend, h.rect.bottom});
    // A numbering column is the row selector: a row's lower edge in it sizes the row, and where that
    // edge meets the selector's far edge the corner sizes the row and the column at once.
    const Column_definition* cd = m_source->column(hit.column);
    const bool selector = cd && cd->get_cell_type() == cell_numbering;
    if (selector) {
        const std::int32_t edge = to_sheet(edge_px);
        for (std::int32_t r = 0; r < g.row_count(); ++r) {
            const std::int32_t lo = g.row_start(r), hi = lo + g.row_height(r);
            if (hi <= m_header || std::abs(s.y - hi) > edge)
                continue;
            hit.row = r;
            hit.cell = g.view_rect_to_device({cstart, std::max(lo, m_header), cend, hi});
            hit.code = cend - s.x <= edge ? sheet_hit_corner_edge : sheet_hit_row_edge;
            return hit;
        }
    }
    hit.code = h.action;
    hit.action = h.action;
    // Rows and columns size from the row selector and the header only: a cell's own borders are
    // pressed as the cell.
    if (!selector && (hit.code == sheet_hit_corner_edge || hit.code == sheet_hit_row_edge))
        hit.code = g.cell_action(hit.column, hit.row);
    // Expand marks are pressed through the row's cell.
    if (hit.code == sheet_hit_expand_closed || hit.code == sheet_hit_expand_open)
        hit.code = sheet_hit_cell;
    // The current cell opens its editor or popup only where the presenter lets it be changed.
    const bool current_zone = hit.code == sheet_hit_edit_cell ||
                              (hit.code >= sheet_hit_combobox && hit.code != sheet_hit_row_selector);
    if (current_zone && (!m_presenter || !m_presenter->is_cell_editable(hit.column, hit.row)))
        hit.code = sheet_hit_cell;
    if (selector && hit.code != sheet_hit_corner_edge && hit.code != sheet_hit_row_edge)
        hit.code = sheet_hit_row_selector;
    return hit;
}

std::int32_t Spreadsheet_table::min_column_width() const noexcept {
    const std::int32_t zoom = m_zoom > 0 ? m_zoom : 10000;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(himetric_ratio()) * min_column_px / 10000 *
                                     10000 / zoom);
}

std::int32_t Spreadsheet_table::min_row_height() const noexcept {
    const std::int32_t zoom = m_zoom > 0 ? m_zoom : 10000;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(himetric_ratio()) * min_row_px / 10000 *
                                     10000 / zoom);
}

std::uint32_t Spreadsheet_table::hit_test_point(POINT point, std::int32_t& column, std::int32_t& row,
                                                Sheet_rect& rect, std::uint32_t& flags) {
    const Sheet_hit hit = hit_test(point);
    column = hit.column;
    row = hit.row;
    rect = hit.cell;
    flags = hit.row < 0 ? sheet_hit_flag_no_row : 0u;
    if (hit.code == sheet_hit_graphics)
        return sheet_hit_point_graphics;
    if (is_body_cell_hit(hit.code) && hit.code != sheet_hit_row_selector &&
        (hit.action == sheet_hit_expand_closed || hit.action == sheet_hit_expand_open))
        return hit.action;
    return hit.code;
}

int Spreadsheet_table::cursor_for(std::uint32_t code, bool transposed) noexcept {
    switch (code) {
    case sheet_hit_row_edge:
        return transposed ? sheet_cursor_size_we : sheet_cursor_size_ns;
    case sheet_hit_column_edge:
    case sheet_hit_leading_edge:
        return transposed ? sheet_cursor_size_ns : sheet_cursor_size_we;
    case sheet_hit_corner_edge:
        return transposed ? sheet_cursor_size_nesw : sheet_cursor_size_nwse;
    case sheet_hit_row_selector:
        return row_selector_cursor;
    default:
        return sheet_cursor_arrow;
    }
}

int Spreadsheet_table::cursor_at(POINT point) const {
    const bool transposed = m_source && geometry().is_transposed();
    // A resize under way keeps its arrows wherever the pointer goes.
    if (m_resize_column >= 0)
        return cursor_for(sheet_hit_column_edge, transposed);
    if (m_resize_row >= 0)
        return cursor_for(m_resize_cell_column >= 0 ? sheet_hit_corner_edge : sheet_hit_row_edge, transposed);
    return cursor_for(hit_test(point).code, transposed);
}

std::int32_t Spreadsheet_table::limited_column_width(std::int32_t column, std::int32_t width) const {
    const std::int32_t minimum = min_column_width();
    if (m_presenter && m_source && column < m_presenter->state().frozen_columns) {
        // The frozen band may not grow over the room the scrolled columns need.
        const Sheet_geometry g = geometry();
        const Column_definition* d = m_source->column(column);
        const std::int32_t current = d ? d->get_width() : 0;
        const std::int32_t room = g.scrolling_end() - g.frozen_end();
        width = std::min(width, current - minimum + room);
    }
    return std::max(width, minimum);
}

std::uint32_t Spreadsheet_table::press_hit_mode() const noexcept {
    // Headlines of a presentation collected as a tree open and close their groups; where the tree is
    // not drawn on them, the headline's label answers for the missing mark.
    if (!m_settings.show_headlines || !m_settings.collected_as_tree)
        return 0;
    return m_settings.tree_on_headlines ? 1u : 3u;
}

std::uint32_t Spreadsheet_table::press_code(POINT point, const Sheet_hit& hit, std::uint32_t mode) {
    if (!is_body_cell_hit(hit.code) || hit.code == sheet_hit_row_selector || hit.row < 0)
        return hit.code;
    const Tree_data_item* rec = m_source->row_record(hit.row);
    if (!rec || !(rec->flags & Tree_data_item::flag_has_children))
        return hit.code;
    const bool headline = (rec->flags2 & Tree_data_item::flag2_headline_band) != 0;
    // A headline's mark counts only in the headline modes; without a drawn mark (mode 2) its label does.
    const bool on_mark = (!headline || (mode & 1)) && on_expand_mark(point, hit.row);
    if (!on_mark && !(headline && (mode & 2) && !m_settings.tree_on_headlines))
        return hit.code;
    return (rec->flags & Tree_data_item::flag_collapsed) ? sheet_hit_expand_closed : sheet_hit_expand_open;
}

void Spreadsheet_table::fill_press_record(Mouse_manipulator_data& d, const Sheet_geometry& g,
                                          const Sheet_hit& hit, std::uint32_t code, POINT point,
                                          Sheet_key_state mods, bool left) {
    d = Mouse_manipulator_data{};
    // The editable text zone taken with a modifier is an ordinary cell: it selects, no editor starts.
    if (code == sheet_hit_edit_cell && (mods.shift || mods.ctrl || mods.alt))
        code = sheet_hit_cell;
    d.hit_code = code;
    d.press = point;
    d.point = point;
    d.column = hit.column;
    d.row = hit.row;
    const Sheet_point a = g.from_device({hit.cell.left, hit.cell.top});
    const Sheet_point b = g.from_device({hit.cell.right, hit.cell.bottom});
    d.cell = RECT{a.x, a.y, b.x, b.y};
    d.geometry = &g; // valid while the press's call runs; each move of a drag gives its own
    d.hit_flags = hit.row < 0 && code != sheet_hit_header && code != sheet_hit_column_edge &&
                          code != sheet_hit_leading_edge
                      ? press_flag_no_action
                      : 0u;
    if (code == sheet_hit_header || code == sheet_hit_column_edge || code == sheet_hit_leading_edge)
        d.hit_flags |= press_flag_drag_zone;
    const Tree_data_item* rec = hit.row >= 0 ? m_source->row_record(hit.row) : nullptr;
    d.row_item_flag = rec && (rec->flags & 0x8000u) ? 1 : 0;
    d.keys = static_cast<std::uint8_t>((left ? press_left_button : press_right_button) |
                                       (mods.shift ? press_shift : 0) | (mods.ctrl ? press_ctrl : 0) |
                                       (mods.alt ? press_alt : 0));
    m_press_cell = hit.cell;
}

void Spreadsheet_table::size_from_leading_edge(std::int32_t column, std::int32_t width) {
    const Sheet_geometry g = geometry();
    const std::int32_t minimum = min_column_width();
    const Column_definition* d = m_source->column(column);
    const std::int32_t current = d ? d->get_width() : 0;
    std::int32_t previous = column - 1;
    while (previous >= 0 && !g.columns()[static_cast<std::size_t>(previous)].visible)
        --previous;
    const Column_definition* p = previous >= 0 ? m_source->column(previous) : nullptr;
    // The floating margin column and the margin's first column take no room from a neighbour.
    if ((d && d->is_right_margin()) || column == g.first_trailing_column() || !p) {
        // The margin grows only over the room the scrolled columns leave.
        width = std::min(width, current - minimum + (g.scrolling_end() - g.frozen_end()));
        m_presenter->set_column_width(column, std::max(width, minimum));
        return;
    }
    // The column before gives or takes what the column gains or loses, down to its own minimum.
    width = std::max(width, minimum);
    std::int32_t before = p->get_width() + (current - width);
    if (before < minimum) {
        width -= minimum - before;
        before = minimum;
    }
    m_presenter->set_column_width(previous, before);
    m_presenter->set_column_width(column, width);
}

int Spreadsheet_table::on_left_button_down(POINT point, Sheet_key_state mods, const void* drag_partner) {
    if (!m_presenter || !m_source)
        return 0;
    if (is_editing()) {
        switch (m_editor->take_press(point, mods.shift)) {
        case Spreadsheet_ascii_editor_handler::Press::inside:
        case Spreadsheet_ascii_editor_handler::Press::popup:
            return 1;
        case Spreadsheet_ascii_editor_handler::Press::refused:
            return 0; // the edit stays open
        case Spreadsheet_ascii_editor_handler::Press::ended:
            break;
        }
    }
    Ascii_editor_delayed_runner::instance().cancel();
    m_columns_resized = false;
    m_columns_moved = false;
    m_resize_column = -1;
    m_resize_row = -1;
    m_resize_cell_column = -1;
    m_press_row = -1;
    m_header_press = -1;
    m_drawing_press = false;
    m_right_latch = false;
    end_press_drag(); // a press whose release went elsewhere is over
    const std::uint32_t mode = press_hit_mode();
    const Sheet_hit hit = hit_test(point);
    // A drawing under the press takes it, unless the press grabs a column edge.
    if (hit.code != sheet_hit_column_edge && hit.code != sheet_hit_leading_edge &&
        m_graphics.left_button_down(point, drawing_key_flags(mods, true),
                                    [this] { m_presenter->clear_selection(); })) {
        m_drawing_press = true;
        m_drag_latch.reset();
        const Drawing_drag_latch_maker latch = drawing_drag_latch_maker();
        if (latch && hit.row >= 0 && !mods.alt && m_graphics.shape_under(point) && (m_drag_latch = latch())) {
            m_drag_latch->press(point, geometry().is_transposed());
            m_latch_row = hit.row;
            m_latch_point = point;
        }
        changed();
        return 1;
    }
    const std::uint32_t code = press_code(point, hit, mode);
    // Where a drag from the press starts from.
    if (code == sheet_hit_row_edge || code == sheet_hit_corner_edge) {
        const Sheet_geometry g = geometry();
        m_resize_row = hit.row;
        m_resize_row_start = g.row_start(hit.row);
        if (code == sheet_hit_corner_edge) {
            m_resize_cell_column = hit.column;
            m_resize_start = g.column_start(hit.column);
        }
    } else if (code == sheet_hit_column_edge) {
        m_resize_column = hit.column;
        m_resize_start = geometry().column_start(hit.column);
    } else if (code == sheet_hit_leading_edge) {
        const Sheet_geometry g = geometry();
        m_resize_column = hit.column;
        m_resize_start = g.column_start(hit.column) + g.column_width(hit.column); // its far edge
    } else if (code == sheet_hit_header && !mods.alt) {
        m_header_point = point;
    } else if (hit.row >= 0 && !mods.alt) {
        m_press_row = hit.row;
        m_press_point = point;
    }
    const Sheet_geometry g = geometry();
    Mouse_manipulator_data record;
    fill_press_record(record, g, hit, code, point, mods, true);
    m_drag_partner = drag_partner;
    // The press's moves come in the holder window's client coordinates.
    set_message_hwnd(m_bar_holder ? m_bar_holder->holder_window() : nullptr);
    const std::shared_ptr<Spreadsheet_table*> self = m_self;
    const int result = on_l_button_down_pressed(record);
    if (!*self)
        return result;
    press_data().geometry = nullptr;
    changed();
    return result;
}

bool Spreadsheet_table::on_select(Mouse_manipulator_data& d) {
    const bool alt = (d.keys & press_alt) != 0;
    if (d.hit_flags & press_flag_no_action)
        return true;
    if (d.hit_code != sheet_hit_cell && !alt)
        return false;
    // The header band has no row to select, with Alt neither.
    if (!m_presenter || d.row < 0)
        return true;
    const bool multiselect =
        m_sheet && (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi);
    std::uint32_t flags = d.extra_flag ? Sheet_table_presenter::select_extra : 0u;
    bool alt_extends = false;
    if (alt && multiselect) {
        if (m_sheet->get_anchor_flag())
            alt_extends = true;
        else
            flags |= Sheet_table_presenter::select_column_range;
    }
    if ((d.select_flags & select_toggle) && multiselect) {
        m_presenter->toggle_row_selection(d.column, d.row);
        m_presenter->notify_selection_changed();
        return true;
    }
    const bool extend = ((d.select_flags & select_extend) || alt_extends) && multiselect;
    m_presenter->select_cell(d.column, d.row, extend, flags);
    m_presenter->notify_selection_changed();
    if (d.column >= 0)
        ensure_column_visible(d.column);
    return true;
}

bool Spreadsheet_table::choose_current_cell() {
    if (!m_choice_list_mode || !m_presenter || !m_source || !m_hooks.choose_cell)
        return false;
    const Sheet_table_presenter::State s = m_presenter->state();
    if (!m_hooks.choose_cell(*this, s.active_column, s.active_row))
        return false;
    m_presenter->notify_selection_changed();
    return true;
}

bool Spreadsheet_table::on_choice_key(UINT key) {
    return key == VK_RETURN && m_choice_list_mode && choose_current_cell();
}

bool Spreadsheet_table::press_in_choice_list(POINT point) {
    if (!m_choice_list_mode || !m_presenter || !m_source || !m_hooks.choose_cell)
        return false;
    const Sheet_hit hit = hit_test(point);
    if (hit.row < 0 || hit.beyond_rows || hit.code == sheet_hit_none ||
        (hit.code & (sheet_hit_header | sheet_hit_column_edge)) != 0)
        return false;
    const std::int32_t column = std::max<std::int32_t>(hit.column, 0);
    if (!m_hooks.choose_cell(*this, column, hit.row))
        return false;
    m_presenter->notify_selection_changed();
    return true;
}

bool Spreadsheet_table::on_click(Mouse_manipulator_data& d) {
    if ((d.hit_flags & press_flag_no_action) || (d.keys & press_alt))
        return true;
    if (!m_presenter || !m_source)
        return false;
    std::uint32_t code = d.hit_code;
    if (m_choice_list_mode && code >= sheet_hit_combobox && code <= sheet_hit_edit_cell &&
        code != sheet_hit_row_selector)
        code = sheet_hit_cell;
    const bool multiselect =
        m_sheet && (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi);
    switch (code) {
    case sheet_hit_cell:
        if (m_choice_list_mode)
            return true; // the list's own press chooses the cell
        set_operation_context(nullptr);
        if (m_source->row_count() > 0 && effective_cell_type(d.column, d.row) == cell_checkbox &&
            in_check_box_zone(m_press_cell, d.press) && m_presenter->is_cell_editable(d.column, d.row)) {
            set_operation_context(m_presenter->operation_context());
            m_presenter->toggle_check_cell(d.column, d.row);
        }
        return true;
    case sheet_hit_header:
        m_presenter->sort_by_column(d.column, (d.keys & press_shift) ? 1u : 0u);
        return true;
    case sheet_hit_expand_closed:
    case sheet_hit_expand_open:
        // The clicked row's commands, not the active row's of the keys: the row becomes current first.
        set_operation_context(nullptr);
        m_presenter->select_cell(d.column, d.row, false);
        if (code == sheet_hit_expand_closed)
            m_presenter->expand_row(0x23000000u);
        else
            m_presenter->collapse_row(0x24000000u);
        end_press_drag();
        return true;
    case sheet_hit_combobox:
    case sheet_hit_date:
    case sheet_hit_dictionary_box:
    case sheet_hit_color:
    case sheet_hit_pattern:
    case sheet_hit_sline:
    case sheet_hit_windows_line:
    case sheet_hit_bitmap:
    case sheet_hit_font:
        // The popup takes the press; no drag follows it.
        m_press_row = -1;
        end_press_drag();
        open_cell_popup(d.column, d.row, 0);
        return true;
    case sheet_hit_row_selector:
        if ((d.select_flags & select_toggle) && multiselect)
            m_presenter->toggle_row_selection(d.column, d.row);
        else if (d.select_flags & select_extend)
            m_presenter->select_row_range(d.column, d.row, multiselect, 0);
        else
            m_presenter->select_single_row(d.column, d.row, 0);
        return true;
    case sheet_hit_edit_cell:
        if (m_presenter->is_cell_editable(d.column, d.row))
            Ascii_editor_delayed_runner::instance().arm(Ascii_editor_delayed_runner::click_delay_ms, m_self,
                                                        d.column, d.row, vq_string(),
                                                        Ascii_editor_delayed_runner::caret_at_point, d.press);
        return true;
    default:
        return false;
    }
}

bool Spreadsheet_table::on_drag(Mouse_manipulator_data& d) {
    if (!m_presenter || !m_source)
        return true;
    const POINT point = d.point;
    // A drag the library runs as a column's moves the header whatever the press hit.
    const std::uint32_t code = is_column_drag() ? std::uint32_t{sheet_hit_header} : d.hit_code;
    switch (code) {
    case sheet_hit_row_edge:
    case sheet_hit_corner_edge: {
        if (m_resize_row < 0)
            return false;
        const Sheet_geometry g = geometry();
        const Sheet_point s = g.from_device({point.x, point.y});
        const std::int32_t height = std::max(s.y - m_resize_row_start, min_row_height());
        if (m_resize_cell_column >= 0)
            m_presenter->set_cell_size(m_resize_cell_column, m_resize_row,
                                       std::max(s.x - m_resize_start, min_column_width()), height);
        else
            m_presenter->set_window_row_height(m_resize_row, height);
        changed();
        return false;
    }
    case sheet_hit_column_edge: {
        if (m_resize_column < 0)
            return false;
        const Sheet_geometry g = geometry();
        const Sheet_point s = g.from_device({point.x, point.y});
        const std::int32_t width = limited_column_width(m_resize_column, s.x - m_resize_start);
        m_presenter->set_column_width(m_resize_column, width);
        m_columns_resized = true;
        take_column_scroll(std::clamp(m_column_scroll, 0, max_column_scroll()));
        changed();
        return false;
    }
    case sheet_hit_leading_edge: {
        if (m_resize_column < 0)
            return false;
        const Sheet_geometry g = geometry();
        const Sheet_point s = g.from_device({point.x, point.y});
        size_from_leading_edge(d.column, m_resize_start - s.x);
        m_columns_resized = true;
        changed();
        return false;
    }
    case sheet_hit_header:
        if (d.keys & press_alt)
            return false;
        // A header moves only for a holder that gave its drag partner with the press.
        if (!m_column_drag && !m_drag_partner)
            return false;
        if (!m_column_drag)
            m_header_press = d.column;
        drag_column_header(point);
        return false;
    default:
        break;
    }
    if (!is_body_cell_hit(code) && code != sheet_hit_expand_closed && code != sheet_hit_expand_open)
        return false;
    if (d.keys & press_alt) {
        // Dragged with Alt, the multiple selection sweeps to every ordinary cell the pointer reaches.
        if (m_sheet && (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi)) {
            std::int32_t column = -1, row = -1;
            Sheet_rect rect{};
            std::uint32_t flags = 0;
            if (hit_test_point(point, column, row, rect, flags) == sheet_hit_cell &&
                !(flags & sheet_hit_flag_no_row)) {
                m_presenter->extend_selection_to(column, row);
                changed();
            }
        }
        return false;
    }
    // A press on a row that moves on drags the row; the delayed edit is off then. A presentation that
    // turned copy and paste off lets no row out.
    if (m_press_row >= 0 && !m_presenter->is_clipboard_disabled() &&
        (std::abs(point.x - m_press_point.x) > drag_px || std::abs(point.y - m_press_point.y) > drag_px)) {
        const std::int32_t row = m_press_row;
        m_press_row = -1;
        end_press_drag();
        Ascii_editor_delayed_runner::instance().cancel();
        if (m_hooks.row_drag) {
            m_row_drag_ctrl = (d.keys & press_ctrl) != 0;
            const std::shared_ptr<Spreadsheet_table*> self = m_self;
            m_hooks.row_drag(*this, row, m_press_point);
            // The sheet settles back to the start of its first row.
            if (*self) {
                m_row_drag_ctrl = false;
                scroll_to_first_row();
            }
        }
    }
    return false;
}

POINT Spreadsheet_table::holder_client(POINT screen) const {
    if (!m_bar_holder) {
        if (const HWND window = get_message_hwnd())
            ::ScreenToClient(window, &screen);
        return screen;
    }
    RECT at{screen.x, screen.y, screen.x, screen.y};
    screen_to_client(at);
    return POINT{at.left, at.top};
}

int Spreadsheet_table::get_autoscroll_status(POINT screen) {
    return m_bar_holder ? m_bar_holder->get_autoscroll_status(holder_client(screen)) : 0;
}

void Spreadsheet_table::do_autoscroll(int status, POINT screen) {
    if (m_bar_holder)
        m_bar_holder->do_autoscroll(status, holder_client(screen));
}

void Spreadsheet_table::do_single_animated_scroll(int status, int step) {
    if (m_bar_holder)
        m_bar_holder->do_single_animated_scroll(status, step);
}

int Spreadsheet_table::on_resize_request(const Resize_request& request) {
    if (!m_presenter || !m_source)
        return 0;
    const Sheet_geometry own = geometry();
    const Sheet_geometry& g = request.geometry ? *request.geometry : own;
    const POINT at = get_current_mouse_position();
    const Sheet_point p = g.from_device({at.x, at.y});
    switch (request.kind) {
    case 1:
        if (m_resize_row < 0 || m_resize_cell_column < 0)
            return 0;
        m_presenter->set_cell_size(m_resize_cell_column, m_resize_row, p.x - m_resize_start,
                                   p.y - m_resize_row_start);
        break;
    case 2:
        if (m_resize_column < 0)
            return 0;
        m_presenter->set_column_width(m_resize_column, p.x - m_resize_start);
        break;
    case 3:
        if (m_resize_row < 0)
            return 0;
        m_presenter->set_window_row_height(m_resize_row, p.y - m_resize_row_start);
        break;
    default:
        return 0;
    }
    changed();
    return 1;
}

void Spreadsheet_table::on_capture_lost() {
    if (!m_drawing_press)
        return;
    m_drawing_press = false;
    m_drag_latch.reset();
    m_graphics.capture_lost();
    changed();
}

void Spreadsheet_table::on_mouse_move(POINT point, bool left_button) {
    if (is_editing() && left_button) {
        m_editor->mouse_move(point);
        changed();
        return;
    }
    if (m_drawing_press && m_drag_latch && left_button) {
        switch (m_drag_latch->move(point)) {
        case Drawing_drag_latch::undecided:
            return; // the shape waits until the gesture is known
        case Drawing_drag_latch::across_rows: {
            // The drawing gives its drag up (the shape goes back) and the shape's row is dragged.
            const std::int32_t row = m_latch_row;
            const POINT start = m_latch_point;
            m_drag_latch.reset();
            m_drawing_press = false;
            m_graphics.key_down(VK_ESCAPE, 1, 0);
            changed();
            if (m_hooks.row_drag) {
                const std::shared_ptr<Spreadsheet_table*> self = m_self;
                m_hooks.row_drag(*this, row, start);
                // The task's row dragged, the sheet settles back to the start of its first row.
                if (*self)
                    scroll_to_first_row();
            }
            return;
        }
        case Drawing_drag_latch::along_time:
            break;
        }
    }
    // A press of the sheet's own: the press loop decides between the click and the drag.
    if (left_button && m_presenter && !m_drawing_press && is_pressed()) {
        const Sheet_geometry g = geometry();
        press_data().geometry = &g;
        const std::shared_ptr<Spreadsheet_table*> self = m_self;
        on_pressed_mouse_move(point, MK_LBUTTON);
        if (*self)
            press_data().geometry = nullptr;
        return;
    }
    if (!left_button) {
        // The release went elsewhere: whatever the press started is over.
        on_pressed_mouse_move(point, 0);
        m_resize_row = -1;
        m_resize_cell_column = -1;
        m_resize_column = -1;
        m_press_row = -1;
        m_header_press = -1;
    }
    if (m_resize_column < 0 && m_resize_row < 0 && !m_column_drag &&
        m_graphics.mouse_move(point, left_button ? MK_LBUTTON : 0u)) {
        if (m_graphics.has_pending_update())
            changed(); // a drawing follows the mouse (a dragged bar)
    }
}

void Spreadsheet_table::drag_column_header(POINT point) {
    if (m_column_drag)
        return;
    if (std::abs(point.x - m_header_point.x) <= drag_px && std::abs(point.y - m_header_point.y) <= drag_px)
        return;
    const Sheet_geometry g = geometry();
    const std::int32_t column = m_header_press;
    m_header_press = -1;
    if (g.is_transposed() || column < 0 || column >= g.column_count())
        return;
    Ascii_editor_delayed_runner::instance().cancel();
    // The column's image shows the rows' tree lines as they stand.
    m_presenter->refresh_tree_preview();
    const Sheet_rect header = g.range_device_rect(column, -1, column, -1, Sheet_geometry::band_header);
    const HWND window = m_bar_holder ? m_bar_holder->holder_window() : nullptr;
    const std::shared_ptr<Spreadsheet_table*> self = m_self;

    // A slide step's band move damages the two bands and the header where it stands now; the refresh
    // that comes with each step and with the drop repaints the table, which shows the columns in the
    // order of the moment.
    class Header_drag_target final : public User_assistance_interface {
    public:
        Header_drag_target(std::shared_ptr<Spreadsheet_table*> table, HWND window)
            : m_table(std::move(table)), m_window(window) {}
        using User_assistance_interface::update_content;
        long update_content(long, Update_content_commands* commands) override {
            if (!*m_table)
                return 0;
            for (const Update_content_command* c = commands ? commands->first_command() : nullptr; c;
                 c = c->next) {
                const auto* move = dynamic_cast<const Column_band_move_command*>(c);
                if (!move || !m_window || !IsWindow(m_window))
                    continue;
                const LONG width = move->header.right - move->header.left;
                const RECT header{move->position.x, move->header.top, move->position.x + width,
                                  move->header.bottom};
                for (const RECT& r : {move->ahead, move->behind, header})
                    InvalidateRect(m_window, &r, FALSE);
            }
            (*m_table)->changed();
            return 1;
        }

    private:
        std::shared_ptr<Spreadsheet_table*> m_table;
        HWND m_window;
    } target(self, window);

    Mouse_manipulator_data data;
    data.kind = 1;
    data.press = m_header_point;
    data.point = m_header_point;
    data.column = column;
    if (window && IsWindow(window))
        ClientToScreen(window, &data.point);
    const Column_drag_description description{
        {header.left, header.top, header.right, header.bottom}, column, nullptr};
    Column_animator animator;
    m_column_drag = &animator;
    // The table may go while the drag's loop runs: then the sheet is empty and nothing swaps.
    animator.begin_drag(
        data, description, window,
        [self] { return *self ? (*self)->geometry() : Sheet_geometry(blank_view_layout(), {}, {}); },
        [self](int a, int b) {
            Spreadsheet_table* table = *self;
            if (!table || !table->m_presenter || !table->m_presenter->swap_columns(a, b))
                return false;
            table->m_columns_moved = true;
            table->changed();
            return true;
        },
        &target);
    animator.finish_drag(data);
    if (!*self)
        return;
    m_column_drag = nullptr;
    finish_column_drag();
}

void Spreadsheet_table::finish_column_drag() {
    m_press_row = -1;
    m_drag_latch.reset();
    if (m_editor)
        m_editor->mouse_up();
    // The preset takes the new order whole; the columns are renewed at the next idle time.
    if (m_presenter)
        m_presenter->columns_reordered();
    if (m_bar_holder)
        m_bar_holder->post_column_change(Frame_update_batch::code_renew_columns);
    end_press_drag();
    m_columns_moved = true;
    const std::shared_ptr<Spreadsheet_table*> self = m_self;
    if (m_hooks.tool_script)
        m_hooks.tool_script(*this, 2);
    if (!*self)
        return;
    m_columns_moved = false;
    changed();
}

void Spreadsheet_table::on_left_button_up(POINT point) {
    if (m_editor)
        m_editor->mouse_up();
    m_press_row = -1;
    const std::int32_t resized = std::exchange(m_resize_column, -1);
    const bool row_resize = std::exchange(m_resize_row, -1) >= 0;
    m_resize_cell_column = -1;
    m_drawing_press = false;
    m_drag_latch.reset();
    // A press that waited for its release (a header, a column edge) is a click now.
    const std::shared_ptr<Spreadsheet_table*> self = m_self;
    const bool clicked = on_pressed_button_up(point);
    if (!*self)
        return;
    if (clicked) {
        changed();
        return;
    }
    if (row_resize)
        return;
    m_header_press = -1;
    if (resized < 0) {
        if (m_graphics.button_up(point, 0))
            changed();
        return;
    }
    if (m_columns_resized && m_hooks.tool_script)
        m_hooks.tool_script(*this, 1);
    m_columns_resized = false;
}

void Spreadsheet_table::on_left_double_click(POINT point, Sheet_key_state mods) {
    if (!m_presenter || !m_source)
        return;
    Ascii_editor_delayed_runner::instance().cancel();
    if (m_graphics.double_click(point, MK_LBUTTON)) {
        changed();
        return;
    }
    const Sheet_hit hit = hit_test(point);
    // The second press of a double click on an expand mark opens or closes the row again.
    if (toggle_at_expand_mark(hit, point, mods))
        return;
    if (hit.code == sheet_hit_column_edge) {
        fit_column_to_content(hit.column);
        return;
    }
    if (hit.code == sheet_hit_header) {
        if (m_cell_settings && !m_cell_settings->header_double_click.empty())
            run_header_script(m_cell_settings->header_double_click, m_cell_settings->context_item);
        else if (m_hooks.header_double_click)
            m_hooks.header_double_click(*this, hit.column);
        return;
    }
    if (hit.row < 0)
        return; // below the rows: no action
    run_row_double_click(hit.column, hit.row);
}

bool Spreadsheet_table::run_row_double_click(std::int32_t column, std::int32_t row) {
    if (!m_presenter)
        return false;
    if (m_cell_settings && !m_cell_settings->row_double_click.empty())
        return m_presenter->run_row_script(m_cell_settings->row_double_click, m_cell_settings->context_item);
    if (m_cell_settings && (m_cell_settings->flags & 3u) == Sheet_cell_settings::default_double_click) {
        m_presenter->on_default_double_click();
        return true;
    }
    return m_hooks.row_double_click && m_hooks.row_double_click(*this, column, row);
}

void Spreadsheet_table::run_header_script(const std::string& script, qItem* context) {
    using kernel::script::Value;
    try {
        Qarta_vm_commander vm;
        const Value self = context ? Value::from_object(kernel::binding::item_object(context)) : Value();
        (void)vm.evaluate_ui(script, self); // its value is not wanted
    } catch (const std::exception& e) {
        if (m_hooks.message)
            m_hooks.message(e.what());
    }
}

void Spreadsheet_table::repaint_focus_cell(User_assistance_interface* holder) {
    if (!holder || !m_presenter || !m_source)
        return;
    const Sheet_table_presenter::State st = m_presenter->state();
    if (st.active_row < 0 || st.active_row >= m_source->row_count())
        return;
    const Sheet_rect cell = cell_rect(st.active_column, st.active_row);
    Update_request_list* list = thread_update_requests();
    if (!list || cell.right <= cell.left || cell.bottom <= cell.top)
        return;
    // The focus mark lies on the cell's border.
    const Sheet_rect r{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
    auto entry = std::make_unique<Update_content_commands>(holder);
    entry->add_command(std::make_unique<Sheet_repaint_command>(r, Sheet_refresh_planner::all_passes));
    list->merge_into(std::move(entry));
    list->wake();
}

bool Spreadsheet_table::fit_column_to_content(std::int32_t column) {
    if (!m_presenter || !m_source || column < 0 || column >= m_source->column_count())
        return false;
    const std::int32_t width =
        measure_column_fit(*m_source, m_fonts, m_settings, layout(),
                           Sheet_rect{m_client.left, m_client.top, m_client.right, m_client.bottom}, column,
                           himetric_ratio(), himetric_ratio());
    if (width <= 0)
        return false;
    m_presenter->set_column_width(column, limited_column_width(column, width));
    take_column_scroll(std::clamp(m_column_scroll, 0, max_column_scroll()));
    if (m_hooks.tool_script)
        m_hooks.tool_script(*this, 1);
    changed();
    return true;
}

bool Spreadsheet_table::on_right_button_down(POINT point) {
    if (!m_presenter || !m_source)
        return false;
    if (is_editing() && !commit_edit())
        return false;
    set_operation_context(nullptr);
    const Sheet_hit hit = hit_test(point);
    m_right_latch = false;
    if (hit.code != sheet_hit_column_edge && hit.code != sheet_hit_leading_edge &&
        m_graphics.right_button_down(point, MK_RBUTTON, [this] { m_presenter->clear_selection(); })) {
        m_drag_latch.reset();
        const Drawing_drag_latch_maker latch = drawing_drag_latch_maker();
        if (latch && hit.row >= 0 && m_graphics.shape_under(point) && (m_drag_latch = latch())) {
            m_drag_latch->press(point, geometry().is_transposed());
            m_latch_row = hit.row;
            m_latch_point = point;
            m_right_latch = true;
        }
        changed();
        return true;
    }
    // Only an ordinary cell or a closed row's expand mark becomes the menu's selection; the current
    // cell's zones, the row selector and its edges keep the selection as it is.
    const std::uint32_t code = press_code(point, hit, 0);
    if ((code == sheet_hit_cell || code == sheet_hit_expand_closed) && hit.row >= 0 &&
        m_source->row_count() > 0) {
        m_presenter->select_for_context(hit.column, hit.row);
        changed();
    }
    const Sheet_geometry g = geometry();
    Mouse_manipulator_data record;
    fill_press_record(record, g, hit, code, point, sheet_key_state_now(), false);
    m_drag_partner = nullptr;
    const bool taken = on_r_button_down_pressed(record) != 0;
    press_data().geometry = nullptr;
    return taken;
}

void Spreadsheet_table::on_right_button_drag(POINT point, bool right_button) {
    if (!right_drag_pending())
        return;
    if (!right_button) { // the button came up: the press was a click
        m_drag_latch.reset();
        m_right_latch = false;
        return;
    }
    switch (m_drag_latch->move(point)) {
    case Drawing_drag_latch::undecided:
        return;
    case Drawing_drag_latch::along_time:
        // A right-button drag never moves a task in time.
        m_drag_latch.reset();
        m_right_latch = false;
        return;
    case Drawing_drag_latch::across_rows: {
        const std::int32_t row = m_latch_row;
        const POINT start = m_latch_point;
        m_drag_latch.reset();
        m_right_latch = false;
        changed();
        if (m_hooks.row_drag) {
            m_row_drag_right = true;
            const std::shared_ptr<Spreadsheet_table*> self = m_self;
            m_hooks.row_drag(*this, row, start);
            if (*self) {
                m_row_drag_right = false;
                scroll_to_first_row();
            }
        }
        return;
    }
    }
}

bool Spreadsheet_table::on_graphics_wheel(POINT point, UINT keys, short delta) {
    if (!m_presenter || !m_source || delta == 0 || (keys & (MK_CONTROL | MK_SHIFT)) == 0)
        return false;
    if (!m_graphics.wheel(point, keys, delta))
        return false;
    changed();
    return true;
}

bool Spreadsheet_table::on_shift_wheel(POINT point, int delta) {
    if (!m_presenter || !m_source || delta == 0)
        return false;
    const std::int32_t units = delta < 0 ? shift_wheel_units : -shift_wheel_units;
    const Sheet_hit hit = hit_test(point);
    if (hit.code != sheet_hit_graphics) {
        if (scrolling_width() <= 0)
            return false;
        scroll_bar(horizontal_bar, 1, std::clamp(get_scroll_position(horizontal_bar) + units, 0, 10000));
        return true;
    }
    // Over a drawing its own bar turns: that of the last drawing whose columns hold the hit cell's and
    // that spans every row. None: nothing turns.
    const Graphics_cell_record* found = nullptr;
    for (int i = 0; i < m_graphics.count(); ++i) {
        const Graphics_cell_record& r = m_graphics.at(i);
        if (r.first_column <= hit.column && hit.column <= r.last_column && r.first_row == -1 &&
            r.last_row == -1)
            found = &r;
    }
    if (!found || !found->container)
        return false;
    // The drawing's manager moves its own view and lays out the part that comes into it (a Gantt
    // column's later bars); a drawing without one moves within what it shows. A column's drawing
    // without a bar of the holder's runs across the column.
    const bool across = !found->scroll_bar || found->scroll_bar->orientation() == Scrollbar::horizontal;
    if (CShapeManager* manager = found->container->get_shape_manager();
        manager && manager->OnAreaScroll(found->container->get_area(), across, units) != 0) {
        changed();
        return true;
    }
    if (!found->scroll_bar)
        return false;
    const int bar = static_cast<int>(found->scroll_bar->get_id());
    scroll_bar(bar, 1, std::clamp(get_scroll_position(bar) + units, 0, 10000));
    return true;
}

// ---- scrolling -----------------------------------------------------------------------------------------

std::int32_t Spreadsheet_table::scrolling_width() const {
    if (!m_source || !m_presenter)
        return 0;
    const Sheet_table_presenter::State s = m_presenter->state();
    // The scrolling columns: after the frozen ones, before the right margin's.
    const std::int32_t end = s.first_trailing_column >= 0
                                 ? std::min(s.first_trailing_column, m_source->column_count())
                                 : m_source->column_count();
    std::int64_t w = 0;
    for (std::int32_t c = std::max(s.frozen_columns, 0); c < end; ++c)
        if (const Column_definition* d = m_source->column(c); d && d->is_visible())
            w += d->get_width();
    return static_cast<std::int32_t>(std::min<std::int64_t>(w, 0x3FFFFFFF));
}

std::int32_t Spreadsheet_table::max_column_scroll() const {
    if (!m_source)
        return 0;
    const Sheet_geometry g = geometry();
    const std::int32_t view = g.scrolling_end() - g.frozen_end();
    return std::max(0, scrolling_width() - view);
}

bool Spreadsheet_table::bar_scrolls_rows(int bar) const {
    // Orientation kinds 4 and 5 turn the sheet.
    return (bar == vertical_bar) != ((layout().kind() & 4) != 0);
}

std::int32_t Spreadsheet_table::get_scroll_position(int bar) const {
    if (!m_presenter || !m_source)
        return 0;
    if (bar != vertical_bar && bar != horizontal_bar)
        return drawing_bar_position(bar);
    if (bar_scrolls_rows(bar))
        return m_presenter->row_bar_position();
    const std::int32_t width = scrolling_width();
    // Nothing to scroll: the bar stands at its start.
    if (width <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<double>(m_column_scroll) * 10000.0 / width);
}

std::int32_t Spreadsheet_table::get_scroll_page(int bar) const {
    if (!m_presenter || !m_source)
        return 0;
    if (bar != vertical_bar && bar != horizontal_bar)
        return drawing_bar_page(bar);
    if (bar_scrolls_rows(bar))
        return m_presenter->row_bar_page();
    // A drawing of a column that has its own bar along the columns, and is not pinned to a margin,
    // scrolls in its place: the sheet's own bar then has nothing to scroll.
    if (bar == horizontal_bar)
        for (int i = 0; i < m_graphics.count(); ++i)
            if (const Graphics_cell_record& r = m_graphics.at(i);
                r.scroll_bar &&
                (r.kind & (Graphics_cell_record::left_margin | Graphics_cell_record::right_margin)) == 0)
                return 10000;
    const std::int32_t width = scrolling_width();
    if (width <= 0)
        return 10000;
    const Sheet_geometry g = geometry();
    const std::int64_t view = std::max(0, g.scrolling_end() - g.frozen_end());
    // A sheet narrower than its view answers more than the whole: its bar shows all of it.
    return static_cast<std::int32_t>(std::min<std::int64_t>(view * 10000 / width, 0x7FFFFFFF));
}

void Spreadsheet_table::scroll_bar(int bar, int action, std::int32_t value) {
    const Graphics_cell_record* drawing =
        bar != vertical_bar && bar != horizontal_bar ? drawing_record(bar) : nullptr;
    const bool vertical = drawing != nullptr ? drawing->scroll_bar != nullptr &&
                                                   drawing->scroll_bar->orientation() == Scrollbar::vertical
                                             : bar == vertical_bar;
    if (vertical)
        scroll_vertical_bar(bar, action, value);
    else
        scroll_horizontal_bar(bar, action, value);
}

std::int32_t Spreadsheet_table::scroll_vertical_bar(int bar, int action, std::int32_t value) {
    if (!m_presenter || !m_source)
        return 0;
    if (bar != vertical_bar)
        return scroll_drawings(bar, action, value);
    if (!bar_scrolls_rows(bar)) {
        scroll_columns_keeping_edit(action, value);
        return 0;
    }
    return scroll_rows_keeping_edit(action, value);
}

std::int32_t Spreadsheet_table::scroll_horizontal_bar(int bar, int action, std::int32_t value) {
    if (!m_presenter || !m_source)
        return 0;
    if (bar != horizontal_bar)
        return scroll_drawings(bar, action, value);
    if (bar_scrolls_rows(bar))
        return scroll_rows_keeping_edit(action, value);
    scroll_columns_keeping_edit(action, value);
    return 0;
}

std::int32_t Spreadsheet_table::scroll_rows_keeping_edit(int action, std::int32_t value) {
    Edit_place place;
    if (!keep_edit_over_scroll(action, action == 0 ? to_sheet(value) : value, place))
        return 0;
    const std::int32_t answer = m_presenter->scroll_rows(action, action == 0 ? to_sheet(value) : value);
    follow_edit(place);
    changed();
    return answer;
}

void Spreadsheet_table::scroll_columns_keeping_edit(int action, std::int32_t value) {
    // Columns scroll by a pixel offset: no row goes, the edit moves with its cell.
    Edit_place place;
    if (is_editing())
        place = Edit_place{true,
                           m_source->row_record(m_editor->request().row)
                               ? m_source->row_record(m_editor->request().row)->identity()
                               : decltype(place.row){},
                           cell_place(m_editor->request().column, m_editor->request().row)};
    scroll_columns(action, value);
    follow_edit(place);
    changed();
}

namespace {

// Along a drawing bar's axis: x for a horizontal bar, y for a vertical one.
LONG start_along(const RECT& r, bool x) noexcept {
    return x ? r.left : r.top;
}

LONG extent_along(const RECT& r, bool x) noexcept {
    return x ? r.right - r.left : r.bottom - r.top;
}

std::int32_t ten_thousandths(std::int64_t part, std::int64_t whole) noexcept {
    return whole > 0 ? static_cast<std::int32_t>(part * 10000 / whole) : 0;
}

} // namespace

void Spreadsheet_table::get_scroll_bar_area(RECT& rect, long id) const {
    const RECT sheet = m_client;
    RECT left = sheet; // narrowed by the drawings of the margin columns
    // The table always has a layout (a blank one while detached, when there are no drawings either).
    for (int i = 0; i < m_graphics.count(); ++i) {
        const Graphics_cell_record& r = m_graphics.at(i);
        if (!r.scroll_bar)
            continue;
        const RECT c = r.container->get_rect();
        const bool vertical = r.scroll_bar->orientation() == Scrollbar::vertical;
        if (r.scroll_bar->get_id() == id) {
            // A drawing's own bar runs beside the drawing, whatever stands before it.
            rect = vertical ? RECT{sheet.left, c.top, sheet.right, c.bottom}
                            : RECT{c.left, sheet.top, c.right, sheet.bottom};
            return;
        }
        const bool left_margin = (r.kind & Graphics_cell_record::left_margin) != 0;
        if (!left_margin && !(r.kind & Graphics_cell_record::right_margin))
            continue;
        // Which way the drawing's axes run: the flag of the time axis when it is first (or second),
        // else the flag of the location axis.
        const Orientation_info& o = r.container->get_orientation_info();
        const bool reversed =
            (vertical ? o.second_axis : o.first_axis) == 4 ? o.flags[1] != 0 : o.flags[2] != 0;
        // A left-margin drawing keeps the bars off its side; a right-margin one off the other.
        const bool from_start = left_margin != reversed;
        if (!vertical) {
            if (from_start)
                left.left = std::max(left.left, c.right);
            else
                left.right = std::min(left.right, c.left);
        } else if (from_start) {
            left.top = std::max(left.top, c.bottom);
        } else {
            left.bottom = std::min(left.bottom, c.top);
        }
    }
    if (id == vertical_bar)
        rect = RECT{sheet.left, left.top, sheet.right, left.bottom};
    else if (id == horizontal_bar)
        rect = RECT{left.left, sheet.top, left.right, sheet.bottom};
}

const Graphics_cell_record* Spreadsheet_table::drawing_record(int bar) const {
    for (int i = 0; i < m_graphics.count(); ++i)
        if (const Graphics_cell_record& r = m_graphics.at(i); r.container && r.container->get_id() == bar)
            return &r;
    return nullptr;
}

std::int32_t Spreadsheet_table::drawing_bar_position(int bar) const {
    const Graphics_cell_record* r = drawing_record(bar);
    if (!r || !r->scroll_bar)
        return 0;
    const bool x = r->scroll_bar->orientation() == Scrollbar::horizontal;
    const CGraphItemArea& area = r->container->get_area();
    const RECT drawing = area.GetLogDrawingRect();
    // How far into the drawing the container's start shows.
    const LONG shown = start_along(area.Medium2AreaLP(area.GetPhysicalRect()), x);
    return ten_thousandths(shown - start_along(drawing, x), extent_along(drawing, x));
}

std::int32_t Spreadsheet_table::drawing_bar_page(int bar) const {
    const Graphics_cell_record* r = drawing_record(bar);
    if (!r || !r->scroll_bar)
        return 0;
    const bool x = r->scroll_bar->orientation() == Scrollbar::horizontal;
    const CGraphItemArea& area = r->container->get_area();
    return ten_thousandths(extent_along(area.GetVisibleLogRect(), x),
                           extent_along(area.GetLogDrawingRect(), x));
}

std::int32_t Spreadsheet_table::scroll_drawings(int bar, int action, std::int32_t value) {
    const Graphics_cell_record* found = drawing_record(bar);
    if (!found || !found->scroll_bar)
        return 0;
    const bool x = found->scroll_bar->orientation() == Scrollbar::horizontal;
    User_assistance_interface* holder = m_bar_holder ? m_bar_holder->drawing_update_target() : nullptr;
    Update_request_list* requests = holder ? thread_update_requests() : nullptr;
    // Every drawing moves along the same axis, so the drawings of all columns stay together.
    for (int i = 0; i < m_graphics.count(); ++i) {
        Graphics_container& c = *m_graphics.at(i).container;
        CGraphItemArea& area = c.get_area();
        const RECT drawing = area.GetLogDrawingRect();
        const RECT device = area.GetPhysicalRect();
        const RECT physical = area.Medium2AreaLP(device);
        const LONG start = start_along(drawing, x);
        const LONG extent = extent_along(drawing, x);
        // The drawing's end comes as far as the end of the part of its container the window shows: a
        // container laid out past the sheet's view (a drawing column wider than the view, which the
        // sheet's own bar then does not scroll) would otherwise keep the drawing's end out of sight.
        const RECT seen = area.Medium2AreaLP(area.GetPhysicalVisibleRect());
        const LONG window =
            std::clamp<LONG>(start_along(seen, x) + extent_along(seen, x) - start_along(physical, x), 0,
                             extent_along(physical, x));
        const LONG excess = std::max<LONG>(0, extent - (window > 0 ? window : extent_along(physical, x)));
        LONG to = start;
        if (action == 0) {
            // The bar's pixels in the drawing's units at its zoom.
            const POINT from = area.Medium2AreaLP(POINT{device.left, device.top});
            const POINT by =
                area.Medium2AreaLP(POINT{device.left + (x ? value : 0), device.top + (x ? 0 : value)});
            const LONG delta = x ? by.x - from.x : by.y - from.y;
            to = std::clamp<LONG>(start_along(physical, x) + delta, start, start + excess);
        } else {
            const auto into = static_cast<LONG>(static_cast<double>(value) * 0.0001 * extent);
            to = start + std::clamp<LONG>(into, 0, excess);
        }
        // The drawing's point `to` comes to the container's start.
        const POINT now = area.AreaLP2Medium(POINT{x ? to : physical.left, x ? physical.top : to});
        POINT origin = c.get_draw_origin();
        if (x)
            origin.x += device.left - now.x;
        else
            origin.y += device.top - now.y;
        c.set_draw_origin(origin.x, origin.y, 1);
        if (requests) {
            const RECT shown = area.GetPhysicalVisibleRect();
            auto entry = std::make_unique<Update_content_commands>(holder);
            entry->add_command(std::make_unique<Sheet_repaint_command>(
                Sheet_rect{shown.left, shown.top, shown.right, shown.bottom},
                Sheet_refresh_planner::all_passes));
            entry->add_command(Sheet_refresh_planner::code_refresh);
            requests->merge_into(std::move(entry));
        }
    }
    // The drawings show their new part before the scroll returns.
    if (requests)
        if (std::unique_ptr<Update_content_commands> entry = requests->take(holder))
            holder->update_content(0, entry.get());
    return 0;
}

std::int32_t Spreadsheet_table::scroll_rows(int action, std::int32_t value) {
    if (!m_presenter || !m_source)
        return 0;
    Edit_place place;
    if (!keep_edit_over_scroll(action, value, place))
        return 0;
    const std::int32_t answer = m_presenter->scroll_rows(action, value);
    follow_edit(place);
    changed();
    return answer;
}

void Spreadsheet_table::note_scroll_position(int) {
    if (m_presenter)
        m_presenter->note_scroll_position();
}

void Spreadsheet_table::scroll_to_first_row() {
    if (!m_presenter || !m_source)
        return;
    const std::int32_t into = m_presenter->state().row_scroll;
    if (into == 0)
        return;
    // Where the first row starts, above the top of the rows, in whole pixels to the nearest (cut
    // short, the rows would stop a pixel into the first row): the holder glides back by minus it.
    const std::int32_t zoom = m_zoom > 0 ? m_zoom : 10000;
    const auto first_row_offset = static_cast<std::int32_t>(
        -std::llround(static_cast<double>(into) * zoom / static_cast<double>(himetric_ratio())));
    if (m_bar_holder)
        m_bar_holder->scroll_by(vertical_bar, -first_row_offset);
    else
        scroll_vertical_bar(vertical_bar, scroll_mode::relative, first_row_offset);
}

void Spreadsheet_table::scroll_columns(int action, std::int32_t value) {
    const std::int32_t maximum = max_column_scroll();
    const std::int64_t current = m_column_scroll;
    std::int64_t to = 0;
    if (action == 0) {
        to = current + to_sheet(value);
    } else {
        // A proportion of the scrolling width; all of it reaches the furthest scroll, not past it.
        to = static_cast<std::int64_t>(static_cast<double>(scrolling_width()) * value * 0.0001);
    }
    take_column_scroll(static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, maximum)));
}

void Spreadsheet_table::take_column_scroll(std::int32_t scroll) {
    const std::int32_t d = scroll - m_column_scroll;
    m_column_scroll = scroll;
    // The sheet's layout keeps how far its columns stand scrolled, for the refreshes that keep it.
    if (d != 0 && m_presenter)
        m_presenter->scroll_columns_by(d);
}

Sheet_rect Spreadsheet_table::cell_place(std::int32_t column, std::int32_t row) const {
    if (!m_source || column < 0 || column >= m_source->column_count() || row < 0 ||
        row >= m_source->row_count())
        return {};
    const Sheet_geometry g = geometry();
    return g.range_device_rect(column, row, column, row);
}

bool Spreadsheet_table::keep_edit_over_scroll(int action, std::int32_t delta, Edit_place& place) {
    if (!is_editing())
        return true;
    const Spreadsheet_ascii_editor_handler::Request& q = m_editor->request();
    const Tree_data_item* rec = m_source->row_record(q.row);
    const Sheet_rect cell = cell_place(q.column, q.row);
    // The rows that stay loaded are those the room still shows after the move.
    const Sheet_geometry g = geometry();
    const Sheet_rect rows = g.view_rect_to_device({0, m_header, g.column_extent(), g.row_extent()});
    const std::int32_t move = action == 0 ? to_pixels(delta) : 0;
    const bool stays = rec && action == 0 && cell.top - move >= rows.top && cell.bottom - move <= rows.bottom;
    if (!stays)
        return commit_edit();
    place = Edit_place{true, rec->identity(), cell};
    return true;
}

void Spreadsheet_table::follow_edit(const Edit_place& place) {
    if (!place.active || !is_editing() || !m_source)
        return;
    // The cell's row may stand at another place of the loaded rows now.
    for (std::int32_t r = 0; r < m_source->row_count(); ++r) {
        const Tree_data_item* rec = m_source->row_record(r);
        if (!rec || rec->identity() != place.row)
            continue;
        m_editor->set_row(r);
        keep_cell_editor_on_cell();
        return;
    }
    // The row went after all: the edit ends with what was typed.
    commit_edit();
}

void Spreadsheet_table::keep_cell_editor_on_cell() {
    if (!is_editing())
        return;
    // A tree cell's editor starts right of the tree's lines: its top and right edges are the cell's.
    const Sheet_rect cell = cell_rect(m_editor->request().column, m_editor->request().row);
    const RECT& e = m_editor->request().rect;
    shift_cell_editor(cell.right - e.right, cell.top - e.top);
}

void Spreadsheet_table::shift_cell_editor(int dx, int dy) {
    if (!is_editing())
        return;
    if (dy != 0)
        m_editor->shift_vertically(dy);
    if (dx != 0)
        m_editor->shift_horizontally(dx);
}

std::vector<Spreadsheet_table::Row_place> Spreadsheet_table::row_places() const {
    std::vector<Row_place> places;
    if (!m_source)
        return places;
    const Sheet_geometry g = geometry();
    places.reserve(static_cast<std::size_t>(g.row_count()));
    for (std::int32_t r = 0; r < g.row_count(); ++r) {
        const Tree_data_item* rec = m_source->row_record(r);
        if (!rec)
            continue;
        Row_place p;
        p.row = rec->identity();
        p.top = g.row_start(r);
        places.push_back(p);
    }
    return places;
}

std::optional<std::int32_t> Spreadsheet_table::rows_moved_since(const std::vector<Row_place>& before) const {
    if (before.empty())
        return std::nullopt;
    std::vector<const Row_place*> sorted;
    sorted.reserve(before.size());
    for (const Row_place& p : before)
        sorted.push_back(&p);
    const auto less = [](const Row_place* a, const Row_place* b) { return a->key() < b->key(); };
    std::sort(sorted.begin(), sorted.end(), less);
    std::optional<std::int32_t> moved;
    for (const Row_place& now : row_places()) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), &now, less);
        if (first == last)
            continue;
        // A row shown twice cannot tell where it went.
        if (last - first > 1)
            return std::nullopt;
        const std::int32_t d = (*first)->top - now.top;
        if (moved && *moved != d)
            return std::nullopt;
        moved = d;
    }
    return moved;
}

void Spreadsheet_table::ensure_column_visible(std::int32_t column) {
    if (!m_source || !m_presenter || column < m_presenter->state().frozen_columns ||
        column >= m_source->column_count())
        return;
    const Sheet_geometry g = geometry();
    // The right margin's columns stand still at the end: there is nothing to scroll to them.
    if (g.first_trailing_column() >= 0 && column >= g.first_trailing_column())
        return;
    const std::int32_t view = g.scrolling_end() - g.frozen_end();
    if (view <= 0)
        return;
    std::int32_t start = 0;
    for (std::int32_t c = m_presenter->state().frozen_columns; c < column; ++c)
        if (const Column_definition* d = m_source->column(c); d && d->is_visible())
            start += d->get_width();
    const Column_definition* d = m_source->column(column);
    const std::int32_t end = start + (d ? d->get_width() : 0);
    std::int32_t scroll = m_column_scroll;
    if (start < scroll)
        scroll = start;
    else if (end > scroll + view)
        scroll = std::min(start, end - view);
    take_column_scroll(std::clamp(scroll, 0, max_column_scroll()));
}

// ---- transfers -----------------------------------------------------------------------------------------

namespace {

// The table and its sheet's presenter as the paste rules read them.
class Table_paste_sheet final : public Sheet_paste_target::Sheet {
public:
    Table_paste_sheet(Spreadsheet_table& table, Data_set_spreadsheet_presenter_with_sensors* presenter)
        : m_table(table), m_presenter(presenter) {}
    bool has_presenter() override { return m_presenter != nullptr; }
    bool is_clipboard_disabled() override { return m_presenter->is_clipboard_disabled(); }
    bool has_column_manually_ordered() override {
        const Column_preset_definition* preset = m_presenter->column_preset();
        return preset != nullptr && preset->has_column_manually_ordered();
    }
    Sheet_paste_target::Hit hit_test_point(POINT client) override {
        Sheet_paste_target::Hit hit;
        std::int32_t column = -1, row = -1;
        Sheet_rect rect{};
        hit.code = m_table.hit_test_point(client, column, row, rect, hit.flags);
        hit.column = column;
        hit.row = row;
        return hit;
    }
    int find_graphics_for_focused_row(std::uint32_t id, Sheet_paste_target::Destination& d) override {
        return m_presenter->find_graphics_for_focused_row(id, d);
    }
    int find_graphics_for_focused_item(std::uint32_t id, Sheet_paste_target::Destination& d) override {
        return m_presenter->find_graphics_for_focused_item(id, d);
    }
    int find_graphics_for_row(std::uint32_t id, int column, int row,
                              Sheet_paste_target::Destination& d) override {
        return m_presenter->find_graphics_for_row(id, column, row, d);
    }

private:
    Spreadsheet_table& m_table;
    Data_set_spreadsheet_presenter_with_sensors* m_presenter;
};

} // namespace

Data_set_spreadsheet_presenter_with_sensors* Spreadsheet_table::sheet_presenter() {
    // The data sheet is made when there is none yet; only a data set's presenter takes transfers.
    if (get_sheet() == nullptr)
        return nullptr;
    return dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_presenter);
}

int Spreadsheet_table::find_paste_target(std::uint32_t id, Clipboard_destination_info& destination) {
    Table_paste_sheet sheet(*this, sheet_presenter());
    return Sheet_paste_target::find_paste_target(sheet, id, destination);
}

CEntityDocItem* Spreadsheet_table::get_drop_target(std::int32_t x, std::int32_t y, std::uint32_t) {
    std::int32_t column = -1, row = -1;
    Sheet_rect rect{};
    std::uint32_t flags = 0;
    const std::uint32_t code = hit_test_point(POINT{x, y}, column, row, rect, flags);
    if (!Sheet_paste_target::is_drop_target({code, flags, column, row}))
        return nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = sheet_presenter();
    qItem* item = presenter ? presenter->item_at(row) : nullptr;
    return item ? CEntityDocItem::CreateItemCommunicator(item) : nullptr;
}

bool Spreadsheet_table::put_custom_selection_to_clipboard(std::vector<kernel::handle_t>& drag_items) {
    Data_set_spreadsheet_presenter_with_sensors* presenter = sheet_presenter();
    return presenter != nullptr && presenter->put_focused_item(drag_items);
}

std::vector<kernel::handle_t>* Spreadsheet_table::on_before_drop() {
    Data_set_spreadsheet_presenter_with_sensors* presenter = sheet_presenter();
    return presenter ? presenter->rewind_items_to_select() : nullptr;
}

void Spreadsheet_table::on_after_drop(std::uint32_t word) {
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = sheet_presenter())
        presenter->increment_paste_counter(word);
}

Spreadsheet_table::Dropped_files Spreadsheet_table::on_drop_files(HDROP drop, const std::string& handler,
                                                                  qItem* target_item) {
    POINT at{};
    // Reading the paths finishes the drop, whatever runs after.
    const std::vector<std::string> paths = Dropped_files_handler::take_paths(drop, at);
    Dropped_files out;
    if (paths.empty() || handler.empty())
        return out;
    // The row under the drop, when it lands on one.
    qItem* row = nullptr;
    if (Data_set_spreadsheet_presenter_with_sensors* presenter = sheet_presenter()) {
        std::int32_t column = -1, at_row = -1;
        Sheet_rect cell{};
        std::uint32_t flags = 0;
        const std::uint32_t code = hit_test_point(at, column, at_row, cell, flags);
        if (Sheet_paste_target::is_landing_place(code) && !(flags & sheet_hit_flag_no_row))
            row = presenter->item_at(at_row);
    }
    // The target is held for the whole drop.
    const qItemPtr target(target_item);
    const Dropped_files_handler::Result r = Dropped_files_handler::run(handler, paths, row, target_item);
    out.ran = r.ran;
    out.skipped = r.skipped;
    out.failed = r.failed;
    out.error = r.error;
    return out;
}
