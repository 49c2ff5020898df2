#include "entity_grids/CEntityItemFactory.h"

#include "entity_grids/entity_cells.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/cell_binding.h"

#include "vqcore/informer.h"
#include "vqcore/string_collate.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <cctype>

CEntityItemFactory::CEntityItemFactory(CDocument* document, qType* type, long id, int)
    : m_pType(type), m_nId(id) {
    SetDocument(document);
}

CEntityItemFactory::~CEntityItemFactory() = default;

int CEntityItemFactory::AddEntityColumn(const Entity_column& column) {
    m_entityColumns.push_back(column);
    m_entityColumns.back().name =
        MakeUniqueColumnName(column.name, static_cast<int>(m_entityColumns.size()) - 1);
    Grid_column c;
    c.name = m_entityColumns.back().name;
    c.title = column.title.empty() ? column.name : column.title;
    c.width = column.width;
    return AddColumn(c);
}

const Entity_column* CEntityItemFactory::GetEntityColumn(int all) const {
    return all >= 0 && all < static_cast<int>(m_entityColumns.size()) ? &m_entityColumns[all] : nullptr;
}

std::string CEntityItemFactory::GetColumnExpression(int all) const {
    const Entity_column* c = GetEntityColumn(all);
    return c ? c->value_expression : std::string();
}

Entity_cell_kind CEntityItemFactory::GetColumnKind(int all) const {
    const Entity_column* c = GetEntityColumn(all);
    return c ? c->kind : Entity_cell_kind::text;
}

void CEntityItemFactory::SetAction(const std::string& name, const std::string& text) {
    if (text.empty())
        m_actions.erase(name);
    else
        m_actions[name] = text;
}

std::string CEntityItemFactory::GetAction(const std::string& name) const {
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? std::string() : it->second;
}

void CEntityItemFactory::ResolveSyncTarget(const CSyncRowInfo& info) {
    m_syncLog.push_back(info);
    const std::string action = GetAction("_ppRowSyncModeAction");
    qItem* target = info.item;
    if (target == nullptr && GetDocPortServer() != nullptr)
        target = GetDocPortServer()->GetServerItem();
    if (action.empty() || target == nullptr)
        return;
    using kernel::script::Value;
    Qvm_interpreter interpreter;
    // Numbers and items go to the script as variables; items as items, never as numbers.
    const std::pair<const char*, int> numbers[] = {
        {"_ppSyncEvents", info.events},       {"_ppSyncRow", info.row},
        {"_ppSyncOldRow", info.oldRow},       {"_ppSyncTop", info.top},
        {"_ppSyncOldTop", info.oldTop},       {"_ppSyncHeight", info.height},
        {"_ppSyncOldHeight", info.oldHeight}, {"_ppSyncRowClass", info.rowClass},
    };
    for (const auto& [name, value] : numbers)
        interpreter.SetValue(Value::from_long(value), name);
    interpreter.SetValue(info.item ? Value::from_object(kernel::binding::item_object(info.item))
                                   : Value::null(),
                         "_ppSyncItem");
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(target)));
    Value result;
    interpreter.Evaluate(result, action, 0, 0);
    interpreter.SetValue(Value::null(), "_ppSyncItem");
}

void CEntityItemFactory::SetFilter(const std::string& text) {
    m_filter = text;
    m_bViewValid = false;
}

void CEntityItemFactory::SetUserOrder(bool ascending, const std::vector<std::string>& columns) {
    m_bAscending = ascending;
    m_order = columns;
    m_bViewValid = false;
}

