// The chart's settings that hand decisions to the repository's scripts: the report of the tree's
// length and the variables published about rows, bar-line tasks and dates. The scripts are the
// sensors of the chart's own client, linked to the host item's data server so that they run on its
// item; the texts' failures reach the status line, never the caller.
#include "VorelGantt/gantt_chart.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_settings_text.h"

#include "figura/CEntityDocItem.h"
#include "vqcore/informer.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using vorel_gantt::CGanttTreeRow;

namespace {

enum : long {
    splitter_script = 540,
    tree_length_script = 541,
    date_variable_a = 542,
    date_variable_b = 543,
    date_551 = 551,
    date_552 = 552,
    hook_553 = 553,
    value_500 = 500,
    value_501 = 501,
    value_502 = 502,
    chart_size_script = 1200,
};

// The kernel item of a document item (a server that is one), or of the server's own item.
qItem* item_of(const CFitServer* server) {
    if (server == nullptr)
        return nullptr;
    if (const auto* doc = dynamic_cast<const Doc_item*>(server))
        return doc->GetQItem();
    return server->GetServerItem();
}

void report(const std::string& why) {
    if (informer)
        informer->SetStatusLineText(vq_string(("The Gantt chart's script failed: " + why).c_str()));
}

variant empty_item() {
    return variant(static_cast<qItem*>(nullptr));
}

} // namespace

namespace {

using Chart = CGanttChart;
constexpr std::uint32_t with_handler = 72;
constexpr std::uint32_t read_only = 1;
constexpr auto layout_handler = &sensor_calls<&Chart::OnLayoutSensor>;
constexpr auto style_handler = &sensor_calls<&Chart::OnStyleSensor>;
constexpr auto settings_handler = &sensor_calls<&Chart::OnSettingsSensor>;
constexpr auto presentations_handler = &sensor_calls<&Chart::OnRowPresentationsSensor>;
constexpr auto row_forward_handler = &sensor_calls<&Chart::OnRowForwardSensor>;
constexpr auto row_window_handler = &sensor_calls<&Chart::OnRowWindowSensor>;
constexpr auto source_two_handler = &sensor_calls<&Chart::OnSourceTwoSensor>;
constexpr auto nothing_handler = &sensor_calls<&Chart::OnNothingSensor>;

// The chart's own sensors, after the scroll sensors of its base.
constexpr int chart_row_count = 48;

} // namespace

iSensor_class& CGanttChart::sensor_class() {
    // clang-format off
    static iSensor_class sensors(&IInternalScrollFit::sensor_class(), chart_row_count, 4, "CGanttChart", {
    {1, nullptr, with_handler, layout_handler},          // relays out
    {2, nullptr, with_handler, layout_handler},          // the tree band before the chart area
    {3, nullptr, with_handler, layout_handler},          // the band's width, HIMETRIC
    {4, nullptr, with_handler, layout_handler},          // the band never moves into the clipped part
    {5, nullptr, with_handler, layout_handler},          // the chart is switched on
    {6, nullptr, with_handler, style_handler},           // bold summary rows
    {100, nullptr, with_handler, settings_handler},      // the general line height
    {120, nullptr, with_handler, settings_handler},      // the first source's line height
    {121, nullptr, with_handler, settings_handler},      // the second source's line height
    {101, nullptr, with_handler, settings_handler},      // percentage A
    {102, nullptr, with_handler, settings_handler},      // percentage B
    {105, nullptr, with_handler, settings_handler},      // the scale percentage
    {110, nullptr, with_handler, settings_handler},      // row lines
    {300, nullptr, with_handler, presentations_handler}, // the row styles
    {400, nullptr, read_only, nullptr},          // the default row presentation's template
    {401, nullptr, read_only, nullptr},          // the row styles' template
    {10, nullptr, read_only, nullptr},           // the tree's template
    {value_500, nullptr, with_handler, style_handler},
    {value_501, nullptr, with_handler, style_handler},
    {value_502, nullptr, with_handler, style_handler},
    {1150, nullptr, with_handler, style_handler},        // the tree style
    {1151, nullptr, with_handler, style_handler},        // the header font
    {211, nullptr, read_only, nullptr},
    {214, nullptr, read_only, nullptr},
    {212, nullptr, with_handler, style_handler},         // the second font
    {520, nullptr, with_handler, settings_handler},
    {521, nullptr, with_handler, settings_handler},
    {522, nullptr, with_handler, settings_handler},      // percentage C
    {523, nullptr, with_handler, settings_handler},      // percentage D
    {splitter_script, nullptr, read_only, nullptr},
    {550, nullptr, with_handler, row_forward_handler},   // passed on to every tree row
    {tree_length_script, nullptr, read_only, nullptr},
    {hook_553, nullptr, read_only, nullptr},
    {554, nullptr, read_only, nullptr},
    {600, nullptr, read_only, nullptr},
    {560, nullptr, read_only, nullptr},          // the chart scrolls itself
    {561, nullptr, read_only, nullptr},          // the location axis mode
    {date_variable_a, nullptr, with_handler, nothing_handler},
    {date_variable_b, nullptr, with_handler, nothing_handler},
    {date_551, nullptr, with_handler, nothing_handler},
    {date_552, nullptr, with_handler, nothing_handler},
    {570, nullptr, with_handler, row_window_handler},    // the row window's first row
    {571, nullptr, with_handler, row_window_handler},    // its end row
    {572, nullptr, with_handler, row_window_handler},    // the row window is on
    {chart_size_script, nullptr, read_only, nullptr},
    {1250, nullptr, with_handler, source_two_handler},   // the second source's lines shown
    {1160, nullptr, with_handler, settings_handler},
    {1270, nullptr, read_only, nullptr},         // the tree's data server
});
    // clang-format on
    return sensors;
}

