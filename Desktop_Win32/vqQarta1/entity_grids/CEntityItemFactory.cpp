#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/Grid_report.h"

#include "entity_grids/entity_cells.h"

#include "figura/CEntityDocItem.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_string.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/cell_binding.h"

#include "vqcore/informer.h"
#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"
#include "vqcore/update_request.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/ui_storage.h"
#include "vqutil/CVQMenu.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

using CVQEntityHeaderRowGridItem = CEntityItemFactory::CVQEntityHeaderRowGridItem;

namespace {

long type_id_of(qType* type) {
    return type != nullptr ? static_cast<long>(type->get_type_code()) : 0;
}

// The process's current grid context and how often it went from one factory to another.
struct Grid_context {
    CEntityItemFactory* factory = nullptr;
    long switches = 0;
};

void factory_sensor_changed(CFitClient* client, long id, long, long flags, void* subject);
iSensor_class& factory_sensor_class();

Grid_context& grid_context() {
    static Grid_context context;
    return context;
}

} // namespace

CEntityItemFactory::CEntityItemFactory(iSensor_class* parentClass, qType* type, long propertyFlagMask)
    : CFitClient(1, -1, 0, 0), m_entityType(type), m_propertyFlagMask(propertyFlagMask) {
    sensor_set_sensor_class(&factory_sensor_class(), parentClass);
    // The collection sensor hears each item that comes or goes, so that one row is inserted or
    // deleted instead of all being read again.
    SensorSetTellItems(s_collection_changed, true);
    SetFocusVirtual(true);
    // The grid context's stub: one reference, held by the factory, to the factory's client part.
    m_self = h_ptr(static_cast<CFitClient*>(this));
    m_gridContextValue = 1;
}

CEntityItemFactory::~CEntityItemFactory() {
    m_remoteControl.reset();
    for (std::unique_ptr<RowInfoSensored>& row : m_itemlessRowInfos)
        row.reset();
    if (GetCurrentGridContext() == this)
        grid_context().factory = nullptr;
    // The second port and the own one may be the same port: it is deleted once.
    CVQDocPort* other = GetOtherDocPort();
    CVQDocPort* own = GetDocPort();
    m_otherDocPort.release();
    if (other != nullptr && other->IsAutoDeleteing())
        delete other;
    if (own != nullptr && own != other && own->IsAutoDeleteing()) {
        CVQItemFactory::SetDocPort(nullptr);
        delete own;
    }
    // The sensors go before the rest of the factory they report to.
    for (const auto& entry : m_sensorTexts)
        SensorSetExpression(entry.first, "");
    link(nullptr, 0, 0);
    m_self.release();
}

void CEntityItemFactory::Init(CVQGrid* grid) {
    CVQPortItemFactory::Init(grid);
    // The type's default columns, for a factory its host gave none.
    if (grid != nullptr && m_columns.empty())
        AddPropertyColumns(m_entityType, m_propertyFlagMask, "");
}

void CEntityItemFactory::AddColumnRecord(CEntityFactoryColumn column) {
    MakeColumnNameUnique(column.name);
    Grid_column c;
    c.name = column.name;
    c.title = column.caption.empty() ? column.name : column.caption;
    c.width = column.width;
    m_columns.push_back(std::move(column));
    m_columnIndexByName[m_columns.back().name] = static_cast<long>(m_columns.size()) - 1;
    AddColumn(c);
}

int CEntityItemFactory::AddEntityColumn(const CEntityFactoryColumn& column) {
    AddColumnRecord(column);
    return static_cast<int>(m_columns.size()) - 1;
}

int CEntityItemFactory::SetColumnAt(const CEntityFactoryColumn& column, int index) {
    const int count = static_cast<int>(m_columns.size());
    if (index < 0)
        index = count;
    if (index >= count) {
        // The slots between the last column and the index get default records, hidden: they keep every
        // column at its index, but show nothing.
        while (static_cast<int>(m_columns.size()) < index) {
            AddColumnRecord(CEntityFactoryColumn{});
            ShowColumn(GetColsNumber() - 1, CEntityFactoryColumn{}.width, false);
        }
        AddColumnRecord(column);
        return index;
    }
    // The column there now gives its name up first, so that the new one may take it.
    const auto held = m_columnIndexByName.find(m_columns[static_cast<std::size_t>(index)].name);
    if (held != m_columnIndexByName.end() && held->second == index)
        m_columnIndexByName.erase(held);
    CEntityFactoryColumn placed = column;
    MakeColumnNameUnique(placed.name, index);
    const std::string title = placed.caption.empty() ? placed.name : placed.caption;
    m_columns[static_cast<std::size_t>(index)] = std::move(placed);
    const CEntityFactoryColumn& c = m_columns[static_cast<std::size_t>(index)];
    SetColumnName(index, c.name, title);
    const Grid_column* shown = GetColumn(index);
    ShowColumn(index, c.width, shown == nullptr || shown->visible);
    if (index == count - 1)
        m_columnIndexByName[c.name] = index;
    else
        RebuildColumnIndex();
    return index;
}

const CEntityFactoryColumn* CEntityItemFactory::GetColumnByName(const std::string& name) const {
    return GetColumnAt(FindColumnIndex(name));
}

const CEntityFactoryColumn* CEntityItemFactory::GetColumnAt(int all) const {
    return all >= 0 && all < static_cast<int>(m_columns.size()) ? &m_columns[all] : nullptr;
}

std::string CEntityItemFactory::GetColumnExpression(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->expression : std::string();
}

long CEntityItemFactory::GetColumnKind(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->kind : 0;
}

std::string CEntityItemFactory::GetColumnOnHeaderClick(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->onHeaderClick : std::string();
}

std::string CEntityItemFactory::GetColumnDestExpression(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->destExpression : std::string();
}

long CEntityItemFactory::GetColumnFlagsWord(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? (c->flags & 0xFFFF) : 0;
}

long CEntityItemFactory::SetColumnDestExpression(int all, const std::string& text) {
    if (GetColumnAt(all) == nullptr || (m_columns[all].flags & CEntityFactoryColumn::flag_property) != 0)
        return 0;
    m_columns[all].destExpression = text;
    return 1;
}

long CEntityItemFactory::SetColumnIndexName(int all, const std::string& text) {
    if (GetColumnAt(all) == nullptr)
        return 0;
    m_columns[all].indexName = text;
    return 1;
}

std::string CEntityItemFactory::GetColumnIndexName(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->indexName : std::string();
}

qType* CEntityItemFactory::GetColumnEntityType(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    if (c == nullptr || m_entityType == nullptr)
        return nullptr;
    // One kernel holds every type: without a document its table answers.
    const auto code = static_cast<std::uint32_t>(c->typeId);
    auto* doc = dynamic_cast<CVQSuperDoc*>(GetDocument());
    return doc != nullptr ? doc->GetEntityType(code) : qEngine_resources::instance().get_qtype(code);
}

const std::vector<CEntityItemFactory::Action_field>& CEntityItemFactory::ActionFields() {
    static const std::vector<Action_field> fields = {
        {"_ppActionOnF4", &CEntityItemFactory::m_actionOnF4},
        {"_ppActionOnDeleteElement", &CEntityItemFactory::m_actionOnDeleteElement},
        {"_ppActionOnNewElement", &CEntityItemFactory::m_actionOnNewElement},
        {"_ppActionOnRowSelect", &CEntityItemFactory::m_actionOnRowSelect},
        {"_ppActionOnRowChoice", &CEntityItemFactory::m_actionOnRowChoice},
        {"_ppActionOnRowDblClick", &CEntityItemFactory::m_actionOnRowDblClick},
        {"_ppRowSyncModeSizeQuestion", &CEntityItemFactory::m_rowSyncSizeQuestion},
        {"_ppRowSyncModeAction", &CEntityItemFactory::m_rowSyncAction},
        {"_ppActionOnKeyInRow", &CEntityItemFactory::m_actionOnKeyInRow},
        {"_ppActionOnKeyInGrid", &CEntityItemFactory::m_actionOnKeyInGrid},
        {"_ppRowHeightExpression", &CEntityItemFactory::m_rowHeightExpr},
        {"_ppIconSizeExpression", &CEntityItemFactory::m_iconSizeExpr},
        {"_ppFontNameExpression", &CEntityItemFactory::m_fontNameExpr},
        {"_ppFontSizeExpression", &CEntityItemFactory::m_fontSizeExpr},
        {"_ppFontAttrExpression", &CEntityItemFactory::m_fontAttrExpr},
        {"_ppBkgColorExpression", &CEntityItemFactory::m_bkgColorExpr},
        {"_ppSelectItem", &CEntityItemFactory::m_selectItemExpr},
        {"_ppScrollOverLastItemExpr", &CEntityItemFactory::m_scrollOverLastItemExpr},
        {"_ppLeftMarginExpression", &CEntityItemFactory::m_leftMarginExpr},
        {"_ppTextColorExpression", &CEntityItemFactory::m_textColorExpr},
    };
    return fields;
}

std::string CEntityItemFactory::*CEntityItemFactory::ActionField(const std::string& name) {
    for (const Action_field& f : ActionFields())
        if (name == f.name)
            return f.field;
    return nullptr;
}

std::vector<const char*> CEntityItemFactory::ActionNames() {
    std::vector<const char*> names;
    for (const Action_field& f : ActionFields())
        names.push_back(f.name);
    return names;
}

bool CEntityItemFactory::SetAction(const std::string& name, const std::string& text) {
    const auto field = ActionField(name);
    if (field == nullptr)
        return false;
    this->*field = text;
    return true;
}

std::string CEntityItemFactory::GetAction(const std::string& name) const {
    const auto field = ActionField(name);
    return field != nullptr ? this->*field : std::string();
}

namespace {

// The record's numbers and items as the script's variables while it lives; items as items, never as
// numbers.
class Record_binding {
public:
    explicit Record_binding(const CSyncRowInfo& info) : m_info(info) {
        using kernel::script::Value;
        const std::pair<const char*, int> numbers[] = {
            {"_ppSyncEvents", info.events},       {"_ppSyncRow", info.row},
            {"_ppSyncOldRow", info.oldRow},       {"_ppSyncTop", info.top},
            {"_ppSyncOldTop", info.oldTop},       {"_ppSyncHeight", info.height},
            {"_ppSyncOldHeight", info.oldHeight}, {"_ppSyncRowClass", info.rowClass},
        };
        for (const auto& [name, value] : numbers)
            m_interpreter.SetValue(Value::from_long(value), name);
        m_interpreter.SetValue(
            Value::from_long(static_cast<int>(std::clamp(info.rowId, -2147483647L - 1, 2147483647L))),
            "_ppSyncRowId");
        for (const auto& [name, item] : items())
            m_interpreter.SetValue(item_value(item), name);
    }
    ~Record_binding() {
        for (const auto& [name, item] : items())
            m_interpreter.SetValue(kernel::script::Value::null(), name);
    }
    Record_binding(const Record_binding&) = delete;
    Record_binding& operator=(const Record_binding&) = delete;
    Qvm_interpreter& interpreter() noexcept { return m_interpreter; }
    static kernel::script::Value item_value(qItem* item) {
        using kernel::script::Value;
        return item ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
    }

private:
    std::vector<std::pair<const char*, qItem*>> items() const {
        return {{"_ppSyncItem", m_info.GetItem()},
                {"_ppSyncRootItem", m_info.GetRootItem()},
                {"_ppSyncSyncItem", m_info.GetSyncItem()}};
    }
    const CSyncRowInfo& m_info;
    Qvm_interpreter m_interpreter;
};

} // namespace

bool CEntityItemFactory::EvaluateWithRecord(const std::string& text, const CSyncRowInfo& info, qItem* target,
                                            variant& out) {
    using kernel::script::Value;
    Record_binding binding(info);
    Qvm_interpreter& interpreter = binding.interpreter();
    interpreter.SetSelfRef(Record_binding::item_value(target));
    Value result;
    const bool ok = interpreter.Evaluate(result, text, 0, 0);
    interpreter.SetSelfRef(Value::null());
    if (ok)
        out = kernel::binding::to_variant(result);
    return ok;
}

void CEntityItemFactory::RunSyncRowScript(const CSyncRowInfo& info) {
    CFitServer* portServer = GetDocPortServer();
    qItem* server = portServer != nullptr ? portServer->GetServerItem() : nullptr;
    if (server == nullptr)
        return;
    // The factory's own item is the context; items go to the script as items, never as numbers.
    CFitServer* own = GetServer(0);
    qItem* context = own != nullptr ? own->GetServerItem() : nullptr;
    long clientHeight = 0;
    if (CVQGrid* grid = GetGrid(); grid != nullptr && grid->m_hWnd != nullptr) {
        RECT client{};
        GetClientRect(grid->m_hWnd, &client);
        clientHeight = client.bottom - client.top;
    }
    using kernel::script::Value;
    Qvm_interpreter interpreter;
    interpreter.SetValue(Record_binding::item_value(context), "_ppSyncContextItem");
    interpreter.SetValue(Value::from_long(static_cast<int>(clientHeight)), "_ppSyncClientHeight");
    variant ignored;
    EvaluateWithRecord("SetSyncRowVariables(_ppSyncItem, _ppSyncRootItem, _ppSyncTop, _ppSyncOldTop, "
                       "_ppSyncRow, _ppSyncOldRow, _ppSyncRowId, _ppSyncHeight, _ppSyncOldHeight, "
                       "_ppSyncRowClass, _ppSyncEvents, _ppSyncContextItem, _ppSyncSyncItem, "
                       "_ppSyncClientHeight)",
                       info, server, ignored);
    interpreter.SetValue(Value::null(), "_ppSyncContextItem");
}

qItem* CEntityItemFactory::ResolveSyncTarget(const CSyncRowInfo& info) {
    m_syncLog.push_back(info);
    RunSyncRowScript(info);
    const std::string action = GetAction("_ppRowSyncModeAction");
    qItem* target = info.GetItem();
    if (target == nullptr && GetDocPortServer() != nullptr)
        target = GetDocPortServer()->GetServerItem();
    if (action.empty() || target == nullptr)
        return nullptr;
    variant answer;
    if (!EvaluateWithRecord(action, info, target, answer))
        return nullptr;
    // Only an item is taken as the row's target: a number is never turned into an object.
    qItem* result = answer.GetType() == variant::vt_item ? answer.GetItem() : nullptr;
    if (result != nullptr && info.GetItem() != nullptr)
        if (auto* row = dynamic_cast<RowInfoSensored*>(GetRowInfo(info.rowId)))
            row->SetSyncTarget(result);
    return result;
}

std::unique_ptr<RowInfo> CEntityItemFactory::CreateNewRowInfo() {
    auto info = std::make_unique<RowInfoSensored>();
    const std::string question = GetAction("_ppRowSyncModeSizeQuestion");
    if (m_rowSyncEnabled && !question.empty()) {
        info->SensorSetExpression(RowInfoSensored::s_size_question, question);
        info->SetOwner(this);
    }
    return info;
}

long CEntityItemFactory::GetRowClass(long gridRow, CVQGridItem* item) const {
    const CVQGrid* grid = GetGrid();
    const long header = grid ? grid->GetHeaderRowsNo() : 1;
    const long footer = grid ? grid->GetFooterRowsNo() : 0;
    // The grid numbers its footer rows after the data rows.
    if (gridRow < header - footer)
        return row_class_upper;
    if (grid != nullptr && gridRow >= grid->GetRowNo() - footer)
        return row_class_lower;
    if (item == nullptr)
        return row_class_none;
    if (item->GetFactoryData()[3] != 0)
        return row_class_placeholder;
    return item->GetServerItem() != nullptr ? row_class_item : row_class_none;
}

