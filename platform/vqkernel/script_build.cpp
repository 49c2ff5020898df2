#include "vqkernel/script_build.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_parser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kernel::script {

namespace {

// Every node of a compiled text: the start-up statements, the routines with their contracts, the
// constants and the invariants. A loop over a stack of its own, as a long chain of operators makes
// a deep tree.
template <typename Visit> void for_each_node(const Script_code& code, Visit&& visit) {
    std::vector<const Node*> todo;
    auto root = [&](const Node* n) {
        if (n)
            todo.push_back(n);
    };
    root(code.root);
    for (const auto& r : code.routines) {
        root(r->body);
        for (const Node* p : r->pre)
            root(p);
        for (const Node* p : r->post)
            root(p);
    }
    for (const auto& c : code.constants)
        root(c.value);
    for (const auto& inv : code.invariants)
        root(inv.expr);
    for (const auto& c : code.contracts) {
        for (const Node* p : c.pre)
            root(p);
        for (const Node* p : c.post)
            root(p);
    }
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        visit(*n);
        for (const Node* k : n->kids)
            if (k)
                todo.push_back(k);
    }
}

// The names a module defines for others: its global routines, constants and types.
std::unordered_set<int> defined_names(const Script_code& code) {
    std::unordered_set<int> out;
    for (const auto& r : code.routines)
        if (r->owner.empty() && !r->declared_only)
            out.insert(r->name_id);
    for (const auto& c : code.constants)
        if (c.owner.empty())
            out.insert(c.name_id);
    for (const auto& t : code.types)
        out.insert(Name_registry::intern(t.name));
    for (const auto& r : code.routines)
        if (!r->owner.empty())
            out.insert(r->owner_id);
    return out;
}

std::unordered_set<int> used_names(const Script_code& code) {
    std::unordered_set<int> out;
    for_each_node(code, [&](const Node& n) {
        if ((n.kind == Nk::name || n.kind == Nk::new_) && n.name >= 0)
            out.insert(n.name);
    });
    return out;
}

// What a bare call may reach besides the namespace's routines and constants: a global any module
// sets, a member or operation of any script or model type (the call may run with such an item as
// `self` or `element`), a type name, or a name of the system object.
class Known_names {
public:
    explicit Known_names(const Script_namespace& ns) {
        for (int id : ns.module_ids()) {
            const auto code = ns.module_code(id);
            for_each_node(*code, [&](const Node& n) {
                if ((n.kind == Nk::dim || n.kind == Nk::for_ || n.kind == Nk::for_each) && n.slot < 0 &&
                    !n.text.empty())
                    m_ids.insert(Name_registry::intern(n.text));
                if (n.kind == Nk::assign && !n.kids.empty() && n.kids[0] && n.kids[0]->kind == Nk::name)
                    m_ids.insert(n.kids[0]->name);
            });
            for (const auto& t : code->types) {
                m_ids.insert(Name_registry::intern(t.name));
                for (const auto& [field, type] : t.fields)
                    m_ids.insert(Name_registry::intern(field));
            }
            for (const auto& c : code->constants)
                m_ids.insert(c.name_id);
        }
        for (const Routine* r : ns.routines())
            m_ids.insert(r->name_id);
        for (const std::string& name : ns.system().member_names())
            m_ids.insert(Name_registry::intern(name));
        for (qType* type : qEngine_resources::instance().get_types()) {
            m_ids.insert(Name_registry::intern(type->GetName()));
            for (int no = 0; no < type->get_members_count(); ++no)
                if (const qMember* m = type->get_member(no))
                    m_ids.insert(Name_registry::intern(m->name));
        }
    }

    bool knows(const Script_namespace& ns, const Node& callee) const {
        Value constant;
        return m_ids.count(callee.name) != 0 || ns.find_routine(callee.name) != nullptr ||
               ns.find_constant(callee.name, constant) || binding::is_item_operation_name(callee.text);
    }

private:
    std::unordered_set<int> m_ids;
};

std::string place(const std::string& module, int line, int column) {
    std::string out = module + "(" + std::to_string(line);
    if (column > 0)
        out += "," + std::to_string(column);
    return out + ")";
}

} // namespace

std::string Build_problem::describe() const {
    const char* kind_text = kind == syntax ? "error" : kind == missing_symbol ? "link error" : "invariant";
    return place(module, line, column) + ": " + kind_text + ": " + text;
}

bool Build_report::ok() const {
    return count(Build_problem::syntax) == 0 && count(Build_problem::missing_symbol) == 0;
}

std::size_t Build_report::count(Build_problem::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(problems.begin(), problems.end(),
                                                  [&](const Build_problem& p) { return p.kind == kind; }));
}

