#include "document/planning_operations.h"

#include "document/operation_support.h"

#include "vqcore/string_collate.h"
#include "vqcore/variant.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <unordered_set>

namespace planning {

namespace {

// Durations typed past this many working days (some four centuries of weeks) are refused as typing
// mistakes rather than computed.
constexpr std::int64_t longest_duration = 100000;

using kernel::script::Args;
using kernel::script::Value;
using support::item_property;
using support::recorded_property;
using support::refuse;

vq_date date_property(qItem* item, const char* name) {
    const variant v = recorded_property(item, name);
    return v.GetType() == variant::vt_date ? v.GetDate() : vq_date();
}

bool is_activity(const qItem* item) {
    return item && !item->is_deleted() && item->get_type()->GetName() == "Activity";
}

// The project an activity belongs to: the owner of the collection that holds it.
qItem* project_of(qItem* activity) {
    qCollection* owner = activity ? activity->get_owner_collection() : nullptr;
    return owner ? owner->get_owner() : nullptr;
}

qCollection* links_of(qItem* project) {
    if (!project)
        return nullptr;
    kernel::record_read(project, project->get_type()->get_member_no("Links"));
    return project->get_collection("Links");
}

// An activity as the lists show it: by its name, else its code.
std::string label_of(qItem* activity) {
    std::string text;
    for (const char* member : {"Name", "Code"}) {
        const variant v = recorded_property(activity, member);
        text = v.GetType() == variant::vt_string ? v.ToString().str() : std::string();
        if (!text.empty())
            break;
    }
    return text.empty() ? "(senza nome)" : text;
}

std::string trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

bool same_text(const variant& v, const std::string& text) {
    if (v.GetType() != variant::vt_string)
        return false;
    const vq_string have = vq_string_to_lower(v.ToString());
    const vq_string want = vq_string_to_lower(vq_string(text.c_str()));
    return have.str() == want.str();
}

// The project's links by their ends, built again only after the data changed. A column of
// predecessors asks for every row it shows, and a scan of every link per row, each read watched, is
// what a project of many links cannot afford. Its readers watch the ends of all links instead.
// The data changes at every gesture, and a project has as many links as activities: the index is two
// lists sorted by activity, refilled in place: building it again allocates nothing per link.
struct Link_end {
    const qItem* at;
    // The activity's id first: ids grow as activities are made, so links made along the work come in
    // order already, whatever the addresses the items were given.
    std::uint64_t id;
    int order; // the link's place among the project's links
    qItem* link;
    qItem* other; // the predecessor among the links into an activity, the successor among those out of it
};
struct Link_index {
    kernel::handle_t links = 0;
    std::uint64_t stamp = 0;
    std::vector<Link_end> into, out_of;