namespace {

// A whole number from a script value: whole numbers and numbers truncated, text by its leading
// digits; anything else (or text without digits) gives `none`.
long leading_number(const variant& v, long none) {
    switch (v.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_number:
    case variant::vt_currency:
        return static_cast<long>(std::clamp(v.ToDouble(), -2147483648.0, 2147483647.0));
    case variant::vt_string: {
        const std::string text = v.ToString().str();
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t sign = i < text.size() && (text[i] == '-' || text[i] == '+') ? 1 : 0;
        std::size_t end = i + sign;
        while (end < text.size() && end - i < 10 && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        return end > i + sign ? std::stol(text.substr(i, end - i)) : none;
    }
    default:
        return none;
    }
}

long height_of(const variant& v) {
    return leading_number(v, -1);
}

long whole_number(const variant& v) {
    return leading_number(v, 0);
}

} // namespace

long CEntityItemFactory::GetSyncRowSize(CSyncRowInfo& info, Doc_item* doc) {
    // A row of the port is a row the base keeps: its row info is made with it.
    auto* row = doc != nullptr ? dynamic_cast<RowInfoSensored*>(KeepRowInfo(doc)) : nullptr;
    if (row != nullptr) {
        if (row->MarkSynchronised()) {
            info.events = CSyncRowInfo::ev_listed;
            info.syncItem = ResolveSyncTarget(info);
        }
    } else {
        if (info.row < 0 || info.row >= itemless_row_infos)
            return -1;
        std::unique_ptr<RowInfoSensored>& slot = m_itemlessRowInfos[info.row];
        slot.reset();
        slot.reset(static_cast<RowInfoSensored*>(CreateNewRowInfo().release()));
        row = slot.get();
    }
    info.events = 1;
    const std::string question = GetAction("_ppRowSyncModeSizeQuestion");
    CFitServer* server = GetDocPortServer();
    if (question.empty() || server == nullptr || server->GetServerItem() == nullptr)
        return -1;
    // The question is the row's sensor 0, evaluated on the data server's item and told which row it
    // is about; a question changed since the row info was made is the row's from now on.
    if (row->SensorGetExpression(RowInfoSensored::s_size_question) != question) {
        row->SensorSetExpression(RowInfoSensored::s_size_question, question);
        row->SetOwner(this);
    }
    RunSyncRowScript(info);
    if (row->GetServer() != server)
        row->link(server, 0, 0);
    variant value;
    {
        Record_binding binding(info);
        row->SensorInvalidate_Idx(row->SensorIdToIdx(RowInfoSensored::s_size_question));
        value = row->SensorGetValue(RowInfoSensored::s_size_question);
    }
    const long height = height_of(value);
    return height > 0 ? height : -1;
}

int CEntityItemFactory::GetGridRowSize(long row) {
    Doc_item* doc = GetRowDocItem(row);
    if (IsRowSyncOn() && !GetAction("_ppRowSyncModeSizeQuestion").empty()) {
        CSyncRowInfo info;
        info.item = doc ? doc->GetQItem() : nullptr;
        info.row = row;
        info.oldRow = info.top = info.oldTop = info.height = info.oldHeight = -1;
        info.rowId = row;
        info.rowClass = info.GetItem() != nullptr ? row_class_item
                        : IsPlaceholderRow(row)   ? row_class_placeholder
                                                  : row_class_none;
        // A row the grid shows already has its place and its cells: the record tells where it is
        // and what its first cell says. A row being laid out for the first time has neither yet.
        if (const CVQGrid* grid = GetGrid()) {
            if (const int gridRow = grid->DataRowToGridRow(row); gridRow >= 0) {
                info.top = grid->RowToY(gridRow);
                if (CVQGridItem* cell = grid->GetGridItem(grid->GetHeaderColumnsNo(), gridRow)) {
                    info.rowId = cell->GetFactoryData()[0];
                    info.rowClass = GetRowClass(gridRow, cell);
                }
            }
        }
        info.events = 1;
        const long size = GetSyncRowSize(info, doc);
        return size > 0 ? static_cast<int>(size) : CVQPortItemFactory::GetGridRowSize(row);
    }
    const std::string expression = GetAction("_ppRowHeightExpression");
    if (!expression.empty() && doc != nullptr && doc->GetQItem() != nullptr) {
        variant value;
        CSyncRowInfo info;
        if (EvaluateWithRecord(expression, info, doc->GetQItem(), value)) {
            const long height = height_of(value);
            return height > 0 ? static_cast<int>(std::min(height, 10000L)) : 0;
        }
        return 0;
    }
    return CVQPortItemFactory::GetGridRowSize(row);
}

void CEntityItemFactory::SetDocPort(CVQDocPort* port) {
    CVQDocPort* old = GetDocPort();
    const bool changed = port != old;
    // An auto-deleting port belongs to the factory: the one replaced is held until the new one is in
    // place, then destroyed unless the factory still keeps it as its other port (it goes with the
    // factory then). Observers of a destroyed port read it as gone.
    h_ptr replaced;
    if (changed && old != nullptr && old->IsAutoDeleteing())
        replaced = old;
    auto* entityGrid = dynamic_cast<CFitEntityGrid*>(GetGrid());
    if (changed && entityGrid != nullptr) {
        if (port == nullptr)
            entityGrid->TakeSyncSnapshot();
        else if (IsRowSyncOn())
            entityGrid->SetSimpleSyncMode(true);
    }
    CVQPortItemFactory::SetDocPort(port);
    if (changed)
        OnDocPortChange(port);
    // The rows of another port are read from the top, the focus on the first, in the same column.
    if (CVQGrid* grid = GetGrid(); changed && grid != nullptr && port != nullptr && GetShownColsNumber() > 0)
        grid->SetFocusToData(std::max(0, grid->GetFocusShownCol()), 0);
    if (auto* gone = static_cast<CVQDocPort*>(replaced.get());
        gone != nullptr && gone != GetOtherDocPort() && gone != GetDocPort()) {
        replaced.release();
        delete gone;
    }
}

int CEntityItemFactory::GetDocPortMode() const {
    const int mode = CVQPortItemFactory::GetDocPortMode();
    return mode == -1 ? 3 : mode;
}

void CEntityItemFactory::SetupScrollers() {
    CVQPortItemFactory::SetupScrollers();
    CVQGrid* grid = GetGrid();
    auto* fit = dynamic_cast<CFitGrid*>(grid);
    if (fit != nullptr)
        fit->OnPostFocus(0, 0);
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (!GetWholeListScrollRange(first, last))
        return;
    SCROLLINFO si = ScrollRangeInfo(SIF_ALL, first, last);
    if (Doc_item* top = GetTopRowDocItem()) {
        const long position = port->GetScrollPosition(top, GetContext());
        si.nPos = static_cast<int>(position == -1 ? (first + last) / 2 : position);
    }
    // The last row loaded may show only in part.
    long page = std::max(0, grid->GetRowNo() - grid->GetHeaderRowsNo() - 1);
    if (si.nPos == si.nMin && last - first + 1 > page) {
        const long lastData = grid->GridRowToDataRow(grid->GetRowNo() - grid->GetFooterRowsNo() - 1);
        // The placeholder row in view: the whole list fits, there is nothing to scroll.
        if (lastData >= 0 && IsPlaceholderRow(lastData))
            page = last + 1;
    }
    si.nPage = static_cast<UINT>(page);
    ::SetScrollInfo(grid->m_hWnd, SB_VERT, &si, TRUE);
}

bool CEntityItemFactory::ScrollVTo(long position, int bar) {
    auto* fit = dynamic_cast<CFitGrid*>(GetGrid());
    CVQDocPort* port = GetDocPort();
    long first = 0;
    long last = -1;
    if (fit == nullptr || fit->m_hWnd == nullptr || port == nullptr ||
        !port->GetScrollRange(GetContext(), first, last))
        return CVQPortItemFactory::ScrollVTo(position, bar);
    Doc_item* target = nullptr;
    if (auto* super = dynamic_cast<CSuperDocPort*>(port)) {
        // A tree's rows are counted from the row on top, the only one whose place is sure.
        const long current = ::GetScrollPos(fit->m_hWnd, SB_VERT);
        if (current != position)
            if (Doc_item* top = GetTopRowDocItem())
                target = super->GetItemByDelta(top, position - current);
    } else {
        target = port->GetItemAtScrollPosition(position, GetContext());
    }
    if (target != nullptr)
        fit->RefreshFromRow(target, position);
    // Positions of the whole list are no rows of the grid's: the grid never scrolls by them itself.
    return true;
}

CVQDocPort* CEntityItemFactory::GetOtherDocPort() const noexcept {
    return dynamic_cast<CVQDocPort*>(m_otherDocPort.get());
}

void CEntityItemFactory::SetOtherDocPort(CVQDocPort* port) {
    if (port != GetOtherDocPort())
        m_otherDocPort = port;
}

namespace {

long script_number(const variant& v);

// The key a script value gives as a whole number: a port or an item by its checked handle (never its
// address), numbers and text as scripts count them; 0 for anything else.
long special_way_key(const kernel::script::Value& value) {
    if (kernel::script::Script_object* object = value.object()) {
        if (const kernel::handle_t port = kernel::binding::object_doc_port_handle(object))
            return static_cast<long>(static_cast<std::int32_t>(port));
        if (qItem* item = kernel::binding::object_item(object))
            return static_cast<long>(static_cast<std::int32_t>(item->get_handle()));
        return 0;
    }
    return script_number(kernel::binding::to_variant(value));
}

} // namespace

CVQDocPort* CEntityItemFactory::GetDocPortSpecialWay(int way) {
    if (way != 3 && way != 4)
        return nullptr;
    qItem* server = GetDocPortServer() ? GetDocPortServer()->GetServerItem() : nullptr;
    if (server == nullptr || m_collectionExpr.empty())
        return nullptr;
    using kernel::script::Value;
    Qvm_interpreter interpreter;
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(server)));
    Value value;
    const bool ok = interpreter.Evaluate(value, m_collectionExpr, 0, VM_EVALUATE);
    interpreter.SetSelfRef(Value::null());
    if (!ok)
        return nullptr;
    const long key = special_way_key(value);
    if (key == 0)
        return nullptr;
    CVQDocPort* other = GetOtherDocPort();
    if (m_specialWayMode != 0 && m_specialWayMode == key && other != nullptr) {
        // The remainder keeps the sign of the view, as C's does.
        const long view = key;
        if (auto* super = dynamic_cast<CSuperDocPort*>(other);
            super != nullptr && super->GetViewNo(0) == view % 32 && super->GetViewNo(1) == view)
            return other;
    }
    CVQDocPort* port = kernel::binding::object_doc_port(value.object());
    auto* super = dynamic_cast<CSuperDocPort*>(port);
    if (super == nullptr)
        return port;
    auto* old = dynamic_cast<CVQTreeDocPort*>(other);
    if (m_specialWayMode != 0) {
        // Leaving a port keeps its expansion, even when the same port comes back under a new view.
        if (old != nullptr)
            old->StoreState();
        m_specialWayMode = key;
        super->RestoreState();
    } else {
        super->RestoreState();
        m_specialWayMode = key;
        if (old != nullptr)
            old->StoreState();
    }
    SetOtherDocPort(super);
    return super;
}

void CEntityItemFactory::StoreState(CVQDocPort* port) {
    if (auto* super = dynamic_cast<CSuperDocPort*>(port))
        super->StoreState();
}

void CEntityItemFactory::RestoreState(CVQDocPort* port) {
    if (auto* super = dynamic_cast<CSuperDocPort*>(port))
        super->RestoreState();
}

bool CEntityItemFactory::ActivateOtherDocPort() {
    m_rowSelectActions = true;
    SetDocPort(GetOtherDocPort());
    // The grid reads its rows again only when the port's items differ from those it knows.
    return UpdateDocPort();
}

void CEntityItemFactory::OnDocPortChange(CVQDocPort* port) {
    const bool settingsAllowed = !HasSettingsFlag(settings_none);
    auto* superPort = dynamic_cast<CSuperDocPort*>(port);
    auto* fit = dynamic_cast<CFitGrid*>(GetGrid());
    // The settings the preset expression names for the new port's context; the commands are read once
    // for the new data (their value matters only when it changes).
    ApplyPresetExpression();
    (void)GetSensorNumber(s_commands);
    // A factory with its own type and saved settings keeps its columns whatever the port lists; it
    // reads its layout again when another grid of the type saved presets meanwhile, unless the
    // user changed this grid's preset.
    if (m_entityType != nullptr && settingsAllowed) {
        if (isPresetChanged(false))
            OnDocPortReset(0);
        else if (CGridTypeDef::GetPresetCounter(static_cast<std::uint32_t>(type_id_of(m_entityType))) !=
                 m_presetCounter)
            LoadState();
    } else {
        // Without saved settings the columns are those of the type listed now: the old type's go
        // (every column when there was no type).
        if (!settingsAllowed)
            RemovePropertyColumns(m_entityType, 0xFFFF);
        // An entity port names its element type (none for a list of mixed items); a super port the
        // type its rows mainly are, unless it names none; any other port leaves the type as it is.
        if (auto* collectionPort = dynamic_cast<CVQCollectionDocPort*>(port)) {
            qCollection* collection = collectionPort->GetCollection();
            m_entityType = collection != nullptr ? collection->get_element_type() : nullptr;
        } else if (superPort != nullptr && !superPort->GetMainTypeName().empty()) {
            m_entityType = qEngine_resources::instance().get_qtype(superPort->GetMainTypeName());
        }
        m_rowSelectActions = m_entityType != nullptr;
        if (m_entityType != nullptr) {
            AddPropertyColumns(m_entityType, settingsAllowed ? m_propertyFlagMask : -1, "");
            LoadState();
        }
    }
    // A super port knows the grid that shows it.
    if (superPort != nullptr)
        superPort->SetGridServer(fit);
    if (fit != nullptr) {
        // A tree of mixed levels searches its whole list, as it reads, never with the entity search
        // mode; other ports search what they list.
        fit->SetPortFilterFlags(superPort != nullptr ? CVQDocPort::search_whole_list : 0, 0);
        if (superPort != nullptr && fit->GetISearchMode() == 2)
            fit->SetISearchMode(1);
    }
    // Without a port the collection's values and the cells of the old rows go.
    if (port == nullptr) {
        for (const long id : {s_collection, s_collection_changed})
            if (const int idx = SensorIdToIdx(id); idx >= 0)
                SensorInvalidate_Idx(idx);
    }
    if (port == nullptr && GetGrid() != nullptr) {
        GetGrid()->RemoveItems();
        GetGrid()->InvalidateGrid(0, 1);
    }
    ApplyScrollOverLastItem();
}

void CEntityItemFactory::ApplyScrollOverLastItem() {
    const std::string& expression = m_scrollOverLastItemExpr;
    CVQGrid* grid = GetGrid();
    if (expression.empty() || grid == nullptr)
        return;
    qItem* server = GetDocPortServer() ? GetDocPortServer()->GetServerItem() : nullptr;
    std::string error;
    const variant value = vqgrid::evaluate_on(server, expression, &error);
    if (!error.empty())
        return;
    const DWORD mode = grid->GetScrollMode();
    grid->SetScrollMode(script_number(value) != 0
                            ? mode | CVQGrid::scroll_over_last_item
                            : mode & ~static_cast<DWORD>(CVQGrid::scroll_over_last_item));
}

void CEntityItemFactory::OnNewItemFocused(Doc_item* now, Doc_item* before) {
    CVQPortItemFactory::OnNewItemFocused(now, before);
    if (now != before) {
        m_focusedRowServer.SetServerItem(now != nullptr ? now->GetQItem() : nullptr);
        if (m_focusedRowListener)
            m_focusedRowListener();
    }
    if (now == before)
        return;
    // A tree node that takes the focus is the tree's context-menu node from now on.
    auto* node = dynamic_cast<CSuperDocItem*>(now);
    if (node != nullptr && node->GetQItem() != nullptr)
        CSuperDocPort::SetMenuInfo(node, node->GetQItem());
    const std::string action = GetAction("_ppActionOnRowSelect");
    if (!m_rowSelectActions || action.empty())
        return;
    qItem* server = GetDocPortServer() ? GetDocPortServer()->GetServerItem() : nullptr;
    if (server == nullptr)
        return;
    using kernel::script::Value;
    qItem* item = now ? now->GetQItem() : nullptr;
    const Value element = item ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
    Qvm_interpreter interpreter;
    if (node != nullptr)
        node->SetUpTreeVariables();
    interpreter.SetChoiceRef(element);
    interpreter.SetElementRef(element);
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(server)));
    // The script knows whether the user moved the focus (a key or a click) or the program did.
    interpreter.SetUserInputVal(Value::from_bool(GetInUserInputProcessing()));
    Value result;
    interpreter.Evaluate(result, action, 0, 0);
    interpreter.SetUserInputVal(Value::from_long(0));
    interpreter.SetElementRef(Value::null());
    interpreter.SetChoiceRef(Value::null());
    interpreter.SetSelfRef(Value::null());
    if (node != nullptr)
        CSuperDocItem::ClearTreeVariables();
}

CVQCollectionDocPort* CEntityItemFactory::GetCollectionPort() const {
    return dynamic_cast<CVQCollectionDocPort*>(GetDocPort());
}

