#include "entity_grids/CEntityItemFactory.h"

#include "entity_grids/entity_cells.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/cell_binding.h"

#include "vqcore/string_collate.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>

CEntityItemFactory::CEntityItemFactory(CDocument* document, qType* type, long id, int)
    : m_pType(type), m_nId(id) {
    SetDocument(document);
}

CEntityItemFactory::~CEntityItemFactory() = default;

int CEntityItemFactory::AddEntityColumn(const Entity_column& column) {
    m_entityColumns.push_back(column);
    Grid_column c;
    c.name = column.name;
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

long CEntityItemFactory::PortCount() {
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (port == nullptr || !port->GetItemsRange(first, last) || last < first)
        return 0;
    return last - first + 1;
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
