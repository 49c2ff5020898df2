#include "knobs_gantt_tools/Gantt_link_tool.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/Gantt_row_keeper.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "figura/graphics_containers.h"
#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/item_reference_reader.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <exception>
#include <string>

namespace {

// A task bar of the plug-in: it says so through its property.
bool is_gantt_task(CShape* shape) {
    auto* entity = dynamic_cast<CEntityDrawObject*>(shape);
    variant v;
    return entity && entity->getProperty(gantt_property::is_gantt_task, v, nullptr, nullptr) &&
           v.ToLong() != 0;
}

// The project an activity or a link belongs to: the owner of the collection that holds it.
qItem* project_of(qItem* item) {
    qCollection* owner = item && !item->is_deleted() ? item->get_owner_collection() : nullptr;
    return owner ? owner->get_owner() : nullptr;
}

constexpr const char* other_project = "A link joins two activities of one project.";

qItem* item_at(qThread* thread, qItem* item, const char* property) {
    variant v;
    return item->GetProperty(thread, property, v) ? v.GetItem() : nullptr;
}

// The task bar a link may end on: asked by a window among its drawings, it answers 1 for the first
// task under the point and keeps it with the point in the window's pixels, where the bars are hit.
class Task_target final : public Link_target_tool {
public:
    long find_target(int x, int y, CGraphItemArea& area, long) override {
        CShapeManager* manager = area.GetGraphItem().get_shape_manager();
        const POINT there = area.AreaLP2Medium(POINT{x, y});
        for (CShape* s = manager ? manager->get_last() : nullptr; s; s = manager->get_prev(s))
            if (is_gantt_task(s) && s->HitTest(there.x, there.y, 0, 3, nullptr, nullptr)) {
                task = s;
                at = there;
                return 1;
            }
        return 0;
    }
    CShape* task = nullptr;
    POINT at{0, 0};
};

// The task bar under the point `at` of `manager`'s drawing when that point lies over a Gantt chart of
// another window (another view of the project): the bar, the point in its drawing's units and that
// window. A window that finds link targets among its drawings (a sheet with a Gantt column) is asked;
// a chart of a window that does not is found among the live drawings.
CShape* task_in_other_window(CShapeManager* manager, POINT at, POINT& there, HWND& window_there) {
    const Graphics_container* own = graphics_container_of(manager);
    HWND own_window = own ? own->get_window_handle() : nullptr;
    POINT screen = at, local{0, 0};
    if (!own_window || !::ClientToScreen(own_window, &screen))
        return nullptr;
    HWND client_window = nullptr;
    if (Link_tool_client* client = Link_tool_client::from_window(::WindowFromPoint(screen), &client_window);
        client && client_window != own_window) {
        POINT point = screen;
        Task_target tool;
        CGraphItemArea* area = nullptr;
        if (::ScreenToClient(client_window, &point) && client->find_link_target(point, tool, 0, area) != 0 &&
            tool.task) {
            there = tool.at;
            window_there = area ? area->GetGraphItem().get_window_handle() : client_window;
            return tool.task;
        }
        return nullptr;
    }
    Graphics_container* c = graphics_container_in_other_window(own_window, screen, local);
    CShapeManager* other = c ? c->get_shape_manager() : nullptr;
    for (CShape* s = other ? other->get_last() : nullptr; s; s = other->get_prev(s))
        if (is_gantt_task(s) && s->HitTest(local.x, local.y, 0, 3, nullptr, nullptr)) {
            there = local;
            window_there = c->get_window_handle();
            return s;
        }
    return nullptr;
}

// The sheet under the chart shows the link's rows under its two tasks, both opened.
void show_link_rows(CShapeManager* manager, qItem* link, qItem* from, qItem* to) {
    auto* chart = dynamic_cast<Gantt_row_chart*>(manager);
    if (auto* knob =
            chart ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(chart->chart_row_keeper()) : nullptr)
        knob->show_new_link(link, from, to);
}

// A script of the link templates: the tool's own template's, else the named one's.
std::string link_field(long template_id, const char* template_name, const char* name) {
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    if (template_id > 0 && templates.is_template(template_id))
        if (std::string own = templates.GetTemplateField(template_id, name); !own.empty())
            return own;
    return templates.GetTemplateField(template_name, name);
}

// Runs a statement of the link template on `self`, with `choice` in the choice variable (when given),
// which gets its value back after, whatever the statement does; the statement's value. A script's
// error is thrown on.
kernel::script::Value run_link_script(const std::string& script, qItem* self, qItem* choice) {
    Qarta_vm_commander vm;
    const char* name = Gantt_link_tool::choice_variable;
    kernel::script::Value* slot = choice ? vm.get_variable_ptr(name) : nullptr;
    const kernel::script::Value before = slot ? *slot : kernel::script::Value();
    struct Put_back {
        Qarta_vm_commander& vm;
        const char* name;
        const kernel::script::Value& before;
        bool armed;
        ~Put_back() {
            if (armed)
                vm.set_value(name, before);
        }
    } put_back{vm, name, before, choice != nullptr};
    if (choice)
        vm.set_value(name, kernel::script::Value::from_object(kernel::binding::item_object(choice)));
    kernel::script::Value result;
    vm.execute_ui(result, script, kernel::script::Value::from_object(kernel::binding::item_object(self)));
    return result;
}

// The failure of a script, as its text says it.
std::string failure_of(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const basic_exeption& x) {
        return x.text();
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return {};
    }
}

