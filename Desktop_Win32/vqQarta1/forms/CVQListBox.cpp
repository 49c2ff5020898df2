#include "forms/CVQListBox.h"

#include "controls/control_window.h"

#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

iSensor_id g_listSensors[3];
iSensor_id g_rowSensors[4];

// A number from a value, or `fallback` when it is none within [low, high].
long number_or(const variant& v, long low, long high, long fallback) {
    if (v.IsEmpty() || v.IsFlagOn(variant::flag_invalid))
        return fallback;
    if (v.GetType() == variant::vt_string) {
        const std::string s = v.ToString().c_str();
        char* end = nullptr;
        const double d = std::strtod(s.c_str(), &end);
        if (end == s.c_str() || !std::isfinite(d))
            return fallback;
        return d >= low && d <= high ? static_cast<long>(d) : fallback;
    }
    const long n = v.ToLong();
    return n >= low && n <= high ? n : fallback;
}

void on_collection(CFitClient* client, long, long, long, void*) {
    if (auto* list = dynamic_cast<CVQListBox*>(client); list != nullptr) {
        list->Refill(nullptr);
        if (list->GetSafeHwnd() != nullptr)
            list->Invalidate(FALSE);
    }
}

void on_look(CFitClient* client, long, long, long, void*) {
    if (auto* list = dynamic_cast<CVQListBox*>(client); list != nullptr && list->GetSafeHwnd() != nullptr)
        list->Invalidate(FALSE);
}

} // namespace

// ---- Rows

// The row's sensors, with the row's element as self: text, icon, height and order.
class CVQListBoxItem::Watch : public CFitClient {
public:
    explicit Watch(CVQListBoxItem& row) : m_row(row) {
        sensor_set_sensor_class(&CVQListBoxItem::sensor_class());
        link(&row, 0, 0);
    }
    ~Watch() override {
        link(nullptr, 0, 0);
        sensor_set_sensor_class(nullptr);
    }
    static void OnChanged(CFitClient* client, long, long, long, void*) {
        static_cast<Watch*>(client)->m_row.Invalidate();
    }

private:
    CVQListBoxItem& m_row;
};

iSensor_class& CVQListBoxItem::sensor_class() {
    static iSensor_class c(nullptr, 4, 0, "CVQListBoxItem",
                           {{sensor_text, &g_rowSensors[0], 0x8, &Watch::OnChanged},
                            {sensor_icon, &g_rowSensors[1], 0x8, &Watch::OnChanged},
                            {sensor_height, &g_rowSensors[2], 0x8, &Watch::OnChanged},
                            {sensor_order, &g_rowSensors[3], 0x8, &Watch::OnChanged}});
    return c;
}

CVQListBoxItem::CVQListBoxItem(CVQListBox* owner, qItem* element, bool header)
    : CContainerItem(owner), m_list(owner), m_header(header) {
    SetServerItem(element);
    m_watch = std::make_unique<Watch>(*this);
    m_watch->SensorSetExpression(sensor_order, order_expression);
}

CVQListBoxItem::~CVQListBoxItem() {
    m_watch.reset();
}

void CVQListBoxItem::SetExpressions(const std::string& text, const std::string& icon,
                                    const std::string& height) {
    m_watch->SensorSetExpression(sensor_text, text);
    m_watch->SensorSetExpression(sensor_icon, icon);
    m_watch->SensorSetExpression(sensor_height, height);
    m_iconExpression = icon;
}

int CVQListBoxItem::HeightFromExpression() {
    if (m_watch->SensorGetExpression(sensor_height).empty())
        return default_height;
    return static_cast<int>(number_or(m_watch->SensorGetValue(sensor_height), 0, 10000, default_height));
}

long CVQListBoxItem::GetIconId() {
    if (m_iconExpression.empty())
        return 0;
    return number_or(m_watch->SensorGetValue(sensor_icon), 0, 0x7FFFFFFF, 0);
}

vq_string CVQListBoxItem::GetText() const {
    const variant v = m_watch->SensorGetValue(sensor_text);
    return v.IsEmpty() || v.IsFlagOn(variant::flag_invalid) ? vq_string() : v.ToString();
}

RECT CVQListBoxItem::GetRect() const {
    RECT client{};
    if (m_list->GetSafeHwnd() != nullptr)
        ::GetClientRect(m_list->GetSafeHwnd(), &client);
    if (m_header)
        return RECT{0, 0, client.right, m_height};
    const int top = m_top - m_list->GetScrollPos() + m_list->GetHeaderBottom();
    return RECT{0, top, client.right, top + m_height};
}

