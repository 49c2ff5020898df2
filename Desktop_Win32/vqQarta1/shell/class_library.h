// The class library: window classes register here the methods that scripts may call on their objects by
// name, one system command per method.
#pragma once

#include "vqcore/variant.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CFitFace;

// One call of a script method: the result value, the arguments, and what the method delivered.
struct Script_method_call {
    enum : int { ran = 1, refused = 2 };
    enum : int { kind_result = 1, kind_no_result = 2 };

    variant& result;
    std::span<const variant> args;
    int result_kind = 0;
    CFitFace* result_object = nullptr;
};

// A method: called with the object and the call; answers ran (1) or refused (2).
using system_command = std::function<int(CFitFace& target, Script_method_call& call)>;

class class_description {
public:
    class_description(std::string name, int kind) : m_name(std::move(name)), m_kind(kind) {}
    class_description(const class_description&) = delete;
    class_description& operator=(const class_description&) = delete;

    const std::string& name() const noexcept { return m_name; }
    int kind() const noexcept { return m_kind; }

    // The slot that holds the method of that name (the same slot when it is registered again).
    system_command* register_system_command(std::string_view name, int kind);
    // Names compare without regard to case; null when the class has no such method or its slot is empty.
    const system_command* find_system_command(std::string_view name) const;
    std::vector<std::string> command_names() const;
    // 0 when the class has no such method; otherwise what the method answered.
    int call(CFitFace& target, std::string_view name, Script_method_call& call) const;

private:
    struct Command {
        std::string name;
        int kind;
        system_command method;
    };
    std::string m_name;
    int m_kind;
    std::vector<std::unique_ptr<Command>> m_commands; // slots keep their addresses
};

class class_library {
public:
    constexpr class_library() = default;
    class_library(const class_library&) = delete;
    class_library& operator=(const class_library&) = delete;

    // The description of the class; the same one when the class is registered again.
    class_description* register_command_class(std::string_view name, int kind);
    class_description* find_class(std::string_view name) const;

private:
    std::vector<std::unique_ptr<class_description>> m_classes;
};

// The program's class library; it exists before any registration runs.
extern class_library* const g_pClassLibrary;