namespace {

// The ids of the chart's own sensors, in their order.
std::vector<long> own_sensor_ids() {
    iSensor_class& cls = CGanttChart::sensor_class();
    const std::vector<iSensor_row>& rows = cls.rows();
    std::vector<long> ids;
    for (std::size_t i = static_cast<std::size_t>(cls.get_base_index()); i < rows.size(); ++i)
        ids.push_back(rows[i].id);
    return ids;
}

} // namespace

void CGanttChart::BindToGridItem(CGanttGridItem* item, CFitServer* server) {
    m_host_item = item;
    if (GetDocItem() == server)
        return;
    link(server, 0, 0);
    m_template_texts.clear();
    if (server == nullptr)
        return;
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(GetTemplateId(), *this);
    auto keep = [this](long id) {
        if (std::string text = SensorGetExpression(id); !text.empty())
            m_template_texts.emplace(id, std::move(text));
    };
    for (const long id : own_sensor_ids())
        keep(id);
    for (const long id : {initial_x, initial_y, script_x, script_y})
        keep(id);
    sync_expressions();
    m_location_axis_mode = hook_long(561) != 0;
}

void CGanttChart::sync_expressions() {
    static const std::vector<long> ids = own_sensor_ids();
    for (const long id : ids)
        hook_text(id);
}

long CGanttChart::hook_long(long id) {
    return bound_whole_number(hook_value(id));
}

void CGanttChart::ReadSettings() {
    auto at_least = [this](long id, long least) {
        const variant v = hook_value(id);
        return v.IsEmpty() ? least : std::max(least, bound_whole_number(v));
    };
    auto within = [this](long id, long low, long high) {
        return std::clamp(hook_long(id), low, std::max(low, high));
    };
    m_settings.line_height = at_least(100, 400);
    m_settings.source_one_line_height = at_least(120, 200);
    m_settings.source_two_line_height = at_least(121, 200);
    m_percent_a = within(101, 10, 100);
    m_percent_b = within(102, 0, 100 - m_percent_a);
    m_percent_c = within(522, 10, 100);
    m_percent_d = within(523, 0, 100 - m_percent_c);
    m_flag_520 = hook_long(520) != 0;
    m_flag_1160 = hook_long(1160) != 0;
    m_settings.scale_percent = within(105, 0, 1000);
    m_settings.source_two_line_counts = hook_long(1250) != 0;
    m_row_grid_lines = hook_long(110) != 0;
    m_read_settings = true;
    if (CGanttDrawManager* manager = Manager())
        manager->DispatchEvent2Shapes(1, 10009, nullptr, 0);
}

