#include "forms/CIconSetCtrl.h"

#include "figura/packed_picture.h"
#include "forms/CIconSetEdit.h"

#include "controls/control_window.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "qvm_os/app_state.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using CIconSetItem = CIconSetCtrl::CIconSetItem;

namespace {

// The Alt bit of a key message's flags (the high word of its lParam).
constexpr UINT key_flag_alt_down = 0x2000;

int clamp_to(int value, int last) {
    return std::max(0, std::min(value, last));
}

// Whether the calling thread runs the kernel: its repaints then go through the window's queued request.
bool on_kernel_thread() {
    const Qarta_data_record* record = qarta_data.get();
    return record != nullptr && record->kernel_thread != nullptr;
}

int divide_up(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

RECT client_of(HWND hwnd) {
    RECT r{};
    if (hwnd != nullptr)
        ::GetClientRect(hwnd, &r);
    return r;
}

// How many labels are measured, at the least, among those whose estimate is the widest: enough to learn
// how far estimates miss.
constexpr int icon_set_sample_labels = 8;

iSensor_id g_iconSetSensors[8];

// From how many elements a set's labels are kept after its rebuild.
constexpr std::size_t icon_set_kept_labels_from = 1024;

thread_local bool t_keptLabelsGone = false;

} // namespace

// The labels of the last large set rebuilt in list mode on this thread, as they stood at a change stamp
// of the items and a structure stamp of the kernel (a label is its item's text alone). While that set
// lives its own elements hold them; only when it lets them go while they still hold are they copied
// here, and a set that takes them over lets the copy go. The items are only compared: an item made,
// deleted or let go in bulk moves one of the stamps first.
struct CIconSetCtrl::Kept_labels {
    std::pair<std::uint64_t, std::uint64_t> stamp;
    long list_mode = 0;
    const CIconSetCtrl* owner = nullptr;
    std::vector<const qItem*> items;
    std::vector<int> widths; // each element's width word (Element_list::width_word)
    int estimate_slack = 0;
    int slack_samples = 0;

    Kept_labels() = default;
    Kept_labels(const Kept_labels&) = delete;
    Kept_labels& operator=(const Kept_labels&) = delete;
    // A set let go as its thread ends finds nothing to keep its labels in.
    ~Kept_labels() { t_keptLabelsGone = true; }
    void drop_copy() noexcept {
        std::vector<const qItem*>().swap(items);
        std::vector<int>().swap(widths);
    }
};

CIconSetCtrl::Kept_labels* CIconSetCtrl::KeptLabels() noexcept {
    if (t_keptLabelsGone)
        return nullptr;
    thread_local Kept_labels kept;
    return &kept;
}

namespace {

std::pair<std::uint64_t, std::uint64_t> kernel_stamps() noexcept {
    return {kernel::current_item_change_stamp(), kernel::current_structure_stamp()};
}

void on_icon_set_data(CFitClient* client, long, long, long, void*) {
    auto* set = dynamic_cast<CIconSetCtrl*>(client);
    if (set == nullptr)
        return;
    set->OnDataChanged();
    // A collection stays the same value while its elements change: the next change of them must reach
    // this handler again.
    set->SensorInvalidate_Idx(set->SensorIdToIdx(CIconSetCtrl::sensor_data));
}

void on_icon_set_list_mode(CFitClient* client, long, long, long, void*) {
    if (auto* set = dynamic_cast<CIconSetCtrl*>(client))
        set->OnListModeChanged();
}

void on_icon_set_look(CFitClient* client, long, long, long, void*) {
    if (auto* set = dynamic_cast<CIconSetCtrl*>(client))
        set->FullInvalidate();
}

// `colour` laid over `below` with an alpha of 0 (opaque) to 127 (clear).
COLORREF icon_set_blend(COLORREF colour, COLORREF below, int alpha) {
    const auto mix = [alpha](int over, int under) {
        return (over * (127 - alpha) + under * alpha + 63) / 127;
    };
    return RGB(mix(GetRValue(colour), GetRValue(below)), mix(GetGValue(colour), GetGValue(below)),
               mix(GetBValue(colour), GetBValue(below)));
}

} // namespace

// Label widths in the control's font: measured exactly, or estimated from the widths of the characters,
// which are measured once each.
class CIconSetCtrl::Label_meter {
public:
    explicit Label_meter(CIconSetCtrl& set)
        : m_set(set), m_memory(nullptr), m_dc(m_memory.get()), m_selected(m_dc, set.m_font.get()) {}

    int Measure(const std::string& text) {
        // Names repeat in large plans, and every showing of the page rebuilds the cells: each text is
        // measured once. The texts of elements long gone are let go now and then.
        if (m_set.m_textWidths.size() > 2 * m_set.m_elements.size() + 1024)
            m_set.m_textWidths.clear();
        auto [at, isNew] = m_set.m_textWidths.try_emplace(text, 0);
        if (isNew) {
            at->second = Extent(text);
            ++m_set.m_measuredLabels;
        }
        return at->second;
    }
    // The exact width when it is known already, else -1.
    int Known(const std::string& text) const {
        const auto at = m_set.m_textWidths.find(text);
        return at != m_set.m_textWidths.end() ? at->second : -1;
    }
    int Estimate(const std::string& text) {
        int width = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                int& w = m_set.m_charWidths[lead];
                if (w < 0)
                    w = Extent(text.substr(i, 1));
                width += w;
                ++i;
                continue;
            }
            std::size_t next = i + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            const std::string character = text.substr(i, next - i);
            auto [at, isNew] = m_set.m_wideCharWidths.try_emplace(character, 0);
            if (isNew)
                at->second = Extent(character);
            width += at->second;
            i = next;
        }
        return width;
    }

