#include "entity_grids/entity_cells.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CSuperLine.h"

#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"

#include "vqcore/lex_auto.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/cell_binding.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
#include "vqcore/string_collate.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using CVQTreeIconOb = CVQTreeGridItem::CVQTreeIconOb;

using CPatternObject = CEntityListGridItem::CPatternObject;

using CCommonLine = CEntityListGridItem::CCommonLine;

using vqgrid::fill;
using vqgrid::grid_window;

namespace {

bool point_in(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool alt_down() {
    return (::GetKeyState(VK_MENU) & 0x8000) != 0;
}

// Case folding through the program's one routine, so non-ASCII letters fold as everywhere else.
std::string lower(const std::string& s) {
    return vq_string_to_lower(vq_string(s)).str();
}

// How a value shows in a cell: items by their display text.
std::string value_text(const variant& v) {
    if (v.IsEmpty())
        return {};
    if (v.GetType() == variant::vt_item) {
        qItem* item = v.GetItem();
        return item ? item->GetDisplayText().str() : std::string();
    }
    return v.ToString().str();
}

bool same_value(const variant& a, const variant& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a.GetType() == variant::vt_item || b.GetType() == variant::vt_item)
        return a.GetType() == b.GetType() && a.GetItem() == b.GetItem();
    return value_text(a) == value_text(b);
}

} // namespace

// ---- Entity_cell_binding

Entity_cell_binding::~Entity_cell_binding() = default;

void Entity_cell_binding::SetExpressions(const std::string& value, const std::string& destination) {
    m_value = value;
    m_dest = destination.empty() ? vqgrid::default_destination(value) : destination;
}

void Entity_cell_binding::SetValueExpression(const std::string& value) {
    const bool defaulted = m_dest.empty() || m_dest == vqgrid::default_destination(m_value);
    m_value = value;
    if (defaulted)
        m_dest = vqgrid::default_destination(value);
}

variant Entity_cell_binding::ReadValue(qItem* row) {
    if (row == nullptr || m_value.empty())
        return variant();
    // A read error is kept beside a refused write's, which only the next write clears.
    std::string error;
    variant v = vqgrid::evaluate_on(row, m_value, &error);
    if (!error.empty())
        m_error = error;
    return v;
}

bool Entity_cell_binding::ReadStateLocked(qItem* row) {
    if (row == nullptr || m_state.empty())
        return false;
    std::string error;
    const variant state = vqgrid::evaluate_on(row, m_state, &error);
    return error.empty() && !state.IsEmpty() && state.ToLong() != 0;
}

bool Entity_cell_binding::WriteValue(qItem* row, const variant& input) {
    m_error.clear();
    if (row == nullptr) {
        m_error = "the cell shows no item";
        return false;
    }
    // The destination, else the value expression, by the user-input rule: a text that only names a
    // target is assigned UserInput, one that uses UserInput or ends in a call runs as written.
    std::string statement = m_dest.empty() ? m_value : m_dest;
    rewrite_userinput_keyword(statement);
    if (statement.empty()) {
        m_error = "the cell has no destination";
        return false;
    }
    return vqgrid::write_with_user_input(row, statement, input, &m_error);
}

// ---- Value objects

namespace {
// The whole-number kinds a line or pattern value comes as: the integer (3) and the two kinds (4, 5)
// whose conversion to a whole number gives 0.
constexpr std::uint32_t value_type_integer = 3;
constexpr std::uint32_t value_type_zero_4 = 4;
constexpr std::uint32_t value_type_zero_5 = 5;

std::uint32_t value_type_code(const variant& value) noexcept {
    return (value.GetType() & variant::type_mask) >> 16;
}

bool is_whole_number_kind(const variant& value) noexcept {
    const std::uint32_t code = value_type_code(value);
    return code == value_type_integer || code == value_type_zero_4 || code == value_type_zero_5;
}

// The whole number a value of those kinds converts to: an integer gives its number, the others and a
// value counted as none give 0.
long whole_number_of(const variant& value) noexcept {
    if (value.IsFlagOn(variant::flag_invalid) || value_type_code(value) != value_type_integer)
        return 0;
    return value.GetLong();
}
} // namespace

CCommonLine::CCommonLine(CVQGridItem* parent, int x, int y, int, int cx, int cy)
    : CVQGraphObject(parent, x, y, 0, cx, cy) {}

std::unique_ptr<CVQGraphObject> CCommonLine::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CCommonLine(*this));
}

void CCommonLine::SetDataValue(const variant& value) {
    CVQGraphObject::SetDataValue(value);
    if (is_whole_number_kind(value) || (value.IsFlagOn(variant::flag_invalid) && !value.IsEmpty())) {
        m_nStyle = static_cast<unsigned>(whole_number_of(value));
        m_bNone = false;
    } else {
        m_nStyle = 0;
        m_bNone = true;
    }
}

void CCommonLine::Draw(CDC* pDC, const RECT& cell) {
    if (pDC == nullptr || !IsVisible())
        return;
    HDC hdc = pDC->GetSafeHdc();
    const RECT r = GetRectIn(cell);
    const COLORREF oldBack = ::SetBkColor(hdc, GetFontBackColor());
    if (m_bNone) {
        RECT t = r;
        ::InflateRect(&t, -2, -2);
        const COLORREF oldText = ::SetTextColor(hdc, RGB(0, 0, 0));
        ::DrawText(hdc, "<none>", 6, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SetTextColor(hdc, oldText);
        ::SetBkColor(hdc, oldBack);
        return;
    }
    CGDIState state;
    // A number that is no pen style (a value typed by the user) draws solid rather than not at all.
    gdi.SetPen(hdc, m_nStyle <= PS_INSIDEFRAME ? static_cast<int>(m_nStyle) : PS_SOLID, 1, GetFontColor(),
               &state);
    const int x = GetXPos() + static_cast<int>(cell.left);
    const int y = GetYPos() + static_cast<int>(cell.top) + GetYSize() / 2;
    ::MoveToEx(hdc, x, y, nullptr);
    ::LineTo(hdc, x + GetXSize(), y);
    state.Restore();
    ::SetBkColor(hdc, oldBack);
}

CPatternObject::CPatternObject(CVQGridItem* parent, int x, int y, int, int cx, int cy)
    : CVQGraphObject(parent, x, y, 0, cx, cy) {}

std::unique_ptr<CVQGraphObject> CPatternObject::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CPatternObject(*this));
}

void CPatternObject::SetPattern(int pattern) {
    if (pattern == 0)
        m_bNone = true;
    else
        m_nPattern = pattern;
}

void CPatternObject::SetDataValue(const variant& value) {
    CVQGraphObject::SetDataValue(value);
    if (is_whole_number_kind(value) || (value.IsFlagOn(variant::flag_invalid) && !value.IsEmpty())) {
        m_bNone = false;
        const long n = whole_number_of(value);
        // Only the six hatches exist: another number would make a brush of no style, so it shows none.
        m_nPattern = n >= 1 && n <= 6 ? static_cast<int>(n) : 0;
        if (m_nPattern == 0)
            m_bNone = true;
    } else {
        m_nPattern = 0;
        m_bNone = true;
    }
}

