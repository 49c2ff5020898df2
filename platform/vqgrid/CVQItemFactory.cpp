#include "vqgrid/CVQItemFactory.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/grid_items.h"

#include "figura/menu_manager.h"

#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <sstream>

// ---- CVQItemFactory

CVQItemFactory::CVQItemFactory() = default;

CVQItemFactory::~CVQItemFactory() {
    if (m_pGrid != nullptr)
        m_pGrid->FactoryGone(this);
}

void CVQItemFactory::Init(CVQGrid* grid) {
    m_pGrid = grid;
}

CVQDocPort* CVQItemFactory::GetDocPort() const noexcept {
    return static_cast<CVQDocPort*>(m_port.get());
}

void CVQItemFactory::SetDocPort(CVQDocPort* port) {
    if (port != GetDocPort())
        m_port = port;
}

bool CVQItemFactory::ScrollVTo(long, int) {
    return false;
}

void CVQItemFactory::ColumnsChanged() {
    if (m_pGrid != nullptr)
        m_pGrid->OnColumnsChanged();
}

int CVQItemFactory::AddColumn(const Grid_column& column) {
    m_columns.push_back(column);
    const int all = static_cast<int>(m_columns.size()) - 1;
    if (column.visible)
        m_shown.push_back(all);
    ColumnsChanged();
    return all;
}

bool CVQItemFactory::RemoveColumn(int all) {
    if (all < 0 || all >= GetColsNumber())
        return false;
    m_columns.erase(m_columns.begin() + all);
    m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), all), m_shown.end());
    for (int& s : m_shown)
        if (s > all)
            --s;
    ColumnsChanged();
    return true;
}

bool CVQItemFactory::SetColumnName(int all, const std::string& name, const std::string& title) {
    if (all < 0 || all >= GetColsNumber())
        return false;
    const std::string old = m_columns[all].name;
    m_columns[all].name = name;
    m_columns[all].title = title;
    // Kept presets list columns by name.
    for (auto& [preset, text] : m_presets) {
        std::string out;
        std::stringstream in(text);
        std::string part;
        for (bool first = true; std::getline(in, part, ';'); first = false) {
            const std::size_t colon = part.rfind(':');
            if (part.substr(0, colon) == old)
                part = name + (colon == std::string::npos ? std::string() : part.substr(colon));
            out += (first ? "" : ";") + part;
        }
        text = out;
    }
    ColumnsChanged();
    return true;
}

void CVQItemFactory::InitCustomColumns(int count, int fixed) {
    m_columns.clear();
    m_shown.clear();
    for (int i = 0; i < count; ++i) {
        Grid_column c;
        c.name = "C" + std::to_string(i + 1);
        c.title = c.name;
        c.fixed = i < fixed;
        m_columns.push_back(c);
        m_shown.push_back(i);
    }
    ColumnsChanged();
}

void CVQItemFactory::SetFixedColumns(int count) {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].fixed = static_cast<int>(i) < count;
    ColumnsChanged();
}

bool CVQItemFactory::ShowColumn(int all, int width, bool visible) {
    if (all < 0 || all >= GetColsNumber())
        return false;
    Grid_column& c = m_columns[all];
    if (width > 0)
        c.width = width;
    const auto it = std::find(m_shown.begin(), m_shown.end(), all);
    if (visible && it == m_shown.end())
        m_shown.push_back(all);
    else if (!visible && it != m_shown.end())
        m_shown.erase(it);
    c.visible = visible;
    ColumnsChanged();
    return true;
}

int CVQItemFactory::ColumnsAllToShown(int all) const {
    const auto it = std::find(m_shown.begin(), m_shown.end(), all);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
}

int CVQItemFactory::ColumnsShownToAll(int shown) const {
    return shown >= 0 && shown < GetShownColsNumber() ? m_shown[shown] : -1;
}