bool CVQListBoxItem::IsVisible() const {
    if (m_header)
        return true;
    RECT client{};
    if (m_list->GetSafeHwnd() != nullptr)
        ::GetClientRect(m_list->GetSafeHwnd(), &client);
    const RECT r = GetRect();
    return r.bottom > m_list->GetHeaderBottom() && r.top < client.bottom;
}

void CVQListBoxItem::Draw(CDC* dc, bool asDragImage) {
    HDC h = dc->m_hDC;
    RECT r = GetRect();
    if (asDragImage)
        ::OffsetRect(&r, -r.left, -r.top);
    RECT face = r;
    // A row is drawn only in the row area; the header in full.
    if (!m_header && !asDragImage && face.top < m_list->GetHeaderBottom())
        face.top = m_list->GetHeaderBottom();
    if (face.bottom <= face.top)
        return;
    const int saved = ::SaveDC(h);
    ::IntersectClipRect(h, face.left, face.top, face.right, face.bottom);
    controls::fill(h, face, m_background);
    int x = r.left + 2;
    if (!m_iconExpression.empty()) {
        // The icon 3 pixels in and 2 down (at most 25 above the bottom), then 5 pixels of space.
        const int y = std::max<int>(r.top + 2, r.bottom - 25);
        if (HICON icon =
                icon_manager.GetIconHandleById(GetIconId(), CVQListBox::icon_width, CVQListBox::icon_height,
                                               CIconManager::scale_to_size, nullptr))
            ::DrawIconEx(h, r.left + 3, y, icon, CVQListBox::icon_width, CVQListBox::icon_height, 0, nullptr,
                         DI_NORMAL);
        x = r.left + 3 + CVQListBox::icon_width + 5;
    }
    HGDIOBJ oldFont = ::SelectObject(h, m_list->GetRowFont());
    ::SetBkMode(h, TRANSPARENT);
    RECT text{x, r.top, r.right, r.bottom};
    const std::string s = GetText().c_str();
    ::DrawText(h, s.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(h, oldFont);
    // The 3-D frame in the background colour and the shadow colour.
    const win32::Brush light{::CreateSolidBrush(m_background)};
    const win32::Brush shadow{::CreateSolidBrush(::GetSysColor(COLOR_3DSHADOW))};
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    ::FillRect(h, &top, light.get());
    ::FillRect(h, &left, light.get());
    ::FillRect(h, &bottom, shadow.get());
    ::FillRect(h, &right, shadow.get());
    if (IsSelected() && !m_header) {
        RECT inner = r;
        ::InflateRect(&inner, -1, -1);
        win32::frame_solid(h, inner, RGB(0, 0, 0));
    }
    ::RestoreDC(h, saved);
}

// ---- The list

BEGIN_MESSAGE_MAP(CVQListBox, CContainerCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND() // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_SIZE()
ON_WM_VSCROLL() // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU() // NOLINT(performance-no-int-to-ptr): the message carries a window or device handle
END_MESSAGE_MAP()

iSensor_class& CVQListBox::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 3, 1, "CVQListBox",
                           {{sensor_collection, &g_listSensors[0], 0x408, &on_collection},
                            {sensor_look_1, &g_listSensors[1], 0x8, &on_look},
                            {sensor_look_2, &g_listSensors[2], 0x8, &on_look}});
    return c;
}

CVQListBox::CVQListBox(iSensor_class* sensorClass, DWORD kept, int contextMenu)
    : CContainerCtrl(sensorClass != nullptr ? sensorClass : &sensor_class()), m_kept(kept),
      m_contextMenu(contextMenu != 0) {
    controls::register_control_class(window_class, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                     COLOR_MENU + 1);
    LOGFONTA lf{};
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "Arial CE");
    m_font.reset(::CreateFontIndirect(&lf));
}

CVQListBox::~CVQListBox() {
    RemoveAllItems();
    m_header.reset();
    link(nullptr, 0, 0);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQListBox::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
    return CWnd::CreateEx(WS_EX_STATICEDGE, window_class, "", style, rect, parent, id);
}

void CVQListBox::Bind(CFitServer* server, const std::string& templateName, const std::string& collection) {
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    SensorSetExpression(sensor_collection, collection);
    m_textExpression = templates.GetTemplateField(templateName, "ItemText");
    m_iconExpression = templates.GetTemplateField(templateName, "ItemIcon");
    m_heightExpression = templates.GetTemplateField(templateName, "ItemHeight");
    link(server, 0, 0);
    m_header.reset();
    const std::string headerText = templates.GetTemplateField(templateName, "HeaderText");
    if (!headerText.empty()) {
        // The header shows the bound item: its height and text come from the template's header fields.
        m_header = std::make_unique<CVQListBoxItem>(
            this, server != nullptr ? server->GetServerItem() : nullptr, true);
        m_header->SetBackground(::GetSysColor(COLOR_3DFACE));
        m_header->SetExpressions(headerText, {}, templates.GetTemplateField(templateName, "HeaderHeight"));
        const bool heightGiven = !templates.GetTemplateField(templateName, "HeaderHeight").empty();
        m_header->SetHeight(heightGiven ? m_header->HeightFromExpression() : header_height);
    }
    m_scroll = 0;
    Refill(nullptr);
}

