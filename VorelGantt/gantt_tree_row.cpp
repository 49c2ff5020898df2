// A row of the Gantt tree as a bound object: its sensors, the item it reaches through its server, its
// task shapes by source and the bar lines they are packed on, and the scripts it runs on its item.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_row_order.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/sensor_text.h"

#include "figura/CEntityDocItem.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <cstdio>

namespace vorel_gantt {
namespace {

// Earlier starts first, equal starts by their ends, then by the shape's identity.
void sort_task_shapes(vq_array<CGanttTaskDo*>& shapes) {
    std::sort(shapes.begin(), shapes.end(),
              [](CGanttTaskDo* a, CGanttTaskDo* b) { return compare_task_shapes(&a, &b) < 0; });
}

// What a bound number names, by its checked handle: a document port or a document item.
CFitFace* row_face_of(long number) {
    return number != 0 ? CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)) : nullptr;
}

// The entity item a source value names: a communicator by its handle, or the communicator of an item
// the value holds.
CEntityDocItem* row_entity_item_of(const variant& v, long number) {
    if (v.GetType() == variant::vt_item) {
        qItem* item = v.GetItem();
        return item != nullptr && !item->is_deleted() ? CEntityDocItem::CreateItemCommunicator(item)
                                                      : nullptr;
    }
    return dynamic_cast<CEntityDocItem*>(row_face_of(number));
}

kernel::script::Value row_self_of(qItem* item) {
    return item != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                           : kernel::script::Value();
}

} // namespace

iSensor_class& CGanttTreeRow::sensor_class() {
    static iSensor_class sensors(
        nullptr, 28, 0, "CGanttTreeRow",
        {
            {source_one, nullptr, 0x404, &sensor_calls<&CGanttTreeRow::OnSourceOneSensor>},
            {source_one_kind, nullptr, 1, nullptr},
            {source_one_expression, nullptr, 1, nullptr},
            {103, nullptr, 1, nullptr},
            {104, nullptr, 1, nullptr},
            {number_sensor, nullptr, 1, nullptr},
            {source_two, nullptr, 0x404, &sensor_calls<&CGanttTreeRow::OnSourceTwoSensor>},
            {source_two_kind, nullptr, 1, nullptr},
            {source_two_expression, nullptr, 1, nullptr},
            {105, nullptr, 1, nullptr},
            {presentation_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnRedrawSensor>},
            {pack_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnBarLinesChanged>},
            {bar_lines_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnBarLinesChanged>},
            {icon_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnRedrawSensor>},
            {row_value_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnRedrawSensor>},
            {shape_port_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnShapePortChanged>},
            {300, nullptr, 1, nullptr},
            {310, nullptr, 1, nullptr},
            {311, nullptr, 1, nullptr},
            {312, nullptr, 1, nullptr},
            {313, nullptr, 1, nullptr},
            {cell_text_sensor, nullptr, 1, nullptr},
            {double_click_sensor, nullptr, 1, nullptr},
            {read_once_sensor, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnRedrawSensor>},
            {summary_item, nullptr, 1, nullptr},
            {summary_kind, nullptr, 1, nullptr},
            {summary_switch, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnSummarySensor>},
            {source_two_rebuild, nullptr, 8, &sensor_calls<&CGanttTreeRow::OnSourceTwoRebuild>},
        });
    return sensors;
}

CGanttTreeRow::CGanttTreeRow(iSensor_class* derived, CGanttTree& tree, CFitServer* server, long template_id,
                             kernel::handle_t item)
    : CFitServer(1, -1, 0, 0, 0), m_tree(tree), m_item(item) {
    if (template_id == 0) {
        // The tree's virtual root, and the rows of a tree without a row template: nothing is bound,
        // so a row holds no sensors (a page of many thousand activities keeps one row for each).
        if (item == 0)
            display_text = "VIRTUAL ROOT";
        return;
    }
    sensor_set_sensor_class(&sensor_class(), derived);
    SensorSetGroup(static_cast<long>(reinterpret_cast<std::uintptr_t>(&tree) & 0x7FFFFFFF));
    link(server != nullptr ? server : tree.DataClient(), 0, 0);
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(template_id, *this);
}

