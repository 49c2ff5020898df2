// The tree as a bound object: its sensors over the project, the document port its rows come from,
// the start script, and what each sensor's change makes the tree do.
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/sensor_text.h"

#include "vqcore/informer.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <algorithm>

namespace vorel_gantt {
// The port's branch states as the tree counts them: 2 expanded, 4 collapsed.
int port_branch_state(int expansion) {
    return expansion == CNodeViewInfo::expanded    ? expanded
           : expansion == CNodeViewInfo::collapsed ? collapsed
                                                   : leaf;
}

iSensor_class& CGanttTree::sensor_class() {
    static iSensor_class sensors(
        &IInternalScrollFit::sensor_class(), 22, 4, "CGanttTree",
        {
            {port_sensor, nullptr, 1028, &sensor_calls<&CGanttTree::OnPortSensor>},
            {row_template_sensor, nullptr, 1028, &sensor_calls<&CGanttTree::OnRowTemplateSensor>},
            {header_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnHeaderSensor>},
            {column_port_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnColumnsSensor>},
            {column_template_sensor, nullptr, 1, nullptr},
            {delete_sensor, nullptr, 1, nullptr},
            {f3_sensor, nullptr, 1, nullptr},
            {323, nullptr, 1, nullptr},
            {mode_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnModeSensor>},
            {sort_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnSortSensor>},
            {321, nullptr, 8, &sensor_calls<&CGanttTree::OnRedrawSensor>},
            {324, nullptr, 8, nullptr},
            {row_number_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnColumnsSensor>},
            {330, nullptr, 1, nullptr},
            {332, nullptr, 8, &sensor_calls<&CGanttTree::OnPortSensor>},
            {340, nullptr, 8, &sensor_calls<&CGanttTree::OnColumnsSensor>},
            {expand_item_sensor, nullptr, 1, nullptr},
            {expand_enabled_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnExpandEnabledSensor>},
            {row_number_definition_sensor, nullptr, 8, &sensor_calls<&CGanttTree::OnColumnsSensor>},
            {no_start_script_sensor, nullptr, 1, nullptr},
            {start_script_sensor, nullptr, 1, nullptr},
            {392, nullptr, 1, nullptr},
        });
    return sensors;
}

void CGanttTree::OnPortSensor(long, long stage, long, void*) {
    OnPortChanged(stage, false);
}

void CGanttTree::OnRowTemplateSensor(long, long stage, long, void*) {
    OnPortChanged(stage, true);
}

void CGanttTree::OnHeaderSensor(long, long, long, void*) {
    OnHeaderChanged();
}

void CGanttTree::OnColumnsSensor(long, long, long, void*) {
    OnColumnsSensorChanged();
}

void CGanttTree::OnModeSensor(long, long, long, void*) {
    OnModeChanged();
}

void CGanttTree::OnSortSensor(long, long, long, void*) {
    OnSortChanged();
}

void CGanttTree::OnRedrawSensor(long, long, long, void*) {
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::OnExpandEnabledSensor(long, long, long, void*) {
    (void)SensorNumber(expand_enabled_sensor);
}

int CGanttTree::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == 0xC000)
        return 0;
    return CFitServer::OnRun(code, index, sender, extra);
}

void CGanttTree::Bind(qItem* project, long template_id, iSensor_class* parent) {
    sensor_set_sensor_class(&sensor_class(), parent);
    m_project_server.SetServerItem(project);
    link(project != nullptr ? &m_project_server : nullptr, 0, 0);
    if (template_id != 0)
        qEngine_resources::instance().fetch_templates().SetSensorsExpression(template_id, *this);
    m_bound = template_id != 0;
    // Read once, so that their changes are reported.
    (void)SensorNumber(321);
    (void)SensorNumber(332);
    (void)SensorNumber(340);
}

long CGanttTree::SensorNumber(long id) {
    if (!m_bound || SensorIdToIdx(id) < 0)
        return 0;
    try {
        return bound_whole_number(SensorGetValue(id));
    } catch (...) {
        return 0; // a value that cannot be worked out reads as none
    }
}

bool CGanttTree::IsMode20() {
    return SensorNumber(mode_sensor) == 20;
}

bool CGanttTree::HidesSummaryChildren() {
    return m_bound && SensorNumber(mode_sensor) == 0;
}

bool CGanttTree::RunStartScript() {
    if (!m_bound || SensorNumber(no_start_script_sensor) != 0)
        return false;
    const std::string script = SensorGetExpression(start_script_sensor);
    if (!script.empty()) {
        try {
            Qarta_vm_commander vm;
            kernel::script::Value result;
            qItem* project = m_project_server.GetServerItem();
            vm.execute_ui(result, script,
                          project != nullptr
                              ? kernel::script::Value::from_object(kernel::binding::item_object(project))
                              : kernel::script::Value());
        } catch (const basic_exeption& e) {
            ReportScriptError(e.text());
        }
    }
    return true;
}

