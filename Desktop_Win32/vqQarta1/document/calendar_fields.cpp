#include "document/calendar_fields.h"

#include "document/operation_support.h"
#include "document/planning_operations.h"

#include "vqcore/variant.h"
#include "vqcore/vq_date.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include <cctype>
#include <cstdio>

namespace planning {

namespace {

using kernel::script::Args;
using kernel::script::Value;
using support::recorded_property;
using support::refuse;

std::optional<std::int32_t> long_field(qItem* item, const char* name) {
    const variant v = recorded_property(item, name);
    if (v.GetType() == variant::vt_long || v.GetType() == variant::vt_value32)
        return static_cast<std::int32_t>(v.GetLong());
    return std::nullopt;
}

vq_date date_field(qItem* item, const char* name) {
    const variant v = recorded_property(item, name);
    return v.GetType() == variant::vt_date ? v.GetDate() : vq_date();
}

void set_long(qItem* item, const char* name, std::int32_t value) {
    item->SetProperty(nullptr, name, variant(static_cast<int>(value)));
}

void set_date(qItem* item, const char* name, const vq_date& value) {
    variant v;
    if (!value.IsNull())
        v.SetDate(value);
    item->SetProperty(nullptr, name, v);
}

Value date_value(const vq_date& d) {
    if (d.IsNull())
        return Value::null();
    variant v;
    v.SetDate(d);
    return kernel::binding::to_value(v);
}

int day_argument(const Value& v) {
    const std::int32_t day = kernel::script::to_long(v);
    if (weekday_bit(day) < 0)
        refuse("Un giorno della settimana va da 1 (lunedì) a 7 (domenica).");
    return day;
}

// A date a script or a date cell hands over; null for none.
vq_date date_argument(const Value& v) {
    if (v.is_nullish())
        return {};
    const variant d = kernel::binding::to_variant(v);
    if (d.GetType() == variant::vt_date)
        return d.GetDate().GetDatePart();
    // Typed into a cell: in the current date form or the ISO one.
    vq_date typed;
    const std::string text = kernel::script::to_text(v);
    if (d.GetType() == variant::vt_string && !text.empty() && typed.ScanByFormat(text.c_str()) &&
        !typed.IsNull())
        return typed.GetDatePart();
    refuse("\"" + text + "\" non è una data: scriverla come " + vq_date::ExpectedFormHint().str() + ".");
}

bool is_of_kind(const qItem* item, const char* type) {
    return item && !item->is_deleted() && item->get_type()->GetName() == type;
}

qCollection* holidays_of(qItem* calendar) {
    if (!calendar)
        return nullptr;
    kernel::record_read(calendar, calendar->get_type()->get_member_no("Holidays"));
    return calendar->get_collection("Holidays");
}

// The calendar whose holidays list holds the holiday.
qItem* calendar_of_holiday(qItem* holiday) {
    qCollection* owner = holiday ? holiday->get_owner_collection() : nullptr;
    return owner ? owner->get_owner() : nullptr;
}

// A working time is set only where it leaves the day a start before its end.
void set_working_time(qItem* calendar, bool start, const Value& typed) {
    const std::optional<std::int32_t> minutes = parse_time_of_day(kernel::script::to_text(typed));
    if (!minutes)
        refuse("Scrivere un orario come 08:00 o 17:30, da 00:00 a 24:00.");
    const std::optional<std::int32_t> other = long_field(calendar, start ? "WorkdayEnd" : "WorkdayStart");
    if (other && (start ? *minutes >= *other : *minutes <= *other))
        refuse(start ? "L'inizio della giornata lavorativa deve venire prima della fine (" +
                           time_of_day(*other) + ")."
                     : "La fine della giornata lavorativa deve venire dopo l'inizio (" + time_of_day(*other) +
                           ").");
    set_long(calendar, start ? "WorkdayStart" : "WorkdayEnd", *minutes);
}

// The holiday's last day off, as a planner reads it: End is the day after (a run of days [Start, End)).
vq_date last_day_of(qItem* holiday) {
    const vq_date start = date_field(holiday, "Start");
    const vq_date end = date_field(holiday, "End");
    if (end.IsNull() || (!start.IsNull() && end <= start))
        return start;
    return end.GetDatePart() - vq_date::minutes_per_day;
}

// The calendar an activity works to: its own, else its project's.
qItem* calendar_of_activity(qItem* activity) {
    const variant own = recorded_property(activity, "Calendar");
    if (own.GetType() == variant::vt_item && own.GetItem() && !own.GetItem()->is_deleted())
        return own.GetItem();
    qCollection* owner = activity->get_owner_collection();
    qItem* project = owner ? owner->get_owner() : nullptr;
    const variant shared = project ? recorded_property(project, "Calendar") : variant();
    return shared.GetType() == variant::vt_item && shared.GetItem() && !shared.GetItem()->is_deleted()
               ? shared.GetItem()
               : nullptr;
}

// A change of a calendar's working time keeps the working days of the activities that work to it
// (to it or to a calendar derived from it): their ends move, as a planner's durations stay.
class Durations_kept {
public:
    explicit Durations_kept(qItem* calendar) {
        qType* type = qEngine_resources::instance().get_qtype(std::string_view("Activity"));
        qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
        for (int i = 0; all && i < all->GetElementsNo(); ++i) {
            qItem* a = all->GetAt(i);
            qItem* works_to = a && !a->is_deleted() ? calendar_of_activity(a) : nullptr;
            if (!works_to || (works_to != calendar && master_calendar_of(works_to) != calendar))
                continue;
            const vq_date start = date_field(a, "Start"), end = date_field(a, "End");
            if (start.IsNull() || end.IsNull() || end < start)
                continue;
            m_kept.push_back({qItemPtr(a), working_days_between(start, end, Work_week::of_activity(a))});
        }
    }
    // After the change: each end where its working days now take it.
    void apply() const {
        for (const auto& [a, days] : m_kept) {
            if (a->is_deleted() || days <= 0)
                continue;
            const vq_date start = date_field(a.get(), "Start");
            const vq_date end = end_after_working_days(start, days, Work_week::of_activity(a.get()));
            const vq_date now = date_field(a.get(), "End");
            // The end keeps its time of day.
            const vq_date moved = end.IsNull() ? end : end.GetDatePart() + (now - now.GetDatePart());
            if (!moved.IsNull() && moved != now)
                set_date(a.get(), "End", moved);
        }
    }

private:
    std::vector<std::pair<qItemPtr, std::int32_t>> m_kept;
};

// Runs a change of the calendar's working time with the durations kept.
template <class Change> void keeping_durations(qItem* calendar, Change&& change) {
    const Durations_kept kept(calendar);
    change();
    kept.apply();
}

} // namespace

int weekday_bit(int day) noexcept {
    return day >= 1 && day <= 7 ? day % 7 : -1;
}

bool works_on(std::uint32_t mask, int day) noexcept {
    const int bit = weekday_bit(day);
    return bit >= 0 && (mask & (1u << bit)) != 0;
}

std::uint32_t with_day(std::uint32_t mask, int day, bool on) noexcept {
    const int bit = weekday_bit(day);
    if (bit < 0)
        return mask;
    return on ? mask | (1u << bit) : mask & ~(1u << bit);
}

namespace {
const char* const day_names[] = {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};

// 1 Monday to 7 Sunday for a word that starts with a day's short name; 0 for none.
int day_named(const std::string& word) {
    if (word.size() < 3)
        return 0;
    for (int d = 0; d < 7; ++d) {
        bool same = true;
        for (int i = 0; i < 3; ++i)
            same = same && std::tolower(static_cast<unsigned char>(word[static_cast<std::size_t>(i)])) ==
                               std::tolower(static_cast<unsigned char>(day_names[d][i]));
        if (same)
            return d + 1;
    }
    return 0;
}
} // namespace

std::string working_days_text(std::uint32_t mask) {
    std::string text;
    for (int day = 1; day <= 7; ++day)
        if (works_on(mask, day))
            text += (text.empty() ? "" : " ") + std::string(day_names[day - 1]);
    return text;
}

std::optional<std::uint32_t> parse_working_days(const std::string& text, std::uint32_t mask) {
    std::uint32_t days = mask & ~0x7Fu;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(" ,;", at);
        const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (word.empty())
            continue;
        const std::size_t dash = word.find('-');
        const int first = day_named(word.substr(0, dash));
        const int last = dash == std::string::npos ? first : day_named(word.substr(dash + 1));
        if (first == 0 || last == 0)
            return std::nullopt;
        // A run goes round the week's end ("Sab-Lun").
        for (int d = first;; d = d % 7 + 1) {
            days = with_day(days, d, true);
            if (d == last)
                break;
        }
    }
    return days;
}