CGanttTreeRow::~CGanttTreeRow() {
    m_tree.OnRowGone(this);
    DropShapeList(list_summary);
    DropShapeList(list_one);
    DropShapeList(list_two);
    link(nullptr, 0, 0);
}

qItem* CGanttTreeRow::Item() const {
    qItem* item = m_item ? qItem::from_handle(m_item) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

long CGanttTreeRow::whole_number(long id) {
    if (SensorIdToIdx(id) < 0)
        return 0;
    try {
        return bound_whole_number(SensorGetValue(id));
    } catch (...) {
        return 0; // a value that cannot be worked out reads as none
    }
}

// ---- the row's item

int CGanttTreeRow::Get(long code, long value, void* arg, void** out, long stamp) {
    if (static_cast<unsigned long>(code) == visibility_code) {
        if (out != nullptr)
            *reinterpret_cast<unsigned char*>(out) = IsRowVisible() ? 1 : 0;
        return 1;
    }
    return CFitServer::Get(code, value, arg, out, stamp);
}

CVQDocItem* CGanttTreeRow::GetServerDocItem() const {
    return dynamic_cast<CVQDocItem*>(GetDocItem());
}

Doc_item* CGanttTreeRow::GetDataItem() {
    const long handle = GetServer(0) != nullptr ? get_item_long_data(this) : 0;
    if (handle == 0)
        return nullptr;
    return CVQDocItem::FromHandle(handle);
}

CEntityDocItem* CGanttTreeRow::GetEntityItem() {
    long handle = 0;
    if (GetServer(0) == nullptr || GetLongData(handle, data_entity_item) == 0)
        return nullptr;
    return dynamic_cast<CEntityDocItem*>(row_face_of(handle));
}

long CGanttTreeRow::GetDataLong() {
    long v = 0;
    return GetServer(0) != nullptr && GetLongData(v, data_long) != 0 ? v : 0;
}

CEntityDocItem* CGanttTreeRow::GetEntityDocItem() const {
    CFitServer* server = GetDocItem();
    if (auto* node = dynamic_cast<CSuperDocItem*>(server))
        return CEntityDocItem::CreateItemCommunicator(node->GetQItem());
    return dynamic_cast<CEntityDocItem*>(server);
}

std::string CGanttTreeRow::GetIconExpressionValue() {
    return SensorIdToIdx(icon_sensor) >= 0 ? sensor_text(*this, icon_sensor) : std::string();
}

long CGanttTreeRow::GetNumberValue() {
    return whole_number(number_sensor);
}

CGanttTreeRow* CGanttTreeRow::GetParentRow() const {
    return m_tree.FindParentRow(this);
}

void CGanttTreeRow::CollectChildren(vq_array<CGanttTreeRow*>& out) const {
    out.clear();
    for (CGanttTreeRow* child : children)
        out.push_back(child);
}

long CGanttTreeRow::IndexOfChild(const CGanttTreeRow* row) const {
    const auto it = std::find(children.begin(), children.end(), row);
    return it != children.end() ? static_cast<long>(it - children.begin()) : -1;
}

variant CGanttTreeRow::Evaluate(const std::string& text, long flags) {
    // The row's item: its server's, else (a row of the page's own source) the item it stands for.
    Doc_item* doc = GetDataItem();
    qItem* item = doc != nullptr ? doc->GetQItem() : Item();
    Qarta_vm_commander vm;
    if ((flags & 16) != 0) {
        kernel::script::Value result;
        vm.execute_ui(result, text, row_self_of(item));
        return kernel::binding::to_variant(result);
    }
    return kernel::binding::to_variant(vm.evaluate_ui(text, row_self_of(item)));
}

CShapeManager* CGanttTreeRow::GetShapeManager() const {
    CGanttChart* chart = m_tree.chart();
    return chart != nullptr ? chart->Manager() : nullptr;
}

// ---- task shapes

void CGanttTreeRow::InitRow(long at) {
    index = at;
    if (SensorIdToIdx(row_value_sensor) < 0) {
        // A row without a template shows the bars the chart makes for its item.
        init_state = 2;
        return;
    }
    const auto value = [this](long id) {
        try {
            return SensorGetValue(id);
        } catch (...) {
            return variant();
        }
    };
    OnRowValue(value(row_value_sensor));
    CreateSourceShapes(value(source_one), whole_number(source_one_kind),
                       SensorGetExpression(source_one_expression), list_one);
    CreateSourceShapes(value(source_two), whole_number(source_two_kind),
                       SensorGetExpression(source_two_expression), list_two);
    UpdateSummaryShape();
    UpdateBarLines();
    pin_mark = false;
    ScanShapePort();
    (void)value(read_once_sensor);
    (void)value(source_two_rebuild);
    init_state = 2;
}

void CGanttTreeRow::CreateSourceShapes(const variant& source, long kind, const std::string& text, long list) {
    const long number = bound_whole_number(source);
    if (number == 0 && source.GetType() != variant::vt_item)
        return;
    if (auto* port = dynamic_cast<CVQDocPort*>(row_face_of(number))) {
        for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d))
            if (qItem* item = d->GetQItem())
                CreateTaskShape(item, kind, text, 0, list);
        return;
    }
    if (CEntityDocItem* entity = row_entity_item_of(source, number))
        CreateTaskShape(entity->GetQItem(), kind, text, 0, list);
}

