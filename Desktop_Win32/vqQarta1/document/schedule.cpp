#include "document/schedule.h"

#include "document/planning_operations.h"
#include "vqcore/date_time_span.h"
#include "vqcore/variant.h"
#include "vqcore/variant_compare.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <unordered_map>

namespace planning {

namespace schedule {

namespace {

// Every date of the pass is a day boundary: boundary b is the midnight that starts day b. An activity
// starts at the boundary of its first day and finishes at the one after its last; a calendar counts
// the working days before a boundary (its ordinal), the one number line on which durations, lags and
// floats are added. Of the boundaries sharing an ordinal the pass keeps those tight to the work: the
// start of a working day for a start, the end of one for a finish, so that a calendar that works on
// the days another one rests sees when the work really stopped.
using Ordinal = std::int64_t;

struct Pass {
    const Network& net;
    std::vector<Ordinal> early_start, late_finish, free_bound;
    std::vector<std::int64_t> start_day, finish_day; // early boundaries
    std::vector<std::int64_t> late_start_day, late_finish_day;

    const CCalendarCalculator& calendar_of(int task) const {
        return net.calendars[static_cast<std::size_t>(net.tasks[static_cast<std::size_t>(task)].calendar)];
    }
    const CCalendarCalculator& lag_calendar(const Link& l) const {
        return l.calendar >= 0 ? net.calendars[static_cast<std::size_t>(l.calendar)]
                               : calendar_of(l.successor);
    }
    static Ordinal ordinal(const CCalendarCalculator& c, std::int64_t boundary) {
        return c.WorkingDaysBefore(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(boundary, INT32_MIN, INT32_MAX)));
    }
    // The boundary that starts working day `k`, and the one that ends working day k - 1.
    static std::int64_t start_boundary(const CCalendarCalculator& c, Ordinal k) { return c.WorkingDayAt(k); }
    static std::int64_t finish_boundary(const CCalendarCalculator& c, Ordinal k) {
        return c.WorkingDayAt(k - 1) + 1;
    }
    std::int32_t duration(int task) const { return net.tasks[static_cast<std::size_t>(task)].duration; }

    // How early the successor may start by one link, as an ordinal of its calendar.
    Ordinal forward(const Link& l) const {
        const auto p = static_cast<std::size_t>(l.predecessor);
        const bool from_finish =
            l.kind == Link_kind::finish_to_start || l.kind == Link_kind::finish_to_finish;
        std::int64_t b = from_finish ? finish_day[p] : start_day[p];
        if (l.lag != 0) {
            const CCalendarCalculator& lag = lag_calendar(l);
            b = finish_boundary(lag, ordinal(lag, b) + l.lag);
        }
        const Ordinal t = ordinal(calendar_of(l.successor), b);
        const bool to_finish = l.kind == Link_kind::finish_to_finish || l.kind == Link_kind::start_to_finish;
        return to_finish ? t - duration(l.successor) : t;
    }