void CEntityItemFactory::SetFilter(const std::string& text) {
    if (CVQCollectionDocPort* port = GetCollectionPort())
        port->SetFilter(GetContext(), 1, text);
    m_bViewValid = false;
}

std::string CEntityItemFactory::GetFilter() const {
    CVQCollectionDocPort* port = GetCollectionPort();
    return port != nullptr ? port->GetFilter(GetContext()) : std::string();
}

void CEntityItemFactory::SetUserOrder(bool ascending, const std::vector<std::string>& columns) {
    if (CVQCollectionDocPort* port = GetCollectionPort())
        port->SetUserOrder(GetContext(), 1, ascending ? 1 : 0, &columns);
    m_bViewValid = false;
}

const std::vector<std::string>& CEntityItemFactory::GetUserOrder() const {
    static const std::vector<std::string> none;
    CVQCollectionDocPort* port = GetCollectionPort();
    return port != nullptr ? port->GetUserOrder(GetContext()) : none;
}

bool CEntityItemFactory::IsUserOrderAscending() const {
    CVQCollectionDocPort* port = GetCollectionPort();
    return port == nullptr || port->IsUserOrderAscending(GetContext());
}

bool CEntityItemFactory::HasView() const {
    CVQCollectionDocPort* port = GetCollectionPort();
    return port != nullptr &&
           (!port->GetFilter(GetContext()).empty() || !port->GetUserOrder(GetContext()).empty());
}

void CEntityItemFactory::OnHeaderClick(int shown) {
    const int all = ColumnsShownToAll(shown);
    const Grid_column* c = GetColumn(all);
    if (c == nullptr)
        return;
    // A second click on the sorted column turns the order round.
    const std::vector<std::string>& order = GetUserOrder();
    const bool same = order.size() == 1 && order[0] == c->name;
    SetUserOrder(same ? !IsUserOrderAscending() : true, {c->name});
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
    const std::string filter = GetFilter();
    const std::vector<std::string> order = GetUserOrder();
    const bool ascending = IsUserOrderAscending();
    std::vector<std::string> expressions;
    for (const std::string& name : order) {
        const CEntityFactoryColumn* c = GetColumnAt(FindColumn(name));
        if (c != nullptr && !c->expression.empty())
            expressions.push_back(c->expression);
    }
    for (long p = first; p <= last; ++p) {
        Doc_item* doc = port->GetItemAtPosition(p);
        qItem* item = doc ? doc->GetQItem() : nullptr;
        if (item == nullptr)
            continue;
        if (!filter.empty()) {
            std::string error;
            const variant keep = vqgrid::evaluate_on(item, filter, &error);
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
                    return ascending;
                if (less(b.keys[i], a.keys[i]))
                    return !ascending;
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
    return static_cast<long>(m_view.size()) + (HasPlaceholderRow() ? 1 : 0);
}

bool CEntityItemFactory::IsPlaceholderRow(long row) {
    if (!HasView())
        return CVQPortItemFactory::IsPlaceholderRow(row);
    if (!m_bViewValid)
        BuildView();
    return row == static_cast<long>(m_view.size()) && HasPlaceholderRow();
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

bool CEntityItemFactory::FindRow(Doc_item* item, long* row, const CVQGridItem* gridItem) {
    if (dynamic_cast<CSuperDocPort*>(GetDocPort()) == nullptr)
        return FindItem(item, row);
    const CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return false;
    // The rows the grid holds, in row order, and each row's cells left to right. A tree row's document
    // item is its node; the node stands for its kernel item, whose document item finds it as well.
    const long first = grid->GetTopRow();
    for (long data = first, end = first + grid->GetLoadedRowsNo(); data < end; ++data) {
        const int gridRow = grid->DataRowToGridRow(data);
        Doc_item* doc = GetRowDocItem(data);
        if (gridRow < 0 || doc == nullptr)
            continue;
        const auto* node = dynamic_cast<const CSuperDocItem*>(doc);
        for (int col = 0, cols = grid->GetColNo(); col < cols; ++col) {
            const CVQGridItem* cell = grid->GetGridItem(col, gridRow);
            if (cell == nullptr)
                continue;
            const bool match =
                gridItem != nullptr
                    ? cell == gridItem
                    : item != nullptr && (doc == item || dynamic_cast<const Doc_item*>(cell) == item ||
                                          (node != nullptr && node->GetLastDocItem() == item));
            if (!match)
                continue;
            if (row != nullptr)
                *row = data;
            return true;
        }
    }
    return false;
}

long CEntityItemFactory::FindRow(Doc_item* item) {
    if (dynamic_cast<CSuperDocPort*>(GetDocPort()) != nullptr) {
        // Rows being made have no cells in the grid yet: those the port's place of the item finds.
        long row = -1;
        return FindRow(item, &row, nullptr) ? row : CVQPortItemFactory::FindRow(item);
    }
    if (!HasView())
        return CVQPortItemFactory::FindRow(item);
    if (!m_bViewValid)
        BuildView();
    if (item == nullptr || GetDocPort() == nullptr)
        return -1;
    const auto it = m_viewIndex.find(GetDocPort()->GetItemPosition(item));
    return it == m_viewIndex.end() ? -1 : it->second;
}

CVQGridItem* CEntityItemFactory::CreateHeaderRowItem(int shown, int special) {
    if (special == 0 && m_headerRowMode != 0) {
        CString text("SYS: <none>");
        CString loaded;
        if (AfxLoadString(none_string_id, loaded) && !loaded.IsEmpty())
            text = loaded;
        auto* cell = new CVQTextGridItem(nullptr, RECT{});
        cell->SetText(static_cast<const char*>(text));
        cell->SetEditable(false);
        return cell;
    }
    if (special == 0) {
        auto* item = new CVQEntityHeaderRowGridItem();
        item->SetColNumber(shown);
        item->SetFactory(this);
        UpdateCellItem(ColumnsShownToAll(shown), item, 1L);
        item->SetEditable(false);
        item->SetText(GetHeaderCaption(ColumnsShownToAll(shown)));
        return item;
    }
    auto* cell = new CEntityListGridItem(nullptr, nullptr, 0, RECT{}, {});
    cell->SetSpecialCell(true);
    cell->SetEditable(true);
    // Colour 16 of the special rows is a system colour: the button shadow, under the text's ink.
    cell->SetColor(::GetSysColor(COLOR_BTNSHADOW));
    cell->SetItemMode(0);
    cell->SetEvaluator(GetDocPortServer());
    cell->SetOption2(false);
    UpdateCellItem(ColumnsShownToAll(shown), cell, 1L);
    UpdateSpecialRowItem(cell, shown, special);
    return cell;
}

bool CEntityItemFactory::CVQEntityHeaderRowGridItem::OnLButtonDown(unsigned flags, POINT point) {
    auto* factory = dynamic_cast<CEntityItemFactory*>(GetFactory());
    if (factory == nullptr)
        return CVQHeaderRowGridItem::OnLButtonDown(flags, point);
    const std::string statement = factory->GetColumnOnHeaderClick(factory->ColumnsShownToAll(GetColNumber()));
    if (statement.empty())
        return CVQHeaderRowGridItem::OnLButtonDown(flags, point);
    qItem* server = factory->GetDocPortServer() ? factory->GetDocPortServer()->GetServerItem() : nullptr;
    std::string error;
    vqgrid::write_with_user_input(server, statement, variant(), &error);
    if (!error.empty() && informer != nullptr)
        informer->MessageBoxA(error.c_str(), MB_OK | MB_ICONWARNING);
    return true;
}

std::string CEntityItemFactory::GetHeaderCaption(int all) const {
    const std::string custom = GetColumnCaption(all);
    if (custom.empty() || custom[0] != '@')
        return GetColumnTitle(all);
    qItem* server = GetDocPortServer() ? GetDocPortServer()->GetServerItem() : nullptr;
    std::string error;
    const variant value = vqgrid::evaluate_on(server, custom.substr(1), &error);
    if (!error.empty())
        return custom;
    return static_cast<const char*>(Var2String(value));
}

bool CEntityItemFactory::UpdateSpecialRowItem(CVQGridItem* item, int shown, int special) {
    if (special == 0) {
        // The caption may be an expression, and the header row mode may have changed.
        auto* title = dynamic_cast<CVQEntityHeaderRowGridItem*>(item);
        if ((title == nullptr) != (m_headerRowMode != 0))
            return false;
        if (title != nullptr)
            title->SetText(GetHeaderCaption(ColumnsShownToAll(shown)));
        return true;
    }
    auto* cell = dynamic_cast<CEntityListGridItem*>(item);
    if (cell == nullptr)
        return false;
    cell->SetEditable(!m_readOnly);
    cell->SetEvaluator(GetDocPortServer());
    cell->SetDataExpression(GetSpecialCellText(ColumnsShownToAll(shown), special));
    cell->Update();
    return true;
}

long CEntityItemFactory::InsertItemRow(qItem* item, bool checkPresent) {
    auto* grid = dynamic_cast<CFitGrid*>(GetGrid());
    if (grid == nullptr || item == nullptr || item->is_deleted())
        return -1;
    // The grid shows the item when one of its loaded rows' cells does (the port lists a new item
    // already).
    if (checkPresent && LoadedRowOf(item) >= 0 && grid->FindAndFocus(CPostFocusSruct::For(item), 1) != -1)
        return grid->GetFocusDataRow();
    InvalidateView();
    Doc_item* doc = CVQDocItem::GetItemCommunicator(item);
    // An item the rows do not list gets no row (the evaluators of the rows stay where they are).
    if (doc == nullptr || FindRow(doc) < 0)
        return -1;
    // The rows are the port's list, the new item in it already: a neighbour's row is its place in
    // the list, and the row after the previous one is the new item's.
    Doc_item* prev = nullptr;
    Doc_item* next = nullptr;
    if (auto* port = dynamic_cast<CVQCollectionDocPort*>(GetDocPort()); port != nullptr && doc != nullptr) {
        prev = port->ReadPrev(doc);
        next = port->ReadNext(doc);
    }
    long prevRow = prev != nullptr ? FindRow(prev) : -1;
    long nextRow = next != nullptr ? FindRow(next) : -1;
    if (prevRow >= 0 && nextRow >= 0)
        nextRow = prevRow + 1;
    long number = 0;
    if (m_pendingFocusRow != -1 && m_pendingFocusRow < GetRowsTotal()) {
        // The row the grid asked for when it made the element.
        number = m_pendingFocusRow;
        m_pendingFocusRow = -1;
    } else if (prev != nullptr && next != nullptr) {
        if (prevRow < 0 || nextRow < 0)
            return -1;
        number = nextRow;
    } else if (prev != nullptr) {
        if (prevRow < 0)
            return -1;
        number = prevRow + 1;
    } else if (next != nullptr) {
        if (nextRow < 0)
            return -1;
        number = std::max(0L, nextRow - 1);
    }
    // The title row's first data column keeps the focus while the rows are read again.
    if (GetFocusColumn() == -1) {
        int col = -1;
        int titleRow = -1;
        if (const CVQGridItem* title = grid->GetGridItem(grid->GetHeaderColumnsNo(), 0);
            title != nullptr && ItemToCell(title, col, titleRow))
            SetFocusColumn(col - grid->GetHeaderColumnsNo());
    }
    InsertRow(number);
    grid->RereadRows(-1, 1, 0);
    grid->InvalidateGrid(-1, 1);
    const long row = FindRow(doc);
    const bool shown = row >= 0 && grid->SetFocusToData(std::max(0, grid->GetFocusShownCol()), row);
    SetFocusColumn(-1);
    return shown ? row : -1;
}

void CEntityItemFactory::InsertRow(long row) {
    for (CEntityFactoryColumn& c : m_columns)
        c.cache.InsertCacheRow(row);
}

bool CEntityItemFactory::FindItem(Doc_item* item, long* row) {
    const long found = item != nullptr ? FindRow(item) : -1;
    if (found < 0)
        return false;
    if (row != nullptr)
        *row = found;
    return true;
}

int CEntityItemFactory::GridRowToSpecialRow(int gridRow) const {
    const CVQGrid* grid = GetGrid();
    if (grid == nullptr || gridRow < 0)
        return -1;
    const int top = grid->GetHeaderRowsNo() - grid->GetFooterRowsNo();
    if (gridRow < top)
        return gridRow;
    const int firstFooter = grid->GetRowNo() - grid->GetFooterRowsNo();
    if (gridRow >= firstFooter && gridRow < grid->GetRowNo())
        return top + gridRow - firstFooter;
    return -1;
}

void CEntityItemFactory::SetHeaderCellText(CVQGridItem* cell, const std::string& text, long mode) {
    int col = -1;
    int row = -1;
    if (GetGrid() == nullptr || !ItemToCell(cell, col, row))
        return;
    const int all = ColumnsShownToAll(ColumnsGridToShown(col));
    if (all < 0)
        return;
    if (mode & 2) {
        SetColumnExpression(all, text);
        if (IsRemoteControlActive())
            m_remoteControl->SetColumnExpression(all, text);
        // The cell that called is kept by the reread: it only reads again.
        RefreshGridContents(0, -1);
    } else {
        const int special = GridRowToSpecialRow(row);
        if (special <= 0)
            return;
        SetSpecialCellText(all, special, text);
        if (IsRemoteControlActive())
            m_remoteControl->SetSpecialCellExpression(all, special, text);
    }
    OnDocPortReset(1);
}

bool CEntityItemFactory::RunChoiceAction(CVQGridItem* cell) {
    // The row: the cell's item, else the focused row's. The document item of the row tells a tree
    // node from a plain row.
    Doc_item* rowDoc = nullptr;
    qItem* row = nullptr;
    if (cell != nullptr) {
        row = cell->GetServerItem();
        if (Doc_item* doc = GetRowDocItem(cell->GetFactoryData()[0]);
            doc != nullptr && doc->GetQItem() == row)
            rowDoc = doc;
    } else if ((rowDoc = GetFocusedItem()) != nullptr) {
        row = rowDoc->GetQItem();
    }
    if (row == nullptr)
        return false;
    if (m_collectionExpr2.empty())
        return !GetAction("_ppActionOnRowDblClick").empty();
    using kernel::script::Value;
    // Held while the action runs: the script may take the item out of the collection.
    const qItemPtr held(row);
    Qvm_interpreter local;
    auto* doc = dynamic_cast<CVQSuperDoc*>(GetDocument());
    Qvm_interpreter& interpreter = doc != nullptr ? *doc->GetBasicInterpreter() : local;
    const Value none = Value::from_object(static_cast<kernel::script::Script_object*>(nullptr));
    qItem* chosen = row;
    qItemPtr selectedHeld;
    if (auto* node = dynamic_cast<CSuperDocItem*>(rowDoc)) {
        Doc_item* last = node->GetLastDocItem();
        chosen = last != nullptr ? last->GetQItem() : nullptr;
        // The path is a value of the variable, never part of a statement's text.
        interpreter.SetValue(Value::from_text(node->GetSourcePath()), "choicepath");
        qItem* selected = (node->GetLastMarks() & CSuperDocItem::mark_item) != 0 && last != nullptr
                              ? last->GetQItem()
                              : nullptr;
        selectedHeld = qItemPtr(selected);
        interpreter.SetValue(selected != nullptr ? Value::from_object(kernel::binding::item_object(selected))
                                                 : none,
                             "treeselecton");
    }
    const Value previousChoice = interpreter.GetValue("choice");
    const Value previousSelf = interpreter.GetSelfRef();
    interpreter.SetChoiceRef(chosen != nullptr ? Value::from_object(kernel::binding::item_object(chosen))
                                               : none);
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(row)));
    CVQGrid* grid = GetGrid();
    const HWND window = grid != nullptr ? grid->m_hWnd : nullptr;
    if (grid != nullptr)
        grid->SetLockReread(true);
    Value result;
    interpreter.Evaluate(result, m_collectionExpr2, VM_EXECUTE);
    interpreter.SetSelfRef(previousSelf);
    interpreter.SetChoiceRef(previousChoice);
    interpreter.SetValue(none, "treeselecton");
    // An action that closed the grid's form took the grid, and maybe this factory, with it.
    if (grid != nullptr && (window == nullptr || ::IsWindow(window)))
        grid->SetLockReread(false);
    return true;
}

namespace {

// An expression of the grid's presentation on a row's item; false when there is none or it fails.
bool evaluate_on_row(qItem* row, const std::string& text, variant& out) {
    if (text.empty() || row == nullptr)
        return false;
    std::string error;
    out = vqgrid::evaluate_on(row, text, &error);
    return error.empty();
}

template <class Cell> void bind_common(Cell* cell, const CEntityFactoryColumn& c, bool readOnly) {
    cell->SetExpressions(c.expression, c.destExpression);
    cell->SetStateExpression(c.stateExpression);
    cell->SetEditable(!readOnly);
}

// What a column's cell is made as besides its kind: a plain cell for no column, a read-only text for a
// row whose item the column does not show.
constexpr long shape_no_column = -1;
constexpr long shape_read_only_text = 100;

bool is_row_item_expression(const std::string& expression) {
    std::string word = expression;
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return word.empty() || word == "self" || word == "this";
}

} // namespace

bool CEntityItemFactory::IsTreeColumn(int all) const {
    return dynamic_cast<CVQTreeDocPort*>(GetDocPort()) != nullptr && ColumnsAllToShown(all) == 0;
}

long CEntityItemFactory::GetCellShape(int all, Doc_item* doc) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    if (c == nullptr)
        return shape_no_column;
    if (IsTreeColumn(all))
        return static_cast<long>(Entity_cell_kind::tree);
    qItem* e = doc != nullptr ? doc->GetQItem() : nullptr;
    if (e == nullptr || (c->typeId != 0 && !TypesConvert(type_id_of(e->get_type()), c->typeId)))
        return shape_read_only_text;
    return static_cast<long>(c->cellKind == Entity_cell_kind::tree ? Entity_cell_kind::text : c->cellKind);
}