void CPatternObject::Draw(CDC* pDC, const RECT& cell) {
    if (pDC == nullptr || !IsVisible())
        return;
    HDC hdc = pDC->GetSafeHdc();
    RECT r = GetRectIn(cell);
    r.left += 1;
    r.top += 1;
    r.right -= 2;
    r.bottom -= 2;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (m_bNone) {
        fill(hdc, r, GetFontBackColor());
        return;
    }
    const COLORREF oldBack = ::SetBkColor(hdc, GetFontBackColor());
    ::FillRect(hdc, &r, win32::Brush{::CreateHatchBrush(m_nPattern - 1, GetFontColor())}.get());
    ::SetBkColor(hdc, oldBack);
}

// ---- CListGridItem

CListGridItem::CListGridItem(CWnd* grid, const RECT& rect, const std::string& text)
    : CVQTextGridItem(grid, rect, text), m_button(this) {}

CListGridItem::~CListGridItem() {
    m_dropDown.Close();
}

void CListGridItem::EnableChoice(bool on) {
    m_bChoice = on;
    if (!on)
        CloseDropDown();
}

void CListGridItem::SetComboSize(long width, long height) noexcept {
    m_nComboWidth = width;
    m_nComboHeight = height;
}

RECT CListGridItem::GetButtonRect() const {
    const RECT& r = GetRect();
    const int w = std::min<int>(16, r.right - r.left);
    return RECT{r.right - 1 - w, r.top + 1, r.right - 1, r.bottom - 1};
}

RECT CListGridItem::GetTextRect() const {
    RECT r = CVQTextGridItem::GetTextRect();
    if (OffersChoice() && HasFocus())
        r.right = GetButtonRect().left;
    return r;
}

void CListGridItem::Draw(CDC* pDC) {
    CVQTextGridItem::Draw(pDC);
    // The button shows on the focused cell only, as a combo box's does when it is active.
    if (OffersChoice() && HasFocus() && !IsDisabled()) {
        m_button.SetDroppedDown(IsDroppedDown());
        m_button.FitToCell(RECT{0, 0, GetButtonRect().right - GetButtonRect().left,
                                GetButtonRect().bottom - GetButtonRect().top});
        m_button.Draw(pDC, GetButtonRect());
    }
}

std::vector<Cell_drop_down::Entry> CListGridItem::GetChoiceEntries(int& current) {
    current = -1;
    return {};
}

void CListGridItem::OnChoice(int) {}

namespace {
List_drop_down_opener list_opener = nullptr;
} // namespace

void set_list_drop_down_opener(List_drop_down_opener opener) {
    list_opener = opener;
}

bool CListGridItem::OpenDropDown() {
    // A reference cell offers its choice without taking typed text: the choice decides, not editing.
    if (!OffersChoice() || IsDisabled() || IsLocked() || m_bToolOpen)
        return false;
    int current = -1;
    std::vector<Cell_drop_down::Entry> entries = GetChoiceEntries(current);
    const bool swatches = std::any_of(entries.begin(), entries.end(), [](const Cell_drop_down::Entry& e) {
        return e.swatch != Cell_drop_down::none_colour;
    });
    if (list_opener != nullptr && !swatches) {
        m_bToolOpen = true;
        m_button.SetDroppedDown(true);
        InvalidateItem();
        int chosen = -1;
        const bool accepted = list_opener(*this, entries, current, chosen);
        m_bToolOpen = false;
        m_button.SetDroppedDown(false);
        InvalidateItem();
        if (accepted && chosen >= 0 && chosen < static_cast<int>(entries.size()))
            OnChoice(chosen);
        return true;
    }
    RECT cell = GetRect();
    if (m_nComboWidth > 0)
        cell.right = cell.left + m_nComboWidth;
    const bool open = m_dropDown.Open(grid_window(*this), cell, std::move(entries), current,
                                      [this](int index) { OnChoice(index); });
    InvalidateItem();
    return open;
}

void CListGridItem::CloseDropDown() {
    m_dropDown.Close();
}

void CListGridItem::SetFocus(bool on) {
    if (!on)
        CloseDropDown();
    CVQTextGridItem::SetFocus(on);
}

bool CListGridItem::OnKeyDown(unsigned key, unsigned flags) {
    if (m_dropDown.IsOpen())
        return m_dropDown.OnKeyDown(key) || true;
    if (key == VK_F4 || (key == VK_DOWN && alt_down()))
        return OpenDropDown();
    return CVQTextGridItem::OnKeyDown(key, flags);
}

bool CListGridItem::OnLButtonDown(unsigned, POINT point) {
    if (OffersChoice() && point_in(GetButtonRect(), point)) {
        if (m_dropDown.IsOpen())
            CloseDropDown();
        else
            OpenDropDown();
        return true;
    }
    return false;
}

// ---- CFitListGridItem

CFitListGridItem::CFitListGridItem(CWnd* grid, const RECT& rect, const std::string& text)
    : CListGridItem(grid, rect, text) {
    SetEditable(true);
}

void CFitListGridItem::SetAllowNone(bool allow, bool) {
    m_bAllowNone = allow;
}

std::vector<variant> CFitListGridItem::GetChoices() {
    std::vector<variant> choices;
    if (m_bAllowNone)
        choices.emplace_back();
    std::string error;
    qItem* source = m_pChoiceSource ? m_pChoiceSource.get() : GetRowItem();
    for (variant& v : vqgrid::evaluate_list(source, m_collection, &error))
        choices.push_back(std::move(v));
    if (!error.empty())
        m_error = error;
    return choices;
}

std::vector<Cell_drop_down::Entry> CFitListGridItem::GetChoiceEntries(int& current) {
    m_choices = GetChoices();
    std::vector<Cell_drop_down::Entry> entries;
    current = -1;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        entries.push_back(
            Cell_drop_down::Entry{m_choices[i].IsEmpty() ? "<none>" : value_text(m_choices[i])});
        if (current < 0 && same_value(m_choices[i], m_current))
            current = static_cast<int>(i);
    }
    return entries;
}

qItem* CFitListGridItem::GetChoiceItem(int index) const {
    if (index < 0 || index >= static_cast<int>(m_choices.size()))
        return nullptr;
    const variant& choice = m_choices[static_cast<std::size_t>(index)];
    return choice.GetType() == variant::vt_item ? choice.GetItem() : nullptr;
}

void CFitListGridItem::SetChoiceSource(qItem* item) {
    m_pChoiceSource = item;
}

bool CFitListGridItem::Choose(int index) {
    if (m_choices.empty())
        m_choices = GetChoices();
    if (index < 0 || index >= static_cast<int>(m_choices.size()))
        return false;
    const variant chosen = m_choices[index];
    qItem* row = GetRowItem();
    if (!WriteValue(row, chosen))
        return false;
    if (!m_selectAction.empty())
        vqgrid::write_with_user_input(row, m_selectAction, chosen, &m_error);
    Update();
    InvalidateItem();
    return true;
}