// The other window whose bar took the link's end shows its rows too, painted again whole.
void show_in_other_window(CShape* target, CShapeManager* manager, HWND window, qItem* link, qItem* from,
                          qItem* to) {
    CShapeManager* there = target->GetShapeManager();
    if (!there || there == manager)
        return;
    show_link_rows(there, link, from, to);
    if (window)
        ::InvalidateRect(window, nullptr, TRUE);
}

} // namespace

Gantt_link_tool::~Gantt_link_tool() = default;

qItem* Gantt_link_tool::run_script(const std::string& script, qItem* self, qItem* choice) {
    return kernel::binding::to_variant(run_link_script(script, self, choice)).GetItem();
}

long Gantt_link_tool::relinked_type(bool start_moved, long type, long hit) noexcept {
    if (type < gantt_link_type::start_start || type > gantt_link_type::finish_finish)
        return type;
    long side = 0;
    if (hit == gantt_hit::start_link_zone)
        side = 0;
    else if (hit == gantt_hit::end_link_zone)
        side = 1;
    else
        return type;
    // The moved end takes the side it was let go on; the other keeps its own.
    const long from_finish = gantt_link_type::leaves_start(type) ? 0 : 1;
    const long to_finish = gantt_link_type::enters_start(type) ? 0 : 1;
    return start_moved ? 1 + 2 * side + to_finish : 1 + 2 * from_finish + side;
}

std::string Gantt_link_tool::hit_statement(const std::string& text, long hit) {
    return text.empty() ? std::string() : text + "= " + std::to_string(hit);
}

std::string Gantt_link_tool::type_statement(const std::string& target, long type) {
    const char* kind = gantt_link_type::kind_of(type);
    return target.empty() || !*kind ? std::string() : target + " = \"" + kind + "\"";
}

