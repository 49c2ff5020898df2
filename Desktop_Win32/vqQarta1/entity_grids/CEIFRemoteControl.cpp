#include "entity_grids/CEIFRemoteControl.h"

#include "entity_grids/CEntityItemFactory.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <new>
#include <utility>

using CEIFColumnRC = CEIFRemoteControl::CEIFColumnRC;

namespace {

using kernel::script::Value;

// The pools are made at start, as every other pool of the program, and show in the memory report from
// then on.
const int s_poolsReady = (CEIFRemoteControl__MemoryCache::init(), CEIFColumnRC__MemoryCache::init(), 1);

Value value_of(const variant& v) {
    switch (v.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
        return Value::from_long(static_cast<std::int32_t>(v.ToLong()));
    case variant::vt_item:
        return v.GetItem() ? Value::from_object(kernel::binding::item_object(v.GetItem())) : Value::null();
    case variant::vt_empty:
    case variant::vt_null:
        return Value::null();
    default:
        return Value::from_text(v.ToString().str());
    }
}

// Runs `text` on `self` with the value bound as "_rcValue" and the position as "_rcPos".
bool run_on(qItem* self, const std::string& text, const variant& value, long pos) {
    if (self == nullptr)
        return false;
    Qvm_interpreter interpreter;
    interpreter.SetValue(value_of(value), "_rcValue");
    interpreter.SetValue(Value::from_long(static_cast<std::int32_t>(pos)), "_rcPos");
    interpreter.SetSelfRef(Value::from_object(kernel::binding::item_object(self)));
    Value result;
    const bool ok = interpreter.Evaluate(result, text, 0, VM_EXECUTE);
    interpreter.SetSelfRef(Value::null());
    interpreter.SetValue(Value::null(), "_rcValue");
    return ok;
}

void columns_changed(CFitClient* client, long, long, long, void*) {
    if (auto* rc = dynamic_cast<CEIFRemoteControl*>(client))
        rc->MarkColumnsChanged();
}

void position_changed(CFitClient* client, long, long, long, void*) {
    if (auto* column = dynamic_cast<CEIFColumnRC*>(client))
        if (column->GetOwner() != nullptr)
            column->GetOwner()->InvalidatePositions();
}

iSensor_class remote_sensors(nullptr, 6, 0, "CEIFRemoteControl",
                             {{CEIFRemoteControl::s_columns, nullptr, 0x88, &columns_changed},
                              {CEIFRemoteControl::s_header_rows, nullptr, 8, nullptr},
                              {CEIFRemoteControl::s_footer_rows, nullptr, 8, nullptr},
                              {CEIFRemoteControl::s_fixed_columns, nullptr, 8, nullptr},
                              {CEIFRemoteControl::s_show_settings, nullptr, 0x81, nullptr},
                              {CEIFRemoteControl::s_default_preset, nullptr, 0x81, nullptr}});

iSensor_class column_sensors(nullptr, 13, 0, "CEIFColumnRC",
                             {{CEIFColumnRC::s_name, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_id, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_expression, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_expression_dest, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_flags, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_presentation, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_format, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_width, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_position, nullptr, 8, &position_changed},
                              {CEIFColumnRC::s_visible, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_headers, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_footers, nullptr, 8, nullptr},
                              {CEIFColumnRC::s_caption, nullptr, 8, nullptr}});

// Each element of a header or footer collection: its expression and its position.
template <typename F> void for_each_cell(qItem* element, const char* collection, F&& f) {
    qCollection* cells = element != nullptr ? element->get_collection(collection) : nullptr;
    for (int i = 0; cells != nullptr && i < cells->GetElementsNo(); ++i)
        if (qItem* cell = cells->GetAt(i))
            f(cell->getQString("Expression").str(), cell->getQLong("Pos"));
}

} // namespace

// ---- the column remote control -----------------------------------------------------------------------

CEIFColumnRC::CEIFColumnRC(CEIFRemoteControl* owner, qItem* element)
    : CFitClient(1, -1, 0, 0), m_owner(owner) {
    sensor_set_sensor_class(&column_sensors);
    static constexpr std::pair<Sensor, const char*> expressions[] = {
        {s_name, "self.Name"},
        {s_caption, "self.Caption"},
        {s_id, "self.Id"},
        {s_expression, "self.Expression"},
        {s_expression_dest, "self.ExpressionDest"},
        {s_flags, "self.Flags"},
        {s_presentation, "self.Presentation"},
        {s_format, "self.Format"},
        {s_width, "self.Width"},
        {s_position, "self.Position"},
        {s_visible, "self.Visible"},
        {s_headers, "self.Headers"},
        {s_footers, "self.Footers"},
    };
    for (const auto& [id, text] : expressions)
        SensorSetExpression(id, text);
    link(CEntityDocItem::CreateItemCommunicator(element), 0, 0);
}

