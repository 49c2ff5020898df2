#include "charts/XY_knob.h"

#include "charts/XY_chart_tool_base.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/qEngine_resources.h"

namespace {

using ACI = Auto_collector_instructions;

// What the chart builds or upgrades is kept under this name as the default of its presentation.
const vq_string auto_preset("AUTO ");

// Instructions the kernel marks so are handed out but never kept.
bool may_be_saved(const ACI& instructions) {
    return (instructions.type_id & 0x8000u) == 0;
}

} // namespace

std::unique_ptr<ACI> XY_knob::build_collector_instructions(const variant&, std::uint16_t source_kind,
                                                           const Source_descriptor* descriptor,
                                                           std::int32_t) {
    if (!m_pTool)
        return nullptr;
    const std::string name = m_pTool->get_default_presentation_name();
    Presentation_header* header =
        name.empty()
            ? nullptr
            : presentation_library.get_presentation(Presentation_signature_string(vq_string(name.c_str())));
    if (!header)
        return nullptr;
    const Source_descriptor key = descriptor ? *descriptor : Source_descriptor();
    // The chart's presentation's own or its repositories' instructions for this source.
    if (const ACI* found = header->get_component<ACI>(source_kind, key); found && found->is_usable()) {
        std::unique_ptr<ACI> copy = found->flat_copy();
        if (found->is_used_as_stored())
            return copy;
        // Older instructions are brought to the current code and kept, so the next build finds them.
        copy->set_code_number(ACI::code_used_as_stored);
        if (may_be_saved(*copy))
            header->save_as_default(*copy, auto_preset);
        return copy;
    }
    qType* rows = qEngine_resources::instance().get_qtype(key.type_id);
    if (!rows)
        return nullptr;
    std::unique_ptr<ACI> built = build_auto_collector_instructions(rows, source_kind, key);
    if (built && may_be_saved(*built))
        header->save_as_default(*built, auto_preset);
    return built;
}
