#include "walk_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace x11test {

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> database_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".vqdb")
            found.push_back(it->path());
    return found;
}

std::filesystem::path find_file(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name)
            return it->path();
    return {};
}

Scoped_env::Scoped_env(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    ::setenv(name, value.c_str(), 1);
}

Scoped_env::~Scoped_env() {
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

Recording_opener::Recording_opener(const std::filesystem::path& folder) : m_record(folder / "opened.txt") {
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    {
        std::ofstream script(tools / "xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << m_record.string() << "'\n";
    }
    std::filesystem::permissions(tools / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    m_path.emplace("PATH", tools.string() + ":" + (path ? path : "/usr/bin:/bin"));
}

std::vector<int> numbers_in(const std::string& text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        out.push_back(std::atoi(text.substr(i, end - i).c_str()));
        i = end;
    }
    return out;
}

bool shows_date(const std::string& cell, int day, int month) {
    const std::vector<int> n = numbers_in(cell);
    if (n.size() < 3 || (n[2] != 2026 && n[2] != 26))
        return false;
    return (n[0] == day && n[1] == month) || (n[0] == month && n[1] == day);
}

namespace {

// The first line from the top holding a run of at least min_run pixels in [from_x, to_x) that lit(x, y)
// accepts; a run still going at to_x counts only when to_x ends it.
template <class Lit>
Screen_spot first_run(int from_x, int to_x, bool to_x_ends_a_run, int lines, int min_run, const Lit& lit) {
    const int last = to_x_ends_a_run ? to_x : to_x - 1;
    for (int y = 0; y < lines; ++y) {
        int run_start = -1;
        for (int x = from_x; x <= last; ++x) {
            const bool on = x < to_x && lit(x, y);
            if (on && run_start < 0)
                run_start = x;
            if (!on && run_start >= 0) {
                if (x - run_start >= min_run)
                    return {run_start, y, x - run_start};
                run_start = -1;
            }
        }
    }
    return {};
}

} // namespace

Screen_spot chosen_entry(const std::vector<int>& grey, int width, int height, int from_x) {
    const auto lit = [&](int x, int y) {
        const int g = grey[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                           static_cast<std::size_t>(x)];
        return g >= 105 && g <= 118;
    };
    return first_run(std::max(0, from_x), std::min(width, from_x + width / 2), false, height, 80, lit);
}

Screen_spot first_edit_box(const std::vector<int>& grey, int width, int height, int from_x, int to_x) {
    const auto white = [&](int x, int y) {
        return grey[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                    static_cast<std::size_t>(x)] == 255;
    };
    return first_run(from_x, std::min(to_x, width), true, height - 2, 50,
                     [&](int x, int y) { return white(x, y) && white(x, y + 2); });
}

std::optional<Shown_cursor> shown_cursor(Display* d) {
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (image == nullptr)
        return std::nullopt;
    Shown_cursor c{image->width, image->height, image->xhot, image->yhot,
                   std::vector<unsigned long>(image->pixels, image->pixels + image->width * image->height)};
    XFree(image);
    return c;
}

namespace {

// A project script making n activities, each followed by `each` (the script's a, with i its number).
std::string activities_made(int n, const std::string& each) {
    return "dim i, a\n"
           "for i = 1 to " +
           std::to_string(n) +
           "\n"
           "  a = self.Activities.CreateNewElement()\n" +
           each + "next";
}

} // namespace

std::string numbered_activities(int n) {
    return numbered_activities(n, "A");
}

std::string numbered_activities(int n, const std::string& prefix, const std::string& each) {
    return activities_made(n, "  a.Code = \"" + prefix +
                                  "\" & i\n"
                                  "  a.Name = \"Activity \" & i\n" +
                                  each);
}

std::string six_locations(const std::string& variables, const std::string& before, const std::string& each) {
    return "dim k, loc, prev, first, last" + variables + "\n" + before +
           "for k = 0 to 5\n"
           "  loc = self.Locations.CreateNewElement()\n"
           "  loc.Name = \"KM\" & k\n"
           "  loc.Chainage = k * 100\n"
           "  if k = 0 then\n"
           "    first = loc\n"
           "  end if\n" +
           each +
           "  prev = loc\n"
           "  last = loc\n"
           "next\n";
}

std::string scavo_and_getto(const std::string& variables, const std::string& then) {
    return "dim a" + variables +
           "\n"
           "a = self.Activities.CreateNewElement()\n"
           "a.Code = \"A1\"\n"
           "a.Name = \"Scavo\"\n"
           "a = self.Activities.CreateNewElement()\n"
           "a.Code = \"A2\"\n"
           "a.Name = \"Getto\"\n" +
           then;
}

std::string named_locations(std::initializer_list<const char*> names) {
    std::string lines;
    for (const char* name : names)
        lines += std::string("l = self.Locations.CreateNewElement()\n") + "l.Name = \"" + name + "\"\n";
    return lines;
}

std::string finish_to_start(const std::string& predecessor, const std::string& successor) {
    return "l = self.Links.CreateNewElement()\n"
           "l.Predecessor = " +
           predecessor +
           "\n"
           "l.Successor = " +
           successor +
           "\n"
           "l.Kind = \"FS\"\n";
}

std::string daily_work(int n, int days, const std::string& variables, const std::string& each) {
    return "dim i, a" + variables +
           "\n"
           "self.Start = #2027-03-01#\n"
           "for i = 1 to " +
           std::to_string(n) +
           "\n"
           "  a = self.Activities.CreateNewElement()\n"
           "  a.Code = \"A\" & i\n"
           "  a.Name = \"Work \" & i\n"
           "  a.Start = #2027-03-01# + i * 1440\n"
           "  a.End = a.Start + " +
           std::to_string(days) + " * 1440\n" + each + "next\n";
}

std::string coded_activities(int n, const std::string& prefix) {
    return activities_made(n, "  a.Code = \"" + prefix + "\" & i\n");
}

Box column_editor_client(const Top_window& editor) {
    const int caption = editor.client.h > 390 ? editor.client.h - 373 : 0;
    return Box{editor.client.x, editor.client.y + caption, editor.client.w, editor.client.h - caption};
}

std::string dated_activities(int n, const std::string& code) {
    return "dim i, a\n"
           "for i = 1 to " +
           std::to_string(n) + "\n" + "  a = self.Activities.CreateNewElement()\n" + "  a.Code = " + code +
           "\n" +
           "  a.Name = \"Activity \" & i\n"
           "  a.Start = #2027-03-01# + i * 1440\n"
           "  a.End = a.Start + 6 * 1440\n"
           "next";
}

std::string pier_and_portal_activities(const std::string& each) {
    return "dim i, a, pier, portal\n"
           "pier = self.Locations.CreateNewElement()\n"
           "pier.Name = \"Pier\"\n"
           "portal = self.Locations.CreateNewElement()\n"
           "portal.Name = \"Portal\"\n"
           "for i = 1 to 6\n"
           "  a = self.Activities.CreateNewElement()\n"
           "  a.Code = \"A\" & i\n"
           "  a.Name = \"Activity \" & i\n" +
           each + "next";
}

} // namespace x11test