long CEntityItemFactory::GetCellModeWord(const CEntityFactoryColumn& c) noexcept {
    return (c.flags & CEntityFactoryColumn::flag_property) != 0 ? 3 : 2;
}

CVQGridItem* CEntityItemFactory::CreateTreeCell(const CEntityFactoryColumn& c, Doc_item* doc) {
    qItem* e = doc != nullptr ? doc->GetQItem() : nullptr;
    auto* tree = new CEntityTreeGridItem(nullptr, nullptr, 0, RECT{}, {});
    tree->SetGrid(GetGrid());
    // The options follow a super port's flags; with a plain tree port every flag counts as not set.
    const auto* super = dynamic_cast<const CSuperDocPort*>(GetDocPort());
    const unsigned long portFlags = super != nullptr ? super->GetFlags() : 0;
    const struct {
        unsigned long flag;
        int option;
        bool whenSet;
    } options[] = {{0x1, 0x10, true},   {0x100, 0x4, false},  {0x200, 0x1, false},  {0x400, 0x2, false},
                   {0x800, 0x20, true}, {0x1000, 0x40, true}, {0x2000, 0x80, true}, {0x80000, 0x100, true}};
    for (const auto& o : options)
        tree->SetTreeOption(o.option, ((portFlags & o.flag) != 0) == o.whenSet);
    tree->SetTreeStyle(GetShownColsNumber() == 1 ? 3 : 0x30);
    auto* fit = dynamic_cast<CFitEntityGrid*>(GetGrid());
    const long token = fit != nullptr ? fit->PreEvaluate(doc) : 0;
    variant value;
    if (evaluate_on_row(e, m_iconSizeExpr, value))
        tree->SetIconSize(whole_number(value));
    tree->SetCenterObject(m_centerObject);
    if (evaluate_on_row(e, m_leftMarginExpr, value))
        tree->SetLeftMargin(whole_number(value));
    if (evaluate_on_row(e, m_textColorExpr, value))
        tree->SetTextColor(whole_number(value));
    if (fit != nullptr)
        fit->PostEvaluate(token);
    tree->SetItemMode(GetCellModeWord(c));
    if (is_row_item_expression(c.expression)) {
        tree->ShowRowItem(e);
        tree->SetDestExpression(c.destExpression);
        tree->SetEditable(!c.destExpression.empty());
    } else {
        tree->SetDataExpression(c.expression);
        tree->SetIconExpression(c.iconExpression.empty() ? c.expression : c.iconExpression);
        // A destination is a statement that reads UserInput: the expression assigned.
        tree->SetDestExpression(c.destExpression.empty() ? vqgrid::default_destination(c.expression)
                                                         : c.destExpression);
        tree->SetEditable(true);
    }
    tree->SetAllowNone((c.flags & CEntityFactoryColumn::flag_allow_none) != 0 || c.allowNone);
    tree->SetStateExpression(c.stateExpression);
    tree->SetRowItem(e);
    CNodeViewInfo info;
    if (auto* port = dynamic_cast<CVQTreeDocPort*>(GetDocPort());
        port != nullptr && port->GetViewInfo(doc, info))
        tree->ApplyExpansionBits(info);
    tree->ClearUserExpansion();
    return tree;
}

CVQGridItem* CEntityItemFactory::CreateListCell(const CEntityFactoryColumn& c, qItem* e) {
    auto* list = new (std::nothrow) CEntityListGridItem();
    if (list == nullptr)
        return nullptr;
    const bool reference =
        c.kind != 0 && c.kind != 2 && c.kind != 10 && c.kind != 1 && c.kind != 3 && c.kind != 5;
    list->SetStateExpression(c.stateExpression);
    if (!reference) {
        if (c.alignRight || c.kind == 1 || c.kind == 3 || c.kind == 5)
            list->SetAlignment(DT_RIGHT);
        list->SetItemMode(GetCellModeWord(c) + 4);
    } else {
        list->SetItemMode(GetCellModeWord(c));
    }
    list->SetDataExpression(c.expression);
    list->SetDestExpression(!reference && c.destExpression.empty() ? vqgrid::default_destination(c.expression)
                                                                   : c.destExpression);
    list->SetCollectionExpression(c.collectionExpr);
    list->SetSelectAction(c.selectAction);
    list->SetComboMainColumn(c.comboMainColumn);
    if (!reference)
        list->SetComboFocusItem(c.comboFocusItem);
    list->SetNewDataAction(c.newDataAction);
    list->SetComboColumnsSource(c.comboColumnsSource);
    list->SetDisplayType(static_cast<int>(c.displayType));
    if (c.comboContext != 0)
        list->SetComboContext(c.comboContext);
    list->SetIconExpression(c.iconExpression.empty() ? c.expression : c.iconExpression);
    list->SetComboSize(c.comboSize.cx, c.comboSize.cy);
    list->EnableChoice(reference ? (c.flags & CEntityFactoryColumn::flag_choice) != 0
                                 : !list->GetChoicePath().empty());
    list->SetOption2((c.flags & CEntityFactoryColumn::flag_list_option) != 0);
    list->SetAllowNone((c.flags & CEntityFactoryColumn::flag_allow_none) != 0 || c.allowNone, false);
    if (reference) {
        list->SetEditable(c.displayType == 13 && !m_readOnly);
        list->SetSecondEditOn(1);
        list->SetTypeAccepted(c.typeAccepted);
    } else {
        // A value that names no member has nothing a typed text could be written to.
        list->SetEditable(!m_readOnly && !list->GetDestExpression().empty());
    }
    if (c.choicesFromServer && GetDocPortServer() != nullptr)
        list->SetChoiceSource(GetDocPortServer()->GetServerItem());
    list->SetRowItem(e);
    return list;
}

CVQGridItem* CEntityItemFactory::CreateCellItem(int shown, long row, Doc_item* doc) {
    const int all = ColumnsShownToAll(shown);
    const CEntityFactoryColumn* c = GetColumnAt(all);
    if (c == nullptr)
        return new (std::nothrow) CVQTextGridItem(nullptr, RECT{});
    qItem* item = doc != nullptr ? doc->GetQItem() : nullptr;
    const long shape = GetCellShape(all, doc);
    CVQGridItem* cell = nullptr;
    if (shape == shape_read_only_text) {
        auto* text = new (std::nothrow) CVQTextGridItem(nullptr, RECT{});
        if (text != nullptr) {
            text->SetServerItem(item);
            text->SetEditable(false);
        }
        cell = text;
    } else {
        switch (static_cast<Entity_cell_kind>(shape)) {
        case Entity_cell_kind::tree:
            cell = CreateTreeCell(*c, doc);
            break;
        case Entity_cell_kind::check: {
            auto* check = new (std::nothrow) CEntityCheckGridItem();
            if (check == nullptr)
                break;
            bind_common(check, *c, m_readOnly);
            check->SetRowItem(item);
            variant value;
            if (evaluate_on_row(item, m_textColorExpr, value))
                check->SetTextColor(whole_number(value));
            cell = check;
            break;
        }
        case Entity_cell_kind::date: {
            auto* date = new (std::nothrow) CEntityDateGridItem();
            if (date == nullptr)
                break;
            bind_common(date, *c, m_readOnly);
            date->SetDateOption2(true);
            date->SetRowItem(item);
            date->SetDataIndex(cell_data_index);
            cell = date;
            break;
        }
        case Entity_cell_kind::palette: {
            auto* palette = new (std::nothrow) CEntityPaletteGridItem(nullptr, nullptr, 0, RECT{}, 0xFFFFFF);
            if (palette == nullptr)
                break;
            bind_common(palette, *c, m_readOnly);
            palette->SetLockPaletteMode((c->paletteFlags & 1) != 0);
            palette->SetUserPaletteMode((c->paletteFlags & 2) != 0);
            palette->SetRowItem(item);
            cell = palette;
            break;
        }
        case Entity_cell_kind::list:
        case Entity_cell_kind::text:
            cell = CreateListCell(*c, item);
            break;
        case Entity_cell_kind::password: {
            // A masked text offers no choice: what it holds is never listed.
            auto* text = new (std::nothrow) CFitTextGridItem(nullptr, RECT{});
            if (text == nullptr)
                break;
            text->SetExpressions(c->expression, c->destExpression);
            text->SetEditable(!m_readOnly && !text->GetDestExpression().empty());
            text->SetPasswordMode(true);
            if (c->alignRight || c->kind == 1 || c->kind == 3 || c->kind == 5)
                text->SetAlignment(DT_RIGHT);
            text->SetRowItem(item);
            cell = text;
            break;
        }
        }
    }
    if (cell == nullptr)
        return nullptr;
    cell->GetFactoryData()[0] = row;
    cell->GetFactoryData()[1] = shape;
    // Whether the cell was made for a read-only grid: one that stops being so makes its cells anew.
    cell->GetFactoryData()[2] = m_readOnly;
    // The common tail: a read-only text takes only the edges, a tree cell the format and the edges.
    auto* text = dynamic_cast<CVQTextGridItem*>(cell);
    const bool tree = shape == static_cast<long>(Entity_cell_kind::tree);
    if (text != nullptr && shape != shape_read_only_text && !tree) {
        text->SetGrid(GetGrid());
        ApplyCellTextColor(cell, item);
        text->SetObjectVerticalCenter(m_centerObject);
        variant value;
        if (auto* list = dynamic_cast<CListGridItem*>(cell);
            list != nullptr && evaluate_on_row(item, m_iconSizeExpr, value))
            list->SetIconSize(whole_number(value));
    }
    if (text != nullptr && shape != shape_read_only_text)
        text->SetFormatStr(c->format);
    if (auto* fit = dynamic_cast<CFitEntityGrid*>(GetGrid()); fit != nullptr)
        if (auto* colored = dynamic_cast<CVQColorGridItem*>(cell)) {
            const long flags = fit->GetGridFlags();
            colored->SetEdgeStyle(
                ((flags & CFitGrid::flag_no_edge_bottom) ? 0 : CVQColorGridItem::edge_bottom) |
                ((flags & CFitGrid::flag_no_edge_right) ? 0 : CVQColorGridItem::edge_right));
        }
    cell->SetGrid(GetGrid());
    // Our grid shows a new cell without asking for its update first.
    UpdateCellItem(all, cell, 0L);
    cell->Update();
    return cell;
}

void CEntityItemFactory::ApplyCellTextColor(CVQGridItem* cell, qItem* row) {
    variant value;
    if (auto* text = dynamic_cast<CVQTextGridItem*>(cell);
        text != nullptr && evaluate_on_row(row, m_textColorExpr, value))
        text->SetFontColor(static_cast<COLORREF>(whole_number(value)));
}

bool CEntityItemFactory::TypesConvert(long a, long b) {
    // The kernel's types have no base chain: an item converts only to its own type.
    return a == b && qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(a)) != nullptr;
}

HFONT CEntityItemFactory::CellFontHandle(const LOGFONTA& font) {
    std::string key(reinterpret_cast<const char*>(&font), offsetof(LOGFONTA, lfFaceName));
    key.append(font.lfFaceName, ::strnlen(font.lfFaceName, LF_FACESIZE));
    win32::Font& owned = m_cellFonts[key];
    if (!owned)
        owned.reset(::CreateFontIndirect(&font));
    return owned.get();
}

void CEntityItemFactory::UpdateCellItem(int all, CVQGridItem* item, long skipTypeTest) {
    if (item == nullptr)
        return;
    item->SetGrid(GetGrid());
    qItem* e = item->GetServerItem();
    auto* colored = dynamic_cast<CVQColorGridItem*>(item);
    if (colored == nullptr)
        return;
    if (m_focusFollowsMouse && e != nullptr)
        colored->SetDisplayMode(8);
    // The cell's sensors fire with the factory's.
    item->SensorSetGroup(SensorGetGroup());
    if (auto* text = dynamic_cast<CVQTextGridItem*>(item)) {
        LOGFONTA font{};
        if (GetCellFont(e, font))
            text->SetFont(CellFontHandle(font));
    }
    if (auto* entityGrid = dynamic_cast<CFitEntityGrid*>(GetGrid());
        entityGrid != nullptr && entityGrid->HasBackgroundPicture())
        colored->SetUniColor(CVQColorGridItem::transparent);
    const CEntityFactoryColumn* c = GetColumnAt(all);
    const bool treeColumn = c != nullptr && IsTreeColumn(all);
    if (treeColumn)
        item->SetDataIndex(cell_data_index);
    if (!treeColumn && skipTypeTest == 0 && c != nullptr && c->typeId != 0) {
        if (e == nullptr) {
            colored->SetEditable(false);
            return;
        }
        if (!TypesConvert(type_id_of(e->get_type()), c->typeId))
            colored->SetEditable(false);
    }
    variant value;
    if (evaluate_on_row(e, m_bkgColorExpr, value))
        colored->SetUniColor(static_cast<COLORREF>(whole_number(value)));
    if (m_readOnly) {
        colored->SetEditable(false);
        if (auto* list = dynamic_cast<CListGridItem*>(item))
            list->EnableChoice(false);
    }
}

namespace {
// Where a text typed into a column's cell goes: its destination, else its member assigned.
std::string typed_destination(const CEntityFactoryColumn& c) {
    if (c.cellKind == Entity_cell_kind::check || c.cellKind == Entity_cell_kind::palette)
        return {};
    // A member offered from a collection takes a chosen element, not a text: only a destination of
    // its own reads a name.
    if (!c.collectionExpr.empty() && c.destExpression.empty())
        return {};
    return c.destExpression.empty() ? vqgrid::default_destination(c.expression) : c.destExpression;
}
} // namespace

bool CEntityItemFactory::CanTypeNewElement(int shown) {
    const CEntityFactoryColumn* c = GetColumnAt(ColumnsShownToAll(shown));
    auto* grid = dynamic_cast<CFitEntityGrid*>(GetGrid());
    return !m_readOnly && c != nullptr && grid != nullptr && grid->GetCollection() != nullptr &&
           !typed_destination(*c).empty();
}

bool CEntityItemFactory::NewElementFromText(int shown, const std::string& text) {
    if (!CanTypeNewElement(shown))
        return false;
    const CEntityFactoryColumn& c = *GetColumnAt(ColumnsShownToAll(shown));
    auto* grid = dynamic_cast<CFitEntityGrid*>(GetGrid());
    qCollection* collection = grid->GetCollection();
    qThread* thread = Qarta_server::get_current_calling_thread();
    std::string error;
    variant input(text.c_str());
    if (c.cellKind == Entity_cell_kind::date) {
        vq_date date;
        if (!CDateGridItem::ParseDate(text, date))
            error =
                "\"" + text + "\" non è una data: scriverla come " + vq_date::ExpectedFormHint().str() + ".";
        else
            input = variant(date);
    }
    qItem* element = nullptr;
    if (error.empty()) {
        const qThread::Change_mark mark = thread != nullptr ? thread->mark_changes() : qThread::Change_mark{};
        element = collection->CreateNewElement(thread);
        if (element == nullptr)
            error = "Non si è potuto aggiungere un elemento.";
        else if (!vqgrid::write_with_user_input(element, typed_destination(c), input, &error)) {
            // Nothing of a refused text stays: the element goes with it.
            if (thread != nullptr)
                thread->rollback_to(mark);
            else
                collection->DeleteElement(thread, element);
            element = nullptr;
        }
    }
    if (element == nullptr) {
        if (informer != nullptr)
            informer->MessageBoxA(
                (error.empty() ? std::string("Il testo non è stato accettato.") : error).c_str(),
                MB_OK | MB_ICONWARNING);
        return false;
    }
    // The cell that took the text is still in use: the rows are read again at idle time.
    InvalidateView();
    grid->RequestRefresh();
    return true;
}