    // How late the predecessor may finish by one link, given the successor's start and finish
    // boundaries, as an ordinal of the predecessor's calendar.
    Ordinal backward(const Link& l, std::int64_t successor_start, std::int64_t successor_finish) const {
        const bool at_start = l.kind == Link_kind::finish_to_start || l.kind == Link_kind::start_to_start;
        std::int64_t b = at_start ? successor_start : successor_finish;
        if (l.lag != 0) {
            const CCalendarCalculator& lag = lag_calendar(l);
            b = start_boundary(lag, ordinal(lag, b) - l.lag);
        }
        const Ordinal t = ordinal(calendar_of(l.predecessor), b);
        const bool from_start = l.kind == Link_kind::start_to_start || l.kind == Link_kind::start_to_finish;
        return from_start ? t + duration(l.predecessor) : t;
    }
};

bool in_dates(std::int64_t day) {
    return day >= 1 && day <= CCalendarCalculator::last_day;
}

} // namespace

Result compute(const Network& net) {
    Result result;
    const auto n = net.tasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int c = net.tasks[i].calendar;
        if (c < 0 || static_cast<std::size_t>(c) >= net.calendars.size() ||
            !net.calendars[static_cast<std::size_t>(c)].HasWorkingDays()) {
            result.error = "Il calendario dell'attività non ha giorni lavorativi.";
            result.culprit = static_cast<int>(i);
            return result;
        }
    }
    // The links out of and into each task, as offsets into one array each.
    std::vector<std::uint32_t> out_first(n + 1, 0), in_first(n + 1, 0);
    std::vector<std::uint32_t> valid;
    valid.reserve(net.links.size());
    for (std::size_t k = 0; k < net.links.size(); ++k) {
        const Link& l = net.links[k];
        if (l.predecessor < 0 || l.successor < 0 || static_cast<std::size_t>(l.predecessor) >= n ||
            static_cast<std::size_t>(l.successor) >= n ||
            (l.calendar >= 0 && static_cast<std::size_t>(l.calendar) >= net.calendars.size()))
            continue;
        valid.push_back(static_cast<std::uint32_t>(k));
        ++out_first[static_cast<std::size_t>(l.predecessor) + 1];
        ++in_first[static_cast<std::size_t>(l.successor) + 1];
    }
    for (std::size_t i = 0; i < n; ++i) {
        out_first[i + 1] += out_first[i];
        in_first[i + 1] += in_first[i];
    }
    std::vector<std::uint32_t> out_links(valid.size()), in_links(valid.size());
    {
        std::vector<std::uint32_t> o(out_first.begin(), out_first.end() - 1),
            in(in_first.begin(), in_first.end() - 1);
        for (std::uint32_t k : valid) {
            out_links[o[static_cast<std::size_t>(net.links[k].predecessor)]++] = k;
            in_links[in[static_cast<std::size_t>(net.links[k].successor)]++] = k;
        }
    }
    // The order of the passes: every task after all its predecessors. What is left over lies on a loop.
    std::vector<std::uint32_t> order;
    order.reserve(n);
    {
        std::vector<std::uint32_t> waiting(n);
        for (std::size_t i = 0; i < n; ++i) {
            waiting[i] = in_first[i + 1] - in_first[i];
            if (waiting[i] == 0)
                order.push_back(static_cast<std::uint32_t>(i));
        }
        for (std::size_t at = 0; at < order.size(); ++at)
            for (std::uint32_t e = out_first[order[at]]; e < out_first[order[at] + 1]; ++e) {
                const auto s = static_cast<std::size_t>(net.links[out_links[e]].successor);
                if (--waiting[s] == 0)
                    order.push_back(static_cast<std::uint32_t>(s));
            }
        if (order.size() < n) {
            for (std::size_t i = 0; i < n; ++i)
                if (waiting[i] != 0) {
                    result.culprit = static_cast<int>(i);
                    break;
                }
            result.error = "I collegamenti chiudono un ciclo: il programma non si può calcolare.";
            return result;
        }
    }

    Pass pass{net, {}, {}, {}, {}, {}, {}, {}};
    pass.early_start.assign(n, 0);
    pass.start_day.assign(n, 0);
    pass.finish_day.assign(n, 0);
    pass.late_finish.assign(n, 0);
    pass.free_bound.assign(n, 0);
    pass.late_start_day.assign(n, 0);
    pass.late_finish_day.assign(n, 0);

    // Forward: as early as the links and the start constraint allow; a task that no link drives keeps
    // its own start (moved to a working day).
    std::int64_t project_finish = INT64_MIN;
    for (std::uint32_t i : order) {
        const Task& t = net.tasks[i];
        const CCalendarCalculator& c = net.calendars[static_cast<std::size_t>(t.calendar)];
        Ordinal es = INT64_MIN;
        for (std::uint32_t e = in_first[i]; e < in_first[i + 1]; ++e)
            es = std::max(es, pass.forward(net.links[in_links[e]]));
        if (es == INT64_MIN)
            es = Pass::ordinal(c, t.start);
        if (t.start_no_earlier != no_date_before)
            es = std::max(es, Pass::ordinal(c, t.start_no_earlier));
        pass.early_start[i] = es;
        pass.start_day[i] = Pass::start_boundary(c, es);
        pass.finish_day[i] = t.duration > 0 ? Pass::finish_boundary(c, es + t.duration) : pass.start_day[i];
        project_finish = std::max(project_finish, pass.finish_day[i]);
        if (!in_dates(pass.start_day[i]) || !in_dates(pass.finish_day[i])) {
            result.error = "Il programma porterebbe l'attività oltre le date che il programma conosce.";
            result.culprit = static_cast<int>(i);
            return result;
        }
    }

