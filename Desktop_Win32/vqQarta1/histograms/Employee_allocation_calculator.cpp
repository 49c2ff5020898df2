#include "histograms/Employee_allocation_calculator.h"

#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"

#include "figura/CEntityDocItem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace histograms {

namespace {

constexpr int block_day_minutes = vq_date::minutes_per_day;
constexpr int last_day = Allocation_block::day_count - 1;

} // namespace

int Allocation_block::day_index(const vq_date& date) const noexcept {
    if (!is_computed() || date.IsNull())
        return -1;
    const std::int32_t d = CCalendarCalculator::day_of(date) - CCalendarCalculator::day_of(start_);
    return d >= 0 && d <= last_day ? d : -1;
}

std::int64_t Allocation_block::value(int index) const noexcept {
    return index >= 0 && index < day_count ? days_[static_cast<std::size_t>(index)] : 0;
}

vq_date Allocation_block::date_of(int index) const noexcept {
    return start_ + index * block_day_minutes;
}

void Allocation_block::add_to_day(int index, std::int64_t amount) noexcept {
    if (index >= 0 && index < day_count)
        days_[static_cast<std::size_t>(index)] += amount;
}

vq_date Allocation_block::cut_range_end(const vq_date& start, const vq_date& end) noexcept {
    const std::int64_t cut = std::int64_t{start.GetData()} + 365LL * block_day_minutes;
    return end.GetData() > cut ? vq_date::FromData(static_cast<std::int32_t>(cut)) : end;
}

void Allocation_share_rule::reset(Allocation_block& block, const vq_date& start) noexcept {
    block.days_.fill(0);
    block.tag_ = {};
    block.start_ = start.GetDatePart();
    block.end_ = block.start_ + last_day * block_day_minutes;
}

void Allocation_share_rule::rebuild(Allocation_block& block, const vq_date& start,
                                    const std::vector<Allocation_item>& items) const {
    reset(block, start);
    if (start.IsNull())
        return;
    block.tag_ = {'A', 'L', 'L', 'O'};
    for (const Allocation_item& item : items)
        add_item(block, item);
}

void Allocation_share_rule::update_item(Allocation_block& block, const Allocation_item& before,
                                        const Allocation_item& now) const {
    take_out_item(block, before);
    add_item(block, now);
}

void Allocation_share_rule::apply(Allocation_block& block, Allocation_item item, int sign) const {
    if (!block.is_computed() || item.start.IsNull() || item.end.IsNull() || item.amount <= 0)
        return;
    if (item.end < item.start)
        std::swap(item.start, item.end);
    // Whole days: the window's last day ends at midnight after it.
    const std::int64_t window_from = block.start_.GetData();
    const std::int64_t window_to =
        window_from + std::int64_t{Allocation_block::day_count} * block_day_minutes;
    if (item.end.GetData() <= window_from || item.start.GetData() >= window_to)
        return;
    const std::int64_t total = calendar_.GetWorkTimeBetweenNew(item.start, item.end);
    if (total <= 0)
        return;
    const vq_date cut = Allocation_block::cut_range_end(item.start, item.end);
    const std::int32_t window_day = CCalendarCalculator::day_of(block.start_);
    const int first = Allocation_block::clamp_index(CCalendarCalculator::day_of(item.start) - window_day);
    const int last = Allocation_block::clamp_index(CCalendarCalculator::day_of(cut) - window_day);
    const double amount = static_cast<double>(item.amount);
    for (int d = first; d <= last; ++d) {
        const vq_date from = std::max(item.start, block.day_start(d));
        const vq_date to = std::min(cut, block.day_end(d));
        if (to <= from)
            continue;
        const std::int64_t work = calendar_.GetWorkTimeBetweenNew(from, to);
        const auto share = static_cast<std::int64_t>(
            std::trunc(static_cast<double>(work) / static_cast<double>(total) * amount));
        block.add_to_day(d, sign * share);
    }
}

// ---------------------------------------------------------------------------------------------------
// Employee_allocation_calculator

namespace {

// Passive sensors: the calculator reads them when it computes, nothing is told of their changes.
iSensor_class
    allocation_sensors(nullptr, 7, 0, "Employee_allocation_calculator",
                       {
                           {Employee_allocation_calculator::sensor_items, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_calendar_id, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_calendar_argument, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_index_name, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_start_property, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_end_property, nullptr, 1, nullptr},
                           {Employee_allocation_calculator::sensor_amount_property, nullptr, 1, nullptr},
                       });

std::int64_t whole_number(const variant& v) {
    if (v.IsEmpty() || v.GetType() == variant::vt_string || v.GetType() == variant::vt_item)
        return 0;
    const double d = v.ToDouble();
    return std::isfinite(d) ? static_cast<std::int64_t>(std::trunc(std::clamp(d, -9.0e15, 9.0e15))) : 0;
}

} // namespace

iSensor_class& Employee_allocation_calculator::sensor_class() {
    return allocation_sensors;
}

Employee_allocation_calculator::Employee_allocation_calculator(iSensor_class* owner, Allocation_block* block,
                                                               qItem* employee)
    : CFitClient(1, -1, 0, 0), block_(block) {
    sensor_set_sensor_class(&sensor_class(), owner);
    init(employee, default_template);
}

Employee_allocation_calculator::~Employee_allocation_calculator() {
    link(nullptr, 0);
}

void Employee_allocation_calculator::init(qItem* employee, long template_id) {
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(template_id, *this);
    link(CEntityDocItem::CreateItemCommunicator(employee), 0);
    refresh();
}

