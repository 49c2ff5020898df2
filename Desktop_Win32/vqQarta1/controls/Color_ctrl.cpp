#include "controls/Color_ctrl.h"

#include "controls/Color_palette_ctrl.h"
#include "controls/Custom_color_tools.h"
#include "controls/Edit_box_ctrl_sensorless.h"
#include "controls/control_window.h"
#include "controls/popup_skin.h"

#include "figura/gdi_objects.h"
#include "vqcore/informer.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* class_name = "Color_ctrl";

void text_at(HDC dc, int x, int y, UINT id) {
    const std::string text = controls::resource_string(id);
    ::TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

bool key_down(int vk) {
    return (::GetKeyState(vk) & 0x8000) != 0;
}

// A field's text as a colour part: decimal, anything else 0, clamped to 0..255.
int field_value(const std::string& text, bool* clamped) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    const int part = static_cast<int>(std::clamp<long>(v, 0, 255));
    *clamped = part != v || v <= 0;
    return part;
}

} // namespace

Custom_color_set& Custom_color_set::instance() {
    static Custom_color_set set;
    return set;
}

const std::array<Color_ctrl::Standard_color, 64>& Color_ctrl::standard_colors() {
    static const std::array<Standard_color, 64> colors{{
        {transparent_color, 63008},  {RGB(255, 255, 255), 63009}, {RGB(0, 0, 0), 63010},
        {RGB(239, 239, 239), 63011}, {RGB(226, 226, 226), 63012}, {RGB(210, 210, 210), 63013},
        {RGB(191, 191, 191), 63014}, {RGB(168, 168, 168), 63015}, {RGB(141, 141, 141), 63016},
        {RGB(112, 112, 112), 63017}, {RGB(78, 78, 78), 63018},    {RGB(40, 40, 40), 63019},
        {RGB(255, 0, 0), 63020},     {RGB(0, 255, 0), 63021},     {RGB(0, 0, 255), 63022},
        {RGB(0, 255, 255), 63023},   {RGB(255, 255, 0), 63024},   {RGB(255, 0, 255), 63025},
        {RGB(128, 0, 0), 63026},     {RGB(0, 128, 0), 63027},     {RGB(0, 0, 128), 63028},
        {RGB(0, 128, 128), 63029},   {RGB(128, 0, 128), 63030},   {RGB(128, 128, 0), 63031},
        {RGB(216, 216, 192), 63032}, {RGB(219, 219, 113), 63033}, {RGB(159, 159, 96), 63034},
        {RGB(107, 141, 35), 63035},  {RGB(35, 141, 35), 63036},   {RGB(79, 79, 45), 63037},
        {RGB(66, 11, 66), 63038},    {RGB(0, 255, 128), 63039},   {RGB(128, 255, 0), 63040},
        {RGB(155, 205, 50), 63041},  {RGB(147, 219, 113), 63042}, {RGB(143, 188, 143), 63043},
        {RGB(50, 205, 50), 63044},   {RGB(35, 141, 107), 63045},  {RGB(47, 79, 47), 63046},
        {RGB(113, 219, 147), 63047}, {RGB(50, 205, 155), 63048},  {RGB(96, 159, 159), 63049},
        {RGB(143, 143, 188), 63050}, {RGB(50, 155, 205), 63051},  {RGB(35, 107, 141), 63052},
        {RGB(66, 66, 111), 63053},   {RGB(47, 47, 79), 63054},    {RGB(192, 192, 216), 63055},
        {RGB(113, 113, 219), 63056}, {RGB(0, 128, 255), 63057},   {RGB(155, 50, 205), 63058},
        {RGB(219, 113, 219), 63059}, {RGB(219, 113, 147), 63060}, {RGB(217, 146, 112), 63061},
        {RGB(205, 128, 50), 63062},  {RGB(255, 128, 0), 63063},   {RGB(205, 50, 50), 63064},
        {RGB(164, 42, 42), 63065},   {RGB(255, 0, 128), 63066},   {RGB(141, 107, 35), 63067},
        {RGB(141, 35, 35), 63068},   {RGB(111, 111, 66), 63069},  {RGB(47, 79, 79), 63070},
        {RGB(47, 79, 47), 63071},
    }};
    return colors;
}

Color_ctrl::Color_ctrl() {
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | 0x20000, 15);
    // The first popup of the program asks the repository's colour tools for the custom colours; the
    // set keeps them for every later one.
    custom_color_tools::load(Custom_color_set::instance());
}

