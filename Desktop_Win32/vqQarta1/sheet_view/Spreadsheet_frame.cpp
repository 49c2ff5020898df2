#include "sheet_view/Spreadsheet_frame.h"

#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Drag_object_image.h"
#include "sheet_view/Frame_update_batch.h"

#include "desktop/Expand_to_level_dialog.h"
#include "document/Document_host.h"
#include "document/context_operations.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Incremental_search.h"
#include "sheet_view/Presentation_editing.h"
#include "sheet_view/Register_qarta_projectors.h"
#include "sheet_view/Sheet_operation_context.h"
#include "sheet_view/Sheet_own_presentation.h"
#include "sheet_view/Sheet_paste_target.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Spreadsheet_control_window.h"
#include "sheet_view/Spreadsheet_painter.h"
#include "sheet_view/Table_tool_scripts.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "assistance/User_assistance_center.h"

#include "presentation/Data_window.h"
#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "figura/CMLShapeManager.h"
#include "figura/Gantt_row_keeper.h"
#include "figura/Graphics_container.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"

#include "qvm_os/process_point.h"
#include "vqcore/string_collate.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Data_columns_builder.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/screen_density.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/ctl_common.h"
#include "win32/drawn_controls.h"
#include "win32/gdi_scoped.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/informer.h"
#include "vqcore/view_holders.h"
#include "vqcore/vq_string.h"

#include <algorithm>
#include <array>
#include <utility>

BEGIN_MESSAGE_MAP(Spreadsheet_frame, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_CAPTURECHANGED()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The kernel client of a frame's source sensor: its sensor class is the frame's, and its changes go to
// the frame.
class Frame_source_client final : public CFitClient {
public:
    Frame_source_client(Spreadsheet_frame& frame, long sensor_group);
    // The client's data server changed: the frame's presentation follows it.
    void on_data_server_changed(CFitServer* server, long, long) override {
        frame.on_data_server_changed(server);
    }
    Spreadsheet_frame& frame;
};

void source_sensor_changed(CFitClient* client, long, long, long, void*) {
    if (auto* source = dynamic_cast<Frame_source_client*>(client))
        source->frame.on_source_sensor();
}

iSensor_id g_source_sensor;
iSensor_class frame_sensor_class(nullptr, 1, 0, "Spreadsheet_frame",
                                 {{Spreadsheet_frame::source_sensor, &g_source_sensor,
                                   Spreadsheet_frame::source_sensor_flags, &source_sensor_changed}});

Frame_source_client::Frame_source_client(Spreadsheet_frame& owner, long sensor_group)
    : CFitClient(1, -1, 0, 0), frame(owner) {
    sensor_set_sensor_class(&frame_sensor_class);
    SensorSetGroup(sensor_group);
}

// The layout's extents reach the table's last pixels: extents rounded down to sheet units would stop
// short of them, and a moved area would leave them behind.
void cover_table_client(Spreadsheet_layout& layout, const Spreadsheet_table& table) {
    const RECT client = table.client();
    const std::int64_t zoom = table.sheet_zoom() > 0 ? table.sheet_zoom() : 10000;
    const auto covering = [zoom](LONG pixels) {
        return static_cast<std::int32_t>(
            (std::int64_t{pixels} * Spreadsheet_table::himetric_ratio() + zoom - 1) / zoom);
    };
    layout[Spreadsheet_layout::client_x] = covering(client.right - client.left);
    layout[Spreadsheet_layout::client_y] = covering(client.bottom - client.top);
}

// The search over the frame's rows. What was typed shows in the status line of the frame's top-level
// window; the rows repaint as the current row moves.
class Frame_search_target : public Shown_presenter_search_target {
public:
    Frame_search_target(Spreadsheet_frame& frame, Data_set_spreadsheet_presenter_with_sensors& presenter)
        : Shown_presenter_search_target(presenter), m_frame(frame) {}
    void run_row_double_click() override {
        Spreadsheet_table& table = m_frame.table();
        if (table.presenter())
            (void)table.run_row_double_click(table.presenter()->state().active_column,
                                             table.presenter()->state().active_row);
    }
    HWND table_window() const override { return m_frame.GetSafeHwnd(); }
    bool editing() const override { return m_frame.table().is_editing(); }

private:
    void repaint() override {
        if (m_frame.GetSafeHwnd()) {
            m_frame.Invalidate(FALSE);
            m_frame.update_bars();
        }
    }
    HWND status_window() const override {
        HWND self = m_frame.GetSafeHwnd();
        HWND top = self ? ::GetAncestor(self, GA_ROOT) : nullptr;
        return top != self ? top : nullptr;
    }

    Spreadsheet_frame& m_frame;
};

// The frame as the source of a row drag: the pressed row, and with it the other selected rows in view
// when the pressed row is one of the selection. Dropped rows are not taken here.
class Frame_row_drag_source : public IVQDragNdrop {
public:
    Frame_row_drag_source(Spreadsheet_frame& frame, Sheet_paint_source& source, std::int32_t row)
        : m_frame(frame), m_table(frame.table()), m_source(source), m_row(row) {}

    // The owner's drag part, where it gave one, has the say on the drag's expressions and how they
    // run; the frame's own otherwise.
    std::string drag_expression(Expression which) const override {
        if (IVQDragNdrop* owner = m_frame.get_owner_drag_drop())
            return owner->drag_expression(which);
        return m_frame.row_drag_expression(which);
    }
    qItem* get_drag_source_item() const override {
        if (IVQDragNdrop* owner = m_frame.get_owner_drag_drop())
            return owner->get_drag_source_item();
        return m_frame.drag_source_item();
    }
    void run_drag_script(const std::string& text, qItem* item) override {
        if (IVQDragNdrop* owner = m_frame.get_owner_drag_drop())
            owner->run_drag_script(text, item);
        else
            m_frame.run_row_drag_script(text, item);
    }

    Row_drag_items put_on_drag_clipboard(const Row_drag_contract& contract) override {
        Row_drag_items items;
        if (contract.own_selection) {
            // A sheet that keeps its own selection gives its focused item alone.
            std::vector<kernel::handle_t> handles;
            if (m_table.put_custom_selection_to_clipboard(handles))
                for (kernel::handle_t h : handles)
                    if (qItem* item = qItem::from_handle(h))
                        items.records.push_back({h, item->get_type_code()});
            return items;
        }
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
    Spreadsheet_frame& m_frame;
    Spreadsheet_table& m_table;
    Sheet_paint_source& m_source;
    std::int32_t m_row;
};

} // namespace

// The frame as a place rows are dropped on.
class Frame_row_drop_target : public IVQDragNdrop {
public:
    explicit Frame_row_drop_target(Spreadsheet_frame& frame) : m_frame(frame) {}
    int GetAutoScrollStatus(POINT client) override {
        return Scrollbar::autoscroll_zone(m_frame.vertical_bar(), m_frame.horizontal_bar(), client);
    }
    void DoAutoScroll(int status, POINT) override {
        using B = Scrollbar;
        const long bar = status == B::scroll_up || status == B::scroll_down
                             ? m_frame.vertical_bar().get_id()
                             : m_frame.horizontal_bar().get_id();
        const int step = status == B::scroll_up || status == B::scroll_left ? -Spreadsheet_frame::line_px
                                                                            : Spreadsheet_frame::line_px;
        if (status != B::scroll_none)
            m_frame.Scroll(bar, scroll_mode::relative, step);
    }
    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override { return {}; }
    bool can_paste(const Row_drag_items& items, POINT client, unsigned) override {
        return m_frame.can_take_rows(items, client);
    }
    bool paste(const Row_drag_items& items, POINT client, unsigned) override {
        return m_frame.take_rows(items, client);
    }
    bool can_paste_remote(const std::vector<Drag_item_record>& items, POINT client) override {
        return m_frame.can_take_remote_rows(items, client);
    }
    bool paste_remote(const Clipboard_items_info& items, POINT client) override {
        return m_frame.take_remote_rows(items, client);
    }
    void on_before_drop(const Row_drag_contract&) override {
        m_frame.m_items_to_select = m_frame.table().on_before_drop();
    }
    void on_after_drop(const Row_drag_contract&) override {
        m_frame.m_items_to_select = nullptr;
        m_frame.table().on_after_drop(0);
    }
    CEntityDocItem* GetDropTarget(POINT client) override {
        return m_frame.table().get_drop_target(client.x, client.y);
    }

private:
    Spreadsheet_frame& m_frame;
};

struct Spreadsheet_frame::Open_sheet {
    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    // The sheet holds it; it goes with the resolver.
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    std::unique_ptr<Data_sheet_paint_source> source;
    Group_attributes_cache groups;
    // Set once the collected grouping's attributes were set up: until then a knob measures no group row
    // by them (asking early would fix a group's colour before its handler is there).
    bool groups_set_up = false;
    // The sheet presents itself (an editor's pane): its presenter takes the Insert key and keeps a typed
    // value when the focus goes.
    bool own = false;
    // Gone when the sheet closes: what scripts keep of it then does nothing.
    std::shared_ptr<char> alive = std::make_shared<char>();
};

// What a batch of update codes does to the frame.
class Spreadsheet_frame::Update_actions : public Frame_update_actions {
public:
    Update_actions(Spreadsheet_frame& frame, bool had_commands)
        : m_frame(frame), m_had_commands(had_commands) {}
    void highlight() override {
        if (m_frame.m_open)
            m_frame.highlight(m_frame.m_open->contract->get_highlight_target());
    }
    bool apply_server_change() override {
        const bool differs = m_frame.m_pending_server != m_frame.m_applied_server;
        if (differs)
            m_frame.m_applied_server = m_frame.m_pending_server;
        m_frame.m_server_change_pending = false;
        return differs;
    }
    // Every row of the presentation's active set is reached once: what timing the sheet's update asks.
    void walk_active_set() override {
        Tree_data_index_set* set = m_frame.m_open ? m_frame.m_open->resolver->get_active_set() : nullptr;
        if (!set)
            return;
        const Process_point section(process_point_walk_active_set);
        const tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &set->lock_record(), 1);
        tIndex_position position;
        for (int row = 0; row < set->size(); ++row)
            if (set->attach_position_at_row(row, position) < 0)
                break;
        m_frame.m_rows_walked = set->size();
    }
    void tell_knob(std::uint32_t code, std::vector<std::unique_ptr<Update_content_command>>& commands,
                   bool source_reread) override {
        Spreadsheet_manipulator_knob* knob =
            m_frame.m_open ? m_frame.m_open->resolver->get_attached_knob() : nullptr;
        if (!knob)
            return;
        User_assistance_interface* frame = &m_frame;
        Update_content_commands list(frame);
        for (std::unique_ptr<Update_content_command>& c : commands)
            list.add_command(std::move(c));
        commands.clear();
        // Rows the knob opens or closes (a link's rows after an undo) are drawn again.
        m_frame.m_table.follow_rows_changed_by([&] {
            (void)knob->on_update_commands(code, m_had_commands ? &list : nullptr, frame, source_reread);
        });
    }
    void tell_owner(std::uint32_t chosen_code) override {
        if (m_frame.m_owner_assistance)
            (void)m_frame.m_owner_assistance->on_command(static_cast<long>(chosen_code));
    }
    // A refresh the presenter planned brings its scroll and repaint commands: what stays in view is
    // moved and only what changed is painted. A refresh without commands, or one whose rows were
    // sorted again, paints everything.
    // Nothing while the window paints already: what it paints then is what the batch would ask for.
    void repaint(std::vector<std::unique_ptr<Update_content_command>>& commands, std::uint32_t) override {
        if (m_frame.m_painting)
            return;
        bool resorted = false;
        if (m_frame.m_resort) {
            m_frame.m_resort = false;
            if (Data_set_spreadsheet_presenter_with_sensors* p = m_frame.table_presenter())
                if (p->resort()) {
                    m_frame.m_table.refresh_graphics_cells();
                    resorted = true;
                }
        }
        // The paint at once draws the bars as they stand now. Without commands of its own the whole
        // window is drawn again, at once as well: what the batch stood for is on the screen when the
        // idle pass ends.
        if (resorted || !m_frame.paint_at_once(commands)) {
            repaint_all();
            if (m_frame.GetSafeHwnd())
                m_frame.UpdateWindow();
        }
    }
    // A renewal replaces the contract by its clone for the parts the mask names and shows the clone
    // over the same collection. An item or a text the old contract was asked to select is selected in
    // the renewed rows.
    void renew(std::uint32_t mask, std::uint32_t attach) override {
        if (!m_frame.m_collection)
            return;
        // Attached again alone (the rows were sorted): the presentation keeps its presenter and rows,
        // and the sheet is laid out over its room and drawn again.
        if (mask == Frame_update_batch::renew_mask_of(Frame_update_batch::code_renew_attach)) {
            if (m_frame.GetSafeHwnd()) {
                RECT client;
                m_frame.GetClientRect(&client);
                m_frame.lay_out(client.right, client.bottom);
            }
            repaint_all();
            return;
        }
        qCollection* collection = m_frame.m_collection;
        // A name the owner gave is kept; otherwise the preset expression names the presentation anew.
        const std::string presentation = m_frame.m_keep_knob_text ? m_frame.m_presentation : std::string();
        const Presentation_contract* old = m_frame.m_open ? m_frame.m_open->contract.get() : nullptr;
        std::uint32_t request = old ? old->get_refresh_request() : 1u;
        std::int32_t select_item = old ? old->get_select_item() : 0;
        const vq_string select_text = old ? old->get_select_text() : vq_string();
        // Columns renewed alone (moved, frozen, edited) leave the rows as they were: the current row
        // stays the current row of the renewed sheet.
        const bool columns_only =
            mask == Frame_update_batch::renew_mask_of(Frame_update_batch::code_renew_columns);
        if (columns_only && request != request_refresh_select_item && request != request_refresh_select_text)
            if (Data_set_spreadsheet_presenter_with_sensors* p = m_frame.table_presenter())
                if (qItem* current = p->item_at(p->state().active_row)) {
                    request = request_refresh_select_item;
                    select_item = static_cast<std::int32_t>(current->get_handle());
                }
        // The rows of the data set the old presentation showed: emptied below when the renewed one
        // shows another, so that they are not kept for a presentation no longer shown.
        const ipointer<iData_set> previous_set(old ? old->peek_cached_data_set() : nullptr);
        const bool renewed_now = m_frame.m_open ? m_frame.renew_open_contract(mask, attach)
                                                : m_frame.open(collection, presentation);
        if (!renewed_now) {
            if (m_frame.m_table.hooks().message)
                m_frame.m_table.hooks().message(m_frame.m_error);
            return;
        }
        if (previous_set && previous_set.get() != m_frame.m_open->contract->peek_cached_data_set())
            previous_set->remove_all();
        if (request != request_refresh_select_item && request != request_refresh_select_text)
            return;
        Presentation_contract* renewed = m_frame.m_open->contract.get();
        renewed->request_refresh(request);
        renewed->set_select_item(select_item);
        renewed->set_select_text(select_text);
        refresh(0);
    }
    // The renewed presentation reads its source afresh: the sensor's value is read (and not used), so
    // that the sensor is valid again and watches the data the value now comes from.
    void reread_source() override { (void)m_frame.m_source->SensorGetValue(source_sensor); }
    void refresh(std::uint32_t flags) override {
        if (Data_set_spreadsheet_presenter_with_sensors* p = m_frame.table_presenter()) {
            // The table keeps its columns scrolled over a refresh; so does the sheet's layout.
            p->refresh(flags | Data_set_spreadsheet_presenter_with_sensors::layout_keep_column_offset);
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
    bool m_had_commands;
};

Data_set_spreadsheet_presenter_with_sensors* Spreadsheet_frame::table_presenter() const noexcept {
    return m_open ? m_open->presenter : nullptr;
}

Group_attributes_cache* Spreadsheet_frame::group_attributes() const noexcept {
    return m_open ? &m_open->groups : nullptr;
}

const Group_attributes* Spreadsheet_frame::group_attributes_of(const tIndex_position& entry) {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    if (!m_open || !m_open->groups_set_up || !m_open->source || !e ||
        !(e->flags & Tree_data_item::flag_group_own_value))
        return nullptr;
    return m_open->source->group_attributes_of_entry(entry);
}

void Spreadsheet_frame::measure_group_rows() {
    Spreadsheet_manipulator_knob* knob = m_open ? m_open->contract->get_knob() : nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter();
    tIndex_data_window* window = presenter ? presenter->window() : nullptr;
    if (!knob || !window || !dynamic_cast<Group_attributes_user*>(knob))
        return;
    std::int32_t y = 0;
    for (std::int32_t r = 0; r < window->count(); ++r) {
        const Data_window_row* row = window->get_row(r);
        if (!row)
            break;
        const auto* e =
            row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
        // A group row grows to hold its headline; its height never shrinks under the sheet's own.
        if (e && !e->is_hidden() && (e->flags & Tree_data_item::flag_group_own_value)) {
            const std::int32_t wanted = knob->row_refilled(row->position, r, y);
            if (wanted > row->height)
                presenter->set_row_height_at(r, wanted);
        }
        y += window->get_row(r)->height;
    }
}

long Spreadsheet_frame::update_content(long code, Update_content_commands* commands) {
    // A renewal replaces the presenter: a batch carried out at once from inside one of its updates (a
    // key's quick refresh) leaves it to the idle pass, which comes after the update.
    if (commands && m_open && m_open->presenter && m_open->presenter->is_updating())
        defer_renewals(*commands);
    // The batch is carried out, then the presentation's knob hears of it with the commands meant for
    // it, and the owner with the code that stood for the batch.
    Frame_update_batch batch = Frame_update_batch::read(commands);
    Update_actions actions(*this, commands != nullptr);
    return run_frame_update_batch(batch, static_cast<std::uint32_t>(code), actions);
}

void Spreadsheet_frame::defer_renewals(Update_content_commands& commands) {
    const auto renews = [](std::uint32_t code) {
        return Frame_update_batch::renew_mask_of(code) != 0 ||
               code == Frame_update_batch::code_server_changed;
    };
    auto later = std::make_unique<Update_content_commands>(this);
    Update_content_commands now(this);
    while (std::unique_ptr<Update_content_command> command = commands.take_first())
        (renews(command->code()) ? *later : now).add_command(std::move(command));
    while (std::unique_ptr<Update_content_command> command = now.take_first())
        commands.add_command(std::move(command));
    if (later->first_command() == nullptr)
        return;
    Update_request_list* list = thread_update_requests();
    list->merge_into(std::move(later));
    list->wake();
}

void Spreadsheet_frame::highlight(std::int32_t bar_id) {
    if (bar_id == 0)
        return;
    Scrollbar* bar = bar_id == m_vertical.get_id()     ? &m_vertical
                     : bar_id == m_horizontal.get_id() ? &m_horizontal
                                                       : nullptr;
    m_animator.start_highlight(bar, highlight_ms);
}

void Spreadsheet_frame::on_data_server_changed(const void* server) {
    if (!m_open)
        return;
    // The provider the table is for the presentation's accumulator takes the one its collector holds now.
    if (Tree_data_container* provider = m_open->contract->get_accumulator_provider())
        if (Auto_data_collector* collector = m_open->resolver->get_data_collector())
            provider->bring_accumulator_up_to_date(collector->get_accumulator());
    // The item the presentation was opened for is still the target: nothing to renew.
    if (qItem* target = get_target_item();
        target && static_cast<std::int32_t>(target->get_handle()) == m_open->contract->get_knob_parameter())
        return;
    // Changes that come before the idle pass join one update; the last server reported is the one
    // applied.
    if (!m_server_change_pending) {
        post_update(Frame_update_batch::code_server_changed);
        m_server_change_pending = true;
    }
    m_pending_server = server;
}

void Spreadsheet_frame::activate(int mode) {
    m_server_change_pending = false;
    join_view_holders(this);
    if (mode != activate_quiet && can_take_focus())
        set_active_view_holder(this);
    // Only a server reported while inactive renews: a renewal opens the presentation afresh, and
    // opening it again for nothing would drop the rows and the place the user works at.
    if (m_open && m_pending_server != m_applied_server) {
        m_applied_server = m_pending_server;
        renew_contract(Frame_update_batch::renew_mask_server, 0);
    }
}

void Spreadsheet_frame::deactivate(std::uint32_t flags) {
    m_server_change_pending = true;
    // A laid-out sheet's presenter hears of it before the frame leaves the thread's views.
    if (m_open && m_open->presenter)
        m_open->presenter->deactivate();
    leave_view_holders(this);
    if (m_open && (flags & deactivate_drop_named))
        m_open->resolver->clear_second_presentation();
}

std::int32_t Spreadsheet_frame::renew_contract(std::uint32_t mask, std::uint32_t attach_flags) {
    m_attach_result = 0;
    Update_actions(*this, false).renew(mask, attach_flags);
    return m_attach_result;
}

void Spreadsheet_frame::set_source_expression(std::string_view text) {
    const Tree_data_collector_switch collecting;
    (void)m_source->SensorSetExpression_Idx(m_source->SensorIdToIdx(source_sensor), text);
}

std::string Spreadsheet_frame::source_expression() const {
    return m_source->SensorGetExpression(source_sensor);
}

void Spreadsheet_frame::set_source_evaluator(CFitClient* evaluator) {
    m_source->SensorSetEvaluator(evaluator);
}

variant Spreadsheet_frame::get_source_value() {
    if (m_cached_source)
        return *m_cached_source;
    const Tree_data_collector_switch collecting;
    return m_source->SensorGetValue(source_sensor);
}

void Spreadsheet_frame::set_cached_source_value(const variant* value) {
    if (value)
        m_cached_source = *value;
    else
        m_cached_source.reset();
}

qItem* Spreadsheet_frame::get_target_item() {
    if (!m_source->get_sensors_container())
        return nullptr;
    const variant value = m_source->SensorGetValue(source_sensor);
    return value.GetType() == variant::vt_item ? value.GetItem() : nullptr;
}

qItem* Spreadsheet_frame::get_owned_target_item() {
    iSensors_container* container = m_source->get_sensors_container();
    return container && container->test_flag(owned_target_flag) ? get_target_item() : nullptr;
}

void Spreadsheet_frame::set_knob_parameter_text(std::string text, bool keep) {
    m_knob_parameter_text = std::move(text);
    m_keep_knob_text = keep;
}

void Spreadsheet_frame::evaluate_preset_expression() {
    if (m_keep_knob_text)
        return;
    m_knob_parameter_text.clear();
    if (m_parameters.preset_expression.empty())
        return;
    kernel::script::Value self;
    if (qItem* target = get_target_item())
        self = kernel::script::Value::from_object(kernel::binding::item_object(target));
    try {
        Qarta_vm_commander vm;
        const variant result =
            kernel::binding::to_variant(vm.evaluate_ui(m_parameters.preset_expression, self));
        if (!result.IsEmpty() && !result.IsFlagOn(variant::flag_invalid))
            m_knob_parameter_text = Var2String(result).str();
    } catch (const std::exception&) {
        // The script machine has reported it; the preset stays unnamed.
    }
}

void Spreadsheet_frame::on_source_sensor() {
    // Read again since it changed: what it gives now was taken already.
    if (m_source->SensorIsValid_Idx(m_source->SensorIdToIdx(source_sensor)))
        return;
    const variant value = get_source_value();
    if (m_open && m_open->contract)
        if (Spreadsheet_manipulator_knob* knob = m_open->contract->get_knob())
            if (knob->take_new_source(m_open->contract.get(), value) != 0)
                return;
    renew_contract(renew_mask_source, 0);
    if (m_owner_assistance)
        (void)m_owner_assistance->on_command(static_cast<long>(Frame_update_batch::code_server_changed));
}

void Spreadsheet_frame::set_focused(bool focused, std::int32_t row, long) {
    m_focused = focused;
    if (row != -1)
        if (Data_set_spreadsheet_presenter_with_sensors* p = table_presenter())
            p->select_cell(0, row, false, 0);
    m_table.repaint_focus_cell(this);
}

const tIndex_entry* Spreadsheet_frame::get_selected_entry() const {
    iData_set_spreadsheet* sheet = m_open ? m_open->resolver->get_data_sheet() : nullptr;
    return sheet ? &sheet->get_selected_index_entry() : nullptr;
}

qItem* Spreadsheet_frame::get_selected_item() const {
    const tIndex_entry* selected = get_selected_entry();
    const auto* entry = selected ? selected->get<Tree_data_item>() : nullptr;
    // Bits 3 and 4: the entry stands for no item of its own.
    if (!entry || (entry->flags & 0x18) != 0)
        return nullptr;
    qItem* item = qItem::from_handle(entry->item);
    return item && !item->is_deleted() ? item : nullptr;
}

qType* Spreadsheet_frame::get_source_type() const {
    return m_open ? m_open->resolver->get_source_type() : nullptr;
}

void Spreadsheet_frame::set_parameters(const Spreadsheet_parameters* parameters) {
    if (!parameters)
        return;
    m_parameters = *parameters;
    m_option_word = parameters->option_word;
    m_filter_expression = parameters->filter_expression;
    m_row_select_action = parameters->action_on_row_select;
    m_menu_context = parameters->menu_context;
}

void Spreadsheet_frame::apply_control_state(int state) {
    m_control_state = state;
    if (Data_set_spreadsheet_presenter_with_sensors* p = table_presenter())
        p->set_control_state(state);
}

void Spreadsheet_frame::refill_rows(std::uint32_t flags) {
    if (Data_set_spreadsheet_presenter_with_sensors* p = table_presenter())
        p->refill_from_first_row(flags);
}

void Spreadsheet_frame::update_layout(std::uint32_t flags) {
    refill_rows(flags);
    if (!m_open)
        return;
    // The room in sheet units: the horizontal ratio serves both axes.
    const RECT room = m_table.client();
    const auto himetric = [](LONG pixels) {
        return static_cast<std::int32_t>(std::int64_t{pixels} * Spreadsheet_table::himetric_ratio() / 10000);
    };
    m_open->contract->set_view_area(
        this, GetSafeHwnd(), {0, 0, himetric(room.right - room.left), himetric(room.bottom - room.top)});
    m_open->contract->set_frame_origin(room.left, room.top);
    lay_out_window();
    apply_slider_margins();
}

std::int32_t Spreadsheet_frame::open_presentation(long) {
    if (!m_collection)
        return 0;
    // The presentation the owner named stays; otherwise the preset expression names it anew.
    qCollection* collection = m_collection;
    const std::string name = m_keep_knob_text ? m_presentation : std::string();
    return open(collection, name) ? 1 : 0;
}

std::int32_t Spreadsheet_frame::attach_contract(Presentation_contract* contract) {
    close();
    m_error.clear();
    if (!contract)
        return 0;
    m_open = std::make_unique<Open_sheet>();
    m_open->contract = contract;
    if (m_source_kind != 0)
        contract->set_source_kind(m_source_kind);
    measure_screen_density();
    m_open->resolver = std::make_unique<Presentation_resolver>(contract);
    if (can_take_focus())
        become_active_view();
    else
        join_view_holders(this);
    const RECT room = m_table.client();
    contract->set_view_area(
        this, 0, {0, 0, m_table.to_sheet(room.right - room.left), m_table.to_sheet(room.bottom - room.top)});
    if (!m_parameters.commands_expression.empty())
        contract->set_presentation_name(vq_string(m_parameters.commands_expression.c_str()));
    contract->set_secondary_text(vq_string(m_parameters.secondary_text.c_str()));
    iData_set_spreadsheet* sheet = m_open->resolver->get_data_sheet();
    // A sheet that presents itself is shown through its own presenter and paint source.
    if (auto* own = sheet ? dynamic_cast<Sheet_own_presentation*>(sheet->get_presenter()) : nullptr) {
        m_open->own = true;
        m_table.set_presentation_id(m_presentation_id);
        const std::int32_t result = m_table.attach_combo_presentation(
            *contract, *m_open->resolver, own->paint_source(), own->table_presenter());
        lay_out_window();
        apply_slider_margins();
        return result;
    }
    auto* presenter =
        static_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_open->resolver->get_presenter());
    if (!sheet || !presenter || !presenter->column_preset()) {
        m_error = "Spreadsheet_frame::attach_contract - the contract gives no sheet";
        close();
        return 0;
    }
    if (m_control_state != -1)
        presenter->set_control_state(m_control_state);
    m_open->presenter = presenter;
    m_open->source =
        std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), presenter->column_preset());
    m_table.set_presentation_id(m_presentation_id);
    const std::int32_t result =
        m_table.attach_combo_presentation(*contract, *m_open->resolver, m_open->source.get(), presenter);
    lay_out_window();
    apply_slider_margins();
    return result;
}