CGanttTaskDo* CGanttTreeRow::CreateTaskShape(qItem* item, long kind, const std::string& text, long flag,
                                             long list) {
    if (item == nullptr || !m_tree.task_shape_maker)
        return nullptr;
    std::unique_ptr<CGanttTaskDo> made = m_tree.task_shape_maker(*this, item, kind, text, flag, list);
    if (!made)
        return nullptr;
    CGanttTaskDo* shape = made.release();
    shape->SetRowList(list == list_two || list == list_summary ? list : list_one);
    GetShapeList(list).push_back(shape);
    if (shapes_shown)
        if (CShapeManager* manager = GetShapeManager()) {
            manager->AddShape(std::unique_ptr<CShape>(shape));
            shape->SetShapeManager(manager);
        }
    return shape;
}

void CGanttTreeRow::UpdateSummaryShape() {
    if (SensorIdToIdx(summary_switch) < 0) {
        // The page's group rows: a summary bar over their activities while the tree shows them.
        summary_requested = m_tree.SummaryShapes() && m_has_children && Item() != nullptr;
        if (summary_requested)
            line_count = 1;
        return;
    }
    if (whole_number(summary_switch) == 0) {
        DropShapeList(list_summary);
        return;
    }
    variant v;
    try {
        v = SensorGetValue(summary_item);
    } catch (...) {
        return;
    }
    CEntityDocItem* entity = row_entity_item_of(v, bound_whole_number(v));
    qItem* item = entity != nullptr ? entity->GetQItem() : nullptr;
    if (item == nullptr)
        return;
    auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    if (manager != nullptr && manager->find_task(item->get_handle()) != nullptr)
        return;
    summary_requested = true;
    CreateTaskShape(item, whole_number(summary_kind), std::string(), 1, list_summary);
}

void CGanttTreeRow::PlaceOnLine(std::vector<std::int64_t>& ends, CGanttTaskDo* shape, long lines_before) {
    const int line = vorel_gantt::PlaceOnLine(ends, shape->GetStartKey(), shape->GetEndKey());
    shape->SetSubLine(line + lines_before);
}