void CFitListGridItem::OnChoice(int index) {
    // A refused choice says why (a link that would close a loop, say); the cell keeps its value.
    if (!Choose(index) && !m_error.empty() && informer != nullptr)
        informer->MessageBoxA(m_error.c_str(), MB_OK | MB_ICONWARNING);
}

bool CFitListGridItem::CommitText(const std::string& text) {
    const std::vector<variant> choices = GetChoices();
    const std::string wanted = lower(text);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string shown = choices[i].IsEmpty() ? std::string() : value_text(choices[i]);
        if (lower(shown) == wanted) {
            m_choices = choices;
            return Choose(static_cast<int>(i));
        }
    }
    // Without a collection the cell is a plain value cell.
    if (m_collection.empty()) {
        if (!WriteValue(GetRowItem(), variant(text.c_str())))
            return false;
        Update();
        return true;
    }
    m_error = "\"" + text + "\" is none of the choices";
    return false;
}

void CFitListGridItem::Update() {
    qItem* row = GetRowItem();
    m_current = ReadValue(row);
    m_bStateLocked = ReadStateLocked(row);
    m_text.SetText(vqgrid::format_value(m_current, GetFormatStr()));
    m_choices.clear();
}

// ---- CEntityListGridItem

CEntityListGridItem::CEntityListGridItem(void*, CWnd* grid, long id, const RECT& rect,
                                         const std::string& text)
    : CFitListGridItem(grid, rect, text), m_nId(id) {}

void CEntityListGridItem::SetDataExpression(const std::string& text) {
    SetValueExpression(text);
    const std::string dest = vqgrid::default_destination(text);
    m_choicePath.clear();
    if (!dest.empty()) {
        std::string path = dest.substr(0, dest.size() - std::string(" = UserInput").size());
        if (path.rfind("self.", 0) == 0)
            path.erase(0, 5);
        m_choicePath = path;
    }
}

void CEntityListGridItem::SetAllowNone(long value, bool on) {
    const bool allow = on && value != 0;
    m_nOptions = allow ? (m_nOptions | option_allow_none) : (m_nOptions & ~option_allow_none);
    CFitListGridItem::SetAllowNone(allow);
}

void CEntityListGridItem::UpdateOptions() {
    const auto bit = [this](long option, bool on) {
        m_nOptions = on ? (m_nOptions | option) : (m_nOptions & ~option);
    };
    bit(option_allow_none, m_bAllowNone);
    bit(option_choice, !m_collection.empty());
    bit(option_new_data, !m_newDataAction.empty());
    bit(option_type_filter, !m_typeAccepted.empty());
    if (!m_bSpecial)
        EnableChoice(!m_collection.empty() || !m_newDataAction.empty());
}

std::vector<variant> CEntityListGridItem::GetChoices() {
    std::vector<variant> choices = CFitListGridItem::GetChoices();
    if (m_typeAccepted.empty())
        return choices;
    std::erase_if(choices, [this](const variant& v) {
        if (v.IsEmpty())
            return false;
        const qItem* item = v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
        const qType* type = item != nullptr ? item->get_type() : nullptr;
        return type == nullptr || type->GetName() != m_typeAccepted;
    });
    return choices;
}

bool CEntityListGridItem::ChooseNewElement() {
    qItem* row = GetRowItem();
    std::string error;
    const variant made = vqgrid::evaluate_on(row, m_newDataAction, &error);
    if (!error.empty()) {
        m_error = error;
        return false;
    }
    if (made.GetType() != variant::vt_item || made.GetItem() == nullptr) {
        m_error = "il codice del nuovo elemento non ha dato un elemento";
        return false;
    }
    m_choices = GetChoices();
    m_choices.push_back(made);
    return Choose(static_cast<int>(m_choices.size()) - 1);
}