long Spreadsheet_frame::report_sensor_value(const variant& value) {
    if (m_open && m_open->contract)
        if (Spreadsheet_manipulator_knob* knob = m_open->contract->get_knob())
            if (knob->take_new_source(m_open->contract.get(), value) != 0)
                return 1;
    (void)update_content(code_sensor_update, nullptr);
    return 0;
}

static_assert(Spreadsheet_frame::loading_refresh ==
              Data_set_spreadsheet_presenter_with_sensors::loading_refresh);

long Spreadsheet_frame::update_content(long code, long value1, long value2, h_target* target, int flag) {
    Data_set_spreadsheet_presenter_with_sensors* presenter = m_open ? m_open->presenter : nullptr;
    if (!presenter)
        return 0;
    // The presenter takes the rows; the frame follows with what lives outside it.
    switch (presenter->update_content(code, value1, value2, target, flag)) {
    case Data_set_spreadsheet_presenter_with_sensors::loading_completed:
        m_rows_awaited = false;
        set_up_group_attributes();
        break;
    case Data_set_spreadsheet_presenter_with_sensors::loading_rows_so_far:
        break;
    default:
        return 0;
    }
    carry_out_queued_refresh();
    if (GetSafeHwnd()) {
        update_bars();
        Invalidate(FALSE);
    }
    return 0;
}

void Spreadsheet_frame::show_collected_rows() {
    m_rows_awaited = false;
    m_open->presenter->take_collected_rows();
    set_up_group_attributes();
    carry_out_queued_refresh();
    if (GetSafeHwnd()) {
        update_bars();
        Invalidate(FALSE);
    }
}

void Spreadsheet_frame::carry_out_queued_refresh() {
    // New rows queue the presenter's refresh for the next idle pass, which comes after the paint: the
    // rows would be drawn twice. Carried out now, its repaints join the paint that follows.
    if (Update_request_list* list = thread_update_requests())
        if (const std::unique_ptr<Update_content_commands> due = list->take(this))
            (void)update_content(0, due.get());
}

void Spreadsheet_frame::take_rows_before_first_paint() {
    m_rows_awaited = false;
    Data_set_worker_job* job =
        m_open && m_open->presenter ? m_open->resolver->get_running_collection() : nullptr;
    // Rows still far from collected show as they come, after a first picture without them.
    if (!job || !is_loading() || !job->wait_completed_for(first_paint_wait))
        return;
    // The loading refresh would only show them again.
    m_animator.take_loading_job(nullptr, 0);
    show_collected_rows();
}

int Spreadsheet_frame::rows_being_collected() const {
    Data_set_worker_job* job = m_open ? m_open->resolver->get_running_collection() : nullptr;
    return job && !job->is_completed() ? job->get_rows_collected() : -1;
}

bool Spreadsheet_frame::is_loading() const {
    const auto& loading = m_animator.loading_job();
    return loading && !loading->is_closed();
}

bool Spreadsheet_frame::any_loading() {
    const auto& frames = frames_of_thread();
    return std::any_of(frames.begin(), frames.end(),
                       [](const Spreadsheet_frame* f) { return f->is_loading(); });
}

bool Spreadsheet_frame::any_settling() {
    const auto& frames = frames_of_thread();
    return std::any_of(frames.begin(), frames.end(),
                       [](const Spreadsheet_frame* f) { return f->m_settle_due; });
}

bool Spreadsheet_frame::run_incremental_search(std::int32_t column, char32_t seed) {
    Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter();
    // Without a sheet or without rows to go to there is nothing to search.
    if (!presenter || !presenter->sheet() || !presenter->window() || presenter->window()->count() == 0)
        return false;
    Frame_search_target target(*this, *presenter);
    iSearch_request request;
    request.init(&target, column, seed ? utf8_of(seed) : std::string(), 0);
    iSearch_handler handler;
    // The sheet may close while the search's loop runs.
    const std::weak_ptr<Spreadsheet_table*> alive = m_table.weak_handle();
    m_table.set_active_search(&request);
    handler.run(request);
    if (const std::shared_ptr<Spreadsheet_table*> t = alive.lock(); t && *t)
        (*t)->set_active_search(nullptr);
    return true;
}

void Spreadsheet_frame::run_tool_script(int what) {
    if (!m_open)
        return;
    // The tools act by side effect; a library without them, or a failing one, leaves the sheet as it is.
    const auto operation = what == 2    ? Table_tool_scripts::columns_moved
                           : what == 11 ? Table_tool_scripts::undo
                           : what == 12 ? Table_tool_scripts::redo
                                        : Table_tool_scripts::widths_changed;
    Table_tool_scripts::run(operation, tool_call());
    // A script may have handed the presentation another groups-attributes handler.
    renew_group_attributes();
}

