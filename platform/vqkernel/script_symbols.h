// What the editor's completion and the cross-reference browser ask of compiled modules: members of a
// type, routines a routine calls and is called by, and the data a routine reads and writes.
#pragma once

#include "vqkernel/script_machine.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kernel::script {

struct Symbol_use {
    enum Kind { read = 1, write = 3, call = 5 };
    Kind kind;
    std::string name; // "Type::Name" for a member of a known owner, else the plain name
    int module;
    int line;
    bool operator<(const Symbol_use& o) const {
        return std::tie(module, line, kind, name) < std::tie(o.module, o.line, o.kind, o.name);
    }
};

class Symbol_index {
public:
    // Walks every module of the namespace as it stands now.
    explicit Symbol_index(const Script_namespace& ns);

    // Routines by display name: "Name" for global routines, "Type::Name" for methods.
    std::vector<std::string> routines() const;
    std::vector<std::string> calls(const std::string& routine) const;
    std::vector<std::string> callers(const std::string& routine) const;
    // Every read, write and call inside a routine, in source order.
    std::vector<Symbol_use> uses(const std::string& routine) const;
    // The routine whose text holds a line of a module, empty when none.
    std::string routine_at(int module, int line) const;

    // Members a script can name after "." on a value of `type`: fields, properties, operations,
    // constants, events; with the collection operations when `collection` is set.
    static std::vector<std::string> members(const Script_type& type, bool collection = false);
    // Names completion offers where a global is expected: routines, types, constants, globals of the
    // machine and `system`'s names.
    static std::vector<std::string> global_names(const Script_namespace& ns,
                                                 const Script_machine* m = nullptr);

private:
    struct Entry {
        std::string name;
        int module = 0;
        int line = 0;
        int end_line = 0;
        std::vector<Symbol_use> uses;
    };
    std::map<std::string, Entry> routines_;
};

} // namespace kernel::script
