// What the kernel knows of the script code for browsing it: a symbol per routine, data member and type;
// a routine's compiler information with the routines it calls and its dependencies (the paths from
// self it reads, writes or calls through); data impact records made from them; the calls linker that
// gathers the dependencies of the routines a routine calls; and the time each routine has run.
#pragma once

#include "vqkernel/dataset/tree_data_iterator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kernel::script {
class Script_namespace;
struct Routine;
} // namespace kernel::script

class Symbol_info;

// One element of a dependency's path: a member reached from self.
struct Dependency_info {
    enum : int { link_none = -1, link_collection = 260, link_item = 259 };
    Symbol_info* symbol = nullptr;
    std::uint32_t value_type_code = 0;
    std::uint32_t owner_type_code = 0;
    int link_kind = link_none;
    // -1 for a plain member; anything else marks an element no browser shows.
    int further = -1;
    bool operator==(const Dependency_info&) const = default;
};

class Dependency {
public:
    enum : std::uint32_t { category_data = 0x2000 };
    enum : int { read = 1, write = 3, call = 5 };
    std::vector<Dependency_info> path;
    std::uint32_t category = category_data;
    // 1 the target is read, 2 written.
    std::uint8_t target_access = 1;
    int kind = read;
    // The routine called (calls), or the routine the dependency was found in (linked calls); may be null.
    Symbol_info* routine = nullptr;

    int get_elements_no() const { return static_cast<int>(path.size()); }
    const Dependency_info& operator[](int index) const { return path.at(static_cast<std::size_t>(index)); }
    bool operator==(const Dependency&) const = default;
};

class Dependency_storage {
public:
    int get_elements_no() const { return static_cast<int>(m_elements.size()); }
    const Dependency& operator[](int index) const { return m_elements.at(static_cast<std::size_t>(index)); }
    void add(Dependency d) { m_elements.push_back(std::move(d)); }

private:
    std::vector<Dependency> m_elements;
};

// A record of what a routine reads (1), writes (3) or calls (5).
class Data_impact_info : public Tree_data_item_memo {
public:
    Data_impact_info() = default;
    Data_impact_info(int kind, Symbol_info* symbol, std::uint32_t value_type = 0,
                     std::uint32_t owner_type = 0, int link = Dependency_info::link_none);
    // The record of a dependency: its kind, and the symbol and codes of its last element.
    Data_impact_info(const Dependency& dependency, const Dependency_info& last);
    Data_impact_info(const Data_impact_info&) = default;
    Data_impact_info& operator=(const Data_impact_info&) = default;

    int kind = 0;
    std::uint32_t value_type_code = 0;
    std::uint32_t owner_type_code = 0;
    Symbol_info* symbol = nullptr;
    int link_kind = Dependency_info::link_none;

    bool operator==(const Data_impact_info& o) const {
        return kind == o.kind && value_type_code == o.value_type_code &&
               owner_type_code == o.owner_type_code && symbol == o.symbol && link_kind == o.link_kind;
    }
};

class Data_impact_storage {
public:
    int get_elements_no() const { return static_cast<int>(m_elements.size()); }
    const Data_impact_info& operator[](int index) const {
        return m_elements.at(static_cast<std::size_t>(index));
    }
    void add(const Data_impact_info& d) { m_elements.push_back(d); }

private:
    std::vector<Data_impact_info> m_elements;
};

class Compiler_symbol_info {
public:
    // The routines this one calls, each once in the order of their first call; made empty when absent.
    std::vector<Symbol_info*>& get_calls_references();
    bool has_calls_references() const { return m_calls != nullptr; }
    // The routines that call this one, each once, in the order the symbol table met them.
    std::vector<Symbol_info*>& get_callers_references();
    // Null when the routine depends on nothing.
    Dependency_storage* get_dependency_storage() const { return m_dependencies.get(); }
    // What the calls linker left; null before it ran.
    Dependency_storage* get_linked_calls_storage() const { return m_linked.get(); }

private:
    friend class Browse_symbols;
    friend class Invariant_calls_linker;
    std::unique_ptr<std::vector<Symbol_info*>> m_calls;
    std::unique_ptr<std::vector<Symbol_info*>> m_callers;
    std::unique_ptr<Dependency_storage> m_dependencies;
    std::unique_ptr<Dependency_storage> m_linked;
};