void Spreadsheet_frame::renew_group_attributes() {
    if (!m_open)
        return;
    m_open->groups.set_handler(
        Group_attributes_cache::handler_of(m_open->resolver->get_groups_attributes_handler()));
    m_open->groups.set_grouping_depth(m_open->resolver->get_gantt_grouping_expressions_amount());
    if (m_open->groups_set_up)
        measure_group_rows();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

Table_tool_scripts::Call Spreadsheet_frame::tool_call() {
    Table_tool_scripts::Call call;
    if (!m_open)
        return call;
    if (m_collection && m_collection->get_element_type())
        call.source_type = m_collection->get_element_type()->GetName();
    const Presentation_contract& contract = *m_open->contract.get();
    call.presentation_name = contract.get_signature_text().str();
    if (call.presentation_name.empty())
        call.presentation_name = std::to_string(contract.get_presentation_id());
    if (qItem* owner = m_collection ? m_collection->get_owner() : nullptr)
        call.target = kernel::script::Value::from_object(kernel::binding::item_object(owner));
    call.view_width = contract.get_view_extent();
    call.contract = m_open->contract.get();
    call.holder = this;
    call.alive = m_open->alive;
    // A script may keep the presentation object after this sheet closed or showed another one.
    call.refresh = [this, alive = std::weak_ptr<char>(m_open->alive)] {
        if (!alive.expired())
            renew_group_attributes();
    };
    return call;
}

// ---- assistance ----------------------------------------------------------------------------------------

long Spreadsheet_frame::get_presentation_info(Presentation_info_record* record) {
    if (!m_open || !record)
        return 0;
    record->contract = m_open->contract.get();
    record->assistance_word = m_open->contract->get_assistance_word();
    record->header = m_open->resolver && m_open->resolver->has_presentation_header()
                         ? m_open->resolver->get_presentation_header()
                         : nullptr;
    return 1;
}

void Spreadsheet_frame::fill_rect(const RECT& rect, std::uint32_t colour) {
    if (!GetSafeHwnd())
        return;
    win32::fill_solid(win32::Window_dc(m_hWnd).get(), rect, colour);
}

void Spreadsheet_frame::scroll_band(const RECT& band, const RECT& source, const POINT& destination,
                                    std::uint32_t colour) {
    if (!GetSafeHwnd())
        return;
    const int width = source.right - source.left, height = source.bottom - source.top;
    const RECT left{band.left, band.top, destination.x, band.bottom};
    const RECT right{destination.x + width, band.top, band.right, band.bottom};
    HDC back = get_capture_dc();
    const win32::Window_dc window(m_hWnd);
    HDC dc = window.get();
    const win32::Brush brush{::CreateSolidBrush(colour)};
    if (left.right > left.left)
        ::FillRect(dc, &left, brush.get());
    if (back)
        ::BitBlt(dc, destination.x, destination.y, width, height, back, source.left, source.top, SRCCOPY);
    if (right.right > right.left)
        ::FillRect(dc, &right, brush.get());
}

bool Spreadsheet_frame::copy_rect(RECT& out) {
    if (!m_open)
        return false;
    // The logical rectangle the sheet was last laid out over, as the contract keeps it.
    const std::array<std::int32_t, 4>& area = m_open->contract->get_view_rect();
    out = RECT{area[0], area[1], area[2], area[3]};
    return true;
}

CWnd* Spreadsheet_frame::get_host_window() {
    return m_owner_assistance ? m_owner_assistance->get_host_window() : nullptr;
}

void Spreadsheet_frame::undo() {
    m_table.undo_callback();
    resort_later();
}

void Spreadsheet_frame::redo() {
    m_table.redo_callback();
    resort_later();
}

void Spreadsheet_frame::resort_later() {
    // Sort keys written or given back by undo and redo: the rows are collected again at the next idle
    // moment.
    m_resort = true;
    post_update(Frame_update_batch::code_repaint);
}

void Spreadsheet_frame::drag_row(std::int32_t row, POINT start) {
    if (!m_open || !GetSafeHwnd() || !can_start_row_drag())
        return;
    Frame_row_drag_source source(*this, *m_open->source, row);
    // What the press changed before it became a row drag (a drawing that gave the press up) shows
    // before the row's picture does.
    UpdateWindow();
    // The picture is taken from the sheet as it is drawn now.
    const RECT client = m_table.client();
    const win32::Window_dc screen(m_hWnd);
    const win32::Memory_bitmap picture(screen.get(), std::max<LONG>(client.right, 1),
                                       std::max<LONG>(client.bottom, 1));
    HDC back = picture.dc();
    draw(back);
    const Sheet_rect cell = m_table.cell_rect(m_table.presenter()->state().active_column, row);
    Drag_start_data data{};
    data.start = start;
    data.image_source = back;
    // The picture is the pressed cell; a row dragged by its drawing (no cell of the row was pressed)
    // shows the row across the table.
    const Sheet_rect& pressed = m_table.press_cell();
    data.image_rect = pressed.top == cell.top && pressed.right > pressed.left
                          ? RECT{pressed.left, pressed.top, pressed.right, pressed.bottom}
                          : RECT{client.left, cell.top, client.right, cell.bottom};
    data.source = &source;
    data.right_button = m_table.row_drag_by_right_button();
    // The sheet supplies its own selection where its flags say so; Ctrl or the right button pastes
    // the other way.
    iData_set_spreadsheet* sheet = m_table.get_sheet();
    data.contract.own_selection =
        sheet && (sheet->get_selection_flags() & iData_set_spreadsheet::selection_own) != 0;
    data.contract.alternative_paste = m_table.row_drag_alternative_paste();
    Row_drop_peer_query peers;
    Drag_and_drop_tool tool(m_hWnd, &Drag_object_image::program_image(), &peers);
    tool.run_drag(data);
}

namespace {
// When an object chosen elsewhere (a line of a chart) becomes the activated one, the sheets of the
// thread that list its item move their active row there.
using Sheet_followers =
    kernel::focus::Activation_followers<Spreadsheet_frame, &Spreadsheet_frame::follow_focus>;
} // namespace

void Spreadsheet_frame::follow_focus(qItem* item, Multiselection_container* chooser) {
    Data_set_spreadsheet_presenter_with_sensors* presenter = table_presenter();
    // The sheet that made the choice has its row where it wants it.
    if (presenter == nullptr || !GetSafeHwnd() || presenter->get_selection_container() == chooser)
        return;
    if (presenter->follow_item(item)) {
        Invalidate(FALSE);
        update_bars();
    }
}

// The presenter's refresh steps: the planner sees the sheet as the update context leaves it (its
// scroll, its active row, what it changed) over the rows the window now holds; it chooses the steps,
// queues each step's commands for the frame and, once the context has cleared its update band, ends
// the refresh that hands them over.
class Spreadsheet_frame::Refresh_steps final : public Sheet_refresh_steps {
public:
    explicit Refresh_steps(Spreadsheet_frame& frame) : m_frame(frame) {}
    std::uint32_t get_refresh_steps(Sheet_update_context& context) override {
        m_planner.reset();
        if (!plan(context))
            return Sheet_refresh_steps::get_refresh_steps(context);
        const std::uint32_t steps = m_planner->get_refresh_steps();
        if (steps == 0)
            m_planner.reset();
        return steps;
    }
    void run_refresh_steps(Sheet_update_context& context, std::uint32_t steps) override {
        if (!m_planner && !plan(context))
            return;
        m_planner->run_steps(steps);
        if (m_frame.m_scrolling && (steps & (Sheet_refresh_planner::step_vertical_scroll |
                                             Sheet_refresh_planner::step_horizontal_scroll)))
            m_frame.m_refresh_scrolled = m_frame.m_refresh_scrolled.value_or(0) +
                                         m_planner->layout()[Spreadsheet_layout::row_scroll_delta];
    }
    bool post_refresh(Sheet_update_context&, bool& at_once) override {
        if (!m_planner)
            return false;
        // Handing the commands over may open another refresh: this one's planner is let go first.
        std::optional<Sheet_refresh_planner> planner = std::move(m_planner);
        m_planner.reset();
        at_once = planner->immediate();
        planner->post_refresh();
        return true;
    }

private:
    // Builds the planner over the sheet as the context leaves it; false when no sheet is attached.
    bool plan(Sheet_update_context& context) {
        Spreadsheet_table& table = m_frame.m_table;
        if (!table.is_attached())
            return false;
        using L = Spreadsheet_layout;
        const Spreadsheet_layout& l = context.layout;
        // The context's working copy, with what the table shows set in it.
        Spreadsheet_layout layout;
        layout.copy_from(l);
        table.apply_view_words(layout);
        const Sheet_geometry g = table.geometry();
        std::vector<Sheet_view_row> rows = g.rows();
        const tIndex_data_window* window = context.window;
        const std::int32_t count = static_cast<std::int32_t>(rows.size());
        if (l[L::active_row] < 0 || l[L::active_row] >= count)
            layout[L::active_row] = -1;
        // The window's marks: a row that holds an entry, its selected (16) and active (32) marks as the
        // context found them, and whether its item is selected now.
        for (std::int32_t r = 0; r < count && window && r < window->count(); ++r) {
            const Data_window_row* row = window->get_row(r);
            Sheet_view_row& out = rows[static_cast<std::size_t>(r)];
            out.entry_flags = row && row->is_filled()
                                  ? static_cast<std::uint16_t>(Sheet_view_row::entry_holds_row |
                                                               (row->flags & (Data_window_row::flag_selected |
                                                                              Data_window_row::flag_active)))
                                  : std::uint16_t{0};
            const auto* record = row && row->is_filled() ? row->position.get<Tree_data_item>() : nullptr;
            out.marked = record && (record->flags & Tree_data_item::flag_selected);
        }
        // The moved area reaches the table's last pixels, as a scroll of the frame's own has it.
        cover_table_client(layout, table);
        m_planner.emplace(&m_frame, context.flags, layout, g.columns(), std::move(rows),
                          Spreadsheet_table::himetric_ratio(), Spreadsheet_table::himetric_ratio());
        return true;
    }

    Spreadsheet_frame& m_frame;
    std::optional<Sheet_refresh_planner> m_planner;
};

// The refresh planner's target: a scroll command moves the window's pixels (and what was still waiting
// to be painted with them), a repaint command marks its rectangle to paint.
class Spreadsheet_frame::Pixel_mover final : public User_assistance_interface {
public:
    explicit Pixel_mover(Spreadsheet_frame& frame) : m_frame(frame) {}
    ~Pixel_mover() override {
        if (Update_request_list* list = thread_update_requests())
            (void)list->take(this);
    }
    using User_assistance_interface::update_content;
    long update_content(long, Update_content_commands* commands) override {
        if (!commands || !m_frame.GetSafeHwnd())
            return 0;
        std::vector<std::unique_ptr<Update_content_command>> taken;
        while (std::unique_ptr<Update_content_command> c = commands->take_first())
            taken.push_back(std::move(c));
        m_frame.paint_at_once(taken);
        return 0;
    }

private:
    Spreadsheet_frame& m_frame;
};

const std::vector<Spreadsheet_frame*>& Spreadsheet_frame::frames_of_thread() {
    return Sheet_followers::views();
}

namespace {

// A running cell edit is drawn by the sheet itself: the program's report of its windows shows the
// editor, with its text, and the cell it edits, both where they stand on the screen now.
void report_cell_editors(std::vector<win32::Drawn_control>& out) {
    for (Spreadsheet_frame* frame : Spreadsheet_frame::frames_of_thread()) {
        const HWND hwnd = frame->GetSafeHwnd();
        Spreadsheet_table& table = frame->table();
        if (!hwnd || !IsWindowVisible(hwnd) || !table.is_editing())
            continue;
        const Spreadsheet_ascii_editor_handler::Request& q = table.editor().request();
        const Sheet_rect cell = table.cell_rect(q.column, q.row);
        RECT editor = q.rect;
        RECT at{cell.left, cell.top, cell.right, cell.bottom};
        for (RECT* r : {&editor, &at}) {
            POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
            ClientToScreen(hwnd, &corners[0]);
            ClientToScreen(hwnd, &corners[1]);
            *r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        out.push_back(win32::Drawn_control{hwnd, "SheetCellEditor", 1, editor, table.editor().text()});
        out.push_back(win32::Drawn_control{hwnd, "SheetEditedCell", 2, at, {}});
    }
}

// The icons the shown rows' cells carry: one entry per cell whose column shows icons (or is an icon
// column), numbered by the icon, with the cell's text and where the cell stands on the screen.
void report_cell_icons(std::vector<win32::Drawn_control>& out) {
    for (Spreadsheet_frame* frame : Spreadsheet_frame::frames_of_thread()) {
        const HWND hwnd = frame->GetSafeHwnd();
        Spreadsheet_table& table = frame->table();
        Sheet_paint_source* source = table.source();
        if (!hwnd || !IsWindowVisible(hwnd) || !source)
            continue;
        for (std::int32_t r = 0; r < source->row_count(); ++r) {
            const RECT band = table.row_band(r);
            if (IsRectEmpty(&band))
                continue;
            for (std::int32_t c = 0; c < source->column_count(); ++c) {
                const Column_definition* def = source->column(c);
                if (!def || !def->is_visible() || !(def->show_icon() || def->get_cell_type() == cell_icon))
                    continue;
                const variant icon = Spreadsheet_painter::get_cell_icon(*source, c, r);
                if (icon.IsEmpty() || icon.ToLong() == 0)
                    continue;
                const Sheet_rect cell = table.cell_rect(c, r);
                POINT corners[2] = {{cell.left, cell.top}, {cell.right, cell.bottom}};
                ClientToScreen(hwnd, &corners[0]);
                ClientToScreen(hwnd, &corners[1]);
                out.push_back(
                    win32::Drawn_control{hwnd, "SheetCellIcon", static_cast<int>(icon.ToLong()),
                                         RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                                         source->cell_value(c, r).ToString().str()});
            }
        }
    }
}

} // namespace

Spreadsheet_frame::Spreadsheet_frame(long sensor_group)
    : m_drop_target(std::make_unique<Frame_row_drop_target>(*this)),
      m_source(std::make_unique<Frame_source_client>(*this, sensor_group)) {
    static const bool reporting = [] {
        win32::set_drawn_controls_report([](std::vector<win32::Drawn_control>& out) {
            report_cell_editors(out);
            report_cell_icons(out);
        });
        return true;
    }();
    (void)reporting;
    Sheet_followers::add(this);
    m_animator.set_scroll_bar_ids(Spreadsheet_table::horizontal_bar, Spreadsheet_table::vertical_bar);
    m_table.set_scroll_bar_holder(this);
    m_table.set_spreadsheet_holder(this);
    Spreadsheet_table::Hooks& h = m_table.hooks();
    auto repaint_parts = [this](const std::vector<RECT>& parts) {
        if (Data_set_spreadsheet_presenter_with_sensors* p = table_presenter(); p && p->take_resort())
            resort_later();
        // A scroll shows itself by moving pixels.
        if (!GetSafeHwnd() || m_scrolling)
            return;
        for (const RECT& r : parts)
            InvalidateRect(&r, FALSE);
        update_bars();
    };
    h.invalidate_parts = repaint_parts;
    h.invalidate = [this, repaint_parts] {
        RECT client{};
        if (GetSafeHwnd())
            GetClientRect(&client);
        repaint_parts({client});
    };
    h.message = [](const std::string& text) { AfxMessageBox(text.c_str(), MB_ICONWARNING | MB_OK); };
    h.incremental_search = [this](Spreadsheet_table&, std::int32_t column, char32_t seed) {
        return run_incremental_search(column, seed);
    };
    h.tool_script = [this](Spreadsheet_table&, int what) { run_tool_script(what); };
    h.row_drag = [this](Spreadsheet_table&, std::int32_t row, POINT start) { drag_row(row, start); };
    // The expand-to-level commands ask the user for the level.
    m_ask_level = [this](int& level) {
        Expand_to_level_dialog dialog(GetSafeHwnd() != nullptr ? this : nullptr);
        return dialog.DoModal() == IDOK && dialog.GetLevel(level);
    };
}

std::uint32_t Spreadsheet_frame::show_hint(int delay_ms, int x, int y, const vq_string& text) {
    RECT window{0, 0, 0, 0};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &window);
    vq_string shown = text;
    informer->show_tooltip(hint_tooltip_id, delay_ms, window.left + x, window.top + y, shown);
    // The list makes the tooltip due this long from now.
    return ::GetTickCount() + static_cast<std::uint32_t>(std::max(0, delay_ms));
}

void Spreadsheet_frame::hide_hint() {
    informer->close_tooltip(hint_tooltip_id);
}

Spreadsheet_frame::~Spreadsheet_frame() {
    hide_hint();
    // The drawings' bars go with the frame, before the table that points at them.
    m_table.set_scroll_bar_holder(nullptr);
    m_table.set_spreadsheet_holder(nullptr);
    Sheet_followers::remove(this);
    leave_view_holders(this);
    if (m_hWnd) {
        IVQDragNdrop::unregister_window(m_hWnd);
        Link_tool_client::unregister_window(m_hWnd);
    }
    close();
    m_own_back.release();
    // A request still queued for this frame must not outlive it.
    if (Update_request_list* list = thread_update_requests())
        (void)list->take(this);
}

BOOL Spreadsheet_frame::CreateFrame(CWnd* parent, const RECT& rect, UINT id) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
        return FALSE;
    AttachFrameParts();
    return TRUE;
}

bool Spreadsheet_frame::attach_host_window(HWND host) {
    if (host == nullptr || m_hWnd != nullptr || !::IsWindow(host))
        return false;
    m_hWnd = host;
    // The window was sized before the frame took it: the table learns its area now.
    RECT client{};
    ::GetClientRect(host, &client);
    lay_out(client.right - client.left, client.bottom - client.top);
    AttachFrameParts();
    return true;
}

void Spreadsheet_frame::detach_host_window() {
    if (m_hWnd == nullptr)
        return;
    IVQDragNdrop::unregister_window(m_hWnd);
    Link_tool_client::unregister_window(m_hWnd);
    m_table.graphics_cells().set_window(nullptr);
    m_hWnd = nullptr;
}

void Spreadsheet_frame::AttachFrameParts() {
    // The drawings of graphics cells place what they show on screen (tips) through the frame.
    m_table.graphics_cells().set_window(this);
    IVQDragNdrop::register_window(m_hWnd,
                                  m_owner_drag_drop != nullptr ? m_owner_drag_drop : m_drop_target.get());
    Link_tool_client::register_window(m_hWnd, this);
}

void Spreadsheet_frame::set_owner_drag_drop(IVQDragNdrop* owner) {
    m_owner_drag_drop = owner;
    if (m_hWnd != nullptr)
        IVQDragNdrop::register_window(m_hWnd, owner != nullptr ? owner : m_drop_target.get());
}

IVQDragNdrop& Spreadsheet_frame::row_drop_target() noexcept {
    return *m_drop_target;
}

void Spreadsheet_frame::set_update_target(User_assistance_interface* target) {
    m_update_target = target;
    if (Data_set_spreadsheet_presenter_with_sensors* p = table_presenter())
        p->set_update_target(target);
}

bool Spreadsheet_frame::can_start_row_drag() {
    return m_owner_drag_drop == nullptr || m_owner_drag_drop->CanStartDrag();
}

std::string Spreadsheet_frame::row_drag_expression(IVQDragNdrop::Expression which) const {
    return m_owner_drag_drop != nullptr ? m_owner_drag_drop->drag_expression(which) : std::string();
}

