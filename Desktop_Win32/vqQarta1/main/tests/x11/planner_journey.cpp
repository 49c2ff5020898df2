#include "planner_journey.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <ctime>

namespace x11test {

const std::vector<Journey_activity> journey_activities = {
    {"A1", "Alpha", "02/02/2026", "5", 2, 6, 2},   // Monday; Friday
    {"A2", "Bravo", "03/03/2026", "3", 3, 5, 3},   // Tuesday; Thursday
    {"A3", "Charlie", "05/05/2026", "4", 5, 8, 5}, // Tuesday; Friday
    {"A4", "Delta", "06/06/2026", "2", 6, 9, 6},   // Saturday; from Monday to Tuesday
    {"A5", "Echo", "07/07/2026", "10", 7, 20, 7},  // Tuesday; two weekends later, Monday
};

void type_journey_activity(Input& input, std::size_t index) {
    const Journey_activity& a = journey_activities.at(index);
    // Letters on the code and name columns search the sheet: F2 edits them.
    input.key("F2");
    input.type(a.code);
    input.key("Tab");
    input.key("F2");
    input.type(a.name);
    input.key("Tab");
    input.type(a.start);
    input.key("Tab");
    // The end follows from the duration.
    input.key("Right");
    input.type(a.duration);
    input.key("Tab");
}

std::string predecessor_key(std::size_t index) {
    if (index == 0 || index >= journey_activities.size())
        return {};
    return std::string(1, static_cast<char>(std::tolower(
                              static_cast<unsigned char>(journey_activities[index - 1].name[0]))));
}

std::optional<std::string> clipboard_data(Display* d, const char* target_name,
                                          std::chrono::milliseconds limit) {
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom target = XInternAtom(d, target_name, False);
    const Atom target_property = XInternAtom(d, "VQ_JOURNEY_CLIP", False);
    const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, clipboard, target, target_property, requestor, CurrentTime);
    XFlush(d);
    std::optional<std::string> bytes;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end) {
        XEvent e;
        if (XCheckTypedWindowEvent(d, requestor, SelectionNotify, &e)) {
            answered = true;
            if (e.xselection.property == 0)
                break;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, requestor, target_property, 0, 1 << 24, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr) {
                bytes = std::string(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            break;
        }
        struct timespec ts {
            0, 10'000'000
        };
        nanosleep(&ts, nullptr);
    }
    XDestroyWindow(d, requestor);
    XFlush(d);
    return bytes;
}

std::optional<std::string> clipboard_text(Display* d, std::chrono::milliseconds limit) {
    const std::optional<std::string> got = clipboard_data(d, "UTF8_STRING", limit);
    if (!got)
        return std::nullopt;
    std::string clean;
    for (char c : *got)
        if (c != '\r')
            clean += c;
    return clean;
}

std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', at);
            cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace x11test
