#include "histograms/Histogram_tool_ext.h"

#include "histograms/Histogram_frame.h"

#include "presentation/Presentation_contract.h"

#include "figura/CGraphicsManager.h"

#include "vqcore/view_holders.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <algorithm>
#include <cstdlib>

namespace histograms {

namespace {
// Made among the static objects, so the plug-in service activates it with the others.
Histogram_tool_ext the_tool;

// The histogram frame that has the focus, found among the live ones.
Histogram_frame* focused_frame() {
    const User_assistance_interface* focused = active_view_holder();
    for (Histogram_frame* f : Histogram_frame::live_frames())
        if (static_cast<const User_assistance_interface*>(f) == focused)
            return f;
    return nullptr;
}

} // namespace

int Histogram_tool_ext::setup(Presentation_contract* pContract) {
    return run_column_editor(pContract) ? 1 : 0;
}

void Histogram_tool_ext::prepare_contract(Presentation_contract* pContract) {
    if (pContract == nullptr)
        return;
    pContract->set_knob_parameter_text(vq_string(presentation_name));
    qItem* project = nullptr;
    if (qType* type = qEngine_resources::instance().get_qtype(project_type_name))
        if (qCollection* all = type->GetQAllItemCollection())
            for (int i = 0; i < all->GetElementsNo() && project == nullptr; ++i)
                if (qItem* item = all->GetAt(i); item != nullptr && item->get_id_lo() == project_item_id)
                    project = item;
    // The contract names the item by its id: no address is kept as a number.
    pContract->set_knob_parameter_value(project != nullptr ? static_cast<std::int32_t>(project->get_id_lo())
                                                           : 0);
    namespace script = kernel::script;
    script::Script_machine& machine = script::Script_machine::current();
    const std::shared_ptr<const script::Script_code> code =
        script::compile_cached(machine.ns(), activities_expression, script::Parse_mode::expression);
    script::Value result;
    {
        // Taken as a collector source; the switch is back as it was afterwards, error or not.
        const Tree_data_collector_switch collecting(true);
        result = machine.run(*code, project != nullptr
                                        ? script::Value::from_object(kernel::binding::item_object(project))
                                        : script::Value());
    }
    pContract->set_source(kernel::binding::to_variant(result));
}

void Histogram_tool_ext::load_series() {
    Histogram_frame* frame = focused_frame();
    const std::optional<Accumulated_memory> found =
        accumulated_memory(frame != nullptr ? frame->contract() : nullptr);
    if (!found)
        return;
    const Data_accumulator_definition& definition = *found->definition;
    const int periods = definition.get_time_periods_no();
    for (int no = 0; no < definition.get_accumulators_count(); ++no) {
        if (definition.get_kind(no) != loaded_accumulator_kind)
            continue;
        Histogram_series s;
        s.value_kind = 1;
        s.group = 0;
        const auto channel = [] { return static_cast<std::uint32_t>(std::rand() % 255); };
        s.color = channel() | channel() << 8 | channel() << 16;
        if (const std::vector<variant>* memory =
                found->memory->get_time_loc_accumulated_memory(no, found->key))
            for (int j = 0; j < periods && static_cast<std::size_t>(j) < memory->size(); ++j)
                s.values.insert_at((*memory)[static_cast<std::size_t>(j)]);
        m_series.insert_at(s);
    }
}

Histogram_tool_ext& histogram_tool() {
    return the_tool;
}

Histogram_tool& active_histogram_tool() {
    Graph_resources* r = Graph_resources::get_instance();
    Histogram_tool* t = r && r->m_pGraphicsManager ? r->m_pGraphicsManager->get_histogram_tool() : nullptr;
    return t != nullptr ? *t : the_tool;
}

} // namespace histograms