void CEntityItemFactory::OnHeaderClick(int shown) {
    const int all = ColumnsShownToAll(shown);
    const Grid_column* c = GetColumn(all);
    if (c == nullptr)
        return;
    // A second click on the sorted column turns the order round.
    const bool same = m_order.size() == 1 && m_order[0] == c->name;
    SetUserOrder(same ? !m_bAscending : true, {c->name});
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

void CEntityItemFactory::BuildView() {
    m_view.clear();
    m_viewIndex.clear();
    m_bViewValid = true;
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (port == nullptr || !port->GetItemsRange(first, last))
        return;
    struct Entry {
        long position;
        std::vector<variant> keys;
    };
    std::vector<Entry> rows;
    std::vector<std::string> expressions;
    for (const std::string& name : m_order) {
        const Entity_column* c = GetEntityColumn(FindColumn(name));
        if (c != nullptr && !c->value_expression.empty())
            expressions.push_back(c->value_expression);
    }
    for (long p = first; p <= last; ++p) {
        Doc_item* doc = port->GetItemAtPosition(p);
        qItem* item = doc ? doc->GetQItem() : nullptr;
        if (item == nullptr)
            continue;
        if (!m_filter.empty()) {
            std::string error;
            const variant keep = vqgrid::evaluate_on(item, m_filter, &error);
            // A filter that fails shows nothing rather than everything.
            if (!error.empty() || keep.IsEmpty() || keep.ToLong() == 0)
                continue;
        }
        Entry e{p, {}};
        for (const std::string& expr : expressions)
            e.keys.push_back(vqgrid::evaluate_on(item, expr));
        rows.push_back(std::move(e));
    }
    if (!expressions.empty()) {
        auto less = [](const variant& a, const variant& b) {
            if (a.IsEmpty() || b.IsEmpty())
                return a.IsEmpty() && !b.IsEmpty();
            const auto t = a.GetType();
            if ((t == variant::vt_long || t == variant::vt_number || t == variant::vt_date ||
                 t == variant::vt_currency || t == variant::vt_bool) &&
                b.GetType() == t)
                return a.ToDouble() < b.ToDouble();
            return vq_string_to_lower(a.ToString()).str() < vq_string_to_lower(b.ToString()).str();
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const Entry& a, const Entry& b) {
            for (std::size_t i = 0; i < a.keys.size(); ++i) {
                if (less(a.keys[i], b.keys[i]))
                    return m_bAscending;
                if (less(b.keys[i], a.keys[i]))
                    return !m_bAscending;
            }
            return false;
        });
    }
    for (const Entry& e : rows) {
        m_viewIndex[e.position] = static_cast<long>(m_view.size());
        m_view.push_back(e.position);
    }
}

void CEntityItemFactory::PrepareRows(long, long) {
    // Each pass reads the elements as they are now.
    m_bViewValid = false;
}

long CEntityItemFactory::GetRowsTotal() {
    if (!HasView())
        return CVQPortItemFactory::GetRowsTotal();
    if (!m_bViewValid)
        BuildView();
    return static_cast<long>(m_view.size()) + (GetDocPort() != nullptr ? 1 : 0);
}

bool CEntityItemFactory::IsPlaceholderRow(long row) {
    if (!HasView())
        return CVQPortItemFactory::IsPlaceholderRow(row);
    if (!m_bViewValid)
        BuildView();
    return GetDocPort() != nullptr && row == static_cast<long>(m_view.size());
}

Doc_item* CEntityItemFactory::GetRowDocItem(long row) {
    if (!HasView())
        return CVQPortItemFactory::GetRowDocItem(row);
    if (!m_bViewValid)
        BuildView();
    if (row < 0 || row >= static_cast<long>(m_view.size()) || GetDocPort() == nullptr)
        return nullptr;
    return GetDocPort()->GetItemAtPosition(m_view[row]);
}

long CEntityItemFactory::FindRow(Doc_item* item) {
    if (!HasView())
        return CVQPortItemFactory::FindRow(item);
    if (!m_bViewValid)
        BuildView();
    if (item == nullptr || GetDocPort() == nullptr)
        return -1;
    const auto it = m_viewIndex.find(GetDocPort()->GetItemPosition(item));
    return it == m_viewIndex.end() ? -1 : it->second;
}

