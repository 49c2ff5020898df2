#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Gantt_link_tool.h"

#include "figura/gantt_codes.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_user.h"

#include <exception>
#include <utility>

namespace gantt_descriptions {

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
    return qEngine_resources::instance().get_templates().GetTemplateField(template_name, name);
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

// Makes a description of the activity and sets where it stands; the caller keeps or drops the step.
qItem* make(qThread* thread, qItem* activity, long pin, vq_date day, std::string& error) {
    qCollection* descriptions = activity->get_collection(collection);
    if (!descriptions) {
        error = "The activity takes no descriptions.";
        return nullptr;
    }
    qItem* d = descriptions->CreateNewElement(thread);
    if (!d || !d->SetProperty(thread, "Pin", variant(static_cast<long>(pin))) ||
        (!day.IsNull() && !d->SetProperty(thread, "Date", variant(day)))) {
        error = "The description could not be made.";
        return nullptr;
    }
    return d;
}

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

qItem* add(qItem* activity, vq_date day, std::string* error) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread || !live(activity))
        return nullptr;
    // Descriptions are made by the template's script only: without one, none is made.
    const std::string create = field("Create");
    if (create.empty())
        return nullptr;
    // What was typed before stays a step of its own; the description is the next one, whole or not at all.
    if (thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    std::string why;
    qItem* d = nullptr;
    bool ok = false;
    try {
        d = make(thread, activity, 0, day, why);
        ok = d && run(create, d, why);
    } catch (...) {
        ok = false;
        why = "The description could not be made.";
    }
    return finish(thread, ok, error, why) ? d : nullptr;
}

bool move(qItem* description, qItem* activity, long pin, vq_date day, std::string* error,
          const std::string& pin_script) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    qCollection* from = live(description) ? description->get_owner_collection() : nullptr;
    if (!thread || !from || !live(activity))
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
        // The descriptions' link template may take the move over: its start-link action, then its
        // end-link action with the activity in "choice", which answers the description standing there
        // now (another answer: the same one).
        if (const std::string begin = link_field("StartLink"); !begin.empty())
            Gantt_link_tool::run_script(begin, description, nullptr);
        if (const std::string relink = link_field("EndLink"); !relink.empty()) {
            if (qItem* now = live(Gantt_link_tool::run_script(relink, description, activity)))
                description = now;
            ok = stand(description);
        } else if (from->get_owner() == activity) {
            // The same activity: the description only stands elsewhere.
            ok = stand(description);
        } else {
            // Another activity takes it: a new description there with the same text, the old one gone.
            qItem* d = make(thread, activity, pin, day, why);
            variant text;
            description->GetProperty(thread, "Text", text);
            const bool a1 = d && d->SetProperty(thread, "Text", text);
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
    return finish(thread, ok, error, why.empty() ? "The description could not be moved." : why);
}

} // namespace gantt_descriptions

int Gantt_description_insert_tool::OnLButtonDown(int x, int y, int) {
    auto* ground = dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
    const POINT p{x, y};
    const std::uint32_t row = ground ? ground->row_activity(p) : 0;
    vq_date day;
    if (!row || !ground->day_at(p, day))
        return tool_result::clicked; // beyond the rows, or a row without an activity: nothing
    // A failure ends the press without a message, nothing kept.
    gantt_descriptions::add(qItem::from_handle(row), day);
    return tool_result::clicked;
}

void Gantt_description_delayed_insert_tool::stop() {
    if (m_ground)
        m_ground->show_range(nullptr, nullptr);
    m_ground = nullptr;
}

int Gantt_description_delayed_insert_tool::OnLButtonDown(int x, int y, int) {
    stop();
    m_ground = dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
    m_from = m_to = POINT{x, y};
    return tool_result::none;
}

int Gantt_description_delayed_insert_tool::OnMouseMove(int x, int y, int) {
    if (!m_ground)
        return tool_result::none;
    m_to = POINT{x, y};
    m_ground->show_range(&m_from, &m_to);
    return 1;
}

int Gantt_description_delayed_insert_tool::OnLButtonUp(int x, int y, int) {
    Gantt_description_ground* ground = m_ground;
    if (!ground)
        return tool_result::none;
    m_to = POINT{x, y};
    stop();
    // The row where the range ends takes the description, at the range's first day.
    const std::uint32_t row = ground->row_activity(m_to);
    vq_date first, last;
    if (!row || !ground->day_at(m_from, first) || !ground->day_at(m_to, last))
        return tool_result::clicked;
    gantt_descriptions::add(qItem::from_handle(row), last < first ? last : first);
    return tool_result::tracking_ended;
}

int Gantt_description_delayed_insert_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_ground)
        return tool_result::none;
    stop();
    return 1;
}

void Gantt_description_link_tool::stop() {
    if (m_ground)
        m_ground->show_dragged(0, nullptr);
    m_ground = nullptr;
    m_description = 0;
    if (qThread* thread = std::exchange(m_tracking, nullptr))
        thread->add_end_tracking_step(false);
}

int Gantt_description_link_tool::OnLButtonDown(int x, int y, int) {
    stop();
    m_ground = dynamic_cast<Gantt_description_ground*>(GetContext().tracker);
    const POINT p{x, y};
    m_description = m_ground ? m_ground->description_at(p) : 0;
    if (!m_description) {
        m_ground = nullptr;
        return tool_result::none;
    }
    // The drag is a tracking step of the thread until it is let go or given up.
    if ((m_tracking = Qarta_server::get_current_calling_thread()))
        m_tracking->add_begin_tracking_step(false);
    m_ground->show_dragged(m_description, &p);
    return tool_result::none;
}

int Gantt_description_link_tool::OnMouseMove(int x, int y, int) {
    if (!m_ground)
        return tool_result::none;
    const POINT p{x, y};
    m_ground->show_dragged(m_description, &p);
    return 1;
}

int Gantt_description_link_tool::OnLButtonUp(int x, int y, int) {
    Gantt_description_ground* ground = m_ground;
    qItem* description = m_description ? qItem::from_handle(m_description) : nullptr;
    qThread* tracking = std::exchange(m_tracking, nullptr);
    stop();
    if (ground && description)
        let_go(*ground, description, POINT{x, y});
    // The drag's tracking step ends after the move it carried.
    if (tracking)
        tracking->add_end_tracking_step(false);
    return ground && description ? tool_result::tracking_ended : tool_result::none;
}

void Gantt_description_link_tool::let_go(Gantt_description_ground& ground, qItem* description, POINT p) {
    long hit = 0;
    vq_date day;
    if (const std::uint32_t task = ground.task_at(p, hit)) {
        // On a bar: pinned to the part let go on, by the bar's own script for it when it gives one.
        gantt_descriptions::move(description, qItem::from_handle(task), hit, vq_date(), nullptr,
                                 ground.pin_script(p, hit));
    } else if (const std::uint32_t row = ground.row_activity(p); row && ground.day_at(p, day)) {
        // On a row's ground: standing there.
        gantt_descriptions::move(description, qItem::from_handle(row), 0, day);
    }
    // Off the rows it stays where it was; a failed move changes nothing and says nothing.
}

int Gantt_description_link_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_ground)
        return tool_result::none;
    stop();
    return 1;
}
