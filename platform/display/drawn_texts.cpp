#include "display/drawn_texts.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace display::detail {
namespace {

// Enough for every caption, header and entry of a session; a sheet full of numbers stops adding
// new ones there rather than growing without end.
constexpr std::size_t kMaxTexts = 8192;

// Looked up by the view drawn, so a text drawn again costs no copy.
struct Text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Texts {
    std::mutex lock;
    std::unordered_set<std::string, Text_hash, std::equal_to<>> seen;
    std::vector<std::string> order;
};

Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

void note_drawn_text(std::string_view utf8) {
    const auto first = utf8.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return;
    utf8 = utf8.substr(first, utf8.find_last_not_of(" \t\r\n") - first + 1);
    Texts& t = texts();
    const std::lock_guard<std::mutex> hold(t.lock);
    if (t.order.size() >= kMaxTexts || t.seen.find(utf8) != t.seen.end())
        return;
    t.seen.emplace(utf8);
    t.order.emplace_back(utf8);
}

std::vector<std::string> drawn_texts() {
    Texts& t = texts();
    const std::lock_guard<std::mutex> hold(t.lock);
    return t.order;
}

} // namespace display::detail