CVQGridItem* CEntityItemFactory::CreateHeaderRowItem(int shown) {
    auto* item = new CVQEntityHeaderRowGridItem();
    item->SetGrid(GetGrid());
    item->SetColNumber(shown);
    item->SetFactory(this);
    item->SetText(GetColumnTitle(ColumnsShownToAll(shown)));
    return item;
}

namespace {

template <class Cell> void bind_common(Cell* cell, const Entity_column& c, bool readOnly) {
    cell->SetExpressions(c.value_expression, c.dest_expression);
    cell->SetStateExpression(c.state_expression);
    cell->SetEditable(!readOnly);
}

} // namespace

CVQGridItem* CEntityItemFactory::CreateCellItem(int shown, long row, Doc_item* doc) {
    const Entity_column* c = GetEntityColumn(ColumnsShownToAll(shown));
    if (c == nullptr || doc == nullptr)
        return nullptr;
    qItem* item = doc->GetQItem();
    CVQGridItem* cell = nullptr;
    switch (c->kind) {
    case Entity_cell_kind::check: {
        auto* check = new CEntityCheckGridItem();
        bind_common(check, *c, m_bReadOnly);
        check->SetRowItem(item);
        cell = check;
        break;
    }
    case Entity_cell_kind::date: {
        auto* date = new CEntityDateGridItem();
        bind_common(date, *c, m_bReadOnly);
        date->SetRowItem(item);
        cell = date;
        break;
    }
    case Entity_cell_kind::list: {
        auto* list = new CEntityListGridItem();
        bind_common(list, *c, m_bReadOnly);
        list->SetDataExpression(c->value_expression);
        if (!c->dest_expression.empty())
            list->SetDestExpression(c->dest_expression);
        list->SetCollectionExpression(c->collection_expression);
        list->SetAllowNone(c->allow_none);
        if (c->choices_from_server && GetDocPortServer() != nullptr)
            list->SetChoiceSource(GetDocPortServer()->GetServerItem());
        list->SetRowItem(item);
        cell = list;
        break;
    }
    case Entity_cell_kind::palette: {
        auto* palette = new CEntityPaletteGridItem();
        bind_common(palette, *c, m_bReadOnly);
        palette->SetRowItem(item);
        cell = palette;
        break;
    }
    case Entity_cell_kind::tree: {
        auto* tree = new CEntityTreeGridItem();
        bind_common(tree, *c, m_bReadOnly);
        tree->SetTreeStyle(3);
        tree->SetRowItem(item);
        cell = tree;
        break;
    }
    case Entity_cell_kind::text:
    case Entity_cell_kind::password: {
        auto* text = new CFitTextGridItem(nullptr, RECT{});
        text->SetExpressions(c->value_expression, c->dest_expression);
        text->SetEditable(!m_bReadOnly && !text->GetDestExpression().empty());
        text->SetFormatStr(c->format);
        text->SetPasswordMode(c->kind == Entity_cell_kind::password);
        text->SetRowItem(item);
        cell = text;
        break;
    }
    }
    if (cell == nullptr)
        return nullptr;
    cell->GetFactoryData()[0] = row;
    cell->GetFactoryData()[1] = static_cast<long>(c->kind);
    cell->SetGrid(GetGrid());
    cell->Update();
    return cell;
}

bool CEntityItemFactory::UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* doc) {
    const Entity_column* c = GetEntityColumn(ColumnsShownToAll(shown));
    if (c == nullptr || doc == nullptr || cell->GetFactoryData()[1] != static_cast<long>(c->kind) ||
        cell->GetFactoryData()[3] == 1)
        return false;
    cell->SetServerItem(doc->GetQItem());
    cell->GetFactoryData()[0] = FindRow(doc);
    cell->Update();
    return true;
}

// ---- CVQOneItemFactory

CVQOneItemFactory::CVQOneItemFactory(CVQGridItem* item) : m_pItem(item) {}

