#include "controls/CPaletteControl.h"

#include "controls/action_parts.h"
#include "controls/control_window.h"
#include "controls/hvs_color.h"

#include "figura/blend.h"
#include "mfc/afx_app.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

iSensor_id g_primarySensor, g_secondarySensor;
constexpr const char* window_class = "PaletteControl";
constexpr int swatch_size = 18;
constexpr int arrow_width = 12;
// The scroll arrows' glyphs: flat, pushed, the rectangle adjusted; and their frame styles.
constexpr UINT arrow_left_state = 0x6202, arrow_right_state = 0x6203;
constexpr int arrow_frame = 34, arrow_frame_pressed = 38, highlight_frame = 2;
// Tools of the palette carry this mark among their flags.
constexpr UINT palette_tool_flag = 0x40000000;

// The tip's text of every palette, and the window whose tool the thread's tip shows last.
char g_tipText[CPaletteControl::tip_text_size + 1];
HWND g_lastTipWindow = nullptr;

void on_palette_sensor(CFitClient* client, long id, long, long, void*) {
    if (auto* palette = dynamic_cast<CPaletteControl*>(client); palette != nullptr)
        palette->OnSensorChanged(id);
}

bool is_grey(COLORREF c) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

RECT union_of(const RECT& a, const RECT& b) {
    RECT u{};
    ::UnionRect(&u, &a, &b);
    return u;
}

} // namespace

iSensor_class& CPaletteControl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 2, 1, "CPaletteControl",
                           {{sensor_primary, &g_primarySensor, 0x448, &on_palette_sensor},
                            {sensor_secondary, &g_secondarySensor, 0x448, &on_palette_sensor}});
    return c;
}

CPaletteControl::CPaletteControl(iSensor_class* sensor_class, CColorManager* manager)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &CPaletteControl::sensor_class()) {
    controls::register_control_class(window_class, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                     COLOR_BTNFACE);
    if (manager != nullptr)
        SetColorManager(manager);
}

