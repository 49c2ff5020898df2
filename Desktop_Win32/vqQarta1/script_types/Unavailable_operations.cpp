#include "script_types/Unavailable_operations.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <array>
#include <string>
#include <utility>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr std::array<std::pair<std::string_view, const char*>, 4> unavailable_reasons{{
    {"v_new_basic_module", "script modules come from the repositories; a running script cannot add one"},
    {"v_mail_get", "the program has no mail service"},
    {"v_uo_enable_auto_hiding",
     "operations are hidden by their statistics' display modes; use SetOperationStatisticsSettings"},
    {"v_scan_code", "the program reads no scan codes"},
}};

// A kernel name that another operation carries out: every call goes to that operation as bound when
// it is called.
void route_kernel_name(kernel::script::Name_table& system, std::string_view name, std::string_view to) {
    system.set_function(name, [&system, target = std::string(to)](Script_machine& m, Args a) {
        Value out;
        if (!system.call_member(m, kernel::script::member_name(target), a, out))
            throw_basic_exeption(kernel::script::err_unknown_name, "system." + target + " is not available");
        return out;
    });
}

} // namespace

std::string_view unavailable_reason(std::string_view operation) {
    for (const auto& [name, reason] : unavailable_reasons)
        if (name == operation)
            return reason;
    return {};
}

void install_unavailable_operations(kernel::script::Name_table& system) {
    for (const auto& [name, reason] : unavailable_reasons) {
        const std::string text = "system." + std::string(name) + " cannot run: " + reason;
        system.set_function(
            name, [text](Script_machine&, Args) -> Value { throw_basic_exeption(kernel::script::err_generic, text); },
            0, -1);
    }
    route_kernel_name(system, "v_create_modeless_dlg", "CreateModelessDialog");
    route_kernel_name(system, "v_refresh_grid_content", "RefreshGrid");
}

} // namespace script_types