CVQOneItemFactory::~CVQOneItemFactory() {
    // The grid lets go of the item while this factory's FreeItem, which never frees it, still answers.
    if (GetGrid() != nullptr)
        GetGrid()->FactoryGone(this);
    delete m_pItem;
}

void CVQOneItemFactory::SetItem(CVQGridItem* item) {
    if (item == m_pItem)
        return;
    CVQGridItem* old = m_pItem;
    m_pItem = item;
    // The grid lets go of the old item before it is deleted.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    delete old;
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

CVQGridItem* CVQOneItemFactory::GetItem(int shown, long row) {
    return row == 0 && shown == 0 ? m_pItem : nullptr;
}

bool CVQOneItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    return item == m_pItem && row == 0 && shown == 0;
}

void CVQOneItemFactory::FreeItem(CVQGridItem* item) {
    // The one item is its owner's; anything else (the title cells) was made here.
    if (item != m_pItem)
        delete item;
}

// ---- Column names, preset keys, presentation types

std::string CEntityItemFactory::MakeUniqueColumnName(const std::string& name, int except) const {
    std::string base = name;
    // Bytes above 0x7F are not letters here, whatever the locale says.
    for (char& ch : base)
        if (!std::isalnum(static_cast<unsigned char>(ch)) || static_cast<unsigned char>(ch) > 0x7F)
            ch = '_';
    if (base.empty())
        base = "_";
    auto taken = [&](const std::string& candidate) {
        for (int i = 0; i < static_cast<int>(m_entityColumns.size()); ++i)
            if (i != except && m_entityColumns[i].name == candidate)
                return true;
        return false;
    };
    std::string out = base;
    for (int n = 1; taken(out); ++n)
        out = base + "_" + std::to_string(n);
    return out;
}

int CEntityItemFactory::FindColumnByPresetKey(long key) const {
    for (int i = 0; i < static_cast<int>(m_entityColumns.size()); ++i)
        if (m_entityColumns[i].preset_key == key)
            return i;
    return -1;
}

long CEntityItemFactory::GetColumnPresetKey(int all) const {
    const Entity_column* c = GetEntityColumn(all);
    return c ? c->preset_key : 0;
}

long CEntityItemFactory::GetPresentationType(const std::string& name) {
    static const std::pair<const char*, long> types[] = {
        {"TXT", 0}, {"PAT", 8}, {"SL", 5}, {"SLF", 20}, {"SLE", 9}, {"AF", 6}, {"COL", 1}, {"WINLINE", 12},
    };
    for (const auto& [text, number] : types)
        if (name.size() == std::char_traits<char>::length(text) &&
            string_collate_compare(name.c_str(), text) == 0)
            return number;
    return -1;
}

void CEntityItemFactory::SetHeaderCellText(int col, int row, const std::string& text) {
    m_headerCellTexts[{col, row}] = text;
}

std::string CEntityItemFactory::GetHeaderCellText(int col, int row) const {
    const auto it = m_headerCellTexts.find({col, row});
    return it == m_headerCellTexts.end() ? std::string() : it->second;
}

// ---- Special rows

void CEntityItemFactory::SpecialRowsChanged() {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    // The grid counts its footer rows apart from the header rows above the data.
    grid->SetHeaderRowsNo(static_cast<int>(GetUpperHeaderRows() + 1));
    grid->SetFooterRowsNo(static_cast<int>(m_footerRows));
    grid->RereadRows(-1, 1, 1);
}

void CEntityItemFactory::SetSpecialRows(long upper, long footer) {
    m_footerRows = std::max(0L, footer);
    m_extraHeaderRows = std::max(0L, upper) + m_footerRows;
    SpecialRowsChanged();
}

namespace {

// Moves the texts of the special rows from `first` on by `by` rows.
void shift_special_texts(std::map<std::pair<int, int>, std::string>& texts, long first, int by) {
    std::map<std::pair<int, int>, std::string> moved;
    for (auto& [key, text] : texts)
        moved[{key.first, key.second >= first ? key.second + by : key.second}] = std::move(text);
    texts = std::move(moved);
}

} // namespace