qItem* Spreadsheet_frame::drag_source_item() const {
    return m_owner_drag_drop != nullptr ? m_owner_drag_drop->get_drag_source_item() : nullptr;
}

void Spreadsheet_frame::run_row_drag_script(const std::string& text, qItem* item) {
    if (m_owner_drag_drop != nullptr)
        m_owner_drag_drop->run_drag_script(text, item);
}

bool Spreadsheet_frame::takes_drop_at(POINT client) {
    const Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    const RECT& table = m_table.client();
    if (!p || !m_collection || m_collection->is_all_items() || p->is_clipboard_disabled() ||
        client.x < table.left || client.x >= table.right || client.y < table.top || client.y >= table.bottom)
        return false;
    // Rows land where the sheet's paste destination finds a row: never on a header, a column's edge
    // or below the rows.
    Clipboard_destination_info place;
    place.flags = Clipboard_destination_info::drop_point;
    place.x = client.x;
    place.y = client.y;
    return m_table.find_paste_target(0, place) == 1;
}

std::vector<qItem*> Spreadsheet_frame::rows_to_take(const Row_drag_items& items, POINT client) {
    std::vector<qItem*> out;
    if (!takes_drop_at(client))
        return out;
    for (const Drag_item_record& record : items.records) {
        // Handles are looked up: one that names no live item, or an item of another type, is passed over.
        qItem* item = qItem::from_handle(record.handle);
        if (item && !item->is_deleted() && item->get_type() == m_collection->get_element_type() &&
            m_collection->find_position(item) < 0 && std::find(out.begin(), out.end(), item) == out.end())
            out.push_back(item);
    }
    return out;
}

void Spreadsheet_frame::drop_files(HDROP drop, const std::string& handler, qItem* target_item) {
    const Spreadsheet_table::Dropped_files r = m_table.on_drop_files(drop, handler, target_item);
    // The handler's own error is the user's to see; the other files of the drop ran nonetheless.
    if (!r.error.empty())
        ::MessageBoxA(GetSafeHwnd(), r.error.c_str(), "Dropped files", MB_OK | MB_ICONEXCLAMATION);
}

bool Spreadsheet_frame::can_take_rows(const Row_drag_items& items, POINT client) {
    return !rows_to_take(items, client).empty();
}

bool Spreadsheet_frame::can_take_remote_rows(const std::vector<Drag_item_record>& items, POINT client) {
    if (!takes_drop_at(client))
        return false;
    // The other instance knows the items by the type keys its repository gave: the same repository
    // gives the same keys.
    const std::uint32_t element_type = m_collection->get_element_type()->get_type_code();
    return std::any_of(items.begin(), items.end(),
                       [element_type](const Drag_item_record& r) { return r.type_key == element_type; });
}

bool Spreadsheet_frame::take_remote_rows(const Clipboard_items_info& items, POINT client) {
    if (!takes_drop_at(client))
        return false;
    const qType* type = m_collection->get_element_type();
    std::vector<kernel::handle_t>* to_select = m_items_to_select;
    bool taken = false;
    for (const Clipboard_items_info::Item_values& values : items.values) {
        // Only items of a type of the collection's name; an item that was gone there carries no type.
        if (values.type_name.empty() || values.type_name != type->GetName())
            continue;
        qItem* made = m_collection->CreateNewElement(nullptr);
        if (made == nullptr)
            continue;
        for (const auto& [name, value] : values.properties)
            if (const int no = type->get_property_no(name); no >= 0 && !value.IsEmpty())
                made->set_property(nullptr, no, value);
        taken = true;
        if (to_select != nullptr)
            to_select->push_back(made->get_handle());
    }
    return taken;
}

bool Spreadsheet_frame::take_rows(const Row_drag_items& items, POINT client) {
    bool taken = false;
    // The rows taken are the drop's items to select, when the drop emptied the list for them.
    std::vector<kernel::handle_t>* to_select = m_items_to_select;
    for (qItem* item : rows_to_take(items, client))
        if (m_collection->add_element(nullptr, item)) {
            taken = true;
            if (to_select != nullptr)
                to_select->push_back(item->get_handle());
        }
    // The rows come at the next idle pass, when the sheet reconciles the collection's changes (a
    // renewal then would lose the selection the drop makes).
    return taken;
}

void Spreadsheet_frame::measure_screen_density() {
    if (kernel::screen_dc_pixels_to_himetric_ratio_x() != kernel::unmeasured_screen_ratio)
        return;
    const HWND window = GetSafeHwnd();
    HDC dc = ::GetDC(window);
    if (!dc)
        return;
    // Another view may have measured it while the context was taken.
    if (kernel::screen_dc_pixels_to_himetric_ratio_x() == kernel::unmeasured_screen_ratio) {
        SIZE size{10000, 10000};
        CDC::FromHandle(dc)->DPtoHIMETRIC(&size);
        kernel::setup_screen_density(size.cx, size.cy);
    }
    ::ReleaseDC(window, dc);
}

bool Spreadsheet_frame::open(qCollection* source, const std::string& name) {
    close();
    m_error.clear();
    measure_screen_density();
    if (!source) {
        m_error = "Spreadsheet_frame::open - no collection to show";
        return false;
    }
    if (!name.empty())
        set_knob_parameter_text(name, true);
    else
        m_keep_knob_text = false;
    evaluate_preset_expression();
    const std::string presentation = m_knob_parameter_text;
    if (presentation.empty()) {
        m_error = "Spreadsheet_frame::open - no presentation is named";
        return false;
    }
    register_qarta_projectors();
    const ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_zoom(m_parameters.zoom);
    // The rows come from the collection; the source's value stands beside it.
    contract->set_source_collection(source);
    contract->set_source_value(get_source_value());
    contract->set_presentation_id(m_presentation_id);
    if (m_source_kind != 0)
        contract->set_source_kind(m_source_kind);
    contract->set_knob_parameter_text(vq_string(presentation.c_str()));
    // The knob is handed the item the frame's source reads from with its text.
    if (qItem* target = get_target_item())
        contract->set_knob_parameter_value(static_cast<std::int32_t>(target->get_handle()));
    contract->set_definition_object(source->get_element_type());
    contract->set_action_code_text(vq_string(m_action_code_text.c_str()));
    // The view's margins before any drawing asks for room: the sheet's header and nothing else.
    contract->set_margins(Spreadsheet_table::default_header_depth, 0, 0, 0);
    // The second presentation, whose settings the sheet reads by name, and the contract's second text.
    if (!m_parameters.commands_expression.empty())
        contract->set_presentation_name(vq_string(m_parameters.commands_expression.c_str()));
    contract->set_secondary_text(vq_string(m_parameters.secondary_text.c_str()));
    // The holder's orientation (a sheet in a cell laid downwards) stands over the presentation's.
    if (m_option_word != 0)
        contract->set_option_word(m_option_word);
    contract->set_embedded_byte(m_parameters.embedded ? 1 : 0);
    contract->set_condition_byte(m_parameters.condition_byte ? 1 : 0);
    // In this frame the last right-margin column takes up the width the window gains or loses.
    contract->set_frame_byte(1);
    if (m_parameters.no_scroll_position_saving)
        contract->set_save_scroll_position(false);
    if (m_parameters.force_settings_flag)
        contract->set_settings_flag_override(1);
    if (!m_filter_expression.empty())
        contract->set_condition_expression(vq_string(m_filter_expression.c_str()));
    const RECT frame = m_table.client();
    contract->set_frame_origin(frame.left, frame.top);
    // The drawings' tools show their tooltips as the frame's hint.
    contract->set_action_observer(static_cast<Tool_action_observer*>(this));
    // An embedded sheet (a printed page's) is refreshed as the paging queries refresh it.
    return take_up_contract(contract, source,
                            Sheet_update_context::flag_no_refresh |
                                (m_parameters.embedded ? Sheet_update_context::flag_paging_query : 0u));
}

bool Spreadsheet_frame::take_up_contract(const ipointer<Presentation_contract>& contract, qCollection* source,
                                         std::uint32_t attach_flags) {
    const std::string presentation = contract->get_signature_text().str();
    m_open = std::make_unique<Open_sheet>();
    m_open->contract = contract;
    // A presentation with a collector thread collects on the data-set worker; the sheet shows at once
    // and takes the rows when they come.
    // The table hears of the kernel's changes of the shown items: the collection registers it.
    m_open->contract->set_accumulator_provider(&m_table);
    m_open->resolver = std::make_unique<Presentation_resolver>(m_open->contract.get());
    // Settings are filed for the presentation while its sheet is made: whether it had any is asked first.
    const bool first_showing = m_open->resolver->peek_general_settings() == nullptr;
    iData_set_spreadsheet* sheet = m_open->resolver->get_data_sheet();
    auto* presenter =
        static_cast<Data_set_spreadsheet_presenter_with_sensors*>(m_open->resolver->get_presenter());
    if (!sheet || !presenter || !presenter->column_preset()) {
        m_error = "Spreadsheet_frame::open - the presentation \"" + presentation + "\" gives no sheet";
        close();
        return false;
    }
    presenter->set_data_container(&m_table);
    // The presenter's updates post the sheet's refreshes, with their steps' commands, to this window.
    if (!m_refresh_steps)
        m_refresh_steps = std::make_unique<Refresh_steps>(*this);
    presenter->set_frame(this, m_refresh_steps.get());
    presenter->set_update_target(m_update_target);
    m_open->presenter = presenter;
    if (m_control_state != -1)
        presenter->set_control_state(m_control_state);
    // The table puts the knob into the sheet when it takes up the presentation.
    if (Spreadsheet_manipulator_knob* knob = m_open->resolver->get_knob()) {
        // A knob that keeps the bars of the rows keeps those of the sheet's charts, and measures
        // group rows by their attributes.
        m_table.graphics_cells().set_row_keeper(dynamic_cast<Gantt_row_keeper*>(knob));
        if (auto* user = dynamic_cast<Group_attributes_user*>(knob))
            user->set_group_attributes_source(this);
    }
    // The knob draws into the table's drawings unless the owner withholds them.
    m_open->contract->set_graphics_cells(m_withhold_graphics_cells ? nullptr : &m_table.graphics_cells());
    // The sort callback hands the tools the shown presentation, as the sheet's other tool scripts do.
    presenter->set_script_presentation([this, alive = std::weak_ptr<char>(m_open->alive)] {
        if (alive.expired())
            return kernel::script::Value();
        const auto object = Table_tool_scripts::make_presentation_object(tool_call());
        return object ? kernel::script::Value::from_object(object) : kernel::script::Value();
    });
    // A cell changed by an edit elsewhere or a script: its row is drawn again.
    presenter->set_cell_change_listener([this, presenter](int column, std::int32_t row) {
        // A changed sort key moves its row: the rows are collected again at the next idle moment.
        if (presenter->column_is_sort_key(column)) {
            m_resort = true;
            if (Update_request_list* list = thread_update_requests())
                list->request_content_update(this, Frame_update_batch::code_repaint);
            return;
        }
        const RECT band = m_table.row_band(row);
        if (GetSafeHwnd() && !IsRectEmpty(&band))
            InvalidateRect(&band, FALSE);
        if (Update_request_list* list = thread_update_requests())
            list->request_content_update(this, Frame_update_batch::code_cells_changed);
    });
    m_open->presenter->set_target(source->get_owner());
    m_open->source =
        std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), presenter->column_preset());
    // The groups live in the collected data set, whose index a new collection replaces.
    m_open->source->set_groups(&m_open->groups, m_open->resolver->get_data_set());
    m_open->source->set_grouping_criterions(m_open->resolver->get_gantt_grouping_criterions());
    if (m_multi_select)
        sheet->set_selection_flags(sheet->get_selection_flags() | iData_set_spreadsheet::selection_multi);
    m_collection = source;
    m_presentation = presentation;
    Spreadsheet_table::Presentation_attachment attachment;
    attachment.source = m_open->source.get();
    attachment.presenter = m_open->presenter;
    attachment.can_take_focus = can_take_focus();
    attachment.target = source->get_owner();
    attachment.first_showing = first_showing;
    attachment.has_parameters = true;
    attachment.row_select_action = m_row_select_action;
    attachment.host_data = this;
    attachment.presentation_id = m_presentation_id;
    attachment.tool_call = [this] { return tool_call(); };
    // The frame paints the sheet itself once it is laid out: an opening's first refresh posts no
    // repaint.
    attachment.refresh = attach_flags;
    // The presentation's own updates (a sort, a forced refresh) are queued for this frame, over the
    // room the table has now in sheet units; the layout gives the rectangle its final size.
    const RECT room = m_table.client();
    m_open->contract->set_view_area(
        this, GetSafeHwnd(),
        {0, 0, m_table.to_sheet(room.right - room.left), m_table.to_sheet(room.bottom - room.top)});
    m_attach_result = m_table.attach_presentation(*m_open->contract.get(), *m_open->resolver, attachment);
    // The opened sheet lights what its presentation names at the next idle pass.
    post_update(Frame_update_batch::code_highlight);
    apply_slider_margins();
    Sheet_paint_settings& settings = m_table.settings();
    settings.show_headlines = m_open->resolver->shows_headlines();
    settings.tree_on_headlines = m_open->resolver->shows_tree_on_headlines();
    settings.collected_as_tree = m_open->resolver->is_collected_as_tree();
    settings.bold_summary_lines = m_open->resolver->are_summary_lines_bold();
    Presentation_default_font styles;
    m_open->resolver->get_default_font(styles);
    settings.take_line_styles(styles);
    Data_set_worker_job* job = m_open->resolver->get_running_collection();
    if (job) {
        auto loading = std::make_shared<User_assistance::Data_set_worker_actor_job>(job, loading_refresh);
        job->want_rows_so_far();
        // Without the assistance threads nothing would bring the rows: the sheet waits for them.
        if (!m_animator.take_loading_job(loading, loading_report_ms)) {
            m_animator.take_loading_job(nullptr, 0);
            job->wait_completed();
            presenter->take_collected_rows();
            job = nullptr;
        }
    }
    m_rows_awaited = job != nullptr;
    // The group attributes want the collected grouping: they are set up when the rows are there.
    if (!job)
        set_up_group_attributes();
    lay_out_window();
    // A sheet just opened is the view the user works in, unless it refuses the focus: then it is one
    // of the thread's views without taking the active place.
    if (can_take_focus())
        become_active_view();
    else
        join_view_holders(this);
    return true;
}

bool Spreadsheet_frame::renew_open_contract(std::uint32_t mask, std::uint32_t attach_flags) {
    qCollection* collection = m_collection;
    // The presenter lets go of its contract before the contract is replaced: the renewal's clone is
    // bound to a presenter of its own. The presenter stays alive until the frame has let go of it.
    const ipointer<Data_set_spreadsheet_presenter_with_sensors> presenter(m_open->presenter);
    if (presenter)
        presenter->detach(mask);
    evaluate_preset_expression();
    const std::string presentation = m_knob_parameter_text;
    if (presentation.empty() || !collection) {
        close();
        m_error = "Spreadsheet_frame::renew_contract - no presentation is named";
        return false;
    }
    // The clone drops what the mask names and resolves it again; the rest it shares with the old one.
    const ipointer<Presentation_contract> renewed(m_open->resolver->clone(mask, 0, 0));
    renewed->set_knob_parameter_text(vq_string(presentation.c_str()));
    qItem* target = get_target_item();
    renewed->set_knob_parameter_value(target ? static_cast<std::int32_t>(target->get_handle()) : 0);
    renewed->set_source_value(get_source_value());
    if (m_option_word != 0)
        renewed->set_option_word(m_option_word);
    if (m_parameters.no_scroll_position_saving)
        renewed->set_save_scroll_position(false);
    if (!m_filter_expression.empty())
        renewed->set_condition_expression(vq_string(m_filter_expression.c_str()));
    const RECT frame = m_table.client();
    renewed->set_frame_origin(frame.left, frame.top);
    renewed->set_margins(Spreadsheet_table::default_header_depth, 0, 0, 0);
    close(renewed.get());
    m_error.clear();
    register_qarta_projectors();
    if (!take_up_contract(renewed, collection, attach_flags))
        return false;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return true;
}

void Spreadsheet_frame::set_up_group_attributes() {
    if (!m_open)
        return;
    // Group rows take the presentation's colours where it has a handler for them (the table's tool
    // scripts may have installed it when the presentation was attached), and the knob measures them
    // by their attributes.
    m_open->groups_set_up = true;
    renew_group_attributes();
    // Whatever read the rows has them collected: the sheet shows those.
    if (m_open->presenter)
        m_open->presenter->take_collected_rows();
}

void Spreadsheet_frame::close() {
    close(nullptr);
}

