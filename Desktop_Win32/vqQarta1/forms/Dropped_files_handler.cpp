#include "forms/Dropped_files_handler.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <cctype>
#include <exception>

std::vector<std::string> Dropped_files_handler::take_paths(HDROP drop, POINT& at) {
    std::vector<std::string> paths;
    at = POINT{};
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(::DragQueryFileA(drop, i, nullptr, 0), '\0');
        const UINT got = ::DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        path.resize(got);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    ::DragQueryPoint(drop, &at);
    ::DragFinish(drop);
    return paths;
}

bool Dropped_files_handler::is_handler_name(const std::string& handler) {
    if (handler.empty())
        return false;
    bool start = true;
    for (char ch : handler) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '.') {
            if (start)
                return false;
            start = true;
            continue;
        }
        if (start ? !(std::isalpha(c) || c == '_') : !(std::isalnum(c) || c == '_'))
            return false;
        start = false;
    }
    return !start;
}

Dropped_files_handler::Result Dropped_files_handler::run(const std::string& handler,
                                                         const std::vector<std::string>& paths,
                                                         qItem* row_item, qItem* target_item) {
    Result r;
    if (handler.empty() || paths.empty())
        return r;
    if (!is_handler_name(handler)) {
        r.error = "Dropped_files_handler::run - the drop handler is not a name: " + handler;
        return r;
    }
    using kernel::binding::item_object;
    using kernel::script::Value;
    // The commander puts "choice" back when it goes; the path variable is put back here.
    Qarta_vm_commander vm;
    vm.set_item("choice", row_item ? item_object(row_item).get() : nullptr);
    Value* slot = vm.get_variable_ptr(path_variable);
    const Value saved = *slot;
    const Value self = target_item ? Value::from_object(item_object(target_item)) : Value();
    const std::string text = handler + "(choice, " + path_variable + ")";
    for (const std::string& path : paths) {
        if (path.size() > max_path) {
            ++r.skipped;
            continue;
        }
        *vm.get_variable_ptr(path_variable) = Value::from_text(path);
        try {
            Value result;
            vm.execute_ui(result, text, self);
            ++r.ran;
        } catch (const std::exception& e) {
            // The other files of the drop still run.
            ++r.failed;
            r.error = e.what();
        }
    }
    *vm.get_variable_ptr(path_variable) = saved;
    return r;
}
