#include "knobs_gantt_tools/Gantt_link_tool.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "figura/Gantt_row_keeper.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/gantt_codes.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <cctype>
#include <cstring>

namespace {

// A task bar of the plug-in: it says so through its property.
bool is_gantt_task(CShape* shape) {
    auto* entity = dynamic_cast<CEntityDrawObject*>(shape);
    variant v;
    return entity && entity->getProperty(gantt_property::is_gantt_task, v, nullptr, nullptr) &&
           v.ToLong() != 0;
}

qItem* item_at(qThread* thread, qItem* item, const char* property) {
    variant v;
    return item->GetProperty(thread, property, v) ? v.GetItem() : nullptr;
}

// A link's kind once one of its ends moves to the start (`at_start`) or the finish of a task; the
// other end keeps its side. Empty for a text that names no kind.
const char* relinked_kind(std::string kind, bool start_moved, bool at_start) {
    for (char& ch : kind)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (kind.size() != 2 || (kind[0] != 'S' && kind[0] != 'F') || (kind[1] != 'S' && kind[1] != 'F'))
        return "";
    const bool from_start = start_moved ? at_start : kind[0] == 'S';
    const bool to_start = start_moved ? kind[1] == 'S' : at_start;
    return from_start ? (to_start ? "SS" : "SF") : (to_start ? "FS" : "FF");
}

// The sheet under the chart shows the link's rows under its two tasks, both opened.
void show_link_rows(CShapeManager* manager, qItem* link, qItem* from, qItem* to) {
    auto* chart = dynamic_cast<Gantt_row_chart*>(manager);
    if (auto* knob =
            chart ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(chart->chart_row_keeper()) : nullptr)
        knob->show_new_link(link, from, to);
}

std::string link_field(const char* name) {
    return qEngine_resources::instance().get_templates().GetTemplateField(Gantt_link_tool::link_template,
                                                                          name);
}

} // namespace

Gantt_link_tool::~Gantt_link_tool() = default;

