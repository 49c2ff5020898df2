#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_graphics_records.h"
#include "knobs_gantt_tools/Gantt_link_tool.h"
#include "knobs_gantt_tools/Gantt_placement.h"
#include "presentation/Data_window.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/item_lock.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace gantt_descriptions {

std::string field_of_template(const char* name) {
    return qEngine_resources::instance().get_templates().GetTemplateField(template_name, name);
}

Data_spreadsheet_vorel_gantt_knob* sheet_of(const Gantt_description_ground& ground) {
    Graphics_container_holder* host = ground.host();
    auto* knob = host ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(host->get_row_keeper()) : nullptr;
    return knob && knob->presenter() ? knob : nullptr;
}

namespace {

// Runs a script with the item as self; false with the script's error when it fails.
bool run(const std::string& text, qItem* self, std::string& error) {
    if (text.empty())
        return true;
    try {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, text, kernel::script::Value::from_object(kernel::binding::item_object(self)));
        return true;
    } catch (const basic_exeption& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = e.what(); // a value the script gives of the wrong kind
    }
    return false;
}

std::string field(const char* name) {
    return field_of_template(name);
}

// A field of the descriptions' link template, when a repository has one (empty: none).
std::string link_field(const char* name) {
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    return templates.is_template(link_template_id) ? templates.GetTemplateField(link_template_id, name)
                                                   : std::string();
}

qItem* live(qItem* item) {
    return item && !item->is_deleted() ? item : nullptr;
}

// A new description's place on its activity: standing at `day` (none: where its script left it), or
// pinned by a hit code.
bool place_at(qThread* thread, qItem* d, long pin, vq_date day) {
    return d->SetProperty(thread, "Pin", variant(pin)) &&
           (day.IsNull() || d->SetProperty(thread, "Date", variant(day)));
}

// Makes a description of the activity and sets where it stands; the caller keeps or drops the step.
qItem* make(qThread* thread, qItem* activity, long pin, vq_date day, std::string& error) {
    qCollection* descriptions = activity->get_collection(collection);
    if (!descriptions) {
        error = "The activity takes no descriptions.";
        return nullptr;
    }
    qItem* d = descriptions->CreateNewElement(thread);
    if (!d || !place_at(thread, d, pin, day)) {
        error = "The description could not be made.";
        return nullptr;
    }
    return d;
}

// The template's creation script run with the row's item as self; it gives the new description.
qItem* created_by(const std::string& create, qItem* self, std::string& error) {
    Qarta_vm_commander vm;
    const kernel::script::Value made =
        vm.evaluate_ui(create, kernel::script::Value::from_object(kernel::binding::item_object(self)));
    qItem* d = live(kernel::binding::object_item(made.object()));
    if (!d)
        error = "The creation script gave no description.";
    return d;
}

// What a description's making in a data sheet's rows works with: the sheet's Gantt knob and presenter,
// the rows' active index, their data container and the data window.
struct Description_insert_context {
    Data_spreadsheet_vorel_gantt_knob* knob = nullptr;
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    Tree_data_index_set* active = nullptr;
    Data_container* container = nullptr;
    tIndex_data_window* window = nullptr;
    // The items whose entries this step made.
    std::vector<kernel::handle_t> made;

