#include "presentation/Data_accumulator_command_parser.h"

#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// A setting as a number: its number, or the number its text spells.
std::optional<std::int32_t> setting_number(const General_spreadsheet_presentation_settings* s, int id) {
    Expression_definition d;
    if (s == nullptr || !s->get_expression_def(0, id, d))
        return std::nullopt;
    if (d.long_value != 0 || d.text.IsEmpty())
        return d.long_value;
    return static_cast<std::int32_t>(std::strtol(d.text.str().c_str(), nullptr, 0));
}

} // namespace

void Data_accumulator_command_parser::set_periods(Data_accumulator_definition& definition, bool& time,
                                                  bool& location) const {
    const std::int32_t kind = setting_number(m_settings, setting_histogram_kind).value_or(0);
    time = kind == 1 || kind == 4;
    location = kind == 2 || kind == 8;
    if (time) {
        using D = Data_accumulator_definition;
        const std::int32_t given = setting_number(m_settings, setting_time_interval).value_or(0);
        const std::int32_t unit = given == D::unit_hour || given == D::unit_day || given == D::unit_week ||
                                          given == D::unit_month || given == D::unit_quarter ||
                                          given == D::unit_year
                                      ? given
                                      : (kind == 1 ? D::unit_week : D::unit_day);
        const std::int32_t per = setting_number(m_settings, setting_time_multiplier).value_or(1);
        time = definition.set_time_phasing(static_cast<D::Unit>(unit), per >= 1 ? per : 1);
    } else if (location) {
        const std::int32_t length = setting_number(m_settings, setting_location_interval).value_or(0);
        const std::optional<std::int32_t> from = setting_number(m_settings, setting_location_start);
        const std::optional<std::int32_t> to = setting_number(m_settings, setting_location_end);
        if (from && to && *to > *from && length > 0)
            definition.set_location_periods(*from, length, (*to - *from + length - 1) / length);
        else
            definition.set_location_phasing(length);
    }
}

std::shared_ptr<Data_accumulator_definition>
Data_accumulator_command_parser::build_accumulator_definition() const {
    auto definition = std::make_shared<Data_accumulator_definition>();
    bool time = false, location = false;
    set_periods(*definition, time, location);
    const std::int32_t kind = setting_number(m_settings, setting_histogram_kind).value_or(0);
    const bool loads = kind == 4 || kind == 8;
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
            if (time) {
                a.kind = Data_accumulator_definition::kind_time_phased_sum;
                a.from_expression = "self.Start";
                a.to_expression = "self.End";
            } else if (location) {
                a.from_expression = "self.StartLocation.Chainage";
                a.to_expression = "self.EndLocation.Chainage";
            }
            if ((time || location) && loads) {
                a.kind = Data_accumulator_definition::kind_phased_load;
                if (Expression_definition calendar;
                    time && column->get_expression_def(x.set, expression_accumulator_calendar, calendar) &&
                    calendar.has_text())
                    a.calendar_expression = calendar.text.str();
            }
            definition->add_accumulator(std::move(a));
        }
    }
    return definition->get_accumulators_count() > 0 ? definition : nullptr;
}
