#include "document/text_macros.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<Text_macro>& macros() {
    static std::vector<Text_macro> list;
    return list;
}

const Text_macro* find_by(const std::string& key, std::string Text_macro::*field) {
    for (const auto& m : macros())
        if (m.*field == key)
            return &m;
    return nullptr;
}

template <class Rewrite> std::string rewrite_tags(const std::string& text, Rewrite rewrite) {
    std::string result;
    std::size_t position = 0;
    for (;;) {
        int kind = 1;
        const std::string piece = next_macro_piece(text, position, kind);
        if (piece.empty())
            return result;
        if (kind == 2)
            result += "<" + rewrite(piece);
        else
            result += piece;
    }
}

} // namespace

void add_text_macro(const std::string& name, const std::string& value, const std::string& description) {
    if (!name.empty() && !value.empty())
        macros().push_back({name, value, description});
}

void clear_text_macros() {
    macros().clear();
}

std::size_t text_macro_count() {
    return macros().size();
}

int load_text_macros() {
    return 1;
}

bool find_text_macro(const std::string& name, std::string& value, std::string& description) {
    const Text_macro* m = find_by(name, &Text_macro::name);
    if (m == nullptr)
        return false;
    value = m->value;
    description = m->description;
    return true;
}

bool find_text_macro_by_value(const std::string& value, std::string& name) {
    const Text_macro* m = find_by(value, &Text_macro::value);
    if (m == nullptr)
        return false;
    name = m->name;
    return true;
}

std::string text_macro_value(const std::string& name) {
    const Text_macro* m = find_by(name, &Text_macro::name);
    return m != nullptr ? m->value : name;
}

std::string text_macro_name(const std::string& value) {
    const Text_macro* m = find_by(value, &Text_macro::value);
    return m != nullptr ? m->name : value;
}

std::string macro_names_to_values(const std::string& text) {
    return rewrite_tags(text, text_macro_value);
}

std::string macro_values_to_names(const std::string& text) {
    return rewrite_tags(text, text_macro_name);
}

std::string next_macro_piece(const std::string& text, std::size_t& position, int& kind) {
    kind = 1;
    if (position >= text.size())
        return {};
    if (text[position] != '<') {
        const std::size_t end = std::min(text.find('<', position), text.size());
        std::string piece = text.substr(position, end - position);
        position = end;
        return piece;
    }
    const std::size_t start = position + 1;
    const std::size_t end = std::min(text.find_first_of("%:>", start), text.size());
    position = end;
    if (end == start)
        return {};
    kind = 2;
    return text.substr(start, end - start);
}

std::string nth_comma_field(const std::string& text, int n) {
    if (n < 1)
        return {};
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
    std::size_t end = std::min(text.find(',', start), text.size());
    const char* blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks, start);
    if (first == std::string::npos || first >= end)
        return {};
    while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(first, end - first);
}