    explicit Description_insert_context(Data_spreadsheet_vorel_gantt_knob* k)
        : knob(k), presenter(k ? k->presenter() : nullptr) {
        if (presenter) {
            active = presenter->active_set();
            container = presenter->data_container();
            window = presenter->window();
        }
    }
    bool valid() const noexcept { return active && container && window; }
    // Descriptions are made in a data set of plain rows only: one whose first collection is neither a
    // grouping level nor a collection declared of one item type.
    bool plain() const {
        tIndex_guard<Tree_data_item> hold(&Qarta_server::lock_state_of(), &active->lock_record(), 1);
        Subcollection_info info;
        return Data_set_manipulator::get_first_subcollection_info(
                   *active, presenter ? Gantt_placement::rows_source(*presenter) : nullptr, info) &&
               (info.flags & (Subcollection_info::flag_groups | Subcollection_info::flag_items)) == 0;
    }
    // The entry of the data window's row that shows the item (empty: none).
    tIndex_entry row_of(std::uint32_t item) const {
        tIndex_entry e(false);
        for (std::int32_t r = 0; r < window->count(); ++r)
            if (const Data_window_row* w = window->get_row(r);
                w && w->is_filled() && w->item.item == item && w->position.entry()) {
                e = w->position;
                break;
            }
        return e;
    }
    // The entry of a figure's item through the graphics records: the row whose records carry the
    // figure's row stamp, or, for a figure drawn in another's row, the sub-entry of that row whose
    // records carry the figure's own (empty: none).
    tIndex_entry target_of(std::uint32_t item) const {
        const Tree_activity_graphics_info* info = knob ? knob->graphics_info_of_item(item) : nullptr;
        return info ? knob->entry_of_stamps(info->row_stamp, info->stamp) : tIndex_entry(false);
    }
};

// The description's entry among the sheet's rows, made by a script (self: `self`, else the row's
// item) under the row's entry, of kind 4 (a description of the row) or 5 (one linked to a figure of
// it): right after the row's first sub-entry of that kind, or, when it has none, as the first entry of
// a new sub-collection of that kind. The new entry is no new row to be expanded, and the sheet shows
// none for it: the chart draws the row's descriptions. It gets its graphics records, naming the
// row's. The caller holds the active index.
qItem* make_entry(Description_insert_context& c, qThread* thread, const tIndex_entry& row,
                  const std::string& script, qItem* self, std::uint8_t kind, std::string& error) {
    Tree_data_index_set& index = *c.active;
    const int at = row.get_row_number();
    const Tree_data_item* head = at >= 0 ? index.at_row(at) : nullptr;
    qItem* owner = head ? live(qItem::from_handle(head->item)) : nullptr;
    if (!owner)
        return nullptr;
    const std::uint16_t level = head->level;
    const std::uint16_t look = head->flags;
    if (c.knob)
        c.knob->ensure_graphics_records(row);
    int first = -1;
    for (int r = at + 1; first < 0 && r < index.size() && index.at_row(r)->level > level; ++r)
        if (index.at_row(r)->level == level + 1 && index.at_row(r)->row_kind == kind)
            first = r;
    Data_set_manipulator m(thread, c.container, 1);
    m.prepare_containers_stack(100);
    tIndex_entry made(false);
    bool ok = false;
    const int rows_before = index.size();
    if (first >= 0) {
        tIndex_entry after(false);
        index.attach_position_at_row(first, after);
        ok = m.create_and_insert_new_item_from_expression(script, self ? self : owner, index, after, made);
    } else {
        ok = m.create_and_insert_subitem_from_expression(script, self ? self : owner, index, row, kind, made,
                                                         1);
    }
    auto* e = ok ? made.get<Tree_data_item>() : nullptr;
    if (!e) {
        error = m.get_last_error();
        return nullptr;
    }
    e->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_new);
    e->flags2 |= Tree_data_item::flag2_not_shown;
    // The row keeps the look it had: its descriptions are no sub-rows of the sheet's to open or close.
    if (Tree_data_item* owner_row = index.at_row(row.get_row_number()))
        owner_row->flags = look;
    if (c.knob)
        if (Tree_activity_graphics_info* info = c.knob->ensure_graphics_records(made)) {
            const Tree_activity_graphics_info* own = c.knob->graphics_info(row);
            info->row_stamp = own ? own->stamp : 0;
        }
    // An item that had its entry already (a link script's answer) keeps it whatever the step does.
    if (index.size() > rows_before)
        c.made.push_back(e->item);
    return live(qItem::from_handle(e->item));
}