void CEntityListGridItem::OnChoice(int index) {
    if (!m_newDataAction.empty() && !m_bSpecial && index == static_cast<int>(m_choices.size())) {
        if (!ChooseNewElement() && !m_error.empty() && informer != nullptr)
            informer->MessageBoxA(m_error.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    CFitListGridItem::OnChoice(index);
}

void CEntityListGridItem::SetDisplayType(int type) {
    m_nDisplayType = type;
    if (type == 12)
        m_valueObject = std::make_unique<CCommonLine>(this, 0, 0, 0, 20, 16);
    else if (type == 8)
        m_valueObject = std::make_unique<CPatternObject>(this, 0, 0, 0, 20, 16);
    else if (type == 5 || type == 9 || type == 20) {
        auto line = std::make_unique<CSuperLine>(this, 0, 0, 0, 20, 16, type == 9 ? 0 : 1);
        line->SetTextMode(type == 20);
        m_valueObject = std::move(line);
    } else
        m_valueObject.reset();
}

void CEntityListGridItem::SetSpecialCell(bool on) {
    m_bSpecial = on;
    EnableChoice(!on);
}

bool CEntityListGridItem::OnKeyDown(unsigned key, unsigned flags) {
    if (m_bSpecial && (key == VK_F2 || key == VK_RETURN)) {
        const std::string expression = GetValueExpression();
        return BeginEdit(&expression);
    }
    return CFitListGridItem::OnKeyDown(key, flags);
}

bool CEntityListGridItem::OnLButtonDblClk(unsigned flags, POINT point) {
    if (m_bSpecial) {
        const std::string expression = GetValueExpression();
        return BeginEdit(&expression);
    }
    return CFitListGridItem::OnLButtonDblClk(flags, point);
}

bool CEntityListGridItem::CommitText(const std::string& text) {
    if (!m_bSpecial)
        return CFitListGridItem::CommitText(text);
    SetDataExpression(text);
    Update();
    InvalidateItem();
    if (auto* grid = dynamic_cast<CVQGrid*>(GetGrid()))
        if (auto* factory = dynamic_cast<CEntityItemFactory*>(grid->GetFactory()))
            factory->SetHeaderCellText(this, text, m_nItemMode);
    return true;
}

std::vector<Cell_drop_down::Entry> CEntityListGridItem::GetChoiceEntries(int& current) {
    std::vector<Cell_drop_down::Entry> entries = CFitListGridItem::GetChoiceEntries(current);
    if (m_bSpecial)
        return entries;
    if (current < 0 && !m_focusItem.empty()) {
        std::string error;
        const variant focus = vqgrid::evaluate_on(GetRowItem(), m_focusItem, &error);
        for (std::size_t i = 0; error.empty() && i < m_choices.size(); ++i)
            if (!m_choices[i].IsEmpty() && same_value(m_choices[i], focus)) {
                current = static_cast<int>(i);
                break;
            }
    }
    const auto with_new_entry = [this](std::vector<Cell_drop_down::Entry> list) {
        if (!m_newDataAction.empty())
            list.push_back(Cell_drop_down::Entry{"<nuovo elemento>"});
        return list;
    };
    if (m_comboColumns.empty())
        return with_new_entry(std::move(entries));
    std::vector<std::string> expressions;
    std::size_t from = 0;
    while (from <= m_comboColumns.size()) {
        std::size_t end = m_comboColumns.find(';', from);
        if (end == std::string::npos)
            end = m_comboColumns.size();
        std::string part = m_comboColumns.substr(from, end - from);
        from = end + 1;
        const auto trim = [](std::string& t) {
            const std::size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
            t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        trim(part);
        if (part.compare(0, 4, "key:") == 0) {
            part = part.substr(4);
            trim(part);
        }
        if (part.empty())
            continue;
        const bool plain = std::all_of(part.begin(), part.end(),
                                       [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
        expressions.push_back(plain ? "self." + part : part);
    }
    for (std::size_t i = 0; i < entries.size() && i < m_choices.size(); ++i) {
        qItem* item = m_choices[i].GetType() == variant::vt_item ? m_choices[i].GetItem() : nullptr;
        if (item == nullptr) {
            entries[i].columns = {entries[i].text};
            continue;
        }
        for (const std::string& e : expressions) {
            std::string error;
            const variant v = vqgrid::evaluate_on(item, e, &error);
            entries[i].columns.push_back(error.empty() ? value_text(v) : std::string());
        }
    }
    return with_new_entry(std::move(entries));
}

void CEntityListGridItem::Update() {
    CFitListGridItem::Update();
    // The main column: what the cell shows of the element it holds.
    if (!m_mainColumn.empty() && !m_bSpecial && m_current.GetType() == variant::vt_item &&
        m_current.GetItem() != nullptr) {
        const bool plain = std::all_of(m_mainColumn.begin(), m_mainColumn.end(),
                                       [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
        std::string error;
        const variant shown =
            vqgrid::evaluate_on(m_current.GetItem(), plain ? "self." + m_mainColumn : m_mainColumn, &error);
        if (error.empty())
            m_text.SetText(value_text(shown));
    }
    if (m_valueObject)
        m_valueObject->SetDataValue(m_current);
}

void CEntityListGridItem::Draw(CDC* pDC) {
    if (!m_valueObject) {
        CFitListGridItem::Draw(pDC);
        return;
    }
    // The value shows as its object, the text stays out of the way.
    const std::string text = m_text.GetText();
    m_text.SetText({});
    CFitListGridItem::Draw(pDC);
    m_text.SetText(text);
    const RECT& cell = GetRect();
    RECT area = GetTextRect();
    m_valueObject->SetPosition(area.left - cell.left + 2, 1);
    m_valueObject->SetSize(std::max<int>(4, area.right - area.left - 4),
                           std::max<int>(4, cell.bottom - cell.top - 2));
    // The object draws in the cell's colours.
    const COLORREF back = GetFillColor();
    m_valueObject->SetFontColor(m_text.GetFontColor() & 0xFFFFFF);
    m_valueObject->SetFontBackColor(back == transparent ? ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF
                                                        : back & 0xFFFFFF);
    m_valueObject->Draw(pDC, cell);
}

// ---- CEntityCheckGridItem

CEntityCheckGridItem::CEntityCheckGridItem(void*) : CVQColorGridItem(nullptr, RECT{}) {
    SetEditable(true);
}

void CEntityCheckGridItem::Update() {
    qItem* row = GetRowItem();
    const variant v = ReadValue(row);
    m_bChecked = !v.IsEmpty() && v.ToLong() != 0;
    m_bStateLocked = ReadStateLocked(row);
}

RECT CEntityCheckGridItem::GetBoxRect() const {
    const RECT& r = GetRect();
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    return RECT{cx - 6, cy - 6, cx + 7, cy + 7};
}

void CEntityCheckGridItem::Draw(CDC* pDC) {
    CVQColorGridItem::Draw(pDC);
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    RECT box = GetBoxRect();
    fill(hdc, box, ::GetSysColor(IsDisabled() ? COLOR_BTNFACE : COLOR_WINDOW) & 0xFFFFFF);
    win32::frame_solid(hdc, box, ::GetSysColor(COLOR_BTNSHADOW));
    if (!m_bChecked)
        return;
    const COLORREF ink = IsDisabled() ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_WINDOWTEXT);
    const win32::Pen tick{::CreatePen(PS_SOLID, 2, ink & 0xFFFFFF)};
    const win32::Selection pen(hdc, tick.get());
    ::MoveToEx(hdc, box.left + 3, box.top + 6, nullptr);
    ::LineTo(hdc, box.left + 5, box.top + 9);
    ::LineTo(hdc, box.left + 10, box.top + 3);
}

bool CEntityCheckGridItem::Write(bool checked) {
    if (!IsEditable() || IsDisabled())
        return false;
    if (!WriteValue(GetRowItem(), variant(checked)))
        return false;
    Update();
    InvalidateItem();
    return true;
}

bool CEntityCheckGridItem::Toggle() {
    return Write(!m_bChecked);
}

bool CEntityCheckGridItem::OnKeyDown(unsigned key, unsigned) {
    if (key == VK_SPACE) {
        Toggle();
        return true;
    }
    return false;
}

bool CEntityCheckGridItem::OnLButtonDown(unsigned, POINT point) {
    if (!point_in(GetBoxRect(), point))
        return false;
    Toggle();
    return true;
}

bool CEntityCheckGridItem::SetItemText(const std::string& text) {
    const std::string t = lower(text);
    if (t == "1" || t == "true" || t == "yes")
        return Write(true);
    if (t == "0" || t == "false" || t == "no")
        return Write(false);
    m_error = "\"" + text + "\" is no check state";
    return false;
}

// ---- CDateGridItem

CDateGridItem::CDateGridItem(CWnd* grid, const RECT& rect, const std::string& text)
    : CVQTextGridItem(grid, rect, text), m_button(this) {}

std::string CDateGridItem::FormatDate(const vq_date& date) {
    if (date.IsNull())
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.GetDay(), date.GetMonth() + 1, date.GetYear());
    return buf;
}

bool CDateGridItem::ParseDate(const std::string& text, vq_date& out) {
    int a = 0;
    int b = 0;
    int c = 0;
    char tail = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    if (std::sscanf(text.c_str(), " %d-%d-%d %c", &a, &b, &c, &tail) == 3) {
        year = a;
        month = b;
        day = c;
    } else if (std::sscanf(text.c_str(), " %d/%d/%d %c", &a, &b, &c, &tail) == 3) {
        day = a;
        month = b;
        year = c;
    } else {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < vq_date::first_year || year > 9999)
        return false;
    vq_date date;
    if (!date.SetDate(year, month, day))
        return false;
    // A day past the month's end ("31/02") is refused rather than moved into the next month.
    if (date.GetDay() != day || date.GetMonth() != month - 1)
        return false;
    out = date;
    return true;
}

void CDateGridItem::SetDate(const vq_date& date) {
    m_text.SetText(FormatDate(date));
}

vq_date CDateGridItem::GetDate() const {
    vq_date date;
    if (!m_text.GetText().empty())
        ParseDate(m_text.GetText(), date);
    return date;
}

void CDateGridItem::OnDropDownAccept() {
    CommitText(m_text.GetText());
}

namespace {
Date_drop_down_opener date_opener = nullptr;
Color_drop_down_opener color_opener = nullptr;
} // namespace

void set_date_drop_down_opener(Date_drop_down_opener opener) {
    date_opener = opener;
}

void set_color_drop_down_opener(Color_drop_down_opener opener) {
    color_opener = opener;
}

namespace {
// The two drop-down buttons share their look and the frame of a drop-down run.
void fit_button(CVQGraphObject& button, const RECT& cell) {
    const int cx = static_cast<int>(cell.right - cell.left);
    const int cy = static_cast<int>(cell.bottom - cell.top);
    const int w = std::min(cx, 16);
    button.SetPosition(cx - w, 0);
    button.SetSize(w, cy);
}

void draw_drop_button(const CVQGraphObject& button, CDC* pDC, const RECT& cell, bool droppedDown) {
    if (!button.IsVisible() || pDC == nullptr)
        return;
    RECT r = button.GetRectIn(cell);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    UINT state = DFCS_SCROLLCOMBOBOX | DFCS_FLAT;
    if (droppedDown)
        state |= DFCS_PUSHED;
    const CVQGridItem* parent = button.GetParent();
    CWnd* view = parent != nullptr ? parent->GetGrid() : nullptr;
    if (view != nullptr && (parent->IsDisabled() || IsWndEnabled(view, 2) == FALSE))
        state |= DFCS_INACTIVE;
    ::DrawFrameControl(pDC->GetSafeHdc(), &r, DFC_SCROLL, state);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (droppedDown)
        pDC->Draw3dRect(&r, shadow, highlight);
    else
        pDC->Draw3dRect(&r, highlight, shadow);
}

// Step one of a drop-down: marked dropped down, and the cell answered when it may open (neither hidden
// nor disabled); otherwise the mark goes and null comes back.
template <class Cell> Cell* begin_drop_down(const CVQGraphObject& button, bool& droppedDown) {
    droppedDown = true;
    auto* cell = dynamic_cast<Cell*>(button.GetParent());
    if (cell == nullptr || cell->IsHidden() || cell->IsDisabled()) {
        droppedDown = false;
        return nullptr;
    }
    return cell;
}

// The cell's grid painted now, so that the pushed button shows while the drop-down runs.
void repaint_grid(const CVQGraphObject& button) {
    if (HWND view = button.GetParent() != nullptr ? grid_window(*button.GetParent()) : nullptr) {
        ::InvalidateRect(view, nullptr, FALSE);
        ::UpdateWindow(view);
    }
}

// After the drop-down: not dropped down, the grid painted, the cell invalidated, the focus to the grid.
void end_drop_down(const CVQGraphObject& button, bool& droppedDown) {
    droppedDown = false;
    repaint_grid(button);
    if (auto* cell = dynamic_cast<CVQColorGridItem*>(button.GetParent()))
        cell->InvalidateItem();
    if (HWND view = button.GetParent() != nullptr ? grid_window(*button.GetParent()) : nullptr)
        ::SetFocus(view);
}

// While a drop-down runs, the frame does not move the focus on its own; the lock is put back after.
class Focus_propagation_lock {
public:
    Focus_propagation_lock() : m_bWas(CVQMDIFrame::s_bLockFocusPropagating) {
        CVQMDIFrame::s_bLockFocusPropagating = true;
    }
    ~Focus_propagation_lock() { CVQMDIFrame::s_bLockFocusPropagating = m_bWas; }
    Focus_propagation_lock(const Focus_propagation_lock&) = delete;
    Focus_propagation_lock& operator=(const Focus_propagation_lock&) = delete;

private:
    bool m_bWas;
};

// The drop-down run from the pushed button to its end: the grid painted, the chooser opened while the
// focus stays put, the value taken and the cell told of the accept, or the cell told of the cancel.
template <class Cell, class Open, class Take>
void run_drop_down(const CVQGraphObject& button, bool& droppedDown, Cell& cell, Open open, Take take) {
    repaint_grid(button);
    bool accepted = false;
    {
        const Focus_propagation_lock lock;
        accepted = open();
    }
    if (accepted) {
        take();
        cell.OnDropDownAccept();
    } else {
        cell.OnDropDownCancel();
    }
    end_drop_down(button, droppedDown);
}
} // namespace

void CVQDateComboBoxOb::FitToCell(const RECT& cell) {
    fit_button(*this, cell);
}

void CVQDateComboBoxOb::Draw(CDC* pDC, const RECT& cell) {
    draw_drop_button(*this, pDC, cell, m_bDroppedDown);
}

void CVQPaletteComboBoxOb::FitToCell(const RECT& cell) {
    fit_button(*this, cell);
}

void CVQPaletteComboBoxOb::Draw(CDC* pDC, const RECT& cell) {
    draw_drop_button(*this, pDC, cell, m_bDroppedDown);
}

std::unique_ptr<CVQGraphObject> CVQDateComboBoxOb::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CVQDateComboBoxOb(*this));
}

bool CVQDateComboBoxOb::OnLButtonDown(unsigned, POINT) {
    return DropDown();
}

bool CVQDateComboBoxOb::DropDown() {
    CDateGridItem* cell = begin_drop_down<CDateGridItem>(*this, m_bDroppedDown);
    if (cell == nullptr)
        return false;
    vq_date date = cell->GetDate();
    run_drop_down(
        *this, m_bDroppedDown, *cell, [&] { return date_opener != nullptr && date_opener(*cell, date); },
        [&] { cell->SetDate(date); });
    return true;
}

bool CVQDateComboBoxOb::CanCloseDropDown(int accept) {
    auto* cell = dynamic_cast<CDateGridItem*>(GetParent());
    return cell == nullptr || cell->CanCloseDropDown(accept != 0);
}

std::unique_ptr<CVQGraphObject> CVQPaletteComboBoxOb::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CVQPaletteComboBoxOb(*this));
}

bool CVQPaletteComboBoxOb::DropDown(const std::string& text, bool userPalette, bool lock, bool localMode) {
    CPaletteGridItem* cell = begin_drop_down<CPaletteGridItem>(*this, m_bDroppedDown);
    if (cell == nullptr)
        return false;
    if (cell->BeginDropDown() == 0 || cell->GetDocument() == nullptr) {
        m_bDroppedDown = false;
        return false;
    }
    cell->SetDropDownModes(CPaletteGridItem::Drop_down_modes{userPalette, lock, localMode, text});
    COLORREF color = cell->GetColorValue();
    run_drop_down(
        *this, m_bDroppedDown, *cell, [&] { return color_opener != nullptr && color_opener(*cell, color); },
        [&] { cell->SetPendingColor(color); });
    return true;
}

bool CVQPaletteComboBoxOb::DropDownAt(int, int, int, bool userPalette, bool lock, bool localMode) {
    return DropDown({}, userPalette, lock, localMode);
}

bool CVQPaletteComboBoxOb::CanCloseDropDown(int accept) {
    auto* cell = dynamic_cast<CPaletteGridItem*>(GetParent());
    return cell == nullptr || cell->CanCloseDropDown(accept != 0);
}

bool CDateGridItem::DropDown() {
    // Without the program's date drop-down the button opens the text for editing.
    if (date_opener == nullptr)
        return BeginEdit();
    if (!IsEditable())
        return false;
    return m_button.DropDown();
}

RECT CDateGridItem::GetButtonRect() const {
    const RECT& r = GetRect();
    const int w = std::min<int>(16, r.right - r.left);
    return RECT{r.right - 1 - w, r.top + 1, r.right - 1, r.bottom - 1};
}

RECT CDateGridItem::GetTextRect() const {
    RECT r = CVQTextGridItem::GetTextRect();
    if (HasFocus())
        r.right = GetButtonRect().left;
    return r;
}

void CDateGridItem::Draw(CDC* pDC) {
    CVQTextGridItem::Draw(pDC);
    if (HasFocus() && IsEditable() && !IsDisabled() && !IsEditing()) {
        const RECT b = GetButtonRect();
        m_button.FitToCell(RECT{0, 0, b.right - b.left, b.bottom - b.top});
        m_button.Draw(pDC, b);
    }
}

bool CDateGridItem::OnKeyDown(unsigned key, unsigned flags) {
    if (key == VK_F4 || (key == VK_DOWN && alt_down()))
        return DropDown();
    return CVQTextGridItem::OnKeyDown(key, flags);
}

bool CDateGridItem::OnLButtonDown(unsigned flags, POINT point) {
    if (!HasFocus() || !point_in(GetButtonRect(), point))
        return false;
    if (date_opener == nullptr || !IsEditable())
        return DropDown();
    const RECT& cell = GetRect();
    return m_button.OnLButtonDown(flags, POINT{point.x - cell.left, point.y - cell.top});
}

CEntityDateGridItem::CEntityDateGridItem(void*, CWnd* grid, const RECT& rect, const std::string& text)
    : CDateGridItem(grid, rect, text) {
    SetEditable(true);
}

void CEntityDateGridItem::Update() {
    qItem* row = GetRowItem();
    const variant v = ReadValue(row);
    m_bStateLocked = ReadStateLocked(row);
    if (v.IsEmpty())
        m_text.SetText({});
    else if (v.GetType() == variant::vt_date)
        m_text.SetText(FormatDate(v.GetDate()));
    else
        m_text.SetText(v.ToString().str());
}

bool CEntityDateGridItem::CommitText(const std::string& text) {
    if (IsDisabled())
        return false;
    variant input;
    if (!text.empty()) {
        vq_date date;
        if (!ParseDate(text, date)) {
            m_error = "\"" + text + "\" is no date (dd/mm/yyyy)";
            return false;
        }
        input = variant(date);
    }
    if (!WriteValue(GetRowItem(), input))
        return false;
    Update();
    InvalidateItem();
    return true;
}

// ---- CPaletteGridItem

CPaletteGridItem::CPaletteGridItem(CWnd* grid, const RECT& rect, COLORREF color)
    : CVQColorGridItem(grid, rect), m_button(this), m_value(color) {
    SetEditable(true);
}

const std::vector<std::pair<COLORREF, const char*>>& CPaletteGridItem::StandardColors() {
    static const std::vector<std::pair<COLORREF, const char*>> colors = {
        {RGB(0, 0, 0), "Black"},       {RGB(128, 128, 128), "Grey"}, {RGB(192, 192, 192), "Silver"},
        {RGB(255, 255, 255), "White"}, {RGB(128, 0, 0), "Maroon"},   {RGB(255, 0, 0), "Red"},
        {RGB(128, 128, 0), "Olive"},   {RGB(255, 255, 0), "Yellow"}, {RGB(0, 128, 0), "Green"},
        {RGB(0, 255, 0), "Lime"},      {RGB(0, 128, 128), "Teal"},   {RGB(0, 255, 255), "Aqua"},
        {RGB(0, 0, 128), "Navy"},      {RGB(0, 0, 255), "Blue"},     {RGB(128, 0, 128), "Purple"},
        {RGB(255, 0, 255), "Fuchsia"},
    };
    return colors;
}

int CPaletteGridItem::BeginDropDown() {
    m_atStart = m_value;
    m_pending = m_value;
    return 1;
}

void CPaletteGridItem::OnDropDownAccept() {
    if (CommitColor(m_pending))
        m_value = m_pending;
    InvalidateItem();
}

bool CPaletteGridItem::CommitColor(COLORREF) {
    return true;
}

RECT CPaletteGridItem::GetButtonRect() const {
    const RECT& r = GetRect();
    const int w = std::min<int>(16, r.right - r.left);
    return RECT{r.right - 1 - w, r.top + 1, r.right - 1, r.bottom - 1};
}

bool CPaletteGridItem::DropDown() {
    if (!IsEditable() || IsDisabled() || m_dropDown.IsOpen())
        return false;
    if (color_opener != nullptr)
        return m_button.DropDown({}, IsUserPaletteMode(), IsPaletteLocked(), IsLocalMode());
    // Without the program's palette drop-down the cell lists the standard colours itself.
    BeginDropDown();
    std::vector<Cell_drop_down::Entry> entries;
    int current = -1;
    const auto& colors = StandardColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        entries.push_back(Cell_drop_down::Entry{colors[i].second, colors[i].first});
        if (colors[i].first == m_value)
            current = static_cast<int>(i);
    }
    const bool open =
        m_dropDown.Open(grid_window(*this), GetRect(), std::move(entries), current, [this](int index) {
            SetPendingColor(StandardColors()[index].first);
            if (CanCloseDropDown(true))
                OnDropDownAccept();
        });
    InvalidateItem();
    return open;
}