int CVQItemFactory::ColumnsGridToShown(int grid) const {
    const int header = m_pGrid != nullptr ? m_pGrid->GetHeaderColumnsNo() : 0;
    const int shown = grid - header;
    return shown >= 0 && shown < GetShownColsNumber() ? shown : -1;
}

bool CVQItemFactory::MoveColToPosition(int shown, int newShown) {
    const int n = GetShownColsNumber();
    if (shown < 0 || shown >= n || newShown < 0 || newShown >= n)
        return false;
    if (IsColumnFixed(m_shown[shown]) || IsColumnFixed(m_shown[newShown]))
        return false;
    const int all = m_shown[shown];
    m_shown.erase(m_shown.begin() + shown);
    m_shown.insert(m_shown.begin() + newShown, all);
    ColumnsChanged();
    return true;
}

bool CVQItemFactory::ColumnDragOut(int shown) {
    const int all = ColumnsShownToAll(shown);
    if (all < 0 || IsColumnFixed(all) || GetShownColsNumber() < 2)
        return false;
    return ShowColumn(all, 0, false);
}

bool CVQItemFactory::IsColumnFixed(int all) const {
    return all >= 0 && all < GetColsNumber() && m_columns[all].fixed;
}

const Grid_column* CVQItemFactory::GetColumn(int all) const {
    return all >= 0 && all < GetColsNumber() ? &m_columns[all] : nullptr;
}

int CVQItemFactory::FindColumn(const std::string& name) const {
    for (int i = 0; i < GetColsNumber(); ++i)
        if (m_columns[i].name == name)
            return i;
    return -1;
}

int CVQItemFactory::GetShownColumnWidth(int shown) const {
    const Grid_column* c = GetColumn(ColumnsShownToAll(shown));
    return c ? c->width : 0;
}

void CVQItemFactory::SetShownColumnWidth(int shown, int width) {
    const int all = ColumnsShownToAll(shown);
    if (all >= 0 && width > 0)
        m_columns[all].width = width;
}

std::string CVQItemFactory::GetColumnTitle(int all) const {
    const Grid_column* c = GetColumn(all);
    return c ? c->title : std::string();
}

std::string CVQItemFactory::GetPresetString() const {
    std::string out;
    for (int all : m_shown) {
        if (!out.empty())
            out += ';';
        out += m_columns[all].name + ':' + std::to_string(m_columns[all].width);
    }
    return out;
}

namespace {

// "Name:120;Start:80" to (name, width) pairs; widths that are not numbers keep the column's own.
std::vector<std::pair<std::string, int>> parse_preset(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ';')) {
        const std::size_t colon = part.rfind(':');
        std::string name = colon == std::string::npos ? part : part.substr(0, colon);
        int width = 0;
        if (colon != std::string::npos) {
            const std::string w = part.substr(colon + 1);
            if (!w.empty() && w.size() < 6 && w.find_first_not_of("0123456789") == std::string::npos)
                width = std::stoi(w);
        }
        if (!name.empty())
            out.emplace_back(std::move(name), width);
    }
    return out;
}

} // namespace

bool CVQItemFactory::SetPresetString(const std::string& name, const std::string& text) {
    bool any = false;
    for (const auto& [column, width] : parse_preset(text))
        any = any || FindColumn(column) >= 0;
    if (!any)
        return false;
    m_presets[name] = text;
    m_presetChanged = true;
    return true;
}

bool CVQItemFactory::FindPreset(const std::string& name) const {
    return m_presets.count(name) != 0;
}

bool CVQItemFactory::ReadPreset(const std::string& name) {
    const auto it = m_presets.find(name);
    if (it == m_presets.end())
        return false;
    m_activePreset = name;
    m_presetChanged = true;
    return CheckPreset();
}

