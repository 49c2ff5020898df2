// The column editors a chart opens over its presentations and the chart's taking over of collection
// instructions.
#include "charts/Chart_column_editing.h"
#include "charts/XY_chart_tool_base.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"

namespace {

Presentation_header* presentation_named(const std::string& name) {
    if (name.empty())
        return nullptr;
    return presentation_library.get_presentation(Presentation_signature_string(vq_string(name.c_str())));
}

} // namespace

std::optional<XY_chart_tool_base::Chart_presentation> XY_chart_tool_base::resolve_chart_presentation() {
    if (!m_contract)
        return std::nullopt;
    Presentation_resolver resolver(m_contract.get());
    Chart_presentation resolved{resolver.get_presentation_header(), resolver.get_source_kind(),
                                resolver.get_source_descriptor()};
    if (resolved.header == nullptr)
        return std::nullopt;
    return resolved;
}

long XY_chart_tool_base::get_presentation_info(Presentation_info_record* record) {
    if (!record)
        return 0;
    record->contract = m_contract.get();
    record->header = nullptr;
    if (m_contract) {
        Presentation_resolver resolver(m_contract.get());
        if (resolver.has_presentation_header())
            record->header = resolver.get_presentation_header();
    }
    return 1;
}

void XY_chart_tool_base::edit_chart_columns() {
    const Chart_column_editing& editing = chart_column_editing();
    const auto chart = editing.edit_simple ? resolve_chart_presentation() : std::nullopt;
    if (!chart)
        return;
    Presentation_header* edited = presentation_named(get_presentation_name());
    if (!edited)
        return;
    if (editing.edit_simple(edited, chart->descriptor, chart->source_kind, m_contract.get()) ==
        Chart_column_editing::result_applied)
        queue_update(chart_update::refresh_columns);
}

void XY_chart_tool_base::edit_presentation_columns() {
    const Chart_column_editing& editing = chart_column_editing();
    const auto chart = editing.edit_full ? resolve_chart_presentation() : std::nullopt;
    if (!chart)
        return;
    Presentation_header* edited = nullptr;
    {
        Presentation_resolver resolver(m_contract.get());
        edited = presentation_named(resolver.get_presentation_name().str());
    }
    if (!edited)
        return;
    if (editing.edit_full(edited, chart->descriptor, chart->source_kind, m_contract.get(), chart->header) !=
        Chart_column_editing::result_applied)
        return;
    take_over_collector_instructions(*edited, *chart->header, chart->source_kind,
                                     chart->descriptor_or_none());
    queue_update(chart_update::refresh_columns);
}

void XY_chart_tool_base::edit_successor_columns() {
    const Chart_column_editing& editing = chart_column_editing();
    const auto chart = editing.edit_full ? resolve_chart_presentation() : std::nullopt;
    if (!chart)
        return;
    ipointer<Presentation_contract> successors(new Presentation_contract());
    successors->set_knob_parameter_text(vq_string(successors_presentation_name));
    successors->set_source(m_contract->get_source());
    successors->set_source_kind(chart->source_kind);
    if (chart->descriptor)
        successors->set_source_descriptor(*chart->descriptor);
    Presentation_header* edited = presentation_named(successors_presentation_name);
    if (!edited)
        return;
    // What the editor changed reaches the chart only when the planner applies the successors'
    // collection to it.
    (void)editing.edit_full(edited, chart->descriptor, chart->source_kind, successors.get(), nullptr);
}

void XY_chart_tool_base::apply_successor_collector() {
    const auto chart = resolve_chart_presentation();
    if (!chart)
        return;
    Presentation_header* source = presentation_named(successors_presentation_name);
    if (!source)
        return;
    take_over_collector_instructions(*source, *chart->header, chart->source_kind,
                                     chart->descriptor_or_none());
    queue_update(chart_update::refresh_columns);
}
