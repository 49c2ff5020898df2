// Drawing of owner-drawn buttons: the face with its frame, icon and caption, the frame state of a
// button part, the focus rectangle and the icon size that suits a button.
#pragma once

#include "win32/win32_gdi.h"

#include <string>

namespace Button_utils {

// Bits of the state's second byte (GetButtonDrawState).
enum : unsigned { state_pressed = 0x02, state_hot = 0x04, state_latched = 0x40 };
// Layout bits of a button's style word: where the icon stands against the caption.
enum : unsigned {
    layout_icon_left = 0x1,
    layout_icon_above = 0x2,
    layout_centred = 0x4,
    layout_icon_right = 0x8,
    layout_icon_below = 0x10,
    layout_icon_only = 0x20,
    style_caption_shown = 0x200,
    style_flat = 0x8000, // a frame only while hot or pressed
};
enum : unsigned { flag_inactive = 0x20 };

// The frame state of a button or one of its parts: the second byte holds state_pressed, state_hot
// and, for a part marked as latched (its drop-down is open), state_latched.
unsigned GetButtonDrawState(bool pressed, bool hot, unsigned style, bool highlighted);

struct Push_button_face {
    RECT rect{};
    SIZE icon_size{};
    HICON icon = nullptr;
    std::string caption;
    unsigned style = 0;
    bool pressed = false;
    bool hot = false;
    bool checked = false;
    bool focused = false;
    bool is_default = false;
    unsigned inactive = 0; // flag_inactive or 0
    const LOGFONTA* font = nullptr;
    COLORREF face = 0;
    bool face_option = false;   // a plain face, no shading
    bool keyboard_cues = false; // underline the mnemonic (else the '&' prefixes are hidden)
};
// Draws a push button: the face, a raised frame (sunken while pressed or checked, a flat line for
// flat buttons that are neither hot nor pressed), the icon and the caption placed by the layout bit,
// a dark frame around the default button and the focus rectangle.
void DrawPushButton(HDC dc, const Push_button_face& face);

// The dotted focus rectangle along the inside of the rectangle.
void DrawFocusRect(HDC dc, const RECT& rect);

// The side of the icon that suits a button of the rectangle: 16 when the caption is shown beside or
// under it and the button is less than 40 pixels high, 32 otherwise, never more than the rectangle's
// smaller side less 4 (at least 8).
SIZE GetBestIconSize(HDC dc, const RECT& rect, const std::string& caption, unsigned style);

} // namespace Button_utils
