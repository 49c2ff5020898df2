#include "vqgrid/cell_binding.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

#include <cctype>
#include <cstdio>

namespace vqgrid {

namespace {

bool run(qItem* self, const std::string& text, int mode, const variant* input, kernel::script::Value* out,
         std::string* error) {
    if (text.empty() || self == nullptr || self->is_deleted()) {
        if (error != nullptr)
            *error = text.empty() ? "no expression" : "no item";
        return false;
    }
    Qvm_interpreter interpreter;
    const kernel::script::Value previousInput = interpreter.GetUserInputVal();
    interpreter.SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(self)));
    if (input != nullptr)
        interpreter.SetUserInputVal(kernel::binding::to_value(*input));
    kernel::script::Value result;
    const bool ok = interpreter.Evaluate(result, text, 0, mode);
    if (input != nullptr)
        interpreter.SetUserInputVal(previousInput);
    if (!ok) {
        if (error != nullptr)
            *error = interpreter.GetLastError() ? interpreter.GetLastError()->what() : "script error";
        return false;
    }
    if (out != nullptr)
        *out = result;
    return true;
}

} // namespace

variant evaluate_on(qItem* self, const std::string& expression, std::string* error) {
    kernel::script::Value out;
    if (!run(self, expression, VM_EVALUATE, nullptr, &out, error))
        return variant();
    return kernel::binding::to_variant(out);
}

std::vector<variant> evaluate_list(qItem* self, const std::string& expression, std::string* error) {
    std::vector<variant> list;
    kernel::script::Value out;
    if (!run(self, expression, VM_EVALUATE, nullptr, &out, error))
        return list;
    kernel::script::Script_object* object = out.object();
    if (object != nullptr && object->is_collection()) {
        const std::size_t n = object->size();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(kernel::binding::to_variant(object->at(i)));
    } else {
        variant v = kernel::binding::to_variant(out);
        if (!v.IsEmpty())
            list.push_back(std::move(v));
    }
    return list;
}

bool write_with_user_input(qItem* self, const std::string& statement, const variant& input,
                           std::string* error) {
    return run(self, statement, VM_EXECUTE, &input, nullptr, error);
}

bool run_with_user_input(qItem* self, const std::string& text, int mode, const variant& input,
                         variant* result, std::string* error) {
    kernel::script::Value out;
    if (!run(self, text, mode, &input, result != nullptr ? &out : nullptr, error))
        return false;
    if (result != nullptr)
        *result = kernel::binding::to_variant(out);
    return true;
}

std::string default_destination(const std::string& expression) {
    std::size_t b = 0;
    std::size_t e = expression.size();
    while (b < e && std::isspace(static_cast<unsigned char>(expression[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(expression[e - 1])))
        --e;
    if (b == e)
        return {};
    bool atStart = true;
    for (std::size_t i = b; i < e; ++i) {
        const unsigned char c = static_cast<unsigned char>(expression[i]);
        if (c == '.') {
            if (atStart)
                return {};
            atStart = true;
            continue;
        }
        if (std::isalpha(c) || c == '_' || (!atStart && std::isdigit(c))) {
            atStart = false;
            continue;
        }
        return {};
    }
    if (atStart)
        return {};
    return expression.substr(b, e - b) + " = UserInput";
}

std::string format_value(const variant& value, const std::string& format) {
    if (value.IsEmpty())
        return {};
    // An item shows as its display text, as everywhere else an item is shown.
    if (value.GetType() == variant::vt_item) {
        qItem* item = value.GetItem();
        return item ? item->GetDisplayText().str() : std::string();
    }
    const int type = static_cast<int>(value.GetType());
    if (!format.empty() &&
        (type == variant::vt_number || type == variant::vt_long || type == variant::vt_currency)) {
        // The format comes from a column definition: only one plain number conversion may reach
        // snprintf ("%-8.2f", "%05d"); anything else shows the value unformatted.
        const char conv = number_conversion(format);
        char buf[128];
        if (conv == 'd') {
            std::snprintf(buf, sizeof buf, format.c_str(), static_cast<int>(value.ToLong()));
            return buf;
        }
        if (conv == 'f') {
            std::snprintf(buf, sizeof buf, format.c_str(), value.ToDouble());
            return buf;
        }
    }
    return value.ToString().str();
}

} // namespace vqgrid
