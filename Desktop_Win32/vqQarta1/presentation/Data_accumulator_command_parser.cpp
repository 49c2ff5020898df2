#include "presentation/Data_accumulator_command_parser.h"

#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

std::shared_ptr<Data_accumulator_definition>
Data_accumulator_command_parser::build_accumulator_definition() const {
    auto definition = std::make_shared<Data_accumulator_definition>();
    for (int i = 0; i < m_preset.get_columns_count(); ++i) {
        const Column_definition* column = m_preset.get_column(i);
        if (!column)
            continue;
        const auto& expressions = column->get_expressions();
        for (int e = 0; e < expressions.get_count(); ++e) {
            const Expression_definition& x = expressions[e];
            if (x.id != expression_accumulator || !x.has_text())
                continue;
            Data_accumulator_definition::Accumulator a;
            a.column = i;
            a.expression_set = x.set;
            a.column_id = column->get_column_id();
            a.kind = Data_accumulator_definition::kind_sum;
            a.expression = x.text.str();
            definition->add_accumulator(std::move(a));
        }
    }
    return definition->get_accumulators_count() > 0 ? definition : nullptr;
}