void CGanttTreeRow::UpdateBarLines() {
    int lines = 0;
    packed = whole_number(pack_sensor) != 0;
    if (!m_summary.empty()) {
        lines = 1;
        m_summary[0]->SetSubLine(0);
    } else if (packed) {
        std::vector<std::int64_t> ends;
        for (CGanttTaskDo* s : m_source_one)
            s->MeasureSpan(0);
        sort_task_shapes(m_source_one);
        for (CGanttTaskDo* s : m_source_one)
            PlaceOnLine(ends, s, 0);
        lines = static_cast<int>(ends.size());
        source_two_lines = 0;
        if (!m_source_two.empty()) {
            for (CGanttTaskDo* s : m_source_two)
                s->MeasureSpan(0);
            ends.clear();
            sort_task_shapes(m_source_two);
            for (CGanttTaskDo* s : m_source_two)
                PlaceOnLine(ends, s, lines);
            source_two_lines = static_cast<long>(ends.size());
            lines += static_cast<int>(source_two_lines);
        }
    } else {
        for (CGanttTaskDo* s : m_source_one)
            s->SetSubLine(0);
        lines = 1;
        source_two_lines = 0;
        if (!m_source_two.empty()) {
            for (CGanttTaskDo* s : m_source_two)
                s->SetSubLine(1);
            source_two_lines = 1;
            lines = 2;
        }
    }
    line_count = lines;
    if (auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager()))
        manager->SensorSetOnIdleInform(9003, 2, 0, nullptr);
}

vq_array<CGanttTaskDo*>& CGanttTreeRow::GetShapeList(long list) noexcept {
    return list == list_two ? m_source_two : list == list_summary ? m_summary : m_source_one;
}

CGanttTaskDo* CGanttTreeRow::GetShape(long position) const {
    return position >= 0 && position < static_cast<long>(m_source_one.size())
               ? m_source_one[static_cast<std::size_t>(position)]
               : nullptr;
}

void CGanttTreeRow::release_shape(CGanttTaskDo* shape) {
    // A shape in the drawing belongs to the drawing until it is taken out; a hidden one to the row.
    CShapeManager* manager = shape->GetShapeManager();
    if (manager != nullptr && manager->HoldsShape(shape))
        (void)manager->RemoveShape(shape).release();
}

void CGanttTreeRow::DropShape(CGanttTaskDo* shape, long position) {
    if (shape == nullptr)
        return;
    auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    if (manager != nullptr && shape->NeedsManagerRefresh())
        manager->SensorSetOnIdleInform(9003, 2, 0, nullptr);
    shape->NotifyRemoved();
    release_shape(shape);
    vq_array<CGanttTaskDo*>& list = GetShapeList(shape->GetRowList());
    if (position >= 0 && position < static_cast<long>(list.size()) &&
        list[static_cast<std::size_t>(position)] == shape)
        list.remove_at(static_cast<std::int32_t>(position));
    else if (const auto it = std::find(list.begin(), list.end(), shape); it != list.end())
        list.remove_at(static_cast<std::int32_t>(it - list.begin()));
    delete shape;
}

void CGanttTreeRow::DropShapeList(long list) {
    vq_array<CGanttTaskDo*>& shapes = GetShapeList(list);
    for (long i = static_cast<long>(shapes.size()) - 1; i >= 0; --i)
        if (i < static_cast<long>(shapes.size()))
            DropShape(shapes[static_cast<std::size_t>(i)], i);
}

void CGanttTreeRow::ShowShapes(bool show) {
    if (shapes_shown != show) {
        ShowShapeList(show, list_summary);
        ShowShapeList(show, list_one);
        ShowShapeList(show, list_two);
        shapes_shown = show;
    }
    if (!show) {
        vq_array<CGanttTreeRow*> below{8, 0};
        CollectChildren(below);
        for (CGanttTreeRow* child : below)
            child->ShowShapes(false);
    }
}

void CGanttTreeRow::ShowShapeList(bool show, long list) {
    CShapeManager* manager = GetShapeManager();
    vq_array<CGanttTaskDo*>& shapes = GetShapeList(list);
    for (long i = static_cast<long>(shapes.size()) - 1; i >= 0; --i) {
        CGanttTaskDo* shape = shapes[static_cast<std::size_t>(i)];
        if (manager == nullptr)
            continue;
        if (show) {
            if (!manager->HoldsShape(shape))
                manager->AddShape(std::unique_ptr<CShape>(shape));
        } else {
            release_shape(shape);
        }
        shape->SetShapeManager(manager);
    }
}