void CPaletteGridItem::SetFocus(bool on) {
    if (!on && m_dropDown.IsOpen()) {
        m_dropDown.Close();
        OnDropDownCancel();
    }
    CVQColorGridItem::SetFocus(on);
}

void CPaletteGridItem::Draw(CDC* pDC) {
    CVQColorGridItem::Draw(pDC);
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    RECT sw = GetRect();
    ::InflateRect(&sw, -3, -3);
    if (HasFocus())
        sw.right = GetButtonRect().left - 2;
    fill(hdc, sw, m_value & 0xFFFFFF);
    win32::frame_solid(hdc, sw, ::GetSysColor(COLOR_BTNSHADOW));
    if (HasFocus() && IsEditable() && !IsDisabled()) {
        const RECT b = GetButtonRect();
        // The cell's own list marks the button; the program's drop-down marks it while it runs.
        if (color_opener == nullptr)
            m_button.SetDroppedDown(m_dropDown.IsOpen());
        m_button.FitToCell(RECT{0, 0, b.right - b.left, b.bottom - b.top});
        m_button.Draw(pDC, b);
    }
}

bool CPaletteGridItem::OnKeyDown(unsigned key, unsigned) {
    if (m_dropDown.IsOpen()) {
        if (key == VK_ESCAPE) {
            m_dropDown.Close();
            OnDropDownCancel();
            return true;
        }
        return m_dropDown.OnKeyDown(key) || true;
    }
    if (key == VK_F4 || key == VK_RETURN || (key == VK_DOWN && alt_down()))
        return DropDown();
    return false;
}