bool CVQItemFactory::CheckPreset() {
    const auto it = m_presets.find(m_activePreset);
    if (it == m_presets.end())
        return false;
    std::vector<int> shown;
    // Fixed columns keep their places in front.
    for (int all : m_shown)
        if (m_columns[all].fixed)
            shown.push_back(all);
    for (const auto& [column, width] : parse_preset(it->second)) {
        const int all = FindColumn(column);
        if (all < 0 || std::find(shown.begin(), shown.end(), all) != shown.end())
            continue;
        if (width > 0)
            m_columns[all].width = width;
        shown.push_back(all);
    }
    for (int i = 0; i < GetColsNumber(); ++i)
        m_columns[i].visible = std::find(shown.begin(), shown.end(), i) != shown.end();
    m_shown = std::move(shown);
    ColumnsChanged();
    return true;
}

void CVQItemFactory::RemoveAllPresets() {
    m_presets.clear();
    m_activePreset.clear();
}

std::vector<std::string> CVQItemFactory::GetPresetNames() const {
    std::vector<std::string> names;
    for (const auto& [name, text] : m_presets)
        names.push_back(name);
    return names;
}

std::string CVQItemFactory::GetPresetText(const std::string& name) const {
    const auto it = m_presets.find(name);
    return it == m_presets.end() ? std::string() : it->second;
}

void CVQItemFactory::PrepareRows(long, long) {}

void CVQItemFactory::ResetContextMenu() {
    menu_manager.ResetPopupContextMenus();
}

bool CVQItemFactory::ItemToCell(const CVQGridItem* item, int& col, int& row) const {
    return m_pGrid != nullptr && m_pGrid->ItemToPos(item, col, row);
}

int CVQItemFactory::GetFirstColumn(int from, int, int) const {
    const int shown = GetShownColsNumber();
    return from >= 0 && from < shown ? from : -1;
}

void CVQItemFactory::RefreshGridContents(int, long) {
    if (m_pGrid != nullptr)
        m_pGrid->RereadRows(-1, 1, 1);
}

bool CVQItemFactory::UpdateItem(CVQGridItem*, int, long) {
    return false;
}

void CVQItemFactory::FreeItem(CVQGridItem* item) {
    delete item;
}

CVQGridItem* CVQItemFactory::CreateHeaderRowItem(int) {
    return nullptr;
}

CVQGridItem* CVQItemFactory::CreateSpecialRowItem(int shown, int special) {
    return special == 0 ? CreateHeaderRowItem(shown) : nullptr;
}

bool CVQItemFactory::UpdateSpecialRowItem(CVQGridItem*, int, int) {
    return true;
}

int CVQItemFactory::GetGridRowSize(long) {
    return 0;
}

std::uint64_t CVQItemFactory::GetRowKey(long row) {
    return static_cast<std::uint64_t>(row);
}

long CVQItemFactory::FindRowByKey(std::uint64_t key) {
    return key < static_cast<std::uint64_t>(GetRowsTotal()) ? static_cast<long>(key) : -1;
}

Doc_item* CVQItemFactory::GetRowDocItem(long) {
    return nullptr;
}

long CVQItemFactory::FindRow(Doc_item*) {
    return -1;
}

bool CVQItemFactory::CanTypeNewElement(int) {
    return false;
}

bool CVQItemFactory::NewElementFromText(int, const std::string&) {
    return false;
}

bool CVQItemFactory::IsPlaceholderRow(long) {
    return false;
}

void CVQItemFactory::OnHeaderClick(int) {}

// ---- Item_factory_with_header_creatots

CVQGridItem* Item_factory_with_header_creatots::CreateHeaderRowItem(int shown) {
    auto* item = new CVQHeaderRowGridItem(GetGrid(), RECT{}, GetColumnTitle(ColumnsShownToAll(shown)));
    item->SetColNumber(shown);
    item->SetFactory(this);
    return item;
}

// ---- CVQSampleItemFactory