    // The links into or out of `activity`, in the order of the project's links.
    static auto of(const std::vector<Link_end>& ends, const qItem* activity) {
        const Link_end probe{activity, activity ? activity->GetId() : 0, 0, nullptr, nullptr};
        return std::equal_range(ends.begin(), ends.end(), probe, by_end);
    }
    static bool by_end(const Link_end& a, const Link_end& b) noexcept {
        return a.id != b.id ? a.id < b.id : std::less<>()(a.at, b.at);
    }
    // By activity, then in the project's order: sorted in place, with no buffer beside the lists.
    static bool by_end_in_order(const Link_end& a, const Link_end& b) noexcept {
        return a.id != b.id || a.at != b.at ? by_end(a, b) : a.order < b.order;
    }
};

qItem* unwatched_end(qItem* link, int number) {
    qItem* end = number < 0 ? nullptr : link->get_property_item(nullptr, number);
    return end && !end->is_deleted() ? end : nullptr;
}

const Link_index& link_index(qCollection* links) {
    thread_local Link_index index;
    const kernel::handle_t handle = links->get_handle();
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (index.links == handle && index.stamp == stamp)
        return index;
    index.into.clear();
    index.out_of.clear();
    const qType* type = links->get_element_type();
    const int predecessor = type->get_member_no("Predecessor"), successor = type->get_member_no("Successor");
    for (int i = 0; i < links->GetElementsNo(); ++i) {
        qItem* link = links->GetAt(i);
        if (!link || link->is_deleted())
            continue;
        qItem* from = unwatched_end(link, predecessor);
        qItem* to = unwatched_end(link, successor);
        if (to)
            index.into.push_back({to, to->GetId(), i, link, from});
        if (from)
            index.out_of.push_back({from, from->GetId(), i, link, to});
    }
    // Links made along the work come with their ends in order already: one pass finds that.
    for (std::vector<Link_end>* ends : {&index.into, &index.out_of})
        if (!std::is_sorted(ends->begin(), ends->end(), Link_index::by_end_in_order))
            std::sort(ends->begin(), ends->end(), Link_index::by_end_in_order);
    index.links = handle;
    index.stamp = stamp;
    return index;
}

// What a reader of the index depends on: which links there are and where each one's ends are.
void watch_link_ends(qCollection* links) {
    const qType* type = links->get_element_type();
    kernel::record_all_items_read(type);
    kernel::record_member_read_of_all(type, type->get_member_no("Predecessor"));
    kernel::record_member_read_of_all(type, type->get_member_no("Successor"));
}

// Whether `to` follows `from` through the links, leaving out the one being changed.
bool reaches(qCollection* links, qItem* from, qItem* to, const qItem* passed_over = nullptr) {
    const Link_index& index = link_index(links);
    std::vector<qItem*> stack{from};
    std::unordered_set<const qItem*> seen;
    while (!stack.empty()) {
        qItem* at = stack.back();
        stack.pop_back();
        if (at == to)
            return true;
        if (!seen.insert(at).second)
            continue;
        for (auto [end, last] = Link_index::of(index.out_of, at); end != last; ++end)
            if (end->link != passed_over && end->other)
                stack.push_back(end->other);
    }
    return false;
}

// A duration shown in a cell is drawn again when its calendar, its master or their days off change.
void watch_holidays(qItem* calendar) {
    for (int depth = 0; calendar && depth < 2; ++depth) {
        if (qCollection* holidays = calendar->get_collection("Holidays")) {
            kernel::record_read(calendar, calendar->get_type()->get_member_no("Holidays"));
            for (int i = 0; i < holidays->GetElementsNo(); ++i)
                if (qItem* h = holidays->GetAt(i); h && !h->is_deleted())
                    for (const char* member : {"Start", "End"})
                        (void)recorded_property(h, member);
        }
        const variant master = recorded_property(calendar, "MasterCalendarId");
        const bool whole = master.GetType() == variant::vt_long || master.GetType() == variant::vt_value32;
        qItem* next = whole && master.GetLong() > 0
                          ? qEngine_resources::instance().get_qitem(
                                calendar->get_id_hi(), static_cast<std::uint32_t>(master.GetLong()))
                          : nullptr;
        calendar = next != calendar ? next : nullptr;
    }
}

qItem* activity_argument(const Value& v) {
    qItem* item = kernel::binding::object_item(v.object());
    if (!item)
        refuse("Scegliere un'attività del progetto.");
    if (!is_activity(item))
        refuse("Solo un'attività può precedere un'attività.");
    return item;
}

void add_link(qItem* predecessor, qItem* successor) {
    const std::string why = link_refusal(predecessor, successor);
    if (!why.empty())
        refuse(why);
    for (qItem* p : predecessors_of(successor))
        if (p == predecessor)
            return; // linked already
    qCollection* links = links_of(project_of(successor));
    qItem* link = links ? links->CreateNewElement(nullptr) : nullptr;
    if (!link)
        refuse("Il progetto non ha collegamenti.");
    variant v;
    v.SetItem(predecessor);
    link->SetProperty(nullptr, "Predecessor", v);
    v.SetItem(successor);
    link->SetProperty(nullptr, "Successor", v);
    link->SetProperty(nullptr, "Kind", variant("FS"));
}

// The predecessors typed as a text: codes or names separated by commas or semicolons. Every one must
// name an activity, and none may be refused, before any link changes.
void set_predecessors(qItem* successor, const std::string& text) {
    qItem* project = project_of(successor);
    std::vector<qItem*> wanted;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find_first_of(",;", from);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = trimmed(text.substr(from, end - from));
        from = end + 1;
        if (part.empty())
            continue;
        qItem* found = find_activity(project, part);
        if (!found)
            refuse("Nessuna attività del progetto si chiama \"" + part + "\".");
        if (std::find(wanted.begin(), wanted.end(), found) == wanted.end())
            wanted.push_back(found);
    }
    qCollection* links = links_of(project);
    if (!links)
        refuse("Il progetto non ha collegamenti.");
    // Links that are no longer wanted go first, so the loop test sees the links that stay.
    std::vector<qItem*> dropped;
    for (auto [end, last] = Link_index::of(link_index(links).into, successor); end != last; ++end)
        if (std::find(wanted.begin(), wanted.end(), end->other) == wanted.end())
            dropped.push_back(end->link);
    for (qItem* p : wanted) {
        const std::string why = link_refusal(p, successor);
        if (!why.empty())
            refuse(why);
    }
    for (qItem* link : dropped)
        links->DeleteElement(nullptr, link);
    for (qItem* p : wanted)
        add_link(p, successor);
}

// One end of a link picked on the links page: the activity (or none, to clear it) is checked with the
// other end, this link left out of the loop test.
void set_link_end(qItem* link, const char* end, const Value& chosen) {
    if (chosen.is_nullish()) {
        link->SetProperty(nullptr, end, variant());
        return;
    }
    qItem* activity = activity_argument(chosen);
    if (project_of(activity) != project_of(link))
        refuse("\"" + label_of(activity) + "\" appartiene a un altro progetto.");
    const bool is_predecessor = std::string(end) == "Predecessor";
    if (qItem* other = item_property(link, is_predecessor ? "Successor" : "Predecessor")) {
        const std::string why =
            is_predecessor ? link_refusal(activity, other, link) : link_refusal(other, activity, link);
        if (!why.empty())
            refuse(why);
    }
    variant v;
    v.SetItem(activity);
    link->SetProperty(nullptr, end, v);
    // A link made by picking its ends is finish to start, as one made in the activities sheet.
    if (recorded_property(link, "Kind").ToString().IsEmpty())
        link->SetProperty(nullptr, "Kind", variant("FS"));
}

} // namespace