void CGanttChart::ReadTreeStyle() {
    read_tree_style(hook_text(1150).empty() ? std::string() : Var2String(hook_value(1150)).c_str(), m_look);
}

void CGanttChart::ReadHeaderFont() {
    if (hook_text(1151).empty())
        return;
    read_font(Var2String(hook_value(1151)).c_str(), m_look.header_font);
}

bool CGanttChart::IsInactive() {
    if (m_safe.right == m_safe.left || m_safe.bottom == m_safe.top)
        return true;
    return hook_long(5) == 0;
}

CFitServer* CGanttChart::GetTreeDataServer() {
    qItem* item = hook_value(1270).GetItem();
    return item != nullptr ? dynamic_cast<CFitServer*>(CVQDocItem::GetItemCommunicator(item)) : nullptr;
}

bool CGanttChart::BarGradient() const {
    const CGanttDrawManager* m = Manager();
    return m != nullptr && m->settings().gradient;
}

bool CGanttChart::BarShadow() const {
    const CGanttDrawManager* m = Manager();
    return m != nullptr && m->settings().shadow;
}

bool CGanttChart::NoSummaryOutline() const {
    const CGanttDrawManager* m = Manager();
    return m != nullptr && m->settings().no_summary_outline;
}

int CGanttChart::BarFadeAlpha() const {
    const CGanttDrawManager* m = Manager();
    return m != nullptr ? m->settings().fade_alpha : 0;
}

void CGanttChart::OnLayoutSensor() {
    if (!m_initialised)
        return;
    m_settings.tree_first = hook_long(2) != 0;
    m_settings.band_pinned = hook_long(4) != 0;
    // A width that is no number leaves the band as it is.
    if (const variant band = hook_value(3); !band.IsEmpty())
        SetBandHimetric(bound_whole_number(band));
    else
        Layout();
    Invalidate(nullptr, true);
}

void CGanttChart::OnStyleSensor(long id, long, long, void*) {
    if (id == 212)
        m_second_font.InitFromMultiValueString(Var2String(hook_value(212)).c_str());
    else if (id == 1151)
        ReadHeaderFont();
    else if (id == 1150)
        ReadTreeStyle();
    else if (id == 6)
        m_settings.bold_summaries = hook_long(6) != 0;
    Invalidate(nullptr, true);
}

void CGanttChart::OnSettingsSensor() {
    ReadSettings();
    if (!m_initialised || !m_tree)
        return;
    m_tree->SetLineHeight(m_settings.line_height);
    m_tree->ArrangeRows();
    m_tree->RenumberRows();
    m_tree->UpdateContentHeight();
    if (CGanttDrawManager* manager = Manager())
        manager->UpdateAllAreas(0, 0, nullptr);
    Invalidate(nullptr, true);
}

void CGanttChart::OnRowPresentationsSensor() {
    if (row_presentation_items)
        RebuildRowPresentations(row_presentation_items(), row_presentation_template);
    Invalidate(nullptr, true);
}

void CGanttChart::OnRowForwardSensor(long id, long stage, long flags, void* subject) {
    if (!m_tree) // not set up yet
        return;
    for (CGanttTreeRow* row : m_tree->Rows())
        row->OnBarLinesChanged(id, stage, flags, subject);
}

void CGanttChart::OnRowWindowSensor() {
    if (m_initialised)
        ApplyRowWindow(hook_long(570), hook_long(571), hook_long(572) != 0);
}

void CGanttChart::OnSourceTwoSensor() {
    m_settings.source_two_line_counts = hook_long(1250) != 0;
    Invalidate(nullptr, true);
}

void CGanttChart::OnScrollScriptError(const std::string& why) {
    report(why);
}

std::string CGanttChart::hook_text(long id) {
    if (SensorIdToIdx(id) < 0)
        return {};
    std::string text;
    if (m_host_item != nullptr && m_host_item->get_sensors_container() != nullptr &&
        m_host_item->SensorIdToIdx(id) >= 0)
        text = m_host_item->SensorGetExpression(id);
    if (text.empty())
        if (const auto it = m_template_texts.find(id); it != m_template_texts.end())
            text = it->second;
    // Set only when it changed, so that a value worked out stays until its text changes.
    if (text != SensorGetExpression(id))
        SensorSetExpression(id, text);
    return text;
}

