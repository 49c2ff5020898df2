// The chart's settings that hand decisions to the repository's scripts: the report of the tree's
// length and the variables published about rows, bar-line tasks and dates. The scripts are the
// sensors of the chart's own client, linked to the host item's data server so that they run on its
// item; the texts' failures reach the status line, never the caller.
#include "VorelGantt/gantt_chart.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/CWFTaskDo.h"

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

iSensor_class& CGanttChart::sensor_class() {
    static iSensor_class sensors(&IInternalScrollFit::sensor_class(), 11, 4, "CGanttChart",
                                 {
                                     {chart_size_script, nullptr, 1, nullptr},
                                     {value_500, nullptr, 1, nullptr},
                                     {value_501, nullptr, 1, nullptr},
                                     {value_502, nullptr, 1, nullptr},
                                     {splitter_script, nullptr, 1, nullptr},
                                     {tree_length_script, nullptr, 1, nullptr},
                                     {date_variable_a, nullptr, 1, nullptr},
                                     {date_variable_b, nullptr, 1, nullptr},
                                     {date_551, nullptr, 1, nullptr},
                                     {date_552, nullptr, 1, nullptr},
                                     {hook_553, nullptr, 1, nullptr},
                                 });
    return sensors;
}

void CGanttChart::BindToGridItem(CGanttGridItem* item, CFitServer* server) {
    m_host_item = item;
    if (GetDocItem() == server)
        return;
    link(server, 0, 0);
    m_template_texts.clear();
    if (server == nullptr)
        return;
    qEngine_resources::instance().fetch_templates().SetSensorsExpression(GetTemplateId(), *this);
    for (const long id :
         std::initializer_list<long>{value_500, value_501, value_502, splitter_script, tree_length_script,
                                     date_variable_a, date_variable_b, date_551, date_552, hook_553,
                                     chart_size_script, initial_x, initial_y, script_x, script_y})
        if (std::string text = SensorGetExpression(id); !text.empty())
            m_template_texts.emplace(id, std::move(text));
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
    evaluator->TimersKick(16, 0, 0, 0);
    // The band's width is the host cell's sensor 3: its change applies at once too.
    if (m_host_item != nullptr)
        m_host_item->TimersKick(16, 0, 0, 0);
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
        previous = m_tree.GetRow(row->index - 1);
        current = row;
        next = m_tree.GetRow(row->index + 1);
    } else {
        previous = m_tree.GetRow(static_cast<long>(m_tree.Rows().size()) - 1);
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
    return manager != nullptr ? manager->range().first : vq_date();
}

vq_date CGanttChart::GetEndDate() const {
    const CGanttDrawManager* manager = Manager();
    return manager != nullptr ? manager->range().last : vq_date();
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
