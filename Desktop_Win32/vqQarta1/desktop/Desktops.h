// What the folders below the shell see of the MDI desktops: whether they are on, and the notices the
// shell's desktop manager takes. The manager installs the notices when the program starts.
#pragma once

#include <functional>
#include <string>

namespace desktops {

struct Notices {
    std::function<void()> history_changed; // a navigation history dropped entries
    std::function<void(long)> close_item;  // an item window closes (-1: the current one)
    std::function<void()> reset;           // a project finished loading: its model decides on the desktops
    std::function<void(long)> activate_entry; // the current project window goes to a history entry
};

bool enabled() noexcept;
void set_enabled(bool on) noexcept;
void install(Notices notices);
const Notices& installed_notices();
void history_changed();
void close_item(long entry_id);
// The current project window shows the history entry again (its visit counted).
void activate_history_entry(long entry_id);
// Whether on or off: the desktops start again from the project just loaded.
void reset();

// What a project's model set up for its desktop: the data expression of the bare desktop's list and
// the script that sets its look. Desktops are on while either is not empty.
struct Texts {
    std::string source;
    std::string presentation;
};
void set_texts(const void* document, Texts texts);
Texts texts_of(const void* document);

} // namespace desktops
