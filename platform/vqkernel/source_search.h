// Searching the project's script sources: the modules, the invariants they declare, the interface
// definitions and the types' operations, with the search text and options kept for the next search.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kernel::script {
class Script_namespace;
}

class Source_search_tool {
public:
    // The option bytes, in the order the find-in-files dialog hands them over.
    enum Option : int {
        opt_match_case = 0,
        opt_basic_modules = 1,
        opt_type_invariants = 2,
        opt_user_interface = 3,
        opt_class_templates = 4,
        opt_only_local = 5,
        opt_whole_word = 6,
        option_count = 7,
    };

    // Where a hit was found: the module (or "Type.Operation", or the item and property) and the
    // one-based line within that text.
    struct Hit {
        enum Kind : std::uint8_t {
            module_line,
            invariant,
            interface_text,
            type_operation
        } kind = module_line;
        std::string source;
        int line = 0;
        std::string text;
    };

    // The options and the last search text are the program's: every tool sees what the last one left.
    std::uint8_t GetOption(int which) const;
    void SetOption(int which, std::uint8_t value);
    std::string GetLastSearchStr() const;

    // Searches the kernel's sources for `text` (a literal, never a pattern) and keeps it as the last
    // search text. The modules come from `ns` when given, else from the module items. Answers the hits.
    const std::vector<Hit>& FindInFiles(const std::string& text,
                                        const kernel::script::Script_namespace* ns = nullptr);
    const std::vector<Hit>& hits() const noexcept { return m_hits; }

    // The hits as lines for the output: module hits as "Module:line  text", so that a double click
    // on one opens the module there; a header line with the count first.
    std::string results_text() const;
    // Shows the results through the installed sink (the program's output window); flags reserved, 0.
    // False when nothing is installed to show them.
    bool ShowSearchResults(int flags) const;
    using Results_sink = void (*)(const std::string& title, const std::string& text);
    static void set_results_sink(Results_sink sink) noexcept;

    // True when `needle` occurs in `line` under the given options (exposed for the editors' search).
    static bool line_matches(const std::string& line, const std::string& needle, bool match_case,
                             bool whole_word);

    static constexpr const char* results_title = "Find in Basic files";

private:
    std::vector<Hit> m_hits;
    std::string m_strSearched;
};