CCalendarCalculator Work_week::calculator() const {
    CCalendarCalculator calendar(false);
    calendar.Init(Calendar_definition{0, vq_date::minutes_per_day, working_days, holidays});
    return calendar;
}

void activity_calendar(qItem* activity, CCalendarCalculator& into) {
    qItem* calendar = item_property(activity, "Calendar");
    if (!calendar)
        calendar = item_property(project_of(activity), "Calendar");
    // A calendar's master lends it its days off, in durations as in the loads and costs.
    if (calendar) {
        for (const char* member : {"WorkingDays", "MasterCalendarId"})
            (void)recorded_property(calendar, member);
        watch_holidays(calendar);
    }
    if (!calendar || !into.InitCalendarCalculatorFromOldCalendar(calendar))
        into.Init(Calendar_definition{0, vq_date::minutes_per_day, 0x3E, {}});
}

Work_week Work_week::of_activity(qItem* activity) {
    CCalendarCalculator calendar(false);
    activity_calendar(activity, calendar);
    Work_week week;
    week.working_days = calendar.definition().working_days;
    week.holidays = calendar.definition().days_off;
    return week;
}

std::int32_t day_of(const vq_date& date) noexcept {
    return CCalendarCalculator::day_of(date);
}

std::int32_t working_days_between(const vq_date& start, const vq_date& end, const Work_week& week) {
    if (start.IsNull() || end.IsNull())
        return 0;
    const std::int64_t n = week.calculator().CountWorkingDays(day_of(start), day_of(end));
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
}

vq_date end_after_working_days(const vq_date& start, std::int32_t days, const Work_week& week) {
    if (start.IsNull() || days < 0)
        return {};
    // No working day at all: the last day is the one before the start (a milestone).
    if (days == 0)
        return start - vq_date::minutes_per_day;
    const std::int64_t last = week.calculator().LastOfWorkingDays(day_of(start), days);
    if (last == CCalendarCalculator::no_day || last > CCalendarCalculator::last_day)
        return {};
    return start + static_cast<std::int32_t>(last - day_of(start)) * vq_date::minutes_per_day;
}

std::vector<qItem*> predecessors_of(qItem* activity) {
    std::vector<qItem*> out;
    qCollection* links = links_of(project_of(activity));
    if (!links)
        return out;
    watch_link_ends(links);
    const Link_index& index = link_index(links);
    for (auto [end, last] = Link_index::of(index.into, activity); end != last; ++end)
        if (end->other && std::find(out.begin(), out.end(), end->other) == out.end())
            out.push_back(end->other);
    return out;
}

std::string link_refusal(qItem* predecessor, qItem* successor, const qItem* changed_link) {
    if (!is_activity(predecessor) || !is_activity(successor))
        return "Si possono collegare solo attività.";
    if (predecessor == successor)
        return "Un'attività non può seguire se stessa: \"" + label_of(successor) +
               "\" è stata scelta come propria predecessora.";
    if (project_of(predecessor) != project_of(successor))
        return "\"" + label_of(predecessor) + "\" appartiene a un altro progetto.";
    qCollection* links = links_of(project_of(successor));
    if (links && reaches(links, successor, predecessor, changed_link))
        return "\"" + label_of(predecessor) + "\" segue già \"" + label_of(successor) +
               "\": il collegamento chiuderebbe un ciclo.";
    return {};
}

