#include "vqkernel/source_search.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace {

constexpr const char* module_type = "s_Module";

struct Search_state {
    std::mutex mutex;
    // Modules are searched unless the user says otherwise.
    std::array<std::uint8_t, Source_search_tool::option_count> options{0, 1, 0, 0, 0, 0, 0};
    std::string last;
};

Search_state& state() {
    static Search_state s;
    return s;
}

std::atomic<Source_search_tool::Results_sink> g_sink{nullptr};

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool word_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           u >= 0x80;
}

// Calls `each(line_number, line)` for every line of `text`, numbered from one.
template <class F> void for_each_line(const std::string& text, F&& each) {
    std::size_t start = 0;
    int number = 1;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        each(number, line);
        if (end == text.size())
            break;
        start = end + 1;
        ++number;
    }
}

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::uint8_t Source_search_tool::GetOption(int which) const {
    if (which < 0 || which >= option_count)
        return 0;
    std::lock_guard lock(state().mutex);
    return state().options[static_cast<std::size_t>(which)];
}

void Source_search_tool::SetOption(int which, std::uint8_t value) {
    if (which < 0 || which >= option_count)
        return;
    std::lock_guard lock(state().mutex);
    state().options[static_cast<std::size_t>(which)] = value != 0 ? 1 : 0;
}

std::string Source_search_tool::GetLastSearchStr() const {
    std::lock_guard lock(state().mutex);
    return state().last;
}

bool Source_search_tool::line_matches(const std::string& line, const std::string& needle, bool match_case,
                                      bool whole_word) {
    if (needle.empty() || needle.size() > line.size())
        return false;
    const auto equal = [match_case](char a, char b) { return match_case ? a == b : fold(a) == fold(b); };
    for (std::size_t at = 0; at + needle.size() <= line.size(); ++at) {
        if (!std::equal(needle.begin(), needle.end(), line.begin() + static_cast<std::ptrdiff_t>(at), equal))
            continue;
        if (!whole_word)
            return true;
        const std::size_t end = at + needle.size();
        if ((at == 0 || !word_char(line[at - 1])) && (end == line.size() || !word_char(line[end])))
            return true;
    }
    return false;
}

const std::vector<Source_search_tool::Hit>&
Source_search_tool::FindInFiles(const std::string& text, const kernel::script::Script_namespace* ns) {
    m_hits.clear();
    m_strSearched = text;
    std::array<std::uint8_t, option_count> o{};
    {
        std::lock_guard lock(state().mutex);
        state().last = text;
        o = state().options;
    }
    if (text.empty())
        return m_hits;
    const bool match_case = o[opt_match_case] != 0, whole_word = o[opt_whole_word] != 0;
    const bool only_local = o[opt_only_local] != 0;
    const auto matches = [&](const std::string& line) {
        return line_matches(line, text, match_case, whole_word);
    };
    const auto taken = [&](const qItem* item) {
        return item && !item->is_deleted() && (!only_local || item->origin() == 0);
    };

    qEngine_resources& engine = qEngine_resources::instance();
    std::vector<qType*> types = engine.get_types();
    std::sort(types.begin(), types.end(),
              [](const qType* a, const qType* b) { return a->get_type_code() < b->get_type_code(); });

    // Modules, and the invariants they declare.
    if (qType* modules = engine.get_qtype(module_type);
        modules && (o[opt_basic_modules] || o[opt_type_invariants])) {
        qCollection* all = modules->GetQAllItemCollection();
        for (int i = 0; all && i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            if (!taken(item))
                continue;
            const std::string name = item->getQString("Name").str();
            const std::string source = item->getQString("Source").str();
            std::set<int> invariant_lines;
            if (ns) {
                if (const int id = ns->find_module(name); id > 0)
                    if (auto code = ns->module_code(id))
                        for (const auto& inv : code->invariants)
                            invariant_lines.insert(inv.line);
            }
            for_each_line(source, [&](int number, const std::string& line) {
                const bool is_invariant = invariant_lines.count(number) > 0;
                if ((o[opt_basic_modules] || (is_invariant && o[opt_type_invariants])) && matches(line))
                    m_hits.push_back(
                        {is_invariant ? Hit::invariant : Hit::module_line, name, number, trimmed(line)});
            });
        }
    }

    // The operations the types define.
    if (o[opt_class_templates]) {
        for (qType* type : types) {
            if (only_local && type->origin() != 0)
                continue;
            for (int m = 0; m < type->get_members_count(); ++m) {
                const qMember* member = type->get_member(m);
                if (!member || member->kind != member_operation)
                    continue;
                for_each_line(member->text, [&](int number, const std::string& line) {
                    if (matches(line))
                        m_hits.push_back({Hit::type_operation, type->GetName() + "." + member->name, number,
                                          trimmed(line)});
                });
            }
        }
    }

    // The interface definitions: the text properties of the items of the program's own types (pages,
    // toolbars, operations, grids); the project's data types are not searched.
    if (o[opt_user_interface]) {
        for (qType* type : types) {
            if (type->IsTypeFlagSet(qType::flag_user_visible) || type->GetName() == module_type)
                continue;
            qCollection* all = type->GetQAllItemCollection();
            for (int i = 0; all && i < all->GetElementsNo(); ++i) {
                qItem* item = all->GetAt(i);
                if (!taken(item))
                    continue;
                for (int m = 0; m < type->get_members_count(); ++m) {
                    const qMember* member = type->get_member(m);
                    if (!member || member->kind != member_property)
                        continue;
                    const variant& value = item->get_property(m);
                    if (value.GetType() != variant::vt_string)
                        continue;
                    const std::string where =
                        type->GetName() + " \"" + item->GetDisplayText().str() + "\"." + member->name;
                    for_each_line(value.GetString().str(), [&](int number, const std::string& line) {
                        if (matches(line))
                            m_hits.push_back({Hit::interface_text, where, number, trimmed(line)});
                    });
                }
            }
        }
    }
    return m_hits;
}

std::string Source_search_tool::results_text() const {
    std::string out = "Searching for '" + m_strSearched + "'...\n";
    for (const Hit& hit : m_hits) {
        if (hit.kind == Hit::module_line || hit.kind == Hit::invariant)
            out += hit.source + ":" + std::to_string(hit.line) + "  " + hit.text + "\n";
        else
            out += hit.source + " (" + std::to_string(hit.line) + ")  " + hit.text + "\n";
    }
    out += std::to_string(m_hits.size()) +
           (m_hits.size() == 1 ? " occurrence found.\n" : " occurrences found.\n");
    return out;
}

void Source_search_tool::set_results_sink(Results_sink sink) noexcept {
    g_sink.store(sink);
}

bool Source_search_tool::ShowSearchResults(int) const {
    Results_sink sink = g_sink.load();
    if (!sink)
        return false;
    sink(results_title, results_text());
    return true;
}