void Spreadsheet_frame::close(Presentation_contract* successor) {
    m_table.graphics_cells().set_row_keeper(nullptr);
    if (Spreadsheet_manipulator_knob* knob =
            m_open && m_open->contract ? m_open->contract->get_knob() : nullptr) {
        if (auto* user = dynamic_cast<Group_attributes_user*>(knob))
            user->set_group_attributes_source(nullptr);
        if (auto* cells = dynamic_cast<Graphics_cells_user*>(knob))
            cells->set_graphics_cells(nullptr);
    }
    m_table.detach();
    m_table.set_contract(nullptr);
    m_collection = nullptr;
    m_presentation.clear();
    m_animator.take_loading_job(nullptr, 0);
    m_rows_awaited = false;
    if (!m_open)
        return;
    // Rows nobody will show are not collected on; a renewal that took the collection over shows them.
    if (Data_set_worker_job* job = m_open->resolver ? m_open->resolver->get_running_collection() : nullptr)
        if (!successor || Presentation_resolver(successor).get_running_collection() != job)
            job->cancel();
    m_table.Tree_data_container::unregister_container();
    if (m_open->contract) {
        m_open->contract->set_accumulator_provider(nullptr);
        // A contract that outlives the sheet queues nothing for a frame that shows it no more.
        if (m_open->contract->get_view_area() == this)
            m_open->contract->set_view_area(nullptr, nullptr, m_open->contract->get_view_rect());
        if (m_open->contract->get_action_observer() == static_cast<Tool_action_observer*>(this))
            m_open->contract->set_action_observer(nullptr);
    }
    if (m_open->presenter) {
        m_open->presenter->set_data_container(nullptr);
        m_open->presenter->set_frame(nullptr, nullptr);
    }
    // A sheet that presents itself had its knob from its maker, and keeps it.
    if (iData_set_spreadsheet* sheet =
            m_open->contract && !m_open->own ? m_open->contract->get_data_sheet() : nullptr)
        if (sheet->get_slot(iData_set_spreadsheet::slot_knob) == m_open->contract->get_knob())
            sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
    // A sheet that outlives the frame's showing of it names the table no more: its refreshes and its
    // column changes reach no frame.
    if (iData_set_spreadsheet* sheet = m_open->contract ? m_open->contract->get_data_sheet() : nullptr)
        if (sheet_viewer(sheet) == static_cast<Spreadsheet_table_interface*>(&m_table))
            sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
    m_open->source.reset();
    m_open->presenter = nullptr;
    m_open->resolver.reset();
    // Only this frame's reference goes: a data set another view still shows keeps its rows.
    m_open.reset();
}

void Spreadsheet_frame::set_multi_select(bool on) {
    m_multi_select = on;
    iData_set_spreadsheet* sheet = m_open ? m_open->resolver->get_data_sheet() : nullptr;
    if (sheet == nullptr)
        return;
    const std::uint32_t flags = sheet->get_selection_flags();
    sheet->set_selection_flags(on ? flags | iData_set_spreadsheet::selection_multi
                                  : flags & ~std::uint32_t{iData_set_spreadsheet::selection_multi});
}

void Spreadsheet_frame::draw(HDC dc) {
    const RECT client = m_table.client();
    m_table.paint(dc, client, client);
}

void Spreadsheet_frame::update_bars() {
    // The frame's own repaint after the rows or columns changed: the window's next paint draws the bars.
    if (!GetSafeHwnd())
        return;
    for (const Scrollbar* b : {&m_vertical, &m_horizontal}) {
        const RECT r = b->get_rect();
        InvalidateRect(&r, FALSE);
    }
}

void Spreadsheet_frame::lay_out_window() {
    if (!GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    lay_out(client.right, client.bottom);
    Invalidate(FALSE);
}

void Spreadsheet_frame::lay_out(int cx, int cy) {
    // The bars at the right and bottom edges, the box where they meet left empty; the table the rest.
    const int t = m_scroll_bars ? Scrollbar::thickness : 0;
    const int right = std::max(cx - t, 0), bottom = std::max(cy - t, 0);
    m_vertical.set_rect(RECT{right, 0, cx, bottom});
    m_horizontal.set_rect(RECT{0, bottom, right, cy});
    // The table takes its rectangle, then is resized to it.
    m_table.set_view_origin(RECT{0, 0, right, bottom});
    m_table.on_view_resized(right, bottom, 0);
    place_drawing_bars();
}

Scrollbar* Spreadsheet_frame::create_scroll_bar(long id, int orientation) {
    m_drawing_bars.push_back(std::make_unique<Scrollbar>(
        this, id, orientation == 1 ? Scrollbar::vertical : Scrollbar::horizontal));
    m_drawing_bars.back()->set_state(m_vertical.get_state());
    return m_drawing_bars.back().get();
}

Scrollbar* Spreadsheet_frame::find_scroll_bar(long id) {
    for (Scrollbar* b : {&m_vertical, &m_horizontal})
        if (b->get_id() == id)
            return b;
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        if (b->get_id() == id)
            return b.get();
    return nullptr;
}

void Spreadsheet_frame::remove_scroll_bar(long id) {
    const auto it = std::find_if(m_drawing_bars.begin(), m_drawing_bars.end(),
                                 [id](const std::unique_ptr<Scrollbar>& b) { return b->get_id() == id; });
    if (it == m_drawing_bars.end())
        return;
    const RECT r = (*it)->get_rect();
    m_drawing_bars.erase(it);
    if (GetSafeHwnd())
        InvalidateRect(&r, FALSE);
}

void Spreadsheet_frame::place_drawing_bars() {
    // Each bar keeps its strip at the right or bottom edge and runs along the stretch the table gives
    // it: a drawing's bar beside its drawing, the frame's own bars beside the sheet less the drawings
    // of the margin columns.
    const RECT table = m_table.client();
    const RECT right = m_vertical.get_rect(), bottom = m_horizontal.get_rect();
    const auto place = [&](Scrollbar& bar) {
        RECT a = table;
        m_table.get_scroll_bar_area(a, bar.get_id());
        if (bar.orientation() == Scrollbar::vertical) {
            const LONG top = std::clamp(a.top, table.top, table.bottom);
            bar.set_rect(RECT{right.left, top, right.right, std::clamp(a.bottom, top, table.bottom)});
        } else {
            const LONG left = std::clamp(a.left, table.left, table.right);
            bar.set_rect(RECT{left, bottom.top, std::clamp(a.right, left, table.right), bottom.bottom});
        }
    };
    place(m_vertical);
    place(m_horizontal);
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        place(*b);
}

void Spreadsheet_frame::end_scroll(long nId) {
    m_table.note_scroll_position(static_cast<int>(nId));
    InvalidateScrollbar(nId);
}

long Spreadsheet_frame::GetScrollPosition(long nId) {
    return m_table.get_scroll_position(static_cast<int>(nId));
}

long Spreadsheet_frame::GetScrollPage(long nId) {
    return m_table.is_attached() ? m_table.get_scroll_page(static_cast<int>(nId)) : 10000;
}

void Spreadsheet_frame::scroll_by(long id, long value) {
    if (id != m_vertical.get_id() && id != m_horizontal.get_id())
        return;
    const Scrollbar& bar = id == m_vertical.get_id() ? m_vertical : m_horizontal;
    m_animator.scroll_by(0, bar.orientation(), value, 0);
}

int Spreadsheet_frame::get_autoscroll_status(POINT client) {
    m_hit_scroll_bar_id = 0;
    if (!m_open)
        return 0;
    // The edges of each shown bar's area, in the bars' order: the first edge the point is near decides.
    // A top or bottom edge toward which its bar has nothing left to scroll answers 0.
    const auto near = [](LONG distance) { return distance >= 0 && distance < Scrollbar::autoscroll_margin; };
    std::optional<int> status;
    const auto test = [&](const Scrollbar& b) {
        if (status || !b.is_visible())
            return;
        RECT area;
        GetScrollbarFrame(area, b.get_id());
        const long position = GetScrollPosition(b.get_id());
        const bool vertical = b.orientation() == Scrollbar::vertical;
        const bool can_go_back = !vertical || position > 0;
        const bool can_go_on = !vertical || position + GetScrollPage(b.get_id()) < 10000;
        const LONG to_start = vertical ? client.y - area.top : client.x - area.left;
        const LONG to_end = vertical ? area.bottom - client.y : area.right - client.x;
        if (near(to_start)) {
            m_hit_scroll_bar_id = b.get_id();
            status = can_go_back ? (vertical ? Scrollbar::scroll_up : Scrollbar::scroll_left)
                                 : Scrollbar::scroll_none;
        } else if (near(to_end)) {
            if (can_go_on)
                m_hit_scroll_bar_id = b.get_id();
            status = can_go_on ? (vertical ? Scrollbar::scroll_down : Scrollbar::scroll_right)
                               : Scrollbar::scroll_none;
        }
    };
    test(m_vertical);
    test(m_horizontal);
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        test(*b);
    return status.value_or(Scrollbar::scroll_none);
}

int Spreadsheet_frame::get_autoscroll_zone(long x, long y) {
    return get_autoscroll_status(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
}

void Spreadsheet_frame::autoscroll_by(const int& zone, long amount) {
    if (m_hit_scroll_bar_id == 0 || zone == Scrollbar::scroll_none)
        return;
    // The amount is in sheet units; a step too short for a pixel still moves one.
    std::int32_t pixels = m_table.to_pixels(static_cast<std::int32_t>(amount));
    if (pixels == 0 && amount != 0)
        pixels = amount < 0 ? -1 : 1;
    Scroll(m_hit_scroll_bar_id, scroll_mode::relative, pixels);
    // The run dispatches nothing: the rows scrolled are drawn before the next step.
    if (GetSafeHwnd())
        UpdateWindow();
}

void Spreadsheet_frame::do_single_animated_scroll(int status, int step) {
    if (m_hit_scroll_bar_id == 0 || status == Scrollbar::scroll_none)
        return;
    const bool back = status == Scrollbar::scroll_up || status == Scrollbar::scroll_left;
    Scroll(m_hit_scroll_bar_id, scroll_mode::relative, (back ? -line_px : line_px) * step);
    // The sheet notes where it stands now: a refresh the drag makes keeps the rows there.
    end_scroll(m_hit_scroll_bar_id);
    if (GetSafeHwnd())
        UpdateWindow();
}

long Spreadsheet_frame::Scroll(long nId, long nMode, long nAmount) {
    const int bar = static_cast<int>(nId);
    if (nMode == scroll_mode::animated) {
        scroll_by(nId, nAmount);
        return 0;
    }
    if (find_scroll_bar(nId) == nullptr)
        return 0;
    // The bars and the table are drawn again once the scroll is over.
    request_full_repaint();
    // A drawing's bar moves the drawings, which repaint themselves; its thumb follows.
    if (nId != m_vertical.get_id() && nId != m_horizontal.get_id()) {
        m_table.scroll_bar(bar, static_cast<int>(nMode), static_cast<std::int32_t>(nAmount));
        InvalidateScrollbar(nId);
        return 0;
    }
    const long before = GetScrollPosition(nId);
    // Where the rows stand: the first row's place and how far it is scrolled up.
    const auto rows_at = [this] {
        Sheet_table_presenter* p = m_table.presenter();
        return p ? std::pair<std::int32_t, std::int32_t>(p->row_bar_position(), p->state().row_scroll)
                 : std::pair<std::int32_t, std::int32_t>(0, 0);
    };
    const auto rows_before = rows_at();
    const std::int32_t columns_before = m_table.column_scroll();
    const bool vertical = m_table.bar_scrolls_rows(bar);
    std::vector<Spreadsheet_table::Row_place> places_before;
    if (vertical && GetSafeHwnd())
        places_before = m_table.row_places();
    m_scrolling = true;
    m_refresh_scrolled.reset();
    m_table.scroll_bar(bar, static_cast<int>(nMode), static_cast<std::int32_t>(nAmount));
    // The bars ask in ten-thousandths; a step too small to show still moves a line that way.
    if (nMode == scroll_mode::absolute && nAmount != before && GetScrollPosition(nId) == before)
        m_table.scroll_bar(bar, scroll_mode::relative, nAmount > before ? line_px : -line_px);
    m_scrolling = false;
    const std::optional<std::int32_t> refresh_scrolled = std::exchange(m_refresh_scrolled, std::nullopt);
    if (GetSafeHwnd()) {
        if (refresh_scrolled) {
            // The presenter's refresh moved the pixels already. Unless the rows the sheet showed moved
            // by just that much, what was moved is not what is shown: the sheet is painted afresh.
            const std::optional<std::int32_t> moved =
                vertical ? m_table.rows_moved_since(places_before) : std::nullopt;
            if (!moved || *moved != *refresh_scrolled || m_table.is_editing() || m_resort ||
                m_table.column_scroll() != columns_before)
                Invalidate(FALSE);
            else
                m_settle_due = SetTimer(settle_timer, settle_ms) != 0;
        } else if (!move_pixels(bar, places_before, columns_before)) {
            Invalidate(FALSE);
        }
        update_bars();
    }
    // A relative scroll that moved nothing ran into the end: the whole amount is left over.
    if (nMode == scroll_mode::relative && nAmount != 0) {
        const auto rows_after = rows_at();
        const bool moved = vertical ? (rows_after != rows_before || GetScrollPosition(nId) != before)
                                    : m_table.column_scroll() != columns_before;
        if (!moved)
            return nAmount;
    }
    return 0;
}

void Spreadsheet_frame::widen_to_rows(RECT& r) const {
    // A row half moved and half painted may have its halves a pixel apart: a strip that cuts a row
    // takes the whole row.
    const Sheet_geometry g = m_table.geometry();
    if (g.is_transposed())
        return;
    for (std::int32_t i = 0; i < g.row_count(); ++i) {
        const LONG top = g.to_device(0, g.row_start(i)).y;
        const LONG bottom = g.to_device(0, g.row_start(i) + g.row_height(i)).y;
        if (top < r.top && r.top < bottom)
            r.top = top;
        if (top < r.bottom && r.bottom < bottom)
            r.bottom = bottom;
    }
}

bool Spreadsheet_frame::move_pixels(int bar, const std::vector<Spreadsheet_table::Row_place>& rows_before,
                                    std::int32_t columns_before) {
    if (!m_table.is_attached() || m_table.is_editing())
        return false;
    Spreadsheet_layout layout = m_table.layout();
    // Turned or mirrored sheets, and a resort waiting for the next idle pass, are painted afresh.
    using L = Spreadsheet_layout;
    if (layout.kind() != 2 || m_resort)
        return false;
    if (bar == Spreadsheet_table::vertical_bar) {
        const std::optional<std::int32_t> moved = m_table.rows_moved_since(rows_before);
        if (!moved)
            return false;
        layout[L::row_scroll_delta] = *moved;
    } else {
        layout[L::column_scroll_delta] = m_table.column_scroll() - columns_before;
    }
    if (layout[L::row_scroll_delta] == 0 && layout[L::column_scroll_delta] == 0)
        return true;
    cover_table_client(layout, m_table);
    if (!m_pixel_mover)
        m_pixel_mover = std::make_unique<Pixel_mover>(*this);
    Sheet_geometry g = m_table.geometry();
    Sheet_refresh_planner planner(m_pixel_mover.get(), 0, layout, g.columns(), g.rows(),
                                  Spreadsheet_table::himetric_ratio(), Spreadsheet_table::himetric_ratio());
    planner.run_steps(planner.get_refresh_steps());
    planner.post_refresh();
    // Rows are placed in sheet units: after moving by whole pixels one may stand a pixel off where it
    // would be drawn now. The sheet is drawn afresh once the scrolling rests.
    m_settle_due = SetTimer(settle_timer, settle_ms) != 0;
    return true;
}

Scrollbar* Spreadsheet_frame::ScrollbarAtScreenPoint(POINT screen) {
    if (!GetSafeHwnd() || !m_scroll_bars)
        return nullptr;
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    return bar_at(client);
}

void Spreadsheet_frame::SetScrollbarsState(std::uint8_t level, bool redraw) {
    const bool changed = m_vertical.get_state() != level || m_horizontal.get_state() != level;
    m_vertical.set_state(level);
    m_horizontal.set_state(level);
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        b->set_state(level);
    // Unchanged, the bars show the level already; while a scroll runs, its steps draw them.
    if (changed && redraw)
        InvalidateScrollbars();
}

void Spreadsheet_frame::InvalidateScrollbars() {
    InvalidateScrollbar(m_vertical.get_id());
    InvalidateScrollbar(m_horizontal.get_id());
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        InvalidateScrollbar(b->get_id());
}

void Spreadsheet_frame::RedrawScrollbar(long nId, bool bNow) {
    InvalidateScrollbar(nId);
    if (!bNow || !GetSafeHwnd() || !find_scroll_bar(nId))
        return;
    // Drawn now: the frame's queued request is carried out before the call returns.
    if (Update_request_list* list = thread_update_requests())
        if (std::unique_ptr<Update_content_commands> entry = list->take(this))
            (void)update_content(0, entry.get());
}

void Spreadsheet_frame::GetScrollbarFrame(RECT& rect, long nId) {
    rect = m_table.client();
    m_table.get_scroll_bar_area(rect, nId);
}

void Spreadsheet_frame::InvalidateScrollbar(long nId) {
    // A frame without its window has no bar on screen.
    const Scrollbar* bar = GetSafeHwnd() ? find_scroll_bar(nId) : nullptr;
    if (!bar)
        return;
    // Asked while the window paints (a drawing placed by the paint moves its bar): the window's next
    // paint draws the bar, which the running one may not reach.
    Update_request_list* list = thread_update_requests();
    if (m_painting || !list) {
        const RECT r = bar->get_rect();
        InvalidateRect(&r, FALSE);
        return;
    }
    auto entry = std::make_unique<Update_content_commands>(this);
    entry->add_command(std::make_unique<Bar_repaint_command>(nId));
    list->merge_into(std::move(entry));
    list->wake();
    // The bar repaints come with the frame's repaint, which draws them.
    list->request_content_update(this, Frame_update_batch::code_repaint);
}

void Spreadsheet_frame::request_full_repaint() {
    Update_request_list* list = thread_update_requests();
    if (!list)
        return;
    const auto merge_bar = [&](const Scrollbar& b) {
        auto entry = std::make_unique<Update_content_commands>(this);
        entry->add_command(std::make_unique<Bar_repaint_command>(b.get_id()));
        list->merge_into(std::move(entry));
    };
    merge_bar(m_vertical);
    merge_bar(m_horizontal);
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        merge_bar(*b);
    // Queued only: the next wake of the list hands them over.
    list->post(Frame_update_batch::code_repaint, this);
}

Scrollbar* Spreadsheet_frame::bar_at(POINT client) {
    const auto under = [client](const Scrollbar& b) {
        const RECT r = b.get_rect();
        return b.is_visible() && client.x >= r.left && client.x < r.right && client.y >= r.top &&
               client.y < r.bottom;
    };
    // A drawing's bar lies over the frame's own while its drawing has something to scroll.
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        if (b->IsEnabled() && under(*b))
            return b.get();
    for (Scrollbar* b : {&m_vertical, &m_horizontal})
        if (under(*b))
            return b;
    return nullptr;
}

Scrollbar* Spreadsheet_frame::pressed_bar() {
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        if (b->is_pressed())
            return b.get();
    return m_vertical.is_pressed() ? &m_vertical : m_horizontal.is_pressed() ? &m_horizontal : nullptr;
}

namespace {

// The box of the part of `box` that the window's update region covers (empty where it covers none;
// the whole box when the region cannot be read). Asked before painting begins, which validates it.
RECT invalid_part(HWND window, const RECT& box) {
    RECT part = box;
    const win32::Region invalid{CreateRectRgn(0, 0, 0, 0)};
    const win32::Region inside{CreateRectRgnIndirect(&box)};
    if (invalid && inside && GetUpdateRgn(window, invalid.get(), FALSE) != ERROR &&
        CombineRgn(inside.get(), inside.get(), invalid.get(), RGN_AND) != ERROR &&
        GetRgnBox(inside.get(), &part) == NULLREGION)
        SetRectEmpty(&part);
    return part;
}

} // namespace

void Spreadsheet_frame::OnPaint() {
    const bool was_painting = std::exchange(m_painting, true);
    const struct Painted {
        bool& flag;
        bool before;
        ~Painted() { flag = before; }
    } painted{m_painting, was_painting};
    // A sheet's first picture waits a moment for rows the worker has nearly collected: drawn without
    // them, the sheet would be drawn again at once.
    if (m_rows_awaited)
        take_rows_before_first_paint();
    // The bars lie along the right and bottom edges: invalid together, their box is the whole client.
    // The table is painted only where the update region itself meets it, so that a bar's highlight
    // step does not paint every row again.
    const RECT table = m_table.client();
    const RECT table_invalid = invalid_part(m_hWnd, table);
    // The paint's update region, which the table's painter keeps for its passes.
    const win32::Region region{CreateRectRgn(0, 0, 0, 0)};
    if (region)
        GetUpdateRgn(m_hWnd, region.get(), FALSE);
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    RECT update{};
    // Only what needs it: after a scroll that is the strip that came into view.
    if (client.right <= client.left || client.bottom <= client.top ||
        !IntersectRect(&update, &dc.m_ps.rcPaint, &client))
        return;
    // Through a back buffer: the passes never flicker on the screen. It keeps the last picture, so
    // what is not painted now stays as it was (a new buffer is painted over the whole box).
    HDC screen = dc.GetSafeHdc();
    const bool fresh = m_back_buffer->prepare(screen, client.right, client.bottom);
    HDC back = m_back_buffer->dc();
    if (!back)
        return;
    // The buffer's context outlives the paint: it leaves the paint as it came.
    const win32::Saved_dc kept_state(back);
    // A list of the bars' repaints alone leaves the table as it is, but for a part of it that was
    // waiting to be painted: this paint validates the whole window, so that part would never be.
    const std::uint32_t list_flags = get_paint_flags();
    const bool table_due = list_flags == 0 || (list_flags & flag_sheet_in_list) != 0;
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // With a batch's commands the whole window was invalidated for the paint: what was waiting to be
    // painted before is painted, where it was and where the batch's scrolls move it to.
    const RECT waiting =
        m_paint_commands ? moved_by_scrolls(m_paint_pending, *m_paint_commands) : table_invalid;
    RECT table_update{};
    if (IntersectRect(&table_update, &table, &update) && !fresh)
        IntersectRect(&table_update, &table_update, &waiting);
    // What goes to the screen of the table: what is painted, and anywhere in it when a scroll moves its
    // pixels.
    RECT table_shown = table_update;
    if (m_paint_commands && table_due) {
        const RECT reach = commands_reach(*m_paint_commands, table);
        UnionRect(&table_shown, &table_shown, &reach);
    }
    // A batch's repaint: its bar repaints and band moves first, then the table moves its pixels and
    // paints what the refresh named and what was waiting. The back buffer is the paint's device
    // context: the hooks have no buffer behind it to copy from.
    if (m_paint_commands)
        paint_pending_commands(back, nullptr, 0);
    if (!IsRectEmpty(&table_update) || (m_paint_commands && table_due)) {
        if (!IsRectEmpty(&table_update))
            FillRect(back, &table_update, white);
        paint(back, table_update, region.get());
    }
    // The drawings' marks go over the table painted, by a batch's repaint or a plain paint: the rows a
    // plain paint draws (the first picture, an exposure) would otherwise cover them until the next batch.
    if ((m_paint_commands && table_due) || !IsRectEmpty(&table_update))
        draw_graphics_markers(back, nullptr);
    // Right of and below the table: the bars, or white where there are none.
    const RECT right_of{std::max(update.left, table.right), update.top, update.right, update.bottom};
    const RECT below{update.left, std::max(update.top, table.bottom), std::min(update.right, table.right),
                     update.bottom};
    for (const RECT& r : {right_of, below})
        if (r.left < r.right && r.top < r.bottom)
            FillRect(back, &r, white);
    if (m_scroll_bars)
        place_drawing_bars();
    m_vertical.draw(back);
    m_horizontal.draw(back);
    if (m_scroll_bars) {
        // A drawing shown whole has nothing to scroll: the frame's own bar stays in view under it.
        for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
            if (b->IsEnabled())
                b->draw(back);
    }
    RECT corner{table.right, table.bottom, client.right, client.bottom};
    win32::fill_solid(back, corner, GetSysColor(COLOR_BTNFACE));
    // To the screen part by part: the table's box, and the strips right of and below it (a box of
    // them all would be the whole client again, copied out and presented for a bar's step).
    for (const RECT& r : {table_shown, right_of, below})
        if (r.left < r.right && r.top < r.bottom)
            BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, back, r.left, r.top, SRCCOPY);
    // A new picture of the rows goes to the display now: while the assistance's messages keep coming
    // (a renewed sheet's rows arriving by the loading refresh), the message loop would hold it back.
    if (!IsRectEmpty(&table_shown))
        GdiFlush();
}

void Spreadsheet_frame::paint(HDC dc, const RECT& update, HRGN region) {
    m_table.paint(dc, m_table.client(), update, region, m_paint_commands);
}

RECT Spreadsheet_frame::commands_reach(const Update_content_commands& commands, const RECT& table) {
    RECT reach{0, 0, 0, 0};
    for (const Update_content_command* c = commands.first_command(); c; c = c->next) {
        if (c->code() == Sheet_scroll_command::code_value)
            return table;
        if (c->code() == Sheet_repaint_command::code_value) {
            const Sheet_rect& r = static_cast<const Sheet_repaint_command&>(*c).rect;
            const RECT rect{r.left, r.top, r.right, r.bottom};
            UnionRect(&reach, &reach, &rect);
        }
    }
    IntersectRect(&reach, &reach, &table);
    return reach;
}

RECT Spreadsheet_frame::moved_by_scrolls(const RECT& box, const Update_content_commands& commands) {
    RECT out = box;
    for (const Update_content_command* c = commands.first_command(); c && !IsRectEmpty(&box); c = c->next) {
        if (c->code() != Sheet_scroll_command::code_value)
            continue;
        const auto& s = static_cast<const Sheet_scroll_command&>(*c);
        const RECT scroll{s.scroll_rect.left, s.scroll_rect.top, s.scroll_rect.right, s.scroll_rect.bottom};
        const RECT clip{s.clip_rect.left, s.clip_rect.top, s.clip_rect.right, s.clip_rect.bottom};
        RECT moved{};
        if (!IntersectRect(&moved, &out, &scroll))
            continue;
        OffsetRect(&moved, s.dx, s.dy);
        if (IntersectRect(&moved, &moved, &clip))
            UnionRect(&out, &out, &moved);
    }
    return out;
}

bool Spreadsheet_frame::paint_at_once(std::vector<std::unique_ptr<Update_content_command>>& commands) {
    const auto is_sheet_command = [](const Update_content_command& c) {
        return c.code() == Sheet_scroll_command::code_value || c.code() == Sheet_repaint_command::code_value;
    };
    const auto is_frame_command = [](const Update_content_command& c) {
        return c.code() == Bar_repaint_command::code_value ||
               c.code() == Column_band_move_command::command_code;
    };
    bool any = false;
    for (const std::unique_ptr<Update_content_command>& c : commands)
        any = any || is_sheet_command(*c) || is_frame_command(*c);
    if (!any)
        return false;
    // No window, or the window paints already: what it paints is what the commands would ask for.
    if (!GetSafeHwnd() || m_paint_commands || m_painting)
        return true;
    Update_content_commands list(this);
    for (std::unique_ptr<Update_content_command>& c : commands) {
        // A row half moved and half painted may have its halves a pixel apart: a strip that cuts a row
        // takes the whole row.
        if (c->code() == Sheet_repaint_command::code_value) {
            Sheet_rect& r = static_cast<Sheet_repaint_command&>(*c).rect;
            RECT rect{r.left, r.top, r.right, r.bottom};
            widen_to_rows(rect);
            r = Sheet_rect{rect.left, rect.top, rect.right, rect.bottom};
        }
        list.add_command(std::move(c));
    }
    commands.clear();
    add_scroll_bar_repaints(list);
    m_paint_pending = invalid_part(m_hWnd, m_table.client());
    m_paint_commands = &list;
    RECT client;
    GetClientRect(&client);
    InvalidateRect(&client, FALSE);
    UpdateWindow();
    m_paint_commands = nullptr;
    return true;
}

std::uint32_t Spreadsheet_frame::get_paint_flags() const noexcept {
    return m_paint_commands ? m_paint_commands->flags() : 0u;
}

void Spreadsheet_frame::add_scroll_bar_repaints(Update_content_commands& list) {
    if ((list.flags() & flag_bars_in_list) || !m_animator.is_scrolling())
        return;
    for (Scrollbar* b : {&m_vertical, &m_horizontal})
        list.add_command(std::make_unique<Bar_repaint_command>(b->get_id()));
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        list.add_command(std::make_unique<Bar_repaint_command>(b->get_id()));
    // Marked also when there are no bars: the list holds them all.
    list.add_command(std::make_unique<Update_content_command>(flag_bars_in_list | 0x10000000u));
}

void Spreadsheet_frame::draw_scroll_bars(HDC dc, long id) {
    const auto draw = [&](Scrollbar& b) {
        if (b.is_visible() && (id == -1 || b.get_id() == id))
            b.draw(dc);
    };
    draw(m_vertical);
    draw(m_horizontal);
    for (const std::unique_ptr<Scrollbar>& b : m_drawing_bars)
        draw(*b);
}

void Spreadsheet_frame::paint_pending_commands(HDC dc, HDC back, long) {
    if (!m_paint_commands)
        return;
    Update_content_commands& list = *m_paint_commands;
    const Update_content_command* first_kept = nullptr;
    while (list.first_command() && list.first_command() != first_kept) {
        std::unique_ptr<Update_content_command> c = list.take_first();
        const std::uint32_t code = c->code();
        if (code == Bar_repaint_command::code_value) {
            const long id = static_cast<const Bar_repaint_command&>(*c).bar_id;
            if (Scrollbar* bar = find_scroll_bar(id); bar && bar->is_visible()) {
                const RECT r = bar->get_slider_area_rect();
                if (back)
                    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, back, r.left, r.top,
                           SRCCOPY);
                draw_scroll_bars(dc, id);
            }
        } else if (code == Column_band_move_command::command_code) {
            const auto& move = static_cast<const Column_band_move_command&>(*c);
            if (move.moving) {
                win32::fill_solid(dc, move.ahead, move.fill);
                win32::fill_solid(dc, move.behind, move.fill);
            }
            if (back)
                BitBlt(dc, move.position.x, move.position.y, move.header.right - move.header.left,
                       move.header.bottom - move.header.top, back, move.header.left, move.header.top,
                       SRCCOPY);
        } else if ((code & Update_content_commands::flag_mask) != flag_bars_in_list) {
            // The sheet's own, for the table's paint: they keep their order.
            if (!first_kept)
                first_kept = c.get();
            list.add_command(std::move(c));
        }
    }
}