namespace {

// A cell of a sample row: an edit goes into the row's texts, found again by the row's id.
class Sample_text_item : public CVQTextGridItem {
public:
    Sample_text_item(CWnd* grid, CVQSampleItemFactory* factory, int all)
        : CVQTextGridItem(grid, RECT{}), m_pFactory(factory), m_nAll(all) {}
    const char* GetClassName() const noexcept override { return "CVQTextGridItem"; }
    void Bind(const RowInfo& row) {
        GetFactoryData()[0] = row.GetId();
        SetText(m_nAll >= 0 && m_nAll < static_cast<int>(row.m_texts.size()) ? row.m_texts[m_nAll]
                                                                             : std::string());
    }
    int GetAll() const noexcept { return m_nAll; }

protected:
    bool CommitText(const std::string& text) override {
        if (!m_pFactory->WriteCell(GetFactoryData()[0], m_nAll, text))
            return false;
        return CVQTextGridItem::CommitText(text);
    }

private:
    CVQSampleItemFactory* m_pFactory;
    int m_nAll;
};

} // namespace

CVQSampleItemFactory::CVQSampleItemFactory() = default;
CVQSampleItemFactory::~CVQSampleItemFactory() = default;

std::unique_ptr<RowInfo> CVQSampleItemFactory::CreateNewRowInfo() {
    auto info = std::make_unique<RowInfo>(m_nNextId++);
    info->m_texts.resize(GetColsNumber());
    return info;
}

RowInfo* CVQSampleItemFactory::AddRowInfo() {
    std::unique_ptr<RowInfo> info = CreateNewRowInfo();
    RowInfo* raw = info.get();
    InsertRow(-1, std::move(info));
    return raw;
}

long CVQSampleItemFactory::InsertRow(long row, std::unique_ptr<RowInfo> info) {
    if (!info)
        return -1;
    if (info->GetId() >= m_nNextId)
        m_nNextId = info->GetId() + 1;
    if (row < 0 || row > static_cast<long>(m_rows.size()))
        row = static_cast<long>(m_rows.size());
    m_rows.insert(m_rows.begin() + row, std::move(info));
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return row;
}

bool CVQSampleItemFactory::RemoveRow(long row) {
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + row);
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return true;
}

RowInfo* CVQSampleItemFactory::GetRowInfo(long row) const {
    return row >= 0 && row < static_cast<long>(m_rows.size()) ? m_rows[row].get() : nullptr;
}

bool CVQSampleItemFactory::FindItem(const CVQGridItem* item, long& row) const {
    if (item == nullptr)
        return false;
    const long id = item->GetFactoryData()[0];
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->GetId() == id) {
            row = static_cast<long>(i);
            return true;
        }
    return false;
}

RowInfo* CVQSampleItemFactory::GetNextRowInfo(long& position) const {
    RowInfo* info = GetRowInfo(position);
    if (info == nullptr) {
        position = -1;
        return nullptr;
    }
    ++position;
    if (position >= static_cast<long>(m_rows.size()))
        position = -1;
    return info;
}

CVQGridItem* CVQSampleItemFactory::GetItem(int shown, long row) {
    RowInfo* info = GetRowInfo(row);
    if (info == nullptr)
        return nullptr;
    auto* item = new Sample_text_item(GetGrid(), this, ColumnsShownToAll(shown));
    item->SetEditable(true);
    item->Bind(*info);
    return item;
}

bool CVQSampleItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    auto* cell = dynamic_cast<Sample_text_item*>(item);
    RowInfo* info = GetRowInfo(row);
    if (cell == nullptr || info == nullptr || cell->GetAll() != ColumnsShownToAll(shown))
        return false;
    cell->Bind(*info);
    return true;
}

int CVQSampleItemFactory::GetGridRowSize(long row) {
    const RowInfo* info = GetRowInfo(row);
    return info ? info->m_nHeight : 0;
}

std::uint64_t CVQSampleItemFactory::GetRowKey(long row) {
    const RowInfo* info = GetRowInfo(row);
    return info ? static_cast<std::uint64_t>(info->GetId()) : 0;
}

long CVQSampleItemFactory::FindRowByKey(std::uint64_t key) {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (static_cast<std::uint64_t>(m_rows[i]->GetId()) == key)
            return static_cast<long>(i);
    return -1;
}