variant CGanttChart::hook_value(long id) {
    if (hook_text(id).empty())
        return {};
    try {
        return SensorGetValue(id);
    } catch (...) {
        return {}; // a value that cannot be worked out reads as none
    }
}

CDocument* CGanttChart::Document() const {
    if (m_host_item == nullptr)
        return nullptr;
    auto* grid = dynamic_cast<CVQGrid*>(m_host_item->GetGrid());
    return grid != nullptr && grid->GetFactory() != nullptr ? grid->GetFactory()->GetDocument() : nullptr;
}

void CGanttChart::register_with_grid_window() {
    // The window the factory of the host's grid answers.
    auto* host_grid = m_host_item != nullptr ? dynamic_cast<CVQGrid*>(m_host_item->GetGrid()) : nullptr;
    CVQItemFactory* factory = host_grid != nullptr ? host_grid->GetFactory() : nullptr;
    CVQGrid* grid = factory != nullptr ? factory->GetGrid() : nullptr;
    if (grid == nullptr || grid->GetSafeHwnd() == nullptr)
        return;
    m_grid_window = grid->GetSafeHwnd();
    grid->RegisterDocument(1, Document());
    // The whole grid paints again, erased; while a script runs, at the next idle pass.
    if (Common_wnd::IsPaintingDeferred()) {
        RECT client{};
        ::GetClientRect(m_grid_window, &client);
        grid->InvalidateRect(&client, TRUE);
    } else {
        ::InvalidateRect(m_grid_window, nullptr, TRUE);
    }
}

void CGanttChart::unregister_from_grid_window() noexcept {
    // A grid window that is gone has nothing to take back.
    if (auto* grid =
            dynamic_cast<Common_wnd*>(CWnd::FromHandlePermanent(std::exchange(m_grid_window, nullptr))))
        grid->RegisterDocument(0, nullptr);
}

Qvm_interpreter* CGanttChart::DocumentInterpreter() const {
    auto* super = dynamic_cast<CVQSuperDoc*>(Document());
    return super != nullptr ? super->GetBasicInterpreter() : nullptr;
}

void CGanttChart::ProposeBandWidth(long himetric) {
    CFitClient* evaluator = Evaluator();
    if (Qvm_interpreter* vm = DocumentInterpreter())
        vm->SetUserInputVal(kernel::script::Value::from_long(himetric));
    try {
        variant result;
        evaluator->Evaluate(result, hook_text(splitter_script), "", 16);
    } catch (const basic_exeption& e) {
        report(e.text());
    }
    // The band's width (sensor 3) follows at once through its layout handler.
    evaluator->TimersKick(16, 0, 0, 0);
}

void CGanttChart::PublishChartSize() {
    const HWND grid = m_host_item != nullptr ? vqgrid::grid_window(*m_host_item) : nullptr;
    Qvm_interpreter* vm = DocumentInterpreter();
    if (vm == nullptr)
        return;
    RECT client{0, 0, 0, 0};
    if (grid != nullptr)
        ::GetClientRect(grid, &client);
    vm->SetValue(kernel::script::Value::from_long(client.right - client.left), "gWholeChartWidth");
    vm->SetValue(kernel::script::Value::from_long(client.bottom - client.top), "gWholeChartHeight");
    const std::string text = hook_text(chart_size_script);
    if (text.empty())
        return;
    try {
        variant result;
        Evaluator()->Evaluate(result, text, "", 16);
    } catch (const basic_exeption& e) {
        report(e.text());
    }
}

void CGanttChart::ReportTreeLength(long length) {
    CFitClient* evaluator = Evaluator();
    const std::string text = hook_text(tree_length_script);
    if (text.empty())
        return;
    length = std::max(length, 2000L);
    if (Qvm_interpreter* vm = DocumentInterpreter())
        vm->SetUserInputVal(kernel::script::Value::from_long(length));
    try {
        variant result;
        evaluator->Evaluate(result, text, "", 32);
    } catch (const basic_exeption& e) {
        report(e.text());
    }
}