bool CEntityItemFactory::UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* doc) {
    const CEntityFactoryColumn* c = GetColumnAt(ColumnsShownToAll(shown));
    // A cell made otherwise than this row's cell would be is made anew.
    if (c == nullptr || doc == nullptr ||
        cell->GetFactoryData()[1] != GetCellShape(ColumnsShownToAll(shown), doc) ||
        cell->GetFactoryData()[2] != m_readOnly || cell->GetFactoryData()[3] == 1)
        return false;
    // A cell bound to an expression the column no longer has is made anew.
    const std::string* bound = nullptr;
    if (auto* binding = dynamic_cast<Entity_cell_binding*>(cell))
        bound = &binding->GetValueExpression();
    else if (auto* text = dynamic_cast<CFitTextGridItem*>(cell))
        bound = &text->GetValueExpression();
    if (bound != nullptr && *bound != c->expression)
        return false;
    cell->SetServerItem(doc->GetQItem());
    cell->GetFactoryData()[0] = FindRow(doc);
    UpdateCellItem(ColumnsShownToAll(shown), cell, 0L);
    cell->Update();
    return true;
}

// ---- Column names, preset keys, presentation types

bool CEntityItemFactory::MakeColumnNameUnique(std::string& name, int except) const {
    bool changed = false;
    for (char& ch : name) {
        // Bytes above 0x7F are not letters here, whatever the locale says. An underscore stays as it
        // is but counts as a change, as any other character that is no letter or digit.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte > 0x7F || !std::isalnum(byte)) {
            ch = '_';
            changed = true;
        }
    }
    // A column needs a name a script can write.
    if (name.empty()) {
        name = "_";
        changed = true;
    }
    const auto taken = [&](const std::string& candidate) {
        const auto it = m_columnIndexByName.find(candidate);
        return it != m_columnIndexByName.end() && it->second != except;
    };
    if (!taken(name))
        return changed;
    std::string suffixed;
    for (int n = 1;; ++n) {
        suffixed = name + "_" + std::to_string(n);
        if (!taken(suffixed))
            break;
    }
    name = std::move(suffixed);
    return true;
}

int CEntityItemFactory::FindColumnByPresetKey(long key) const {
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (m_columns[i].presetKey == key)
            return i;
    return -1;
}

long CEntityItemFactory::GetColumnPresetKey(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->presetKey : 0;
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

void CEntityItemFactory::SetSpecialCellText(int col, int row, const std::string& text) {
    if (text.empty())
        m_headerCellTexts.erase({col, row});
    else
        m_headerCellTexts[{col, row}] = text;
}

std::string CEntityItemFactory::GetSpecialCellText(int col, int row) const {
    const auto it = m_headerCellTexts.find({col, row});
    return it == m_headerCellTexts.end() ? std::string() : it->second;
}

// ---- Special rows

void CEntityItemFactory::SpecialRowsChanged() {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    // The grid counts its footer rows among its header rows.
    grid->SetHeaderRowsNo(static_cast<int>(m_extraHeaderRows + 1));
    grid->SetFooterRowsNo(static_cast<int>(m_footerRows));
    grid->RereadRows(-1, 1, 1);
}

void CEntityItemFactory::SetSpecialRows(long upper, long footer) {
    m_footerRows = std::max(0L, footer);
    m_extraHeaderRows = std::max(0L, upper) + m_footerRows;
    SpecialRowsChanged();
}

void CEntityItemFactory::EnsureSpareSpecialRow(int kind, long) {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    if (kind == 1 && grid->GetFooterRowsNo() <= m_footerRows) {
        grid->SetFooterRowsNo(static_cast<int>(m_footerRows + 1));
        RefreshGridContents(0, -1);
    } else if (kind == 0 && grid->GetHeaderRowsNo() <= m_extraHeaderRows + 1) {
        grid->SetHeaderRowsNo(static_cast<int>(m_extraHeaderRows + 2));
        RefreshGridContents(0, -1);
    }
}

void CEntityItemFactory::EnsureSpareSpecialRows() {
    EnsureSpareSpecialRow(0, 0);
    EnsureSpareSpecialRow(1, 0);
}

namespace {

// Moves the texts of the special rows from `first` on by `by` rows.
void shift_special_texts(CEntityItemFactory::Header_cell_texts& texts, long first, int by) {
    CEntityItemFactory::Header_cell_texts moved(17);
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
    case cmd_insert_special_row:
        InsertSpecialRow(m_menuRow);
        OnDocPortReset(1);
        return true;
    case cmd_remove_special_row:
        RemoveSpecialRow(m_menuRow);
        OnDocPortReset(1);
        return true;
    case cmd_new_column:
    case cmd_new_property_column: {
        const bool property = command == cmd_new_property_column;
        const int all = AddNewColumn("NewColumn", property ? "" : "\"<Enter expression>\"", "",
                                     property ? long{CEntityFactoryColumn::flag_property} : 0L);
        const int shown = ColumnsAllToShown(all);
        if (shown >= 0 && m_menuColumn >= 0 && m_menuColumn < GetShownColsNumber())
            MoveColToPosition(shown, static_cast<int>(m_menuColumn));
        RefreshGridContents(0, -1);
        OnDocPortReset(1);
        return true;
    }
    case cmd_grid_context:
        EnterGridContext();
        // The context's stub refers to this factory again.
        m_gridContextValue = 1;
        m_self = h_ptr(static_cast<CFitClient*>(this));
        return true;
    case cmd_print_report:
        PrintGridReport();
        return true;
    case cmd_column_settings:
    case cmd_apply_settings:
        // A definition without its kernel object has nothing to give.
        if (m_gridTypeDef != nullptr && m_gridTypeDef->GetKernelObject() != 0 &&
            ApplyGridTypeDef(*m_gridTypeDef) && GetGrid() != nullptr)
            GetGrid()->RereadRows(-1, 1, 1);
        return true;
    default:
        return false;
    }
}

void CEntityItemFactory::ResetContextMenu() {
    menu_manager.ResetPopupContextMenus();
    menu_manager.setContextNo(GetGrid() != nullptr ? GetGrid()->getMenuContext() : 0);
    menu_manager.setMenuLockStatus(getContextMenuLockStatus());
}

long CEntityItemFactory::getContextMenuLockStatus() const noexcept {
    return GetGrid() != nullptr ? GetGrid()->getContextMenuLockStatus() : 0;
}

bool CEntityItemFactory::isContextMenuLocked(long kind) const noexcept {
    return GetGrid() == nullptr || (m_contextMenuLock & (1L << kind)) != 0 ||
           GetGrid()->isContextMenuLocked(kind);
}

int CEntityItemFactory::BuildContextMenu(CMenu& menu, bool byMouse, int gridRow, int gridCol) {
    const long upper = GetUpperHeaderRows();
    if (!byMouse) {
        m_menuRow = m_extraHeaderRows + 1;
        m_menuColumn = GetFirstColumn(0, 0, 15);
    } else {
        const CVQGrid* grid = GetGrid();
        const long rows = grid ? grid->GetRowNo() : 0;
        m_menuColumn = grid ? ColumnsGridToShown(gridCol) : gridCol;
        if (gridRow <= upper)
            m_menuRow = gridRow;
        else if (rows - gridRow <= m_footerRows)
            m_menuRow = gridRow + m_extraHeaderRows - rows + 2;
        else
            m_menuRow = upper + 1;
    }
    if (isContextMenuLocked(2))
        return 1;
    // The factory's entry ("&Colonna...") and its separator are the system menu's.
    CVQMenu own(GetGrid());
    if (menu_manager.loadSysMenu(own, context_menu_id)) {
        CVQMenu built;
        built.Attach(menu.GetSafeHmenu());
        built.AppendOtherMenu(&own);
        built.Detach();
    }
    own.DestroyMenu();
    return 1;
}

namespace {

const char* const local_copy_question =
    "Grid i jego presety pochodza z nizszych repozytoriow, zostanie utworzona lokalna kopia - lokalnych "
    "presetow nie zobaczy innych uzytkownik wywolujac ImportSourceCodes bo beda mialy inne ID. Czy chcesz "
    "kontynuowac ?";

} // namespace

bool CEntityItemFactory::AttachRemoteControl(qItem** settingsItem) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    // Settings kept for a context are the project's own item of the definition's name and context.
    const std::string gridName = m_gridTypeDef != nullptr ? m_gridTypeDef->GetName() : std::string();
    if (CGridTypeDef::IsContextSettingsName(gridName)) {
        // Looked up in the kernel directly: the name never becomes part of a script.
        qType* type = qEngine_resources::instance().get_qtype(std::string_view("GridType"));
        qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
        SetSettingsItem(all != nullptr ? all->find_item([&](qItem* e) {
            return e->origin() == 0 && !e->is_deleted() && e->getQLong("SpecialRows") == m_contextId &&
                   e->getQString("GridName").str() == gridName;
        })
                                       : nullptr);
    }
    qItem* settings = GetSettingsItem();
    if (settingsItem != nullptr)
        *settingsItem = settings;
    if (m_remoteControl != nullptr)
        return false;
    // Settings that come from a repository (or none) are copied into the project before they change.
    if ((settings == nullptr || settings->origin() != 0) && m_gridTypeDef != nullptr &&
        m_gridTypeDef->GetKernelObject() != 0) {
        if (informer->MessageBoxA(local_copy_question, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        settings = m_gridTypeDef->Recreate(static_cast<std::int32_t>(m_contextId));
        SetSettingsItem(settings);
        if (settingsItem != nullptr)
            *settingsItem = settings;
    }
    variant object;
    if (settings != nullptr && settings->GetProperty(thread, "Settings", object) &&
        object.GetType() == variant::vt_item && object.GetItem() != nullptr) {
        m_remoteControl = CEIFRemoteControl::Create(object.GetItem());
        if (m_remoteControl != nullptr)
            m_remoteControl->Init(this);
    }
    return true;
}

bool CEntityItemFactory::PrintGridReport() {
    using kernel::script::Value;
    qItem* settings = GetSettingsItem();
    if (settings == nullptr)
        return false;
    auto* port = dynamic_cast<CVQCollectionDocPort*>(GetDocPort());
    if (port == nullptr) {
        informer->MessageBoxA("Cannot open entity table for tree doc-port", print_report_message_type);
        return false;
    }
    Qvm_interpreter interpreter;
    // The report script reads the grid through these; the type goes by name and the port by its
    // collection, never as a number that could be taken for an address.
    qCollection* collection = port->GetCollection();
    interpreter.SetValue(m_entityType ? Value::from_text(m_entityType->GetName()) : Value::null(),
                         "g_pGridType");
    interpreter.SetValue(collection ? Value::from_object(kernel::binding::collection_object(collection))
                                    : Value::null(),
                         "g_pGridPort");
    interpreter.SetValue(Value::from_long(static_cast<std::int32_t>(GetContext())), "g_nGridContext");
    variant reportSettings;
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (!settings->GetProperty(thread, "Settings", reportSettings) || reportSettings.GetItem() == nullptr)
        return false;
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(reportSettings.GetItem())));
    register_grid_report_script_members();
    const Grid_report_scope reported(GetGrid());
    Value result;
    const bool ok = interpreter.Evaluate(result, "system.PrintReport(\"\", RGF_GRIDREPORT)", 0, VM_EXECUTE);
    interpreter.SetSelfRef(Value::null());
    if (!ok) {
        const basic_exeption* error = interpreter.GetLastError();
        const std::string text = "CEntityItemFactory::PrintGridReport - the grid report did not run" +
                                 (error != nullptr ? ": " + error->text() : std::string());
        informer->MessageBoxA(text.c_str(), print_report_message_type);
    }
    return ok;
}

namespace {
// The frame-library dialog that the grid's host control sits on, or null.
CVQDialog* host_dialog(CVQGrid* grid) {
    CWnd* host = grid != nullptr && grid->m_hWnd != nullptr ? grid->GetParent() : nullptr;
    return dynamic_cast<CVQDialog*>(host != nullptr ? host->GetParent() : nullptr);
}
} // namespace

bool CEntityItemFactory::IsOnDialog() const {
    return host_dialog(GetGrid()) != nullptr;
}

int CEntityItemFactory::RedirectContextMenu2Dialog(CMenu& menu, POINT point) {
    CVQDialog* dialog = host_dialog(GetGrid());
    if (dialog == nullptr)
        return 1;
    dialog->resetContextMenu();
    dialog->makeContextMenu(dialog, point, &menu);
    return 1;
}

int CEntityItemFactory::ExecuteCommandByDialog(unsigned command, long parameter) {
    if (host_dialog(GetGrid()) == nullptr)
        return 1;
    CWnd* host = GetGrid()->GetParent();
    // A data-bound control is the host window and its own kernel server at once.
    auto* control = dynamic_cast<CFitServer*>(host);
    if (control == nullptr)
        return 0;
    // The server reads the parameter where it points; nothing travels as an address in a number.
    void* result = nullptr;
    return control->CallServer(dialog_command_code, static_cast<long>(command), &parameter, &result, 0, 0, 0);
}

int CEntityItemFactory::AddNewColumn(const std::string& name, const std::string& expression,
                                     const std::string& dest, long flags) {
    CEntityFactoryColumn c;
    c.name = name;
    c.kind = 2;
    c.width = 90;
    // Columns of the empty type belong to no type.
    c.typeId =
        m_entityType != nullptr && m_entityType->GetName() != "EMPTY_TYPE" ? type_id_of(m_entityType) : 0;
    c.flags = flags;
    c.expression = expression;
    c.destExpression = dest;
    c.cellKind = Entity_cell_kind::text;
    const int n = AddEntityColumn(CEntityFactoryColumn{});
    SetColumnAt(c, n);
    SetColumnExpression(n, expression);
    return n;
}

CDocument* CEntityItemFactory::GetDocument() const {
    if (CDocument* given = CVQPortItemFactory::GetDocument())
        return given;
    CWinApp* app = m_entityType != nullptr ? AfxGetApp() : nullptr;
    if (app == nullptr)
        return nullptr;
    for (POSITION t = app->GetFirstDocTemplatePosition(); t != nullptr;) {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(t);
        for (POSITION d = docTemplate != nullptr ? docTemplate->GetFirstDocPosition() : nullptr;
             d != nullptr;)
            if (auto* project = dynamic_cast<CVQSuperDoc*>(docTemplate->GetNextDoc(d)))
                return project;
    }
    return nullptr;
}

int CEntityItemFactory::OnLButtonDblClk(unsigned flags, int x, int y) {
    return CVQPortItemFactory::OnLButtonDblClk(flags, x, y);
}

int CEntityItemFactory::OnSomeTimeAfterFocus(int shown, long data) {
    return CVQPortItemFactory::OnSomeTimeAfterFocus(shown, data);
}

void CEntityItemFactory::ExtractItemPath(const std::string& expression, std::string& first,
                                         std::string& second) {
    // "self.Owner.Name": the path "self.Owner" and the last member "Name".
    const std::size_t dot = expression.rfind('.');
    first = dot == std::string::npos ? std::string() : expression.substr(0, dot);
    second = dot == std::string::npos ? expression : expression.substr(dot + 1);
}

int CEntityItemFactory::SetColumnType(long, long displayType, const std::string& expression) {
    const int n = AddEntityColumn(CEntityFactoryColumn{});
    std::string first;
    std::string second;
    ExtractItemPath(expression, first, second);
    CEntityFactoryColumn c;
    c.name = second.empty() ? std::string("NewColumn") : second;
    c.kind = 2;
    c.typeId = GetElementTypeInfo();
    c.flags = CEntityFactoryColumn::flag_property;
    c.expression = expression;
    c.presetKey = 0;
    c.displayType = displayType;
    SetColumnAt(c, n);
    SetColumnExpression(n, expression);
    return n;
}