void Employee_allocation_calculator::refresh() {
    (void)SensorGetValue(sensor_calendar_id);
    (void)SensorGetValue(sensor_start_property);
    (void)SensorGetValue(sensor_end_property);
    (void)SensorGetValue(sensor_amount_property);
}

std::string Employee_allocation_calculator::text_sensor(long id) {
    const variant v = SensorGetValue(id);
    return v.GetType() == variant::vt_string ? v.ToString().str() : std::string();
}

qCollection* Employee_allocation_calculator::items_collection() {
    // A port of a collection, named by its checked handle.
    const variant v = SensorGetValue(sensor_items);
    if (v.GetType() == variant::vt_long && v.ToLong() > 0 && v.ToLong() <= static_cast<long>(UINT32_MAX)) {
        auto* port = dynamic_cast<CVQCollectionDocPort*>(
            CFitFace::from_fit_handle(static_cast<kernel::handle_t>(v.ToLong())));
        return port ? port->GetCollection() : nullptr;
    }
    // A collection itself ("self.Allocations"), which as a sensor value reads as none.
    qItem* self = GetEvaluatorItem();
    const std::string expression = SensorGetExpression(sensor_items);
    if (!self || expression.empty())
        return nullptr;
    using kernel::script::Value;
    Qvm_interpreter vm;
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(Value::from_object(kernel::binding::item_object(self)));
    Value value;
    const bool ok = vm.Evaluate(value, expression, VM_EVALUATE);
    vm.SetSelfRef(previous);
    return ok ? kernel::binding::object_collection(value.object()) : nullptr;
}

Allocation_item Employee_allocation_calculator::read_item(qItem* item) {
    Allocation_item read;
    if (!item || item->is_deleted())
        return read;
    const auto date_of = [item](const std::string& name) {
        variant v;
        if (name.empty() || !item->GetProperty(nullptr, name.c_str(), v) || v.GetType() != variant::vt_date)
            return vq_date();
        return v.GetDate();
    };
    read.start = date_of(text_sensor(sensor_start_property));
    read.end = date_of(text_sensor(sensor_end_property));
    if (!read.start.IsNull() && !read.end.IsNull() && read.end < read.start)
        std::swap(read.start, read.end);
    const std::string amount = text_sensor(sensor_amount_property);
    variant v;
    if (!amount.empty() && item->GetProperty(nullptr, amount.c_str(), v))
        read.amount = whole_number(v);
    return read;
}

void Employee_allocation_calculator::prepare_calendar(CCalendarCalculator& calendar) {
    qItem* item = nullptr;
    const variant id = SensorGetValue(sensor_calendar_id);
    if (qType* type = qEngine_resources::instance().get_qtype("Calendar");
        type && !id.IsEmpty() && id.GetType() != variant::vt_string) {
        const std::int64_t number = whole_number(id);
        if (number > 0 && number <= UINT32_MAX)
            item = qEngine_resources::instance().get_qitem(type->get_type_code(),
                                                           static_cast<std::uint32_t>(number));
    }
    // The calendar's hours and days, with the days off of its master calendar; no calendar gives no
    // working time, so nothing is allocated.
    calendar.InitCalendarCalculatorFromOldCalendar(item);
    (void)SensorGetValue(sensor_calendar_argument);
}

void Employee_allocation_calculator::rebuild(const vq_date& start) {
    if (!block_)
        return;
    CCalendarCalculator calendar(false);
    const Allocation_share_rule rule(calendar);
    // The window and zero days first; the tag only once the items were read.
    Allocation_share_rule::reset(*block_, start);
    SensorInvalidate_Idx(SensorIdToIdx(sensor_index_name));
    (void)SensorGetValue(sensor_index_name);
    qCollection* collection = start.IsNull() ? nullptr : items_collection();
    if (!collection)
        return;
    prepare_calendar(calendar);
    std::vector<Allocation_item> items;
    QRead_context ctx;
    collection->prepare_context(ctx);
    for (qItem* each = collection->read_first(ctx); each; each = collection->read_next(ctx))
        items.push_back(read_item(each));
    rule.rebuild(*block_, start, items);
}

void Employee_allocation_calculator::apply(const Allocation_item& item, int sign) {
    if (!is_tagged())
        return;
    CCalendarCalculator calendar(false);
    prepare_calendar(calendar);
    const Allocation_share_rule rule(calendar);
    if (sign > 0)
        rule.add_item(*block_, item);
    else
        rule.take_out_item(*block_, item);
}

void Employee_allocation_calculator::add_item(qItem* item) {
    apply(read_item(item), 1);
}

void Employee_allocation_calculator::take_out_item(qItem* item) {
    apply(read_item(item), -1);
}

void Employee_allocation_calculator::update_item(qItem* item, const vq_date& old_start,
                                                 const vq_date& old_end, std::int64_t old_amount) {
    Allocation_item before{old_start, old_end, old_amount};
    if (!before.start.IsNull() && !before.end.IsNull() && before.end < before.start)
        std::swap(before.start, before.end);
    apply(before, -1);
    apply(read_item(item), 1);
}

bool Employee_allocation_calculator::overlaps(qItem* item) {
    if (!is_tagged())
        return false;
    const Allocation_item read = read_item(item);
    if (read.start.IsNull() || read.end.IsNull())
        return false;
    return read.start < block_->day_end(last_day) && block_->window_start() <= read.end;
}

} // namespace histograms
