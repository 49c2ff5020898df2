#include "charts/Time_location_binding.h"

#include "charts/CDrawingControl.h"
#include "figura/CDrawArea.h"
#include "figura/activity_span.h"
#include "vqcore/variant.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace charts {

namespace {

bool tl_read_date(const qItem* item, std::string_view name, vq_date& out) {
    variant v;
    if (item == nullptr || !item->GetProperty(nullptr, name, v) || v.GetType() != variant::vt_date)
        return false;
    out = Var2Date(v);
    return !out.IsNull();
}

} // namespace

bool read_chart_dates(qItem* data_object, vq_date& start, vq_date& end) {
    // Every layout asks (each scroll of the chart and of its axis), and the answer walks all activities:
    // it is kept while the data stays as it was.
    struct Known {
        const qItem* object = nullptr;
        std::uint64_t stamp = 0;
        vq_date start, end;
    };
    static thread_local Known known;
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (data_object != nullptr && known.object == data_object && known.stamp == stamp) {
        start = known.start;
        end = known.end;
        return true;
    }
    const bool own_start = tl_read_date(data_object, "Start", start);
    bool have_start = own_start;
    bool have_end = false;
    qCollection* activities = data_object != nullptr ? data_object->get_collection("Activities") : nullptr;
    // The dates are read by their numbers, looked up once per type: a project has many activities.
    const qType* type = nullptr;
    int start_no = -1, end_no = -1;
    const auto date_at = [](const qItem* item, int no, vq_date& out) {
        if (no < 0)
            return false;
        const variant& v = item->get_property(no);
        if (v.GetType() != variant::vt_date)
            return false;
        out = Var2Date(v);
        return !out.IsNull();
    };
    for (int i = 0; activities != nullptr && i < activities->GetElementsNo(); ++i) {
        const qItem* activity = activities->GetAt(i);
        if (activity == nullptr)
            continue;
        if (activity->get_type() != type) {
            type = activity->get_type();
            start_no = type != nullptr ? type->get_property_no("Start") : -1;
            end_no = type != nullptr ? type->get_property_no("End") : -1;
        }
        vq_date d;
        if (!own_start && date_at(activity, start_no, d) && (!have_start || d < start)) {
            start = d;
            have_start = true;
        }
        // An activity's End is its last day: its line runs to the end of it.
        if (date_at(activity, end_no, d) && (!have_end || activity_span::finish_of(vq_date(), d) > end)) {
            end = activity_span::finish_of(vq_date(), d);
            have_end = true;
        }
    }
    if (!have_start)
        start = vq_date::Now().GetDatePart();
    if (!have_end || end < start)
        end = start + default_chart_days * vq_date::minutes_per_day;
    // Without a start of its own the chart starts today, which does not stay.
    known = have_start ? Known{data_object, stamp, start, end} : Known{};
    return have_start;
}

bool read_chart_locations(qItem* data_object, double& from, double& to, std::vector<Location_mark>* marks) {
    bool any = false;
    qCollection* locations = data_object != nullptr ? data_object->get_collection("Locations") : nullptr;
    for (int i = 0; locations != nullptr && i < locations->GetElementsNo(); ++i) {
        const qItem* location = locations->GetAt(i);
        variant v;
        if (location == nullptr || !location->GetProperty(nullptr, "Chainage", v))
            continue;
        const double chainage = v.ToNumber().GetDouble();
        if (!std::isfinite(chainage))
            continue;
        if (!any || chainage < from)
            from = chainage;
        if (!any || chainage > to)
            to = chainage;
        any = true;
        if (marks != nullptr) {
            variant name;
            location->GetProperty(nullptr, "Name", name);
            marks->push_back(Location_mark{chainage, name.ToString().str()});
        }
    }
    if (!any) {
        from = 0.0;
        to = default_chart_length;
    } else if (!(to > from)) {
        to = from + default_chart_length;
    }
    return any;
}

void set_script_date(CFitDlgControl& control, const std::string& name, vq_date date) {
    Qvm_interpreter local;
    CVQSuperDoc* document = control.GetDocument();
    Qvm_interpreter* vm = document != nullptr ? document->GetBasicInterpreter() : nullptr;
    (vm != nullptr ? *vm : local).SetValue(kernel::binding::to_value(variant(date)), name);
}

bool write_back_date(CFitDlgControl& control, const std::string& expression, vq_date date) {
    if (expression.empty())
        return false;
    set_script_date(control, view_date_variable, date);
    kernel::script::Value result;
    return control.Evaluate(result, expression + " = " + view_date_variable, VM_EXECUTE);
}