CPaletteControl::~CPaletteControl() {
    if (m_manager != nullptr)
        m_manager->UnregisterPaletteControl(this);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void CPaletteControl::SetColorManager(CColorManager* manager) {
    if (m_manager != nullptr && m_manager != manager)
        m_manager->UnregisterPaletteControl(this);
    m_manager = manager;
    if (manager != nullptr)
        manager->RegisterPaletteControl(this);
}

BOOL CPaletteControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateEx(0, window_class, "", style | 0x52000100, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
        return FALSE;
    InitSubclassed();
    return TRUE;
}

void CPaletteControl::SplitDefinition(const std::string& text, std::string& first, std::string& second) {
    const auto parts = controls::split_action_parts(text);
    first = parts[0];
    second = parts[1];
}

bool CPaletteControl::NamesUserInput(const std::string& text) {
    return MentionsUserInput(text);
}

void CPaletteControl::InitSubclassed() {
    if (GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    SetSize(client.right, client.bottom);
    if (WantsToolTips())
        EnableToolTips(TRUE);
}

void CPaletteControl::SetSize(int cx, int cy) {
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CPaletteControl::HasFocus() const {
    return m_hWnd != nullptr && ::GetFocus() == m_hWnd;
}

// ---- Definition and drop-down mode

void CPaletteControl::Setup(CVQSuperDoc* document, const std::string& action_code,
                            const std::string& data_expression) {
    SetDocument(document);
    SetDefinition(data_expression, action_code);
}

void CPaletteControl::SetDefinition(const std::string& data_expression, const std::string& action_code) {
    SplitDefinition(action_code, m_primaryDest, m_secondaryDest);
    ScanActionCodeForUserInput(m_primaryDest);
    m_secondaryUsesUserInput = NamesUserInput(m_secondaryDest);
    std::string primary_data, secondary_data;
    SplitDefinition(data_expression, primary_data, secondary_data);
    if (!primary_data.empty())
        SensorSetExpression_Idx(SensorIdToIdx(sensor_primary), primary_data);
    if (!secondary_data.empty())
        SensorSetExpression_Idx(SensorIdToIdx(sensor_secondary), secondary_data);
    m_flags |= flag_primary_used;
    if (!secondary_data.empty() || !m_secondaryDest.empty())
        m_flags |= flag_secondary_used;
}

void CPaletteControl::StartDropDown(const std::string& data_expression) {
    m_flags |= flag_drop_down;
    if (GetSafeHwnd() != nullptr)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE,
                            ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetDefinition(data_expression, "");
    if (GetSafeHwnd() != nullptr && ::GetCapture() != m_hWnd)
        ::SetCapture(m_hWnd);
}

void CPaletteControl::EndDropDown(int result) {
    if (!IsDropDownMode())
        return;
    m_closeResult = result;
    if (GetSafeHwnd() == nullptr)
        return;
    // The drop-down is over: the mouse goes back to the rest of the program.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
        ::SendMessageA(parent, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

// ---- Cells

void CPaletteControl::SetCellSize(int width, int height) {
    m_cellWidth = std::max(1, width);
    m_cellHeight = std::max(1, height);
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPaletteControl::SetCellSizeFromItem(qItem* item) {
    if (item == nullptr || item->get_type() == nullptr)
        return;
    const auto read = [item](const char* name) {
        const int no = item->get_type()->get_property_no(name);
        return no >= 0 ? static_cast<int>(item->get_property(no).ToLong()) : 0;
    };
    m_cellWidth = std::max(10, read("Width"));
    m_cellHeight = std::max(10, read("Height"));
}

int CPaletteControl::GetPaletteMode() const {
    if ((m_flags & flag_local_mode) != 0 || m_manager == nullptr)
        return m_localPaletteMode;
    return m_manager->GetUserPaletteMode();
}

int CPaletteControl::GetFirstVisibleGroup() const {
    return GetPaletteMode() != 0 ? m_firstVisibleUser : m_firstVisibleStandard;
}

void CPaletteControl::SetFirstVisibleGroup(int group) {
    (GetPaletteMode() != 0 ? m_firstVisibleUser : m_firstVisibleStandard) = group;
}

void CPaletteControl::GetUserPaletteLayout(int& rows, int& columns) {
    const int n = m_manager != nullptr ? m_manager->GetColorCount(true) : 0;
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    const int width = client.right - 58;
    int fit_columns = width / m_cellWidth;
    if (width % m_cellWidth > m_cellWidth / 2)
        ++fit_columns;
    const int height = client.bottom - 4;
    int fit_rows = height / m_cellHeight;
    if (height % m_cellHeight > m_cellHeight / 2)
        ++fit_rows;
    rows = 2;
    while (rows * fit_columns < n && rows < std::max(2, fit_rows))
        ++rows;
    columns = n / rows;
    if (rows * columns < n)
        ++columns;
    columns = std::max(1, columns);
}

int CPaletteControl::GetGroupCount() {
    if (m_manager == nullptr)
        return 0;
    return UsesNamedPalette() ? 1 : m_manager->GetGroupCount();
}

int CPaletteControl::GetGroupColumns() {
    if (m_manager == nullptr)
        return 0;
    if (!UsesNamedPalette())
        return m_manager->GetGroupColumns();
    int rows = 0, columns = 0;
    GetUserPaletteLayout(rows, columns);
    return columns;
}

int CPaletteControl::GetGroupRows() {
    if (m_manager == nullptr)
        return 0;
    if (!UsesNamedPalette())
        return m_manager->GetGroupRows();
    int rows = 0, columns = 0;
    GetUserPaletteLayout(rows, columns);
    return rows;
}

COLORREF CPaletteControl::GetColorAt(int index) {
    return m_manager != nullptr ? m_manager->GetColorAt(index, GetPaletteMode()) : empty_value;
}

int CPaletteControl::GetCellIndex(int group, int row, int column) {
    const int rows = GetGroupRows(), columns = GetGroupColumns();
    return group * rows * columns + row * columns + column;
}

COLORREF CPaletteControl::GetGreyCellColor(int cell) {
    const int n = 2 * GetGroupRows();
    if (cell <= 0)
        return no_color_value;
    if (cell >= n - 1)
        return 0x00FFFFFF;
    return CColorManager::GetGreyShade(cell - 1, n);
}

// ---- Geometry

CPaletteControl::Zones CPaletteControl::GetZones() {
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    const RECT d{client.left + 4, client.top + 2, client.right - 4, client.bottom - 2};
    const int rows = GetGroupRows();
    const int w = m_cellWidth;
    const int bottom = std::min(d.bottom, d.top + rows * m_cellHeight);
    const bool standard = !UsesNamedPalette();
    Zones z{};
    z.swatch = RECT{d.left, d.top, d.left + swatch_size, d.top + swatch_size};
    z.filler = RECT{d.left, d.top + 21, d.left + swatch_size, bottom};
    z.grey = RECT{d.left + 21, d.top, d.left + 21 + 2 * w, bottom};
    if (standard) {
        z.left_arrow = RECT{d.left + 2 * w + 24, d.top, d.left + 2 * w + 24 + arrow_width, bottom};
        z.right_arrow = RECT{d.right - arrow_width, d.top, d.right, bottom};
    }
    const int left = d.left + 2 * w + 27 + (standard ? arrow_width : 0);
    int right = d.right - 3 - (standard ? arrow_width : 0);
    right = std::min(right, left + GetGroupCount() * (GetGroupColumns() * w + 2) - 2);
    z.colors = RECT{left, d.top, right, bottom};
    return z;
}

SIZE CPaletteControl::GetNeededSize() {
    const int width =
        (m_cellWidth * GetGroupColumns() + 2) * GetGroupCount() + 56 + (UsesNamedPalette() ? 0 : 24);
    const int height = std::max(33, m_cellHeight * GetGroupRows() + 4);
    return SIZE{width, height};
}

int CPaletteControl::HitTest(POINT point, POINT* relative, RECT* zone) {
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    if (!::PtInRect(&client, point))
        return zone_outside;
    const Zones z = GetZones();
    const std::pair<int, const RECT*> order[] = {
        {zone_colors, &z.colors},           {zone_grey, &z.grey},
        {zone_swatch, &z.swatch},           {zone_left_arrow, &z.left_arrow},
        {zone_right_arrow, &z.right_arrow}, {zone_filler, &z.filler}};
    for (const auto& [kind, rect] : order) {
        if (::PtInRect(rect, point)) {
            if (relative != nullptr)
                *relative = POINT{point.x - rect->left, point.y - rect->top};
            if (zone != nullptr)
                *zone = *rect;
            return kind;
        }
    }
    return zone_none;
}

int CPaletteControl::ColorIndexAt(POINT p) {
    const int columns = GetGroupColumns();
    const int rows = GetGroupRows();
    const int group_width = columns * m_cellWidth + 2;
    if (group_width <= 0)
        return -1;
    (void)rows;
    const int group = GetFirstVisibleGroup() + p.x / group_width;
    const int column = (p.x % group_width) / m_cellWidth;
    const int row = p.y / m_cellHeight;
    return GetCellIndex(group, row, column);
}

int CPaletteControl::GreyCellAt(POINT p) {
    const int rows = GetGroupRows();
    return p.x < m_cellWidth ? p.y / m_cellHeight : 2 * rows - p.y / m_cellHeight - 1;
}

// ---- Picking

void CPaletteControl::AssignColor(COLORREF color, const std::string& destination,
                                  bool destination_takes_input, long sensor_id) {
    const std::string number = std::to_string(static_cast<unsigned long>(color));
    std::string statement;
    if (destination.empty()) {
        const std::string bound = SensorGetExpression(sensor_id);
        // No expression to write to: "= colour" alone would only be a script error.
        if (bound.empty())
            return;
        statement = bound + "= " + number;
    } else if (destination_takes_input) {
        statement = destination;
        Qvm_interpreter local;
        CVQSuperDoc* doc = GetDocument();
        Qvm_interpreter& vm = doc != nullptr ? *doc->GetBasicInterpreter() : local;
        vm.SetUserInputVal(kernel::script::Value::from_long(static_cast<std::int32_t>(color)));
    } else {
        statement = destination + "= " + number;
    }
    kernel::script::Value result;
    Evaluate(result, statement, 16);
}

void CPaletteControl::SetPrimaryColor(COLORREF color) {
    m_selectionKey = FindColorKey(color);
    if (IsDropDownMode()) {
        if (color != empty_value)
            m_primaryColor = color;
        EndDropDown(color == empty_value ? result_cancelled : result_accepted);
        return;
    }
    if (color == empty_value)
        return;
    m_primaryColor = color;
    AssignColor(color, m_primaryDest, UsesUserInput(), sensor_primary);
}

void CPaletteControl::SetSecondaryColor(COLORREF color) {
    if ((m_flags & flag_secondary_used) == 0 || color == empty_value)
        return;
    m_secondaryColor = color;
    AssignColor(color, m_secondaryDest, m_secondaryUsesUserInput, sensor_secondary);
}

COLORREF CPaletteControl::GetPrimaryValue() {
    if (m_primaryDest.empty())
        return m_primaryColor;
    return static_cast<COLORREF>(SensorGetValue(sensor_primary).ToLong());
}

COLORREF CPaletteControl::GetSecondaryValue() {
    if (m_secondaryDest.empty())
        return m_secondaryColor;
    return static_cast<COLORREF>(SensorGetValue(sensor_secondary).ToLong());
}

void CPaletteControl::ReadColorValue(const variant& value, unsigned near_bit, COLORREF& color) {
    const auto c = static_cast<COLORREF>(value.ToLong());
    TakeValueFlags(value);
    double distance = 200.0;
    if (!is_grey(c) && m_manager != nullptr) {
        WORD h = 0, v = 0, s = 0;
        RGB2HVS(GetRValue(c), GetGValue(c), GetBValue(c), &h, &v, &s);
        m_manager->EnsureColors(UsesNamedPalette());
        m_manager->FindNearestColor(h, v, s, UsesNamedPalette(), &distance);
    }
    m_flags = distance < 10.0 ? (m_flags | near_bit) : (m_flags & ~near_bit);
    color = c;
}

void CPaletteControl::ReadPrimaryValue() {
    ReadColorValue(SensorGetValue(sensor_primary), flag_primary_near, m_primaryColor);
}

void CPaletteControl::ReadSecondaryValue() {
    ReadColorValue(SensorGetValue(sensor_secondary), flag_secondary_near, m_secondaryColor);
}

void CPaletteControl::OnSensorChanged(long sensor_id) {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_nControlState == state_hidden)
        return;
    if (sensor_id == sensor_primary)
        ReadPrimaryValue();
    else
        ReadSecondaryValue();
    InvalidateSwatch();
}

void CPaletteControl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_nControlState == state_hidden)
        return;
    ReadPrimaryValue();
    ReadSecondaryValue();
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPaletteControl::OnStateChanged(int old_state) {
    if ((old_state == state_disabled) != (m_nControlState == state_disabled) && GetSafeHwnd() != nullptr) {
        const Zones z = GetZones();
        const RECT u = union_of(z.colors, z.grey);
        ::InvalidateRect(m_hWnd, &u, FALSE);
    }
}

void CPaletteControl::InvalidateSwatch() {
    if (GetSafeHwnd() == nullptr)
        return;
    const RECT r = GetZones().swatch;
    ::InvalidateRect(m_hWnd, &r, FALSE);
}

void CPaletteControl::OnClick(POINT point, bool primary) {
    POINT rel{};
    const int zone = HitTest(point, &rel);
    switch (zone) {
    case zone_grey: {
        const COLORREF c = GetGreyCellColor(GreyCellAt(rel));
        primary ? SetPrimaryColor(c) : SetSecondaryColor(c);
        InvalidateSwatch();
        break;
    }
    case zone_colors: {
        const COLORREF c = GetColorAt(ColorIndexAt(rel));
        primary ? SetPrimaryColor(c) : SetSecondaryColor(c);
        InvalidateSwatch();
        break;
    }
    case zone_left_arrow:
    case zone_right_arrow:
        if (primary) {
            m_flags |= zone == zone_left_arrow ? flag_left_pressed : flag_right_pressed;
            const Zones z = GetZones();
            m_pressedArrow = zone == zone_left_arrow ? z.left_arrow : z.right_arrow;
            ::InvalidateRect(m_hWnd, &m_pressedArrow, FALSE);
        }
        break;
    case zone_outside:
        if (IsDropDownMode())
            EndDropDown(result_cancelled);
        break;
    default:
        break;
    }
}

void CPaletteControl::OnArrowRelease(POINT point) {
    const int zone = HitTest(point);
    const Zones z = GetZones();
    const int groups = GetGroupCount();
    const int group_width = GetGroupColumns() * m_cellWidth + 2;
    bool moved_area = false;
    RECT arrow{};
    if (zone == zone_left_arrow && (m_flags & flag_left_pressed) != 0) {
        if (GetFirstVisibleGroup() > 0)
            SetFirstVisibleGroup(GetFirstVisibleGroup() - 1);
        moved_area = true;
        arrow = z.left_arrow;
    } else if (zone == zone_right_arrow && (m_flags & flag_right_pressed) != 0 && group_width > 0) {
        const int area = z.colors.right - z.colors.left;
        int visible = area / group_width;
        if (area - group_width + 4 >= 0)
            ++visible;
        const int first = GetFirstVisibleGroup();
        if (first < groups - visible && first < groups - 1)
            SetFirstVisibleGroup(first + 1);
        moved_area = true;
        arrow = z.right_arrow;
    }
    const bool was_pressed = (m_flags & (flag_left_pressed | flag_right_pressed)) != 0;
    m_flags &= ~unsigned{flag_left_pressed | flag_right_pressed};
    if (GetSafeHwnd() == nullptr)
        return;
    if (moved_area) {
        const RECT u = union_of(z.colors, arrow);
        ::InvalidateRect(m_hWnd, &u, FALSE);
    }
    if (was_pressed)
        ::InvalidateRect(m_hWnd, &m_pressedArrow, FALSE);
}

// ---- Selection keys

UINT CPaletteControl::FindColorKey(COLORREF color) {
    color &= ~key_grey;
    if (color == empty_value || (color > 0x00FFFFFF && color != no_color_value))
        return 0;
    if (color == no_color_value || is_grey(color))
        return GetGreyCellColor(GreyCellOf(color)) | key_grey;
    if (m_manager == nullptr || color == empty_value)
        return 0;
    WORD h = 0, v = 0, s = 0;
    RGB2HVS(GetRValue(color), GetGValue(color), GetBValue(color), &h, &v, &s);
    m_manager->EnsureColors(UsesNamedPalette());
    const int index = m_manager->FindNearestColor(h, v, s, UsesNamedPalette(), nullptr);
    return index >= 0 ? static_cast<UINT>(index + 1) : 0;
}

bool CPaletteControl::KeyToCell(UINT key, int& cell) {
    if ((key & key_grey) == 0) {
        cell = static_cast<int>(key) - 1;
        return false;
    }
    cell = GreyCellOf(key & ~key_grey);
    return true;
}

int CPaletteControl::GreyCellOf(COLORREF color) {
    const int n = 2 * GetGroupRows();
    if (color == no_color_value || n < 2)
        return 0;
    // The cell whose tone is nearest. The column's tones follow a curve, so a cell found from the
    // lightness by a straight scale would not be the cell the tone came from, and a key moved down
    // the column would jump.
    int best = 1, best_distance = std::numeric_limits<int>::max();
    for (int i = 1; i < n; ++i) {
        const int d =
            std::abs(static_cast<int>(GetRValue(GetGreyCellColor(i))) - static_cast<int>(GetRValue(color)));
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

COLORREF CPaletteControl::KeyToColor(UINT key) {
    if ((key & key_grey) != 0)
        return key & ~key_grey;
    return key == 0 ? empty_value : GetColorAt(static_cast<int>(key) - 1);
}

UINT CPaletteControl::MakeKey(int value, bool as_grey) {
    return as_grey ? (GetGreyCellColor(value) | key_grey) : static_cast<UINT>(value + 1);
}

RECT CPaletteControl::KeyRect(UINT key) {
    int cell = 0;
    const bool grey = KeyToCell(key, cell);
    const Zones z = GetZones();
    const int w = m_cellWidth, h = m_cellHeight;
    const int rows = GetGroupRows(), columns = GetGroupColumns();
    RECT r{};
    if (grey) {
        const int x = cell < rows ? 0 : w;
        const int y = cell < rows ? h * cell : h * (2 * rows - cell - 1);
        r = RECT{z.grey.left + x, z.grey.top + y, z.grey.left + x + w - 1, z.grey.top + y + h - 1};
    } else if (rows > 0 && columns > 0 && cell >= 0) {
        const int per_group = rows * columns;
        const int g = cell / per_group - GetFirstVisibleGroup();
        const int row = (cell % per_group) / columns;
        const int c = cell % columns;
        const int x = (g * columns + c) * w + g * 2;
        const int y = row * h;
        r = RECT{z.colors.left + x, z.colors.top + y, z.colors.left + x + w - 1, z.colors.top + y + h - 1};
    }
    ::InflateRect(&r, 4, 4);
    return r;
}

void CPaletteControl::MoveSelection(UINT old_key, UINT new_key) {
    if (GetSafeHwnd() == nullptr)
        return;
    const RECT u = union_of(KeyRect(old_key), KeyRect(new_key));
    ::InvalidateRect(m_hWnd, &u, FALSE);
}

void CPaletteControl::Accept() {
    const COLORREF c = KeyToColor(m_selectionKey);
    if (c == empty_value || !IsDropDownMode())
        return;
    m_primaryColor = c;
    EndDropDown(result_accepted);
}

bool CPaletteControl::OnPaletteKey(UINT vk, int repeat) {
    if (vk == VK_SPACE) {
        Accept();
        return true;
    }
    if (vk == VK_ESCAPE) {
        EndDropDown(result_cancelled);
        return true;
    }
    const int rows = GetGroupRows(), columns = GetGroupColumns(), groups = GetGroupCount();
    if (rows <= 0 || columns <= 0 || groups <= 0)
        return false;
    const int per_group = rows * columns;
    const UINT old_key = m_selectionKey == 0 ? 1 : m_selectionKey; // no selection: the first colour
    int cell = 0;
    const bool grey = KeyToCell(old_key, cell);
    const auto grey_key = [&](int i) { return MakeKey(i, true); };
    const auto colour_key = [&](int g, int r, int c) {
        return MakeKey(g * per_group + r * columns + c, false);
    };
    UINT key = old_key;
    if (grey) {
        const int row = cell < rows ? cell : 2 * rows - cell - 1;
        switch (vk) {
        case VK_HOME:
            key = grey_key(row);
            break;
        case VK_END:
            key = colour_key(groups - 1, row, columns - 1);
            break;
        case VK_LEFT:
            key = cell >= rows ? grey_key(row) : old_key;
            break;
        case VK_RIGHT:
            key = cell < rows ? grey_key(2 * rows - cell - 1) : colour_key(0, row, 0);
            break;
        case VK_UP:
            if (cell >= rows ? cell != 2 * rows - 1 : cell != 0)
                key = grey_key(cell >= rows ? cell + 1 : cell - 1);
            break;
        case VK_DOWN:
            if (cell < rows ? cell != rows - 1 : cell != rows)
                key = grey_key(cell < rows ? cell + 1 : cell - 1);
            break;
        default:
            return false;
        }
    } else {
        cell = std::clamp(cell, 0, groups * per_group - 1);
        const int g = cell / per_group, r = (cell % per_group) / columns, c = cell % columns;
        const int step = std::min(std::max(1, repeat), groups);
        switch (vk) {
        case VK_HOME:
            key = grey_key(r);
            break;
        case VK_END:
            key = colour_key(groups - 1, r, columns - 1);
            break;
        case VK_LEFT:
            if (g == 0 && c == 0)
                key = grey_key(2 * rows - r - 1);
            else if (c - step >= 0)
                key = colour_key(g, r, c - step);
            else
                key = g == 0 ? colour_key(0, r, 0) : colour_key(g - 1, r, std::max(0, c - step + columns));
            break;
        case VK_RIGHT:
            if (c + step <= columns - 1)
                key = colour_key(g, r, c + step);
            else
                key = g == groups - 1 ? colour_key(g, r, columns - 1)
                                      : colour_key(g + 1, r, std::min(columns - 1, c + step - columns));
            break;
        case VK_UP:
            key = r == 0 ? old_key : colour_key(g, r - 1, c);
            break;
        case VK_DOWN:
            key = r == rows - 1 ? old_key : colour_key(g, r + 1, c);
            break;
        default:
            return false;
        }
    }
    m_selectionKey = key;
    MoveSelection(old_key, key);
    if (grey && (vk == VK_UP || vk == VK_DOWN) && GetSafeHwnd() != nullptr) {
        const RECT column = GetZones().grey;
        ::InvalidateRect(m_hWnd, &column, TRUE);
    }
    return true;
}

BOOL CPaletteControl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd) {
        // Enter is always the palette's, even when it picks nothing.
        const COLORREF c = KeyToColor(m_selectionKey);
        if (c != empty_value && IsDropDownMode()) {
            m_primaryColor = c;
            EndDropDown(result_accepted);
        }
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// ---- Tool tips

RECT CPaletteControl::PrimarySwatchRect() {
    constexpr int q = swatch_size / 4;
    return RECT{q, q, 3 * q, 3 * q};
}

RECT CPaletteControl::SecondarySwatchRect() {
    constexpr int q = swatch_size / 4;
    return RECT{2 * q, 2 * q, 4 * q, 4 * q};
}

std::string CPaletteControl::GetToolTipText(POINT point, UINT* tool_id) {
    if (tool_id != nullptr)
        *tool_id = 0;
    if (m_manager == nullptr)
        return {};
    POINT rel{};
    const int zone = HitTest(point, &rel);
    const bool named = UsesNamedPalette();
    const auto name_of_key = [&](UINT key) {
        int index = 0;
        if (KeyToCell(key, index))
            return std::string();
        if (tool_id != nullptr)
            *tool_id = key;
        return m_manager->GetColorName(index, named);
    };
    if (zone == zone_swatch) {
        const RECT primary = PrimarySwatchRect(), secondary = SecondarySwatchRect();
        if (::PtInRect(&primary, point) && (m_flags & flag_primary_near) != 0)
            return name_of_key(FindColorKey(m_primaryColor));
        if (::PtInRect(&secondary, point) && (m_flags & flag_secondary_near) != 0)
            return name_of_key(FindColorKey(m_secondaryColor));
        return {};
    }
    if (zone == zone_colors) {
        const int index = ColorIndexAt(rel);
        if (index < 0)
            return {};
        if (tool_id != nullptr)
            *tool_id = static_cast<UINT>(index + 1);
        return m_manager->GetColorName(index, named);
    }
    return {};
}

INT_PTR CPaletteControl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    auto* self = const_cast<CPaletteControl*>(this);
    UINT id = 0;
    const std::string text = self->GetToolTipText(POINT{point.x, point.y}, &id);
    // A tip that another palette placed goes before this one places its own.
    if (HWND tip = mfc::detail::current_tooltip().tip; tip != nullptr && g_lastTipWindow != nullptr &&
                                                       g_lastTipWindow != m_hWnd &&
                                                       ::IsWindow(g_lastTipWindow)) {
        const mfc::detail::tooltip_state last = mfc::detail::current_tooltip();
        TOOLINFOA old{};
        old.cbSize = sizeof old;
        old.hwnd = last.tool_hwnd;
        old.uId = last.tool_id;
        ::SendMessageA(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&old));
    }
    g_lastTipWindow = m_hWnd;
    const std::size_t length = std::min(text.size(), tip_text_size);
    text.copy(g_tipText, length);
    g_tipText[length] = '\0';
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->rect = client;
        pTI->uId = id;
        pTI->uFlags |= palette_tool_flag;
        pTI->hinst = AfxGetResourceHandle();
        pTI->lpszText = g_tipText;
    }
    if (::PtInRect(&client, POINT{point.x, point.y}) && id != 0 && !text.empty())
        return static_cast<INT_PTR>(id);
    if (pTI != nullptr)
        pTI->lpszText = nullptr;
    return -1;
}

// ---- Painting

void CPaletteControl::DrawCell(HDC dc, COLORREF color, RECT r, bool swatch) {
    const win32::Saved_dc saved(dc);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const bool enabled =
        GetSafeHwnd() != nullptr && ::IsWindowEnabled(m_hWnd) && m_nControlState != state_disabled;
    if (color == empty_value) {
        controls::fill(dc, RECT{r.left, r.top, r.right + 1, r.bottom + 1}, face);
        ::FrameRect(dc, &r, win32::Brush{::CreateSolidBrush(shadow)}.get());
        return;
    }
    if (color == no_color_value && enabled) {
        if (!swatch)
            controls::fill(dc, RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, face);
        ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        const int L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
        const int d = 3 * std::min(r.right - r.left, r.bottom - r.top) / 10;
        const POINT page[] = {{R, T + d}, {R, B},     {L, B},         {L, T},
                              {R - d, T}, {R, T + d}, {R - d, T + d}, {R - d, T}};
        ::Polyline(dc, page, 8);
    } else {
        const COLORREF shown = (!swatch && !enabled) || color == no_color_value ? shadow : color;
        controls::fill(dc, r, shown);
    }
    const win32::Pen face_pen{::CreatePen(PS_SOLID, 1, face)};
    const win32::Selection pen(dc, face_pen.get());
    ::MoveToEx(dc, r.left, r.bottom, nullptr);
    ::LineTo(dc, r.right, r.bottom);
    ::LineTo(dc, r.right, r.top - 1);
}

void CPaletteControl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_manager != nullptr) {
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        const Zones z = GetZones();
        const int w = m_cellWidth, h = m_cellHeight;
        const int rows = GetGroupRows(), columns = GetGroupColumns(), groups = GetGroupCount();
        const bool enabled = ::IsWindowEnabled(m_hWnd) && m_nControlState != state_disabled;
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        int saved = ::SaveDC(dc);
        for (const RECT* r : {&z.swatch, &z.filler, &z.colors, &z.grey, &z.left_arrow, &z.right_arrow})
            ::ExcludeClipRect(dc, r->left, r->top, r->right, r->bottom);
        controls::fill(dc, client, face);
        ::RestoreDC(dc, saved);

        if (!::IsRectEmpty(&z.left_arrow)) {
            RECT a = z.left_arrow;
            ::DrawFrameControl(dc, &a, DFC_SCROLL, arrow_left_state);
            DrawFrame(dc, z.left_arrow,
                      (m_flags & flag_left_pressed) != 0 ? arrow_frame_pressed : arrow_frame, 0xFFFFFFFF);
            RECT b = z.right_arrow;
            ::DrawFrameControl(dc, &b, DFC_SCROLL, arrow_right_state);
            DrawFrame(dc, z.right_arrow,
                      (m_flags & flag_right_pressed) != 0 ? arrow_frame_pressed : arrow_frame, 0xFFFFFFFF);
        }

        saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, z.grey.left, z.grey.top, z.grey.right, z.grey.bottom);
        for (int i = 0; i < 2 * rows; ++i) {
            const int x = i < rows ? 0 : w;
            const int y = i < rows ? h * i : h * (2 * rows - i - 1);
            DrawCell(dc, GetGreyCellColor(i),
                     RECT{z.grey.left + x, z.grey.top + y, z.grey.left + x + w - 1, z.grey.top + y + h - 1},
                     false);
        }
        ::RestoreDC(dc, saved);
        controls::fill(dc, z.filler, face);

        saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, z.colors.left, z.colors.top, z.colors.right, z.colors.bottom);
        const int first = GetFirstVisibleGroup();
        int x_end = z.colors.left;
        for (int g = first; g < groups; ++g) {
            const int gx = z.colors.left + (g - first) * (columns * w + 2);
            if (gx >= z.colors.right)
                break;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const int x = gx + c * w, y = z.colors.top + r * h;
                    DrawCell(dc, GetColorAt(g * rows * columns + r * columns + c),
                             RECT{x, y, x + w - 1, y + h - 1}, false);
                }
            controls::fill(
                dc, RECT{gx + columns * w, z.colors.top, gx + columns * w + 2, z.colors.top + rows * h},
                face);
            x_end = gx + columns * w + 2;
        }
        if (x_end < z.colors.right)
            controls::fill(dc, RECT{x_end, z.colors.top, z.colors.right, z.colors.bottom}, face);
        ::RestoreDC(dc, saved);

        controls::fill(dc, z.swatch, face);
        const RECT secondary = SecondarySwatchRect();
        const RECT primary = PrimarySwatchRect();
        const bool secondary_shown = (m_flags & flag_secondary_used) != 0 && enabled;
        const bool primary_shown = (m_flags & flag_primary_used) != 0 && enabled;
        DrawCell(dc, secondary_shown ? GetSecondaryValue() : face, secondary, true);
        DrawCell(dc, primary_shown ? GetPrimaryValue() : face, primary, true);

        if (IsDropDownMode() && m_selectionKey != 0) {
            const RECT r = KeyRect(m_selectionKey);
            const COLORREF c = KeyToColor(m_selectionKey);
            if (c == no_color_value || c == empty_value) {
                DrawFrame(dc, r, highlight_frame, face);
                RECT inner = r;
                ::InflateRect(&inner, -2, -2);
                DrawCell(dc, c, inner, false);
            } else {
                DrawFrame(dc, r, highlight_frame, c);
            }
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// ---- Messages

LRESULT CPaletteControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnClick(point, message == WM_LBUTTONDOWN);
        return r;
    }
    case WM_LBUTTONUP: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnArrowRelease(point);
        return r;
    }
    case WM_KEYDOWN: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        OnPaletteKey(static_cast<UINT>(wParam), std::max(1, static_cast<int>(LOWORD(lParam))));
        return r;
    }
    case WM_GETDLGCODE:
        if (IsDropDownMode())
            return 0x1000085;
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
        return 0;
    case WM_KILLFOCUS: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the window taking the focus
        RememberMainViewFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    case WM_TIMER:
        return wParam == 2351 ? CWnd::WindowProc(message, wParam, lParam) : 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
