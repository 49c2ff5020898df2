// The repository's colour tools: the script global "vorelTools" fills the program-wide custom colours
// (its third operation, handed the set as a script object of class "CustomColorDefinitionSet") and takes
// the colour double-clicked in a colour popup's swatch (its fourth operation). Without the global, or
// when its type lacks the operation, nothing happens.
#pragma once

#include "vqkernel/script_value.h"

#include "win32/win32_types.h"

class Custom_color_set;

namespace custom_color_tools {

constexpr int fill_operation = 2;
constexpr int swatch_operation = 3;

// The set as scripts see it: Add(colour, name), Clear(), GetCount(), GetColor(i), GetName(i),
// SetUserMode(on) and GetUserMode().
kernel::script::Value make_set_object(Custom_color_set& set);
// Asks the tools to fill the set once, while it is still empty; true when their operation ran.
bool load(Custom_color_set& set);
// Hands a colour to the tools; true when their operation ran.
bool hand_colour(COLORREF colour);

} // namespace custom_color_tools