long CEntityItemFactory::InsertSpecialRow(long p) {
    if (p > GetUpperHeaderRows()) {
        ++m_footerRows;
        --p;
    }
    ++m_extraHeaderRows;
    shift_special_texts(m_headerCellTexts, p + 1, 1);
    SpecialRowsChanged();
    return 1;
}

long CEntityItemFactory::RemoveSpecialRow(long p) {
    // Removing the title row would put the first extra row's texts under it, where nothing shows them.
    if (p <= 0 || m_extraHeaderRows < 1 || p > m_extraHeaderRows + 1)
        return 0;
    if (p == GetUpperHeaderRows() + 1)
        p = m_extraHeaderRows + 1; // from a data row: the last footer row
    if (p > GetUpperHeaderRows()) {
        if (m_footerRows < 1)
            return 0;
        --p;
        --m_footerRows;
    }
    --m_extraHeaderRows;
    for (auto it = m_headerCellTexts.begin(); it != m_headerCellTexts.end();)
        it = it->first.second == p ? m_headerCellTexts.erase(it) : std::next(it);
    shift_special_texts(m_headerCellTexts, p + 1, -1);
    SpecialRowsChanged();
    return 1;
}

bool CEntityItemFactory::OnFactoryCommand(unsigned command) {
    switch (command) {
    case 33010:
        InsertSpecialRow(m_menuRow);
        return true;
    case 33011:
        RemoveSpecialRow(m_menuRow);
        return true;
    default:
        return false;
    }
}

// ---- Saved layout

void CEntityItemFactory::SetSettingsItem(qItem* item, long) {
    m_settingsItem = item ? std::make_unique<qItemPtr>(item) : nullptr;
}

qItem* CEntityItemFactory::GetSettingsItem() const {
    return m_settingsItem ? m_settingsItem->get() : nullptr;
}

void CEntityItemFactory::ReplaceColumns(std::vector<Entity_column> columns) {
    // The grid lets go of the cells of the old columns before they go.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    while (GetColsNumber() > 0)
        RemoveColumn(GetColsNumber() - 1);
    m_entityColumns.clear();
    for (const Entity_column& c : columns)
        AddEntityColumn(c);
}

namespace {

// A layout comes from a file the user may have damaged: every count and size is bounded.
constexpr int k_max_columns = 512;
constexpr int k_max_special_texts = 4096;
constexpr int k_max_presets = 256;
constexpr int k_max_special_rows = 64;
constexpr std::size_t k_max_name = 256;
constexpr std::size_t k_max_text = 64 * 1024;
constexpr long k_max_width = 10000;

struct Layout_reader {
    std::string error;

    bool text(qItem* element, const char* property, std::size_t limit, std::string& out) {
        out = element->getQString(property).str();
        if (out.size() > limit) {
            fail(std::string("\"") + property + "\" is longer than " + std::to_string(limit) + " bytes");
            return false;
        }
        return true;
    }
    bool number(qItem* element, const char* property, long low, long high, long& out) {
        out = element->getQLong(property);
        if (out < low || out > high) {
            fail(std::string("\"") + property + "\" is " + std::to_string(out) + ", outside " +
                 std::to_string(low) + ".." + std::to_string(high));
            return false;
        }
        return true;
    }
    bool count(qCollection* c, int limit, const char* what) {
        if (c != nullptr && c->GetElementsNo() > limit) {
            fail(std::string("more than ") + std::to_string(limit) + " " + what);
            return false;
        }
        return true;
    }
    void fail(const std::string& text) {
        if (error.empty())
            error = text;
    }
};

Entity_cell_kind cell_kind_of(const Entity_column& c) {
    if (c.data_kind == 7)
        return Entity_cell_kind::check;
    if (c.data_kind == 6)
        return Entity_cell_kind::date;
    if (c.display_type == 1 && (c.data_kind == 1 || c.data_kind == 3 || c.data_kind == 5))
        return Entity_cell_kind::palette;
    if (!c.collection_expression.empty())
        return Entity_cell_kind::list;
    return Entity_cell_kind::text;
}

} // namespace