    // Backward: as late as the successors' late dates, the project's finish and the finish constraint
    // allow; free float against the successors' early dates.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::uint32_t i = *it;
        const Task& t = net.tasks[i];
        const CCalendarCalculator& c = net.calendars[static_cast<std::size_t>(t.calendar)];
        Ordinal lf = Pass::ordinal(c, project_finish), free = lf;
        for (std::uint32_t e = out_first[i]; e < out_first[i + 1]; ++e) {
            const Link& l = net.links[out_links[e]];
            const auto s = static_cast<std::size_t>(l.successor);
            lf = std::min(lf, pass.backward(l, pass.late_start_day[s], pass.late_finish_day[s]));
            free = std::min(free, pass.backward(l, pass.start_day[s], pass.finish_day[s]));
        }
        if (t.finish_no_later != no_date_after)
            lf = std::min(lf, Pass::ordinal(c, std::int64_t{t.finish_no_later} + 1));
        pass.late_finish[i] = lf;
        pass.free_bound[i] = free;
        pass.late_start_day[i] = Pass::start_boundary(c, lf - t.duration);
        pass.late_finish_day[i] = t.duration > 0 ? Pass::finish_boundary(c, lf) : pass.late_start_day[i];
        if (!in_dates(pass.late_start_day[i]) || !in_dates(pass.late_finish_day[i])) {
            result.error = "Il programma porterebbe l'attività oltre le date che il programma conosce.";
            result.culprit = static_cast<int>(i);
            return result;
        }
    }

    result.dates.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Dates& d = result.dates[i];
        const Ordinal ef = pass.early_start[i] + net.tasks[i].duration;
        d.early_start = static_cast<std::int32_t>(pass.start_day[i]);
        d.early_finish = static_cast<std::int32_t>(pass.finish_day[i] - 1);
        d.late_start = static_cast<std::int32_t>(pass.late_start_day[i]);
        d.late_finish = static_cast<std::int32_t>(pass.late_finish_day[i] - 1);
        d.total_float = pass.late_finish[i] - ef;
        d.free_float = std::min(pass.free_bound[i] - ef, std::max<std::int64_t>(d.total_float, 0));
        const CCalendarCalculator& c = net.calendars[static_cast<std::size_t>(net.tasks[i].calendar)];
        d.free_finish = d.free_float > 0
                            ? static_cast<std::int32_t>(Pass::finish_boundary(c, ef + d.free_float) - 1)
                            : d.early_finish;
        d.critical = d.total_float <= 0;
    }
    return result;
}

} // namespace schedule

namespace {

using kernel::script::Args;
using kernel::script::Value;

variant read(qItem* item, const char* name) {
    variant v;
    if (item)
        item->GetProperty(nullptr, name, v);
    return v;
}

qItem* read_item(qItem* item, const char* name) {
    const variant v = read(item, name);
    qItem* found = v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
    return found && !found->is_deleted() ? found : nullptr;
}

bool day_property(qItem* item, const char* name, std::int32_t& day) {
    const variant v = read(item, name);
    if (v.GetType() != variant::vt_date || v.GetDate().IsNull())
        return false;
    day = CCalendarCalculator::day_of(v.GetDate());
    return true;
}

std::string name_of(qItem* activity) {
    for (const char* member : {"Name", "Code"}) {
        const variant v = read(activity, member);
        if (v.GetType() == variant::vt_string && !v.ToString().IsEmpty())
            return v.ToString().str();
    }
    return "(senza nome)";
}

schedule::Link_kind kind_of(const variant& v) {
    const std::string text = v.GetType() == variant::vt_string ? v.ToString().str() : std::string();
    // A kind may be given by its type's number: 1 SS, 2 SF, 3 FS, 4 FF, and 5 (a start to start drawn
    // at the rows' facing edges).
    if (text == "1" || text == "5")
        return schedule::Link_kind::start_to_start;
    if (text == "2")
        return schedule::Link_kind::start_to_finish;
    if (text == "4")
        return schedule::Link_kind::finish_to_finish;
    if (text == "SS" || text == "ss")
        return schedule::Link_kind::start_to_start;
    if (text == "FF" || text == "ff")
        return schedule::Link_kind::finish_to_finish;
    if (text == "SF" || text == "sf")
        return schedule::Link_kind::start_to_finish;
    return schedule::Link_kind::finish_to_start;
}

// Writes only what changed, so a project scheduled again as it was makes no change (and the idle
// pass does not run again on its own writes).
void set_if_changed(qItem* item, const char* name, const variant& value) {
    variant have;
    item->GetProperty(nullptr, name, have);
    if (same_variant_value(have, value))
        return;
    item->SetProperty(nullptr, name, value);
}

variant date_value(std::int32_t day) {
    variant v;
    v.SetDate(vq_date::FromData(day * vq_date::minutes_per_day));
    return v;
}

// The time of day an activity's dates carry is kept as it was.
variant date_value(std::int32_t day, qItem* item, const char* name) {
    const variant have = read(item, name);
    const std::int32_t minutes =
        have.GetType() == variant::vt_date && !have.GetDate().IsNull()
            ? have.GetDate().GetData() -
                  CCalendarCalculator::day_of(have.GetDate()) * vq_date::minutes_per_day
            : 0;
    variant v;
    v.SetDate(vq_date::FromData(day * vq_date::minutes_per_day + minutes));
    return v;
}

} // namespace