void CEntityItemFactory::ColumnPresetToPos(long& value) const {
    value = FindColumnByPresetKey(value);
}

void CEntityItemFactory::ColumnPosToPreset(long& value) const {
    value = GetColumnPresetKey(static_cast<int>(value));
}

int CEntityItemFactory::OnCommand(unsigned command, long parameter) {
    if (OnFactoryCommand(command))
        return 1;
    return CVQPortItemFactory::OnCommand(command, parameter);
}

void CEntityItemFactory::RefreshGridContents(int first, long second) {
    auto* fit = dynamic_cast<CFitGrid*>(GetGrid());
    if (fit != nullptr && first == 0 && dynamic_cast<CVQTreeDocPort*>(GetDocPort()) != nullptr) {
        // A tree is read again at idle time, keeping the column in focus.
        long column = second;
        if (column == -1 && GetShownColsNumber() > 0)
            column = 0;
        SetFocusColumn(column);
        CPostFocusSruct request;
        request.code = CPostFocusSruct::code_refresh_at;
        fit->PostFocus(request, 0);
        return;
    }
    CVQPortItemFactory::RefreshGridContents(first, second);
}

void CEntityItemFactory::OnColSizeChanged(int shown, int width) {
    const int all = ColumnsShownToAll(shown);
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return;
    m_columns[all].width = width;
    if (IsRemoteControlActive())
        m_remoteControl->SetColumnWidth(all, width);
    else if (IsGridTypeDefUsable())
        m_gridTypeDef->setColumnSize(all, width);
    else if (GetSettingsItem() != nullptr && !HasSettingsFlag(settings_none))
        SaveState();
    // The cells are laid out again for the new width, wherever the width was kept.
    if (GetGrid() != nullptr)
        GetGrid()->InvalidateGrid(-1, 1);
}

bool CEntityItemFactory::IsColumnFixed(int all) const {
    return HasSettingsFlag(settings_locked) || CVQPortItemFactory::IsColumnFixed(all);
}

bool CEntityItemFactory::MoveColToPosition(int shown, int newShown) {
    if (IsRemoteControlActive()) {
        const int all = ColumnsShownToAll(shown);
        const int to = ColumnsShownToAll(newShown);
        if (all < 0 || to < 0 || IsColumnFixed(all) || IsColumnFixed(to))
            return false;
        m_remoteControl->MoveColumn(all, to);
        m_remoteControl->ApplyToFactory();
        return true;
    }
    if (IsGridTypeDefUsable()) {
        // The definition's places are the factory's columns: it moves the column, and every column is
        // read from it again.
        const int all = ColumnsShownToAll(shown);
        const int to = ColumnsShownToAll(newShown);
        if (all < 0 || to < 0 || IsColumnFixed(all) || IsColumnFixed(to) ||
            !m_gridTypeDef->moveColToPosition(all, to))
            return false;
        ApplyGridTypeDef(*m_gridTypeDef);
        return true;
    }
    if (!CVQPortItemFactory::MoveColToPosition(shown, newShown))
        return false;
    SaveUserLayout();
    return true;
}

void CEntityItemFactory::SaveUserLayout() {
    if (GetSettingsItem() == nullptr || HasSettingsFlag(settings_none))
        return;
    // The saved columns keep no order or visibility: the active preset ("Default" when none is
    // active) takes the arrangement the user made.
    const std::string active = GetActivePreset().empty() ? std::string("Default") : GetActivePreset();
    if (SetPresetString(active, GetPresetString()))
        ReadPreset(active);
    SaveState();
}

void CEntityItemFactory::ColumnMovedOnPlaceOf(int moved, int target) {
    CVQPortItemFactory::ColumnMovedOnPlaceOf(moved, target);
    if (!IsRemoteControlActive())
        return;
    m_remoteControl->ApplyToFactory();
    if (auto* grid = dynamic_cast<CFitEntityGrid*>(GetGrid()))
        grid->RereadRows(-1, 1, 1);
}

bool CEntityItemFactory::ColumnDragOut(int shown) {
    const int all = ColumnsShownToAll(shown);
    if (!CVQPortItemFactory::ColumnDragOut(shown))
        return false;
    if (IsRemoteControlActive())
        m_remoteControl->HideColumn(all);
    else if (IsGridTypeDefUsable())
        m_gridTypeDef->userColumnDragOut(all);
    else
        SaveUserLayout();
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return true;
}

bool CEntityItemFactory::IsStopColumn() const {
    const auto* grid = dynamic_cast<const CFitEntityGrid*>(GetGrid());
    return grid != nullptr && (grid->GetGridFlags() & CFitGrid::flag_stop_column) == 0;
}

bool CEntityItemFactory::GetCellFont(qItem* rowItem, LOGFONTA& font) {
    const std::string nameExpr = GetAction("_ppFontNameExpression");
    const std::string sizeExpr = GetAction("_ppFontSizeExpression");
    const std::string attrExpr = GetAction("_ppFontAttrExpression");
    if (nameExpr.empty() && sizeExpr.empty() && attrExpr.empty())
        return false;
    font = LOGFONTA{};
    font.lfCharSet = DEFAULT_CHARSET;
    const CSyncRowInfo none;
    auto evaluate = [&](const std::string& text, variant& out) {
        return !text.empty() && rowItem != nullptr && EvaluateWithRecord(text, none, rowItem, out);
    };
    variant value;
    std::string face = evaluate(nameExpr, value) ? value.ToString().str() : std::string();
    if (face.empty())
        face = "MS Sans Serif";
    // The face name field holds LF_FACESIZE - 1 bytes; a longer name is cut, never overrun.
    const std::size_t n = std::min(face.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
    face.copy(font.lfFaceName, n);
    font.lfFaceName[n] = '\0';
    if (sizeExpr.empty()) {
        font.lfHeight = 8;
    } else {
        const long points = evaluate(sizeExpr, value) ? whole_number(value) : 0;
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        font.lfHeight = -MulDiv(static_cast<int>(std::clamp(points, -1000L, 1000L)), dpi, 72);
        if (font.lfHeight == 0)
            font.lfHeight = -MulDiv(8, dpi, 72);
    }
    const long attrs = evaluate(attrExpr, value) ? whole_number(value) : 0;
    font.lfWeight = (attrs & 1) ? 700 : 400;
    font.lfItalic = (attrs & 2) ? 1 : 0;
    font.lfStrikeOut = (attrs & 4) ? 1 : 0;
    font.lfUnderline = (attrs & 8) ? 1 : 0;
    return true;
}

void CEntityItemFactory::EnterGridContext() {
    Grid_context& context = grid_context();
    if (context.factory == this)
        return;
    if (context.factory != nullptr)
        ++context.switches;
    context.factory = this;
}

CEntityItemFactory* CEntityItemFactory::GetCurrentGridContext() noexcept {
    return grid_context().factory;
}

long CEntityItemFactory::GetGridContextSwitches() noexcept {
    return grid_context().switches;
}

// ---- Saved layout

void CEntityItemFactory::SetSettingsItem(qItem* item, long) {
    m_settingsItem = item ? std::make_unique<qItemPtr>(item) : nullptr;
}

qItem* CEntityItemFactory::GetSettingsItem() const {
    return m_settingsItem ? m_settingsItem->get() : nullptr;
}

void CEntityItemFactory::ReplaceColumns(std::vector<CEntityFactoryColumn> columns) {
    // The grid lets go of the cells of the old columns before they go.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    while (GetColsNumber() > 0)
        RemoveColumn(GetColsNumber() - 1);
    m_columns.clear();
    m_columnIndexByName.clear();
    for (CEntityFactoryColumn& c : columns)
        AddColumnRecord(std::move(c));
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

Entity_cell_kind cell_kind_of(const CEntityFactoryColumn& c) {
    if (c.kind == 7)
        return Entity_cell_kind::check;
    if (c.kind == 6)
        return Entity_cell_kind::date;
    if (c.displayType == 1 && (c.kind == 1 || c.kind == 3 || c.kind == 5))
        return Entity_cell_kind::palette;
    // Values and references alike: a value list cell edits its text, a reference list cell chooses.
    return Entity_cell_kind::list;
}

} // namespace

bool CEntityItemFactory::LoadState() {
    m_stateError.clear();
    if (IsGridTypeDefUsable())
        return ApplyGridTypeDef(*m_gridTypeDef);
    qItem* settings = GetSettingsItem();
    // Columns kept in a settings object are the remote control's.
    if (HasSettingsFlag(settings_none) || (m_remoteControl != nullptr && m_remoteControl->HasColumns()))
        return true;
    if (settings == nullptr || m_entityType == nullptr) {
        CheckPreset();
        return true;
    }
    m_presetCounter = CGridTypeDef::GetPresetCounter(static_cast<std::uint32_t>(type_id_of(m_entityType)));
    if (CVQGrid* grid = GetGrid()) {
        // The grid counts its footer rows among its header rows.
        grid->SetHeaderRowsNo(static_cast<int>(m_extraHeaderRows + 1));
        grid->SetFooterRowsNo(static_cast<int>(m_footerRows));
        grid->SetHeaderColumnsNo(0);
    }
    Layout_reader in;
    qCollection* expressions = settings->get_collection("Expressions");
    qCollection* columns = settings->get_collection("Columns");
    qCollection* presets = settings->get_collection("Presets");
    in.count(expressions, k_max_special_texts, "special cell texts");
    in.count(columns, k_max_columns, "columns");
    in.count(presets, k_max_presets, "presets");

    // Everything is read and checked before anything changes.
    Header_cell_texts texts(17);
    for (int i = 0; in.error.empty() && expressions && i < expressions->GetElementsNo(); ++i) {
        qItem* e = expressions->GetAt(i);
        std::string text;
        long col = 0;
        long row = 0;
        if (in.text(e, "Expression", k_max_text, text) && in.number(e, "Col", 0, k_max_columns - 1, col) &&
            in.number(e, "Row", 0, k_max_special_rows, row))
            texts[{static_cast<int>(col), static_cast<int>(row)}] = text;
    }
    std::vector<CEntityFactoryColumn> loaded;
    // Columns saved with no combo context take the usual one and read their expression again.
    std::vector<int> reread;
    for (int i = 0; in.error.empty() && columns && i < columns->GetElementsNo(); ++i) {
        qItem* e = columns->GetAt(i);
        CEntityFactoryColumn c;
        long width = 0;
        bool ok = in.number(e, "Type", 0, 0x7FFFFFFF, c.kind) && in.text(e, "Name", k_max_name, c.name) &&
                  in.text(e, "Caption", k_max_name, c.caption) &&
                  in.number(e, "Width", 0, k_max_width, width) &&
                  in.text(e, "Expression", k_max_text, c.expression) &&
                  in.text(e, "ExpressionDest", k_max_text, c.destExpression) &&
                  in.number(e, "FldId", 0, 0x7FFFFFFF, c.typeId) &&
                  in.text(e, "IdxName", k_max_name, c.indexName) &&
                  in.text(e, "PresentationData", k_max_text, c.presentationData) &&
                  in.number(e, "PresentationType", -1, 0xFFFF, c.displayType) &&
                  in.text(e, "Collection", k_max_text, c.collectionExpr) &&
                  in.text(e, "SelectAction", k_max_text, c.selectAction) &&
                  in.text(e, "NewDataAction", k_max_text, c.newDataAction) &&
                  in.text(e, "ComboColumns", k_max_text, c.comboColumnsSource) &&
                  in.text(e, "MainColumn", k_max_name, c.comboMainColumn) &&
                  in.text(e, "ComboItemsType", k_max_name, c.comboItemsType) &&
                  in.number(e, "ComboContext", 0, 0xFFFF, c.comboContext);
        if (!ok)
            break;
        if (c.name.empty()) {
            in.fail("a column has no name");
            break;
        }
        c.flags = e->getQLong("Flags");
        // A context of 0 was never chosen: the column takes the usual one.
        if (c.comboContext == 0) {
            c.comboContext = 4;
            reread.push_back(static_cast<int>(loaded.size()));
        }
        if (width > 0)
            c.width = static_cast<int>(width);
        c.cellKind = cell_kind_of(c);
        // The column's own presentation script has the last word; one that fails leaves the column
        // as it was saved.
        if (!c.presentationData.empty())
            ApplyColumnProperties(c, c.presentationData);
        c.presetKey = static_cast<long>(e->get_id_lo());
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
    if (!loaded.empty()) {
        ReplaceColumns(std::move(loaded));
        for (const int i : reread)
            SetColumnExpression(i, m_columns[static_cast<std::size_t>(i)].expression);
    }
    RemoveAllPresets();
    for (const auto& [name, text] : kept)
        SetPresetString(name, text);
    ReadPreset(active);
    CheckPreset();
    // The presets are the saved ones again.
    isPresetChanged(true);
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return true;
}

bool CEntityItemFactory::WriteColumnState(qItem* target, int all) const {
    const CEntityFactoryColumn* column = GetColumnAt(all);
    if (target == nullptr || column == nullptr)
        return false;
    const CEntityFactoryColumn& c = *column;
    const Grid_column* g = GetColumn(FindColumn(c.name));
    target->setQLong("Type", c.kind);
    target->setQString("Name", vq_string(c.name.c_str()));
    target->setQString("Caption", vq_string(c.caption.c_str()));
    target->setQLong("Width", g ? g->width : c.width);
    target->setQString("Expression", vq_string(c.expression.c_str()));
    target->setQString("ExpressionDest", vq_string(c.destExpression.c_str()));
    target->setQLong("FldId", c.typeId);
    target->setQString("IdxName", vq_string(c.indexName.c_str()));
    target->setQLong("Flags", c.flags & 0xFFFF);
    target->setQString("PresentationData", vq_string(c.presentationData.c_str()));
    target->setQLong("PresentationType", c.displayType);
    target->setQString("Collection", vq_string(c.collectionExpr.c_str()));
    target->setQString("SelectAction", vq_string(c.selectAction.c_str()));
    target->setQString("NewDataAction", vq_string(c.newDataAction.c_str()));
    target->setQString("ComboColumns", vq_string(c.comboColumnsSource.c_str()));
    target->setQString("MainColumn", vq_string(c.comboMainColumn.c_str()));
    target->setQString("ComboItemsType", vq_string(c.comboItemsType.c_str()));
    target->setQLong("ComboContext", c.comboContext);
    return true;
}

void CEntityItemFactory::SetColumnDisplayType(int all, long value) {
    if (all >= 0 && all < static_cast<int>(m_columns.size()))
        m_columns[static_cast<std::size_t>(all)].displayType = value;
}

long CEntityItemFactory::GetColumnDisplayType(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->displayType : 0;
}

bool CEntityItemFactory::SaveState() {
    qItem* settings = GetSettingsItem();
    if (settings == nullptr || HasSettingsFlag(settings_none))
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
    // Saved in (column, row) order, so that the same texts always give the same saved layout.
    std::vector<std::pair<std::pair<int, int>, std::string>> ordered(m_headerCellTexts.begin(),
                                                                     m_headerCellTexts.end());
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [key, text] : ordered) {
        qItem* e = expressions->CreateNewElement(thread);
        if (e == nullptr)
            return false;
        e->setQString("Expression", vq_string(text.c_str()));
        e->setQLong("Col", key.first);
        e->setQLong("Row", key.second);
    }
    for (int all = 0; all < static_cast<int>(m_columns.size()); ++all) {
        qItem* e = columns->CreateNewElement(thread);
        if (e == nullptr || !WriteColumnState(e, all))
            return false;
        m_columns[static_cast<std::size_t>(all)].presetKey = static_cast<long>(e->get_id_lo());
    }
    for (const std::string& name : GetPresetNames()) {
        qItem* e = presets->CreateNewElement(thread);
        if (e == nullptr)
            return false;
        e->setQString("Name", vq_string(name.c_str()));
        e->setQString("Preset", vq_string(GetPresetText(name).c_str()));
    }
    settings->setQString("ActivePreset", vq_string(GetActivePreset().c_str()));
    // Other grids of the type read the presets again when their port changes; this one has them.
    if (m_entityType != nullptr) {
        const auto type = static_cast<std::uint32_t>(type_id_of(m_entityType));
        CGridTypeDef::PresetsSaved(type);
        m_presetCounter = CGridTypeDef::GetPresetCounter(type);
    }
    isPresetChanged(true);
    return true;
}

// ---- Default property columns

long CEntityItemFactory::PropertyValueKind(std::uint32_t valueType) noexcept {
    switch (valueType & variant::type_mask) {
    case variant::vt_long:
        return 1;
    case variant::vt_string:
        return 2;
    case variant::vt_number:
        return 3;
    case variant::vt_array:
        return 4;
    case variant::vt_span:
        return 5;
    case variant::vt_date:
        return 6;
    case variant::vt_bool:
        return 7;
    case variant::vt_memory:
        return 8;
    case variant::vt_value32:
        return 9;
    case variant::vt_currency:
        return 10;
    case variant::vt_item:
        return kind_item_reference;
    default:
        return 0;
    }
}

// Kernel properties carry no selection flags of their own: each is an ordinary one (bit 0).
constexpr long k_property_selection_flags = 1;

void CEntityItemFactory::AddPropertyColumns(qType* type, long mask, std::string prefix) {
    if (type == nullptr || m_entityType == nullptr)
        return;
    if (prefix.empty())
        prefix = "self";
    long entityTypeId = type_id_of(m_entityType);
    if (auto* doc = dynamic_cast<CVQSuperDoc*>(GetDocument());
        doc != nullptr && doc->GetEntityType("EMPTY_TYPE") == m_entityType)
        entityTypeId = 0;
    if (FindColumn(std::string(), type_id_of(m_entityType), prefix.c_str(), nullptr,
                   CEntityFactoryColumn::flag_property) < 0) {
        CEntityFactoryColumn item;
        item.name = "Item";
        item.caption = " ";
        item.kind = 0;
        item.flags = CEntityFactoryColumn::item_column_flags;
        item.expression = prefix;
        item.typeId = entityTypeId;
        AddColumnRecord(std::move(item));
    }
    for (int no = 0; no < type->get_members_count(); ++no) {
        const qMember* m = type->get_member(no);
        if (m == nullptr || m->kind != member_property)
            continue;
        if (mask != -1 && (k_property_selection_flags & mask) == 0)
            continue;
        const std::string expression = prefix + "." + m->name;
        if (FindColumn(std::string(), type_id_of(m_entityType), expression.c_str(), nullptr,
                       CEntityFactoryColumn::flag_property) >= 0)
            continue;
        CEntityFactoryColumn c;
        c.name = m->name;
        c.kind = PropertyValueKind(m->value_type);
        c.typeId = type_id_of(m_entityType);
        c.flags = CEntityFactoryColumn::flag_property;
        c.expression = expression;
        switch (c.kind) {
        case 1:
        case 2:
        case 3:
        case 7:
        case 10:
            break;
        case 6:
            c.flags |= CEntityFactoryColumn::flag_choice | CEntityFactoryColumn::flag_allow_none;
            break;
        case kind_item_reference:
            // References to items offer a choice; the empty one only where the property allows it,
            // which kernel properties do not say.
            c.flags |= CEntityFactoryColumn::flag_choice;
            c.flags &= ~CEntityFactoryColumn::flag_allow_none;
            break;
        default:
            continue; // arrays, spans, memory and raw values are no document items
        }
        c.allowNone = (c.flags & CEntityFactoryColumn::flag_allow_none) != 0;
        c.cellKind = cell_kind_of(c);
        AddColumnRecord(std::move(c));
    }
    CheckPreset();
}

void CEntityItemFactory::RemovePropertyColumns(qType* type, long mask) {
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    for (int i = 0; i < static_cast<int>(m_columns.size());) {
        const CEntityFactoryColumn& c = m_columns[i];
        const bool flagged = mask == 0xFFFF || (c.flags & mask) != 0;
        if (flagged && (type == nullptr || c.typeId == type_id_of(type))) {
            RemoveColumn(i);
            m_columns.erase(m_columns.begin() + i);
        } else {
            ++i;
        }
    }
    RebuildColumnIndex();
}

bool CEntityItemFactory::RemoveColumnRecord(int all, bool reindex) {
    const int count = static_cast<int>(m_columns.size());
    if (all < 0 || all >= count)
        return false;
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    RemoveColumn(all);
    const std::string name = m_columns[static_cast<std::size_t>(all)].name;
    m_columns.erase(m_columns.begin() + all);
    if (!reindex)
        return true;
    // Only the last column's going leaves the other indexes as they were.
    if (all == count - 1)
        m_columnIndexByName.erase(name);
    else
        RebuildColumnIndex();
    return true;
}

void CEntityItemFactory::RebuildColumnIndex() {
    m_columnIndexByName.clear();
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        m_columnIndexByName[m_columns[i].name] = i;
}

int CEntityItemFactory::FindColumnIndex(const std::string& name) const {
    const auto it = m_columnIndexByName.find(name);
    if (it == m_columnIndexByName.end() || it->second < 0 ||
        it->second >= static_cast<long>(m_columns.size()))
        return -1;
    return static_cast<int>(it->second);
}

int CEntityItemFactory::FindColumn(const std::string& name, long typeId, const char* expression,
                                   const char* dest, long mask) const {
    auto same = [](const std::string& a, const char* b) {
        return a.size() == std::char_traits<char>::length(b) && string_collate_compare(a.c_str(), b) == 0;
    };
    if (!name.empty()) {
        const int i = FindColumnIndex(name);
        if (i < 0)
            return -1;
        const CEntityFactoryColumn& c = m_columns[i];
        if ((typeId != 0 && typeId != c.typeId) ||
            (expression != nullptr && !same(c.expression, expression)) ||
            (dest != nullptr && !same(c.destExpression, dest)))
            return -1;
        return i;
    }
    int found = -1;
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
        const CEntityFactoryColumn& c = m_columns[i];
        if ((typeId == 0 || typeId == c.typeId) &&
            (expression == nullptr || same(c.expression, expression)) &&
            (dest == nullptr || same(c.destExpression, dest)) && (c.flags & mask) != 0)
            found = i;
    }
    return found;
}