bool Gantt_link_tool::relink(qItem* link, bool start, qItem* to, long hit, long type,
                             const std::string& type_target, std::string* error, const char* template_name,
                             long template_id) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !link || link->is_deleted() || !to || to->is_deleted())
        return false;
    qItem* other = item_at(thread, link, start ? "Successor" : "Predecessor");
    if (other == to) {
        if (error)
            *error = "A link joins two different activities.";
        return false;
    }
    // The bar let go on may belong to another window's project: a link never joins two documents.
    if (project_of(to) != project_of(link)) {
        if (error)
            *error = other_project;
        return false;
    }
    // What was typed before stays a step of its own; the relink is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    std::string why;
    bool ok = false;
    try {
        if (const std::string begin = link_field(template_id, template_name, "StartLink"); !begin.empty())
            run_link_script(begin, link, nullptr);
        if (const std::string hit_text = hit_statement(link_field(template_id, template_name, "25"), hit);
            !hit_text.empty())
            run_link_script(hit_text, link, nullptr);
        const std::string action =
            link_field(template_id, template_name, start ? "RelinkStart" : "RelinkEnd");
        if (!action.empty()) {
            run_link_script(action, link, to);
            const long after = relinked_type(start, type, hit);
            if (const std::string typed = type_statement(type_target, after);
                !typed.empty() && (hit == gantt_hit::start_link_zone || hit == gantt_hit::end_link_zone))
                run_link_script(typed, link, nullptr);
            ok = true;
        }
    } catch (...) {
        why = failure_of(std::current_exception());
    }
    // The scripts must leave the link between two activities, the moved end on the bar let go on.
    if (ok) {
        qItem* from = item_at(thread, link, "Predecessor");
        qItem* onto = item_at(thread, link, "Successor");
        if (link->is_deleted() || !from || !onto || from == onto || (start ? from : onto) != to) {
            ok = false;
            why = "A link joins two different activities.";
        }
    }
    if (ok) {
        thread->commit_transaction(0, 0, 0);
        return true;
    }
    thread->rollback_transaction();
    if (error)
        *error = why.empty() ? "The link could not be moved." : why;
    return false;
}

void Gantt_link_tool::begin_across() {
    const CWnd* main = AfxGetMainWnd();
    m_window_link_drawer.on_begin_tracking(graphics_container_of(m_manager),
                                           main ? main->GetSafeHwnd() : nullptr);
}

void Gantt_link_tool::draw_across(int x, int y) {
    if (const auto* line = dynamic_cast<const Link_between_windows_interface*>(m_start))
        m_window_link_drawer.draw_link(*line, POINT{x, y});
}

void Gantt_link_tool::stop_relink() {
    m_window_link_drawer.on_end_link_action(
        start_alive() ? dynamic_cast<const Link_between_windows_interface*>(m_start) : nullptr);
    if (start_alive())
        m_start->OnEndTracking(m_handle, nullptr);
    m_start = nullptr;
    m_manager = nullptr;
    m_handle = 0;
    m_moved = false;
}