std::string schedule_project(qItem* project, int* moved) {
    int changed = 0;
    qCollection* activities = project ? project->get_collection("Activities") : nullptr;
    qCollection* links = project ? project->get_collection("Links") : nullptr;
    if (!activities)
        return "Il progetto non ha attività.";
    schedule::Network net;
    std::unordered_map<const qItem*, int> calendar_no;
    auto calendar_index = [&](qItem* owner, qItem* calendar) {
        const auto [at, added] = calendar_no.emplace(calendar, static_cast<int>(net.calendars.size()));
        if (added) {
            net.calendars.emplace_back(false);
            activity_calendar(owner, net.calendars.back());
        }
        return at->second;
    };
    qItem* project_calendar = read_item(project, "Calendar");
    // Where an activity without dates starts when the links leading into it come from no scheduled
    // activity: the project's start, else today.
    std::int32_t fallback_start = CCalendarCalculator::day_of(vq_date::Now());
    day_property(project, "Start", fallback_start);
    std::vector<qItem*> items;
    std::unordered_map<const qItem*, int> task_no;
    // Activities a link leads into are scheduled even without dates of their own.
    std::unordered_map<const qItem*, bool> driven;
    const int link_count = links ? links->GetElementsNo() : 0;
    for (int k = 0; k < link_count; ++k)
        if (qItem* l = links->GetAt(k); l && !l->is_deleted() && read_item(l, "Predecessor"))
            if (qItem* s = read_item(l, "Successor"))
                driven[s] = true;
    for (int i = 0; i < activities->GetElementsNo(); ++i) {
        qItem* a = activities->GetAt(i);
        if (!a || a->is_deleted())
            continue;
        schedule::Task t;
        std::int32_t start = 0, end = 0;
        const bool has_start = day_property(a, "Start", start);
        if (!has_start && !driven.count(a))
            continue;
        qItem* own = read_item(a, "Calendar");
        t.calendar = calendar_index(a, own ? own : project_calendar);
        const CCalendarCalculator& c = net.calendars[static_cast<std::size_t>(t.calendar)];
        t.start = has_start ? start : fallback_start;
        if (has_start && day_property(a, "End", end))
            t.duration =
                static_cast<std::int32_t>(std::min<std::int64_t>(c.CountWorkingDays(start, end), 100000));
        else
            t.duration = 1;
        std::int32_t limit = 0;
        if (day_property(a, "StartNoEarlierThan", limit))
            t.start_no_earlier = limit;
        if (day_property(a, "FinishNoLaterThan", limit))
            t.finish_no_later = limit;
        task_no.emplace(a, static_cast<int>(net.tasks.size()));
        net.tasks.push_back(t);
        items.push_back(a);
    }
    for (int k = 0; k < link_count; ++k) {
        qItem* l = links->GetAt(k);
        if (!l || l->is_deleted())
            continue;
        const auto p = task_no.find(read_item(l, "Predecessor"));
        const auto s = task_no.find(read_item(l, "Successor"));
        if (p == task_no.end() || s == task_no.end())
            continue;
        schedule::Link link;
        link.predecessor = p->second;
        link.successor = s->second;
        link.kind = kind_of(read(l, "Kind"));
        const variant lag = read(l, "Lag");
        const variant mode = read(l, "CalcMode");
        // Calculation modes 8 and 9 draw the lag but do not count it.
        const bool lag_ignored =
            (mode.GetType() == variant::vt_long || mode.GetType() == variant::vt_value32) &&
            (mode.GetLong() == 8 || mode.GetLong() == 9);
        if (lag.GetType() == variant::vt_span && !lag_ignored)
            link.lag = lag.GetSpan().GetData() / vq_date::minutes_per_day;
        if (qItem* calendar = read_item(l, "Calendar"))
            link.calendar = calendar_index(calendar, calendar);
        net.links.push_back(link);
    }
    const schedule::Result result = schedule::compute(net);
    if (!result.error.empty())
        return result.culprit >= 0
                   ? "\"" + name_of(items[static_cast<std::size_t>(result.culprit)]) + "\": " + result.error
                   : result.error;
    for (std::size_t i = 0; i < items.size(); ++i) {
        qItem* a = items[i];
        const schedule::Dates& d = result.dates[i];
        std::int32_t start = 0, end = 0;
        const bool had_start = day_property(a, "Start", start), had_end = day_property(a, "End", end);
        if (!had_start || !had_end || start != d.early_start || end != d.early_finish)
            ++changed;
        // The later date first, so that Start never passes End on the way.
        if (had_start && d.early_start > start) {
            set_if_changed(a, "End", date_value(d.early_finish, a, "End"));
            set_if_changed(a, "Start", date_value(d.early_start, a, "Start"));
        } else {
            set_if_changed(a, "Start", date_value(d.early_start, a, "Start"));
            set_if_changed(a, "End", date_value(d.early_finish, a, "End"));
        }
        set_if_changed(a, "EarlyStart", date_value(d.early_start));
        set_if_changed(a, "EarlyFinish", date_value(d.early_finish));
        set_if_changed(a, "LateStart", date_value(d.late_start));
        set_if_changed(a, "LateFinish", date_value(d.late_finish));
        set_if_changed(a, "TotalFloat", variant(static_cast<long>(d.total_float)));
        set_if_changed(a, "FreeFloat", variant(static_cast<long>(d.free_float)));
        set_if_changed(a, "Critical", variant(d.critical));
        set_if_changed(a, "FreeFinish", date_value(d.free_finish));
    }
    if (moved)
        *moved = changed;
    return {};
}