void Spreadsheet_frame::draw_graphics_markers(HDC dc, HDC back) {
    if (!dc || !m_open || !m_open->contract || is_non_screen_device(dc) ||
        !m_open->resolver->evaluate_condition())
        return;
    SIZE size{32, 32};
    HICON icon = icon_manager.GetIconHandleById(marker_icon_id, 32, 32, 32, &size, 0);
    if (!icon)
        return;
    // HIMETRIC at the sheet's zoom, in pixels.
    const int zoom = m_table.sheet_zoom() > 0 ? m_table.sheet_zoom() : 10000;
    const auto pixels = [zoom](std::int32_t himetric) {
        return static_cast<int>(std::int64_t{MulDiv(himetric, zoom, 10000)} * 10000 /
                                Spreadsheet_table::himetric_ratio());
    };
    const int dx = pixels(marker_offset);
    const int dy = pixels(m_open->contract->get_top_slider_inset() + marker_offset);
    const Sheet_graphics_cells& cells = m_table.graphics_cells();
    for (int i = 0; i < cells.count(); ++i) {
        const Graphics_cell_record& record = cells.at(i);
        if (!record.container)
            continue;
        const RECT r = record.container->get_rect();
        // A sheet laid out downwards (kinds 4 and 5) has its drawings turned: the mark goes to their
        // bottom-left corner.
        const bool turned = record.orientation == 4 || record.orientation == 5;
        const POINT at =
            turned ? POINT{r.left + dy, r.bottom - dx - marker_size} : POINT{r.left + dx, r.top + dy};
        if (back)
            BitBlt(dc, at.x, at.y, marker_size, marker_size, back, at.x, at.y, SRCCOPY);
        DrawIconEx(dc, at.x, at.y, icon, marker_size, marker_size, 0, nullptr, DI_NORMAL);
    }
}

void Spreadsheet_frame::apply_slider_margins() {
    if (!m_open || !m_open->contract || !m_scroll_bars)
        return;
    const std::array<std::int32_t, 4>& insets = m_open->contract->get_slider_insets();
    const auto pixels = [](std::int32_t himetric) {
        return static_cast<int>(std::int64_t{himetric} * 10000 / Spreadsheet_table::himetric_ratio());
    };
    m_vertical.set_slider_margins(pixels(insets[1]), pixels(insets[3]));
    m_horizontal.set_slider_margins(pixels(insets[0]), pixels(insets[2]));
}

bool Spreadsheet_frame::Back_buffer::prepare(HDC compatible, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (m_valid && m_buffer && m_size.cx == width && m_size.cy == height)
        return false;
    release();
    m_buffer = std::make_unique<win32::Memory_bitmap>(compatible, width, height);
    m_valid = m_buffer->dc() != nullptr && m_buffer->bitmap() != nullptr;
    if (!m_valid)
        m_buffer.reset();
    else
        m_size = SIZE{width, height};
    return true;
}

void Spreadsheet_frame::Back_buffer::release() noexcept {
    m_buffer.reset();
    m_size = SIZE{0, 0};
    m_valid = false;
}

BOOL Spreadsheet_frame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Spreadsheet_frame::OnSize(UINT, int cx, int cy) {
    m_own_back.invalidate();
    lay_out(cx, cy);
    Invalidate(FALSE);
}

void Spreadsheet_frame::OnTimer(UINT_PTR id) {
    if (id == settle_timer) {
        KillTimer(settle_timer);
        m_settle_due = false;
        const RECT table = m_table.client();
        InvalidateRect(&table, FALSE);
        return;
    }
    // Any other timer is the table's, which keeps none of its own.
    (void)Spreadsheet_table::on_timer(id);
}

void Spreadsheet_frame::OnKeyDown(UINT nChar, UINT, UINT) {
    m_animator.handle_message(WM_KEYDOWN, nChar, 0, GetTickCount(), POINT{0, 0});
    // The menu key opens the current cell's menu, as the right button does on it.
    if (nChar == VK_APPS && m_open && m_table.presenter() && !m_table.is_editing()) {
        const Sheet_table_presenter::State s = m_table.presenter()->state();
        if (s.active_row >= 0) {
            const Sheet_rect cell = m_table.cell_rect(s.active_column, s.active_row);
            const POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
            m_table.presenter()->select_for_context(s.active_column, s.active_row);
            context_menu(at);
            return;
        }
    }
    // A sheet that presents itself inserts an entry on the Insert key, outside an edit.
    if (nChar == VK_INSERT && m_open && m_open->own && m_table.presenter() && !m_table.is_editing() &&
        m_table.presenter()->insert_row(0x41000000u))
        return;
    to_table([&](Spreadsheet_table& table) { table.on_key_down(nChar, sheet_key_state_now()); });
}

void Spreadsheet_frame::on_sys_key_down() noexcept {
    Ascii_editor_delayed_runner::instance().cancel();
}

void Spreadsheet_frame::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    on_sys_key_down();
    CWnd::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void Spreadsheet_frame::OnChar(UINT nChar, UINT, UINT) {
    to_table([&](Spreadsheet_table& table) {
        table.on_char(static_cast<char32_t>(nChar), sheet_key_state_now());
    });
}

