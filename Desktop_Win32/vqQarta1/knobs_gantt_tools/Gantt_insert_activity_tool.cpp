#include "knobs_gantt_tools/Gantt_insert_activity_tool.h"

#include "figura/gantt_codes.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/win32_user.h"

#include <utility>

Gantt_insert_activity_tool::~Gantt_insert_activity_tool() = default;

qItem* Gantt_insert_activity_tool::make_activity(qCollection* activities, vq_date start, vq_date end,
                                                 std::string* error) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !activities || start.IsNull() || end.IsNull() || !(start < end))
        return nullptr;
    // What was typed before stays a step of its own; the activity is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    qItem* item = nullptr;
    bool made = false;
    try {
        item = activities->CreateNewElement(thread);
        made = item && item->SetProperty(thread, "Start", variant(start)) &&
               item->SetProperty(thread, "End", variant(end));
    } catch (...) {
        made = false; // an activity whose dates take other values: nothing is kept
    }
    if (!made) {
        thread->rollback_transaction();
        if (error)
            *error = "The activity could not be made.";
        return nullptr;
    }
    thread->commit_transaction(0, 0, 0);
    return item;
}

void Gantt_insert_activity_tool::stop() {
    if (m_ground)
        m_ground->show_new_bar(nullptr, nullptr);
    m_ground = nullptr;
}

int Gantt_insert_activity_tool::OnLButtonDown(int x, int y, int) {
    stop();
    m_ground = dynamic_cast<Gantt_chart_ground*>(GetContext().tracker);
    m_from = m_to = POINT{x, y};
    return tool_result::none;
}

int Gantt_insert_activity_tool::OnMouseMove(int x, int y, int) {
    if (!m_ground)
        return tool_result::none;
    m_to = POINT{x, y};
    m_ground->show_new_bar(&m_from, &m_to);
    return 1;
}

int Gantt_insert_activity_tool::OnLButtonUp(int x, int y, int) {
    Gantt_chart_ground* ground = m_ground;
    if (!ground)
        return tool_result::none;
    m_to = POINT{x, y};
    stop();
    vq_date first, last;
    if (!ground->day_at(m_from, first) || !ground->day_at(m_to, last))
        return tool_result::clicked;
    if (last < first)
        std::swap(first, last);
    if (!(first < last))
        return tool_result::clicked; // less than a day: nothing
    std::string error;
    if (!make_activity(ground->activities(), first, last, &error) && !error.empty() && informer)
        informer->SetStatusLineText(vq_string(error.c_str()));
    return tool_result::tracking_ended;
}

int Gantt_insert_activity_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_ground)
        return tool_result::none;
    stop();
    return 1;
}