std::string time_of_day(std::int32_t minutes) {
    if (minutes < 0 || minutes > vq_date::minutes_per_day)
        return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return text;
}

std::optional<std::int32_t> parse_time_of_day(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    const std::string t = text.substr(a, b - a);
    const std::size_t sep = t.find_first_of(":.");
    const std::string hours = t.substr(0, sep);
    const std::string mins = sep == std::string::npos ? std::string("0") : t.substr(sep + 1);
    auto digits = [](const std::string& s, std::size_t most) {
        if (s.empty() || s.size() > most)
            return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    if (!digits(hours, 2) || !digits(mins, 2) || (sep != std::string::npos && mins.size() != 2))
        return std::nullopt;
    const int h = std::stoi(hours), m = std::stoi(mins);
    if (m >= 60 || h > 24 || (h == 24 && m != 0))
        return std::nullopt;
    return h * 60 + m;
}

qItem* master_calendar_of(qItem* calendar) {
    if (!calendar || calendar->is_deleted())
        return nullptr;
    const std::optional<std::int32_t> id = long_field(calendar, "MasterCalendarId");
    if (!id || *id <= 0)
        return nullptr;
    qItem* master =
        qEngine_resources::instance().get_qitem(calendar->get_id_hi(), static_cast<std::uint32_t>(*id));
    return master && master != calendar && !master->is_deleted() ? master : nullptr;
}

void register_calendar_operations() {
    static const bool registered = [] {
        using kernel::binding::register_item_operation;
        // Working days as the page's check boxes, 1 Monday to 7 Sunday.
        register_item_operation("Calendar", "WorksOn", 1, [](qItem* self, Args args) {
            const int day = day_argument(args[0]);
            const std::optional<std::int32_t> mask = long_field(self, "WorkingDays");
            return Value::from_bool(works_on(mask ? static_cast<std::uint32_t>(*mask) : 0u, day));
        });
        register_item_operation("Calendar", "SetWorksOn", 2, [](qItem* self, Args args) {
            const int day = day_argument(args[0]);
            const std::optional<std::int32_t> mask = long_field(self, "WorkingDays");
            const std::uint32_t now = mask ? static_cast<std::uint32_t>(*mask) : 0u;
            const std::uint32_t next = with_day(now, day, kernel::script::to_bool(args[1]));
            if (next != now || !mask)
                keeping_durations(self,
                                  [&] { set_long(self, "WorkingDays", static_cast<std::int32_t>(next)); });
            return Value::null();
        });
        register_item_operation("Calendar", "WorkingDaysText", 0, [](qItem* self, Args) {
            const std::optional<std::int32_t> mask = long_field(self, "WorkingDays");
            return Value::from_text(working_days_text(mask ? static_cast<std::uint32_t>(*mask) : 0u));
        });
        register_item_operation("Calendar", "SetWorkingDaysText", 1, [](qItem* self, Args args) {
            const std::optional<std::int32_t> mask = long_field(self, "WorkingDays");
            const std::optional<std::uint32_t> days = parse_working_days(
                kernel::script::to_text(args[0]), mask ? static_cast<std::uint32_t>(*mask) : 0u);
            if (!days)
                refuse("Scrivere i giorni lavorativi per nome, per esempio \"Lun-Ven\" o \"Lun Mer Ven\".");
            keeping_durations(self, [&] { set_long(self, "WorkingDays", static_cast<std::int32_t>(*days)); });
            return Value::null();
        });
        // The working hours as times of day.
        register_item_operation("Calendar", "StartTime", 0, [](qItem* self, Args) {
            const std::optional<std::int32_t> m = long_field(self, "WorkdayStart");
            return m ? Value::from_text(time_of_day(*m)) : Value::null();
        });
        register_item_operation("Calendar", "EndTime", 0, [](qItem* self, Args) {
            const std::optional<std::int32_t> m = long_field(self, "WorkdayEnd");
            return m ? Value::from_text(time_of_day(*m)) : Value::null();
        });
        register_item_operation("Calendar", "SetStartTime", 1, [](qItem* self, Args args) {
            set_working_time(self, true, args[0]);
            return Value::null();
        });
        register_item_operation("Calendar", "SetEndTime", 1, [](qItem* self, Args args) {
            set_working_time(self, false, args[0]);
            return Value::null();
        });
        // The calendar this one derives from, whose holidays it keeps too.
        register_item_operation("Calendar", "MasterCalendar", 0, [](qItem* self, Args) {
            qItem* master = master_calendar_of(self);
            return master ? Value::from_object(kernel::binding::item_object(master)) : Value::null();
        });
        register_item_operation("Calendar", "MasterHolidays", 0, [](qItem* self, Args) {
            qItem* master = master_calendar_of(self);
            std::string text;
            if (qCollection* holidays = holidays_of(master))
                for (int i = 0; i < holidays->GetElementsNo(); ++i) {
                    qItem* h = holidays->GetAt(i);
                    const vq_date first = date_field(h, "Start");
                    if (!h || h->is_deleted() || first.IsNull())
                        continue;
                    const vq_date last = last_day_of(h);
                    std::string line = first.GetFormattedDate().str();
                    if (last > first)
                        line += " - " + last.GetFormattedDate().str();
                    const variant name = recorded_property(h, "Name");
                    if (name.GetType() == variant::vt_string && !name.ToString().str().empty())
                        line += "  " + name.ToString().str();
                    text += (text.empty() ? "" : "\n") + line;
                }
            if (master && text.empty())
                text = "(nessuna festività)";
            return Value::from_text(text);
        });
        // A day off from the date given, named as typed; the holiday made.
        register_item_operation("Calendar", "AddHoliday", 2, [](qItem* self, Args args) {
            const vq_date day = date_argument(args[0]);
            if (day.IsNull())
                refuse("Una festività ha bisogno di una data.");
            qCollection* holidays = holidays_of(self);
            if (!holidays)
                refuse("Il calendario non ha un elenco di festività.");
            const std::string name = args[1].is_nullish() ? std::string() : kernel::script::to_text(args[1]);
            qItem* h = nullptr;
            keeping_durations(self, [&] {
                h = holidays->CreateNewElement(nullptr);
                if (!h)
                    return;
                h->SetProperty(nullptr, "Name", variant(name.empty() ? "Festività" : name.c_str()));
                set_date(h, "Start", day);
                set_date(h, "End", day + vq_date::minutes_per_day);
            });
            if (!h)
                refuse("Non si è potuta aggiungere la festività.");
            return Value::from_object(kernel::binding::item_object(h));
        });
        // Only the calendar's own holidays go from its page: its master's stand there read-only.
        register_item_operation("Calendar", "RemoveHoliday", 1, [](qItem* self, Args args) {
            qItem* h = kernel::binding::argument_item(args, 0);
            if (!is_of_kind(h, "Holiday"))
                refuse("Scegliere una festività del calendario.");
            if (calendar_of_holiday(h) != self)
                refuse("La festività appartiene a un altro calendario: si toglie dalla pagina di quello.");
            keeping_durations(self, [&] { holidays_of(self)->DeleteElement(nullptr, h); });
            return Value::null();
        });
        register_item_operation("Holiday", "OwnerCalendar", 0, [](qItem* self, Args) {
            qItem* calendar = calendar_of_holiday(self);
            return calendar ? Value::from_object(kernel::binding::item_object(calendar)) : Value::null();
        });
        // A holiday's days as a planner enters them: its first and its last day off, both counted.
        register_item_operation("Holiday", "FirstDay", 0,
                                [](qItem* self, Args) { return date_value(date_field(self, "Start")); });
        register_item_operation("Holiday", "LastDay", 0,
                                [](qItem* self, Args) { return date_value(last_day_of(self)); });
        register_item_operation("Holiday", "SetFirstDay", 1, [](qItem* self, Args args) {
            const vq_date first = date_argument(args[0]);
            if (first.IsNull())
                refuse("Una festività ha bisogno di una data.");
            const vq_date last = last_day_of(self);
            keeping_durations(calendar_of_holiday(self), [&] {
                set_date(self, "Start", first);
                // A first day past the last one makes a holiday of that one day.
                if (last.IsNull() || last < first)
                    set_date(self, "End", first + vq_date::minutes_per_day);
            });
            return Value::null();
        });
        register_item_operation("Holiday", "SetLastDay", 1, [](qItem* self, Args args) {
            const vq_date last = date_argument(args[0]);
            const vq_date first = date_field(self, "Start");
            if (last.IsNull())
                refuse("Una festività ha bisogno di una data.");
            if (!first.IsNull() && last < first.GetDatePart())
                refuse("L'ultimo giorno di una festività non può venire prima del primo (" +
                       first.GetFormattedDate().str() + ").");
            keeping_durations(calendar_of_holiday(self), [&] {
                if (first.IsNull())
                    set_date(self, "Start", last);
                set_date(self, "End", last + vq_date::minutes_per_day);
            });
            return Value::null();
        });
        return true;
    }();
    (void)registered;
}

} // namespace planning