bool CVQSampleItemFactory::WriteCell(long rowId, int all, const std::string& text) {
    if (all < 0)
        return false;
    for (const auto& row : m_rows)
        if (row->GetId() == rowId) {
            if (static_cast<int>(row->m_texts.size()) <= all)
                row->m_texts.resize(all + 1);
            row->m_texts[all] = text;
            return true;
        }
    return false;
}

// ---- CVQPortItemFactory

CVQPortItemFactory::CVQPortItemFactory() = default;
CVQPortItemFactory::~CVQPortItemFactory() = default;

void CVQPortItemFactory::SetDocPort(CVQDocPort* port) {
    // The row infos are those of the old port's items.
    if (port != GetDocPort())
        m_rowInfos.clear();
    CVQItemFactory::SetDocPort(port);
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 0);
}

void CVQPortItemFactory::OnNewItemFocused(Doc_item*, Doc_item*) {}

namespace {
thread_local int user_input_depth = 0;
} // namespace

bool CVQItemFactory::GetInUserInputProcessing() noexcept {
    return user_input_depth > 0;
}

CVQItemFactory::User_input_scope::User_input_scope(bool input) noexcept : m_input(input) {
    if (m_input)
        ++user_input_depth;
}

CVQItemFactory::User_input_scope::~User_input_scope() {
    if (m_input)
        --user_input_depth;
}

bool CVQItemFactory::User_input_scope::is_input_message(unsigned message) noexcept {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

Doc_item* CVQPortItemFactory::GetFocusedItem() {
    CVQGrid* grid = GetGrid();
    const long row = grid != nullptr ? grid->GetFocusDataRow() : -1;
    return row >= 0 && !IsPlaceholderRow(row) ? GetRowDocItem(row) : nullptr;
}

bool CVQPortItemFactory::UpdateDocPort() {
    const long items = ItemCount();
    const bool changed = items != m_nKnownItems;
    m_nKnownItems = items;
    return changed;
}

namespace {

std::uint32_t doc_item_handle(const Doc_item* item) {
    qItem* q = item != nullptr ? const_cast<Doc_item*>(item)->GetQItem() : nullptr;
    return q != nullptr ? q->get_handle() : 0;
}

} // namespace

RowInfo* CVQPortItemFactory::GetRowInfo(const Doc_item* item) const {
    const auto it = m_rowInfos.find(item);
    if (item == nullptr || it == m_rowInfos.end() || it->second.handle != doc_item_handle(item))
        return nullptr;
    return it->second.info.get();
}

RowInfo* CVQPortItemFactory::GetRowInfo(long row) const {
    return GetRowInfo(const_cast<CVQPortItemFactory*>(this)->GetRowDocItem(row));
}

RowInfo* CVQPortItemFactory::KeepRowInfo(const Doc_item* item) {
    if (item == nullptr)
        return nullptr;
    if (RowInfo* kept = GetRowInfo(item))
        return kept;
    Kept_row_info& entry = m_rowInfos[item];
    entry.handle = doc_item_handle(item);
    entry.info = CreateNewRowInfo();
    return entry.info.get();
}

RowInfo* CVQPortItemFactory::GetNextRowInfo(long& position) const {
    if (position < 0 || position >= static_cast<long>(m_rowInfos.size())) {
        position = -1;
        return nullptr;
    }
    RowInfo* info = std::next(m_rowInfos.begin(), position)->second.info.get();
    if (++position >= static_cast<long>(m_rowInfos.size()))
        position = -1;
    return info;
}

long CVQPortItemFactory::ItemCount() {
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (port == nullptr || !port->GetItemsRange(first, last) || last < first)
        return 0;
    return last - first + 1;
}

bool CVQPortItemFactory::HasPlaceholderRow() {
    CVQDocPort* port = GetDocPort();
    if (!m_bPlaceholder || port == nullptr)
        return false;
    long first = 0;
    long last = -1;
    long windowFirst = 0;
    long windowLast = -1;
    return !port->GetScrollRange(m_nContext, first, last) || !port->GetItemsRange(windowFirst, windowLast) ||
           windowLast >= last;
}

bool CVQPortItemFactory::GetWholeListScrollRange(long& first, long& last) {
    CVQGrid* grid = GetGrid();
    CVQDocPort* port = GetDocPort();
    return grid != nullptr && grid->m_hWnd != nullptr && ::IsWindow(grid->m_hWnd) && port != nullptr &&
           port->GetScrollRange(m_nContext, first, last);
}

SCROLLINFO CVQPortItemFactory::ScrollRangeInfo(UINT mask, long first, long last) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = mask;
    si.nMin = static_cast<int>(first);
    si.nMax = static_cast<int>(last);
    return si;
}

