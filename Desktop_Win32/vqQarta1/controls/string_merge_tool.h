// The line difference that two text panels show side by side: both texts are brought to the same
// number of lines (a line that only one side has faces an empty line on the other), and every shown
// line gets a state.
#pragma once

#include <memory>
#include <string>
#include <vector>

class DeltaDiff {
public:
    enum : int { same = 0, only_left = 1, only_right = 2, changed = 3 };

    // One state per shown line, 0 for a line that is the same on both sides.
    std::vector<int> line_states;
    int size() const { return static_cast<int>(line_states.size()); }
};

class string_merge_tool {
public:
    // Above this many compared line pairs the changed middle of two texts is shown as one change
    // instead of being matched line by line, so that huge texts cost bounded time and memory.
    static constexpr long long max_matched_cells = 4'000'000;

    // Rewrites both texts into their shown versions and answers their difference; the tool keeps it
    // until delete_delta_diff.
    DeltaDiff* prepare_versions_for_show_diff(std::string& left, std::string& right);
    void delete_delta_diff(DeltaDiff* diff);
    int live_diffs() const { return static_cast<int>(m_diffs.size()); }

private:
    std::vector<std::unique_ptr<DeltaDiff>> m_diffs;
};