qItem* find_activity(qItem* project, const std::string& text) {
    const std::string want = trimmed(text);
    qCollection* activities = project ? project->get_collection("Activities") : nullptr;
    if (!activities || want.empty())
        return nullptr;
    for (const char* member : {"Code", "Name"})
        for (int i = 0; i < activities->GetElementsNo(); ++i) {
            qItem* a = activities->GetAt(i);
            if (a && !a->is_deleted() && same_text(recorded_property(a, member), want))
                return a;
        }
    return nullptr;
}

void register_planning_operations() {
    static const bool registered = [] {
        using kernel::binding::register_item_operation;
        register_item_operation("Activity", "Project", 0, [](qItem* self, Args) {
            qItem* project = project_of(self);
            return project ? Value::from_object(kernel::binding::item_object(project)) : Value::null();
        });
        register_item_operation("Activity", "WorkingDays", 0, [](qItem* self, Args) {
            const vq_date start = date_property(self, "Start"), end = date_property(self, "End");
            if (start.IsNull() || end.IsNull())
                return Value::null();
            return Value::from_long(working_days_between(start, end, Work_week::of_activity(self)));
        });
        register_item_operation("Activity", "EndAfterWorkingDays", 1, [](qItem* self, Args args) {
            const std::string typed = trimmed(kernel::script::to_text(args[0]));
            if (typed.empty() || typed.find_first_not_of("0123456789") != std::string::npos)
                refuse("Una durata è un numero intero di giorni lavorativi, per esempio 5.");
            if (typed.size() > 9 || kernel::script::to_long(args[0]) > longest_duration)
                refuse("Una durata è di al massimo " + std::to_string(longest_duration) +
                       " giorni lavorativi.");
            const auto days = static_cast<std::int32_t>(kernel::script::to_long(args[0]));
            const vq_date start = date_property(self, "Start");
            if (start.IsNull())
                refuse("Dare all'attività un inizio prima della durata.");
            CCalendarCalculator calendar(false);
            activity_calendar(self, calendar);
            if (!calendar.HasWorkingDays())
                refuse("Il calendario dell'attività non ha giorni lavorativi.");
            const vq_date end = end_after_working_days(start, days, Work_week::of_activity(self));
            if (end.IsNull())
                refuse("La fine di " + std::to_string(days) +
                       " giorni lavorativi cadrebbe oltre l'ultima data che il programma conosce.");
            variant value;
            value.SetDate(end);
            return kernel::binding::to_value(value);
        });
        register_item_operation("Activity", "Predecessors", 0, [](qItem* self, Args) {
            std::string text;
            for (qItem* p : predecessors_of(self))
                text += (text.empty() ? "" : ", ") + label_of(p);
            return Value::from_text(text);
        });
        register_item_operation("Activity", "AddPredecessor", 1, [](qItem* self, Args args) {
            if (args[0].is_nullish())
                return Value::null();
            add_link(activity_argument(args[0]), self);
            return Value::null();
        });
        // A link: its project (the owner of the links), and its ends picked on the links page.
        register_item_operation("Link", "Project", 0, [](qItem* self, Args) {
            qItem* project = project_of(self);
            return project ? Value::from_object(kernel::binding::item_object(project)) : Value::null();
        });
        register_item_operation("Link", "SetPredecessor", 1, [](qItem* self, Args args) {
            set_link_end(self, "Predecessor", args[0]);
            return Value::null();
        });
        register_item_operation("Link", "SetSuccessor", 1, [](qItem* self, Args args) {
            set_link_end(self, "Successor", args[0]);
            return Value::null();
        });
        register_item_operation("Activity", "SetPredecessors", 1, [](qItem* self, Args args) {
            set_predecessors(self, kernel::script::to_text(args[0]));
            return Value::null();
        });
        // What the Gantt column's insert tool asks of the model: a new activity of the project beside
        // the one pressed (the activities have no sub-activities: a sub-row's is one more of the
        // project's), the project's first one, and whether an activity sums others up (none does).
        const auto new_activity = [](qCollection* activities) {
            qItem* made = activities
                              ? activities->CreateNewElement(Qarta_server::get_current_calling_thread())
                              : nullptr;
            return made ? Value::from_object(kernel::binding::item_object(made)) : Value::null();
        };
        for (const char* name :
             {"CreateAPGAndTaskAfterMe", "CreateSubAPGAndTaskAfterMe", "Add4TaskInsertTool"})
            register_item_operation("Activity", name, 0, [new_activity](qItem* self, Args) {
                return new_activity(self->get_owner_collection());
            });
        register_item_operation("tl_Project", "CreateFirstAPGAndTask", 0, [new_activity](qItem* self, Args) {
            return new_activity(self->get_collection("Activities"));
        });
        register_item_operation("Activity", "IsSummary", 0, [](qItem*, Args) { return Value::from_long(0); });
        return true;
    }();
    (void)registered;
}

} // namespace planning