void CGanttChart::PublishRowNeighbours(const CGanttTreeRow* row) {
    const CFitClient* previous = nullptr;
    const CFitClient* current = nullptr;
    const CFitClient* next = nullptr;
    if (row != nullptr) {
        previous = m_tree->GetRow(row->index - 1);
        current = row;
        next = m_tree->GetRow(row->index + 1);
    } else {
        previous = m_tree ? m_tree->GetRow(static_cast<long>(m_tree->Rows().size()) - 1) : nullptr;
        current = Evaluator();
    }
    SetRowVariables(previous, "ganttPrevRow", "ganttPrevRowRedirItem", "ganttPrevRowState");
    SetRowVariables(current, "ganttCurrRow", "ganttCurrRowRedirItem", "ganttCurrRowState");
    SetRowVariables(next, "ganttNextRow", "ganttNextRowRedirItem", "ganttNextRowState");
}

void CGanttChart::SetRowVariables(const CFitClient* target, const char* row_name, const char* redirected_name,
                                  const char* state_name) {
    CFitClient* evaluator = Evaluator();
    variant row_value = empty_item();
    variant redirected = empty_item();
    variant state(0L);
    if (const auto* row = dynamic_cast<const CGanttTreeRow*>(target)) {
        auto* r = const_cast<CGanttTreeRow*>(row); // long data is asked through the non-const client
        if (Doc_item* doc = r->GetDataItem())
            row_value = variant(doc->GetQItem());
        if (CEntityDocItem* shown = r->GetEntityItem())
            redirected = variant(item_of(shown));
        state = variant(static_cast<long>(row->branch_state));
    } else if (target != nullptr && target == evaluator) {
        row_value = variant(item_of(evaluator->GetDocItem()));
    }
    evaluator->SetValue(row_value, row_name);
    evaluator->SetValue(redirected, redirected_name);
    evaluator->SetValue(state, state_name);
}

void CGanttChart::ClearBarLineTask() {
    if (Qvm_interpreter* vm = DocumentInterpreter())
        vm->SetValue(kernel::binding::item_value(nullptr), "GCMR_BarLineForTask");
}

void CGanttChart::SetBarLineTask(CFitServer* doc_item) {
    if (doc_item == nullptr)
        return;
    if (Qvm_interpreter* vm = DocumentInterpreter())
        vm->SetValue(kernel::binding::item_value(item_of(doc_item)), "GCMR_BarLineForTask");
}

void CGanttChart::SetDateVariableA(const vq_date& date) {
    CFitClient* evaluator = Evaluator();
    // A variable with no name is none.
    if (const std::string name = hook_text(date_variable_a); !name.empty())
        evaluator->SetValue(variant(date), name);
}

void CGanttChart::SetDateVariableB(const vq_date& date) {
    CFitClient* evaluator = Evaluator();
    if (const std::string name = hook_text(date_variable_b); !name.empty())
        evaluator->SetValue(variant(date), name);
}

vq_date CGanttChart::GetDate551() {
    return Var2Date(hook_value(date_551));
}

vq_date CGanttChart::GetDate552() {
    return Var2Date(hook_value(date_552));
}

vq_date CGanttChart::GetStartDate() const {
    const CGanttDrawManager* manager = Manager();
    return manager != nullptr ? manager->CTimeLocShapeManager::GetStartDate() : vq_date();
}

vq_date CGanttChart::GetEndDate() const {
    const CGanttDrawManager* manager = Manager();
    return manager != nullptr ? manager->CTimeLocShapeManager::GetEndDate() : vq_date();
}

void CGanttChart::EvaluateHook553() {
    try {
        variant result;
        Evaluator()->Evaluate(result, hook_text(hook_553), "", 16);
    } catch (const basic_exeption& e) {
        report(e.text());
    }
}

void CGanttChart::GetValues500to502(long& a, long& b, double& c) {
    a = bound_whole_number(hook_value(value_500));
    b = bound_whole_number(hook_value(value_501));
    const variant v = hook_value(value_502);
    c = v.IsEmpty() ? 0.0 : v.ToDouble();
}
