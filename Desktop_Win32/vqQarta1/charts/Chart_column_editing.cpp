#include "charts/Chart_column_editing.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"

#include <memory>
#include <utility>

namespace {

Chart_column_editing& editing_slot() {
    static Chart_column_editing editing;
    return editing;
}

using Instructions = Auto_collector_instructions;
using Array = Component_array<Instructions>;

// Files the copy into the source presentation as its instructions in use; the filed component.
Instructions* file_into_source(Presentation_header& source, std::unique_ptr<Instructions> copy) {
    Instructions* filed = copy.release();
    source.put_component(filed);
    return filed;
}

// The instructions of the source for the key, as the chart will take them over; null when none exists.
Instructions* find_source_instructions(Presentation_header& source, std::uint16_t kind,
                                       const Source_descriptor& key) {
    source.fill_current_content_array_if_needed();
    Instructions* found = nullptr;
    if (Array(*source.get_current_content_array()).find_active(kind, key, &found) >= 0)
        return found;
    if (std::unique_ptr<Instructions> copy = Array(source.get_base_content_array()).clone_default(kind, key))
        return file_into_source(source, std::move(copy));
    Repository_presentations_iterator it;
    if (!presentation_library.init_iterator_for_base_repositories_iteration(it, &source) || !it.is_valid())
        return nullptr;
    // The base repositories' defaults first, then their instructions in use.
    for (Presentation_header* h = it.get_current(); h; h = it.next())
        if (std::unique_ptr<Instructions> copy = Array(h->get_base_content_array()).clone_default(kind, key))
            return file_into_source(source, std::move(copy));
    it.rewind();
    for (Presentation_header* h = it.get_current(); h; h = it.next()) {
        Instructions* active = nullptr;
        if (Array(h->get_base_content_array()).find_active(kind, key, &active) < 0)
            continue;
        std::unique_ptr<Instructions> copy = clone_as(*active);
        copy->flags = static_cast<std::uint16_t>(
            (copy->flags | Presentation_component::flag_active) &
            ~(Presentation_component::flag_default | Presentation_component::flag_owned));
        return file_into_source(source, std::move(copy));
    }
    return nullptr;
}

} // namespace

void set_chart_column_editing(Chart_column_editing editing) {
    editing_slot() = std::move(editing);
}

const Chart_column_editing& chart_column_editing() {
    return editing_slot();
}

Auto_collector_instructions* take_over_collector_instructions(Presentation_header& source,
                                                              Presentation_header& chart,
                                                              std::uint16_t source_kind,
                                                              const Source_descriptor& descriptor) {
    const Instructions* found = find_source_instructions(source, source_kind, descriptor);
    if (!found)
        return nullptr;
    // The chart gets a copy of its own, which no array holds yet; put_component files it into the
    // current array and, unless it is kept for the current array only, into the base array.
    std::unique_ptr<Instructions> copy = clone_as(*found);
    copy->flags = static_cast<std::uint16_t>(copy->flags & ~Presentation_component::flag_owned);
    Instructions* filed = copy.release();
    chart.put_component(filed);
    return filed;
}
