#include "controls/string_merge_tool.h"

#include <algorithm>

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    return text;
}

enum class Op { same, left, right };

// The edit script of a[lo..] against b[lo..] by longest common subsequence.
std::vector<Op> match(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t a0,
                      std::size_t a1, std::size_t b0, std::size_t b1) {
    const std::size_t n = a1 - a0, m = b1 - b0;
    std::vector<Op> ops;
    if (static_cast<long long>(n) * static_cast<long long>(m) > string_merge_tool::max_matched_cells) {
        ops.assign(n, Op::left);
        ops.insert(ops.end(), m, Op::right);
        return ops;
    }
    std::vector<std::vector<int>> len(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            len[i][j] =
                a[a0 + i] == b[b0 + j] ? len[i + 1][j + 1] + 1 : std::max(len[i + 1][j], len[i][j + 1]);
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[a0 + i] == b[b0 + j]) {
            ops.push_back(Op::same);
            ++i, ++j;
        } else if (j == m || (i < n && len[i + 1][j] >= len[i][j + 1])) {
            ops.push_back(Op::left);
            ++i;
        } else {
            ops.push_back(Op::right);
            ++j;
        }
    }
    return ops;
}

} // namespace

DeltaDiff* string_merge_tool::prepare_versions_for_show_diff(std::string& left, std::string& right) {
    const std::vector<std::string> a = split_lines(left), b = split_lines(right);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::vector<Op> ops(head, Op::same);
    const std::vector<Op> middle = match(a, b, head, a.size() - tail, head, b.size() - tail);
    ops.insert(ops.end(), middle.begin(), middle.end());
    ops.insert(ops.end(), tail, Op::same);

    auto diff = std::make_unique<DeltaDiff>();
    std::vector<std::string> shown_left, shown_right;
    std::size_t i = 0, j = 0, k = 0;
    while (k < ops.size()) {
        if (ops[k] == Op::same) {
            shown_left.push_back(a[i++]);
            shown_right.push_back(b[j++]);
            diff->line_states.push_back(DeltaDiff::same);
            ++k;
            continue;
        }
        // A run of removed lines followed by added ones: paired lines face each other as changes.
        std::size_t removed = 0, added = 0;
        while (k < ops.size() && ops[k] == Op::left)
            ++removed, ++k;
        while (k < ops.size() && ops[k] == Op::right)
            ++added, ++k;
        for (std::size_t r = 0; r < std::max(removed, added); ++r) {
            const bool l = r < removed, rr = r < added;
            shown_left.push_back(l ? a[i++] : std::string());
            shown_right.push_back(rr ? b[j++] : std::string());
            diff->line_states.push_back(l && rr ? DeltaDiff::changed
                                        : l     ? DeltaDiff::only_left
                                                : DeltaDiff::only_right);
        }
    }
    left = join_lines(shown_left);
    right = join_lines(shown_right);
    m_diffs.push_back(std::move(diff));
    return m_diffs.back().get();
}

void string_merge_tool::delete_delta_diff(DeltaDiff* diff) {
    std::erase_if(m_diffs, [diff](const std::unique_ptr<DeltaDiff>& d) { return d.get() == diff; });
}