void Spreadsheet_frame::OnLButtonDown(UINT nFlags, CPoint point) {
    m_animator.handle_message(WM_LBUTTONDOWN, nFlags, 0, GetTickCount(), POINT{point.x, point.y});
    if (can_take_focus())
        SetFocus();
    SetCapture();
    const POINT at{point.x, point.y};
    if (Scrollbar* bar = bar_at(at)) {
        // While an animated scroll still moves its rows, a press on a bar waits for it to come to rest.
        if (m_animator.is_scrolling() && m_animator.is_mover_busy())
            return;
        bar->OnLButtonDown(nFlags, at.x, at.y);
        return;
    }
    to_table([&](Spreadsheet_table& table) { table.on_left_button_down(at, sheet_key_state_now(), this); });
}

void Spreadsheet_frame::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) {
        m_releasing_capture = true;
        ReleaseCapture();
        m_releasing_capture = false;
    }
    if (Scrollbar* bar = pressed_bar()) {
        bar->OnLButtonUp(nFlags, point.x, point.y);
        return;
    }
    m_table.on_left_button_up(POINT{point.x, point.y});
}

void Spreadsheet_frame::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // On a bar the second press of a double click scrolls again.
    if (bar_at(POINT{point.x, point.y})) {
        OnLButtonDown(nFlags, point);
        return;
    }
    to_table([&](Spreadsheet_table& table) {
        table.on_left_double_click(POINT{point.x, point.y}, sheet_key_state_now());
    });
}

void Spreadsheet_frame::OnRButtonDown(UINT nFlags, CPoint point) {
    m_animator.handle_message(WM_RBUTTONDOWN, nFlags, 0, GetTickCount(), POINT{point.x, point.y});
    if (can_take_focus())
        SetFocus();
    if (!m_table.on_right_button_down(POINT{point.x, point.y}))
        context_menu(POINT{point.x, point.y});
}

std::uint32_t Spreadsheet_frame::menu_area(const Sheet_hit& hit, int frozen, int right_first) {
    using M = Sheet_context_menu;
    using G = Sheet_geometry;
    const bool in_frozen = hit.column >= 0 && hit.column < frozen;
    const bool in_margin = right_first >= 0 && hit.column >= right_first;
    if (hit.code & sheet_hit_header) {
        if (in_frozen)
            return M::area_header_left_frozen;
        return in_margin ? M::area_header_right_frozen : M::area_header_left;
    }
    if (!is_body_cell_hit(hit.code) || hit.beyond_rows || hit.column < 0)
        return 0;
    const std::uint32_t zone = in_frozen ? G::zone_frozen : in_margin ? G::zone_margin : G::zone_scrolling;
    return std::uint32_t{G::band_rows} | zone;
}

namespace {

Spreadsheet_frame::Created_item_placer created_item_placer = nullptr;

// The entries of a popup menu, submenus between their begin and end.
void menu_entries(HMENU menu, std::vector<Sheet_menu_entry>& out) {
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.push_back({Sheet_menu_entry::separator, {}, 0});
            continue;
        }
        char text[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            out.push_back({Sheet_menu_entry::submenu_begin, text, 0});
            menu_entries(sub, out);
            out.push_back({Sheet_menu_entry::submenu_end, {}, 0});
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
            out.push_back({Sheet_menu_entry::item, text, static_cast<int>(id)});
    }
}

} // namespace

void Spreadsheet_frame::set_created_item_placer(Created_item_placer placer) noexcept {
    created_item_placer = placer;
}

Spreadsheet_frame::Created_item_placer Spreadsheet_frame::get_created_item_placer() noexcept {
    return created_item_placer;
}

bool Spreadsheet_frame::run_item_command(int id) {
    const User_operation_info* operation =
        m_item_commands ? m_item_commands->GetOperation(static_cast<UINT>(id)) : nullptr;
    return operation != nullptr && Sheet_operation_context(*this).run_user_operation(*operation, 0);
}

bool Spreadsheet_frame::owns_item_command(unsigned id) const {
    return m_item_commands && m_item_commands->IsCommand(id);
}

bool Spreadsheet_frame::gantt_extension() const {
    return m_open && m_open->resolver && m_open->resolver->get_extension_class().str() == "VorelGantt";
}

bool Spreadsheet_frame::is_gantt_presentation() const {
    return User_interface_settings::instance().vorel_only_setting() && gantt_extension();
}

Sheet_context_menu::Request Spreadsheet_frame::menu_request(const Sheet_hit& hit) const {
    Sheet_context_menu::Request r;
    r.column = hit.column;
    // While a column editor's loop runs, the header menu offers no column locking and no copying.
    r.editor_loop = g_column_editor_loops != 0;
    const Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    const Column_preset_definition* preset = p ? p->column_preset() : nullptr;
    r.area = menu_area(hit, preset ? preset->get_frozen_columns() : 0,
                       preset ? preset->get_right_margin_first() : -1);
    r.copy_paste_disabled = p && p->is_clipboard_disabled();
    r.fill_mode = p && p->in_fill_mode();
    if (p) {
        const auto& switches = p->switches();
        r.new_row = !switches.disable_f3 && !switches.source_is_collector;
        r.delete_row = !switches.disable_delete && !switches.source_is_collector && hit.row >= 0 &&
                       p->item_at(hit.row) != nullptr;
    }
    r.gantt = is_gantt_presentation();
    r.locked = m_open && m_open->resolver && m_open->resolver->is_context_menu_locked();
    r.no_item_commands = (m_menu_style & menu_no_item_commands) != 0;
    r.selection_mode = (m_menu_style & menu_selection_mode) != 0;
    r.show_properties = User_interface_settings::instance().show_menu_properties_item();
    // A group row gives no item of its own (bit 3 of its entry's flags).
    if (const tIndex_entry* selected = get_selected_entry())
        if (const auto* entry = selected->get<Tree_data_item>())
            r.group_row_selected = (entry->flags & 0x8) != 0;
    // A Gantt sheet's row offers its item's commands (and those of the sheet's item).
    qItem* row_item = p && hit.row >= 0 ? p->item_at(hit.row) : nullptr;
    CRureVevDoc* document = Document_host::get() ? Document_host::get()->first_project_document() : nullptr;
    const Column_definition* column = preset && hit.column >= 0 ? preset->get_column(hit.column) : nullptr;
    // The owner's server adds its commands for the selected item, unless the sheet is in selection mode
    // or the press is over a drawing.
    qItem* selected = r.selection_mode || hit.code == sheet_hit_graphics ? nullptr : get_selected_item();
    const bool owner_commands = static_cast<bool>(m_owner_menu_commands);
    if (owner_commands || (document && p && ((row_item && gantt_extension()) || column))) {
        qItem* context = p ? p->operation_context() : nullptr;
        const bool row_commands = row_item && gantt_extension();
        r.add_item_commands = [this, row_item, row_commands, column, context, document, selected,
                               owner_commands](std::vector<Sheet_menu_entry>& m, int expression) {
            if (expression == 0 && owner_commands) {
                HMENU popup = ::CreatePopupMenu();
                m_owner_menu_commands(popup, selected, get_source_type());
                menu_entries(popup, m);
                ::DestroyMenu(popup);
            }
            if (!document)
                return;
            // A header (expression 60) or a group row (62) offers the commands of the item its
            // column's expression names; the row's own item otherwise.
            qItem* item = expression != 0 ? column_expression_item(column, expression)
                                          : (row_commands ? row_item : nullptr);
            if (!item)
                return;
            if (expression != 0) {
                // That item becomes the focused one, so the commands and the views follow it.
                focus_activator.clear_selection(nullptr);
                focus_activator.set_focus(item, nullptr, uiFocus_activator::focus_activate);
                focus_activator.postpone_activation();
            }
            if (!m_item_commands)
                m_item_commands = std::make_unique<Operation_menu>();
            HMENU popup = ::CreatePopupMenu();
            if (m_item_commands->Fill(popup, document, item, context) > 0)
                menu_entries(popup, m);
            ::DestroyMenu(popup);
        };
    }
    return r;
}

qItem* Spreadsheet_frame::column_expression_item(const Column_definition* column, int expression) const {
    if (!column || !m_open || !m_open->source)
        return nullptr;
    const std::string text = column->get_expression_def(0, expression).str();
    // The presentation's item: the one the source gives, else the owner of the rows shown.
    qItem* self = const_cast<Spreadsheet_frame*>(this)->get_target_item();
    if (!self && m_collection)
        self = m_collection->get_owner();
    variant value;
    if (text.empty() || !self || !m_open->source->evaluate_ui_for(text, self->get_handle(), value))
        return nullptr;
    // The value is the item, or names it by its handle; a number that names no live item names none.
    qItem* item = value.GetItem();
    if (!item) {
        const long handle = value.ToLong();
        item = handle > 0 ? qItem::from_handle(static_cast<kernel::handle_t>(handle)) : nullptr;
    }
    return item && !item->is_deleted() ? item : nullptr;
}

int Spreadsheet_frame::track_context_menu(POINT client, POINT screen, HWND owner) {
    if (!m_open)
        return 0;
    // The row the press chose is the focused object at once, so the menu's item commands and the views
    // that follow the focus see it now rather than when its delay has run out.
    focus_activator.flush_pending_focus(1);
    const Sheet_hit hit = m_table.hit_test(client);
    {
        // While the menu is gathered, the operation-context bit of the presentation's menu number is
        // set, so the operations meant for this menu are offered.
        const Operation_context_flags_guard flags(static_cast<int>(menu_context()));
        const Sheet_context_menu::Request request = menu_request(hit);
        m_last_menu = m_menu_owner.build ? m_menu_owner.build(request) : Sheet_context_menu::build(request);
    }
    if (m_last_menu.empty())
        return 0;
    m_menu_column = hit.column;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ReleaseCapture();
    // In the frame's own window the menu is the program's owner-drawn one: the window measures and
    // draws its items. Another owner (a grid holding the sheet in a cell) shows it plain.
    CVQMenu menu(this);
    menu.Attach(Spreadsheet_control_window::make_menu(m_last_menu));
    const bool owner_drawn = owner != nullptr && owner == m_hWnd;
    if (owner_drawn) {
        menu.SetSystemCMItem(1, 1);
        menu_manager.ResetPopupContextMenus();
        menu.CheckMenu(1);
    }
    const struct Tracked {
        CVQMenu*& held;
        ~Tracked() { held = nullptr; }
    } tracked{m_tracked_menu = owner_drawn ? &menu : nullptr};
    constexpr UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD;
    int chosen = 0;
    if (m_menu_tracker)
        chosen = m_menu_tracker(menu.GetSafeHmenu(), screen, owner);
    else if (owner_drawn)
        chosen = menu.TrackPopupMenu(flags, screen.x, screen.y, this);
    else
        chosen = ::TrackPopupMenu(menu.GetSafeHmenu(), flags, screen.x, screen.y, 0, owner, nullptr);
    menu.DestroyMenu();
    return chosen;
}

