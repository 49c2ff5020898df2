#include "controls/text_edit_rules.h"

#include "entity_grids/CFitDlgControl.h"

#include "vqcore/variant.h"
#include "vqutil/charset.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace controls::text_edit {

Key_permission key_permission(unsigned key, int modifiers, const Key_context& context) {
    const bool ctrl = (modifiers & mod_ctrl) != 0, shift = (modifiers & mod_shift) != 0,
               alt = (modifiers & mod_alt) != 0;
    const bool outside = !context.in_search;
    auto ask_if = [](bool b) { return b ? Key_permission::ask : Key_permission::none; };
    switch (key) {
    case VK_DELETE:
        return Key_permission::ask;
    case VK_INSERT:
        return ask_if(shift && !ctrl);
    case VK_BACK:
    case 222:
        return ask_if(outside);
    case 'A':
    case 'C':
    case 'F':
    case 'G':
    case 'I':
        return ask_if(outside && modifiers != mod_ctrl);
    case 'Z':
        if (alt)
            return Key_permission::drop;
        if (!outside || !ctrl)
            return Key_permission::none;
        return ask_if(shift ? !context.redo_empty : !context.undo_empty);
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_F2:
    case VK_F3:
    case VK_F9:
    case VK_F12:
        return Key_permission::none;
    default:
        return ask_if(outside && !alt);
    }
}

std::string prepare_input_code(const std::string& action_code, const std::string& data_expression) {
    std::string code = action_code.empty() ? data_expression : action_code;
    if (!CFitDlgControl::MentionsUserInput(code))
        code += "=UserInput";
    return code;
}

int vertical_page(int total, int visible, int first) {
    const int span = total + visible - 1;
    if ((visible >= total && first == 0) || total <= 0 || span <= 0)
        return inert_page;
    const long long shown = std::min(visible, total);
    return std::max(1, static_cast<int>(shown * 100 / span));
}

int vertical_position(int first, int total) {
    if (total <= 0)
        return 0;
    return std::clamp(static_cast<int>(static_cast<long long>(first) * 100 / total), 0, 100);
}

int wheel_lines(int distance) {
    return std::max(1, std::abs(distance) / 40);
}

int thumb_first_line(int total, int visible, int position) {
    const long long span = std::max(0, total + visible - 1);
    return static_cast<int>(span * std::clamp(position, 0, 100) / 100);
}

bool horizontal_bar_shown(const Horizontal_bar_facts& f) {
    return f.multi_line && f.client_height >= f.line_height + 2 && f.scrolling_on &&
           (f.notify_enabled || f.text_length >= 2000);
}

int horizontal_page(int width, int text) {
    if (width >= text)
        return inert_page;
    return std::max(1, width);
}

int horizontal_step(int width) {
    return std::max(1, width / 30);
}

int gutter_width(bool show_header, bool extended_header) {
    return extended_header ? 39 : show_header ? 19 : 0;
}

LOGFONT default_font() {
    LOGFONT f{};
    f.lfHeight = 15;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    f.lfPitchAndFamily = FIXED_PITCH;
    std::strncpy(f.lfFaceName, "Courier New CE", sizeof f.lfFaceName - 1);
    return f;
}

int font_height(int points, int dpi) {
    return -::MulDiv(points, dpi, 72);
}

void apply_font_attributes(LOGFONT& font, long bits) {
    font.lfWeight = (bits & 1) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (bits & 2) ? 1 : 0;
    font.lfUnderline = (bits & 4) ? 1 : 0;
    font.lfStrikeOut = (bits & 8) ? 1 : 0;
}

long caret_integer(const variant& value) {
    switch (value.GetType()) {
    case variant::vt_long:
        return value.GetLong();
    case variant::vt_string:
        return std::atol(value.GetString().c_str());
    case variant::vt_number:
        try {
            return value.ToLong();
        } catch (...) {
            return 0;
        }
    default:
        return 0;
    }
}

} // namespace controls::text_edit
