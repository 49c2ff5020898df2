#include "vqkernel/script_symbols.h"

#include "vqkernel/script_parser.h"

#include <algorithm>
#include <tuple>

namespace kernel::script {

namespace {

std::string display_name(const Routine& r) {
    return r.owner.empty() ? r.name : r.owner + "::" + r.name;
}

struct Walker {
    const Script_namespace& ns;
    const Routine& r;
    std::vector<Symbol_use>& out;

    // Name of a member used on `receiver`: owner-qualified when the receiver is self in a method.
    std::string member_owner(const Node* receiver, const std::string& member) const {
        if (receiver->kind == Nk::name && receiver->special == Special::self && !r.owner.empty())
            return r.owner + "::" + member;
        return member;
    }

    void add(Symbol_use::Kind k, std::string name, const Node* at) {
        out.push_back({k, std::move(name), at->module, at->line});
    }

    // Uses in source order. A loop over a stack of its own: a tree may be as deep as a long chain of
    // operators makes it.
    void walk(const Node* root) {
        enum Step { visit, visit_written, member_use, member_use_written, member_call };
        std::vector<std::pair<const Node*, Step>> todo{{root, visit}};
        auto push_kids = [&](const Node* n, std::size_t from) {
            for (std::size_t i = n->kids.size(); i > from; --i)
                todo.emplace_back(n->kids[i - 1], visit);
        };
        while (!todo.empty()) {
            const auto [n, step] = todo.back();
            todo.pop_back();
            if (!n)
                continue;
            const bool written = step == visit_written || step == member_use_written;
            if (step == member_use || step == member_use_written) {
                add(written ? Symbol_use::write : Symbol_use::read, member_owner(n->kids[0], n->text), n);
                continue;
            }
            if (step == member_call) {
                add(Symbol_use::call, member_owner(n->kids[0], n->text), n);
                continue;
            }
            switch (n->kind) {
            case Nk::name:
                if (n->special != Special::none)
                    continue;
                if (ns.find_routine(n->name))
                    add(Symbol_use::call, n->text, n);
                else
                    add(written ? Symbol_use::write : Symbol_use::read, n->text, n);
                continue;
            case Nk::member:
                todo.emplace_back(n, written ? member_use_written : member_use);
                todo.emplace_back(n->kids[0], visit);
                continue;
            case Nk::call: {
                const Node* callee = n->kids[0];
                push_kids(n, 1);
                if (callee->kind == Nk::name && callee->special == Special::none) {
                    add(ns.find_routine(callee->name) ? Symbol_use::call : Symbol_use::read, callee->text,
                        callee);
                } else if (callee->kind == Nk::member) {
                    todo.emplace_back(callee, member_call);
                    todo.emplace_back(callee->kids[0], visit);
                } else {
                    todo.emplace_back(callee, visit);
                }
                continue;
            }
            case Nk::assign:
                todo.emplace_back(n->kids[0], visit_written);
                todo.emplace_back(n->kids[1], visit);
                continue;
            case Nk::for_:
            case Nk::for_each:
            case Nk::dim:
                if (n->slot < 0 && !n->text.empty())
                    add(Symbol_use::write, n->text, n);
                break;
            default:
                break;
            }
            push_kids(n, 0);
        }
    }
};

} // namespace

Symbol_index::Symbol_index(const Script_namespace& ns) {
    for (const Routine* r : ns.routines()) {
        if (r->declared_only)
            continue;
        Entry e;
        e.name = display_name(*r);
        e.module = r->module;
        e.line = r->line;
        e.end_line = r->end_line;
        Walker w{ns, *r, e.uses};
        for (const Node* p : r->pre)
            w.walk(p);
        w.walk(r->body);
        for (const Node* p : r->post)
            w.walk(p);
        std::stable_sort(e.uses.begin(), e.uses.end(),
                         [](const Symbol_use& a, const Symbol_use& b) { return a.line < b.line; });
        routines_[e.name] = std::move(e);
    }
}

std::vector<std::string> Symbol_index::routines() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : routines_)
        out.push_back(name);
    return out;
}

std::vector<std::string> Symbol_index::calls(const std::string& routine) const {
    std::set<std::string> out;
    auto it = routines_.find(routine);
    if (it != routines_.end())
        for (const auto& u : it->second.uses)
            if (u.kind == Symbol_use::call)
                out.insert(u.name);
    return {out.begin(), out.end()};
}

std::vector<std::string> Symbol_index::callers(const std::string& routine) const {
    // A call of "Name" on an unknown receiver may reach "Type::Name": callers of a method include those.
    const auto sep = routine.find("::");
    const std::string plain = sep == std::string::npos ? routine : routine.substr(sep + 2);
    std::set<std::string> out;
    for (const auto& [name, e] : routines_)
        for (const auto& u : e.uses)
            if (u.kind == Symbol_use::call && (u.name == routine || u.name == plain))
                out.insert(name);
    return {out.begin(), out.end()};
}

std::vector<Symbol_use> Symbol_index::uses(const std::string& routine) const {
    auto it = routines_.find(routine);
    return it == routines_.end() ? std::vector<Symbol_use>{} : it->second.uses;
}

std::string Symbol_index::routine_at(int module, int line) const {
    for (const auto& [name, e] : routines_)
        if (e.module == module && line >= e.line && line <= e.end_line)
            return name;
    return {};
}

std::vector<std::string> Symbol_index::members(const Script_type& type, bool collection) {
    std::vector<std::string> out;
    for (const auto& m : type.members())
        out.push_back(m->name);
    if (collection)
        for (const char* op : {"select",
                               "reject",
                               "forAll",
                               "exists",
                               "collect",
                               "sum",
                               "avg",
                               "min",
                               "max",
                               "count",
                               "one",
                               "any",
                               "first",
                               "last",
                               "isEmpty",
                               "notEmpty",
                               "sortedBy",
                               "isUnique",
                               "CreateNewElement",
                               "asChoice"})
            out.push_back(op);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Symbol_index::global_names(const Script_namespace& ns, const Script_machine* m) {
    std::set<std::string> out;
    for (const Routine* r : ns.routines())
        if (r->owner.empty())
            out.insert(r->name);
    for (int id : ns.module_ids()) {
        auto code = ns.module_code(id);
        for (const auto& c : code->constants)
            if (c.owner.empty())
                out.insert(c.name);
        for (const auto& t : code->types)
            out.insert(t.name);
    }
    for (const auto& n : ns.system().member_names())
        out.insert(n);
    if (m)
        for (const auto& [name, v] : m->defined_globals())
            out.insert(name);
    return {out.begin(), out.end()};
}

} // namespace kernel::script