CEIFColumnRC::~CEIFColumnRC() {
    link(nullptr, 0, 0);
}

void* CEIFColumnRC::operator new(std::size_t size) {
    void* block = size <= sizeof(CEIFColumnRC) ? CEIFColumnRC__MemoryCache::GetNew() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CEIFColumnRC::operator delete(void* block) noexcept {
    CEIFColumnRC__MemoryCache::Free(block);
}

std::unique_ptr<CEIFColumnRC> CEIFColumnRC::Create(CEIFRemoteControl* owner, qItem* element) {
    try {
        return std::unique_ptr<CEIFColumnRC>(new CEIFColumnRC(owner, element));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string CEIFColumnRC::text(long sensor) {
    return SensorGetValue(sensor).ToString().str();
}

long CEIFColumnRC::number(long sensor) {
    return SensorGetValue(sensor).ToLong();
}

bool CEIFColumnRC::Run(const std::string& text, const variant& value, long pos) {
    return run_on(GetElement(), text, value, pos);
}

void CEIFColumnRC::SetWidth(long width) {
    Run("self.Width = _rcValue", variant(width));
}

void CEIFColumnRC::Hide() {
    Run("self.Visible = _rcValue", variant(0L));
}

void CEIFColumnRC::MoveTo(long position) {
    Run("self.MoveColumnTo(_rcValue)", variant(position));
}

void CEIFColumnRC::SetExpression(const std::string& text) {
    Run("self.Expression = _rcValue", variant(text.c_str()));
    // Read again, so the sensor holds what was written.
    SensorInvalidate_Idx(SensorIdToIdx(s_expression));
    SensorGetValue(s_expression);
}

void CEIFColumnRC::SetSpecialRowExpression(long position, const std::string& text, bool header) {
    Run(header ? "self.Headers.Select(element.Pos = _rcPos).GetFirst().Expression = _rcValue"
               : "self.Footers.Select(element.Pos = _rcPos).GetFirst().Expression = _rcValue",
        variant(text.c_str()), position);
}

void CEIFColumnRC::ApplySpecialRows(CEntityItemFactory& factory, long headerRows, long) {
    const int p = static_cast<int>(GetPosition());
    for (long row = 0; row < factory.GetExtraHeaderRows(); ++row)
        factory.SetSpecialCellText(p, static_cast<int>(row), std::string());
    qItem* element = GetElement();
    for_each_cell(element, "Headers", [&](const std::string& expression, long pos) {
        factory.SetSpecialCellText(p, static_cast<int>(pos + 1), expression);
    });
    for_each_cell(element, "Footers", [&](const std::string& expression, long pos) {
        factory.SetSpecialCellText(p, static_cast<int>(pos + 1 + headerRows), expression);
    });
}

// ---- the grid remote control -------------------------------------------------------------------------

CEIFRemoteControl::CEIFRemoteControl() : CFitClient(1, -1, 0, 0) {
    (void)s_poolsReady;
    sensor_set_sensor_class(&remote_sensors);
}

CEIFRemoteControl::~CEIFRemoteControl() {
    m_columns.clear();
    link(nullptr, 0, 0);
}

void* CEIFRemoteControl::operator new(std::size_t size) {
    void* block = size <= sizeof(CEIFRemoteControl) ? CEIFRemoteControl__MemoryCache::GetNew() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CEIFRemoteControl::operator delete(void* block) noexcept {
    CEIFRemoteControl__MemoryCache::Free(block);
}

std::unique_ptr<CEIFRemoteControl> CEIFRemoteControl::Create(qItem* settings) {
    std::unique_ptr<CEIFRemoteControl> rc;
    try {
        rc.reset(new CEIFRemoteControl());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    rc->link(CEntityDocItem::CreateItemCommunicator(settings), 0, 0);
    return rc;
}

long CEIFRemoteControl::number(long sensor) {
    return SensorGetValue(sensor).ToLong();
}

bool CEIFRemoteControl::Run(const std::string& text, const variant& value) {
    return run_on(GetEvaluatorItem(), text, value, 0);
}

void CEIFRemoteControl::Init(CEntityItemFactory* factory) {
    m_factory = factory;
    static constexpr std::pair<Sensor, const char*> expressions[] = {
        {s_columns, "self.Columns"},
        {s_header_rows, "self.GetLocal.HeaderRows"},
        {s_footer_rows, "self.GetLocal.FooterRows"},
        {s_fixed_columns, "self.GetLocal.FixedColumns"},
        {s_show_settings, "uigpShowGridSettings(self)"},
        {s_default_preset, "self.ReadDefaultPreset()"},
    };
    for (const auto& [id, text] : expressions)
        SensorSetExpression(id, text);
    RebuildColumns();
    if (!HasColumns()) {
        ReadDefaultPreset();
        RebuildColumns();
    }
    ApplyToFactory();
}

qCollection* CEIFRemoteControl::GetColumnCollection() {
    // The sensor watches the collection; the collection itself is read from the settings object.
    SensorGetValue(s_columns);
    qItem* settings = GetEvaluatorItem();
    return settings != nullptr ? settings->get_collection("Columns") : nullptr;
}

CEIFColumnRC* CEIFRemoteControl::GetColumn(long id) const {
    const auto it = m_columns.find(id);
    return it == m_columns.end() ? nullptr : it->second.get();
}

void CEIFRemoteControl::RebuildColumns() {
    m_columns.clear();
    m_ordered = false;
    qCollection* columns = GetColumnCollection();
    for (int i = 0; columns != nullptr && i < columns->GetElementsNo(); ++i) {
        std::unique_ptr<CEIFColumnRC> column = CEIFColumnRC::Create(this, columns->GetAt(i));
        if (column == nullptr)
            break;
        const long id = column->GetId();
        // A later element with the same id replaces the earlier one.
        m_columns[id] = std::move(column);
    }
}

void CEIFRemoteControl::UpdatePositions() {
    if (m_ordered)
        return;
    m_positions.clear();
    for (auto& [id, column] : m_columns) {
        // A column at a negative position is not in the grid: it takes no place, so it can never
        // stand in for the column that is really shown there.
        if (column->GetPosition() < 0)
            continue;
        const auto p = static_cast<std::size_t>(column->GetPosition());
        if (p >= m_positions.size())
            m_positions.resize(p + 1, -1);
        m_positions[p] = id;
    }
    m_ordered = true;
}

long CEIFRemoteControl::GetColumnIdAt(long position) {
    UpdatePositions();
    if (position < 0 || static_cast<std::size_t>(position) >= m_positions.size())
        return -1;
    return m_positions[static_cast<std::size_t>(position)];
}

CEIFColumnRC* CEIFRemoteControl::ColumnAt(long position) {
    const long id = GetColumnIdAt(position);
    return id < 0 ? nullptr : GetColumn(id);
}

void CEIFRemoteControl::AddColumnToFactory(CEIFColumnRC& rc) {
    if (rc.GetPosition() < 0)
        return;
    CEntityFactoryColumn c;
    c.name = rc.GetName();
    c.typeId = m_factory->GetElementTypeInfo();
    c.flags = rc.GetFlags();
    c.expression = rc.GetExpression();
    c.destExpression = rc.GetExpressionDest();
    c.presetKey = rc.GetId();
    c.presentationData = rc.GetPresentation();
    c.caption = rc.GetCaption();
    c.format = rc.GetFormat();
    if (!c.presentationData.empty())
        m_factory->ApplyColumnProperties(c, c.presentationData);
    m_factory->SetColumnAt(c, static_cast<int>(rc.GetPosition()));
}

void CEIFRemoteControl::ApplyToFactory() {
    if (m_factory == nullptr || !HasColumns())
        return;
    UpdatePositions();
    // The columns in the order of their positions, then the shown ones with their widths.
    std::vector<CEIFColumnRC*> ordered;
    for (auto& [id, rc] : m_columns)
        if (rc->GetPosition() >= 0)
            ordered.push_back(rc.get());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](CEIFColumnRC* a, CEIFColumnRC* b) { return a->GetPosition() < b->GetPosition(); });
    m_factory->RemovePropertyColumns(nullptr, 0xFFFF);
    for (CEIFColumnRC* rc : ordered)
        AddColumnToFactory(*rc);
    m_factory->RebuildColumnIndex();

    // Hidden columns among the fixed ones do not count.
    const long wanted = GetFixedColumns();
    long fixed = wanted;
    for (long p = 0; p < wanted && static_cast<std::size_t>(p) < m_positions.size(); ++p)
        if (CEIFColumnRC* rc = ColumnAt(p); rc != nullptr && !rc->IsVisible())
            --fixed;
    m_factory->SetFixedColumns(static_cast<int>(std::max(0L, fixed)));
    m_factory->SetSpecialRows(GetHeaderRows(), GetFooterRows());
    for (CEIFColumnRC* rc : ordered)
        m_factory->ShowColumn(static_cast<int>(rc->GetPosition()), static_cast<int>(rc->GetWidth()),
                              rc->IsVisible());
    ApplySpecialRows();
}

void CEIFRemoteControl::ApplySpecialRows() {
    if (m_factory == nullptr)
        return;
    const long header = GetHeaderRows();
    const long footer = GetFooterRows();
    for (auto& [id, rc] : m_columns)
        rc->ApplySpecialRows(*m_factory, header, footer);
}

void CEIFRemoteControl::ReadDefaultPreset() {
    Run(SensorGetExpression(s_default_preset));
}

void CEIFRemoteControl::WriteFactoryColumns() {
    qCollection* columns = GetColumnCollection();
    if (columns == nullptr || m_factory == nullptr)
        return;
    m_columns.clear();
    qThread* thread = Qarta_server::get_current_calling_thread();
    long position = 0;
    auto write = [&](int all, bool visible) {
        qItem* element = columns->CreateNewElement(thread);
        if (element == nullptr)
            return;
        const CEntityFactoryColumn* c = m_factory->GetColumnAt(all);
        if (c == nullptr)
            return;
        const std::pair<const char*, variant> assignments[] = {
            {"self.Name = _rcValue", variant(c->name.c_str())},
            {"self.Caption = _rcValue", variant(c->caption.c_str())},
            {"self.Expression = _rcValue", variant(c->expression.c_str())},
            {"self.ExpressionDest = _rcValue", variant(c->destExpression.c_str())},
            {"self.Flags = _rcValue", variant(c->flags & 0xFFFF)},
            {"self.Presentation = _rcValue", variant(c->presentationData.c_str())},
            {"self.Format = _rcValue", variant(c->format.c_str())},
            {"self.Width = _rcValue",
             variant(static_cast<long>(m_factory->GetColumn(all) ? m_factory->GetColumn(all)->width : 0))},
            {"self.Position = _rcValue", variant(position)},
            {"self.Visible = _rcValue", variant(visible ? 1L : 0L)},
        };
        for (const auto& [text, value] : assignments)
            run_on(element, text, value, 0);
        ++position;
    };
    std::vector<bool> shown(static_cast<std::size_t>(m_factory->GetColsNumber()), false);
    for (int s = 0; s < m_factory->GetShownColsNumber(); ++s) {
        const int all = m_factory->ColumnsShownToAll(s);
        if (all >= 0 && static_cast<std::size_t>(all) < shown.size()) {
            shown[static_cast<std::size_t>(all)] = true;
            write(all, true);
        }
    }
    for (std::size_t all = 0; all < shown.size(); ++all)
        if (!shown[all])
            write(static_cast<int>(all), false);
    m_ordered = false;
}

void CEIFRemoteControl::ShowGridSettings() {
    if (!HasColumns()) {
        ReadDefaultPreset();
        RebuildColumns();
        if (!HasColumns()) {
            WriteFactoryColumns();
            RebuildColumns();
        }
    }
    m_columnsChanged = false;
    const qType* type = m_factory != nullptr ? m_factory->GetEntityType() : nullptr;
    Run("strGridPresetForType = _rcValue", variant(type != nullptr ? type->GetName().c_str() : ""));
    Run("ShowGridSettings(self)");
    TimersKick(16, 0, 0, 0);
    if (m_columnsChanged)
        RebuildColumns();
}

bool CEIFRemoteControl::LoadColumnsFromPresetByName(const std::string& name) {
    if (name.empty())
        return false;
    Run("self.LoadColumnsFromPresetByName(_rcValue)", variant(name.c_str()));
    return true;
}

void CEIFRemoteControl::SetColumnWidth(long position, long width) {
    if (CEIFColumnRC* rc = ColumnAt(position))
        rc->SetWidth(width);
}

void CEIFRemoteControl::HideColumn(long position) {
    if (CEIFColumnRC* rc = ColumnAt(position))
        rc->Hide();
}

void CEIFRemoteControl::MoveColumn(long position, long newPosition) {
    if (CEIFColumnRC* rc = ColumnAt(position)) {
        rc->MoveTo(newPosition);
        m_ordered = false;
    }
}

void CEIFRemoteControl::SetColumnExpression(long position, const std::string& text) {
    if (CEIFColumnRC* rc = ColumnAt(position))
        rc->SetExpression(text);
}

void CEIFRemoteControl::SetSpecialCellExpression(long position, long specialRow, const std::string& text) {
    CEIFColumnRC* rc = ColumnAt(position);
    if (rc == nullptr)
        return;
    const long r = specialRow - 1;
    const long header = GetHeaderRows();
    if (r < header)
        rc->SetSpecialRowExpression(r, text, true);
    else
        rc->SetSpecialRowExpression(r - header, text, false);
}