std::string CEntityItemFactory::GetColumnTitle(int all) const {
    if (m_columns.empty())
        return "No properties";
    const CEntityFactoryColumn* c = GetColumnAt(all);
    if (c == nullptr)
        return std::string();
    return c->caption.empty() ? c->name : c->caption;
}

std::string CEntityItemFactory::GetColumnName(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->name : std::string();
}

std::string CEntityItemFactory::GetColumnCaption(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->caption : std::string();
}

void CEntityItemFactory::SetColumnCaption(int all, const std::string& caption) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return;
    CEntityFactoryColumn& c = m_columns[all];
    c.caption = caption;
    SetColumnName(all, c.name, GetColumnTitle(all));
}

std::string CEntityItemFactory::RenameColumn(int all, const std::string& name) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return std::string();
    CEntityFactoryColumn& c = m_columns[all];
    m_columnIndexByName.erase(c.name);
    c.name = name;
    MakeColumnNameUnique(c.name, all);
    m_columnIndexByName[c.name] = all;
    SetColumnName(all, c.name, GetColumnTitle(all));
    return c.name;
}

long CEntityItemFactory::VariantToFit(int valueType) noexcept {
    return valueType <= 0 ? 0 : PropertyValueKind(static_cast<std::uint32_t>(valueType));
}

namespace {

bool is_name_char(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_';
}

// The names of a member chain ("self.Calendar.Name", "Name", "element.A"), the leading self, this or
// element left out; empty for any other expression.
std::vector<std::string> member_chain(const std::string& text) {
    std::vector<std::string> names;
    std::size_t i = 0;
    const auto blanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
            ++i;
    };
    for (;;) {
        blanks();
        const std::size_t start = i;
        while (i < text.size() && is_name_char(text[i]))
            ++i;
        if (start == i || std::isdigit(static_cast<unsigned char>(text[start])) != 0)
            return {};
        names.push_back(text.substr(start, i - start));
        blanks();
        if (i == text.size())
            break;
        if (text[i] != '.')
            return {};
        ++i;
    }
    std::string first = names.front();
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // Script words are read without regard to case.
    if (first == "self" || first == "this" || first == "element")
        names.erase(names.begin());
    return names;
}

} // namespace

CEntityItemFactory::Column_expression_info CEntityItemFactory::ParseColumnExpression(const std::string& text,
                                                                                     qType* type) {
    Column_expression_info info;
    Qarta_vm_commander commander;
    std::shared_ptr<const kernel::script::Script_code> root;
    const int answer = commander.parse_expression(text, nullptr, &root, nullptr, 0x100);
    if (answer < 0 || root == nullptr)
        return info;
    info.parsed = true;
    // A constant's own type (the parser answers a variant's type code, or an item kind); a member
    // chain is read over the kernel type below.
    if (answer > 0 && answer < 256)
        info.valueType = answer << 16;
    else if (answer == VM_KIND_ITEM || answer == VM_KIND_ANY_ITEM)
        info.valueType = static_cast<int>(variant::vt_item);
    const std::vector<std::string> names = member_chain(text);
    qType* owner = type;
    for (std::size_t k = 0; k < names.size() && owner != nullptr; ++k) {
        const qMember* m = owner->get_member(owner->get_member_no(names[k]));
        if (m == nullptr || m->kind != member_property)
            return info;
        if (k + 1 == names.size()) {
            info.field = true;
            info.member = m;
            info.owner = owner;
            info.offersNone = (m->attributes & kernel::attribute_offers_none) != 0;
            info.valueType = static_cast<int>(m->value_type);
            return info;
        }
        owner =
            m->referenced_type != 0 ? qEngine_resources::instance().get_qtype(m->referenced_type) : nullptr;
    }
    return info;
}

std::string CEntityItemFactory::FieldPropertyCode(const qMember& field) {
    return field.presentation_type != 0 ? "_ppType = " + std::to_string(field.presentation_type)
                                        : std::string();
}

void CEntityItemFactory::RunPropertyReset() {
    Qvm_interpreter interpreter;
    kernel::script::Value ignored;
    // The repository's routine gives the variables their defaults where it defines one.
    (void)interpreter.Evaluate(ignored, "_ppReset", VM_EXECUTE);
}

long CEntityItemFactory::SetColumnExpression(int all, const std::string& expression) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return 0;
    RunPropertyReset();
    CEntityFactoryColumn& c = m_columns[static_cast<std::size_t>(all)];
    if (m_entityType != nullptr) {
        const Column_expression_info info = ParseColumnExpression(expression, m_entityType);
        c.kind = VariantToFit(info.valueType);
        c.flags &= ~(CEntityFactoryColumn::flag_choice | CEntityFactoryColumn::flag_allow_none);
        c.expression = expression;
        c.cache.DeleteAll();
        if (info.field) {
            c.flags |= CEntityFactoryColumn::flag_choice;
            if (info.offersNone)
                c.flags |= CEntityFactoryColumn::flag_allow_none;
        }
        c.allowNone = (c.flags & CEntityFactoryColumn::flag_allow_none) != 0;
        const std::string code =
            info.field && info.member != nullptr ? FieldPropertyCode(*info.member) : std::string();
        ApplyColumnProperties(c, code, true, false);
    } else {
        ApplyColumnProperties(c, std::string(), true, false);
    }
    c.expression = expression;
    c.cache.DeleteAll();
    if (c.cellKind != Entity_cell_kind::password)
        c.cellKind = cell_kind_of(c);
    return 1;
}

namespace {

// The presentation variables a column script may assign, in the order they are applied.
const char* const k_column_variables[] = {
    "_ppType",
    "_ppAlignRight",
    "_ppCollection",
    "_ppSelectAction",
    "_ppOnHdrClick",
    "_ppNewDataAction",
    "_ppComboColumnsSource",
    "_ppComboMainColumn",
    "_ppComboFocusItem",
    "_ppComboItemsType",
    "_ppComboContext",
    "_ppCtrlFormat",
    "_ppUserPaletteMode",
    "_ppLockPaletteMode",
    "_ppAllowNone",
    "_ppStateExpression",
    "_ppIconExpression",
    "_ppComboWidth",
    "_ppComboHeight",
    "_ppTypeAccepted",
};

// A script's whole number: undefined 0, numbers, dates and spans by value, text by its leading
// digits. An item is no number.
long script_number(const variant& v) {
    switch (v.GetType()) {
    case variant::vt_date:
    case variant::vt_span:
        return static_cast<long>(std::clamp(v.ToDouble(), -2147483648.0, 2147483647.0));
    default:
        return whole_number(v);
    }
}

} // namespace

bool CEntityItemFactory::ApplyColumnProperties(CEntityFactoryColumn& column, const std::string& script) {
    return ApplyColumnProperties(column, script, false, false);
}

bool CEntityItemFactory::ApplyColumnProperties(CEntityFactoryColumn& column, const std::string& script, bool,
                                               bool reset) {
    if (reset)
        RunPropertyReset();
    if (script.empty())
        return true;
    using kernel::script::Value;
    Qvm_interpreter interpreter;
    for (const char* name : k_column_variables)
        interpreter.SetValue(Value::null(), name);
    Value ignored;
    const bool ok = interpreter.Evaluate(ignored, script, 0, VM_EXECUTE);
    std::map<std::string, variant> values;
    for (const char* name : k_column_variables) {
        values[name] = kernel::binding::to_variant(interpreter.GetValue(name));
        interpreter.SetValue(Value::null(), name);
    }
    if (!ok)
        return false;
    auto text = [&](const char* name, std::string& field) {
        const variant& v = values[name];
        if (v.GetType() == variant::vt_string && !v.ToString().str().empty())
            field = v.ToString().str();
    };
    auto defined = [&](const char* name) { return !values[name].IsEmpty(); };
    const long t = script_number(values["_ppType"]);
    if (t != 0) {
        column.displayType = t;
        if (t == 10)
            column.kind = 7;
        else if (t == 11)
            column.kind = 6;
        else if (t == 1)
            column.kind = 1;
    }
    column.alignRight = script_number(values["_ppAlignRight"]) != 0;
    text("_ppCollection", column.collectionExpr);
    text("_ppSelectAction", column.selectAction);
    text("_ppOnHdrClick", column.onHeaderClick);
    text("_ppNewDataAction", column.newDataAction);
    text("_ppComboColumnsSource", column.comboColumnsSource);
    text("_ppComboMainColumn", column.comboMainColumn);
    text("_ppComboFocusItem", column.comboFocusItem);
    text("_ppComboItemsType", column.comboItemsType);
    if (const long context = whole_number(values["_ppComboContext"]); context != 0)
        column.comboContext = context;
    text("_ppCtrlFormat", column.format);
    if (t == 1) {
        const auto bit = [&](const char* name, long mask) {
            const bool on = defined(name) && whole_number(values[name]) != 0;
            column.paletteFlags = on ? (column.paletteFlags | mask) : (column.paletteFlags & ~mask);
        };
        bit("_ppUserPaletteMode", 2);
        bit("_ppLockPaletteMode", 1);
    }
    if (t == 8) {
        column.flags |= CEntityFactoryColumn::flag_allow_none;
    } else if (const long none = whole_number(values["_ppAllowNone"]); none == 1) {
        column.flags |= CEntityFactoryColumn::flag_allow_none;
    } else if (none != 0) {
        column.flags &= ~CEntityFactoryColumn::flag_allow_none;
    }
    column.allowNone = (column.flags & CEntityFactoryColumn::flag_allow_none) != 0;
    text("_ppStateExpression", column.stateExpression);
    text("_ppIconExpression", column.iconExpression);
    const long width = whole_number(values["_ppComboWidth"]);
    const long height = whole_number(values["_ppComboHeight"]);
    if (width != 0 || height != 0) {
        column.comboSize.cx = width;
        column.comboSize.cy = height;
    }
    text("_ppTypeAccepted", column.typeAccepted);
    column.cellKind = cell_kind_of(column);
    return true;
}

bool CEntityItemFactory::ApplyColumnPropertiesAt(int all, const std::string& script) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return false;
    const bool ok = ApplyColumnProperties(m_columns[all], script);
    m_columns[all].cache.DeleteAll();
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
    return ok;
}

bool CEntityItemFactory::SetColumnPresentationData(int all, const std::string& script) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return false;
    m_columns[all].presentationData = script;
    SetColumnExpression(all, m_columns[all].expression);
    return ApplyColumnPropertiesAt(all, script);
}

std::string CEntityItemFactory::GetColumnPresentationData(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->presentationData : std::string();
}

void CEntityItemFactory::SetColumnFormat(int all, const std::string& format) {
    if (all >= 0 && all < static_cast<int>(m_columns.size()))
        m_columns[all].format = format;
}