void scroll_view_to_date(CDrawingControl& control, const Time_scale& scale, vq_date date) {
    scroll_view_to_x(control, scale.date_to_x(date));
}

void scroll_view_to_x(CDrawingControl& control, long x) {
    CDrawArea* area = control.GetDrawArea();
    if (area == nullptr)
        return;
    const long top = area->GetLogTopLeft().y;
    RECT client{0, 0, 0, 0};
    control.GetClientRect(&client);
    const long left = left_edge_for(x, area->GetLogicalRect(), client.right - client.left);
    area->SetLogTopLeft(POINT{static_cast<LONG>(left), static_cast<LONG>(top)});
    control.UpdateScrollBars(true);
    // The bars' thumbs moved with the view.
    control.InvalidateScrollbars();
}

// ---- the view date of an open page ----

struct View_date_member::Group {
    const void* owner = nullptr;
    std::string expression;
    bool held = false;
    vq_date date;
    // The data's date when the view was first moved away from it.
    vq_date data_date;
    std::vector<View_date_member*> members;
};

namespace {

// The groups of the pages open now (the UI thread's).
std::vector<std::unique_ptr<View_date_member::Group>>& view_groups() {
    static std::vector<std::unique_ptr<View_date_member::Group>> groups;
    return groups;
}

// The members share a view when their expression runs over the same item.
const void* view_owner(CFitDlgControl& control) {
    CFitServer* server = control.GetServer();
    if (server == nullptr)
        return &control;
    if (qItem* item = server->GetServerItem())
        return item;
    return server;
}

} // namespace

View_date_member::~View_date_member() {
    LeaveView();
}

void View_date_member::JoinView(const std::string& expression) {
    const void* owner = view_owner(ViewControl());
    if (m_group != nullptr && m_group->owner == owner && m_group->expression == expression)
        return;
    LeaveView();
    auto& groups = view_groups();
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
        return g->owner == owner && g->expression == expression;
    });
    if (found == groups.end()) {
        groups.push_back(std::make_unique<Group>());
        groups.back()->owner = owner;
        groups.back()->expression = expression;
        found = groups.end() - 1;
    }
    m_group = found->get();
    m_group->members.push_back(this);
}

void View_date_member::LeaveView() {
    if (m_group == nullptr)
        return;
    Group* group = m_group;
    m_group = nullptr;
    std::erase(group->members, this);
    if (group->members.empty())
        std::erase_if(view_groups(), [group](const auto& g) { return g.get() == group; });
}

bool View_date_member::HeldViewDate(vq_date& date) const {
    if (m_group == nullptr || !m_group->held)
        return false;
    date = m_group->date;
    return true;
}

void View_date_member::MoveView(vq_date date) {
    if (m_group == nullptr)
        return;
    if (!m_group->held)
        m_group->data_date = DataViewDate();
    m_group->held = true;
    m_group->date = date;
    // A follower may close the page under the loop: it walks a copy and skips who left.
    const std::vector<View_date_member*> members = m_group->members;
    for (View_date_member* member : members) {
        if (m_group == nullptr)
            return;
        if (member != this && member->m_group != nullptr &&
            std::find(m_group->members.begin(), m_group->members.end(), member) != m_group->members.end())
            member->FollowViewDate(date);
    }
}

bool View_date_member::TakeDataViewDate(vq_date data) {
    if (m_group == nullptr || !m_group->held)
        return true;
    if (data == m_group->data_date)
        return false;
    m_group->held = false;
    return true;
}

void View_date_member::StoreViewDate() {
    if (m_group == nullptr || !m_group->held)
        return;
    m_group->held = false;
    const vq_date date = m_group->date;
    if (date != DataViewDate())
        write_back_date(ViewControl(), m_group->expression, date);
}

void store_view_dates(const CVQSuperDoc* document) {
    // Pointers first: a write may run scripts that open or close pages.
    std::vector<View_date_member*> writers;
    for (const auto& group : view_groups())
        if (group->held && !group->members.empty() &&
            group->members.front()->ViewControl().GetDocument() == document)
            writers.push_back(group->members.front());
    for (View_date_member* writer : writers) {
        const auto& groups = view_groups();
        const bool still = std::any_of(groups.begin(), groups.end(), [writer](const auto& g) {
            return std::find(g->members.begin(), g->members.end(), writer) != g->members.end();
        });
        if (still)
            writer->StoreViewDate();
    }
}

} // namespace charts