Color_ctrl::~Color_ctrl() {
    hide_tooltips();
    m_palette.reset();
    for (auto& f : m_fields)
        f.reset();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Color_ctrl::create(CWnd* parent) {
    if (!Create(class_name, "color_ctrl", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), parent))
        return FALSE;
    ::SetWindowRgn(m_hWnd, make_popup_region(get_width(), get_height(), m_layout.corner_radius), FALSE);
    const RECT rects[3] = {m_layout.red_field, m_layout.green_field, m_layout.blue_field};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = std::make_unique<Edit_box_ctrl_sensorless>();
        if (!m_fields[i]->CreateEditWindow(0, rects[i], this, 1000 + static_cast<UINT>(i)))
            return FALSE;
    }
    return TRUE;
}

void Color_ctrl::update_grid_metrics() {
    const Custom_color_set& set = Custom_color_set::instance();
    if (!set.get_user_mode()) {
        m_layout.columns = 8;
        m_layout.cell_width = m_layout.cell_height = 25;
        return;
    }
    const int n = static_cast<int>(set.entries().size());
    int columns = n > 0 ? static_cast<int>(std::sqrt(static_cast<double>(n - 1))) + 1 : 0;
    if (columns < 9)
        columns = 8;
    else if (columns >= 12)
        columns = 12;
    m_layout.columns = columns;
    m_layout.cell_width = m_layout.cell_height = 49 - 3 * columns;
}

void Color_ctrl::run(POINT position, COLORREF color, Win_message_handler_contract& contract) {
    SetFocus();
    update_grid_metrics();
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, position.x, position.y, get_width(), get_height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    m_color = color;
    contract.hwnd = m_hWnd;
    contract.flags = 593;
    m_rgbMode = false;
    m_accepted = false;
    set_fields_from_colour();
    m_activeField = Field::none;
    run_app_message_loop(contract);
    m_hoveredCell = -1;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

Edit_box_ctrl_sensorless* Color_ctrl::field(Field f) const {
    switch (f) {
    case Field::red:
        return m_fields[0].get();
    case Field::green:
        return m_fields[1].get();
    case Field::blue:
        return m_fields[2].get();
    default:
        return nullptr;
    }
}

void Color_ctrl::set_fields_from_colour() {
    const int parts[3] = {GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)};
    for (int i = 0; i < 3; ++i)
        if (m_fields[i])
            m_fields[i]->SetText(std::to_string(parts[i]));
}

void Color_ctrl::apply_active_field() {
    Edit_box_ctrl_sensorless* f = field(m_activeField);
    if (f == nullptr)
        return;
    bool clamped = false;
    const int part = field_value(f->GetText(), &clamped);
    if (clamped)
        f->SetText(std::to_string(part));
    int r = GetRValue(m_color), g = GetGValue(m_color), b = GetBValue(m_color);
    (m_activeField == Field::red ? r : m_activeField == Field::green ? g : b) = part;
    // The high byte (the transparent mark) goes: the fields describe an opaque colour.
    m_color = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
    repaint();
}

int Color_ctrl::color_count() const {
    const Custom_color_set& set = Custom_color_set::instance();
    return set.get_user_mode() ? static_cast<int>(set.entries().size()) : 64;
}

COLORREF Color_ctrl::color_of_index(int index) const {
    const Custom_color_set& set = Custom_color_set::instance();
    return set.get_user_mode() ? set.entries()[static_cast<std::size_t>(index)].color
                               : standard_colors()[static_cast<std::size_t>(index)].color;
}

int Color_ctrl::cell_at(POINT p) const {
    if (m_rgbMode || p.x < m_layout.grid.left || p.y < m_layout.grid.top)
        return -1;
    const int pitch_x = m_layout.cell_width + m_layout.gap, pitch_y = m_layout.cell_height + m_layout.gap;
    const int dx = p.x - m_layout.grid.left, dy = p.y - m_layout.grid.top;
    const int column = dx / pitch_x, row = dy / pitch_y;
    if (dx % pitch_x >= m_layout.cell_width || dy % pitch_y >= m_layout.cell_width)
        return -1;
    if (column >= m_layout.columns || row >= m_layout.columns)
        return -1;
    return m_layout.columns * row + column;
}

bool Color_ctrl::colour_at(POINT p, COLORREF& colour) const {
    const int index = cell_at(p);
    if (index < 0 || index >= color_count())
        return false;
    colour = color_of_index(index);
    return true;
}