// A step taken back takes its items with it: the entries made for them leave the rows at once, with
// their records, rather than standing for no item until the sheet next scans its changes.
void take_back_entries(Description_insert_context& c, qThread* thread) {
    if (c.made.empty() || !c.valid())
        return;
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(thread), &c.active->lock_record(), 0);
    guard.acquire_mode1();
    Tree_data_index_set& index = *c.active;
    for (const kernel::handle_t item : c.made)
        for (int r = index.size() - 1; r >= 0; --r) {
            const Tree_data_item* e = index.at_row(r);
            if (e->item != item || !Tree_data_item::is_subcollection_kind(e->row_kind))
                continue;
            if (c.knob) {
                tIndex_entry at(false);
                index.attach_position_at_row(r, at);
                c.knob->drop_graphics_records(at);
            }
            index.remove_row(r);
            break;
        }
    c.made.clear();
}

// The script variable "choice" holds an item while a script runs, and gets its value back after.
class Choice_scope {
public:
    explicit Choice_scope(qItem* choice) {
        if (kernel::script::Value* slot = m_vm.get_variable_ptr(Gantt_link_tool::choice_variable))
            m_before = *slot;
        m_vm.set_value(Gantt_link_tool::choice_variable,
                       kernel::script::Value::from_object(kernel::binding::item_object(choice)));
    }
    ~Choice_scope() { m_vm.set_value(Gantt_link_tool::choice_variable, m_before); }
    Choice_scope(const Choice_scope&) = delete;
    Choice_scope& operator=(const Choice_scope&) = delete;

private:
    Qarta_vm_commander m_vm;
    kernel::script::Value m_before;
};

bool finish(qThread* thread, bool ok, std::string* error, const std::string& why) {
    if (ok) {
        thread->commit_transaction(0, 0, 0);
        return true;
    }
    thread->rollback_transaction();
    if (error)
        *error = why;
    return false;
}

} // namespace

qItem* add(qItem* activity, vq_date day, std::string* error, Data_spreadsheet_vorel_gantt_knob* sheet) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !live(activity))
        return nullptr;
    // Descriptions are made by the template's script only: without one, none is made.
    const std::string create = field("Create");
    if (create.empty())
        return nullptr;
    Description_insert_context c(sheet);
    if (sheet && (!c.valid() || !c.plain()))
        return nullptr;
    // What was typed before stays a step of its own; the description is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    std::string why;
    qItem* d = nullptr;
    bool ok = false;
    try {
        if (sheet) {
            // In a data sheet the description is an entry under its row's, the index held meanwhile.
            tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(thread), &c.active->lock_record(),
                                               0);
            guard.acquire_mode1();
            const tIndex_entry row = c.row_of(activity->get_handle());
            d = row.entry()
                    ? make_entry(c, thread, row, create, nullptr, Tree_data_item::row_kind_description, why)
                    : nullptr;
        } else {
            d = created_by(create, activity, why);
        }
        ok = d && place_at(thread, d, 0, day);
    } catch (const basic_exeption& e) {
        why = e.text();
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "The description could not be made.";
    }
    if (finish(thread, ok, error, why))
        return d;
    take_back_entries(c, thread);
    return nullptr;
}

