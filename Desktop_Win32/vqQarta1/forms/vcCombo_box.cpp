#include "forms/vcCombo_box.h"

#include "figura/Common_wnd.h"
#include "script_ide/Ascii_editor_tool.h"
#include "vqcore/string_collate.h"
#include "vqframe/CFocusState.h"

#include <algorithm>

namespace {

constexpr int vk_down = 40;
constexpr int vk_f2 = 113;

} // namespace

vcCombo_box::vcCombo_box(Common_wnd* host) : Virtual_control(kind_combo), m_pHost(host) {
    build_parts();
}

vcCombo_box::vcCombo_box(Common_wnd* host, LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_combo, id, bounds, style), m_pHost(host) {
    build_parts();
}

vcCombo_box::~vcCombo_box() = default;

void vcCombo_box::build_parts() {
    const RECT empty{0, 0, 0, 0};
    m_parts.add(vcFrame::make_sunken_field(part_field, 0x301));
    m_parts.add(new vcLabel(part_text, vq_string(), empty, style_visible));
    m_parts.add(new vcButton(part_arrow, empty,
                             vcButton::type_drop_down | static_cast<unsigned long>(style_visible)));
    vcLabel* icon = m_parts.add(new vcLabel(part_icon, vq_string(), empty, 0x8000000));
    icon->set_mode(vcLabel::mode_icon);
}

vq_string vcCombo_box::get_text() const {
    return text_part()->get_text();
}

void vcCombo_box::set_text(const vq_string& text) {
    text_part()->set_text(text);
}

void vcCombo_box::set_icon(LONG icon) {
    icon_part()->set_image(icon);
    m_bLaidOut = false;
}

LONG vcCombo_box::get_icon() const {
    return icon_part()->get_image();
}

void vcCombo_box::set_text_image(LONG image) {
    text_part()->set_image(image);
}

LONG vcCombo_box::get_text_image() const {
    return text_part()->get_image();
}

void vcCombo_box::set_mode(LONG mode) {
    m_nMode = mode;
    switch (mode) {
    case mode_text:
    case mode_editable_text:
        text_part()->set_mode(vcLabel::mode_text);
        break;
    case mode_hatch:
        text_part()->set_mode(vcLabel::mode_hatch);
        break;
    case mode_line:
        text_part()->set_mode(vcLabel::mode_line);
        break;
    case mode_super_line:
        text_part()->set_mode(vcLabel::mode_super_line);
        break;
    default:
        break;
    }
}

void vcCombo_box::set_rect(const RECT& r) {
    m_bounds = r;
    const LONG h = r.bottom - r.top;
    field()->set_rect(r);
    if (icon_part()->get_image() != 0)
        text_part()->set_rect(RECT{r.left + 26, r.top + 2, r.right - h, r.bottom});
    else if (m_nMode == mode_super_line)
        text_part()->set_rect(RECT{r.left + 4, r.top + 2, r.right - h - 1, r.bottom});
    else
        text_part()->set_rect(RECT{r.left + 2, r.top + 2, r.right - h, r.bottom});
    arrow()->set_rect(RECT{r.right - h, r.top + 1, r.right - 1, r.bottom - 1});
    icon_part()->set_rect(RECT{r.left + 3, r.top + 1, r.left + 19, r.top + 17});
}

void vcCombo_box::paint(CDC* dc) {
    if (!m_bLaidOut) {
        icon_part()->set_visible(icon_part()->get_image() != 0);
        set_rect(m_bounds);
        m_bLaidOut = true;
    }
    if (!is_visible())
        return;
    m_parts.paint(dc);
    if (m_pEditor != nullptr)
        m_pEditor->paint_running_editor(dc);
}

void vcCombo_box::invalidate_in_host(const RECT& r) {
    if (m_pHost != nullptr && m_pHost->GetSafeHwnd() != nullptr)
        m_pHost->InvalidateRect(&r, TRUE);
}

void vcCombo_box::show_disabled() {
    field()->set_background(::GetSysColor(COLOR_BTNFACE));
}

void vcCombo_box::show_enabled() {
    field()->set_background(0xFFFFFF);
}

