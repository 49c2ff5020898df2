#include "knobs_gantt_tools/Gantt_link_tool.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/gantt_codes.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/win32_user.h"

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

} // namespace

Gantt_link_tool::~Gantt_link_tool() = default;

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
        stop();
        return tool_result::none;
    }
    m_start->OnEvent(gantt_event::link_drag_to, x, y);
    return 1;
}

int Gantt_link_tool::OnLButtonUp(int x, int y, int) {
    if (!m_start)
        return tool_result::none;
    if (!start_alive()) {
        stop();
        return tool_result::none;
    }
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
    if (!make_link(start->GetDocumentItem(), target->GetDocumentItem(), kind_for(handle, end.ToLong()),
                   &error) &&
        !error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

int Gantt_link_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_start)
        return tool_result::none;
    stop();
    return 1;
}