bool schedule_project_when_due(qItem* project) {
    thread_local std::uint64_t scheduled_at = 0;
    thread_local const qItem* scheduled_project = nullptr;
    if (!project || project->is_deleted())
        return false;
    const variant automatic = read(project, "AutoSchedule");
    if (automatic.GetType() != variant::vt_bool || !automatic.ToBool())
        return false;
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (scheduled_project == project && scheduled_at == stamp)
        return false;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // A change still open is scheduled into its own undo step. After an undo or a redo the dates came
    // back with the data they were scheduled for: scheduling again would clear what is left to redo.
    const bool joins = thread && thread->has_open_transaction();
    const bool due = joins || !thread || thread->redo_steps() == 0;
    if (due) {
        schedule_project(project); // a loop waits for the planner's "Calcola programma", which tells it
        if (thread && !joins && thread->has_open_transaction())
            thread->commit_transaction();
    }
    scheduled_project = project;
    scheduled_at = kernel::current_change_stamp();
    return due;
}

void register_schedule_operations() {
    static const bool registered = [] {
        using kernel::binding::register_item_operation;
        register_item_operation("tl_Project", "Schedule", 0, [](qItem* self, Args) {
            int moved = 0;
            const std::string why = schedule_project(self, &moved);
            if (!why.empty())
                throw basic_exeption(kernel::script::err_generic, why);
            return Value::from_long(moved);
        });
        return true;
    }();
    (void)registered;
}

} // namespace planning
