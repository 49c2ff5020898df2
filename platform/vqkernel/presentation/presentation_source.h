// The presentation blocks of the repository text sources.
//
//   presentation "Activities"                  # or a number: presentation 1200
//     setting 1 = 2                            # general setting by id: a number or "text"
//     preset "Standard" default active         # a column preset (saved, default and/or in use)
//       frozen 1
//       column 1 "Code" width 1200 cell TEXT [hidden] [icon] [sort asc|desc] [left_margin] ...
//         expression 1 = self.Code             # expression <id> [set <n>] = script text
//       end
//     end
//     collector Activity [kind 3] [attribute 0] [default] [active] [preset "AUTO "]
//       tree
//       expand 2
//       group desc = self.StartLocation        # one level per line, outermost first
//       display = self.StartLocation.Name      # the group row text of the level above
//       sort asc = self.Start
//       filter = self.Progress < 100
//       none_group
//       others_group
//     end
//   end
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kernel::repository {

struct Presentation_source_line {
    const std::string* file;
    int line;
    std::string text;
};

// A malformed block; the text is "file:line: message".
struct Presentation_source_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether a line inside a presentation that starts with this word opens a block closed by "end".
bool presentation_block_opens(const std::string& first_word);

// Builds one block (its head line first, its closing "end" left out) into the presentation library
// under the origin. Types named in it must exist. Throws Presentation_source_error.
void build_presentation(const std::vector<Presentation_source_line>& lines, int origin);

} // namespace kernel::repository