bool move(qItem* description, qItem* activity, long pin, vq_date day, std::string* error,
          const std::string& pin_script, Data_spreadsheet_vorel_gantt_knob* sheet, qItem** moved) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    qCollection* from = live(description) ? description->get_owner_collection() : nullptr;
    if (!thread || !from || !live(activity))
        return false;
    Description_insert_context c(sheet);
    // Let go on a row's ground, the description takes a new entry there: in a data set of plain rows only.
    if (sheet && (!c.valid() || (pin == 0 && !c.plain())))
        return false;
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    std::string why;
    bool ok = false;
    // Where the description stands on its activity: pinned by the hit code, or at the day.
    const auto stand = [&](qItem* d) {
        return d->SetProperty(thread, "Pin", variant(pin)) &&
               (day.IsNull() || d->SetProperty(thread, "Date", variant(day)));
    };
    try {
        // In a data sheet the description taken elsewhere is a new entry: linked (kind 5) under the
        // entry of the bar it is pinned to, found through the graphics records, else the row's own
        // (kind 4) under the row's entry; the index is held meanwhile.
        std::optional<tIndex_guard<Tree_data_item>> guard;
        tIndex_entry row(false);
        if (sheet) {
            guard.emplace(&Qarta_server::lock_state_of(thread), &c.active->lock_record(), 0);
            guard->acquire_mode1();
            row = pin != 0 ? c.target_of(activity->get_handle()) : c.row_of(activity->get_handle());
        }
        const std::uint8_t kind =
            pin != 0 ? Tree_data_item::row_kind_linked_description : Tree_data_item::row_kind_description;
        const auto entry_by = [&](const std::string& script, qItem* self) {
            return row.entry() ? make_entry(c, thread, row, script, self, kind, why) : nullptr;
        };
        // The descriptions' link template may take the move over: its start-link action, then its
        // end-link action with the activity in "choice", which answers the description standing there
        // now (another answer: the same one; in a data sheet the answer is the new entry's, and
        // another fails the move).
        if (const std::string begin = link_field("StartLink"); !begin.empty())
            Gantt_link_tool::run_script(begin, description, nullptr);
        if (const std::string relink = link_field("EndLink"); !relink.empty()) {
            if (sheet) {
                const Choice_scope choice(activity);
                description = entry_by(relink, description);
            } else if (qItem* now = live(Gantt_link_tool::run_script(relink, description, activity))) {
                description = now;
            }
            ok = description && stand(description);
        } else if (from->get_owner() == activity) {
            // The same activity: the description only stands elsewhere.
            ok = stand(description);
        } else {
            // Another activity takes it: a new description there with the same text, the old one gone.
            qItem* d = sheet ? entry_by("self." + std::string(collection) + ".CreateNewElement()", nullptr)
                             : make(thread, activity, pin, day, why);
            variant text;
            description->GetProperty(thread, "Text", text);
            const bool a1 = d && (!sheet || stand(d)) && d->SetProperty(thread, "Text", text);
            const bool a2 = a1 && from->DeleteElement(thread, description);
            ok = a2;
            description = d;
        }
        // The bar's own script for the part let go on, when it gives one.
        if (ok && pin != 0)
            ok = run(pin_script, description, why);
        // A bar's part pins it: the link template's pin statement with the hit code, else the
        // descriptions' template's.
        std::string pin_field = link_field("25");
        if (pin_field.empty())
            pin_field = field("25");
        if (ok && pin != 0 && !pin_field.empty())
            ok = run(pin_field + "= " + std::to_string(pin), description, why);
    } catch (const basic_exeption& e) {
        ok = false;
        why = e.text();
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    } catch (...) {
        ok = false;
    }
    if (!finish(thread, ok, error, why.empty() ? "The description could not be moved." : why)) {
        take_back_entries(c, thread);
        return false;
    }
    if (moved)
        *moved = description;
    return true;
}

} // namespace gantt_descriptions

std::string default_pin_script(long hit) {
    return "self.Figure.FigurePos.SetPinOptionByHitCode (" + std::to_string(hit) + ")";
}

namespace {

// The activity of the row at a point that takes descriptions, with the row's edge and span; 0 when the
// point is not on a row or the row's item takes none.
std::uint32_t description_row(const Gantt_description_ground& ground, POINT p, std::int32_t& edge,
                              std::int32_t& span) {
    const Gantt_description_location at = Gantt_description_location::of(ground, p);
    if (at.code != Gantt_description_location::on_row)
        return 0;
    edge = at.row_edge;
    span = at.row_span;
    return ground.row_activity(p);
}

// The chart's shape of a new description, placed at the middle of its row (the row's edge and span
// across the rows) where the pointer is along them, naming the description's graphics record; null
// when the chart draws none.
CShape* shape_in_row(Gantt_description_ground& ground, std::uint32_t description, std::int32_t edge,
                     std::int32_t span, POINT along) {
    CShape* shape = ground.description_shape(description);
    if (!shape)
        return nullptr;
    const std::int32_t middle = edge + span / 2;
    const bool y_across = ground.y_across_rows();
    shape->OnEvent(gantt_event::description_move_to, y_across ? along.x : middle,
                   y_across ? middle : along.y);
    if (const Data_spreadsheet_vorel_gantt_knob* sheet = gantt_descriptions::sheet_of(ground))
        if (const Tree_activity_graphics_info* info = sheet->graphics_info_of_item(description))
            shape->set_owner_record(info);
    return shape;
}

} // namespace