std::string Color_ctrl::cell_name(int index) const {
    const Custom_color_set& set = Custom_color_set::instance();
    if (index < 0 || index >= color_count())
        return std::string();
    return set.get_user_mode()
               ? set.entries()[static_cast<std::size_t>(index)].name
               : controls::resource_string(standard_colors()[static_cast<std::size_t>(index)].name_id);
}

Color_palette_ctrl& Color_ctrl::ensure_palette() {
    if (!m_palette) {
        m_palette = std::make_unique<Color_palette_ctrl>(*this);
        if (GetSafeHwnd() != nullptr)
            m_palette->create();
    }
    return *m_palette;
}

void Color_ctrl::toggle_rgb_mode() {
    ensure_palette();
    m_rgbMode = !m_rgbMode;
    m_hoveredCell = -1;
    repaint();
}

void Color_ctrl::accept_and_end() {
    m_accepted = true;
    m_hoveredCell = -1;
    hide_tooltips();
    end_popup();
}

void Color_ctrl::hide_tooltips() {
    if (informer != nullptr)
        informer->hide_all_tooltips();
}

void Color_ctrl::show_cell_tooltip(int index) {
    if (informer == nullptr || m_hWnd == nullptr)
        return;
    const int pitch_x = m_layout.cell_width + m_layout.gap, pitch_y = m_layout.cell_height + m_layout.gap;
    POINT corner{m_layout.grid.left + index % m_layout.columns * pitch_x,
                 m_layout.grid.top + index / m_layout.columns * pitch_y};
    ::ClientToScreen(m_hWnd, &corner);
    vq_string name(cell_name(index));
    informer->show_tooltip(index, cell_tooltip_delay_ms, corner.x, corner.y, name);
}

void Color_ctrl::take_picked_colour(COLORREF colour) {
    m_color = colour;
    set_fields_from_colour();
    repaint();
}

void Color_ctrl::end_field_edit() {
    if (Edit_box_ctrl_sensorless* f = field(m_activeField)) {
        f->CommitIfEditing();
        apply_active_field();
    }
}

void Color_ctrl::activate_field(Field f) {
    m_activeField = f;
    if (Edit_box_ctrl_sensorless* box = field(f))
        box->ActivateFromFocus();
}

void Color_ctrl::on_l_button_down(POINT p) {
    if (m_activeField != Field::none) {
        end_field_edit();
        m_activeField = Field::none;
    }
    const std::pair<Field, RECT> fields[] = {{Field::red, m_layout.red_field},
                                             {Field::green, m_layout.green_field},
                                             {Field::blue, m_layout.blue_field}};
    for (const auto& [f, r] : fields)
        if (::PtInRect(&r, p)) {
            m_activeField = f;
            if (Edit_box_ctrl_sensorless* box = field(f))
                box->click(MK_LBUTTON, POINT{p.x - r.left, p.y - r.top});
        }
    if (m_rgbMode) {
        ensure_palette().on_click(MK_LBUTTON, p);
        return;
    }
    COLORREF picked = 0;
    if (::PtInRect(&m_layout.grid, p) && colour_at(p, picked)) {
        m_color = picked;
        repaint();
        accept_and_end();
    } else if (::PtInRect(&m_layout.mode_button, p)) {
        toggle_rgb_mode();
    } else if (::PtInRect(&m_layout.confirm, p)) {
        accept_and_end();
    }
}

void Color_ctrl::pick_without_closing(POINT p) {
    COLORREF picked = 0;
    if (m_rgbMode || !::PtInRect(&m_layout.grid, p) || !colour_at(p, picked))
        return;
    m_color = picked;
    m_accepted = true;
    set_fields_from_colour();
    repaint();
}

int Color_ctrl::on_mouse_move(UINT flags, POINT p) {
    if (m_rgbMode) {
        const RECT bar = ensure_palette().bar_rect();
        if (flags == MK_LBUTTON && (::PtInRect(&m_layout.grid, p) || ::PtInRect(&bar, p)))
            m_palette->on_click(MK_LBUTTON, p);
        return message_passed;
    }
    const int index = cell_at(p);
    if (index < 0) {
        m_hoveredCell = -1;
        hide_tooltips();
        return message_passed;
    }
    // Past the custom colours a cell shows nothing and changes nothing.
    if (index < color_count()) {
        m_hoveredCell = index;
        show_cell_tooltip(index);
    }
    return message_passed;
}

