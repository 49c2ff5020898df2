#include "script_ide/Browse_info.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_symbols.h"

#include <algorithm>
#include <set>

using kernel::script::Symbol_index;
using kernel::script::Symbol_use;

int load_repository_modules(kernel::script::Script_namespace& ns, std::vector<std::string>* errors) {
    qType* type = qEngine_resources::instance().get_qtype("s_Module");
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    if (!all)
        return 0;
    int loaded = 0;
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        qItem* item = all->GetAt(i);
        if (!item)
            continue;
        const std::string name = item->getQString("Name").str();
        if (name.empty())
            continue;
        try {
            ns.add_module(name, item->getQString("Source").str());
            ++loaded;
        } catch (const basic_exeption& e) {
            if (errors)
                errors->push_back(name + ": " + e.what());
        }
    }
    return loaded;
}

bool element_matches_prefix(const std::string& element, const std::string& prefix) {
    if (prefix.size() > element.size())
        return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(element[i]) != fold(prefix[i]))
            return false;
    return true;
}

Browse_info::Browse_info(const kernel::script::Script_namespace& ns) : m_pIndex(new Symbol_index(ns)) {}

Browse_info::~Browse_info() {
    delete m_pIndex;
}

std::vector<std::string> Browse_info::routines() const {
    return m_pIndex->routines();
}

namespace {
std::vector<std::string> unique_sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}
} // namespace

std::vector<std::string> Browse_info::calls(const std::string& routine) const {
    return unique_sorted(m_pIndex->calls(routine));
}

std::vector<std::string> Browse_info::callers(const std::string& routine) const {
    return unique_sorted(m_pIndex->callers(routine));
}

std::string Browse_info::routine_at(int module, int line) const {
    return m_pIndex->routine_at(module, line);
}

std::vector<std::string> Browse_info::completion(const qType& type, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < type.get_members_count(); ++i)
        if (const qMember* m = type.get_member(i); m && element_matches_prefix(m->name, prefix))
            out.push_back(m->name);
    return unique_sorted(std::move(out));
}

std::vector<std::string> Browse_info::completion(const kernel::script::Script_type& type,
                                                 const std::string& prefix, bool collection) {
    std::vector<std::string> out;
    for (const std::string& name : Symbol_index::members(type, collection))
        if (element_matches_prefix(name, prefix))
            out.push_back(name);
    return unique_sorted(std::move(out));
}

const qType* Browse_info::path_type(const qType& root, const std::string& path) {
    const qType* at = &root;
    std::size_t from = 0;
    while (at && from <= path.size()) {
        const std::size_t dot = path.find('.', from);
        const std::string step = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!step.empty()) {
            const int no = at->get_member_no(step);
            const qMember* m = no >= 0 ? at->get_member(no) : nullptr;
            if (!m || m->kind != member_collection)
                return nullptr;
            at = qEngine_resources::instance().get_qtype(m->value_type);
        }
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    return at;
}

void Browse_info::impact_of(const std::string& routine, Impact& into, int depth,
                            std::vector<std::string>& open) const {
    std::set<std::pair<int, std::string>> seen;
    open.push_back(routine);
    for (const Symbol_use& u : m_pIndex->uses(routine)) {
        if (!seen.insert({u.kind, u.name}).second)
            continue;
        Impact node;
        node.kind = u.kind;
        node.name = u.name;
        // A routine already being expanded higher up is listed, not expanded again.
        if (u.kind == Symbol_use::call && depth > 1 &&
            std::find(open.begin(), open.end(), u.name) == open.end())
            impact_of(u.name, node, depth - 1, open);
        into.below.push_back(std::move(node));
    }
    open.pop_back();
}

Browse_info::Impact Browse_info::data_impact(const std::string& routine, int max_depth) const {
    Impact root;
    root.kind = Symbol_use::call;
    root.name = routine;
    std::vector<std::string> open;
    impact_of(routine, root, max_depth, open);
    return root;
}

int Browse_info::depth_of(const std::string& routine, std::vector<std::string>& open) const {
    if (std::find(open.begin(), open.end(), routine) != open.end())
        return 1; // the recursion closes here
    open.push_back(routine);
    int deepest = 0;
    for (const std::string& c : calls(routine))
        deepest = std::max(deepest, depth_of(c, open));
    open.pop_back();
    return deepest + 1;
}

int Browse_info::call_depth(const std::string& routine) const {
    std::vector<std::string> open;
    return depth_of(routine, open);
}

int Browse_info::weight(const std::string& routine) const {
    std::set<std::string> data;
    for (const Symbol_use& u : m_pIndex->uses(routine))
        if (u.kind != Symbol_use::call)
            data.insert(u.name);
    return call_depth(routine) + static_cast<int>(calls(routine).size()) + static_cast<int>(data.size());
}

int Browse_info::weight_icon(int weight) {
    if (weight > 20)
        return 135;
    if (weight > 15)
        return 134;
    if (weight > 10)
        return 133;
    if (weight > 5)
        return 131;
    return 132;
}