void CGanttTree::bind_column_sources() {
    if (!m_bound || !SensorHasExpression(column_port_sensor))
        return;
    // The definitions are the items of the column port, read when the columns are made.
    const auto port_items = [this](long id) {
        std::vector<qItem*> items;
        const long number = SensorNumber(id);
        auto* port =
            number != 0
                ? dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)))
                : nullptr;
        for (Doc_item* d = port != nullptr ? port->ReadFirst() : nullptr; d != nullptr; d = port->ReadNext(d))
            if (qItem* item = d->GetQItem(); item != nullptr && !item->is_deleted())
                items.push_back(item);
        return items;
    };
    Column_sources sources;
    sources.definitions = [port_items] { return port_items(column_port_sensor); };
    if (SensorHasExpression(row_number_definition_sensor))
        sources.row_number_definition = [this]() -> qItem* {
            const long number = SensorNumber(row_number_definition_sensor);
            auto* d = number != 0 ? dynamic_cast<Doc_item*>(
                                        CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)))
                                  : nullptr;
            return d != nullptr ? d->GetQItem() : nullptr;
        };
    sources.template_id = SensorNumber(column_template_sensor);
    sources.row_numbers = SensorNumber(row_number_sensor) != 0;
    m_row_numbers = sources.row_numbers;
    m_column_sources = std::move(sources);
    m_spec_columns.clear();
}

void CGanttTree::Init() {
    m_icon_size = ScreenToDevice(19);
    if (m_chart != nullptr)
        SetVerticalLayout(VerticalLayout());
    if (m_bound) {
        m_row_template = SensorNumber(row_template_sensor);
        if (SensorHasExpression(header_sensor))
            SetHeaderHimetric(SensorNumber(header_sensor));
        if (SensorHasExpression(sort_sensor))
            SetSortKeys(parse_sort_keys(sensor_text(*this, sort_sensor)));
        if (SensorHasExpression(row_number_sensor))
            m_row_numbers = SensorNumber(row_number_sensor) != 0;
    }
    bind_column_sources();
    const bool ran = RunStartScript();
    RebuildRows(false);
    if (ran)
        ExpandBranches(nullptr, 0, -1);
    RebuildColumns();
    (void)SensorNumber(324);
    (void)SensorNumber(expand_enabled_sensor);
    m_width_fit_pending = true;
    ApplyInitialScroll();
}

CSuperDocPort* CGanttTree::super_port() const {
    return dynamic_cast<CSuperDocPort*>(m_port.get());
}

CVQDocPort* CGanttTree::GetDocPort() {
    if (!m_bound || !SensorHasExpression(port_sensor)) {
        m_port.release();
        return nullptr;
    }
    // The number names the port by its checked handle, never by its address.
    const long number = SensorNumber(port_sensor);
    auto* port =
        number != 0
            ? dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)))
            : nullptr;
    if (port == nullptr) {
        m_port.release();
        return nullptr;
    }
    port->SetAutoDelete(false);
    if (auto* super = dynamic_cast<CSuperDocPort*>(port)) {
        // With the chart's own scroll bars the tree lists every node, never a window of them.
        if (m_chart == nullptr || m_chart->settings().scroll_bars)
            super->SetWindowRows(0);
        super->SetGridServer(this);
        if (port->get_fit_handle() != m_last_port) {
            m_last_port = port->get_fit_handle();
            if (super->HasStoredState())
                super->RestoreState();
            m_port = port;
            LoadRowsExpandState();
        }
    }
    m_port = port;
    return port;
}

const std::vector<Tree_node>& CGanttTree::read_nodes(Doc_item* start) {
    if (!m_bound || !SensorHasExpression(port_sensor)) {
        m_source.refresh();
        m_row_counter = static_cast<long>(m_source.nodes().size()) + 1;
        return m_source.nodes();
    }
    m_port_nodes.clear();
    m_row_counter = 0;
    CVQDocPort* port = GetDocPort();
    auto* super = dynamic_cast<CSuperDocPort*>(port);
    if (super == nullptr)
        return m_port_nodes; // no port, or one that is no tree: no rows
    // One for the root, then one for each item read.
    ++m_row_counter;
    // A port over one root item: its top nodes are that item's children. The port counts its top nodes
    // as level 0 either way, so every row stands one level below the virtual root.
    m_has_root_item = super->GetRootItem() != nullptr;
    Doc_item* first = start != nullptr && super->IsValidItem(start) ? start : super->ReadFirst();
    for (Doc_item* d = first; d != nullptr; d = super->ReadNext(d)) {
        ++m_row_counter;
        // What the timers still owe the item's node is read afresh below.
        if (auto* client = dynamic_cast<CFitClient*>(d))
            CTimerManager::instance().DeleteClient(client);
        qItem* item = d->GetQItem();
        if (item == nullptr)
            continue;
        CNodeViewInfo info;
        super->GetViewInfo(d, info);
        Tree_node node;
        node.item = item->get_handle();
        // The port's top nodes are level 0; the tree's start at 1 under its virtual root.
        node.level = std::max(1, info.level + 1);
        node.has_children = info.expansion != CNodeViewInfo::leaf;
        node.branch_state = port_branch_state(info.expansion);
        node.server = dynamic_cast<CFitServer*>(d);
        m_port_nodes.push_back(std::move(node));
    }
    return m_port_nodes;
}