long CVQPortItemFactory::GetRowsTotal() {
    return ItemCount() + (HasPlaceholderRow() ? 1 : 0);
}

void CVQPortItemFactory::PrepareRows(long, long) {}

Doc_item* CVQPortItemFactory::GetRowDocItem(long row) {
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (port == nullptr || row < 0 || !port->GetItemsRange(first, last) || row > last - first)
        return nullptr;
    return port->GetItemAtPosition(first + row);
}

long CVQPortItemFactory::FindRow(Doc_item* item) {
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (port == nullptr || item == nullptr || !port->GetItemsRange(first, last))
        return -1;
    const long position = port->GetItemPosition(item);
    return position < 0 ? -1 : position - first;
}

Doc_item* CVQPortItemFactory::GetTopRowDocItem() {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return nullptr;
    const long data = grid->GridRowToDataRow(grid->GetHeaderRowsNo() - grid->GetFooterRowsNo());
    return data >= 0 && !IsPlaceholderRow(data) ? GetRowDocItem(data) : nullptr;
}

bool CVQPortItemFactory::IsPlaceholderRow(long row) {
    return row == ItemCount() && HasPlaceholderRow();
}

std::uint64_t CVQPortItemFactory::GetRowKey(long row) {
    Doc_item* doc = GetRowDocItem(row);
    qItem* item = doc ? doc->GetQItem() : nullptr;
    return item ? item->get_handle() : 0;
}

long CVQPortItemFactory::FindRowByKey(std::uint64_t key) {
    if (key == 0 || key > 0xFFFFFFFFu)
        return -1;
    qItem* item = qItem::from_handle(static_cast<kernel::handle_t>(key));
    if (item == nullptr)
        return -1;
    if (const long row = FindRow(CVQDocItem::GetItemCommunicator(item)); row >= 0)
        return row;
    // A tree's rows are nodes of their own, not the items' document items: the first row of the item.
    if (dynamic_cast<CVQTreeDocPort*>(GetDocPort()) != nullptr)
        for (long row = 0, n = ItemCount(); row < n; ++row)
            if (GetRowKey(row) == key)
                return row;
    return -1;
}

CVQGridItem* CVQPortItemFactory::GetItem(int shown, long row) {
    if (IsPlaceholderRow(row)) {
        auto* empty = new CVQEmptyRowGridItem(GetGrid(), RECT{});
        empty->SetEntry(this, shown);
        return empty;
    }
    Doc_item* doc = GetRowDocItem(row);
    if (doc == nullptr)
        return nullptr;
    KeepRowInfo(doc);
    return CreateCellItem(shown, row, doc);
}

bool CVQPortItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    if (item == nullptr)
        return false;
    const bool placeholder = IsPlaceholderRow(row);
    if (placeholder != (item->GetFactoryData()[3] == 1))
        return false;
    if (placeholder) {
        // Whether it takes typing follows the grid (read-only now, say).
        if (auto* empty = dynamic_cast<CVQEmptyRowGridItem*>(item))
            empty->SetEntry(this, shown);
        return true;
    }
    Doc_item* doc = GetRowDocItem(row);
    if (doc != nullptr)
        KeepRowInfo(doc);
    return doc != nullptr && UpdateCellItem(shown, item, doc);
}