class Symbol_info {
public:
    enum Kind { routine, member, type };
    Symbol_info(Kind kind, std::string name, std::uint32_t owner_type_code)
        : m_kind(kind), m_name(std::move(name)), m_owner(owner_type_code) {}

    Kind get_kind() const { return m_kind; }
    const std::string& get_name() const { return m_name; }
    std::uint32_t get_owner_type_code() const { return m_owner; }
    // A routine's compiler information; null for other symbols.
    Compiler_symbol_info* get_compiler_info() const { return m_info.get(); }
    // The time the routine has run so far, in ticks (see ticks_per_milisecond).
    std::int64_t get_timing() const;
    const kernel::script::Routine* get_routine() const { return m_routine; }
    // Where a routine is defined (the machine's module number and a one-based line), kept by value so
    // that a symbol outlives a recompile of its module; 0 for other symbols.
    int get_module() const { return m_module; }
    int get_line() const { return m_line; }

private:
    friend class Browse_symbols;
    Kind m_kind;
    std::string m_name;
    std::uint32_t m_owner;
    const kernel::script::Routine* m_routine = nullptr;
    int m_module = 0;
    int m_line = 0;
    std::unique_ptr<Compiler_symbol_info> m_info;
};

std::int64_t ticks_per_milisecond();
// The script machine adds the time each run of a routine took.
void record_routine_timing(const kernel::script::Routine* routine, std::int64_t ticks);
std::int64_t routine_timing(const kernel::script::Routine* routine);

// The symbols of the compiled modules of a namespace as it stands: routines by display name ("Name" or
// "Type::Name"), data members by owner and name, and a type code for every type the code names (the
// kernel's own codes for kernel types).
class Browse_symbols {
public:
    explicit Browse_symbols(const kernel::script::Script_namespace& ns);
    ~Browse_symbols();
    Browse_symbols(const Browse_symbols&) = delete;
    Browse_symbols& operator=(const Browse_symbols&) = delete;

    Symbol_info* find_routine(const std::string& display_name) const;
    // The same, with the letters of the name in any case (names of the script language are).
    Symbol_info* find_routine_nocase(const std::string& display_name) const;
    // The type code of a type name (0 for none) and the name of a code (empty for none).
    std::uint32_t type_code(const std::string& type_name) const;
    // The symbol of a type the code knows by that name (made on first use); null for a name of none.
    Symbol_info* find_type(const std::string& type_name);
    std::string type_name(std::uint32_t code) const;
    // "Owner::Name" with the owner from the code (masked as the kernel masks derived codes), or the
    // plain name when the code names no type.
    std::string owner_qualified_name(const Symbol_info* symbol, std::uint32_t owner_code) const;
    std::string owner_qualified_name(const Symbol_info* symbol) const {
        return owner_qualified_name(symbol, symbol ? symbol->get_owner_type_code() : 0);
    }

private:
    Symbol_info* member(std::uint32_t owner, const std::string& name);
    std::uint32_t code_of(const std::string& type_name);
    std::vector<std::unique_ptr<Symbol_info>> m_symbols;
    std::map<std::string, Symbol_info*> m_routines;
    std::map<std::pair<std::uint32_t, std::string>, Symbol_info*> m_members;
    std::map<std::string, std::uint32_t> m_script_types;
    std::map<std::uint32_t, Symbol_info*> m_types;
};

// The data impact of a routine.
class Access_rights_builder {
public:
    explicit Access_rights_builder(Symbol_info* symbol) : m_symbol(symbol) {}
    // What the routine reads, writes and calls, and through its calls what every routine it reaches
    // does (each routine once).
    void collect_data_impact();
    // The records of the dependencies of a storage, each as its kind and last element.
    void convert_dependency_to_data_impact(const Dependency_storage* dependencies);
    Data_impact_storage& get_data_impact_storage() { return m_storage; }

private:
    Symbol_info* m_symbol;
    Data_impact_storage m_storage;
};

// Links the dependencies of the routines a routine calls, to a depth, into the routine's linked-calls
// storage: each dependency with the routine it is in.
class Invariant_calls_linker {
public:
    Invariant_calls_linker(Symbol_info* symbol, int depth) : m_symbol(symbol), m_depth(depth) {}
    void link_calls();

private:
    Symbol_info* m_symbol;
    int m_depth;
};