std::vector<qItem*> CVQListBox::GetElements() {
    std::vector<qItem*> elements;
    const std::string expression = SensorGetExpression(sensor_collection);
    qItem* owner = GetEvaluatorItem();
    if (owner == nullptr || expression.empty())
        return elements;
    // A collection member by name is read without the interpreter.
    qCollection* collection = owner->get_collection(expression);
    if (collection == nullptr) {
        kernel::script::Value value;
        if (!EvaluateOn(owner, value, expression, 0x20) || value.object() == nullptr)
            return elements;
        // Only a collection gives rows: no number is taken for a collection.
        kernel::script::Script_object* object = value.object();
        if (!object->is_collection())
            return elements;
        for (std::size_t i = 0; i < object->size(); ++i)
            if (qItem* element = kernel::binding::object_item(object->at(i).object()))
                elements.push_back(element);
        return elements;
    }
    for (int i = 0; i < collection->GetElementsNo(); ++i)
        if (qItem* element = collection->GetAt(i))
            elements.push_back(element);
    return elements;
}

std::unique_ptr<CVQListBoxItem> CVQListBox::MakeRow(qItem* element) {
    auto row = std::make_unique<CVQListBoxItem>(this, element);
    row->SetExpressions(m_textExpression, m_iconExpression, m_heightExpression);
    row->SetHeight(row->HeightFromExpression());
    return row;
}

bool CVQListBox::AddRow(std::unique_ptr<CVQListBoxItem> row) {
    row->SetTop(row->IsHeader() ? 0 : m_rowsHeight);
    m_rowsHeight += row->GetHeight();
    AddItem(std::move(row));
    // Room while the next row would start in the row area: the rows that fit and the one the bottom
    // edge crosses.
    return m_fillAll || m_rowsHeight + 2 < GetVisibleHeight();
}

void CVQListBox::Refill(qItem* start) {
    RemoveAllItems();
    m_rowsHeight = 0;
    m_lastElement = nullptr;
    const std::vector<qItem*> elements = GetElements();
    auto at = elements.begin();
    if (start != nullptr && !m_fillAll)
        at = std::find(elements.begin(), elements.end(), start);
    if (at == elements.end())
        at = elements.begin();
    bool room = true;
    for (; at != elements.end() && room; ++at) {
        room = AddRow(MakeRow(*at));
        m_lastElement = *at;
    }
    m_scroll = std::clamp(m_scroll, 0, std::max(0, m_rowsHeight - GetVisibleHeight()));
    UpdateScrollBar(0);
}

void CVQListBox::ExtendRows(int bottom) {
    if (m_lastElement == nullptr || m_rowsHeight >= bottom)
        return;
    const std::vector<qItem*> elements = GetElements();
    auto at = std::find(elements.begin(), elements.end(), m_lastElement);
    if (at == elements.end())
        return;
    for (++at; at != elements.end() && m_rowsHeight < bottom; ++at) {
        AddRow(MakeRow(*at));
        m_lastElement = *at;
    }
}

int CVQListBox::GetVisibleHeight() const {
    if (GetSafeHwnd() == nullptr)
        return 0;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    return std::max(0, static_cast<int>(client.bottom) - GetHeaderBottom());
}

CVQListBoxItem* CVQListBox::GetRow(int index) const {
    return static_cast<CVQListBoxItem*>(GetItem(index));
}

void CVQListBox::UpdateScrollBar(int) {
    if (GetSafeHwnd() == nullptr)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = m_rowsHeight;
    si.nPage = static_cast<UINT>(GetVisibleHeight());
    si.nPos = m_scroll;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CVQListBox::SetScrollPos(int position) {
    // Scrolling past the rows made so far makes the rows of the elements that follow.
    ExtendRows(std::min(position, 0x0FFFFFFF - GetVisibleHeight()) + GetVisibleHeight());
    m_scroll = std::clamp(position, 0, std::max(0, m_rowsHeight - GetVisibleHeight()));
    UpdateScrollBar(0);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

int CVQListBox::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == run_changed) {
        Refill(nullptr);
        if (GetSafeHwnd() != nullptr)
            Invalidate(FALSE);
        return 1;
    }
    if (code == run_refill) {
        Refill(nullptr);
        return 1;
    }
    return CContainerCtrl::OnRun(code, index, sender, extra);
}

void CVQListBox::OnSize(UINT, int, int) {
    SetScrollPos(m_scroll);
}