bool CEntityItemFactory::LoadState() {
    m_stateError.clear();
    qItem* settings = GetSettingsItem();
    if ((m_settingsFlags & settings_none) != 0)
        return true;
    if (settings == nullptr || m_pType == nullptr) {
        CheckPreset();
        return true;
    }
    Layout_reader in;
    qCollection* expressions = settings->get_collection("Expressions");
    qCollection* columns = settings->get_collection("Columns");
    qCollection* presets = settings->get_collection("Presets");
    in.count(expressions, k_max_special_texts, "special cell texts");
    in.count(columns, k_max_columns, "columns");
    in.count(presets, k_max_presets, "presets");

    // Everything is read and checked before anything changes.
    std::map<std::pair<int, int>, std::string> texts;
    for (int i = 0; in.error.empty() && expressions && i < expressions->GetElementsNo(); ++i) {
        qItem* e = expressions->GetAt(i);
        std::string text;
        long col = 0;
        long row = 0;
        if (in.text(e, "Expression", k_max_text, text) && in.number(e, "Col", 0, k_max_columns - 1, col) &&
            in.number(e, "Row", 0, k_max_special_rows, row))
            texts[{static_cast<int>(col), static_cast<int>(row)}] = text;
    }
    std::vector<Entity_column> loaded;
    for (int i = 0; in.error.empty() && columns && i < columns->GetElementsNo(); ++i) {
        qItem* e = columns->GetAt(i);
        Entity_column c;
        long width = 0;
        bool ok = in.number(e, "Type", 0, 0x7FFFFFFF, c.data_kind) &&
                  in.text(e, "Name", k_max_name, c.name) && in.text(e, "Caption", k_max_name, c.title) &&
                  in.number(e, "Width", 0, k_max_width, width) &&
                  in.text(e, "Expression", k_max_text, c.value_expression) &&
                  in.text(e, "ExpressionDest", k_max_text, c.dest_expression) &&
                  in.number(e, "FldId", 0, 0x7FFFFFFF, c.type_id) &&
                  in.text(e, "IdxName", k_max_name, c.index_name) &&
                  in.text(e, "PresentationData", k_max_text, c.presentation_data) &&
                  in.number(e, "PresentationType", -1, 0xFFFF, c.display_type) &&
                  in.text(e, "Collection", k_max_text, c.collection_expression) &&
                  in.text(e, "SelectAction", k_max_text, c.select_action) &&
                  in.text(e, "NewDataAction", k_max_text, c.new_data_action) &&
                  in.text(e, "ComboColumns", k_max_text, c.combo_columns) &&
                  in.text(e, "MainColumn", k_max_name, c.main_column) &&
                  in.text(e, "ComboItemsType", k_max_name, c.combo_items_type) &&
                  in.number(e, "ComboContext", 0, 0xFFFF, c.combo_context);
        if (!ok)
            break;
        if (c.name.empty()) {
            in.fail("a column has no name");
            break;
        }
        c.flags = e->getQLong("Flags");
        // A context of 0 was never chosen: the column takes the usual one.
        if (c.combo_context == 0)
            c.combo_context = 4;
        if (width > 0)
            c.width = static_cast<int>(width);
        c.kind = cell_kind_of(c);
        c.preset_key = static_cast<long>(e->get_id_lo());
        loaded.push_back(std::move(c));
    }
    std::vector<std::pair<std::string, std::string>> kept;
    for (int i = 0; in.error.empty() && presets && i < presets->GetElementsNo(); ++i) {
        qItem* e = presets->GetAt(i);
        std::string name;
        std::string text;
        if (!in.text(e, "Name", k_max_name, name) || !in.text(e, "Preset", k_max_text, text))
            break;
        if (!text.empty())
            kept.emplace_back(name.empty() ? "Preset " + std::to_string(i + 1) : name, text);
    }
    std::string active;
    if (in.error.empty())
        in.text(settings, "ActivePreset", k_max_name, active);

    if (!in.error.empty()) {
        m_stateError = "CEntityItemFactory::LoadState - the saved grid layout is damaged (" + in.error +
                       "); the grid shows its default columns";
        informer->MessageBoxA(m_stateError.c_str(), 0x30);
        return false;
    }
    m_headerCellTexts = std::move(texts);
    // An empty saved set keeps the columns the grid was given.
    if (!loaded.empty())
        ReplaceColumns(std::move(loaded));
    RemoveAllPresets();
    for (const auto& [name, text] : kept)
        SetPresetString(name, text);
    ReadPreset(active);
    CheckPreset();
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return true;
}

