#pragma once

// One process-wide collation decides the order and the equality of texts everywhere in the
// program, so that lists, presets and lookups agree.

#include <cstddef>
#include <string>
#include <string_view>

class vq_string;

// A text read from outside (a damaged file, a database's answer) as it may be shown: valid UTF-8 is
// kept, control characters and bytes that are no UTF-8 become \xNN, and a text longer than
// `max_bytes` is cut with "...". Line breaks and tabs stay.
std::string printable_text(std::string_view text, std::size_t max_bytes = 1000);

// Orders two zero-terminated texts: negative, zero or positive. Never called with null.
using string_collate_function = int (*)(const char* a, const char* b);

// The installed collation; the start-up may replace it. Defaults to string_collate_utf8.
extern string_collate_function string_collate_fun;

// The default collation: letters compare without regard to case first, and texts that differ only
// in case (or in bytes that are not valid UTF-8) are ordered by their code points, so only
// identical texts compare 0.
int string_collate_utf8(const char* a, const char* b);

// 1, 0 or -1. An absent (null) text orders before a present one; two absent texts are equal.
int string_collate_compare(const char* a, const char* b);

// Texts of different lengths are never equal; texts of equal length are equal when the collation
// gives 0. An absent vq_string is the empty text; an absent C string equals nothing.
bool vq_string_eq_cstr(const vq_string& s, const char* c);
bool vq_string_ne_cstr(const vq_string& s, const char* c);
bool vq_string_eq_vq_string(const vq_string& a, const vq_string& b);
bool vq_string_ne_vq_string(const vq_string& a, const vq_string& b);

// A new text of the same byte length, letters case-converted (UTF-8 aware). A letter whose other
// case takes a different number of bytes is left as it is, so lengths and byte positions hold.
vq_string vq_string_to_upper(const vq_string& s);
vq_string vq_string_to_lower(const vq_string& s);
