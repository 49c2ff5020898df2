#include "vqkernel/browse_symbols.h"

#include "vqcore/variant.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_ast.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <unordered_map>

using kernel::script::Nk;
using kernel::script::Node;
using kernel::script::Routine;
using kernel::script::Special;

namespace {

// Codes of the types only the scripts define: above every kernel class, with none of the bits that
// mark a derived code.
constexpr std::uint32_t first_script_type_code = 0x7E000001;

struct Timing_table {
    std::mutex m;
    std::unordered_map<const Routine*, std::int64_t> ticks;
};

Timing_table& timing_table() {
    static Timing_table t;
    return t;
}

std::string display_name(const Routine& r) {
    return r.owner.empty() ? r.name : r.owner + "::" + r.name;
}

} // namespace

std::int64_t ticks_per_milisecond() {
    return 1000000; // the machine counts nanoseconds
}

void record_routine_timing(const Routine* routine, std::int64_t ticks) {
    Timing_table& t = timing_table();
    std::lock_guard lock(t.m);
    t.ticks[routine] += ticks;
}

std::int64_t routine_timing(const Routine* routine) {
    Timing_table& t = timing_table();
    std::lock_guard lock(t.m);
    const auto it = t.ticks.find(routine);
    return it == t.ticks.end() ? 0 : it->second;
}

std::int64_t Symbol_info::get_timing() const {
    return m_routine ? routine_timing(m_routine) : 0;
}

Data_impact_info::Data_impact_info(int k, Symbol_info* s, std::uint32_t value_type, std::uint32_t owner_type,
                                   int link)
    : kind(k), value_type_code(value_type), owner_type_code(owner_type), symbol(s), link_kind(link) {}

Data_impact_info::Data_impact_info(const Dependency& dependency, const Dependency_info& last)
    : kind(dependency.kind), value_type_code(last.value_type_code), owner_type_code(last.owner_type_code),
      symbol(last.symbol), link_kind(last.link_kind) {}

std::vector<Symbol_info*>& Compiler_symbol_info::get_calls_references() {
    if (!m_calls)
        m_calls = std::make_unique<std::vector<Symbol_info*>>();
    return *m_calls;
}

std::vector<Symbol_info*>& Compiler_symbol_info::get_callers_references() {
    if (!m_callers)
        m_callers = std::make_unique<std::vector<Symbol_info*>>();
    return *m_callers;
}

// --- the symbol table

