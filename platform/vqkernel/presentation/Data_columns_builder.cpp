#include "vqkernel/presentation/Data_columns_builder.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <cctype>

namespace {

using CPD = Column_preset_definition;

constexpr std::uint8_t cell_text = 1;

void trim(std::string& t) {
    const std::size_t a = t.find_first_not_of(" \t\r\n");
    const std::size_t b = t.find_last_not_of(" \t\r\n");
    t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

std::string column_caption(const std::string& expression) {
    return expression.compare(0, 5, "self.") == 0 ? expression.substr(5) : expression;
}

Column_definition text_column(const CPD& preset, const std::string& caption, const std::string& expression,
                              std::int32_t width, std::uint8_t cell_type) {
    Column_definition column(preset.get_columns_count() + 1, vq_string(caption.c_str()), width, cell_type);
    column.add_expression_set(vq_string(expression.c_str()), 0, 1);
    return column;
}

} // namespace

std::vector<std::string> Data_columns_builder::combo_column_expressions(const std::string& source) {
    std::vector<std::string> out;
    const auto add = [&](std::string text) {
        trim(text);
        if (text.size() > 3 && text.compare(0, 3, "key") == 0) {
            std::string rest = text.substr(3);
            trim(rest);
            if (!rest.empty() && rest[0] == ':') {
                text = rest.substr(1);
                trim(text);
            }
        }
        if (text.empty())
            return;
        const bool plain = std::all_of(text.begin(), text.end(),
                                       [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; });
        out.push_back(plain ? "self." + text : text);
    };
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= source.size(); ++i) {
        if (i < source.size() && source[i] == '"')
            quoted = !quoted;
        if (i == source.size() || (source[i] == ';' && !quoted)) {
            add(source.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::unique_ptr<CPD>
Data_columns_builder::build_column_preset_for_combobox(const std::array<vq_string, 4>& texts, std::int32_t,
                                                       const qType* element_type) const {
    auto preset = std::make_unique<CPD>(m_key);
    const std::vector<std::string> expressions = combo_column_expressions(texts[0].c_str());
    if (expressions.empty()) {
        // The element itself, shown by its display text.
        const std::string caption = element_type ? element_type->GetName() : std::string("Elemento");
        preset->add_column(text_column(*preset, caption, "self", combo_lone_width, cell_text));
        return preset;
    }
    const std::int32_t width = expressions.size() == 1 ? combo_lone_width : combo_width;
    for (const std::string& e : expressions)
        preset->add_column(text_column(*preset, column_caption(e), e, width, cell_text));
    return preset;
}

std::unique_ptr<CPD> Data_columns_builder::columns_of_type(const qType* type) const {
    if (!type)
        return nullptr;
    auto preset = std::make_unique<CPD>(m_key);
    for (int no = 0; no < type->get_members_count(); ++no) {
        const qMember* m = type->get_member(no);
        if (!m || m->kind != member_property)
            continue;
        preset->add_column(text_column(*preset, m->name, "self." + m->name, property_width, cell_text));
    }
    if (preset->get_columns_count() == 0)
        return nullptr;
    return preset;
}

bool Data_columns_builder::is_old_grid_preset_available(Presentation_header* header,
                                                        const qType* definition) const {
    if (!header)
        return false;
    const CPD* active = header->find_current<CPD>(CPD::type, m_key);
    const std::unique_ptr<CPD> plain = active ? columns_of_type(definition) : nullptr;
    if (!plain || active->get_columns_count() != plain->get_columns_count())
        return false;
    for (int i = 0; i < plain->get_columns_count(); ++i) {
        const Column_definition& a = *active->get_column(i);
        const Column_definition& b = *plain->get_column(i);
        if (a.get_caption() != b.get_caption() || a.get_width() != b.get_width() ||
            a.get_cell_type() != b.get_cell_type() || a.get_expressions_no() != b.get_expressions_no() ||
            a.get_expression_def(0, 1) != b.get_expression_def(0, 1))
            return false;
    }
    return true;
}

bool Data_columns_builder::file(Presentation_header* header, std::unique_ptr<CPD> preset) const {
    if (!header || !preset)
        return false;
    CPD* filed = preset.release();
    std::unique_ptr<CPD> old;
    header->put_component(filed, &old);
    return true;
}

bool Data_columns_builder::build_columns_for_presentation(Presentation_header* header, std::int32_t,
                                                          const Auto_data_collector* collector) const {
    // The rows the collector makes are of its row type (the source's type once the caller set it).
    return header && collector && file(header, columns_of_type(collector->get_row_type()));
}

bool Data_columns_builder::build_columns_from_type(Presentation_header* header, const qType* type) const {
    return header && file(header, columns_of_type(type));
}