private:
    int Extent(const std::string& text) {
        SIZE size{};
        ::GetTextExtentPoint32(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

    CIconSetCtrl& m_set;
    win32::Memory_dc m_memory;
    HDC m_dc;
    win32::Selection m_selected;
};

// ---- Cells

// Watches, with the cell's item as self, its display text and its icon pattern.
class CIconSetItem::Item_watch : public CFitClient {
public:
    enum : long { sensor_text = 1, sensor_icon = 2 };
    static constexpr const char* icon_pattern = "getIconPattern";
    static iSensor_class& sensor_class();

    explicit Item_watch(CIconSetItem& cell) : m_cell(cell) {
        sensor_set_sensor_class(&sensor_class());
        link(&cell, 0, 0);
        qItem* item = cell.GetServerItem();
        if (item == nullptr)
            return;
        SensorSetExpression(sensor_text, "self.getDisplayText()");
        // Only an item that answers it is asked: a failed evaluation per cell would cost every paint.
        if (kernel::binding::item_object(item)->has_member(kernel::script::member_name(icon_pattern)))
            SensorSetExpression(sensor_icon, std::string("self.") + icon_pattern + "()");
    }
    ~Item_watch() override {
        link(nullptr, 0, 0);
        sensor_set_sensor_class(nullptr);
    }
    bool WatchesIcon() const { return !SensorGetExpression(sensor_icon).empty(); }
    long IconId() {
        const variant v = SensorGetValue(sensor_icon);
        return v.IsEmpty() || v.IsFlagOn(variant::flag_invalid) ? 0 : v.ToLong();
    }
    // Only watches are in this class; the cell and its owner do the work.
    static void OnTextChanged(CFitClient* client, long, long, long, void*) {
        CIconSetItem& cell = static_cast<Item_watch*>(client)->m_cell;
        cell.GetIconSet()->OnCellTextChanged(&cell);
    }
    static void OnIconChanged(CFitClient* client, long, long, long, void*) {
        CIconSetItem& cell = static_cast<Item_watch*>(client)->m_cell;
        cell.ResetIcon();
        cell.Invalidate();
    }

private:
    CIconSetItem& m_cell;
};

namespace {

iSensor_id g_iconSetItemSensors[2];

} // namespace

iSensor_class& CIconSetItem::Item_watch::sensor_class() {
    static iSensor_class c(nullptr, 2, 0, "CIconSetItem",
                           {{sensor_text, &g_iconSetItemSensors[0], 0x8, &Item_watch::OnTextChanged},
                            {sensor_icon, &g_iconSetItemSensors[1], 0x8, &Item_watch::OnIconChanged}});
    return c;
}

CIconSetItem::CIconSetItem(CIconSetCtrl* owner, qItem* item) : CContainerItem(owner), m_iconSet(owner) {
    SetServerItem(item);
    m_watch = std::make_unique<Item_watch>(*this);
    ResetIcon();
}

CIconSetItem::~CIconSetItem() {
    m_watch.reset();
}

void CIconSetItem::ResetIcon() {
    m_hasIconPattern = m_watch->WatchesIcon();
    m_iconId = m_hasIconPattern ? m_watch->IconId() : 0;
}

RECT CIconSetItem::GetRect() const {
    return m_iconSet->GetItemRect(m_column, m_row);
}

vq_string CIconSetItem::GetText() const {
    qItem* item = GetServerItem();
    return item != nullptr ? item->GetDisplayText() : vq_string();
}

std::string CIconSetItem::GetLabelText() const {
    return m_iconSet->LabelTextOf(GetServerItem());
}

RECT CIconSetItem::GetLabelRect() const {
    return GetLabelRect(nullptr, GetLabelText());
}

RECT CIconSetItem::GetLabelRect(HDC measure, const std::string& text) const {
    RECT r = GetRect();
    const int s = m_iconSet->GetIconSize().cx;
    if (m_iconSet->GetListMode() > 0)
        r.top += s + 4;
    else
        r.left += s + 4;
    if (m_iconSet->GetRawListMode() < 1 && m_iconSet->GetSafeHwnd() != nullptr) {
        std::optional<win32::Memory_dc> own;
        if (measure == nullptr)
            own.emplace(nullptr);
        const HDC dc = measure != nullptr ? measure : own->get();
        const win32::Selection font(dc, m_iconSet->GetLabelFont());
        RECT measured = r;
        ::DrawText(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_WORD_ELLIPSIS);
        const int h = measured.bottom - measured.top;
        r.top += h <= r.bottom - r.top ? (r.bottom - r.top - h) / 2 : 4;
    }
    return r;
}

void CIconSetItem::Draw(CDC* dc, bool) {
    const HDC hdc = dc->GetSafeHdc();
    const int saved = ::SaveDC(hdc);
    const RECT r = GetRect();
    const int s = m_iconSet->GetIconSize().cx;
    const int x = m_iconSet->GetListMode() == 0 ? r.left : r.left + (r.right - r.left - s) / 2;
    // An item without an icon pattern, or with one that names no picture, shows no icon.
    if (m_hasIconPattern && m_iconId != 0) {
        // The largest image of the icon that fits the cell, at its own size; the manager keeps it.
        SIZE size{};
        if (HICON icon = icon_manager.GetIconHandleById(m_iconId, s, s, CIconManager::fit_largest, &size))
            ::DrawIconEx(hdc, x, r.top, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    }
    ::SelectObject(hdc, m_iconSet->GetLabelFont());
    if (IsSelected()) {
        const bool focused = ::GetFocus() == m_iconSet->GetSafeHwnd();
        ::SetBkMode(hdc, OPAQUE);
        ::SetBkColor(hdc, ::GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        ::SetTextColor(hdc, focused ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
    } else {
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, m_iconSet->GetTextColour());
    }
    const std::string text = GetLabelText();
    RECT label = GetLabelRect(hdc, text);
    ::DrawText(hdc, text.c_str(), -1, &label,
               DT_WORDBREAK | DT_END_ELLIPSIS | (m_iconSet->GetRawListMode() >= 1 ? DT_CENTER : 0));
    ::RestoreDC(hdc, saved);
}

// ---- The control

BEGIN_MESSAGE_MAP(CIconSetCtrl, CContainerCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

iSensor_class& CIconSetCtrl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 8, 1, "CIconSetCtrl",
                           {{sensor_data, &g_iconSetSensors[0], 0x408, &on_icon_set_data},
                            {sensor_list_mode, &g_iconSetSensors[1], 0x8, &on_icon_set_list_mode},
                            {sensor_background, &g_iconSetSensors[2], 0x8, &on_icon_set_look},
                            {sensor_text_colour, &g_iconSetSensors[3], 0x8, &on_icon_set_look},
                            {sensor_bitmap, &g_iconSetSensors[4], 0x8, &on_icon_set_look},
                            {sensor_bitmap_x, &g_iconSetSensors[5], 0x8, &on_icon_set_look},
                            {sensor_bitmap_y, &g_iconSetSensors[6], 0x8, &on_icon_set_look},
                            {sensor_bitmap_stretch_mode, &g_iconSetSensors[7], 0x8, &on_icon_set_look}});
    return c;
}

CIconSetCtrl::CIconSetCtrl(iSensor_class* sensorClass)
    : CContainerCtrl(sensorClass != nullptr ? sensorClass : &sensor_class()) {
    std::fill(std::begin(m_charWidths), std::end(m_charWidths), -1);
    LOGFONTA lf{};
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "Arial CE");
    m_font.reset(::CreateFontIndirect(&lf));
    {
        const win32::Memory_dc screen(nullptr);
        const win32::Selection font(screen.get(), m_font.get());
        SIZE size{};
        ::GetTextExtentPoint32(screen.get(), "Wy", 2, &size);
        m_lineHeight = size.cy;
    }
    SetDataEntryKind(1);
}

CIconSetCtrl::~CIconSetCtrl() {
    if (m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr)
        m_labelEditor->EndEdit(false);
    m_labelEditor.reset();
    RemoveAllItems();
}

Icon_set_settings CIconSetCtrl::ReadPresentationSettings(CVQSuperDoc* document) {
    Icon_set_settings settings;
    // The variables are the program's: without a document any interpreter reads them.
    std::unique_ptr<Qvm_interpreter> local;
    Qvm_interpreter* vm = document != nullptr ? document->GetBasicInterpreter() : nullptr;
    if (vm == nullptr) {
        local = std::make_unique<Qvm_interpreter>();
        vm = local.get();
    }
    const auto text = [vm](const char* name) {
        const kernel::script::Value v = vm->GetValue(name);
        return v.is_invalid() || v.is_nullish() ? std::string() : kernel::script::to_text(v);
    };
    // The presentation's values are the expressions the control watches.
    settings.list_mode = text("_ppListMode");
    settings.background = text("_ppBkgColorExpression");
    settings.background_bitmap = text("_ppBkgBitmap");
    settings.bitmap_x = text("_ppBkgBitmapX");
    settings.bitmap_y = text("_ppBkgBitmapY");
    settings.bitmap_stretch_mode = text("_ppBkgBitmapStretchMode");
    settings.text_colour = text("_ppTextColorExpression");
    settings.on_key_down = text("_ppOnKeyDown");
    settings.new_element = text("_ppActionOnNewElement");
    settings.delete_element = text("_ppActionOnDeleteElement");
    settings.item_choice = text("_ppActionOnItemChoice");
    settings.item_dbl_click = text("_ppActionOnItemDblClick");
    settings.label_change = text("_ppLabelChangeExpr");
    settings.item_text = text("_ppItemTextExpr");
    settings.item_icon = text("_ppItemIconExpr");
    return settings;
}

void CIconSetCtrl::Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style) {
    Setup(document, dataExpression, style, ReadPresentationSettings(document));
}

