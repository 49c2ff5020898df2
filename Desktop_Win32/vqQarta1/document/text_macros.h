// Text macros: a second form for the tag names of report and label templates ("<Name%...>"), a
// name that users see and a value that the data layer uses, and the rewriting between the two.
#pragma once

#include <cstddef>
#include <string>

struct Text_macro {
    std::string name;
    std::string value;
    std::string description;
};

// Appends a macro unless its name or its value is empty; lookups find the first match.
void add_text_macro(const std::string& name, const std::string& value, const std::string& description);
void clear_text_macros();
std::size_t text_macro_count();
// The program keeps no macros of its own: 1, nothing loaded.
int load_text_macros();
bool find_text_macro(const std::string& name, std::string& value, std::string& description);
bool find_text_macro_by_value(const std::string& value, std::string& name);
// The value of the macro with that name, else the name itself; and the other way round.
std::string text_macro_value(const std::string& name);
std::string text_macro_name(const std::string& value);
// The text with every tag name rewritten; an empty tag name ends the text.
std::string macro_names_to_values(const std::string& text);
std::string macro_values_to_names(const std::string& text);

// The next piece of the text from `position`: a plain run up to the next "<" (kind 1), or the name
// of a tag after its "<" up to "%", ":" or ">" (kind 2, the terminator not taken). An empty piece
// at the end of the text or for an empty tag name.
std::string next_macro_piece(const std::string& text, std::size_t& position, int& kind);
// Field n (from 1) of a comma-separated text, blanks trimmed; empty when there are fewer fields.
std::string nth_comma_field(const std::string& text, int n);