int Gantt_link_tool::end_relink(int x, int y) {
    CShapeManager* manager = m_manager;
    auto* link = static_cast<CEntityDrawObject*>(m_start); // checked to be a link when pressed
    const bool start = m_handle == start_relink_handle;
    if (x != m_last.x || y != m_last.y)
        link->Track(x - m_last.x, y - m_last.y, m_handle, nullptr);
    variant type, target_text, held;
    link->getProperty(gantt_property::link_type, type, nullptr, nullptr);
    link->getProperty(gantt_property::link_type_target, target_text, nullptr, nullptr);
    link->getProperty(start ? gantt_property::link_start_item : gantt_property::link_end_item, held, nullptr,
                      nullptr);
    qItem* item = link->GetDocumentItem();
    const bool moved = m_moved;
    stop_relink();
    // The bar under the release, and which of its ends lies nearer.
    CShape* target = nullptr;
    for (CShape* s = manager->get_last(); s && !target && moved; s = manager->get_prev(s))
        if (is_gantt_task(s) && s->HitTest(x, y, 0, 3, nullptr, nullptr))
            target = s;
    POINT at{x, y};
    HWND other_window = nullptr;
    if (!target && moved)
        target = task_in_other_window(manager, POINT{x, y}, at, other_window);
    // A press let go without moving takes the end back onto the task it holds, on no part of its
    // bar (hit 0): the scripts run as for any relink, and the type stays.
    qItem* onto = target ? target->GetDocumentItem() : moved ? nullptr : held.GetItem();
    if (!onto || !item)
        return tool_result::clicked;
    long hit = 0;
    if (target) {
        variant end;
        static_cast<CEntityDrawObject*>(target)->getProperty(gantt_property::nearer_end, end, &at, nullptr);
        hit = gantt_hit::link_zone_of_end(end.ToLong());
    }
    const long before = type.ToLong();
    if (moved && onto == held.GetItem() && relinked_type(start, before, hit) == before)
        return tool_result::tracking_ended; // let go where it was
    std::string error;
    const std::string target_script =
        target_text.GetType() == variant::vt_string ? target_text.GetString().str() : std::string();
    if (relink(item, start, onto, hit, before, target_script, &error, link_template, GetTemplateId())) {
        show_link_rows(manager, item, onto, nullptr);
        if (target)
            show_in_other_window(target, manager, other_window, item, onto, nullptr);
    } else if (!error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

qItem* Gantt_link_tool::make_link(qItem* from, bool from_start, qItem* to, long hit, std::string* error,
                                  const char* template_name, long template_id) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    qItem* project = project_of(from);
    qCollection* links = project ? project->get_collection("Links") : nullptr;
    if (!thread || !links || !to || to->is_deleted())
        return nullptr;
    if (to == from) {
        if (error)
            *error = "A link joins two different activities.";
        return nullptr;
    }
    if (project_of(to) != project) {
        if (error)
            *error = other_project;
        return nullptr;
    }
    // What was typed before stays a step of its own; the link is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    qItem* link = nullptr;
    std::string why;
    try {
        const std::string create =
            link_field(template_id, template_name, from_start ? "CreateStartLink" : "CreateEndLink");
        const std::string end = link_field(template_id, template_name, "EndLink");
        if (!create.empty() && !end.empty()) {
            link = kernel::binding::to_variant(run_link_script(create, project, from)).GetItem();
            if (link && !link->is_deleted()) {
                if (const std::string hit_text =
                        hit_statement(link_field(template_id, template_name, "25"), hit);
                    !hit_text.empty())
                    run_link_script(hit_text, link, nullptr);
                run_link_script(end, link, to);
            }
        }
    } catch (...) {
        link = nullptr;
        why = failure_of(std::current_exception());
    }
    // What the scripts made must be a link of the project from the one activity to the other, and
    // no second one of its kind.
    bool made = link && !link->is_deleted() && link->get_owner_collection() == links &&
                item_at(thread, link, "Predecessor") == from && item_at(thread, link, "Successor") == to;
    if (made) {
        // This runs over every link of the project at each link drawn: the ends are read in place.
        kernel::Item_reference_reader predecessor("Predecessor"), successor("Successor");
        const std::string kind = link->getQString("Kind").str();
        for (int i = 0; i < links->GetElementsNo() && made; ++i) {
            qItem* l = links->GetAt(i);
            if (l && l != link && !l->is_deleted() && predecessor.read(thread, l) == from &&
                successor.read(thread, l) == to && l->getQString("Kind").str() == kind) {
                made = false;
                why = "The two activities are linked so already.";
            }
        }
    }
    if (!made) {
        thread->rollback_transaction();
        if (error)
            *error = why.empty() ? "The link could not be made." : why;
        return nullptr;
    }
    thread->commit_transaction(0, 0, 0);
    return link;
}

bool Gantt_link_tool::start_alive() const noexcept {
    return m_manager && m_start && m_manager->HoldsShape(m_start);
}

void Gantt_link_tool::stop() {
    m_window_link_drawer.on_end_link_action();
    if (start_alive())
        m_start->OnEvent(gantt_event::link_drag_end, 0, 0);
    m_start = nullptr;
    m_manager = nullptr;
    m_handle = 0;
}

int Gantt_link_tool::OnLButtonDown(int x, int y, int) {
    if (is_relink()) {
        stop_relink();
        auto* link = dynamic_cast<CEntityDrawObject*>(GetContext().shape);
        variant type;
        if (!link || !link->getProperty(gantt_property::link_type, type, nullptr, nullptr) ||
            !link->GetShapeManager())
            return tool_result::none;
        m_start = link;
        m_manager = link->GetShapeManager();
        const bool start = GetToolId() == start_relink_id;
        m_handle = start ? start_relink_handle : end_relink_handle;
        m_last = POINT{x, y};
        m_moved = false;
        // The link's end leaves its task for the drag and follows the mouse from where it stands.
        if (!link->OnBeginTracking(m_handle, nullptr))
            stop_relink();
        else
            begin_across();
        return tool_result::none;
    }
    stop();
    const SToolInitInfo& context = GetContext();
    auto* tracker = dynamic_cast<CSimpleRectTracker*>(context.tracker);
    const long handle = tracker ? tracker->HitTest(x, y, nullptr, nullptr) : 0;
    if (!context.shape || (handle != start_handle && handle != end_handle))
        return tool_result::none;
    m_start = context.shape;
    m_manager = m_start->GetShapeManager();
    m_handle = handle;
    if (!m_manager || !m_start->OnEvent(gantt_event::link_drag_begin, handle, 0))
        stop();
    else
        begin_across();
    return tool_result::none;
}

int Gantt_link_tool::OnMouseMove(int x, int y, int flag) {
    if (!m_start)
        return tool_result::none;
    if (!start_alive()) {
        is_relink() ? stop_relink() : stop();
        return tool_result::none;
    }
    if (is_relink()) {
        if (x != m_last.x || y != m_last.y) {
            m_start->Track(x - m_last.x, y - m_last.y, m_handle, nullptr);
            m_last = POINT{x, y};
            m_moved = true;
            draw_across(x, y);
        }
    } else {
        m_start->OnEvent(gantt_event::link_drag_to, x, y);
        draw_across(x, y);
    }
    area = container_area(m_manager);
    if (get_autoscroll_zone(x, y) != 0)
        run_autoscroll(flag != 0);
    return 1;
}

int Gantt_link_tool::OnLButtonUp(int x, int y, int) {
    if (!m_start)
        return tool_result::none;
    if (!start_alive()) {
        is_relink() ? stop_relink() : stop();
        return tool_result::none;
    }
    if (is_relink())
        return end_relink(x, y);
    CShapeManager* manager = m_manager;
    CShape* start = m_start;
    const long handle = m_handle;
    stop();
    // The bar under the release, and which of its ends lies nearer.
    CShape* target = nullptr;
    for (CShape* s = manager->get_last(); s && !target; s = manager->get_prev(s))
        if (s != start && is_gantt_task(s) && s->HitTest(x, y, 0, 3, nullptr, nullptr))
            target = s;
    POINT at{x, y};
    HWND other_window = nullptr;
    // Off this chart, the end may lie on a bar of another window's chart.
    if (!target)
        target = task_in_other_window(manager, POINT{x, y}, at, other_window);
    if (!target)
        return tool_result::clicked;
    variant end;
    static_cast<CEntityDrawObject*>(target)->getProperty(gantt_property::nearer_end, end, &at, nullptr);
    std::string error;
    qItem* from = start->GetDocumentItem();
    qItem* to = target->GetDocumentItem();
    if (qItem* link = make_link(from, handle == start_handle, to, gantt_hit::link_zone_of_end(end.ToLong()),
                                &error, link_template, GetTemplateId())) {
        show_link_rows(manager, link, from, to);
        show_in_other_window(target, manager, other_window, link, from, to);
    } else if (!error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

int Gantt_link_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_start)
        return tool_result::none;
    is_relink() ? stop_relink() : stop();
    return 1;
}