void CIconSetCtrl::Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style,
                         const Icon_set_settings& settings) {
    SetDocument(document);
    m_dataExpression = dataExpression;
    m_settings = settings;
    m_style = style;
    SetDataEntryKind((style & style_entry_kind_2) != 0 ? 2 : (style & style_entry_kind_1) != 0 ? 1 : 0);
    SensorSetExpression(sensor_data, dataExpression);
    const std::pair<long, const std::string*> watched[] = {
        {sensor_list_mode, &settings.list_mode},
        {sensor_background, &settings.background},
        {sensor_bitmap, &settings.background_bitmap},
        {sensor_bitmap_x, &settings.bitmap_x},
        {sensor_bitmap_y, &settings.bitmap_y},
        {sensor_bitmap_stretch_mode, &settings.bitmap_stretch_mode},
        {sensor_text_colour, &settings.text_colour},
    };
    for (const auto& [id, expression] : watched)
        SensorSetExpression(id, *expression);
    m_listMode = SensorLong(sensor_list_mode, 0);
}

namespace {

void register_icon_set_class() {
    controls::register_control_class(CIconSetCtrl::window_class,
                                     CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS, 15);
}

// The class is there from the start, for any window that asks for it by name.
[[maybe_unused]] const bool icon_set_class_registered = (register_icon_set_class(), true);

} // namespace

BOOL CIconSetCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    register_icon_set_class();
    const DWORD exStyle = (m_style & style_no_border) == 0 ? WS_EX_STATICEDGE : 0;
    return CWnd::CreateEx(exStyle, window_class, "", style, rect, parent, id);
}

long CIconSetCtrl::SensorLong(long id, long fallback) const {
    auto* self = const_cast<CIconSetCtrl*>(this);
    if (self->SensorGetExpression(id).empty())
        return fallback;
    const variant v = self->SensorGetValue(id);
    return v.IsFlagOn(variant::flag_invalid) ? fallback : v.ToLong();
}

qCollection* CIconSetCtrl::OwnCollection() const {
    // The common case, a collection of the shown item, is read without the interpreter.
    qItem* owner = GetEvaluatorItem();
    const std::string prefix = "self.";
    if (owner == nullptr || m_dataExpression.rfind(prefix, 0) != 0)
        return nullptr;
    const std::string name = m_dataExpression.substr(prefix.size());
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        return nullptr;
    return owner->get_collection(name);
}

template <class Reserve, class Add>
bool CIconSetCtrl::VisitData(Reserve&& reserve, Add&& add, bool& single) const {
    single = false;
    if (qCollection* collection = OwnCollection()) {
        reserve(static_cast<std::size_t>(collection->GetElementsNo()));
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (qItem* element = collection->GetAt(i))
                add(element);
        return true;
    }
    if (m_dataExpression.empty())
        return false;
    kernel::script::Value value;
    if (!const_cast<CIconSetCtrl*>(this)->EvaluateOn(GetEvaluatorItem(), value, m_dataExpression, 0x20))
        return false;
    // Only an item object or a collection makes cells: no number is taken for an item.
    kernel::script::Script_object* object = value.object();
    if (object == nullptr)
        return false;
    if (qItem* item = kernel::binding::object_item(object)) {
        reserve(1);
        add(item);
        single = true;
        return true;
    }
    if (!object->is_collection())
        return false;
    // A kernel collection (as "self.Project.Activities" gives) is read straight: no script object is
    // made for each of its elements.
    if (const qCollection* collection = kernel::binding::find_object_collection(object)) {
        reserve(static_cast<std::size_t>(collection->GetElementsNo()));
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (qItem* element = collection->GetAt(i))
                add(element);
        return true;
    }
    reserve(object->size());
    for (std::size_t i = 0; i < object->size(); ++i)
        if (qItem* element = kernel::binding::object_item(object->at(i).object()))
            add(element);
    return true;
}

bool CIconSetCtrl::ReadElements(bool& single) {
    m_elements.clear();
    return VisitData([&](std::size_t count) { m_elements.reserve(count); },
                     [&](qItem* element) { m_elements.push_back(element); }, single);
}

void CIconSetCtrl::Element_list::erase(std::size_t at, std::size_t count) {
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at),
                  m_items.begin() + static_cast<std::ptrdiff_t>(at + count));
    m_widths.erase(m_widths.begin() + static_cast<std::ptrdiff_t>(at),
                   m_widths.begin() + static_cast<std::ptrdiff_t>(at + count));
}

void CIconSetCtrl::Element_list::insert(std::size_t at, const qItem* const* items, std::size_t count) {
    std::vector<qItemPtr> added;
    added.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        added.emplace_back(const_cast<qItem*>(items[i]));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    m_widths.insert(m_widths.begin() + static_cast<std::ptrdiff_t>(at), count, unmeasured(0));
}

qCollection* CIconSetCtrl::GetCollection() const {
    if (m_singleItem || m_dataExpression.empty())
        return nullptr;
    if (qCollection* collection = OwnCollection())
        return collection;
    kernel::script::Value value;
    if (!const_cast<CIconSetCtrl*>(this)->EvaluateOn(GetEvaluatorItem(), value, m_dataExpression, 0x20))
        return nullptr;
    return value.object() != nullptr ? kernel::binding::object_collection(value.object()) : nullptr;
}

void CIconSetCtrl::RebuildItems() {
    RemoveAllItems();
    m_built = true;
    m_listMode = SensorLong(sensor_list_mode, 0);
    // The elements are read straight into their places: no list of them is made first.
    bool single = false;
    ReadElements(single);
    m_singleItem = single;
    const auto stamp = kernel_stamps();
    InsertEmptyItems(0, static_cast<int>(m_elements.size()));
    if (!TakeKeptLabels())
        MeasureLabels();
    ArrangeItems();
    if (GetItemCount() > 0) {
        // Selecting the first cell gives a notice when it was not marked yet; the one item of a
        // single-item view is marked at once and gets none here.
        CIconSetItem* first = GetCell(0);
        if (m_singleItem)
            first->SetSelectedFlag(true);
        SelectItem(first, false);
    }
    // The rebuild always ends with a notice of the selection as it now is: a collection's first cell
    // is thus chosen twice, a single item once.
    OnSelectionChanged(true, -1);
    BuildCellsInView();
    ReleaseCellsOutOfView();
    FullInvalidate();
    // Kept only when the choice script changed nothing since the labels were read.
    if (kernel_stamps() == stamp)
        KeepLabels(stamp);
}

void CIconSetCtrl::OnDataChanged() {
    FollowCollection();
}

void CIconSetCtrl::DeferDataNotifications() {
    SensorSetOnIdleInform(sensor_data, 2, 0, nullptr);
}

