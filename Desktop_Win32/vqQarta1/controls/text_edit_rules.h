// The arithmetic and tables of the multi-line text edit control that need no window: which keys must
// ask the data before they may change the text, the scroll-bar sizes, the gutter, the font the
// control's expressions describe, and the statement typed text is committed with.
#pragma once

#include "win32/win32_gdi.h"

#include <string>
#include <string_view>

class variant;

namespace controls::text_edit {

// Modifier bits of a key as the control sees it.
enum : int { mod_ctrl = 1, mod_shift = 2, mod_alt = 4 };

enum class Key_permission {
    none, // the key reaches the editor without asking
    ask,  // the data is asked first; a refusal swallows the key
    drop  // the key never reaches the editor
};

struct Key_context {
    bool in_search = false; // incremental search is running
    bool undo_empty = true; // nothing to undo
    bool redo_empty = true; // nothing to redo
};

Key_permission key_permission(unsigned key, int modifiers, const Key_context& context);

// The statement typed text is committed with: the action code, else the data expression, with
// "=UserInput" appended unless it already names UserInput (in any letter case, outside strings and
// comments, as the language reads it).
std::string prepare_input_code(const std::string& action_code, const std::string& data_expression);

// Vertical bar, in percent of the display lines. 20000 makes the bar inert.
inline constexpr int inert_page = 20000;
int vertical_page(int total, int visible, int first);
int vertical_position(int first, int total);
// Lines one wheel movement scrolls: distance / 40, at least one.
int wheel_lines(int distance);
// The first line a thumb at `position` percent stands for.
int thumb_first_line(int total, int visible, int position);

// Horizontal bar, in pixels.
struct Horizontal_bar_facts {
    bool multi_line = true;
    int client_height = 0;
    int line_height = 0; // line height plus line spacing
    bool scrolling_on = true;
    bool notify_enabled = false;
    int text_length = 0; // characters without the final line break
};
bool horizontal_bar_shown(const Horizontal_bar_facts& facts);
// Thumb size from the same pixel quantities as range and position: width against text.
int horizontal_page(int width, int text);
int horizontal_step(int width);
inline int horizontal_limit(int text) {
    return text + 100;
}

// The strip left of the text: 39 pixels wide with line numbers, 19 with marks only, else none.
int gutter_width(bool show_header, bool extended_header);

// The control's font: "Courier New CE" 15 pixels, changed by the expressions' values where given.
LOGFONT default_font();
// Height of a point size at `dpi` dots per inch, negative (character height).
int font_height(int points, int dpi);
// Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
void apply_font_attributes(LOGFONT& font, long bits);

// A caret sensor's value as a whole number: numbers as they are, a text read as a decimal number,
// anything else 0.
long caret_integer(const variant& value);

} // namespace controls::text_edit