Browse_symbols::Browse_symbols(const kernel::script::Script_namespace& ns) {
    for (const Routine* r : ns.routines()) {
        if (r->declared_only)
            continue;
        auto s = std::make_unique<Symbol_info>(Symbol_info::routine, r->name,
                                               r->owner.empty() ? 0 : code_of(r->owner));
        s->m_routine = r;
        s->m_module = r->module;
        s->m_line = r->line;
        s->m_info = std::make_unique<Compiler_symbol_info>();
        m_routines[display_name(*r)] = s.get();
        m_symbols.push_back(std::move(s));
    }
    auto& engine = qEngine_resources::instance();
    for (const auto& [name, routine] : m_routines) {
        const Routine& r = *routine->m_routine;
        Compiler_symbol_info& info = *routine->m_info;
        auto add_call = [&](Symbol_info* callee) {
            if (!callee)
                return;
            auto& calls = info.get_calls_references();
            if (std::find(calls.begin(), calls.end(), callee) == calls.end())
                calls.push_back(callee);
        };
        auto add_dependency = [&](Dependency d) {
            if (!info.m_dependencies)
                info.m_dependencies = std::make_unique<Dependency_storage>();
            info.m_dependencies->add(std::move(d));
        };
        // A chain of members from self: the path with each element's codes, typed through the kernel's
        // types where the owner is one.
        auto self_path = [&](const Node* n, std::vector<const Node*>& chain) {
            for (const Node* at = n; at; at = at->kids.empty() ? nullptr : at->kids[0]) {
                if (at->kind == Nk::member) {
                    chain.push_back(at);
                    continue;
                }
                if (at->kind == Nk::name && at->special == Special::self)
                    break;
                return false;
            }
            std::reverse(chain.begin(), chain.end());
            return !chain.empty();
        };
        auto make_path = [&](const std::vector<const Node*>& chain, Dependency& d) {
            std::string type = r.owner;
            for (const Node* m : chain) {
                Dependency_info e;
                e.owner_type_code = type.empty() ? 0 : code_of(type);
                e.symbol = member(e.owner_type_code, m->text);
                std::string next;
                if (const qType* t = type.empty() ? nullptr : engine.get_qtype(type)) {
                    if (const qMember* mm = t->get_member(t->get_member_no(m->text))) {
                        if (mm->kind == member_collection) {
                            e.link_kind = Dependency_info::link_collection;
                            if (const qType* element = engine.get_qtype(mm->value_type))
                                next = element->GetName();
                        } else if (mm->kind == member_property && mm->value_type != 0) {
                            e.value_type_code = 0x40000 | (mm->value_type >> 16);
                            if (mm->value_type == variant::vt_item)
                                e.link_kind = Dependency_info::link_item;
                        }
                    }
                }
                d.path.push_back(e);
                type = next;
            }
        };
        // Every node once, in source order, over a stack of its own (trees may be deep).
        std::vector<std::pair<const Node*, bool>> todo;
        auto push_all = [&](const Routine& rr) {
            for (auto it = rr.post.rbegin(); it != rr.post.rend(); ++it)
                todo.emplace_back(*it, false);
            todo.emplace_back(rr.body, false);
            for (auto it = rr.pre.rbegin(); it != rr.pre.rend(); ++it)
                todo.emplace_back(*it, false);
        };
        push_all(r);
        while (!todo.empty()) {
            const auto [n, written] = todo.back();
            todo.pop_back();
            if (!n)
                continue;
            switch (n->kind) {
            case Nk::member: {
                std::vector<const Node*> chain;
                if (self_path(n, chain)) {
                    Dependency d;
                    d.kind = written ? Dependency::write : Dependency::read;
                    d.target_access = written ? 2 : 1;
                    make_path(chain, d);
                    add_dependency(std::move(d));
                    continue;
                }
                break;
            }
            case Nk::call: {
                const Node* callee = n->kids.empty() ? nullptr : n->kids[0];
                for (std::size_t i = n->kids.size(); i > 1; --i)
                    todo.emplace_back(n->kids[i - 1], false);
                std::vector<const Node*> chain;
                if (callee && callee->kind == Nk::member && self_path(callee, chain)) {
                    Dependency d;
                    d.kind = Dependency::call;
                    make_path(chain, d);
                    const std::string owner = chain.size() == 1 ? r.owner : std::string();
                    d.routine = find_routine(owner.empty() ? callee->text : owner + "::" + callee->text);
                    if (!d.routine)
                        d.routine = find_routine(callee->text);
                    add_call(d.routine);
                    add_dependency(std::move(d));
                    continue;
                }
                if (callee && callee->kind == Nk::name && callee->special == Special::none) {
                    todo.emplace_back(callee, false);
                    continue;
                }
                if (callee && callee->kind == Nk::member && !r.owner.empty()) {
                    add_call(find_routine(callee->text));
                    todo.emplace_back(callee->kids.empty() ? nullptr : callee->kids[0], false);
                    continue;
                }
                todo.emplace_back(callee, false);
                continue;
            }
            case Nk::name: {
                // A name that is no local: a routine called, or data of the data root read or written.
                if (n->special != Special::none)
                    continue;
                Dependency d;
                Dependency_info e;
                if (Symbol_info* callee = find_routine(n->text)) {
                    add_call(callee);
                    d.kind = Dependency::call;
                    d.routine = callee;
                    e.symbol = callee;
                } else {
                    d.kind = written ? Dependency::write : Dependency::read;
                    d.target_access = written ? 2 : 1;
                    e.symbol = member(0, n->text);
                }
                d.path.push_back(e);
                add_dependency(std::move(d));
                continue;
            }
            case Nk::assign:
                todo.emplace_back(n->kids.size() > 1 ? n->kids[1] : nullptr, false);
                todo.emplace_back(n->kids.empty() ? nullptr : n->kids[0], true);
                continue;
            default:
                break;
            }
            for (std::size_t i = n->kids.size(); i > 0; --i)
                todo.emplace_back(n->kids[i - 1], false);
        }
    }
    // Who calls whom, turned round.
    for (const auto& [name, caller] : m_routines) {
        if (!caller->m_info->has_calls_references())
            continue;
        for (Symbol_info* callee : caller->m_info->get_calls_references()) {
            auto& callers = callee->m_info->get_callers_references();
            if (std::find(callers.begin(), callers.end(), caller) == callers.end())
                callers.push_back(caller);
        }
    }
}

Browse_symbols::~Browse_symbols() = default;

Symbol_info* Browse_symbols::find_routine_nocase(const std::string& display) const {
    if (Symbol_info* exact = find_routine(display))
        return exact;
    const auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [name, symbol] : m_routines)
        if (same(name, display))
            return symbol;
    return nullptr;
}

Symbol_info* Browse_symbols::find_routine(const std::string& display) const {
    const auto it = m_routines.find(display);
    return it == m_routines.end() ? nullptr : it->second;
}