bool CIconSetCtrl::FollowCollection() {
    if (!m_built)
        return false;
    // The data is read against the places: only from the first element that differs is it listed.
    const std::size_t before = m_elements.size();
    std::vector<qItem*> now;
    std::size_t count = 0, same = 0;
    bool differs = false, single = false;
    VisitData([&](std::size_t n) { count = n; },
              [&](qItem* element) {
                  if (!differs) {
                      if (same < before && m_elements.item(same) == element) {
                          ++same;
                          return;
                      }
                      differs = true;
                      now.reserve(count);
                      for (std::size_t i = 0; i < same; ++i)
                          now.push_back(m_elements.item(i));
                  }
                  now.push_back(element);
              },
              single);
    // A single item is shown afresh on any change, and so is data that turned into one or from one.
    if (single || m_singleItem) {
        RebuildItems();
        return true;
    }
    if (!differs) {
        if (same == before)
            return false;
        // Places went from the end.
        for (std::size_t i = 0; i < same; ++i)
            now.push_back(m_elements.item(i));
    }
    // What changed lies between the longest unchanged start and end: a single addition or removal,
    // or a run of them, anywhere. Other changes replace the places between.
    const std::size_t after = now.size();
    std::size_t head = 0;
    while (head < before && head < after && m_elements.item(head) == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before - head && tail < after - head &&
           m_elements.item(before - 1 - tail) == now[after - 1 - tail])
        ++tail;
    if (head == before && head == after)
        return false;
    const int at = static_cast<int>(head);
    const int gone = static_cast<int>(before - head - tail), came = static_cast<int>(after - head - tail);
    // The cells' size and the first line in view decide whether the places before the change stay.
    const SIZE cellBefore = GetCellSize();
    const int firstBefore = m_firstVisible;
    const RECT clientBefore = client_of(m_hWnd);
    // A selected element that only moved keeps its selection.
    const int selected = GetFirstSelectedIndex();
    const bool selectionGoes = selected >= at && selected < at + gone;
    const qItemPtr moved =
        selectionGoes ? m_elements.item_ptr(static_cast<std::size_t>(selected)) : qItemPtr();

    bool widestGone = false;
    for (int i = at; i < at + gone && !widestGone; ++i) {
        const int width = m_elements.label_width(static_cast<std::size_t>(i));
        widestGone = width >= 0 && width >= m_labelWidth;
    }
    RemoveItemsAt(at, gone);
    m_elements.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(gone));
    m_elements.insert(static_cast<std::size_t>(at), now.data() + head, static_cast<std::size_t>(came));
    InsertEmptyItems(at, came);
    if (came > 0)
        m_lastAdded = at + came - 1;
    if (GetListMode() == 0) {
        // A few additions are measured at once; many are estimated like a new collection.
        constexpr int measured_at_once = 64;
        std::optional<Label_meter> meter;
        if (came > 0)
            meter.emplace(*this);
        for (int i = at; i < at + came; ++i) {
            const auto e = static_cast<std::size_t>(i);
            if (came <= measured_at_once)
                Measure(*meter, e);
            else
                m_elements.set_unmeasured(e, meter->Estimate(ReadLabel(e)));
        }
        const int widest = m_labelWidth;
        if (widestGone) {
            // Another label as wide as the one that went keeps the cells as they are.
            m_labelWidth = 0;
            for (std::size_t e = 0; e < m_elements.size(); ++e)
                m_labelWidth = std::max(m_labelWidth, m_elements.label_width(e));
        }
        if ((widestGone && m_labelWidth < widest) || came > measured_at_once) {
            if (!meter)
                meter.emplace(*this);
            FindWidestLabel(*meter);
        }
    }

    if (selectionGoes) {
        for (int i = at; i < at + came; ++i)
            if (m_elements.item(static_cast<std::size_t>(i)) == moved.get()) {
                GetCell(i)->SetSelectedFlag(true);
                break;
            }
        SyncSelection();
    }
    const SIZE cell = GetCellSize();
    const bool sameCells = cell.cx == cellBefore.cx && cell.cy == cellBefore.cy;
    // Cells of the same size keep their places up to the change; only those after it move.
    PlaceCellsFrom(sameCells ? at : 0);
    UpdateScrollBars();
    BuildCellsInView();
    const RECT client = client_of(m_hWnd);
    if (!sameCells || m_firstVisible != firstBefore || !::EqualRect(&client, &clientBefore)) {
        FullInvalidate();
        return true;
    }
    // The places from the change on show other elements now, up to the longer of the two sets; a
    // replacement of as many as went changes only its own places.
    InvalidatePlaces(at, came == gone ? at + came : static_cast<int>(std::max(before, after)));
    return true;
}

void CIconSetCtrl::InvalidatePlaces(int from, int to) {
    if (m_hWnd == nullptr || m_singleItem)
        return;
    const RECT c = client_of(m_hWnd);
    const SIZE cell = GetCellSize();
    const bool rowFlow = IsRowFlow();
    // Places in view, with those past the last element: a removal empties them.
    const int perLine = std::max(1, rowFlow ? GetVisibleColumns() : GetVisibleRows());
    const int lines = std::max(1, rowFlow ? divide_up(c.bottom - c.top, std::max<int>(1, cell.cy))
                                          : divide_up(c.right - c.left, std::max<int>(1, cell.cx)));
    from = std::max(from, m_firstVisible * perLine);
    to = std::min(to, (m_firstVisible + lines) * perLine);
    // Each line's run of changed places is one rectangle.
    for (int line = from / perLine; from < to; ++line) {
        const int end = std::min(to, (line + 1) * perLine);
        const int a = from - line * perLine, b = end - line * perLine;
        const RECT first = rowFlow ? GetItemRect(a, line) : GetItemRect(line, a);
        const RECT last = rowFlow ? GetItemRect(b - 1, line) : GetItemRect(line, b - 1);
        RECT r{first.left, first.top, last.right, last.bottom};
        ::InvalidateRect(m_hWnd, &r, FALSE);
        from = end;
    }
}

void CIconSetCtrl::RemoveAllItems() {
    CContainerCtrl::RemoveAllItems();
    LetGoKeptLabels();
    m_elements.clear();
}

std::unique_ptr<CContainerItem> CIconSetCtrl::MakeItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return nullptr;
    const auto e = static_cast<std::size_t>(index);
    // A cell in view measures its label: the widest so far widens every cell.
    MeasureLabel(e);
    auto cell = std::make_unique<CIconSetItem>(this, m_elements.item(e));
    PlaceCell(cell.get(), index);
    return cell;
}

CIconSetItem* CIconSetCtrl::GetCell(int index) {
    return static_cast<CIconSetItem*>(EnsureItem(index));
}

vq_string CIconSetCtrl::GetItemText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return vq_string();
    return m_elements.item(static_cast<std::size_t>(index))->GetDisplayText();
}

std::string CIconSetCtrl::LabelTextOf(const qItem* element) const {
    const std::string text = element != nullptr ? element->GetDisplayText().str() : std::string();
    return GetRawListMode() < 1 ? " " + text + " " : text;
}

void CIconSetCtrl::GetPlacesInView(int& first, int& last) const {
    const int count = GetItemCount();
    if (m_singleItem) {
        first = 0;
        last = count;
        return;
    }
    const SIZE cell = GetCellSize();
    const RECT c = client_of(m_hWnd);
    // A line only partly in view counts.
    if (IsRowFlow()) {
        const int columns = GetColumnCount();
        const int rows = divide_up(c.bottom - c.top, std::max<int>(1, cell.cy));
        first = std::min(count, m_firstVisible * columns);
        last = std::min(count, (m_firstVisible + std::max(1, rows)) * columns);
    } else {
        const int rows = GetRowCount();
        const int columns = divide_up(c.right - c.left, std::max<int>(1, cell.cx));
        first = std::min(count, m_firstVisible * rows);
        last = std::min(count, (m_firstVisible + std::max(1, columns)) * rows);
    }
}