long CGanttTreeRow::SelectShapes(bool select, bool notify) {
    auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    const std::vector<CShape*> shapes(m_source_one.begin(), m_source_one.end());
    if (select) {
        if (shapes_selected)
            return 0;
        if (manager != nullptr && !shapes.empty())
            manager->select_row_shapes(shapes, true);
        shapes_selected = true;
        return +1;
    }
    if (!shapes_selected)
        return 0;
    if (notify && manager != nullptr && !shapes.empty())
        manager->select_row_shapes(shapes, false);
    shapes_selected = false;
    return -1;
}

bool CGanttTreeRow::HasSummaryBar() const {
    return std::any_of(m_source_one.begin(), m_source_one.end(),
                       [](const CGanttTaskDo* s) { return s->is_summary_bar(); });
}

void CGanttTreeRow::ScanShapePort() {
    const long number = whole_number(shape_port_sensor);
    auto* port = dynamic_cast<CVQDocPort*>(row_face_of(number));
    if (port == nullptr)
        return;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d)) {
        qItem* item = d->GetQItem();
        try {
            Qarta_vm_commander vm;
            if (bound_whole_number(
                    kernel::binding::to_variant(vm.evaluate_ui("self.Shape", row_self_of(item)))) == 0)
                break;
        } catch (const basic_exeption&) {
            break; // an item that cannot answer ends the walk as one without shape
        }
    }
}

void CGanttTreeRow::UpdateSortValues(const std::vector<Sort_key>& keys) {
    Doc_item* doc = GetDataItem();
    qItem* item = doc != nullptr ? doc->GetQItem() : Item();
    if (item == nullptr)
        return;
    for (variant& v : sort_variants)
        v = variant();
    for (std::size_t k = 0; k < keys.size() && k < 3; ++k) {
        const Sort_key& key = keys[k];
        if (key.name.empty())
            break;
        variant value;
        try {
            if (key.expression) {
                Qarta_vm_commander vm;
                value = kernel::binding::to_variant(vm.evaluate_ui(key.name, row_self_of(item)));
            } else {
                (void)item->GetProperty(nullptr, key.name.c_str(), value);
            }
        } catch (const basic_exeption&) {
            value = variant(); // a key the item cannot answer orders it as an empty value
        }
        if (value.GetType() == variant::vt_item && !value.IsFlagOn(variant::flag_invalid)) {
            // An item orders by its display text; no item, by the empty text.
            qItem* other = value.GetItem();
            sort_variants[k] = variant(vq_string(
                other != nullptr && !other->is_deleted() ? other->GetDisplayText().str().c_str() : ""));
        } else {
            sort_variants[k] = value;
        }
    }
}

void CGanttTreeRow::RunDoubleClickScript() {
    if (SensorIdToIdx(double_click_sensor) < 0)
        return;
    Doc_item* doc = GetDataItem();
    qItem* item = doc != nullptr ? doc->GetQItem() : Item();
    const std::string script = SensorGetExpression(double_click_sensor);
    if (item == nullptr || script.empty())
        return;
    try {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, script, row_self_of(item));
    } catch (const basic_exeption& e) {
        m_tree.ReportScriptError(e.text());
    }
}

void CGanttTreeRow::GetCellText(std::string& out, const CGanttTreeColumn* column) {
    out.clear();
    if (column == nullptr || column->row_number || SensorIdToIdx(cell_text_sensor) < 0)
        return;
    Doc_item* doc = GetDataItem();
    qItem* item = doc != nullptr ? doc->GetQItem() : Item();
    qItem* definition = column->Definition();
    if (item == nullptr || definition == nullptr)
        return;
    const std::string text = SensorGetExpression(cell_text_sensor);
    if (text.empty())
        return;
    Qarta_vm_commander vm;
    kernel::script::Value* user_input = vm.get_variable_ptr("UserInput");
    const kernel::script::Value saved = user_input != nullptr ? *user_input : kernel::script::Value();
    vm.set_value("UserInput", row_self_of(definition));
    try {
        kernel::script::Value result;
        vm.execute_ui(result, text, row_self_of(item));
        out = kernel::binding::to_variant(result).ToString().str();
    } catch (const basic_exeption&) {
        out = "#";
    }
    vm.set_value("UserInput", saved);
}

