#include "desktop/Desktop_layout.h"

#include <algorithm>
#include <map>

namespace desktop_layout {

namespace {

int fitting(int count, int avail) {
    return std::max(1, std::min(count, std::max(avail, 0) / min_width));
}

// The types whose entries share one button: the most frequent first, until buttons fit 100 wide.
std::vector<std::string> grouped_types(const std::vector<Entry>& entries, int avail) {
    struct Group {
        std::string type;
        int count = 0;
        std::size_t first = 0;
    };
    std::vector<Group> groups;
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto [at, added] = index.try_emplace(entries[i].type, groups.size());
        if (added)
            groups.push_back({entries[i].type, 0, i});
        ++groups[at->second].count;
    }
    // Ties keep the order in which the types first came, so the same history gives the same row.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.count > b.count; });
    std::vector<std::string> marked;
    int buttons = static_cast<int>(entries.size());
    for (const Group& g : groups) {
        marked.push_back(g.type);
        buttons = buttons + 1 - g.count;
        if (std::max(avail, 0) / fitting(buttons, avail) >= max_width)
            break;
    }
    return marked;
}

} // namespace

std::vector<std::vector<long>> plan_buttons(const std::vector<Entry>& entries, int avail) {
    std::vector<std::vector<long>> buttons;
    if (entries.empty())
        return buttons;
    const int width = std::clamp(std::max(avail, 0) / fitting(static_cast<int>(entries.size()), avail),
                                 min_width, max_width);
    std::vector<std::string> grouped;
    if (width < max_width)
        grouped = grouped_types(entries, avail);
    std::vector<std::string> type_of_button;
    std::map<long, long> visit_of;
    for (const Entry& e : entries) {
        visit_of[e.id] = e.visit;
        if (std::find(grouped.begin(), grouped.end(), e.type) != grouped.end()) {
            auto at = std::find(type_of_button.begin(), type_of_button.end(), e.type);
            if (at != type_of_button.end() &&
                buttons[static_cast<std::size_t>(at - type_of_button.begin())].size() > 0) {
                buttons[static_cast<std::size_t>(at - type_of_button.begin())].push_back(e.id);
                continue;
            }
        }
        buttons.push_back({e.id});
        type_of_button.push_back(std::find(grouped.begin(), grouped.end(), e.type) != grouped.end()
                                     ? e.type
                                     : std::string("\x01"));
    }
    for (auto& b : buttons)
        if (b.size() > 1)
            std::stable_sort(b.begin(), b.end(), [&](long x, long y) { return visit_of[x] > visit_of[y]; });
    return buttons;
}

Row lay_out(int n, int pane_right, int height, bool gaps) {
    Row row;
    if (n <= 0)
        return row;
    const int avail = pane_right - band_left;
    row.width = std::clamp(std::max(avail, 0) / n, min_width, max_width);
    row.first_visible = n - fitting(n, avail);
    const int h = gaps ? height - 1 : height;
    for (int i = 0; i < n; ++i) {
        RECT r{};
        if (gaps) {
            r.left = pane_right - (row.width + 1) * (n - i);
            r.top = 1;
        } else {
            r.left = pane_right - row.width * n + i * row.width;
            r.top = 0;
        }
        r.right = r.left + row.width;
        r.bottom = r.top + h;
        row.rects.push_back(r);
    }
    return row;
}

int button_of(const std::vector<std::vector<long>>& buttons, long id) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (std::find(buttons[i].begin(), buttons[i].end(), id) != buttons[i].end())
            return static_cast<int>(i);
    return -1;
}

long previous_in_button_order(const std::vector<std::vector<long>>& buttons, long id) {
    const int b = button_of(buttons, id);
    if (b < 0)
        return -1;
    const auto& ids = buttons[static_cast<std::size_t>(b)];
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (ids.size() >= 2 && at != ids.begin())
        return *(at - 1);
    if (buttons.size() < 2)
        return -1;
    const auto& before =
        buttons[static_cast<std::size_t>(b == 0 ? static_cast<int>(buttons.size()) - 1 : b - 1)];
    return before.empty() ? -1 : before.back();
}

long next_in_button_order(const std::vector<std::vector<long>>& buttons, long id) {
    const int b = button_of(buttons, id);
    if (b < 0)
        return -1;
    const auto& ids = buttons[static_cast<std::size_t>(b)];
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (ids.size() >= 2 && at + 1 != ids.end())
        return *(at + 1);
    if (buttons.size() < 2)
        return -1;
    const auto& after =
        buttons[static_cast<std::size_t>(b + 1 == static_cast<int>(buttons.size()) ? 0 : b + 1)];
    return after.empty() ? -1 : after.back();
}

std::vector<RECT> transition_frames(int mode, const RECT& from, const RECT& to) {
    int first = 0, last = 9, step = 1;
    if (mode == 1) {
        first = 1;
    } else if (mode == 0) {
        first = 10;
        last = 2;
        step = -1;
    }
    const auto towards = [](LONG a, LONG b, int k) { return static_cast<LONG>(a + (b - a) * k / 10); };
    std::vector<RECT> frames;
    for (int k = first; step > 0 ? k <= last : k >= last; k += step) {
        RECT f;
        f.left = towards(from.left, to.left, k);
        f.top = towards(from.top, to.top, k);
        f.right = towards(from.right, to.right, k);
        f.bottom = f.top + (to.bottom - to.top);
        frames.push_back(f);
    }
    return frames;
}

} // namespace desktop_layout