void CIconSetCtrl::BuildCellsInView() {
    // Building measures labels: one wider than the others widens the cells, and fewer are then in view.
    for (int pass = 0; pass < 3; ++pass) {
        int first = 0, last = 0;
        GetPlacesInView(first, last);
        for (int i = first; i < last; ++i)
            GetCell(i);
        if (!m_layoutStale)
            return;
        TakeLayoutChange();
    }
}

void CIconSetCtrl::ReleaseCellsOutOfView() {
    int first = 0, last = 0;
    GetPlacesInView(first, last);
    for (const int i : GetBuiltPlaces())
        if (i < first || i >= last)
            if (const CContainerItem* cell = GetItem(i); cell != nullptr && !cell->IsSelected())
                ReleaseItem(i);
}

void CIconSetCtrl::ShowFromFirstVisible() {
    BuildCellsInView();
    FullInvalidate();
    UpdateScrollBars();
}

bool CIconSetCtrl::OnPageFirstShow(int reserved) {
    CContainerCtrl::OnPageFirstShow(reserved);
    // Only a set that activation will rebuild leaves its reading to it.
    return GetMode() != mode_active;
}

void CIconSetCtrl::Activate() {
    if (GetMode() != mode_active)
        RebuildItems();
    CContainerCtrl::Activate();
}

void CIconSetCtrl::OnListModeChanged() {
    m_listMode = SensorLong(sensor_list_mode, 0);
    m_firstVisible = 0;
    MeasureLabels();
    ArrangeItems();
    BuildCellsInView();
    FullInvalidate();
}

int CIconSetCtrl::GetListMode() const {
    return static_cast<int>(std::clamp(m_listMode, 0L, 2L));
}

SIZE CIconSetCtrl::GetIconSize() const {
    const int s = 16 * (GetListMode() == 0 ? 1 : GetListMode() == 1 ? 2 : 3);
    return SIZE{s, s};
}

SIZE CIconSetCtrl::GetCellSize() const {
    const int s = GetIconSize().cx;
    return GetListMode() == 0 ? SIZE{s + m_labelWidth + 4, s} : SIZE{3 * s, s + 2 * m_lineHeight + 4};
}

bool CIconSetCtrl::IsRowFlow() const {
    return (m_style & style_row_flow) != 0 || ((m_style & style_column_flow) == 0 && GetListMode() != 0);
}

int CIconSetCtrl::GetVisibleRows() const {
    const RECT c = client_of(m_hWnd);
    return std::max<int>(1, (c.bottom - c.top) / std::max<LONG>(1, GetCellSize().cy));
}

int CIconSetCtrl::GetVisibleColumns() const {
    const RECT c = client_of(m_hWnd);
    return std::max<int>(1, (c.right - c.left) / std::max<LONG>(1, GetCellSize().cx));
}

int CIconSetCtrl::GetRowCount() const {
    return IsRowFlow() ? divide_up(GetItemCount(), GetVisibleColumns()) : GetVisibleRows();
}

int CIconSetCtrl::GetColumnCount() const {
    return IsRowFlow() ? GetVisibleColumns() : divide_up(GetItemCount(), GetVisibleRows());
}

RECT CIconSetCtrl::GetItemRect(int column, int row) const {
    const SIZE cell = GetCellSize();
    if (m_singleItem) {
        // The one cell spans the control and sits in its middle.
        const RECT c = client_of(m_hWnd);
        const int cy = (c.top + c.bottom) / 2, h = cell.cy / 2;
        return RECT{c.left, cy - h, c.right, cy + h};
    }
    int x = column, y = row;
    if (IsRowFlow())
        y -= m_firstVisible;
    else
        x -= m_firstVisible;
    return RECT{x * cell.cx, y * cell.cy, (x + 1) * cell.cx, (y + 1) * cell.cy};
}

CIconSetItem* CIconSetCtrl::GetCellAt(int column, int row) {
    const int rows = GetRowCount(), columns = GetColumnCount();
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    return GetCell(IsRowFlow() ? row * columns + column : column * rows + row);
}

void CIconSetCtrl::PlaceCell(CIconSetItem* cell, int index) const {
    if (IsRowFlow()) {
        const int columns = std::max(1, GetColumnCount());
        cell->SetPosition(index % columns, index / columns);
    } else {
        const int rows = std::max(1, GetRowCount());
        cell->SetPosition(index / rows, index % rows);
    }
}

void CIconSetCtrl::ArrangeItems() {
    PlaceCellsFrom(0);
    UpdateScrollBars();
}

void CIconSetCtrl::PlaceCellsFrom(int from) {
    // Only built cells hold a place; the others get theirs when they are built.
    for (const int i : GetBuiltPlaces(std::max(0, from)))
        if (auto* cell = static_cast<CIconSetItem*>(GetItem(i)))
            PlaceCell(cell, i);
    m_firstVisible = clamp_to(m_firstVisible, (IsRowFlow() ? GetRowCount() : GetColumnCount()) - 1);
}

bool CIconSetCtrl::MeasureLabel(std::size_t e) {
    if (GetListMode() != 0)
        return false;
    if (m_elements.label_width(e) < 0) {
        Label_meter meter(*this);
        Measure(meter, e);
    }
    return true;
}

void CIconSetCtrl::Measure(Label_meter& meter, std::size_t e) {
    const std::string text = ReadLabel(e);
    const int width = meter.Measure(text);
    m_elements.set_measured(e, width);
    const int missed = width - meter.Estimate(text);
    m_estimateSlack = m_slackSamples > 0 ? std::max(m_estimateSlack, missed) : missed;
    ++m_slackSamples;
    if (width > m_labelWidth) {
        m_labelWidth = width;
        // The cells widened: their places and the scroll bar follow at the next safe moment.
        m_layoutStale = true;
        FullInvalidate();
    }
}

void CIconSetCtrl::FindWidestLabel(Label_meter& meter) {
    int widestEstimate = INT_MIN;
    std::size_t unmeasured = 0;
    for (std::size_t e = 0; e < m_elements.size(); ++e)
        if (const int width = m_elements.label_width(e); width >= 0) {
            m_labelWidth = std::max(m_labelWidth, width);
        } else {
            widestEstimate = std::max(widestEstimate, m_elements.estimate(e));
            ++unmeasured;
        }
    if (widestEstimate == INT_MIN ||
        (m_slackSamples >= icon_set_sample_labels && widestEstimate + m_estimateSlack <= m_labelWidth))
        return;
    std::vector<int> open;
    open.reserve(unmeasured);
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements.label_width(i) < 0)
            open.push_back(static_cast<int>(i));
    // The widest estimates first: a few labels are measured to learn how far estimates miss, then only
    // those that could still be wider than the widest known. A heap gives them without sorting all.
    const auto narrower = [this](int a, int b) {
        return m_elements.estimate(static_cast<std::size_t>(a)) <
               m_elements.estimate(static_cast<std::size_t>(b));
    };
    std::make_heap(open.begin(), open.end(), narrower);
    while (!open.empty()) {
        const auto e = static_cast<std::size_t>(open.front());
        if (m_slackSamples >= icon_set_sample_labels &&
            m_elements.estimate(e) + m_estimateSlack <= m_labelWidth)
            break;
        std::pop_heap(open.begin(), open.end(), narrower);
        open.pop_back();
        Measure(meter, e);
    }
}