Gantt_description_insert_tool::~Gantt_description_insert_tool() = default;

int Gantt_description_insert_tool::OnLButtonDown(int x, int y, int) {
    m_ground = dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
    OnBeginTracking(x, y, 0);
    m_ground = nullptr;
    return tool_result::clicked;
}

CShape* Gantt_description_insert_tool::CreateShapes(int x, int y) {
    // Descriptions are made by the template's script only: without one, none is made.
    if (!m_ground || gantt_descriptions::field_of_template("Create").empty())
        return nullptr;
    const POINT p{x, y};
    const std::uint32_t row = description_row(*m_ground, p, m_row_edge, m_row_span);
    vq_date day;
    if (!row || !m_ground->day_at(p, day))
        return nullptr; // beyond the rows, or a row without an activity: nothing
    // A failure ends the press without a message, nothing kept.
    qItem* made = gantt_descriptions::add(qItem::from_handle(row), day, nullptr,
                                          gantt_descriptions::sheet_of(*m_ground));
    return made ? shape_in_row(*m_ground, made->get_handle(), m_row_edge, m_row_span, p) : nullptr;
}

Gantt_description_delayed_insert_tool::~Gantt_description_delayed_insert_tool() = default;

Gantt_description_ground* Gantt_description_delayed_insert_tool::ground() const noexcept {
    return dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
}

void Gantt_description_delayed_insert_tool::ShowRange(bool bShow) {
    Gantt_description_ground* g = ground();
    if (!g)
        return;
    const POINT from = GetFirstCorner(), to = GetSecondCorner();
    if (bShow)
        g->show_range(&from, &to);
    else
        g->show_range(nullptr, nullptr);
}

void Gantt_description_delayed_insert_tool::insert_in_range() {
    Gantt_description_ground* g = ground();
    if (!g)
        return;
    g->unselect_all();
    SetRangeParametersInBasic();
    // The row where the range ends takes the description, at the range's first day.
    const POINT from = GetFirstCorner(), to = GetSecondCorner();
    std::int32_t edge = 0, span = 0;
    const std::uint32_t row = description_row(*g, to, edge, span);
    vq_date first, last;
    if (!row || !g->day_at(from, first) || !g->day_at(to, last))
        return;
    qItem* made = gantt_descriptions::add(qItem::from_handle(row), last < first ? last : first, nullptr,
                                          gantt_descriptions::sheet_of(*g));
    CShape* shape = made ? shape_in_row(*g, made->get_handle(), edge, span, to) : nullptr;
    if (!shape)
        return;
    // The shape takes the range until the chart lays it out at its day in the row.
    shape->SetRect(
        RECT{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)});
}

Gantt_description_link_tool::~Gantt_description_link_tool() = default;

void Gantt_description_link_tool::stop() {
    if (m_ground)
        m_ground->show_dragged(0, nullptr);
    m_ground = nullptr;
    m_description = 0;
    m_target = 0;
    if (qThread* thread = std::exchange(m_tracking, nullptr))
        thread->add_end_tracking_step(false);
}

int Gantt_description_link_tool::OnLButtonDown(int x, int y, int) {
    stop();
    m_ground = dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
    OnBeginTracking(x, y, 0);
    return tool_result::none;
}