// ---- handlers

void CGanttTreeRow::OnTaskSourceChanged(long sensor, long stage, long flags, void* subject) {
    const long list = sensor == source_two ? list_two : list_one;
    const long kind_sensor = sensor == source_two ? source_two_kind : source_one_kind;
    const long text_sensor = sensor == source_two ? source_two_expression : source_one_expression;
    try {
        if ((flags & item_left) != 0 || (flags & item_joined) != 0) {
            if (subject == nullptr || stage == 1)
                return;
            auto* entity = dynamic_cast<CEntityDocItem*>(static_cast<h_target*>(subject));
            qItem* item = entity != nullptr ? entity->GetQItem() : nullptr;
            if (item == nullptr)
                return;
            if ((flags & item_left) != 0) {
                vq_array<CGanttTaskDo*>& shapes = GetShapeList(list);
                for (long i = static_cast<long>(shapes.size()) - 1; i >= 0; --i) {
                    CGanttTaskDo* s = shapes[static_cast<std::size_t>(i)];
                    if (s->GetRowList() != list || !s->ContainsItem(item->get_handle()))
                        continue;
                    if (s->RemoveItem(item->get_handle()) == 0) {
                        DropShape(s, i);
                        SensorSetOnIdleInform(bar_lines_sensor, 2, 0, nullptr);
                    }
                    return;
                }
                return;
            }
            CGanttTaskDo* made =
                CreateTaskShape(item, whole_number(kind_sensor), SensorGetExpression(text_sensor), 1, list);
            if (made == nullptr)
                return;
            if (made->NeedsManagerRefresh())
                if (auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager()))
                    manager->SensorSetOnIdleInform(9003, 2, 0, nullptr);
            SensorSetOnIdleInform(bar_lines_sensor, 2, 0, nullptr);
            return;
        }
        if (stage == 1 || (flags & change_whole) == 0)
            return;
        DropShapeList(list);
        variant source;
        try {
            source = SensorGetValue(sensor);
        } catch (...) {
        }
        CreateSourceShapes(source, whole_number(kind_sensor), SensorGetExpression(text_sensor), list);
        SensorSetOnIdleInform(bar_lines_sensor, 2, 0, nullptr);
    } catch (const std::exception& e) {
        // Reported, never thrown on into the kernel's pass: the row keeps the shapes it has.
        m_tree.ReportScriptError(std::string(sensor == source_two ? "CGanttTreeRow::OnTaskSourceTwoChanged"
                                                                  : "CGanttTreeRow::OnTaskSourceOneChanged") +
                                 ": " + e.what());
    }
}

void CGanttTreeRow::OnSourceOneSensor(long, long stage, long flags, void* subject) {
    OnTaskSourceChanged(source_one, stage, flags, subject);
}

void CGanttTreeRow::OnSourceTwoSensor(long, long stage, long flags, void* subject) {
    OnTaskSourceChanged(source_two, stage, flags, subject);
}

void CGanttTreeRow::OnRedrawSensor(long, long, long, void*) {
    Redraw();
}

void CGanttTreeRow::OnSummarySensor(long, long, long, void*) {
    UpdateSummaryShape();
}

void CGanttTreeRow::OnSourceTwoRebuild(long, long stage, long flags, void*) {
    if (stage != 2 || !(flags == change_whole || (flags & rebuild_flag) != 0))
        return;
    OnTaskSourceChanged(source_two, 2, change_whole, nullptr);
}

void CGanttTreeRow::OnBarLinesChanged(long, long, long, void*) {
    const int before = line_count;
    UpdateBarLines();
    if (line_count != before)
        m_tree.RenumberRows();
    Redraw();
}

void CGanttTreeRow::OnShapePortChanged(long, long, long, void*) {
    if (pin_mark) {
        ScanShapePort();
        Redraw();
    }
    pin_mark = false;
}

void CGanttTreeRow::Redraw() {
    if (CGanttChart* chart = m_tree.chart()) {
        const RECT r = GetRowRect();
        chart->Invalidate(&r);
    }
}

} // namespace vorel_gantt
