#include "histograms/resource_allocation.h"

#include "histograms/item_properties.h"
#include "vqcore/variant.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_value.h"

#include <cmath>

namespace histograms {

namespace {

using kernel::script::Args;
using kernel::script::Value;
using namespace model;

Value hundredths_value(std::int64_t hundredths) {
    return Value::from_number(static_cast<double>(hundredths) / 100.0);
}

} // namespace

std::vector<Allocation_item> allocation_items_of(qItem* resource) {
    std::vector<Allocation_item> items;
    qItem* project = project_of(resource);
    qCollection* activities = project ? project->get_collection("Activities") : nullptr;
    if (!activities)
        return items;
    for (int i = 0; i < activities->GetElementsNo(); ++i) {
        qItem* activity = activities->GetAt(i);
        if (!activity || activity->is_deleted())
            continue;
        const vq_date start = date_property(activity, "Start"), end = date_property(activity, "End");
        if (start.IsNull() || end.IsNull())
            continue;
        qCollection* assignments = activity->get_collection("Assignments");
        if (!assignments)
            continue;
        for (int j = 0; j < assignments->GetElementsNo(); ++j) {
            qItem* assignment = assignments->GetAt(j);
            if (!assignment || assignment->is_deleted() || item_property(assignment, "Resource") != resource)
                continue;
            const double amount = number_property(assignment, "Units");
            // The end date is the activity's last day, which it works to the end of.
            const vq_date last = (start < end ? end : start).GetDatePart() + vq_date::minutes_per_day;
            items.push_back({start < end ? start : end, last, std::llround(amount * 100.0)});
        }
    }
    return items;
}

void init_resource_calendar(CCalendarCalculator& calculator, qItem* resource) {
    qItem* calendar = item_property(resource, "Calendar");
    if (!calendar)
        calendar = item_property(project_of(resource), "Calendar");
    if (!calendar || !calculator.InitCalendarCalculatorFromOldCalendar(calendar))
        calculator.Init(Calendar_definition{});
}

std::int64_t allocation_share_on(qItem* resource, const vq_date& date) {
    if (!resource || date.IsNull())
        return 0;
    CCalendarCalculator calendar(false);
    init_resource_calendar(calendar, resource);
    const Allocation_share_rule calculator(calendar);
    Allocation_block block;
    calculator.rebuild(block, date, allocation_items_of(resource));
    return block.value_on(date);
}

std::int64_t allocated_on(qItem* resource, const vq_date& date) {
    if (!resource || date.IsNull())
        return 0;
    CCalendarCalculator calendar(false);
    init_resource_calendar(calendar, resource);
    // As the histograms load a resource: each assignment's units on every working day of its activity.
    const std::int32_t day = CCalendarCalculator::day_of(date);
    if (!calendar.IsWorkingDay(day))
        return 0;
    std::int64_t total = 0;
    for (const Allocation_item& item : allocation_items_of(resource))
        if (CCalendarCalculator::day_of(item.start) <= day && day < CCalendarCalculator::day_of(item.end))
            total += item.amount;
    return total;
}

void register_allocation_operations() {
    static const bool registered = [] {
        using kernel::binding::register_item_operation;
        register_item_operation("Resource", "AllocatedOn", 1, [](qItem* self, Args args) {
            if (args[0].is_nullish())
                return Value::null();
            if (args[0].type() != kernel::script::Vt::date)
                throw basic_exeption(kernel::script::err_generic, "AllocatedOn vuole una data.");
            const std::int64_t minutes = args[0].raw_minutes();
            if (minutes < 0 || minutes > 0x7FFFFFFF)
                return Value::from_number(0);
            return hundredths_value(
                allocated_on(self, vq_date::FromData(static_cast<std::int32_t>(minutes))));
        });
        register_item_operation("Resource", "AllocatedShareOn", 1, [](qItem* self, Args args) {
            if (args[0].is_nullish())
                return Value::null();
            if (args[0].type() != kernel::script::Vt::date)
                throw basic_exeption(kernel::script::err_generic, "AllocatedShareOn vuole una data.");
            const std::int64_t minutes = args[0].raw_minutes();
            if (minutes < 0 || minutes > 0x7FFFFFFF)
                return Value::from_number(0);
            return hundredths_value(
                allocation_share_on(self, vq_date::FromData(static_cast<std::int32_t>(minutes))));
        });
        register_item_operation("Resource", "AllocatedToday", 0, [](qItem* self, Args) {
            return hundredths_value(allocated_on(self, vq_date::Now()));
        });
        return true;
    }();
    (void)registered;
}

} // namespace histograms