int Gantt_description_link_tool::OnBeginTracking(int x, int y, int) {
    InitPrimitives();
    const POINT p{x, y};
    m_end = p;
    // The chart's descriptions are drawn from their items: the one dragged is the one under the press.
    m_description = m_ground ? m_ground->description_at(p) : 0;
    if (!m_description) {
        m_ground = nullptr;
        return 0;
    }
    // The description is detached from what it hangs on while it is carried.
    if (CShape* shape = m_ground->description_shape(m_description))
        shape->OnEvent(gantt_event::description_owner, 0, 0);
    // The drag is a tracking step of the thread until it is let go or given up.
    if ((m_tracking = Qarta_server::get_current_calling_thread()))
        m_tracking->add_begin_tracking_step(false);
    m_ground->show_dragged(m_description, &p);
    return 0;
}

int Gantt_description_link_tool::OnMouseMove(int x, int y, int) {
    if (!m_ground)
        return tool_result::none;
    m_end = POINT{x, y};
    m_ground->show_dragged(m_description, &m_end);
    return 1;
}

int Gantt_description_link_tool::OnLButtonUp(int x, int y, int) {
    const bool dragging = m_ground && m_description;
    m_end = POINT{x, y};
    qThread* tracking = std::exchange(m_tracking, nullptr);
    if (m_ground)
        m_ground->show_dragged(0, nullptr);
    if (dragging)
        EndLinkAction();
    stop();
    // The drag's tracking step ends after the move it carried.
    if (tracking)
        tracking->add_end_tracking_step(false);
    return dragging ? tool_result::tracking_ended : tool_result::none;
}

void Gantt_description_link_tool::EndLinkAction() {
    qItem* description = m_description ? qItem::from_handle(m_description) : nullptr;
    if (!m_ground || !description || description->is_deleted())
        return;
    Gantt_description_ground& ground = *m_ground;
    const POINT p = m_end;
    const std::uint32_t was = description->get_handle();
    long hit = 0;
    vq_date day;
    if ((m_target = ground.task_at(p, hit))) {
        // On a bar: pinned to the part let go on, by the bar's own script for it; a bar that gives
        // none, the default pin statement where the description's type has a figure to pin.
        std::string script = ground.pin_script(p, hit);
        if (script.empty() && description->get_type() &&
            description->get_type()->get_member_no("Figure") >= 0)
            script = default_pin_script(hit);
        qItem* moved = nullptr;
        if (gantt_descriptions::move(description, qItem::from_handle(m_target), hit, vq_date(), nullptr,
                                     script, gantt_descriptions::sheet_of(ground), &moved))
            bind_moved(ground, was, moved, ground.task_shape(m_target), p, false);
    } else if (const std::uint32_t row = description_row(ground, p, m_row_edge, m_row_span);
               row && ground.day_at(p, day)) {
        // On a row's ground: standing there, in the middle of the row.
        qItem* moved = nullptr;
        if (gantt_descriptions::move(description, qItem::from_handle(row), 0, day, nullptr, {},
                                     gantt_descriptions::sheet_of(ground), &moved))
            bind_moved(ground, was, moved, nullptr, p, true);
    }
    // Off the rows it stays where it was; a failed move changes nothing and says nothing.
}

void Gantt_description_link_tool::bind_moved(Gantt_description_ground& ground, std::uint32_t was, qItem* now,
                                             CShape* owner, POINT at, bool in_row) {
    // The shape that was carried stands for the description there now.
    if (now && now->get_handle() != was)
        ground.move_description_shape(was, now->get_handle());
    CShape* shape = now ? ground.description_shape(now->get_handle()) : nullptr;
    if (!shape)
        return;
    shape->OnEvent(gantt_event::description_owner, owner ? reinterpret_cast<long>(owner) : -1, 1);
    if (in_row)
        shape->OnEvent(gantt_event::description_move_to,
                       ground.y_across_rows() ? at.x : m_row_edge + m_row_span / 2,
                       ground.y_across_rows() ? m_row_edge + m_row_span / 2 : at.y);
}

int Gantt_description_link_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_ground)
        return tool_result::none;
    stop();
    return 1;
}