void vcCombo_box::show_focus() {
    field()->set_background(::GetSysColor(COLOR_HIGHLIGHT));
    text_part()->set_color(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    invalidate_in_host(*field()->get_rect());
}

void vcCombo_box::hide_focus() {
    field()->set_background(0xFFFFFF);
    text_part()->set_color(0);
    invalidate_in_host(*field()->get_rect());
}

bool vcCombo_box::on_left_button_down(unsigned, const POINT& pt) {
    const bool hit = is_editable() ? arrow()->hit_test(pt) : hit_test(pt);
    if (hit)
        open_popup(0, 0);
    return true;
}

bool vcCombo_box::on_left_button_double_click(unsigned, const POINT&) {
    if (is_editable())
        edit_in_place(vq_string());
    return true;
}

bool vcCombo_box::on_key_down(unsigned key, unsigned, unsigned) {
    if (key == vk_down) {
        open_popup(0, 1);
        return true;
    }
    if (key == vk_f2 && is_editable()) {
        edit_in_place(vq_string());
        return true;
    }
    return false;
}

bool vcCombo_box::on_char(unsigned ch, unsigned, unsigned) {
    if (ch == 27 || ch == 13 || ch == '.')
        return false;
    if (is_editable()) {
        const char text[2] = {static_cast<char>(ch), '\0'};
        edit_in_place(vq_string(text));
    } else {
        open_popup(static_cast<char>(ch), 0);
    }
    return true;
}

void vcCombo_box::open_popup(char start, unsigned flags) {
    if (m_pPresenter == nullptr || m_pHost == nullptr)
        return;
    Open_combo_request request;
    LONG extra[2] = {0, 0};
    if (!m_pPresenter->prepare(request, extra))
        return;
    m_bPopupOpened = true;
    arrow()->set_pressed(true);
    invalidate_in_host(m_bounds);
    if (start != 0 || (flags & 2)) {
        request.has_start_text = true;
        const char text[2] = {start, '\0'};
        request.start_text = vq_string(text);
        request.start_position = 0;
    }
    if (flags & 1)
        request.options |= Open_combo_request::option_select_current;
    if (!m_pPopup) {
        m_pPopup = m_popupFactory ? m_popupFactory() : nullptr;
        if (!m_pPopup ||
            !m_pPopup->create_popup(m_pHost->GetSafeHwnd(), request.popup_width, request.popup_height)) {
            // No popup can be shown: the arrow does not stay pressed.
            m_pPopup.reset();
            arrow()->set_pressed(false);
            invalidate_in_host(m_bounds);
            return;
        }
    }
    request.anchor_width = get_width();
    m_pPopup->refresh_content(request);

    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    SIZE content{forms::himetric_to_pixels(request.content_width, ratio),
                 std::max<LONG>(40, forms::himetric_to_pixels(request.content_height, ratio))};
    const SIZE outer = m_pPopup->frame_size_for_content(content);
    RECT anchor = m_bounds;
    ::MapWindowPoints(m_pHost->GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    const RECT at = forms::place_popup(anchor, get_screen_rect(), outer);
    {
        CFocusState focus;
        if (m_pPopup->run_popup(m_pHost->GetSafeHwnd(), at, request) == 1) {
            m_pPresenter->accept(request);
            if (!(request.options & Open_combo_request::option_keep_field_text))
                set_text(request.result_text);
        }
    }
    arrow()->set_pressed(false);
    invalidate_in_host(m_bounds);
}

void vcCombo_box::edit_in_place(const vq_string& start) {
    if (m_pHost == nullptr)
        return;
    const vq_string before = get_text();
    const RECT r = *text_part()->get_rect();
    m_bEditing = true;
    vq_string result;
    if (m_editorRunner) {
        result = m_editorRunner(*this, start, r);
    } else {
        // The embedded text editor over the text part, in its own message loop; paint draws it.
        Ascii_editor_request request;
        request.window = m_pHost->GetSafeHwnd();
        request.owner = m_pHost;
        request.rect = r;
        request.new_text = start;
        request.current_text = before;
        // Without a typed start the caret goes to the end of the field's text.
        request.at_end = start.IsEmpty();
        Ascii_editor_tool tool;
        m_pEditor = &tool;
        tool.run(request);
        m_pEditor = nullptr;
        result = request.result;
    }
    m_bPopupOpened = false;
    m_bEditing = false;
    const bool changed =
        result.GetLength() != before.GetLength() || string_collate_fun(result.c_str(), before.c_str()) != 0;
    if (changed && m_pExecutor != nullptr && !m_bPopupOpened)
        m_pExecutor->execute(result);
}