std::string Build_report::summary() const {
    return "Compilati " + std::to_string(compiled) + " moduli su " + std::to_string(compiled + failed) +
           ": " + std::to_string(count(Build_problem::syntax)) + " errori di sintassi, " +
           std::to_string(count(Build_problem::missing_symbol)) + " simboli mancanti, " +
           std::to_string(count(Build_problem::invariant)) + " invarianti non rispettate";
}

std::string Build_report::text() const {
    std::string out;
    for (const Build_problem& p : problems)
        out += p.describe() + "\n";
    return out + summary() + "\n";
}

std::string Build_report::missing_symbols_text() const {
    std::string out;
    for (const Build_problem& p : problems)
        if (p.kind == Build_problem::missing_symbol)
            out += p.text + (p.declared ? " (dichiarata in " : " (chiamata da ") + p.module + ", riga " +
                   std::to_string(p.line) + ")\n";
    return out;
}

std::vector<std::size_t> dependency_order(const std::vector<Build_module>& modules) {
    const std::size_t n = modules.size();
    std::vector<std::unordered_set<int>> defines(n);
    std::vector<std::unordered_set<int>> uses(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto code = parse_script(modules[i].source, Parse_mode::module, 0, true);
        defines[i] = defined_names(*code);
        uses[i] = used_names(*code);
    }
    std::unordered_map<int, std::size_t> definer; // the first module that defines a name
    for (std::size_t i = 0; i < n; ++i)
        for (int id : defines[i])
            definer.emplace(id, i);
    std::vector<std::vector<std::size_t>> needs(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int id : uses[i])
            if (auto it = definer.find(id); it != definer.end() && it->second != i)
                needs[i].push_back(it->second);
        std::sort(needs[i].begin(), needs[i].end());
        needs[i].erase(std::unique(needs[i].begin(), needs[i].end()), needs[i].end());
    }
    // Depth first in the listed order, what a module needs before it; a module met again while its
    // own needs are being placed (a cycle) is left where it will be placed.
    enum class Mark : std::uint8_t { none, placing, placed };
    std::vector<Mark> mark(n, Mark::none);
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<std::pair<std::size_t, std::size_t>> stack; // module, next need to look at
    for (std::size_t first = 0; first < n; ++first) {
        if (mark[first] != Mark::none)
            continue;
        mark[first] = Mark::placing;
        stack.push_back({first, 0});
        while (!stack.empty()) {
            auto& [module, next] = stack.back();
            if (next < needs[module].size()) {
                const std::size_t need = needs[module][next++];
                if (mark[need] == Mark::none) {
                    mark[need] = Mark::placing;
                    stack.push_back({need, 0});
                }
                continue;
            }
            mark[module] = Mark::placed;
            order.push_back(module);
            stack.pop_back();
        }
    }
    return order;
}

std::vector<Build_problem> check_calls(const Script_namespace& ns) {
    std::vector<Build_problem> out;
    const Known_names known(ns);
    for (int id : ns.module_ids()) {
        const auto code = ns.module_code(id);
        const std::string& module = ns.module_name(id);
        std::vector<Build_problem> found;
        for_each_node(*code, [&](const Node& n) {
            if (n.kind != Nk::call || n.kids.empty() || !n.kids[0])
                return;
            const Node& callee = *n.kids[0];
            if (callee.kind == Nk::name && callee.special == Special::none && !known.knows(ns, callee))
                found.push_back({Build_problem::missing_symbol, module, callee.line, 0, callee.text});
        });
        for (const auto& r : code->routines)
            if (r->declared_only) {
                const bool defined = r->owner.empty() ? ns.find_routine(r->name_id) != nullptr
                                                      : ns.find_method(r->owner_id, r->name_id) != nullptr;
                if (!defined)
                    found.push_back({Build_problem::missing_symbol, module, r->line, 0,
                                     r->owner.empty() ? r->name : r->owner + "::" + r->name, true});
            }
        std::sort(found.begin(), found.end(), [](const Build_problem& a, const Build_problem& b) {
            return std::tie(a.line, a.text) < std::tie(b.line, b.text);
        });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Build_problem& a, const Build_problem& b) {
                                    return a.line == b.line && a.text == b.text;
                                }),
                    found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