std::string CEntityItemFactory::GetColumnFormat(int all) const {
    const CEntityFactoryColumn* c = GetColumnAt(all);
    return c ? c->format : std::string();
}

CEIFCacheObject* CEntityItemFactory::GetCacheObject(int all, long row) {
    if (all < 0 || all >= static_cast<int>(m_columns.size()))
        return nullptr;
    CEntityFactoryColumn& c = m_columns[all];
    return c.cache.GetCacheObject(row, c.expression);
}

void CEntityItemFactory::SetCollectionExpr(const std::string& text, int part) {
    (part == 2 ? m_collectionExpr2 : part == 3 ? m_collectionExpr3 : m_collectionExpr) = text;
}

std::array<std::string, 3> CEntityItemFactory::SplitCollectionDefinition(const std::string& text) {
    Lex_auto lexer(text);
    auto read_part = [&](bool stopAtLineEnd) {
        std::string part;
        for (int code = lexer.lexem_ex(true); code != vqcore::lex::end_of_text; code = lexer.lexem_ex(true)) {
            if (code == vqcore::lex::separator || (stopAtLineEnd && code == vqcore::lex::line_end))
                break;
            part += lexer.lexem_string();
        }
        return part;
    };
    std::array<std::string, 3> parts;
    parts[0] = read_part(false);
    parts[1] = read_part(false);
    parts[2] = read_part(true);
    return parts;
}

void CEntityItemFactory::SetCollectionDefinition(const std::string& text) {
    std::array<std::string, 3> parts = SplitCollectionDefinition(text);
    m_collectionExpr = std::move(parts[0]);
    m_collectionExpr2 = std::move(parts[1]);
    m_collectionExpr3 = std::move(parts[2]);
    for (long id : {long{s_collection}, long{s_collection_changed}, long{s_collection_value}})
        SetSensorText(id, m_collectionExpr);
}

void CEntityItemFactory::OnCollectionChanged(long flags, qItem* item) {
    CVQDocPort* port = GetDocPort();
    auto* entityPort = dynamic_cast<CVQCollectionDocPort*>(port);
    // A port of another kind lists what it lists: an item that came or went only counts when the
    // number of its items changed.
    if (entityPort == nullptr && (flags & (change_item_joined | change_item_left)) != 0) {
        if (UpdateDocPort() && (flags & change_whole) != 0)
            CVQPortItemFactory::RefreshGridContents(1, -1);
        return;
    }
    // The rows as they were, before the change moves them.
    if (auto* entityGrid = dynamic_cast<CFitEntityGrid*>(GetGrid()))
        entityGrid->TakeSyncSnapshot();
    auto* grid = dynamic_cast<CFitGrid*>(GetGrid());
    // The focused row's item as the grid shows it: the port's list has changed already.
    qItem* focusedItem = nullptr;
    if (grid != nullptr) {
        const CVQGridItem* cell = grid->GetFocusItem();
        focusedItem = cell != nullptr ? cell->GetServerItem() : nullptr;
        if (focusedItem == nullptr && GetFocusedItem() != nullptr)
            focusedItem = GetFocusedItem()->GetQItem();
    }
    InvalidateView();
    Doc_item* doc = item != nullptr ? CVQDocItem::GetItemCommunicator(item) : nullptr;
    const bool wholeCollection = (flags & change_collection) != 0;
    if ((flags & change_item_joined) != 0 && !wholeCollection) {
        if (entityPort != nullptr && (doc == nullptr || !entityPort->IsValidItem(doc)))
            return;
        InsertItemRow(item, true);
        return;
    }
    if ((flags & change_item_left) != 0) {
        const POINT focusPoint = grid != nullptr ? grid->GetFocusPoint() : POINT{-1, -1};
        if (grid != nullptr && (item == nullptr || wholeCollection || focusedItem == item))
            grid->SetFocusedItem(nullptr);
        if (item == nullptr || wholeCollection)
            RefreshGridContents(1, -1);
        else if (grid != nullptr) {
            // The item has left the port already: its row is the loaded row whose cells show it,
            // else the row a search without an item finds.
            long row = LoadedRowOf(item);
            if (row < 0)
                row = grid->GridRowToDataRow(grid->FindAndFocus(CPostFocusSruct::For(nullptr), 1));
            if (row >= 0)
                DeleteItemRow(row, focusPoint);
        }
    } else if (grid != nullptr) {
        const CPostFocusSruct keep = CPostFocusSruct::For(focusedItem, CPostFocusSruct::code_refresh_keep);
        // Changed values keep the rows; otherwise a change of the item count reads them again now.
        if ((flags & (change_values | change_item_joined)) == 0 && UpdateDocPort())
            CVQPortItemFactory::RefreshGridContents(0, -1);
        else
            grid->PostFocus(keep, 1);
    }
    // Evaluators of rows far from the current one, or of items gone, are let go.
    for (CEntityFactoryColumn& c : m_columns)
        c.cache.TrimColumnCache(true);
}

long CEntityItemFactory::LoadedRowOf(const qItem* item) const {
    const CVQGrid* grid = GetGrid();
    if (grid == nullptr || item == nullptr)
        return -1;
    const long first = grid->GetTopRow();
    for (long data = first, end = first + grid->GetLoadedRowsNo(); data < end; ++data) {
        const int gridRow = grid->DataRowToGridRow(data);
        if (gridRow < 0)
            continue;
        for (int col = 0, cols = grid->GetColNo(); col < cols; ++col)
            if (const CVQGridItem* cell = grid->GetGridItem(col, gridRow);
                cell != nullptr && cell->GetServerItem() == item)
                return data;
    }
    return -1;
}

void CEntityItemFactory::DeleteItemRow(long row, POINT focusPoint) {
    CVQGrid* grid = GetGrid();
    if (grid == nullptr)
        return;
    for (CEntityFactoryColumn& c : m_columns)
        c.cache.RemoveCacheRow(row);
    InvalidateView();
    grid->RereadRows(-1, 1, 1);
    if (focusPoint.x >= 0 && focusPoint.y >= 0)
        grid->SetFocusAt(focusPoint.x, focusPoint.y);
    // Painted at once: the grid's own pending update is served first, so it paints what it shows.
    if (auto* assisted = dynamic_cast<User_assistance_interface*>(grid))
        if (Update_request_list* list = thread_update_requests())
            if (auto entry = list->take(assisted))
                assisted->update_content(0, entry.get());
    grid->RepaintNow();
}

// ---- Grid type definitions

bool CEntityItemFactory::IsGridTypeDefUsable() const noexcept {
    return m_gridTypeDef != nullptr && m_gridTypeDef->GetKernelObject() != 0 && m_gridTypeDef->isWorking() &&
           !HasSettingsFlag(settings_none);
}

long CEntityItemFactory::GetElementTypeInfo() const {
    if (m_entityType == nullptr || m_entityType->GetName() == "EMPTY_TYPE")
        return 0;
    return type_id_of(m_entityType);
}

bool CEntityItemFactory::ApplyGridTypeDef(CGridTypeDef& def) {
    // A definition damaged in the file changes nothing: the grid keeps the columns it has.
    if (def.GetColumnCount() == 0 && !def.ReadDefaultPresetFromDef() && !def.GetLastError().empty()) {
        m_stateError =
            "CEntityItemFactory::ApplyGridTypeDef - " + def.GetLastError() + "; the grid keeps its columns";
        informer->MessageBoxA(m_stateError.c_str(), 0x30);
        return false;
    }
    ReplaceColumns({});
    for (int pos = 0; pos < def.GetColumnCount(); ++pos)
        if (const CGridColumnDef* c = def._getColumnInfoByPos(pos))
            AddColumnFromDef(*c);
    RebuildColumnIndex();
    // Hidden columns among the fixed ones do not count.
    int fixed = def._getFixedColumns();
    for (int pos = 0; pos < def._getFixedColumns(); ++pos)
        if (const CGridColumnDef* c = def._getColumnInfoByPos(pos); c != nullptr && !c->visible)
            --fixed;
    SetFixedColumns(std::max(0, fixed));
    SetSpecialRows(def.GetHeaderRows(), def.GetFooterRows());
    for (int all = 0; all < GetColsNumber(); ++all) {
        const CGridColumnDef* c = def._getColumnInfoByPos(all);
        if (c != nullptr)
            ShowColumn(all, c->width, c->visible);
    }
    for (const CGridColumnDef& c : def.GetColumnDefs())
        ApplyColumnSpecialRows(c, def.GetHeaderRows());
    return true;
}

void CEntityItemFactory::AddColumnFromDef(const CGridColumnDef& def) {
    if (def.getPos() < 0)
        return;
    CEntityFactoryColumn c;
    c.name = def.getName();
    c.caption = def.getCaption();
    c.typeId = GetElementTypeInfo();
    c.flags = def.flags;
    c.expression = def.getSourceExpr();
    c.destExpression = def.getDestExpr();
    c.presetKey = def.id;
    c.format = def.getFormat();
    c.presentationData = def.getPresentation();
    c.width = def.width;
    c.cellKind = cell_kind_of(c);
    const int pos = SetColumnAt(c, def.getPos());
    SetColumnExpression(pos, c.expression);
    // The column's own presentation script has the last word; one that fails leaves it as defined.
    if (pos < static_cast<int>(m_columns.size()) && !c.presentationData.empty()) {
        CEntityFactoryColumn& placed = m_columns[static_cast<std::size_t>(pos)];
        ApplyColumnProperties(placed, placed.presentationData, false, false);
        if (placed.cellKind != Entity_cell_kind::password)
            placed.cellKind = cell_kind_of(placed);
    }
}

void CEntityItemFactory::ApplyColumnSpecialRows(const CGridColumnDef& def, int headerRows) {
    const int col = def.getPos();
    if (col < 0)
        return;
    // The title row and every extra row: the last footer row is special row m_extraHeaderRows.
    for (long row = 0; row <= m_extraHeaderRows; ++row)
        SetSpecialCellText(col, static_cast<int>(row), std::string());
    for (const CColumnFooterDef& h : def.headers)
        SetSpecialCellText(col, h.getPos() + 1, h.getExpression());
    for (const CColumnFooterDef& f : def.footers)
        SetSpecialCellText(col, f.getPos() + 1 + headerRows, f.getExpression());
}

void CEntityItemFactory::SetPresetExpression(const std::string& text) {
    m_presetExpression = text;
    SetSensorText(s_preset, text);
}

void CEntityItemFactory::SetCommandsExpression(const std::string& text) {
    SetSensorText(s_commands, text);
}

void CEntityItemFactory::ApplyPresetExpression() {
    if (m_presetExpression.empty())
        return;
    qItem* server = GetDocPortServer() ? GetDocPortServer()->GetServerItem() : nullptr;
    std::string error;
    const variant value = vqgrid::evaluate_on(server, m_presetExpression, &error);
    if (!error.empty())
        return;
    const std::string name = static_cast<const char*>(Var2String(value));
    if (name.size() == m_contextSettingsName.size() &&
        string_collate_compare(name.c_str(), m_contextSettingsName.c_str()) == 0)
        return;
    SwitchContextSettings(name);
}

void CEntityItemFactory::SwitchContextSettings(const std::string& name) {
    if (name.empty())
        return;
    m_contextSettingsName = name;
    const std::string converted = CGridTypeDef::ConvertToContextSettingsName(name);
    std::shared_ptr<CGridTypeDef> def =
        CUIStorage::instance().findGridTypeDef(static_cast<std::int32_t>(m_contextId), converted);
    if (def == nullptr || def == m_gridTypeDef) {
        def = CGridTypeDef::GenerateContextSettings(static_cast<std::int32_t>(m_contextId), converted,
                                                    m_gridTypeDef.get());
        if (def == nullptr)
            return;
        def->SetFactory(this);
    }
    m_gridTypeDef = def;
    ApplyGridTypeDef(*def);
}

void CEntityItemFactory::OnPresetChanged() {
    ApplyPresetExpression();
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

void CEntityItemFactory::OnCommandsChanged(long value) {
    if (value == 1)
        OnPresetChanged();
    else if (value == 2)
        RefreshGridContents(0, -1);
}

// ---- Background picture

void CEntityItemFactory::KickSensorTimers() {
    TimersKick(16, 0, 0, 0);
    InvalidateView();
    if (CVQGrid* grid = GetGrid())
        grid->RereadRows(-1, 1, 0);
}

namespace {

void factory_sensor_changed(CFitClient* client, long id, long, long flags, void* subject) {
    if (auto* factory = dynamic_cast<CEntityItemFactory*>(client))
        factory->OnSensorChanged(id, flags, subject);
}

// Sensors 0 and 2 are read only for their values; 1 hears of every change of the collection.
iSensor_class
    factory_sensors(nullptr, 7, 0, CEntityItemFactory::SensorClassName(),
                    {{CEntityItemFactory::s_collection, nullptr, 0x1, nullptr},
                     {CEntityItemFactory::s_collection_changed, nullptr, 0x488, &factory_sensor_changed},
                     {CEntityItemFactory::s_collection_value, nullptr, 0x1, nullptr},
                     {CEntityItemFactory::s_commands, nullptr, 0x8, &factory_sensor_changed},
                     {CEntityItemFactory::s_preset, nullptr, 0x8, &factory_sensor_changed},
                     {CEntityItemFactory::s_bkg_x, nullptr, 0x8, &factory_sensor_changed},
                     {CEntityItemFactory::s_bkg_y, nullptr, 0x8, &factory_sensor_changed}});

iSensor_class& factory_sensor_class() {
    return factory_sensors;
}

} // namespace

void CEntityItemFactory::SetSensorText(long id, const std::string& text) {
    m_sensorTexts[id] = text;
    m_sensorItem = 0;
    RelinkSensors();
}

void CEntityItemFactory::RelinkSensors() {
    CFitServer* server = GetDocPortServer();
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    const std::uint32_t handle = item != nullptr ? item->get_handle() : 0;
    if (handle == m_sensorItem && handle != 0)
        return;
    for (const auto& [id, text] : m_sensorTexts)
        SensorSetExpression(id, "");
    link(nullptr, 0, 0);
    m_sensorItem = handle;
    if (item != nullptr)
        link(CEntityDocItem::CreateItemCommunicator(item), 0, 0);
    for (const auto& [id, text] : m_sensorTexts) {
        SensorSetExpression(id, text);
        // The first read starts the watch; without a data server there is nothing to watch yet.
        if (item != nullptr && !text.empty())
            SensorGetValue(id);
    }
}

long CEntityItemFactory::GetSensorNumber(long id) {
    const auto it = m_sensorTexts.find(id);
    if (it == m_sensorTexts.end() || it->second.empty())
        return 0;
    RelinkSensors();
    const variant v = SensorGetValue(id);
    return v.GetType() == variant::vt_item ? 0 : v.ToLong();
}

void CEntityItemFactory::OnSensorChanged(long id, long flags, void* subject) {
    switch (id) {
    case s_collection_changed: {
        // An item told one by one comes as its document item.
        auto* doc = dynamic_cast<Doc_item*>(static_cast<h_target*>(subject));
        OnCollectionChanged(flags, doc != nullptr ? doc->GetQItem() : nullptr);
        break;
    }
    case s_commands:
        OnCommandsChanged(GetSensorNumber(s_commands));
        break;
    case s_preset:
        OnPresetChanged();
        break;
    case s_bkg_x:
    case s_bkg_y:
        OnBkgBitmapPositionChanged();
        break;
    default:
        break;
    }
}

void CEntityItemFactory::SetBkgBitmapPosition(const std::string& x, const std::string& y, long stretchMode) {
    m_bkgBitmapStretchMode = stretchMode;
    SetSensorText(s_bkg_x, x);
    SetSensorText(s_bkg_y, y);
    // The picture moves at once: the whole grid is painted again at the next repaint.
    if (CVQGrid* grid = GetGrid(); grid != nullptr && grid->GetSafeHwnd() != nullptr)
        ::InvalidateRect(grid->GetSafeHwnd(), nullptr, TRUE);
}

long CEntityItemFactory::GetBkgBitmapX() {
    return GetSensorNumber(s_bkg_x);
}

long CEntityItemFactory::GetBkgBitmapY() {
    return GetSensorNumber(s_bkg_y);
}

void CEntityItemFactory::OnBkgBitmapPositionChanged() {
    if (CVQGrid* grid = GetGrid(); grid != nullptr && grid->m_hWnd != nullptr)
        ::InvalidateRect(grid->m_hWnd, nullptr, TRUE);
}
