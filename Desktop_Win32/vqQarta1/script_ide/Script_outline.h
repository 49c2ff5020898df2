// The outline of a script module: its routines' declaration lines, sorted, gathered under the groups
// that "'[" comments name, with the "'$" description comments above each, as a plain-text listing.
#pragma once

#include "vqcore/vq_string.h"

#include <string>
#include <vector>

class Script_outline {
public:
    // Routine kinds: plain, private, shared, obsolete.
    enum : int { kind_plain = 1, kind_private = 2, kind_shared = 4, kind_obsolete = 8 };

    // Scans the text; with `no_record` set nothing is recorded. Always true.
    bool parse(const char* text, bool no_record = false);
    vq_string make_listing(int kind_mask, bool grouped, bool with_descriptions, bool without_handlers);

    struct Routine {
        std::string declaration; // ends with "\n\r"
        std::string group_text;
        std::string description; // lines start with char 20
        int kind = kind_plain;
        int line = 0;
        std::vector<std::string> groups;
    };
    const std::vector<Routine>& routines() const { return m_routines; }

    // Offers the listing to repository scripts: system.GetScriptOutline(module text, kind mask,
    // with descriptions) answers the grouped listing without the event handlers.
    static void register_script_members();

private:
    struct Group {
        std::string name;
        std::vector<int> routines;
    };
    void build_groups();
    bool accepted(const Routine& r, int kind_mask, bool without_handlers) const;

    std::vector<Routine> m_routines;
    std::vector<Group> m_groups;
};
