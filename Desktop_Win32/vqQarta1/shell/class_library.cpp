#include "shell/class_library.h"

#include <algorithm>
#include <cctype>

namespace {
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constinit class_library the_class_library;
} // namespace

class_library* const g_pClassLibrary = &the_class_library;

system_command* class_description::register_system_command(std::string_view name, int kind) {
    for (const auto& command : m_commands)
        if (same_name(command->name, name))
            return &command->method;
    m_commands.push_back(std::make_unique<Command>(Command{std::string(name), kind, {}}));
    return &m_commands.back()->method;
}

const system_command* class_description::find_system_command(std::string_view name) const {
    for (const auto& command : m_commands)
        if (same_name(command->name, name))
            return command->method ? &command->method : nullptr;
    return nullptr;
}

std::vector<std::string> class_description::command_names() const {
    std::vector<std::string> names;
    for (const auto& command : m_commands)
        names.push_back(command->name);
    return names;
}

int class_description::call(CFitFace& target, std::string_view name, Script_method_call& call) const {
    const system_command* method = find_system_command(name);
    return method != nullptr ? (*method)(target, call) : 0;
}

class_description* class_library::register_command_class(std::string_view name, int kind) {
    if (class_description* known = find_class(name))
        return known;
    m_classes.push_back(std::make_unique<class_description>(std::string(name), kind));
    return m_classes.back().get();
}

class_description* class_library::find_class(std::string_view name) const {
    for (const auto& description : m_classes)
        if (same_name(description->name(), name))
            return description.get();
    return nullptr;
}
