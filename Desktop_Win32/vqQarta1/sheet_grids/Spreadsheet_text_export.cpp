#include "sheet_grids/Spreadsheet_text_export.h"

#include "histograms/Histogram_frame.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "win32/save_files.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using kernel::script::Value;

enum : std::uint8_t {
    export_cell_text = 1,
    export_cell_combobox = 2,
    export_cell_checkbox = 3,
    export_cell_tree = 4,
    export_cell_icon = 5,
    export_cell_ltree = 6,
    export_cell_numbering = 9,
    export_cell_date = 10,
    export_cell_dictionary_box = 16,
};

// Columns that give a field: numbering always, the text-like kinds when visible.
bool exports(const Column_definition& c) {
    switch (c.get_cell_type()) {
    case export_cell_numbering:
        return true;
    case export_cell_text:
    case export_cell_combobox:
    case export_cell_checkbox:
    case export_cell_tree:
    case export_cell_icon:
    case export_cell_ltree:
    case export_cell_date:
    case export_cell_dictionary_box:
        return c.is_visible();
    default:
        return false;
    }
}

std::string std_of(const vq_string& s) {
    return std::string(s.c_str(), static_cast<std::size_t>(s.GetLength()));
}

void put_field(std::string& out, std::string_view text) {
    if (text.find_first_of("\t\r\n\"") == std::string_view::npos) {
        out.append(text);
    } else {
        out += '"';
        for (char ch : text) {
            if (ch == '"')
                out += '"';
            out += ch;
        }
        out += '"';
    }
    out += '\t';
}

std::string shown(const variant& v) {
    if (qItem* item = v.GetItem())
        return std_of(item->GetDisplayText());
    return std_of(v.ToString());
}

// A column's value expression for one row kind, as the sheet shows it, compiled once for every row
// of that kind.
class Cell_values {
public:
    explicit Cell_values(kernel::script::Script_machine& machine) : m_machine(machine) {}

    std::string text(const Column_definition& column, int column_no, int row_kind, qItem* item) {
        auto& code = m_code[{column_no, row_kind}];
        if (!code.tried) {
            code.tried = true;
            const std::string source = std_of(column.get_row_expression_def(row_kind, 1));
            if (!source.empty()) {
                try {
                    code.code = kernel::script::compile_cached(m_machine.ns(), source,
                                                               kernel::script::Parse_mode::expression);
                } catch (const std::exception&) {
                    code.code.reset(); // a column that does not compile shows nothing
                }
            }
        }
        if (!code.code || !item)
            return {};
        try {
            const Value v = m_machine.run(*code.code, Value::from_object(kernel::binding::item_object(item)));
            return v.is_invalid() ? std::string() : shown(kernel::binding::to_variant(v));
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    struct Compiled {
        bool tried = false;
        std::shared_ptr<const kernel::script::Script_code> code;
    };
    kernel::script::Script_machine& m_machine;
    std::map<std::pair<int, int>, Compiled> m_code;
};

} // namespace

bool export_presentation_to_text(const Spreadsheet_text_export& exporter, vq_string& out) {
    out = vq_string();
    Presentation_contract* contract = exporter.get_contract();
    if (!contract)
        return false;
    Presentation_resolver resolver(contract);
    // A histogram's presentation writes the histogram's values: computed without being shown, over
    // the project the exported collection belongs to.
    if (const General_spreadsheet_presentation_settings* settings = resolver.get_general_settings();
        settings != nullptr && settings->has_expression_def(0, histograms::Histogram_frame::kind_setting)) {
        qCollection* source = contract->get_source_collection();
        histograms::Histogram_frame frame(nullptr);
        frame.set_presentation(std_of(contract->get_signature_text()),
                               source ? source->get_owner() : nullptr);
        frame.compute({});
        out = vq_string(frame.text().c_str());
        return true;
    }
    const Column_preset_definition* preset = resolver.get_column_preset();
    const auto* rows =
        static_cast<const Data_set_index*>(resolver.get_active_set()); // collections make these
    if (!preset || !rows)
        return false;

    std::vector<int> fields;
    for (int c = 0; c < preset->get_columns_count(); ++c)
        if (exports(*preset->get_column(c)))
            fields.push_back(c);

    std::string text;
    for (int c : fields)
        put_field(text, std_of(preset->get_column(c)->get_caption()));
    text += '\n';

    Cell_values values(kernel::script::Script_machine::current());
    for (int r = 0; r < rows->size(); ++r) {
        const Tree_data_item& row = *rows->at_row(r);
        qItem* item = qItem::from_handle(row.item);
        bool group_named = false;
        for (int c : fields) {
            const Column_definition& column = *preset->get_column(c);
            if (column.get_cell_type() == export_cell_numbering) {
                put_field(text, std::to_string(r + 1));
            } else if (item) {
                const std::string value = values.text(column, c, row.row_kind, item);
                put_field(text, column.is_suppress_zero() && value == "0" ? std::string() : value);
            } else if (!group_named) {
                // A group row names its group in its first field.
                put_field(text, std_of(data_set_row_text(*rows, row)));
                group_named = true;
            } else {
                put_field(text, {});
            }
        }
        text += '\n';
    }
    out = vq_string(text.c_str());
    return true;
}

bool export_presentation_to_file(const Spreadsheet_text_export& exporter, const std::string& path,
                                 std::string& error) {
    vq_string text;
    if (!export_presentation_to_text(exporter, text)) {
        error = "the presentation has no collected rows to export";
        return false;
    }
    // Written as a document is: a new file readable as the user's umask says, a replaced one keeping
    // its permissions.
    if (const int err = win32::save_files::write_replacing(path, std_of(text)); err != 0) {
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}
