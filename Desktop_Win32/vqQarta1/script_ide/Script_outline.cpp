#include "script_ide/Script_outline.h"

#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace lx = vqcore::lex;

namespace {
const char* const handler_names[] = {"_OnItemsSource", "_OnItemSelect", "_OnPresentation",
                                     "_OnNewDataEvaluate"};
constexpr const char* line_end = "\n\r";

bool less_nocase(const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}
} // namespace

bool Script_outline::parse(const char* text, bool no_record) {
    m_routines.clear();
    m_groups.clear();
    if (!text)
        return true;
    Lex_auto lexer{std::string_view(text)};
    auto spelling = [&] { return std::string(lexer.lexem_string()); };
    int line = 1;
    bool at_line_start = true;
    int kind = kind_plain;
    std::string group_text, description;
    auto add = [&](std::string declaration) {
        if (declaration.empty())
            return;
        Routine r;
        r.declaration = std::move(declaration);
        r.group_text = group_text;
        r.description = description;
        r.kind = kind;
        r.line = line;
        m_routines.push_back(std::move(r));
    };
    for (int t = lexer.lexem_ex(false); t != lx::end_of_text; t = lexer.lexem_ex(false)) {
        switch (t) {
        case lx::line_end:
            ++line;
            at_line_start = true;
            break;
        case lx::comment: {
            const std::string c = spelling();
            // The prefixes compare as every name of the program does, by the installed collation.
            const vq_string prefix(c.substr(0, 2).c_str());
            if (vq_string_eq_cstr(prefix, "'$"))
                description += '\x14' + c.substr(2) + line_end;
            else if (vq_string_eq_cstr(prefix, "'["))
                group_text += c.substr(1) + line_end;
            break;
        }
        case lx::kw_private:
            kind = kind_private;
            break;
        case lx::kw_obsolete:
            kind = kind_obsolete;
            break;
        case lx::kw_shared:
            kind = kind_shared;
            break;
        case lx::kw_function:
        case lx::kw_sub:
            if (at_line_start && !no_record) {
                std::string d = spelling() + " ";
                for (int n = lexer.lexem_ex(false); n != lx::end_of_text && n != lx::line_end;
                     n = lexer.lexem_ex(true))
                    d += spelling();
                add(d + line_end);
            }
            group_text.clear();
            description.clear();
            kind = kind_plain;
            break;
        case lx::kw_method:
            if (!no_record) {
                std::string kept;
                bool after_separator = false;
                int n = lexer.lexem_ex(true);
                for (; n != lx::end_of_text && n != lx::line_end; n = lexer.lexem_ex(true)) {
                    if (after_separator)
                        kept += spelling();
                    else if (n == lx::owner_sep)
                        after_separator = true;
                }
                // A method is listed when its body or its contract follows.
                while (n == lx::white_space || n == lx::comment || n == lx::line_end)
                    n = lexer.lexem_ex(true);
                add(n == lx::kw_begin || n == lx::kw_pre ? kept + line_end : std::string());
            }
            group_text.clear();
            description.clear();
            kind = kind_plain;
            break;
        default:
            break;
        }
        if (t != lx::line_end && t != lx::white_space && t != lx::kw_private && t != lx::kw_obsolete &&
            t != lx::kw_shared)
            at_line_start = false;
    }
    std::stable_sort(m_routines.begin(), m_routines.end(), [](const Routine& a, const Routine& b) {
        return less_nocase(a.declaration, b.declaration);
    });
    return true;
}

void Script_outline::build_groups() {
    m_groups.clear();
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        Routine& r = m_routines[i];
        r.groups.clear();
        const std::string& g = r.group_text;
        std::size_t p = 0;
        while (p < g.size() && g[p] == '[') {
            std::size_t e = p + 1;
            while (e < g.size() && g[e] != '\n' && g[e] != '\r' && g[e] != ']')
                ++e;
            const std::string name = g.substr(p + 1, e - p - 1);
            const vq_string wanted(name.c_str());
            auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                   [&](const Group& x) { return vq_string_eq_cstr(wanted, x.name.c_str()); });
            if (it == m_groups.end()) {
                m_groups.push_back({name, {}});
                it = std::prev(m_groups.end());
            }
            it->routines.push_back(static_cast<int>(i));
            r.groups.push_back(name);
            p = e + 1;
        }
    }
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const Group& a, const Group& b) { return less_nocase(a.name, b.name); });
}

bool Script_outline::accepted(const Routine& r, int kind_mask, bool without_handlers) const {
    if ((r.kind & kind_mask) == 0)
        return false;
    if (without_handlers)
        for (const char* h : handler_names)
            if (r.declaration.find(h) != std::string::npos)
                return false;
    return true;
}

vq_string Script_outline::make_listing(int kind_mask, bool grouped, bool with_descriptions,
                                       bool without_handlers) {
    std::string out;
    out.reserve(20000);
    auto write = [&](const Routine& r) {
        out += "   " + r.declaration;
        if (with_descriptions && !r.description.empty() && r.description[0] != '[')
            for (char c : r.description)
                out += c == '\x14' ? std::string("      $ ") : std::string(1, c);
    };
    if (grouped) {
        build_groups();
        for (const Group& g : m_groups) {
            out += "[" + g.name + "]" + line_end;
            for (int i : g.routines)
                if (accepted(m_routines[static_cast<std::size_t>(i)], kind_mask, without_handlers))
                    write(m_routines[static_cast<std::size_t>(i)]);
        }
        out += std::string("[---- OTHERS -----]") + line_end;
        for (const Routine& r : m_routines)
            if (r.groups.empty() && accepted(r, kind_mask, without_handlers))
                write(r);
    } else {
        for (const Routine& r : m_routines)
            if (accepted(r, kind_mask, without_handlers))
                write(r);
    }
    return vq_string(out);
}

void Script_outline::register_script_members() {
    using namespace kernel::script;
    Script_machine::current().ns().system().set_function(
        "GetScriptOutline",
        [](Script_machine&, Args args) {
            const std::string text = to_text(args[0]);
            const int kinds = args.size() > 1 ? static_cast<int>(to_long(args[1])) : kind_plain | kind_shared;
            const bool descriptions = args.size() > 2 && to_bool(args[2]);
            Script_outline outline;
            outline.parse(text.c_str());
            return Value::from_text(outline.make_listing(kinds, true, descriptions, true).c_str());
        },
        1, 3);
}
