// Names of types and members are the same whatever the case of their ASCII letters. A map keyed by
// such names looks a name up as it is given, with no folded copy made for the lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kernel {

constexpr char fold_letter(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct Folded_name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        std::uint64_t h = 14695981039346656037ull; // FNV-1a over the folded letters
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(fold_letter(c))) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

struct Folded_name_equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (fold_letter(a[i]) != fold_letter(b[i]))
                return false;
        return true;
    }
};

template <class Value>
using Folded_name_map = std::unordered_map<std::string, Value, Folded_name_hash, Folded_name_equal>;

} // namespace kernel