void CVQListBox::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    const int visible = GetVisibleHeight();
    switch (nSBCode) {
    case SB_LINEUP:
        SetScrollPos(m_scroll - GetLineStep());
        break;
    case SB_LINEDOWN:
        SetScrollPos(m_scroll + GetLineStep());
        break;
    case SB_PAGEUP:
        SetScrollPos(m_scroll - visible);
        break;
    case SB_PAGEDOWN:
        SetScrollPos(m_scroll + visible);
        break;
    case SB_THUMBTRACK:
        SetScrollPos(static_cast<int>(nPos));
        break;
    case SB_TOP:
        SetScrollPos(0);
        break;
    case SB_BOTTOM:
        SetScrollPos(m_rowsHeight - visible);
        break;
    default:
        break; // the thumb position is taken while it moves
    }
}

void CVQListBox::SelectRow(int index) {
    if (CVQListBoxItem* row = GetRow(index))
        SelectItem(row, false);
}

void CVQListBox::ScrollToRow(int index) {
    if (CVQListBoxItem* row = GetRow(index))
        SetScrollPos(row->GetTop());
}

int CVQListBox::FirstVisibleRow() const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetRow(i)->IsVisible())
            return i;
    return 0;
}

int CVQListBox::LastVisibleRow() const {
    int last = FirstVisibleRow();
    for (int i = last; i < GetItemCount(); ++i)
        if (GetRow(i)->IsVisible())
            last = i;
    return last;
}

void CVQListBox::OnKeyDown(UINT nChar, UINT, UINT) {
    if (GetItemCount() == 0)
        return;
    const int visible = GetVisibleHeight();
    const int selected = SelectedRow();
    if (selected < 0) {
        SelectRow(0);
        if (!GetRow(0)->IsVisible())
            ScrollToRow(0);
        return;
    }
    const auto fully_visible = [this, visible](int index) {
        const CVQListBoxItem* row = GetRow(index);
        return row->GetTop() >= m_scroll && row->GetTop() + row->GetHeight() <= m_scroll + visible;
    };
    switch (nChar) {
    case VK_PRIOR:
        SetScrollPos(m_scroll - visible);
        SelectRow(FirstVisibleRow());
        break;
    case VK_NEXT:
        SetScrollPos(m_scroll + visible);
        SelectRow(LastVisibleRow());
        break;
    case VK_HOME:
        SetScrollPos(0);
        SelectRow(FirstVisibleRow());
        break;
    case VK_END:
        SetScrollPos(0x0FFFFFFF);
        SelectRow(LastVisibleRow());
        break;
    case VK_UP:
    case VK_DOWN: {
        const int next = selected + (nChar == VK_UP ? -1 : 1);
        if (GetRow(selected)->IsVisible() && next >= 0) {
            if (nChar == VK_DOWN && next >= GetItemCount())
                ExtendRows(m_rowsHeight + 1);
            if (next < GetItemCount()) {
                SelectRow(next);
                if (!fully_visible(next))
                    ScrollToRow(next);
                break;
            }
        }
        SetScrollPos(m_scroll + (nChar == VK_UP ? -GetLineStep() : GetLineStep()));
        break;
    }
    default:
        return;
    }
    Invalidate(FALSE);
}

void CVQListBox::OnContextMenu(CWnd* pWnd, CPoint pos) {
    if (!m_contextMenu)
        return;
    POINT at{};
    POINT client{};
    context_menu_points(pos, at, client);
    // The header offers no menu; a row offers its element's.
    if (client.y < GetHeaderBottom() || HitTest(client) == nullptr)
        return;
    CContainerCtrl::OnContextMenu(pWnd, pos);
}

BOOL CVQListBox::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQListBox::PaintRows(CDC* dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int saved = ::SaveDC(dc->m_hDC);
    ::IntersectClipRect(dc->m_hDC, 0, 0, client.right, client.bottom + 1);
    controls::fill(dc->m_hDC, client, RGB(255, 255, 255));
    for (int i = 0; i < GetItemCount(); ++i)
        if (CVQListBoxItem* row = GetRow(i); row->IsVisible())
            row->Draw(dc, false);
    if (m_header)
        m_header->Draw(dc, false);
    ::RestoreDC(dc->m_hDC, saved);
}

void CVQListBox::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const HDC screen = paint.m_hDC;
    const win32::Memory_bitmap buffer(screen, std::max<LONG>(1, client.right),
                                      std::max<LONG>(1, client.bottom));
    CDC memory;
    memory.Attach(buffer.dc());
    PaintRows(&memory);
    ::BitBlt(screen, 0, 0, client.right, client.bottom, memory.m_hDC, 0, 0, SRCCOPY);
    memory.Detach(); // the buffer deletes its DC
}
