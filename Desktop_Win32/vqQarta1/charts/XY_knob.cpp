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

// Filed into the header as its active instructions; the header owns them from then on.
ACI* put_into(Presentation_header& header, std::unique_ptr<ACI> copy) {
    ACI* put = copy.release();
    header.put_component(put);
    return put;
}

// The instructions the chart's presentation has for the source: a default of the base repositories'
// presentations (else its own), copied into it; failing that, the active ones of the base repositories
// (copied, made active and no default), else its own active ones as they are.
ACI* find_instructions(Presentation_header& header, std::uint16_t kind, const Source_descriptor& key) {
    Repository_presentations_iterator it;
    const bool walk =
        presentation_library.init_iterator_for_base_repositories_iteration(it, &header) && it.is_valid();
    if (walk)
        for (Presentation_header* p = it.get_current(); p; p = it.next())
            if (std::unique_ptr<ACI> copy =
                    Component_array<ACI>(p->get_base_content_array()).clone_default(kind, key))
                return put_into(header, std::move(copy));
    if (std::unique_ptr<ACI> copy =
            Component_array<ACI>(header.get_base_content_array()).clone_default(kind, key))
        return put_into(header, std::move(copy));
    if (walk) {
        it.rewind();
        for (Presentation_header* p = it.get_current(); p; p = it.next()) {
            ACI* active = nullptr;
            if (Component_array<ACI>(p->get_base_content_array()).find_active(kind, key, &active) < 0)
                continue;
            std::unique_ptr<ACI> copy = clone_as(*active);
            copy->flags = static_cast<std::uint16_t>((copy->flags | Presentation_component::flag_active) &
                                                     ~Presentation_component::flag_default);
            return put_into(header, std::move(copy));
        }
    }
    header.fill_current_content_array_if_needed();
    ACI* current = nullptr;
    if (Component_array<ACI>(*header.get_current_content_array()).find_active(kind, key, &current) >= 0)
        return current;
    return nullptr;
}

} // namespace

std::unique_ptr<ACI> XY_knob_base::build_collector_instructions(const variant&, std::uint16_t source_kind,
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
    if (const ACI* found = find_instructions(*header, source_kind, key); found && found->is_usable()) {
        std::unique_ptr<ACI> copy = clone_as(*found);
        if (found->is_used_as_stored())
            return copy;
        // Older instructions are brought to the current revision and kept, so the next build finds
        // them among the defaults. Our instructions carry their expressions as text for the script
        // machine: there is no compiled code in them to rewrite.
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