void Color_ctrl::field_keys(UINT key, bool shift) {
    switch (key) {
    case VK_TAB: {
        if (m_activeField != Field::none)
            end_field_edit();
        Field next = Field::red;
        switch (m_activeField) {
        case Field::none:
            next = shift ? Field::blue : Field::red;
            break;
        case Field::red:
            next = shift ? Field::blue : Field::green;
            break;
        case Field::green:
            next = shift ? Field::red : Field::blue;
            break;
        case Field::blue:
            next = shift ? Field::green : Field::red;
            break;
        }
        activate_field(next);
        break;
    }
    case VK_RETURN:
        if (m_activeField != Field::none) {
            end_field_edit();
            activate_field(m_activeField);
        }
        break;
    case VK_ESCAPE:
        if (Edit_box_ctrl_sensorless* f = field(m_activeField)) {
            // What the field held before the edit comes back; the colour stays.
            const std::string kept = f->GetText();
            if (f->IsEditing()) {
                if (CEdit* edit = f->GetInPlaceEdit())
                    edit->SetWindowText(kept.c_str());
                f->CommitIfEditing();
            }
            f->SetText(kept);
            activate_field(m_activeField);
        }
        break;
    default:
        break;
    }
}

bool Color_ctrl::pre_translate_message(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        field_keys(static_cast<UINT>(msg->wParam), key_down(VK_SHIFT));
        // Tab, Enter and Escape are the popup's; the field's own edit must not see them again.
        return msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE;
    }
    if (msg->message != WM_LBUTTONDOWN || m_hWnd == nullptr)
        return false;
    // A press on a number field (or its open edit) makes that field the active one; the field opens
    // its edit itself.
    for (Field f : {Field::red, Field::green, Field::blue}) {
        HWND box = field(f) != nullptr ? field(f)->GetSafeHwnd() : nullptr;
        if (box == nullptr || (msg->hwnd != box && !::IsChild(box, msg->hwnd)))
            continue;
        if (m_activeField != f) {
            if (m_activeField != Field::none)
                end_field_edit();
            m_activeField = f;
        }
        return false;
    }
    if (controls::window_holds(m_hWnd, controls::screen_point_of(*msg)))
        return false;
    m_hoveredCell = -1;
    hide_tooltips();
    end_popup();
    return true;
}

LRESULT Color_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<LRESULT> own = controls::owner_driven_popup_answer(message))
        return *own;
    switch (message) {
    case WM_RBUTTONDOWN:
        pick_without_closing(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_PAINT:
        paint_double_buffered(m_hWnd, [this](HDC dc, const RECT& face) { paint_face(dc, face); });
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The swatch hands the colour to the repository's colour tools, which may change the custom
        // colours; without them nothing happens.
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (::PtInRect(&m_layout.swatch, at))
            custom_color_tools::hand_colour(m_color);
        update_grid_metrics();
        if (!m_rgbMode)
            repaint();
        return 0;
    }
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void Color_ctrl::repaint() {
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void Color_ctrl::paint_field_labels(HDC dc) {
    const Popup_text text_style(dc, m_layout.font_size);
    const std::pair<UINT, RECT> labels[] = {{red_label_id, m_layout.red_field},
                                            {green_label_id, m_layout.green_field},
                                            {blue_label_id, m_layout.blue_field}};
    for (const auto& [text, r] : labels)
        text_at(dc, r.left - 16, r.top + 2, text);
}

void Color_ctrl::paint_face(HDC dc, const RECT& face) {
    if (m_rgbMode && m_palette) {
        m_palette->paint_face(dc, face);
        return;
    }
    paint_popup_skin(dc, face, m_layout.corner_radius);
    {
        const Popup_text text_style(dc, m_layout.font_size);
        text_at(dc, m_layout.mode_button.left + 1, m_layout.mode_button.top + 1, more_label_id);
        text_at(dc, m_layout.confirm.left + 1, m_layout.confirm.top + 1, confirm_label_id);
    }

    const int pitch_x = m_layout.cell_width + m_layout.gap, pitch_y = m_layout.cell_height + m_layout.gap;
    const int shown = std::min(color_count(), m_layout.columns * m_layout.columns);
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < shown; ++i) {
        const int x = m_layout.grid.left + (i % m_layout.columns) * pitch_x;
        const int y = m_layout.grid.top + (i / m_layout.columns) * pitch_y;
        const RECT cell{x, y, x + m_layout.cell_width, y + m_layout.cell_height};
        const COLORREF c = color_of_index(i);
        if (IsTransparent(c))
            ::FrameRect(dc, &cell, black);
        else
            controls::fill(dc, cell, c);
    }
    controls::fill(dc, m_layout.swatch, m_color);
    paint_field_labels(dc);
}