std::string CIconSetCtrl::ReadLabel(std::size_t e) {
    ++m_readLabels;
    return LabelTextOf(m_elements.item(e));
}

bool CIconSetCtrl::TakeKeptLabels() {
    Kept_labels* keptLabels = KeptLabels();
    if (keptLabels == nullptr)
        return false;
    Kept_labels& kept = *keptLabels;
    if (kept.stamp != kernel_stamps()) {
        // Labels read before a change hold no longer.
        kept.owner = nullptr;
        kept.drop_copy();
        return false;
    }
    if (GetListMode() != 0 || m_singleItem || m_elements.size() < icon_set_kept_labels_from ||
        kept.list_mode != m_listMode)
        return false;
    // The set that kept them holds them while it lives, else the copy it left.
    const Element_list* live =
        kept.owner != nullptr && kept.owner->GetListMode() == 0 ? &kept.owner->m_elements : nullptr;
    if (kept.owner != nullptr && live == nullptr)
        return false;
    const std::size_t count = m_elements.size();
    bool same = count == (live != nullptr ? live->size() : kept.items.size());
    for (std::size_t i = 0; i < count && same; ++i)
        same = m_elements.item(i) == (live != nullptr ? live->item(i) : kept.items[i]);
    if (!same)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        m_elements.set_width_word(i, live != nullptr ? live->width_word(i) : kept.widths[i]);
    const int slack = live != nullptr ? kept.owner->m_estimateSlack : kept.estimate_slack;
    const int samples = live != nullptr ? kept.owner->m_slackSamples : kept.slack_samples;
    // This set holds them now: the copy goes.
    kept.drop_copy();
    if (m_slackSamples < samples) {
        m_estimateSlack = slack;
        m_slackSamples = samples;
    }
    // The widths known and the estimates stand; those whose estimate may still make them the widest
    // are measured as after a reading.
    m_labelWidth = 0;
    m_layoutStale = false;
    Label_meter meter(*this);
    FindWidestLabel(meter);
    m_layoutStale = false;
    return true;
}

void CIconSetCtrl::KeepLabels(std::pair<std::uint64_t, std::uint64_t> stamp) const {
    if (GetListMode() != 0 || m_singleItem || m_elements.size() < icon_set_kept_labels_from)
        return;
    Kept_labels* keptLabels = KeptLabels();
    if (keptLabels == nullptr)
        return;
    Kept_labels& kept = *keptLabels;
    kept.stamp = stamp;
    kept.list_mode = m_listMode;
    kept.owner = this;
    kept.drop_copy();
}

void CIconSetCtrl::LetGoKeptLabels() const {
    Kept_labels* keptLabels = KeptLabels();
    if (keptLabels == nullptr || keptLabels->owner != this)
        return;
    Kept_labels& kept = *keptLabels;
    kept.owner = nullptr;
    kept.drop_copy();
    // Nothing is kept as the program closes: no set is built after it.
    if (GetListMode() != 0 || kept.stamp != kernel_stamps() || global_app_state.is_closing())
        return;
    kept.items.resize(m_elements.size());
    kept.widths.resize(m_elements.size());
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        kept.items[i] = m_elements.item(i);
        kept.widths[i] = m_elements.width_word(i);
    }
    kept.estimate_slack = m_estimateSlack;
    kept.slack_samples = m_slackSamples;
}

void CIconSetCtrl::MeasureLabels() {
    m_labelWidth = 0;
    m_layoutStale = false;
    for (std::size_t e = 0; e < m_elements.size(); ++e)
        m_elements.set_unmeasured(e);
    // In the icon views the cells are as wide whatever their labels.
    if (m_elements.empty() || GetListMode() != 0)
        return;
    Label_meter meter(*this);
    for (std::size_t e = 0; e < m_elements.size(); ++e) {
        const std::string text = ReadLabel(e);
        if (const int known = meter.Known(text); known >= 0)
            m_elements.set_measured(e, known);
        else
            m_elements.set_unmeasured(e, meter.Estimate(text));
    }
    FindWidestLabel(meter);
    m_layoutStale = false;
}

void CIconSetCtrl::TakeLayoutChange() {
    m_layoutStale = false;
    ArrangeItems();
    FullInvalidate();
}

void CIconSetCtrl::SetFirstColumn(int column) {
    m_firstVisible = clamp_to(column, GetColumnCount() - 1);
    ShowFromFirstVisible();
}

void CIconSetCtrl::SetFirstRow(int row) {
    m_firstVisible = clamp_to(row, GetRowCount() - 1);
    ShowFromFirstVisible();
}

int CIconSetCtrl::GetLastVisibleRow() const {
    return m_firstVisible + std::max(0, GetVisibleRows() - 1);
}

int CIconSetCtrl::GetLastVisibleColumn() const {
    return m_firstVisible + std::max(0, GetVisibleColumns() - 1);
}

void CIconSetCtrl::PageBack() {
    if (IsRowFlow())
        SetFirstRow(m_firstVisible - GetVisibleRows());
    else
        SetFirstColumn(m_firstVisible - GetVisibleColumns());
}

void CIconSetCtrl::PageForward() {
    if (IsRowFlow())
        SetFirstRow(m_firstVisible + GetVisibleRows());
    else
        SetFirstColumn(m_firstVisible + GetVisibleColumns());
}