bool CEntityItemFactory::SaveState() {
    qItem* settings = GetSettingsItem();
    if (settings == nullptr || (m_settingsFlags & settings_none) != 0)
        return false;
    qThread* thread = Qarta_server::get_current_calling_thread();
    qCollection* expressions = settings->get_collection("Expressions");
    qCollection* columns = settings->get_collection("Columns");
    qCollection* presets = settings->get_collection("Presets");
    if (expressions == nullptr || columns == nullptr || presets == nullptr)
        return false;
    for (qCollection* c : {expressions, columns, presets})
        while (c->GetElementsNo() > 0)
            if (!c->DeleteElement(thread, c->GetAt(c->GetElementsNo() - 1)))
                return false;
    for (const auto& [key, text] : m_headerCellTexts) {
        qItem* e = expressions->CreateNewElement(thread);
        if (e == nullptr)
            return false;
        e->setQString("Expression", vq_string(text.c_str()));
        e->setQLong("Col", key.first);
        e->setQLong("Row", key.second);
    }
    for (Entity_column& c : m_entityColumns) {
        qItem* e = columns->CreateNewElement(thread);
        if (e == nullptr)
            return false;
        const int all = FindColumn(c.name);
        const Grid_column* g = GetColumn(all);
        e->setQLong("Type", c.data_kind);
        e->setQString("Name", vq_string(c.name.c_str()));
        e->setQString("Caption", vq_string(c.title.c_str()));
        e->setQLong("Width", g ? g->width : c.width);
        e->setQString("Expression", vq_string(c.value_expression.c_str()));
        e->setQString("ExpressionDest", vq_string(c.dest_expression.c_str()));
        e->setQLong("FldId", c.type_id);
        e->setQString("IdxName", vq_string(c.index_name.c_str()));
        e->setQLong("Flags", c.flags & 0xFFFF);
        e->setQString("PresentationData", vq_string(c.presentation_data.c_str()));
        e->setQLong("PresentationType", c.display_type);
        e->setQString("Collection", vq_string(c.collection_expression.c_str()));
        e->setQString("SelectAction", vq_string(c.select_action.c_str()));
        e->setQString("NewDataAction", vq_string(c.new_data_action.c_str()));
        e->setQString("ComboColumns", vq_string(c.combo_columns.c_str()));
        e->setQString("MainColumn", vq_string(c.main_column.c_str()));
        e->setQString("ComboItemsType", vq_string(c.combo_items_type.c_str()));
        e->setQLong("ComboContext", c.combo_context);
        c.preset_key = static_cast<long>(e->get_id_lo());
    }
    for (const std::string& name : GetPresetNames()) {
        qItem* e = presets->CreateNewElement(thread);
        if (e == nullptr)
            return false;
        e->setQString("Name", vq_string(name.c_str()));
        e->setQString("Preset", vq_string(GetPresetText(name).c_str()));
    }
    settings->setQString("ActivePreset", vq_string(GetActivePreset().c_str()));
    return true;
}
