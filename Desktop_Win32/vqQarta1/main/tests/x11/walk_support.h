// What the walks share besides the fixture: files and environment of a test, numbers read from a cell's
// text, places found in a picture of the screen, and the scripts that fill a test's project.
#pragma once

#include "x_session.h"
#include "x_windows.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace x11test {

// The whole content of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& file);

// Every database file (.vqdb) under the folder.
std::vector<std::filesystem::path> database_files(const std::filesystem::path& folder);

// The first file of that name found anywhere under the folder; empty when there is none.
std::filesystem::path find_file(const std::filesystem::path& folder, const std::string& name);

// An environment variable set for as long as the object lives; the old value, or none, comes back after.
class Scoped_env {
public:
    Scoped_env(const char* name, const std::string& value);
    ~Scoped_env();
    Scoped_env(const Scoped_env&) = delete;
    Scoped_env& operator=(const Scoped_env&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// The desktop's opener (xdg-open) of the programs started while the object lives: a script in
// folder/tools, first on PATH, that writes each thing it is asked to open as a line of folder/opened.txt.
class Recording_opener {
public:
    explicit Recording_opener(const std::filesystem::path& folder);
    const std::filesystem::path& record() const { return m_record; }

private:
    std::filesystem::path m_record;
    std::optional<Scoped_env> m_path;
};

// The numbers a text shows, in order ("06/02/2026" gives 6, 2, 2026).
std::vector<int> numbers_in(const std::string& text);

// A date cell of 2026 showing the day and month, in either order, with the year in two or four digits.
bool shows_date(const std::string& cell, int day, int month);

// A place found in a picture of the screen, in the client's coordinates; y < 0 when none was found.
struct Screen_spot {
    int x = -1, y = -1, w = 0;
};

// The chosen entry of the explorer's list of pages: the first line of the window's left part, from the
// list's left edge at from_x over half the width, that holds a run of at least 80 pixels of the
// highlight's grey (a level near 111), with where that run ends.
Screen_spot chosen_entry(const std::vector<int>& grey, int width, int height, int from_x = 0);

// The first edit box of a page between from_x and to_x: the first white run at least 50 pixels wide from
// the top that is still white two lines lower (a frame's light edge is thinner).
Screen_spot first_edit_box(const std::vector<int>& grey, int width, int height, int from_x, int to_x);

// The cursor the X server shows now: its size, hot spot and pixels (ARGB); none when it cannot be read.
struct Shown_cursor {
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const Shown_cursor&) const = default;
};
std::optional<Shown_cursor> shown_cursor(Display* d);

// A project script making n activities coded "A1".."An" and named "Activity 1".."Activity n".
std::string numbered_activities(int n);
// The same coded `prefix` & i, with `each` run for every activity a after its code and name are set.
std::string numbered_activities(int n, const std::string& prefix, const std::string& each = {});

// A project script that dims k, loc, prev, first, last and the `variables` named (", i, a"), runs
// `before`, then makes six locations "KM0".."KM5" 100 apart, each followed by `each` (with k its number,
// loc itself and prev the one before); first and last keep the first and the last location.
std::string six_locations(const std::string& variables, const std::string& before, const std::string& each);

// A project script making two activities, A1 "Scavo" and A2 "Getto", then running `then` on the second
// (the script's variable a); `variables` are dimmed beside a (", s").
std::string scavo_and_getto(const std::string& variables, const std::string& then);

// Script lines making a location of each name, in order (the last one made: l).
std::string named_locations(std::initializer_list<const char*> names);

// Script lines linking two activities of the script's variables finish to start (the link: l).
std::string finish_to_start(const std::string& predecessor, const std::string& successor);

// A project script from 1 March 2027: n activities A1..An named "Work 1".."Work n", the i-th starting i
// days after the project and lasting `days` days, each followed by `each`; `variables` are dimmed beside
// i and a (", s").
std::string daily_work(int n, int days, const std::string& variables = {}, const std::string& each = {});

// A project script making n unnamed activities coded prefix & 1 .. prefix & n.
std::string coded_activities(int n, const std::string& prefix);

// The column editor's client area: the window's own, below the caption the program draws when no
// window manager does.
Box column_editor_client(const Top_window& editor);

// n activities a week long each, the i-th starting i days after 1 March 2027, coded by the script
// expression `code` (of i) and named "Activity 1".."Activity n".
std::string dated_activities(int n, const std::string& code = "\"A\" & i");

// Six activities A1 to A6 ("Activity 1".."Activity 6") with two places made beside them, "Pier" and
// "Portal" (the script's variables pier and portal); `each` runs for every activity a after its code
// and name are set.
std::string pier_and_portal_activities(const std::string& each);

} // namespace x11test
