#include "controls/text_find.h"

#include "vqcore/string_collate.h"
#include "vqcore/vq_string.h"

#include <algorithm>

namespace controls {

namespace {

std::string folded(const std::string& s, bool match_case) {
    return match_case ? s : std::string(vq_string_to_lower(vq_string(s.c_str())).c_str());
}

// The first match at or after `from`, or the last one before `before` (searching up).
std::optional<int> first_from(const std::string& line, const std::string& text, std::size_t from) {
    if (from > line.size())
        return std::nullopt;
    const auto at = line.find(text, from);
    return at == std::string::npos ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

std::optional<int> last_before(const std::string& line, const std::string& text, std::size_t before) {
    std::optional<int> found;
    for (auto at = line.find(text); at != std::string::npos && at < before; at = line.find(text, at + 1))
        found = static_cast<int>(at);
    return found;
}

} // namespace

std::optional<Text_match> find_next(const std::vector<std::string>& lines, const Find_request& request) {
    const int n = static_cast<int>(lines.size());
    if (request.text.empty() || n == 0)
        return std::nullopt;
    const std::string text = folded(request.text, request.match_case);
    const int start = std::clamp(request.line, 0, n - 1);
    const std::size_t pos = static_cast<std::size_t>(std::max(0, request.position));
    auto line_at = [&](int i) { return folded(lines[static_cast<std::size_t>(i)], request.match_case); };
    // The start line from the caret on; a selected match is passed over.
    const std::string first = line_at(start);
    std::optional<int> hit = request.down ? first_from(first, text, request.selection ? pos + 1 : pos)
                                          : last_before(first, text, pos);
    if (hit)
        return Text_match{start, *hit};
    for (int step = 1; step <= n; ++step) {
        const int i = request.down ? (start + step) % n : ((start - step) % n + n) % n;
        const std::string line = line_at(i);
        hit = request.down ? first_from(line, text, 0) : last_before(line, text, line.size());
        if (hit)
            return Text_match{i, *hit};
    }
    return std::nullopt;
}

std::vector<int> lines_containing(const std::vector<std::string>& lines, const std::string& text,
                                  bool match_case) {
    std::vector<int> out;
    if (text.empty())
        return out;
    const std::string wanted = folded(text, match_case);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (folded(lines[i], match_case).find(wanted) != std::string::npos)
            out.push_back(static_cast<int>(i));
    return out;
}

} // namespace controls