bool Gantt_link_tool::relink(qItem* link, bool start, qItem* to, const char* kind, std::string* error) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !link || link->is_deleted() || !to || to->is_deleted() || !kind || !*kind)
        return false;
    qItem* other = item_at(thread, link, start ? "Successor" : "Predecessor");
    if (other == to) {
        if (error)
            *error = "A link joins two different activities.";
        return false;
    }
    std::string script = link_field(start ? "RelinkStart" : "RelinkEnd");
    if (script.empty())
        script = std::string(start ? "self.Predecessor" : "self.Successor") + " = " + choice_variable +
                 "\nself.Kind = " + kind_variable + "\n";
    // What was typed before stays a step of its own; the relink is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    std::string why;
    bool ok = false;
    try {
        Qarta_vm_commander vm;
        // The activity and the kind reach the script as variables; both get their values back after.
        kernel::script::Value* choice = vm.get_variable_ptr(choice_variable);
        kernel::script::Value* kind_slot = vm.get_variable_ptr(kind_variable);
        const kernel::script::Value choice_before = choice ? *choice : kernel::script::Value();
        const kernel::script::Value kind_before = kind_slot ? *kind_slot : kernel::script::Value();
        vm.set_value(choice_variable, kernel::script::Value::from_object(kernel::binding::item_object(to)));
        vm.set_value(kind_variable, kernel::binding::to_value(variant(kind)));
        try {
            kernel::script::Value result;
            vm.execute_ui(result, script,
                          kernel::script::Value::from_object(kernel::binding::item_object(link)));
            ok = true;
        } catch (const basic_exeption& e) {
            why = e.text();
        } catch (const std::exception& e) {
            why = e.what();
        }
        vm.set_value(choice_variable, choice_before);
        vm.set_value(kind_variable, kind_before);
    } catch (...) {
        ok = false;
    }
    // The script must leave a link between two activities.
    if (ok) {
        qItem* from = item_at(thread, link, "Predecessor");
        qItem* onto = item_at(thread, link, "Successor");
        if (!from || !onto || from == onto) {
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

void Gantt_link_tool::stop_relink() {
    if (start_alive())
        m_start->OnEvent(gantt_event::relink_end, 1, m_handle == start_relink_handle ? 1 : 2);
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
    variant kind, held;
    link->getProperty(gantt_property::link_kind, kind, nullptr, nullptr);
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
    qItem* onto = target ? target->GetDocumentItem() : nullptr;
    if (!onto || !item)
        return tool_result::clicked;
    variant end;
    const POINT at{x, y};
    static_cast<CEntityDrawObject*>(target)->getProperty(gantt_property::nearer_end, end, &at, nullptr);
    const std::string before = kind.GetType() == variant::vt_string ? kind.GetString().str() : std::string();
    const char* after = relinked_kind(before, start, end.ToLong() == shape_hit::left);
    if (onto == held.GetItem() && before == after)
        return tool_result::tracking_ended; // let go where it was
    std::string error;
    if (relink(item, start, onto, after, &error))
        show_link_rows(manager, item, onto, nullptr);
    else if (!error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

const char* Gantt_link_tool::kind_for(long handle, long target_end) noexcept {
    const bool to_start = target_end == shape_hit::left;
    const bool to_finish = target_end == shape_hit::right;
    if (!to_start && !to_finish)
        return "";
    if (handle == end_handle)
        return to_start ? "FS" : "FF";
    if (handle == start_handle)
        return to_start ? "SS" : "SF";
    return "";
}

qItem* Gantt_link_tool::make_link(qItem* from, qItem* to, const char* kind, std::string* error) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    qCollection* owner = from ? from->get_owner_collection() : nullptr;
    qItem* project = owner ? owner->get_owner() : nullptr;
    qCollection* links = project ? project->get_collection("Links") : nullptr;
    if (!thread || !links || !to || to == from || !kind || !*kind)
        return nullptr;
    for (int i = 0; i < links->GetElementsNo(); ++i) {
        qItem* l = links->GetAt(i);
        if (l && !l->is_deleted() && item_at(thread, l, "Predecessor") == from &&
            item_at(thread, l, "Successor") == to && l->getQString("Kind").str() == kind) {
            if (error)
                *error = "The two activities are linked so already.";
            return nullptr;
        }
    }
    // What was typed before stays a step of its own; the link is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    qItem* link = nullptr;
    bool made = false;
    try {
        link = links->CreateNewElement(thread);
        made = link && link->SetProperty(thread, "Predecessor", variant(from)) &&
               link->SetProperty(thread, "Successor", variant(to)) &&
               link->SetProperty(thread, "Kind", variant(kind));
    } catch (...) {
        made = false; // a repository whose link takes other values: nothing is kept
    }
    if (!made) {
        thread->rollback_transaction();
        if (error)
            *error = "The link could not be made.";
        return nullptr;
    }
    thread->commit_transaction(0, 0, 0);
    return link;
}

bool Gantt_link_tool::start_alive() const noexcept {
    return m_manager && m_start && m_manager->HoldsShape(m_start);
}

void Gantt_link_tool::stop() {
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
        variant kind;
        if (!link || !link->getProperty(gantt_property::link_kind, kind, nullptr, nullptr) ||
            !link->GetShapeManager())
            return tool_result::none;
        m_start = link;
        m_manager = link->GetShapeManager();
        const bool start = GetToolId() == start_relink_id;
        m_handle = start ? start_relink_handle : end_relink_handle;
        m_last = POINT{x, y};
        m_moved = false;
        if (!link->OnEvent(gantt_event::relink_end, 0, start ? 1 : 2))
            stop_relink();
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
    return tool_result::none;
}

int Gantt_link_tool::OnMouseMove(int x, int y, int) {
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
        }
        return 1;
    }
    m_start->OnEvent(gantt_event::link_drag_to, x, y);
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
    if (!target)
        return tool_result::clicked;
    variant end;
    const POINT at{x, y};
    static_cast<CEntityDrawObject*>(target)->getProperty(gantt_property::nearer_end, end, &at, nullptr);
    std::string error;
    qItem* from = start->GetDocumentItem();
    qItem* to = target->GetDocumentItem();
    if (qItem* link = make_link(from, to, kind_for(handle, end.ToLong()), &error))
        show_link_rows(manager, link, from, to);
    else if (!error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

int Gantt_link_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_start)
        return tool_result::none;
    is_relink() ? stop_relink() : stop();
    return 1;
}
