#include "document/assignment_operations.h"

#include "document/operation_support.h"

#include "vqcore/string_collate.h"
#include "vqcore/variant.h"
#include "vqcore/vq_number.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace planning {

namespace {

using kernel::script::Args;
using kernel::script::Value;
using support::item_property;
using support::recorded_property;
using support::refuse;

bool is_a(const qItem* item, const char* type) {
    return item && !item->is_deleted() && item->get_type()->GetName() == type;
}

qItem* owner_of(qItem* item) {
    qCollection* owner = item ? item->get_owner_collection() : nullptr;
    return owner ? owner->get_owner() : nullptr;
}

qCollection* assignments_of(qItem* activity) {
    if (!activity)
        return nullptr;
    kernel::record_read(activity, activity->get_type()->get_member_no("Assignments"));
    return activity->get_collection("Assignments");
}

std::string name_of(qItem* resource) {
    const variant v = recorded_property(resource, "Name");
    const std::string text = v.GetType() == variant::vt_string ? v.ToString().str() : std::string();
    return text.empty() ? "(senza nome)" : text;
}

// Units as the sheet shows them: "2", "1.5" (a point whatever the locale, as in files).
std::string units_text(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", units);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

double units_of(qItem* assignment) {
    const variant v = recorded_property(assignment, "Units");
    return v.IsEmpty() ? 0.0 : v.ToDouble();
}

double units_argument(const Value& v) {
    std::optional<double> units;
    if (v.type() == kernel::script::Vt::number || v.type() == kernel::script::Vt::long_)
        units = kernel::script::to_double(v) > 0 && kernel::script::to_double(v) <= max_units
                    ? std::optional<double>(kernel::script::to_double(v))
                    : std::nullopt;
    else
        units = parse_units(kernel::script::to_text(v));
    if (!units)
        refuse("Le unità sono un numero maggiore di 0, per esempio 2 o 1,5 (al massimo " +
               units_text(max_units) + ").");
    return *units;
}

// The project's resource of that name, ignoring case and the blanks around it; null when none is.
qItem* resource_named(qItem* project, const std::string& typed) {
    std::size_t a = 0, b = typed.size();
    while (a < b && std::isspace(static_cast<unsigned char>(typed[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(typed[b - 1])))
        --b;
    const vq_string want = vq_string_to_lower(vq_string(typed.substr(a, b - a).c_str()));
    qCollection* resources = project ? project->get_collection("Resources") : nullptr;
    for (int i = 0; resources && !want.str().empty() && i < resources->GetElementsNo(); ++i) {
        qItem* r = resources->GetAt(i);
        const variant name = r && !r->is_deleted() ? recorded_property(r, "Name") : variant();
        if (name.GetType() == variant::vt_string && vq_string_to_lower(name.ToString()).str() == want.str())
            return r;
    }
    return nullptr;
}

// A resource that an activity may take: one of the activity's own project, picked or named.
qItem* resource_argument(qItem* activity, const Value& v) {
    qItem* resource = kernel::binding::object_item(v.object());
    if (!resource && v.type() == kernel::script::Vt::text) {
        const std::string typed = kernel::script::to_text(v);
        resource = resource_named(owner_of(activity), typed);
        if (!resource)
            refuse("Il progetto non ha una risorsa di nome \"" + typed + "\".");
    }
    if (!is_a(resource, "Resource"))
        refuse("Scegliere una risorsa del progetto.");
    if (owner_of(resource) != owner_of(activity))
        refuse("La risorsa \"" + name_of(resource) + "\" appartiene a un altro progetto.");
    return resource;
}

void set_units(qItem* assignment, double units) {
    assignment->SetProperty(nullptr, "Units", variant(vq_number(units)));
}

} // namespace

std::optional<double> parse_units(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    std::string t = text.substr(a, b - a);
    if (t.empty() || t.find_first_not_of("0123456789.,") != std::string::npos)
        return std::nullopt;
    for (char& c : t)
        if (c == ',')
            c = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value) || value <= 0 ||
        value > max_units)
        return std::nullopt;
    return value;
}

qItem* assignment_of(qItem* activity, const qItem* resource) {
    qCollection* assignments = assignments_of(activity);
    if (!assignments || !resource)
        return nullptr;
    for (int i = 0; i < assignments->GetElementsNo(); ++i) {
        qItem* as = assignments->GetAt(i);
        if (as && !as->is_deleted() && item_property(as, "Resource") == resource)
            return as;
    }
    return nullptr;
}

std::string assigned_resources_text(qItem* activity) {
    std::string text;
    qCollection* assignments = assignments_of(activity);
    for (int i = 0; assignments && i < assignments->GetElementsNo(); ++i) {
        qItem* as = assignments->GetAt(i);
        qItem* resource = as && !as->is_deleted() ? item_property(as, "Resource") : nullptr;
        if (!resource)
            continue;
        text += (text.empty() ? "" : ", ") + name_of(resource) + " (" + units_text(units_of(as)) + ")";
    }
    return text;
}

void register_assignment_operations() {
    static const bool registered = [] {
        using kernel::binding::register_item_operation;
        // The resource picked for the activity with its units a working day; picked again, the
        // resource keeps its one assignment and takes the units given.
        register_item_operation("Activity", "Assign", 2, [](qItem* self, Args args) {
            if (args[0].is_nullish())
                return Value::null();
            qItem* resource = resource_argument(self, args[0]);
            const double units = units_argument(args[1]);
            qItem* as = assignment_of(self, resource);
            if (!as) {
                qCollection* assignments = assignments_of(self);
                as = assignments ? assignments->CreateNewElement(nullptr) : nullptr;
                if (!as)
                    refuse("L'attività non ha un elenco di assegnazioni.");
                variant v;
                v.SetItem(resource);
                as->SetProperty(nullptr, "Resource", v);
            } else if (units_of(as) == units) {
                return Value::from_object(kernel::binding::item_object(as));
            }
            set_units(as, units);
            return Value::from_object(kernel::binding::item_object(as));
        });
        register_item_operation("Activity", "Unassign", 1, [](qItem* self, Args args) {
            qItem* resource = kernel::binding::object_item(args[0].object());
            if (qItem* as = assignment_of(self, resource))
                assignments_of(self)->DeleteElement(nullptr, as);
            return Value::null();
        });
        register_item_operation("Activity", "AssignedResources", 0, [](qItem* self, Args) {
            return Value::from_text(assigned_resources_text(self));
        });
        // An assignment's activity and project: the pickers list the project's resources.
        register_item_operation("Assignment", "Activity", 0, [](qItem* self, Args) {
            qItem* activity = owner_of(self);
            return activity ? Value::from_object(kernel::binding::item_object(activity)) : Value::null();
        });
        register_item_operation("Assignment", "Project", 0, [](qItem* self, Args) {
            qItem* project = owner_of(owner_of(self));
            return project ? Value::from_object(kernel::binding::item_object(project)) : Value::null();
        });
        // The resource changed on the activity's page: one of the project's, not one the activity
        // has already.
        register_item_operation("Assignment", "SetResource", 1, [](qItem* self, Args args) {
            qItem* activity = owner_of(self);
            if (args[0].is_nullish())
                refuse("Un'assegnazione ha bisogno di una risorsa: per toglierla usare Elimina.");
            qItem* resource = resource_argument(activity, args[0]);
            qItem* other = assignment_of(activity, resource);
            if (other == self)
                return Value::null();
            if (other)
                refuse("La risorsa \"" + name_of(resource) + "\" è già assegnata all'attività.");
            variant v;
            v.SetItem(resource);
            self->SetProperty(nullptr, "Resource", v);
            if (units_of(self) <= 0)
                set_units(self, 1.0);
            return Value::null();
        });
        register_item_operation("Assignment", "SetUnits", 1, [](qItem* self, Args args) {
            const double units = units_argument(args[0]);
            if (units_of(self) != units)
                set_units(self, units);
            return Value::null();
        });
        return true;
    }();
    (void)registered;
}

} // namespace planning