LRESULT Spreadsheet_frame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_MEASUREITEM || message == WM_DRAWITEM) && m_tracked_menu != nullptr && lParam != 0) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
        if (const auto* type = reinterpret_cast<const UINT*>(lParam); *type == ODT_MENU) {
            if (message == WM_MEASUREITEM)
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
                m_tracked_menu->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            else
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
                m_tracked_menu->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void Spreadsheet_frame::context_menu(POINT client) {
    if (!m_open || !GetSafeHwnd())
        return;
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    // Carried out from the message queue, so a frame closed while its menu was open runs nothing.
    if (const int chosen = track_context_menu(client, screen, m_hWnd); chosen != 0)
        ::PostMessage(m_hWnd, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

BOOL Spreadsheet_frame::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == Spreadsheet_control_window::focus_question)
        return m_hWnd != nullptr && ::GetFocus() == m_hWnd;
    const int id = static_cast<int>(LOWORD(wParam));
    if (m_item_commands && m_item_commands->IsCommand(static_cast<UINT>(id))) {
        run_item_command(id);
        return TRUE;
    }
    if (!Sheet_context_menu::is_menu_command(id))
        return CWnd::OnCommand(wParam, lParam);
    if (m_menu_owner.run)
        m_menu_owner.run(id);
    else
        run_command(id, m_menu_column);
    return TRUE;
}

void Spreadsheet_frame::post_update(std::uint32_t code) {
    request_content_update(this, code);
}

void Spreadsheet_frame::post_column_change(std::uint32_t code) {
    post_update(code);
    // The preset is the presentation's own, changed in place: every sheet showing it lays its columns
    // out anew and paints them whole, or it would keep the old layout where it is not painted again.
    const Data_set_spreadsheet_presenter_with_sensors* own = table_presenter();
    const Column_preset_definition* preset = own ? own->column_preset() : nullptr;
    if (!preset)
        return;
    for (Spreadsheet_frame* frame : frames_of_thread()) {
        const Data_set_spreadsheet_presenter_with_sensors* p = frame->table_presenter();
        if (frame != this && frame->is_open() && p && p->column_preset() == preset)
            request_content_update(frame, Frame_update_batch::code_renew_columns);
    }
}

bool Spreadsheet_frame::lock_columns(int mode, int column) {
    Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    Column_preset_definition* preset = p ? p->column_preset() : nullptr;
    if (!preset || !p->sheet())
        return false;
    using L = Spreadsheet_layout;
    const L layout(p->sheet()->get_layout());
    // The columns' axis: where the first column starts (scrolled columns stand before 0) and where the
    // sheet ends.
    const std::int32_t axis_start = layout[L::column_offset];
    const std::int32_t axis_limit = layout.is_transposed() ? layout[L::client_y] : layout[L::client_x];
    const int count = preset->get_columns_count();
    // The column of the table's current cell keeps its zone when the zone is let go.
    const int current = p->state().active_column;
    constexpr std::uint32_t left = Column_definition::flag_left_margin;
    constexpr std::uint32_t right = Column_definition::flag_right_margin;
    constexpr std::uint32_t hidden_by_freezing = Column_definition::flags_program;
    bool zones_changed = false;
    const auto set_zone = [&](Column_definition& c, std::uint32_t zone, bool on) {
        const std::uint32_t flags = on ? c.get_flags() | zone : c.get_flags() & ~zone;
        zones_changed |= flags != c.get_flags();
        c.set_flags(flags);
    };
    const auto hide = [](Column_definition& c) {
        c.set_visibility(false);
        c.set_flags(c.get_flags() | hidden_by_freezing);
    };
    // Zones a preset keeps as counts only are marked on their columns first: the marks decide below.
    const int frozen = std::min(preset->get_frozen_columns(), count);
    const int right_first = preset->get_right_margin_first();
    for (int i = 0; i < count; ++i) {
        Column_definition& c = *preset->get_column(i);
        if (i < frozen)
            c.set_flags(c.get_flags() | left);
        else if (right_first >= 0 && i >= right_first && i <= preset->get_right_margin_last())
            c.set_flags(c.get_flags() | right);
    }
    const auto show_again = [](Column_definition& c) {
        if ((c.get_flags() & hidden_by_freezing) == 0)
            return;
        c.set_flags(c.get_flags() & ~hidden_by_freezing);
        c.set_visibility(true);
    };
    switch (mode) {
    case lock_left: {
        // The columns up to the clicked one freeze; those scrolled out before the sheet's start hide.
        const int n = std::min(column + 1, count);
        std::int32_t at = axis_start;
        for (int i = 0; i < n; ++i) {
            Column_definition& c = *preset->get_column(i);
            set_zone(c, left, true);
            if (!c.is_visible())
                continue;
            at += c.get_width();
            if (at < 0)
                hide(c);
        }
        break;
    }
    case unlock_left:
        for (int i = 0; i < frozen; ++i) {
            Column_definition& c = *preset->get_column(i);
            show_again(c);
            if (i != current)
                set_zone(c, left, false);
        }
        break;
    case lock_right: {
        // The columns from the clicked one on freeze at the right; those that start past the sheet's
        // end hide.
        if (column < 0)
            return false;
        std::int32_t at = axis_start;
        for (int i = 0; i < count; ++i) {
            Column_definition& c = *preset->get_column(i);
            const std::int32_t begins = at;
            if (c.is_visible())
                at += c.get_width();
            if (i < column)
                continue;
            set_zone(c, right, true);
            if (c.is_visible() && begins > axis_limit)
                hide(c);
        }
        break;
    }
    case unlock_right: {
        for (int i = std::max(right_first, 0); right_first >= 0 && i < count; ++i) {
            Column_definition& c = *preset->get_column(i);
            show_again(c);
            if (i != current)
                set_zone(c, right, false);
        }
        break;
    }
    default:
        return false;
    }
    if (!zones_changed)
        return false;
    preset->reorder_columns(0);
    // The reordering keeps a zone no column is marked for any more: it is let go here.
    int marked_left = 0, marked_right = 0;
    for (int i = 0; i < count; ++i) {
        marked_left += (preset->get_column(i)->get_flags() & left) != 0;
        marked_right += (preset->get_column(i)->get_flags() & right) != 0;
    }
    if (marked_left == 0)
        preset->set_frozen_columns(0);
    if (marked_right == 0)
        preset->set_right_margin_range(-1, -1);
    preset->invalidate_all_font_cache_indexes();
    post_column_change(Frame_update_batch::code_renew_columns);
    return true;
}

bool Spreadsheet_frame::is_earlier_date(const variant& kept, const variant& candidate) {
    if (kept.GetType() != variant::vt_date)
        kept._Throw(50);
    return candidate.ToDate() < kept.GetDate();
}

bool Spreadsheet_frame::find_activity_start(const tIndex_position& entry, vq_date& start) {
    const qType* type = qEngine_resources::instance().get_qtype(std::string_view("ActivityShape"));
    if (!type)
        return false;
    const int symbol = type->get_member_no("StartDate");
    const qMember* member = symbol >= 0 ? type->get_member(symbol) : nullptr;
    if (!member || member->kind != member_property)
        return false;
    const int property = type->get_property_no("StartDate");
    const auto activity_of = [&](const Tree_data_item* e) -> qItem* {
        qItem* item = e ? qItem::from_handle(e->item) : nullptr;
        if (!item || item->is_deleted() || !item->get_type())
            return nullptr;
        return string_collate_compare(item->get_type()->GetName().c_str(), type->GetName().c_str()) == 0
                   ? item
                   : nullptr;
    };
    // The entry's own activity: its start, an empty date when the value is no date.
    if (qItem* own = activity_of(static_cast<const Tree_data_item*>(entry.entry()))) {
        const variant value = own->get_property(property);
        start = value.GetType() == variant::vt_date ? value.GetDate() : vq_date();
        return true;
    }
    // Else the earliest start among the activities of its subtree.
    variant earliest;
    bool found = false;
    Tree_sub_data_iterator walk(entry, nullptr, 255);
    const Tree_data_iterator_entry_protector protector(walk);
    for (const Tree_data_item* e = walk.init(entry); e; e = walk.get_next_valid_entry()) {
        if (e->row_kind != Tree_data_item::row_kind_item && e->row_kind != Tree_data_item::row_kind_group)
            continue;
        qItem* activity = activity_of(e);
        if (!activity)
            continue;
        const variant value = activity->get_property(property);
        if (!found || is_earlier_date(earliest, value))
            earliest = value;
        found = true;
    }
    if (found)
        start = earliest.ToDate();
    return found;
}

bool Spreadsheet_frame::show_activity_start(const tIndex_position& entry) {
    vq_date start;
    if (!find_activity_start(entry, start))
        return false;
    for (int i = 0; i < m_table.get_graphics_cell_count(); ++i) {
        const Graphics_cell_record* record = m_table.get_graphics_cell(i);
        Graphics_container* container = record ? record->container.get() : nullptr;
        const auto* chart =
            container ? dynamic_cast<const CMultiLayerCalcManager*>(container->get_shape_manager()) : nullptr;
        long x = 0, y = 0;
        if (!chart || !record->scroll_bar || !chart->TimeLoc2Logical(start, 0.0, x, y))
            continue;
        // The chart lays its whole time range over the drawing: a start after its end is not shown,
        // one before its start goes to the start.
        CGraphItemArea& area = container->get_area();
        const RECT drawing = area.GetLogDrawingRect();
        if (x > drawing.right)
            continue;
        x = std::max<long>(x, drawing.left);
        const RECT visible = area.Medium2AreaLP(area.GetPhysicalRect());
        if (x >= visible.left && x < visible.right)
            continue;
        // The bar runs over the whole drawing in ten-thousandths of it.
        const LONG width = drawing.right - drawing.left;
        if (width <= 0)
            continue;
        const auto position = static_cast<long>(static_cast<std::int64_t>(x - drawing.left) * 10000 / width);
        Scroll(record->scroll_bar->get_id(), scroll_mode::absolute, position);
    }
    return true;
}

bool Spreadsheet_frame::go_to_activity() {
    Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    iData_set_spreadsheet* sheet = p ? p->sheet() : nullptr;
    if (!sheet || !sheet->get_selected_index_entry().entry())
        return false;
    tIndex_entry entry(false);
    entry = sheet->get_selected_index_entry();
    return show_activity_start(entry);
}

bool Spreadsheet_frame::is_at_column_end(bool backward) {
    Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    if (!p || !p->sheet())
        return false;
    if (p->row_count() == 0)
        return true;
    const Column_preset_definition* preset = p->column_preset();
    const int count = preset ? preset->get_columns_count() : 0;
    // The first and last column a cell can stand in.
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (preset->get_column(i)->is_visible()) {
            if (first < 0)
                first = i;
            last = i;
        }
    const int current = p->state().active_column;
    return backward ? current <= first : current >= last;
}

BOOL Spreadsheet_frame::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && pMsg->hwnd == m_hWnd) {
        // Asked before the key moves the cell. At the end the key is not handed over here: the
        // message goes on and reaches the sheet once, through the dialog's processing.
        if (!is_at_column_end(::GetKeyState(VK_SHIFT) < 0)) {
            OnKeyDown(VK_TAB, 1, 0);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

bool Spreadsheet_frame::run_command(int id, int column) {
    if (id == Sheet_context_menu::cmd_properties) {
        if (!show_properties)
            return false;
        show_properties();
        return true;
    }
    Data_set_spreadsheet_presenter_with_sensors* p = table_presenter();
    if (!p)
        return false;
    if (column < 0)
        column = p->state().active_column;
    using M = Sheet_context_menu;
    using T = Data_set_spreadsheet_presenter_with_sensors::Tree_command;
    auto tree = [&](T command, std::uint32_t code, bool) {
        if (!p->active_set() || p->active_set()->size() == 0)
            return false;
        // The presenter asks for the level where its command needs one.
        p->set_level_prompt([this](variant& level) {
            int levels = 1;
            if (m_ask_level && !m_ask_level(levels))
                return false;
            level.SetLong(levels);
            return true;
        });
        int done = 0;
        switch (command) {
        case T::expand_all:
            done = p->expand_whole_tree();
            break;
        case T::collapse_all:
            done = p->collapse_whole_tree();
            break;
        case T::expand_selection:
            done = p->expand_all();
            break;
        case T::collapse_selection:
            done = p->collapse_all();
            break;
        case T::expand_all_to_level:
            done = p->expand_whole_tree_to_level();
            break;
        case T::expand_selection_to_level:
            done = p->expand_to_level();
            break;
        }
        p->set_level_prompt({});
        if (done == 0)
            return false;
        post_update(code);
        return true;
    };
    switch (id) {
    case M::cmd_reset_to_default:
        post_update(m_open->resolver->get_presentation_name().str().empty()
                        ? Frame_update_batch::code_renew_layout
                        : Frame_update_batch::code_renew_presets);
        return true;
    case M::cmd_freeze_left:
        return lock_columns(lock_left, column);
    case M::cmd_unfreeze_left:
        return lock_columns(unlock_left, column);
    case M::cmd_freeze_right:
        return lock_columns(lock_right, column);
    case M::cmd_unfreeze_right:
        return lock_columns(unlock_right, column);
    case M::cmd_copy_as_text: {
        const std::string text = p->sheet_as_text();
        if (text.empty())
            return false;
        return v_system.set_clipboard_text(vq_string(text));
    }
    case M::cmd_new_row:
    case M::cmd_delete_row: {
        const bool changed = id == M::cmd_new_row ? p->insert_row(0x41000000u) : p->delete_rows(0x51000000u);
        m_table.tell_refusal(true);
        post_update(Frame_update_batch::code_repaint);
        return changed;
    }
    case M::cmd_copy:
        return p->copy();
    case M::cmd_paste:
        if (!p->paste())
            return false;
        post_update(Frame_update_batch::code_repaint);
        return true;
    case M::cmd_expand_all:
        return tree(T::expand_all, Frame_update_batch::code_refresh, false);
    case M::cmd_collapse_all:
        return tree(T::collapse_all, Frame_update_batch::code_refresh_all, false);
    case M::cmd_expand_selection:
        return tree(T::expand_selection, Frame_update_batch::code_refresh, false);
    case M::cmd_collapse_selection:
        return tree(T::collapse_selection, Frame_update_batch::code_refresh_all, false);
    case M::cmd_expand_all_to_level:
        return tree(T::expand_all_to_level, Frame_update_batch::code_refresh_all, true);
    case M::cmd_expand_selection_to_level:
        return tree(T::expand_selection_to_level, Frame_update_batch::code_refresh_all, true);
    case M::cmd_incremental_search:
        return run_incremental_search(column, 0);
    case M::cmd_go_to_activity:
        return go_to_activity();
    case M::cmd_fill:
        if (p->fill_selected_rows() == 0)
            return false;
        post_update(Frame_update_batch::code_repaint);
        return true;
    case M::cmd_settings:
    case M::cmd_edit_columns: {
        Presentation_resolver& resolver = *m_open->resolver;
        Presentation_header* header = resolver.get_presentation_header();
        const int kind = resolver.get_source_kind();
        const Presentation_editing& editing = presentation_editing();
        if (id == M::cmd_settings) {
            const int result = editing.edit_settings ? editing.edit_settings(header, kind) : 0;
            if (result != 1 && result != 2)
                return false;
            post_column_change(result == 2 ? Frame_update_batch::code_renew
                                           : Frame_update_batch::code_renew_columns);
            return true;
        }
        const Source_descriptor* descriptor = resolver.get_source_descriptor();
        // The editor works on the presentation named for the sheet; a sheet opened without a name edits
        // its own (no presentation has the empty name, and the command would do nothing).
        Presentation_header* named = resolver.get_named_presentation();
        Presentation_header* edited = named ? named : header;
        const int result = editing.edit_columns ? editing.edit_columns(resolver.get_contract(), edited,
                                                                       descriptor, kind, header)
                                                : 0;
        // Only a changed data source concerns the frame: the source's instructions, as the edited
        // presentation files them, become the shown presentation's.
        if (result != 2 || !header || !descriptor)
            return false;
        Auto_collector_instructions* found = edited->get_component<Auto_collector_instructions>(
            static_cast<std::uint16_t>(kind & 0xFFFF), *descriptor);
        if (!found)
            return false;
        std::unique_ptr<Auto_collector_instructions> copy = found->flat_copy();
        header->put_component(copy.release());
        post_column_change(Frame_update_batch::code_renew);
        return true;
    }
    case M::cmd_remove_presets:
    case M::cmd_reset_gantt: {
        const bool reset = id == M::cmd_reset_gantt;
        if (AfxMessageBox(reset ? "Do you really want reset default gantt settings?"
                                : "Do you really want remove all presets?",
                          MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        const Presentation_editing& editing = presentation_editing();
        Presentation_header* header = m_open->resolver->get_presentation_header();
        Presentation_resolver& resolver = *m_open->resolver;
        const auto kind = static_cast<std::uint16_t>(resolver.get_source_kind() & 0xFFFF);
        const Source_descriptor* shown_source = resolver.get_source_descriptor();
        const std::optional<Source_descriptor> source =
            shown_source ? std::optional<Source_descriptor>(*shown_source) : std::nullopt;
        // The saved collector instructions for the shown source go by their names, the presentation's
        // own and those of its base repositories.
        const auto remove_saved_instructions = [&](Presentation_header* from) {
            if (!from || !source)
                return;
            std::vector<vq_string> names;
            for (Preset_iterator<Auto_collector_instructions> it(from, kind, *source); it.next();)
                names.push_back(it.get_preset_name());
            for (const vq_string& name : names)
                remove_saved_collector_preset(from, kind, *source, name);
        };
        // Only while the sheet is closed: its contract uses the active instructions.
        const auto remove_active_instructions = [&](Presentation_header* from) {
            if (!from || !source)
                return;
            if (Auto_collector_instructions* active =
                    from->find_current<Auto_collector_instructions>(kind, *source);
                active && remove_active_collector_instructions(from, active) &&
                !(active->flags & Presentation_component::flag_owned))
                delete active;
        };
        if (reset) {
            // The presentation named for the sheet (the sheet's own without a name) goes back to its
            // defaults. The sheet lets go of what goes first, and opens on the defaults.
            Presentation_header* named = resolver.get_named_presentation();
            Presentation_header* target = named ? named : header;
            qCollection* collection = m_collection;
            const std::string presentation = m_presentation;
            close();
            remove_saved_instructions(target);
            remove_active_instructions(target);
            if (editing.reset_defaults)
                editing.reset_defaults(target);
            if (!open(collection, presentation) && m_table.hooks().message)
                m_table.hooks().message(m_error);
            return true;
        }
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        // The columns the sheet shows go with the saved ones only when they are an old grid's, the
        // plain columns of its rows' type, which the sheet builds again.
        const Data_columns_builder columns(Column_preset_definition::presentation_key());
        qType* definition = m_open->contract->get_definition_object();
        const bool drop_columns = columns.is_old_grid_preset_available(
                                      header, definition ? definition : resolver.get_source_type()) ||
                                  columns.is_old_grid_preset_available(header, resolver.get_element_type());
        remove_saved_instructions(header);
        if ((shift && source) || drop_columns) {
            // With Shift the active instructions go too, and an old grid's columns go: the sheet lets
            // go of them first and opens again without them.
            qCollection* collection = m_collection;
            const std::string presentation = m_presentation;
            close();
            if (shift)
                remove_active_instructions(header);
            if (editing.remove_presets)
                editing.remove_presets(header, drop_columns);
            if (!open(collection, presentation)) {
                if (m_table.hooks().message)
                    m_table.hooks().message(m_error);
                return true;
            }
        } else if (editing.remove_presets) {
            editing.remove_presets(header, false);
        }
        // With Shift held the tools set the presentation up again as when it was first shown.
        if (shift)
            Table_tool_scripts::run(Table_tool_scripts::first_setup, tool_call());
        post_update(Frame_update_batch::code_renew_source);
        return true;
    }
    default:
        return false;
    }
}

void Spreadsheet_frame::OnMouseMove(UINT nFlags, CPoint point) {
    POINT screen{point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    // A move repeated at one point passes once; later repeats are no moves (the record is program-wide).
    if (Spreadsheet_control_window::swallow_repeated_mouse_move(screen))
        return;
    if (User_assistance::User_assistance_center::instance())
        m_animator.handle_message(WM_MOUSEMOVE, nFlags, 0, GetTickCount(), screen);
    if (Scrollbar* bar = pressed_bar()) {
        bar->OnMouseMove(nFlags, point.x, point.y);
        return;
    }
    if (m_table.right_drag_pending()) {
        m_table.on_right_button_drag(POINT{point.x, point.y}, (nFlags & MK_RBUTTON) != 0);
        return;
    }
    m_table.on_mouse_move(POINT{point.x, point.y}, (nFlags & MK_LBUTTON) != 0);
    // The program's own cursors come from its resources, the others are the system's.
    const int look = m_table.cursor_at(POINT{point.x, point.y});
    const HINSTANCE from = look == row_selector_cursor ? ::GetModuleHandleA(nullptr) : nullptr;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): cursors are named by their resource numbers
    const HCURSOR cursor = LoadCursor(from, MAKEINTRESOURCE(look));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system's arrow, by its number
    SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
}

BOOL Spreadsheet_frame::OnMouseWheel(UINT nFlags, short zDelta, CPoint point) {
    // Ctrl with the wheel over a drawing is the drawing's (a Gantt column zooms its time); Shift alone
    // turns the drawing's bar, below.
    if (nFlags & MK_CONTROL) {
        POINT client{point.x, point.y};
        if (m_hWnd)
            ::ScreenToClient(m_hWnd, &client);
        if (m_table.on_graphics_wheel(client, nFlags, zDelta))
            return TRUE;
    }
    // With the assistance's animator running, the wheel scrolls smoothly; otherwise at once.
    const User_assistance::User_assistance_center* centre =
        User_assistance::User_assistance_center::instance();
    if (!(nFlags & MK_SHIFT) && centre && centre->animator_running() && m_table.is_attached() &&
        m_animator.handle_message(WM_MOUSEWHEEL, MAKEWPARAM(nFlags, static_cast<WORD>(zDelta)), 0,
                                  GetTickCount(), POINT{point.x, point.y}))
        return TRUE;
    if (nFlags & MK_SHIFT) {
        POINT client{point.x, point.y};
        if (m_hWnd)
            ::ScreenToClient(m_hWnd, &client);
        m_table.on_shift_wheel(client, zDelta);
        return TRUE;
    }
    m_table.scroll_bar(Spreadsheet_table::vertical_bar, 0, -zDelta / 120 * 3 * line_px);
    return TRUE;
}

void Spreadsheet_frame::OnSetFocus(CWnd* pOldWnd) {
    CWnd::OnSetFocus(pOldWnd);
    become_active_view();
    set_focused(true, -1, 0);
}

void Spreadsheet_frame::become_active_view() {
    // The sheet the user works in is the one the thread's scripts reach first.
    join_view_holders(this);
    set_active_view_holder(this);
}

void Spreadsheet_frame::OnKillFocus(CWnd* pNewWnd) {
    CWnd::OnKillFocus(pNewWnd);
    Ascii_editor_delayed_runner::instance().cancel();
    // A sheet that presents itself keeps a typed value when the user goes to another pane or a button.
    const HWND to = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
    if (m_open && m_open->own && m_table.is_editing() && (to == nullptr || !::IsChild(m_hWnd, to)))
        m_table.commit_edit();
    // The focus cell shows without its focus look now.
    set_focused(false, -1, 0);
}

void Spreadsheet_frame::OnCaptureChanged(CWnd* pWnd) {
    // The mouse went to another window (or nowhere) before the button came up: a drawing's drag ends
    // as with Escape. Letting it go at the button's release is the drag's own end.
    if ((pWnd == nullptr || pWnd->GetSafeHwnd() != m_hWnd) && !m_releasing_capture)
        m_table.on_capture_lost();
    CWnd::OnCaptureChanged(pWnd);
}

void Spreadsheet_frame::OnDestroy() {
    IVQDragNdrop::unregister_window(m_hWnd);
    Link_tool_client::unregister_window(m_hWnd);
    if (m_settle_due)
        KillTimer(settle_timer);
    m_settle_due = false;
    close();
    m_own_back.release();
    CWnd::OnDestroy();
}
