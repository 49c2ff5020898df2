#include "script_types/Histogram_values.h"

#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"
#include "figura/CHistogramManager.h"

#include "vqcore/vq_date.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr const char* add_message = "system.AddValueToHistogram: nieprawidłowy uchwyt histogramu";
constexpr const char* remove_message = "system.RemoveValueFromHistogram: nieprawidłowy uchwyt histogramu";

enum class Change { add, remove };

double date_number(const Value& v, const char* operation, const char* parameter) {
    if (v.type() == kernel::script::Vt::date)
        return static_cast<double>(v.raw_minutes());
    if (v.type() == kernel::script::Vt::text) {
        vq_date d;
        if (d.ScanByFormat(v.raw_text().c_str()) && !d.IsNull())
            return static_cast<double>(d.GetData());
    }
    throw_basic_exeption(50, std::string("system.") + operation + ": " + parameter + " is not a date");
}

// Common steps: the project document's manager and its current histogram, once the handle is the
// manager's; null (after the message for a handle of another manager) when there is nothing to do.
CXHistogram* current_histogram(long handle, const char* message, CHistogramManager*& manager) {
    CRureVevDoc* doc = calling_project_document();
    if (doc == nullptr)
        return nullptr;
    manager = &doc->GetHistogramManager();
    if (!manager->IsHandleOfManager(handle)) {
        v_system.msg_box(vq_string(message), 0);
        return nullptr;
    }
    return manager->GetCurrent();
}

bool has_value_id(const CXHistogram& h, long id) {
    const dynamic_array<long>& ids = h.GetValueIds();
    const int at = ids.lower_bound(id);
    return at >= 0 && ids[at] == id;
}

void record_value_id(CXHistogram& h, long id) {
    if (id != 0 && !has_value_id(h, id))
        h.GetValueIds().insert_sorted(id);
}

void forget_value_id(CXHistogram& h, long id) {
    if (id == 0)
        return;
    dynamic_array<long>& ids = h.GetValueIds();
    const int at = ids.lower_bound(id);
    if (at >= 0 && ids[at] == id)
        ids.remove_at(at);
}

struct Histogram_call {
    long handle;
    double value;
    long index;
    const Value* from_date; // read as dates only where the interval runs over time
    const Value* to_date;
    const char* operation;
    double from_number, to_number;
    bool refresh;
    long value_id;
};

void change_histogram(Change change, const Histogram_call& c, bool range) {
    CHistogramManager* manager = nullptr;
    CXHistogram* h =
        current_histogram(c.handle, change == Change::add ? add_message : remove_message, manager);
    if (h == nullptr)
        return;
    SHistDataChange data(13);
    const bool numbers = range && !h->IsTimeHistogram();
    data.m_dStart = numbers ? c.from_number : date_number(*c.from_date, c.operation, "from");
    data.m_dEnd = numbers ? c.to_number : date_number(*c.to_date, c.operation, "to");
    data.m_dValue = c.value;
    data.m_nCount = 1;
    data.m_nIndex = c.index;
    data.m_nNext = 0;
    data.m_nIntervalKind = numbers ? 1 : 0;
    if (h->GetNumber() != static_cast<std::uint8_t>(c.handle & 0xFF))
        return;
    if (change == Change::add) {
        if (c.value_id != 0 && has_value_id(*h, c.value_id))
            return;
        h->AddDataChange(data);
        if (c.refresh)
            manager->MarkForRefresh(h);
        record_value_id(*h, c.value_id);
        return;
    }
    // A value given under an id comes out only while that id is held: a second removal, or the
    // removal of a value never given, would take from the bars what others put there.
    if (c.value_id != 0 && !has_value_id(*h, c.value_id))
        return;
    h->RemoveDataChange(data);
    if (c.refresh)
        manager->MarkForRefresh(h);
    forget_value_id(*h, c.value_id);
}

Histogram_call read_call(Args a, bool range, const char* operation) {
    Histogram_call c{};
    c.handle = kernel::script::to_long(a[0]);
    c.value = kernel::script::to_double(a[1]);
    c.index = kernel::script::to_long(a[2]);
    c.from_date = &a[3];
    c.to_date = &a[4];
    c.operation = operation;
    std::size_t next = 5;
    if (range) {
        c.from_number = kernel::script::to_double(a[5]);
        c.to_number = kernel::script::to_double(a[6]);
        next = 7;
    }
    c.refresh = kernel::script::to_bool(a[next]);
    c.value_id = kernel::script::to_long(a[next + 1]);
    return c;
}

template <Change change, bool range> Value histogram_operation(Script_machine&, Args a) {
    const char* operation = change == Change::add
                                ? (range ? "AddValueToHistogramRange" : "AddValueToHistogram")
                                : (range ? "RemoveValueFromHistogramRange" : "RemoveValueFromHistogram");
    change_histogram(change, read_call(a, range, operation), range);
    return Value();
}

Value clear_current_histogram(Script_machine&, Args a) {
    CHistogramManager* manager = nullptr;
    CXHistogram* h = current_histogram(kernel::script::to_long(a[0]), add_message, manager);
    if (h == nullptr)
        return Value();
    h->Clear();
    if (kernel::script::to_bool(a[1]))
        manager->MarkForRefresh(h);
    return Value();
}

Value refresh_marked_charts(Script_machine&, Args) {
    if (CRureVevDoc* doc = calling_project_document())
        doc->GetHistogramManager().refresh_active_charts();
    return Value();
}

} // namespace

void install_histogram_values(kernel::script::Name_table& system) {
    system.set_function("AddValueToHistogram", histogram_operation<Change::add, false>, 7, 7);
    system.set_function("RemoveValueFromHistogram", histogram_operation<Change::remove, false>, 7, 7);
    system.set_function("AddValueToHistogramRange", histogram_operation<Change::add, true>, 9, 9);
    system.set_function("RemoveValueFromHistogramRange", histogram_operation<Change::remove, true>, 9, 9);
    system.set_function("RefreshHistogramCharts", refresh_marked_charts, 0, 1);
    system.set_function("ClearCurrentHistogram", clear_current_histogram, 2, 2);
}

} // namespace script_types