void CGanttTree::OnPortChanged(long code, bool recreate) {
    if (code == 1)
        return;
    if (recreate)
        m_row_template = SensorNumber(row_template_sensor);
    const bool ran = RunStartScript();
    RebuildRows(recreate);
    if (ran)
        ExpandBranches(nullptr, 0, -1);
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::OnHeaderChanged() {
    SetHeaderHimetric(SensorNumber(header_sensor));
    RenumberRows();
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::OnColumnsSensorChanged() {
    if (SensorHasExpression(column_port_sensor))
        bind_column_sources();
    else if (SensorHasExpression(row_number_sensor))
        m_row_numbers = SensorNumber(row_number_sensor) != 0;
    RebuildColumns();
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::OnSortChanged() {
    ArrangeRows();
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::OnModeChanged() {
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

CGanttTreeRow* CGanttTree::CreateRow(CGanttTree& tree, CFitServer* server, long template_id,
                                     kernel::handle_t item) {
    return new CGanttTreeRow(nullptr, tree, server, template_id, item);
}

CGanttTreeRow* CGanttTree::GetRow(long index) const {
    return index >= 0 && index < static_cast<long>(m_list.size()) ? m_list[static_cast<std::size_t>(index)]
                                                                  : nullptr;
}

bool CGanttTree::RunRowScript(long sensor, const std::string& page_script, qItem* item) {
    if (item == nullptr)
        return false;
    if (!m_bound || !SensorHasExpression(sensor))
        return !page_script.empty() && m_runner ? m_runner(page_script, item) : false;
    // The tree's own script runs over the project with the row's item as "element", which is given back
    // afterwards whatever the script did.
    Qvm_interpreter vm;
    kernel::script::Value previous;
    vm.SetElementRef(kernel::script::Value::from_object(kernel::binding::item_object(item)), 0x130000,
                     &previous);
    bool ran = true;
    try {
        variant result;
        Evaluate(result, SensorGetExpression(sensor), "", 16);
    } catch (const basic_exeption& e) {
        ReportScriptError(e.text());
        ran = false;
    }
    vm.SetElementRef(previous, 0x130000);
    return ran;
}

const std::string& CGanttTree::RowScript(long sensor, const std::string& page_script) {
    if (m_bound && SensorHasExpression(sensor)) {
        m_script_text = SensorGetExpression(sensor);
        return m_script_text;
    }
    return page_script;
}

void CGanttTree::DeleteAllRows() {
    m_map.remove_all();
    m_list.remove_all();
    list_changed();
    m_by_node.clear();
    m_root->children.clear();
    m_rows.clear();
    m_focus = -1;
}

CGanttTree::~CGanttTree() {
    // Columns first, then the rows and the root; the port is let go last. The chart is going: rows
    // that go now leave no shapes in it.
    m_chart = nullptr;
    FreeIcons();
    m_rotated_icons.destroy_rotated_icons();
    m_columns.remove_all();
    m_column_store.clear();
    m_map.remove_all();
    m_list.remove_all();
    m_rows.clear();
    m_root.reset();
    m_port.release();
    link(nullptr, 0, 0); // the project's server is a member, gone before the base
}

CGanttTreeRow* CGanttTree::FindParentRow(const CGanttTreeRow* row) const {
    if (row == nullptr)
        return nullptr;
    for (long i = row->index - 1; i >= 0 && i < static_cast<long>(m_list.size()); --i) {
        CGanttTreeRow* r = m_list[static_cast<std::size_t>(i)];
        if (r != nullptr && r->level < row->level)
            return r;
    }
    return nullptr;
}

void CGanttTree::OnRowGone(CGanttTreeRow* row) {
    if (row != nullptr && row->AreShapesSelected())
        m_shape_selection += row->SelectShapes(false, true);
}

void CGanttTree::ReportScriptError(const std::string& why) {
    if (informer)
        informer->SetStatusLineText(vq_string(("Lo script dell'albero non è riuscito: " + why).c_str()));
}

} // namespace vorel_gantt