void CIconSetCtrl::UpdateScrollBars() {
    if (m_hWnd == nullptr)
        return;
    const bool rowFlow = IsRowFlow();
    ::ShowScrollBar(m_hWnd, rowFlow ? SB_HORZ : SB_VERT, FALSE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = (rowFlow ? GetRowCount() : GetColumnCount()) - 1;
    info.nPage = static_cast<UINT>(rowFlow ? GetVisibleRows() : GetVisibleColumns());
    info.nPos = m_firstVisible;
    // The bar lies in the frame: when it changed, the frame is drawn again, not the cells (a new
    // element out of view changes the bar alone).
    const int bar = rowFlow ? SB_VERT : SB_HORZ;
    SCROLLINFO was{}, is{};
    was.cbSize = is.cbSize = sizeof info;
    was.fMask = is.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    ::GetScrollInfo(m_hWnd, bar, &was);
    ::SetScrollInfo(m_hWnd, bar, &info, FALSE);
    ::GetScrollInfo(m_hWnd, bar, &is);
    if (was.nMin != is.nMin || was.nMax != is.nMax || was.nPage != is.nPage || was.nPos != is.nPos) {
        const RECT none{};
        ::RedrawWindow(m_hWnd, &none, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    }
    // When the bar moved, the cells follow it at once. A thread that runs the kernel keeps its repaints
    // queued as update requests: the one waiting for this control is carried out now. Elsewhere the
    // window paints what the new position invalidated. A bar that stayed leaves painting to its turn
    // (a layout refresh comes often, and painting each one would cost more than the rest of it).
    if (std::exchange(m_barPosition, m_firstVisible) == m_firstVisible)
        return;
    FullInvalidate();
    if (!on_kernel_thread()) {
        ::UpdateWindow(m_hWnd);
        return;
    }
    if (Update_request_list* list = thread_update_requests())
        if (auto request = list->take(static_cast<User_assistance_interface*>(this)))
            update_content(0, request.get());
}

void CIconSetCtrl::OnItemActivated(CContainerItem* item) {
    auto* cell = static_cast<CIconSetItem*>(item);
    if (cell == nullptr)
        return;
    const bool rowFlow = IsRowFlow();
    const int at = rowFlow ? cell->GetRow() : cell->GetColumn();
    const int visible = rowFlow ? GetVisibleRows() : GetVisibleColumns();
    if (at >= m_firstVisible && at <= m_firstVisible + visible)
        return;
    m_firstVisible = clamp_to(at, (rowFlow ? GetRowCount() : GetColumnCount()) - 1);
    ShowFromFirstVisible();
}

COLORREF CIconSetCtrl::GetBackgroundColor() const {
    return static_cast<COLORREF>(SensorLong(sensor_background, 0xFFFFFF));
}

COLORREF CIconSetCtrl::GetTextColour() {
    return CVQGDIObjects::UniColorGetRGB(static_cast<COLORREF>(SensorLong(sensor_text_colour, 0)));
}

bool CIconSetCtrl::RunOn(qItem* item, const std::string& script) {
    if (script.empty())
        return false;
    kernel::script::Value result;
    return EvaluateOn(item, result, script, 0x10);
}

void CIconSetCtrl::OnSelectionChanged(bool delayed, int delay) {
    CContainerCtrl::OnSelectionChanged(delayed, delay);
    RunItemChoice();
}

void CIconSetCtrl::RunItemChoice() {
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        RunOn(first->GetServerItem(), m_settings.item_choice);
}

CIconSetItem* CIconSetCtrl::AddNewElement() {
    if (m_settings.new_element.empty())
        return nullptr;
    m_lastAdded = -1;
    RunOn(GetEvaluatorItem(), m_settings.new_element);
    FollowCollection();
    CIconSetItem* added = GetCell(m_lastAdded);
    if (added == nullptr)
        return nullptr;
    SelectItem(added, false);
    OnItemActivated(added);
    return added;
}

CIconSetItem* CIconSetCtrl::DeleteElement(CIconSetItem* cell) {
    if (m_settings.delete_element.empty() || cell == nullptr)
        return nullptr;
    const int index = FindItemIndex(cell);
    RunOn(cell->GetServerItem(), m_settings.delete_element);
    // The cell is gone when its element went.
    FollowCollection();
    if (GetItemCount() == 0)
        return nullptr;
    CIconSetItem* next = GetCell(clamp_to(index, GetItemCount() - 1));
    SelectItem(next, false);
    OnItemActivated(next);
    return next;
}

void CIconSetCtrl::BeginLabelEdit(CIconSetItem* cell) {
    if (cell == nullptr || m_settings.label_change.empty() || m_hWnd == nullptr)
        return;
    // The editor of an earlier edit is let go only now: it ended inside its own message handling.
    if (m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr)
        m_labelEditor->EndEdit(true);
    m_labelEditor = std::make_unique<CIconSetEdit>(*this);
    const RECT label = cell->GetLabelRect();
    m_labelEditor->Create(label.left, label.top, label.right, label.bottom, cell->GetText().c_str());
}

CIconSetEdit* CIconSetCtrl::GetLabelEditor() const {
    return m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr ? m_labelEditor.get()
                                                                               : nullptr;
}

void CIconSetCtrl::CommitLabelChange(const std::string& text) {
    CContainerItem* selected = GetItem(GetFirstSelectedIndex());
    if (selected == nullptr || m_settings.label_change.empty())
        return;
    // The text is data for the script, never part of it.
    Qvm_interpreter local;
    Qvm_interpreter& vm = GetDocument() != nullptr ? *GetDocument()->GetBasicInterpreter() : local;
    using kernel::script::Value;
    vm.SetUserInputVal(Value::from_text(text));
    const Value previous = vm.GetSelfRef();
    qItem* item = selected->GetServerItem();
    vm.SetSelfRef(item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value());
    Value result;
    vm.Evaluate(result, m_settings.label_change, 0x10);
    vm.SetSelfRef(previous);
    // The new label may be the widest one: the cells are measured and laid out again.
    MeasureLabels();
    ArrangeItems();
    BuildCellsInView();
    FullInvalidate();
}

void CIconSetCtrl::OnCellTextChanged(CIconSetItem* cell) {
    const int index = FindItemIndex(cell);
    if (index < 0)
        return;
    const auto e = static_cast<std::size_t>(index);
    const int before = m_elements.label_width(e);
    m_elements.set_unmeasured(e);
    if (MeasureLabel(e) && before >= m_labelWidth && m_elements.label_width(e) < before) {
        // The widest label shrank: another may be the widest now.
        Label_meter meter(*this);
        m_labelWidth = 0;
        for (std::size_t other = 0; other < m_elements.size(); ++other)
            if (m_elements.label_width(other) < 0)
                m_elements.set_unmeasured(other, meter.Estimate(ReadLabel(other)));
        FindWidestLabel(meter);
        m_layoutStale = true;
    }
    if (m_layoutStale) {
        TakeLayoutChange();
        BuildCellsInView();
        return;
    }
    // The cells kept their size: only this one shows another text.
    cell->Invalidate();
}

void CIconSetCtrl::FullInvalidate() {
    // On a thread that runs the kernel the window's own invalidation may queue the repaint as its update
    // request; elsewhere the window paints it in its turn.
    if (m_hWnd == nullptr)
        return;
    if (on_kernel_thread()) {
        const RECT client = client_of(m_hWnd);
        Common_wnd::InvalidateRect(&client, TRUE);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CIconSetCtrl::DrawContent(HDC dc, const RECT& client) {
    DrawContent(dc, client, client);
}

void CIconSetCtrl::DrawContent(HDC dc, const RECT& client, const RECT& area) {
    // Under the background lies the window's own face: a colour with an alpha is laid over it.
    const COLORREF colour = GetBackgroundColor();
    const int alpha = CVQGDIObjects::UniColorGetAlpha(colour);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF fill = alpha == 0 ? CVQGDIObjects::UniColorGetRGB(colour)
                                     : icon_set_blend(CVQGDIObjects::UniColorGetRGB(colour), face, alpha);
    win32::fill_solid(dc, area, fill);
    DrawBackgroundBitmap(dc, client);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    CDC* wrapped = CDC::FromHandle(dc);
    BuildCellsInView();
    int first = 0, last = 0;
    GetPlacesInView(first, last);
    for (int i = first; i < last; ++i) {
        CIconSetItem* cell = GetCell(i);
        const RECT r = cell->GetRect();
        RECT meet{};
        if (::IntersectRect(&meet, &r, &area))
            cell->Draw(wrapped, false);
    }
    ::SetBkMode(dc, mode);
}

void CIconSetCtrl::DrawBackgroundBitmap(HDC dc, const RECT& client) {
    if (SensorGetExpression(sensor_bitmap).empty())
        return;
    auto* document = dynamic_cast<CZadIvoruDoc*>(GetDocument());
    vq_memory dib;
    if (document == nullptr || !document->GetBitmapById(SensorLong(sensor_bitmap, 0), dib))
        return;
    long width = 0, height = 0;
    if (!figura::packed_picture_size(dib, width, height))
        return;
    RECT dest = client;
    ::OffsetRect(&dest, static_cast<int>(SensorLong(sensor_bitmap_x, 0)),
                 static_cast<int>(SensorLong(sensor_bitmap_y, 0)));
    figura::apply_image_stretch_mode(dest, width, height,
                                     static_cast<unsigned long>(SensorLong(sensor_bitmap_stretch_mode, 0)));
    figura::paint_packed_picture(dc, dest, dib);
}

void CIconSetCtrl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT client = client_of(m_hWnd);
    // Painting is the moment to let go of cells scrolled away, as nothing holds one here.
    ReleaseCellsOutOfView();
    // Only the cells that meet the part to paint are drawn: a change marks only the places it touched.
    RECT area{};
    if (::IntersectRect(&area, &ps.rcPaint, &client)) {
        // Through a memory picture, so the cells never flicker.
        const win32::Memory_bitmap buffer(dc, client.right - client.left, client.bottom - client.top);
        DrawContent(buffer.dc(), client, area);
        ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.dc(),
                 area.left, area.top, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL CIconSetCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CIconSetCtrl::OnSize(UINT nType, int cx, int cy) {
    CContainerCtrl::OnSize(nType, cx, cy);
    ArrangeItems();
    BuildCellsInView();
}

void CIconSetCtrl::Scroll(int code, int position, int limit) {
    const int page = IsRowFlow() ? GetVisibleRows() : GetVisibleColumns();
    const auto set_first = [&](int first) {
        if (IsRowFlow())
            SetFirstRow(first);
        else
            SetFirstColumn(first);
    };
    switch (code) {
    case SB_LINEUP:
        m_firstVisible = clamp_to(m_firstVisible - 1, limit);
        break;
    case SB_LINEDOWN:
        m_firstVisible = clamp_to(m_firstVisible + 1, limit);
        break;
    case SB_THUMBTRACK:
        m_firstVisible = clamp_to(position, limit);
        break;
    case SB_PAGEUP:
        set_first(m_firstVisible - page);
        return;
    case SB_PAGEDOWN:
        set_first(m_firstVisible + page);
        return;
    default:
        return;
    }
    ShowFromFirstVisible();
}

void CIconSetCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(static_cast<int>(nSBCode), static_cast<int>(nPos), GetColumnCount() - 1);
    ReleaseCellsOutOfView();
}

void CIconSetCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(static_cast<int>(nSBCode), static_cast<int>(nPos), GetRowCount() - 1);
    ReleaseCellsOutOfView();
}

void CIconSetCtrl::OnLButtonDblClk(UINT, CPoint point) {
    ::SetFocus(m_hWnd);
    if (CContainerItem* cell = HitTest(POINT{point.x, point.y}))
        RunOn(cell->GetServerItem(), m_settings.item_dbl_click);
}

void CIconSetCtrl::OnSetFocus(CWnd* pOldWnd) {
    CContainerCtrl::OnSetFocus(pOldWnd);
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        first->Invalidate();
}

void CIconSetCtrl::OnKillFocus(CWnd* pNewWnd) {
    CContainerCtrl::OnKillFocus(pNewWnd);
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        first->Invalidate();
}

void CIconSetCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    HandleKey(nChar, nRepCnt, nFlags);
    if (m_layoutStale)
        TakeLayoutChange();
    // The key may have moved the view; no cell is held any more.
    ReleaseCellsOutOfView();
}

void CIconSetCtrl::HandleKey(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (OnSearchKey(nChar))
        return;
    if (!m_settings.on_key_down.empty()) {
        std::int32_t modifier = ::GetKeyState(VK_CONTROL) < 0 ? 2 : 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            modifier |= 4;
        if ((nFlags & key_flag_alt_down) != 0)
            modifier |= 1;
        // The key reaches the script as variables of the document's interpreter, never as text; the
        // selected cell's item is its element, the control's item its self.
        using kernel::script::Value;
        Qvm_interpreter* vm = GetDocument() != nullptr ? GetDocument()->GetBasicInterpreter() : nullptr;
        Value previous;
        if (vm != nullptr) {
            vm->SetValue(Value::from_long(static_cast<std::int32_t>(nChar)), "_nKey");
            vm->SetValue(Value::from_long(modifier), "_nKeyModifier");
            vm->SetValue(Value::from_long(static_cast<std::int32_t>(nRepCnt)), "_nKeyRepeat");
            CContainerItem* selected = GetItem(GetFirstSelectedIndex());
            qItem* element = selected != nullptr ? selected->GetServerItem() : nullptr;
            vm->SetElementRef(element != nullptr ? kernel::binding::item_value(element) : Value::null(),
                              0x130000, &previous);
        }
        Value result;
        const bool ran = EvaluateOn(GetEvaluatorItem(), result, m_settings.on_key_down, 0x10);
        if (vm != nullptr)
            vm->SetElementRef(previous, 0, nullptr);
        if (ran && kernel::script::to_long(result) != 0)
            return;
    }
    auto* current = static_cast<CIconSetItem*>(GetItem(GetFirstSelectedIndex()));
    if (current == nullptr && GetItemCount() > 0) {
        current = GetCell(0);
        current->SetSelected(true, false, true);
    }
    const bool rowFlow = IsRowFlow();
    const int rows = GetRowCount(), columns = GetColumnCount();
    const int c = current != nullptr ? current->GetColumn() : 0,
              r = current != nullptr ? current->GetRow() : 0;
    CIconSetItem* target = nullptr;
    switch (nChar) {
    case VK_PRIOR:
        PageBack();
        return;
    case VK_NEXT:
        PageForward();
        return;
    case VK_HOME:
        target = GetCell(0);
        m_firstVisible = 0;
        ShowFromFirstVisible();
        break;
    case VK_END:
        target = GetCell(GetItemCount() - 1);
        m_firstVisible = std::max(0, (rowFlow ? rows : columns) - 1);
        ShowFromFirstVisible();
        break;
    case VK_UP:
        target = GetCellAt(c, r - 1);
        if (target == nullptr && m_listMode <= 0 && c >= 1)
            target = GetCellAt(c - 1, rows - 1);
        break;
    case VK_DOWN:
        target = GetCellAt(c, r + 1);
        if (target == nullptr && m_listMode <= 0 && c < columns - 1)
            target = GetCellAt(c + 1, 0);
        break;
    case VK_LEFT:
        target = GetCellAt(c - 1, r);
        break;
    case VK_RIGHT:
        target = GetCellAt(c + 1, r);
        break;
    case VK_DELETE:
    case VK_F3:
        // Both rebuild the cells, the current one with them, and select the cell they leave in front.
        if (nChar == VK_DELETE)
            DeleteElement(current);
        else
            AddNewElement();
        UpdateScrollBars();
        return;
    case VK_F2:
        BeginLabelEdit(current);
        return;
    default:
        return;
    }
    // A key whose target is the current cell chooses it again.
    if (target == nullptr)
        return;
    // An arrow along the flow onto a cell not wholly in view scrolls first: back to the target's line,
    // or on by one line.
    const bool alongFlow =
        rowFlow ? (nChar == VK_UP || nChar == VK_DOWN) : (nChar == VK_LEFT || nChar == VK_RIGHT);
    if (alongFlow) {
        const int line = rowFlow ? target->GetRow() : target->GetColumn();
        const int visible = rowFlow ? GetVisibleRows() : GetVisibleColumns();
        if (line < m_firstVisible || line > m_firstVisible + visible - 1) {
            const bool back = nChar == VK_UP || nChar == VK_LEFT;
            const int first = back ? line : rowFlow ? m_firstVisible + 1 : line - visible + 1;
            m_firstVisible = clamp_to(first, (rowFlow ? rows : columns) - 1);
            Invalidate(TRUE);
            UpdateScrollBars();
            BuildCellsInView();
        }
    }
    current->SetSelected(false, false, true);
    target->SetSelected(true, false, true);
    OnItemActivated(target);
    UpdateScrollBars();
}