Symbol_info* Browse_symbols::member(std::uint32_t owner, const std::string& name) {
    auto& slot = m_members[{owner, name}];
    if (!slot) {
        m_symbols.push_back(std::make_unique<Symbol_info>(Symbol_info::member, name, owner));
        slot = m_symbols.back().get();
    }
    return slot;
}

std::uint32_t Browse_symbols::code_of(const std::string& name) {
    if (const qType* t = qEngine_resources::instance().get_qtype(name))
        return t->get_type_code();
    auto [it, added] = m_script_types.emplace(name, 0);
    if (added)
        it->second = first_script_type_code + static_cast<std::uint32_t>(m_script_types.size()) - 1;
    return it->second;
}

Symbol_info* Browse_symbols::find_type(const std::string& name) {
    const std::uint32_t code = type_code(name);
    if (code == 0)
        return nullptr;
    Symbol_info*& slot = m_types[code];
    if (!slot) {
        m_symbols.push_back(std::make_unique<Symbol_info>(Symbol_info::type, type_name(code), code));
        slot = m_symbols.back().get();
    }
    return slot;
}

std::uint32_t Browse_symbols::type_code(const std::string& name) const {
    if (const qType* t = qEngine_resources::instance().get_qtype(name))
        return t->get_type_code();
    const auto it = m_script_types.find(name);
    return it == m_script_types.end() ? 0 : it->second;
}

std::string Browse_symbols::type_name(std::uint32_t code) const {
    if (code == 0)
        return {};
    // The kernel's table, sorted by code: the first type not below the code must have it exactly.
    const std::vector<qType*> types = qEngine_resources::instance().get_types();
    const auto at = std::lower_bound(types.begin(), types.end(), code,
                                     [](const qType* t, std::uint32_t c) { return t->get_type_code() < c; });
    if (at != types.end() && (*at)->get_type_code() == code)
        return (*at)->GetName();
    for (const auto& [name, c] : m_script_types)
        if (c == code)
            return name;
    return {};
}

std::string Browse_symbols::owner_qualified_name(const Symbol_info* symbol, std::uint32_t code) const {
    if (!symbol)
        return {};
    const std::uint32_t derived = code & 0x3C0000;
    code = derived == 0 ? code : derived == 0x80000 ? (code & 0x7FC1FFFF) : 0;
    const std::string owner = type_name(code);
    return owner.empty() ? symbol->get_name() : owner + "::" + symbol->get_name();
}

// --- data impact

void Access_rights_builder::convert_dependency_to_data_impact(const Dependency_storage* dependencies) {
    if (!dependencies)
        return;
    for (int i = 0; i < dependencies->get_elements_no(); ++i) {
        const Dependency& d = (*dependencies)[i];
        if (d.get_elements_no() == 0)
            continue;
        Data_impact_info record(d, d[d.get_elements_no() - 1]);
        if (d.kind == Dependency::call) {
            record.symbol = d.routine;
            record.owner_type_code = d.routine ? d.routine->get_owner_type_code() : 0;
        }
        m_storage.add(record);
    }
}

void Access_rights_builder::collect_data_impact() {
    std::vector<Symbol_info*> open{m_symbol};
    std::set<Symbol_info*> seen{m_symbol};
    while (!open.empty()) {
        Symbol_info* s = open.back();
        open.pop_back();
        Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr;
        if (!info)
            continue;
        convert_dependency_to_data_impact(info->get_dependency_storage());
        for (Symbol_info* callee : info->get_calls_references()) {
            Data_impact_info call(Dependency::call, callee, 0, callee ? callee->get_owner_type_code() : 0);
            m_storage.add(call);
            if (callee && seen.insert(callee).second)
                open.push_back(callee);
        }
    }
}

void Invariant_calls_linker::link_calls() {
    Compiler_symbol_info* info = m_symbol ? m_symbol->get_compiler_info() : nullptr;
    if (!info)
        return;
    auto linked = std::make_unique<Dependency_storage>();
    std::set<Symbol_info*> seen{m_symbol};
    std::vector<std::pair<Symbol_info*, int>> open{{m_symbol, 0}};
    while (!open.empty()) {
        auto [s, depth] = open.front();
        open.erase(open.begin());
        Compiler_symbol_info* si = s->get_compiler_info();
        if (!si)
            continue;
        if (const Dependency_storage* own = si->get_dependency_storage())
            for (int i = 0; i < own->get_elements_no(); ++i) {
                Dependency d = (*own)[i];
                if (!d.routine)
                    d.routine = s;
                linked->add(std::move(d));
            }
        if (depth + 1 >= m_depth)
            continue;
        for (Symbol_info* callee : si->get_calls_references())
            if (callee && seen.insert(callee).second)
                open.emplace_back(callee, depth + 1);
    }
    info->m_linked = std::move(linked);
}