Build_report build_modules(Script_namespace& ns, const std::vector<Build_module>& modules) {
    Build_report report;
    const std::vector<std::size_t> order = dependency_order(modules);
    std::vector<Script_namespace::Module_source> sources;
    sources.reserve(order.size());
    for (std::size_t i : order) {
        sources.push_back({modules[i].name, modules[i].source});
        report.order.push_back(modules[i].name);
    }
    const auto results = ns.add_modules(sources);
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (results[k].errors.empty()) {
            ++report.compiled;
            continue;
        }
        ++report.failed;
        for (const Parse_error& e : results[k].errors)
            report.problems.push_back({Build_problem::syntax, sources[k].name, e.line, e.column, e.text});
    }

    if (!qvm_build_settings().on(Build_settings::no_call_check)) {
        const std::vector<Build_problem> missing = check_calls(ns);
        report.problems.insert(report.problems.end(), missing.begin(), missing.end());
    }
    report.generation = ns.generation();
    return report;
}

std::vector<Build_module> project_modules() {
    std::vector<Build_module> out;
    qType* type = qEngine_resources::instance().get_qtype("s_Module");
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    if (!all)
        return out;
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        qItem* item = all->GetAt(i);
        if (!item)
            continue;
        std::string name = item->getQString("Name").str();
        if (!name.empty())
            out.push_back({std::move(name), item->getQString("Source").str(), item->origin()});
    }
    return out;
}

Build_settings& qvm_build_settings() {
    static Build_settings settings;
    return settings;
}

void scan_invariants(Script_machine& machine, Build_report& report, std::size_t limit) {
    if (qvm_build_settings().on(Build_settings::no_invariant_scan))
        return;
    Script_namespace& ns = machine.ns();
    // The invariants by the type they are declared for, with the module that declares each.
    struct Declared {
        std::string module;
        int line;
        std::size_t failed = 0;
    };
    std::map<std::string, std::vector<Declared>> by_type;
    for (int id : ns.module_ids())
        for (const auto& inv : ns.module_code(id)->invariants)
            by_type[inv.owner].push_back({ns.module_name(id), inv.line});
    for (auto& [owner, declared] : by_type) {
        qType* type = qEngine_resources::instance().get_qtype(owner);
        qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
        for (int i = 0; all && i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            if (!item)
                continue;
            const std::vector<int> lines = machine.check_invariants(*binding::item_object(item));
            for (Declared& d : declared)
                if (std::find(lines.begin(), lines.end(), d.line) != lines.end() && ++d.failed <= limit)
                    report.problems.push_back({Build_problem::invariant, d.module, d.line, 0,
                                               owner + " \"" + item->GetDisplayText().str() + "\" (" +
                                                   std::to_string(item->get_id_lo()) +
                                                   "): l'invariante non è rispettata"});
        }
        for (const Declared& d : declared)
            if (d.failed > limit)
                report.problems.push_back({Build_problem::invariant, d.module, d.line, 0,
                                           "altri " + std::to_string(d.failed - limit) + " elementi di " +
                                               owner + " non rispettano l'invariante"});
    }
}

Build_state& Build_state::instance() {
    static Build_state state;
    return state;
}

void Build_state::set_report(Build_report report) {
    m_report = std::move(report);
    m_hasReport = true;
    m_state = m_report.ok() ? built : failed;
}

std::vector<Build_problem> Build_state::missing(const Script_namespace& ns) const {
    std::lock_guard lock(m_mutex);
    if (m_checked != &ns || m_checkedGeneration != ns.generation()) {
        m_missing = check_calls(ns);
        m_checked = &ns;
        m_checkedGeneration = ns.generation();
    }
    return m_missing;
}

bool Build_state::are_missing_symbols_reported(const Script_namespace& ns) const {
    return !missing(ns).empty();
}

std::string Build_state::missing_symbols_report(const Script_namespace& ns) const {
    Build_report report;
    report.problems = missing(ns);
    return report.missing_symbols_text();
}

bool Build_state::is_debug_info_current(const Script_namespace& ns) const {
    return !m_hasReport || m_report.generation == ns.generation();
}

std::string Build_state::debug_info_state_report(const Script_namespace& ns) const {
    if (is_debug_info_current(ns))
        return {};
    return "Le informazioni di debug non sono aggiornate: un modulo è cambiato dopo l'ultima compilazione "
           "del progetto.";
}

} // namespace kernel::script

Qarta_vm_builder::Qarta_vm_builder(qThread* thread, std::string text)
    : m_thread(thread), m_text(std::move(text)) {}

bool Qarta_vm_builder::rebuild_all() {
    using namespace kernel::script;
    (void)m_thread; // the machine is the calling thread's, which runs the kernel thread's scripts
    Script_machine& machine = Script_machine::current();
    std::vector<Build_module> modules = project_modules();
    if (!m_text.empty())
        std::erase_if(modules, [&](const Build_module& m) { return m.name != m_text; });
    m_report = build_modules(machine.ns(), modules);
    scan_invariants(machine, m_report);
    Build_state::instance().set_report(m_report);
    return m_report.ok();
}