bool CPaletteGridItem::OnLButtonDown(unsigned flags, POINT point) {
    if (!(HasFocus() && point_in(GetButtonRect(), point)))
        return false;
    if (m_dropDown.IsOpen()) {
        m_dropDown.Close();
        OnDropDownCancel();
        return true;
    }
    if (color_opener != nullptr && IsEditable() && !m_button.IsDroppedDown())
        return m_button.DropDownAt(static_cast<int>(flags), point.x, point.y, IsUserPaletteMode(),
                                   IsPaletteLocked(), IsLocalMode());
    return DropDown();
}

std::string CPaletteGridItem::GetItemText() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(m_value & 0xFF),
                  static_cast<unsigned>((m_value >> 8) & 0xFF),
                  static_cast<unsigned>((m_value >> 16) & 0xFF));
    return buf;
}

bool CPaletteGridItem::SetItemText(const std::string& text) {
    if (text.size() != 7 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
    SetPendingColor(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    if (!IsEditable() || IsDisabled() || !CommitColor(GetPendingColor()))
        return false;
    m_value = GetPendingColor();
    return true;
}

CEntityPaletteGridItem::CEntityPaletteGridItem(void*, CWnd* grid, long, const RECT& rect, COLORREF color)
    : CPaletteGridItem(grid, rect, color) {}

CDocument* CEntityPaletteGridItem::GetColorSource() const noexcept {
    if (m_pColorSource != nullptr)
        return m_pColorSource;
    auto* grid = dynamic_cast<CVQGrid*>(GetGrid());
    return grid != nullptr && grid->GetFactory() != nullptr ? grid->GetFactory()->GetDocument() : nullptr;
}

void CEntityPaletteGridItem::Update() {
    qItem* row = GetRowItem();
    const variant v = ReadValue(row);
    m_bStateLocked = ReadStateLocked(row);
    SetColorValue(v.IsEmpty() ? 0 : static_cast<COLORREF>(v.ToLong()) & 0xFFFFFF);
}

bool CEntityPaletteGridItem::CommitColor(COLORREF color) {
    if (IsDisabled())
        return false;
    if (!WriteValue(GetRowItem(), variant(static_cast<long>(color & 0xFFFFFF))))
        return false;
    return true;
}

// ---- Tree cells

CVQTreeIconOb::CVQTreeIconOb(CVQGridItem* parent, const RECT& rect)
    : CVQGraphObject(parent, rect.left, rect.top, 0, rect.right - rect.left, rect.bottom - rect.top) {}

std::unique_ptr<CVQGraphObject> CVQTreeIconOb::Clone() const {
    return std::unique_ptr<CVQGraphObject>(new CVQTreeIconOb(*this));
}

bool CVQTreeIconOb::OnLButtonDown(unsigned, POINT) {
    auto* tree = dynamic_cast<CVQTreeGridItem*>(GetParent());
    const int state = GetExpandMark();
    if (tree == nullptr ||
        (state != CVQTreeGridItem::state_collapsed && state != CVQTreeGridItem::state_expanded))
        return false;
    // The cell expands or collapses (a tree port's row in its port first) and shows the new state.
    return tree->ToggleExpansion();
}

void CVQTreeIconOb::ClearAllIcons() {
    m_nIcon = 0;
    m_nStateIcon = 0;
    if (m_iconList)
        m_iconList->clear();
}

SIZE CVQTreeIconOb::IconDimension(int sizeCode) noexcept {
    const LONG side = sizeCode > 0 ? sizeCode : 16;
    return SIZE{side, side};
}

SIZE CVQTreeIconOb::GetIconPixelSize(const SIconDescr* entry) const noexcept {
    return IconDimension(entry != nullptr ? entry->sizeCode : GetIconSize());
}

namespace {
// The icon painter: the icon of the id at the size, made with the draw flag.
void draw_tree_icon(HDC hdc, int x, int y, unsigned id, SIZE size, unsigned char flag) {
    if (HICON icon = icon_manager.GetIconHandleById(static_cast<long>(id), size.cx, size.cy, flag, nullptr))
        ::DrawIconEx(hdc, x, y, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
}
} // namespace

void CVQTreeIconOb::DrawIcons(HDC hdc, const RECT& cell) const {
    const SIZE own = GetIconPixelSize();
    const int x = static_cast<int>(cell.left) + GetXPos();
    int y0 = static_cast<int>(cell.top);
    if (IsCenterIcon() && GetParent() != nullptr) {
        const RECT& r = GetParent()->GetRect();
        y0 += static_cast<int>(r.bottom - r.top) / 2 - static_cast<int>(own.cy) / 2 + 1;
    }
    if (m_nIcon != 0)
        draw_tree_icon(hdc, x, y0, m_nIcon, own, m_nDrawFlag);
    if (m_iconList && !m_iconList->empty()) {
        for (const SIconDescr& e : *m_iconList)
            if (e.iconId != 0)
                draw_tree_icon(hdc, x + e.xOffset, y0 + e.yOffset, e.iconId, GetIconPixelSize(&e),
                               e.drawFlag);
        return;
    }
    if (m_nStateIcon != 0)
        if (HICON icon = g_GDIObjects.GetIcon(m_nStateIcon))
            ::DrawIconEx(hdc, x + static_cast<int>(own.cx) - 10, y0 + static_cast<int>(own.cy) - 10, icon, 10,
                         10, 0, nullptr, DI_NORMAL);
}

int CVQTreeIconOb::GetBranchMid(const RECT& cell, HDC hdc) const {
    if (IsCenterIcon() || hdc == nullptr)
        return static_cast<int>(cell.bottom - cell.top) / 2;
    TEXTMETRIC tm{};
    if (::GetTextMetrics(hdc, &tm) == FALSE)
        return static_cast<int>(cell.bottom - cell.top) / 2;
    return static_cast<int>(tm.tmHeight) / 2 + 1;
}

RECT CVQTreeIconOb::GetSlotRect(const RECT& cell) const {
    const int size = static_cast<int>(GetIconPixelSize().cx);
    const int left = static_cast<int>(cell.left) + m_nLevel * size;
    return RECT{left, cell.top, left + size - 1, cell.bottom - 1};
}

RECT CVQTreeIconOb::GetMarkRect(const RECT& cell) const {
    const int size = static_cast<int>(GetIconPixelSize().cx);
    const int x = cell.left + m_nLevel * size + (size - 9) / 2;
    const int y = (cell.top + cell.bottom) / 2 - 4;
    return RECT{x, y, x + 9, y + 9};
}

void CVQTreeIconOb::DrawBranchLines(HDC hdc, const RECT& cell) const {
    CBrush* halftone = CDC::GetHalftoneBrush();
    if (hdc == nullptr || halftone == nullptr)
        return;
    const HBRUSH brush = *halftone;
    const int size = static_cast<int>(GetIconPixelSize().cx);
    const int mid = static_cast<int>(cell.top) + GetBranchMid(cell, hdc);
    auto bar = [&](int l, int t, int r, int b) {
        const RECT bar_rect{l, t, r, b};
        if (r > l && b > t)
            ::FillRect(hdc, &bar_rect, brush);
    };
    // The ancestors' lines run the whole height of the row, each in the middle of its level's slot.
    for (int k = 0; k < m_nLevel && k <= CNodeViewInfo::max_passing_level; ++k)
        if ((m_nPassing >> k) & 1) {
            const int xk = static_cast<int>(cell.left) + k * size + 7;
            bar(xk, static_cast<int>(cell.top), xk + 1, static_cast<int>(cell.bottom));
        }
    const RECT slot = GetSlotRect(cell);
    const unsigned lines = GetBranchLines();
    const int xl = static_cast<int>(slot.left) + 7;
    if (lines & 1)
        bar(xl, static_cast<int>(slot.top), xl + 1, mid);
    if (lines & 2)
        bar(xl, mid, static_cast<int>(slot.right) + 1, mid + 1);
    if (lines & 4)
        bar(xl, mid, xl + 1, static_cast<int>(slot.bottom) + 1);
    if (lines & 8)
        bar(static_cast<int>(slot.left), mid, xl, mid + 1);
}

void CVQTreeIconOb::Draw(CDC* pDC, const RECT& cell) {
    if (pDC == nullptr)
        return;
    HDC hdc = pDC->GetSafeHdc();
    DrawBranchLines(hdc, cell);
    DrawIcons(hdc, cell);
    const int state = GetExpandMark();
    if (state == 0)
        return;
    RECT m = GetMarkRect(cell);
    fill(hdc, m, ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
    win32::frame_solid(hdc, m, ::GetSysColor(COLOR_BTNSHADOW));
    const win32::Pen text_pen{::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF)};
    const win32::Selection pen(hdc, text_pen.get());
    const int cy = (m.top + m.bottom) / 2;
    const int cx = (m.left + m.right) / 2;
    ::MoveToEx(hdc, m.left + 2, cy, nullptr);
    ::LineTo(hdc, m.right - 2, cy);
    if (state == CVQTreeGridItem::state_collapsed) {
        ::MoveToEx(hdc, cx, m.top + 2, nullptr);
        ::LineTo(hdc, cx, m.bottom - 2);
    }
}

CVQTreeGridItem::CVQTreeGridItem(CWnd* grid, const RECT& rect, const std::string& text)
    : CVQTextGridItem(grid, rect, text), m_icon(this) {}

void CVQTreeGridItem::SetTreeOption(int bit, bool on) noexcept {
    if (on)
        m_nOptions |= bit;
    else
        m_nOptions &= ~bit;
}

RECT CVQTreeGridItem::GetTextRect() const {
    RECT r = CVQTextGridItem::GetTextRect();
    r.left += m_icon.GetIndent();
    return r;
}

void CVQTreeGridItem::Draw(CDC* pDC) {
    CVQTextGridItem::Draw(pDC);
    m_icon.Draw(pDC, GetRect());
}

bool CVQTreeGridItem::ToggleExpansion() {
    const int state = m_icon.GetExpandMark();
    if (state == state_leaf)
        return false;
    SetShownState(state == state_collapsed ? state_expanded : state_collapsed);
    InvalidateItem();
    return true;
}

bool CVQTreeGridItem::OnLButtonDown(unsigned flags, POINT point) {
    RECT mark = m_icon.GetMarkRect(GetRect());
    ::InflateRect(&mark, 2, 2);
    if (!point_in(mark, point))
        return false;
    const RECT& cell = GetRect();
    return m_icon.OnLButtonDown(flags, POINT{point.x - cell.left, point.y - cell.top});
}

bool CVQTreeGridItem::OnKeyDown(unsigned key, unsigned flags) {
    const int state = m_icon.GetExpandMark();
    if ((key == VK_ADD && state == state_collapsed) || (key == VK_SUBTRACT && state == state_expanded))
        return ToggleExpansion();
    return CVQTextGridItem::OnKeyDown(key, flags);
}

CFitTreeGridItem::CFitTreeGridItem(CWnd* grid, const RECT& rect, const std::string& text)
    : CVQTreeGridItem(grid, rect, text) {}

void CFitTreeGridItem::SetExpandState(int state) {
    if (m_nMark == 0)
        return;
    if (state != state_leaf && state != state_collapsed && state != state_expanded)
        return;
    SetShownState(state);
    InvalidateItem();
}

void CFitTreeGridItem::RefreshSubtree() {
    if (auto* grid = dynamic_cast<CVQGrid*>(GetGrid()))
        grid->RereadRows(-1, 1, 1);
}

void CFitTreeGridItem::ApplyExpansionBits(const CNodeViewInfo& info) {
    SetLevel(info.level);
    GetIconObject().SetBranchLines(info.branch_lines);
    GetIconObject().SetPassingLines(info.passing_lines);
    SetShownState(info.expansion);
}

bool CFitTreeGridItem::ToggleExpansion() {
    const int state = GetExpandState();
    if (state == state_leaf)
        return false;
    const int wanted = state == state_collapsed ? state_expanded : state_collapsed;
    // A row of a tree port opens and closes in the port, which the rows are read from.
    auto* grid = dynamic_cast<CVQGrid*>(GetGrid());
    auto* factory = grid != nullptr ? dynamic_cast<CVQPortItemFactory*>(grid->GetFactory()) : nullptr;
    auto* tree = factory != nullptr ? dynamic_cast<CVQTreeDocPort*>(factory->GetDocPort()) : nullptr;
    auto* node = dynamic_cast<Doc_item*>(GetServer(0));
    if (tree != nullptr && node != nullptr && !tree->Expand(node, wanted == state_expanded))
        return false;
    m_nMark = 1;
    SetExpandState(wanted);
    m_nMark = 0;
    m_bUserExpanded = true;
    RefreshSubtree();
    return true;
}

bool CFitTreeGridItem::Expand() {
    if (GetExpandState() == state_collapsed)
        ToggleExpansion();
    return GetExpandState() == state_expanded;
}

void CFitTreeGridItem::Update() {
    qItem* row = GetRowItem();
    m_bStateLocked = ReadStateLocked(row);
    if (GetValueExpression().empty()) {
        // A row that stands for no item shows what its document item answers for the cell's index.
        variant v;
        CFitServer* server = row ? nullptr : GetServer(0);
        if (server && server->GetVData(v, GetDataIndex()) == 1) {
            m_text.SetText(value_text(v));
            return;
        }
        m_text.SetText(row ? row->GetDisplayText().str() : std::string());
        return;
    }
    const variant v = ReadValue(row);
    m_text.SetText(value_text(v));
}

bool CFitTreeGridItem::CommitText(const std::string& text) {
    if (IsDisabled() || !WriteValue(GetRowItem(), variant(text.c_str())))
        return false;
    Update();
    InvalidateItem();
    return true;
}

CEntityTreeGridItem::CEntityTreeGridItem(void*, CWnd* grid, long, const RECT& rect, const std::string& text)
    : CFitTreeGridItem(grid, rect, text) {}

void CEntityTreeGridItem::ShowRowItem(qItem* item) {
    SetRowItem(item);
    SetValueExpression({});
    Update();
}
