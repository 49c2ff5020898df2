// Builds column presets where a presentation has none saved: for a combo's list from the texts of its
// request, for a presentation from what its collector collects, or from the properties of a row type.
// The presentation builds file their preset into the header under the builder's key, where the caller
// takes it with the header's component lookup.
#pragma once

#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/vq_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Auto_data_collector;
class Presentation_header;
class qType;

class Data_columns_builder {
public:
    // Bits of the option word of a combo's preset.
    enum : std::int32_t {
        combo_option_preset = 0x8,            // the combo asks for its preset option
        combo_option_owned_collection = 0x10, // the choices are a collection member of an item
    };
    // Width of a column (HIMETRIC): a lone combo column takes most of the narrowest list.
    static constexpr std::int32_t combo_lone_width = 3800;
    static constexpr std::int32_t combo_width = 2500;
    static constexpr std::int32_t property_width = 2000;

    explicit Data_columns_builder(Column_preset_key key = {}) : m_key(std::move(key)) {}

    const Column_preset_key& get_key() const noexcept { return m_key; }

    // The expressions a combo's columns source names: entries split at ';' outside quotes, a leading
    // "key:" marking the key column; a plain name is a property of the element ("self.Name").
    static std::vector<std::string> combo_column_expressions(const std::string& source);

    // A combo's list: a text column for each expression its columns source (the first text) names;
    // without any, one column that shows each element itself (by its display text). The other texts
    // (filter, options source, order) shape the rows, not the columns. Not filed anywhere.
    std::unique_ptr<Column_preset_definition>
    build_column_preset_for_combobox(const std::array<vq_string, 4>& texts, std::int32_t option,
                                     const qType* element_type) const;

    // The columns of what the collector collects: one text column per property of its row type. Filed
    // into the header as its active preset; false when there is nothing to show.
    bool build_columns_for_presentation(Presentation_header* header, std::int32_t option,
                                        const Auto_data_collector* collector) const;

    // One text column per property of the type, filed into the header; false without properties.
    bool build_columns_from_type(Presentation_header* header, const qType* type) const;

    // The property columns of a type, not filed; null without properties.
    std::unique_ptr<Column_preset_definition> columns_of_type(const qType* type) const;

    // Whether the header's active column preset under the builder's key is an old grid's: the plain
    // property columns of the definition's type as the builder makes them, which it makes again when
    // asked. Such a preset may go with the saved ones; columns someone laid out (other captions,
    // expressions, widths, cell types or more settings) are not an old grid's. Nothing is activated.
    bool is_old_grid_preset_available(Presentation_header* header, const qType* definition) const;

private:
    bool file(Presentation_header* header, std::unique_ptr<Column_preset_definition> preset) const;

    Column_preset_key m_key;
};
