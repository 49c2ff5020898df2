// The icon a sheet shows in a cell of a row: the column's icon expression, the item's own display icon,
// the row's kept icon number, or the group row's icon.
#include "sheet_view/Spreadsheet_painter.h"

#include "figura/icon_manager.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <exception>
#include <string>

variant Spreadsheet_painter::get_cell_icon(Sheet_paint_source& source, std::int32_t column,
                                           std::int32_t row) {
    const Column_definition* def = source.column(column);
    if (source.is_fixed_kind() && !(def && def->show_icon()))
        return {};
    const Tree_data_item* rec = source.row_record(row);
    if (!rec)
        return {};
    if (rec->item != 0) {
        qItem* item = qItem::from_handle(rec->item);
        if (!item || item->is_deleted())
            return {};
        if ((item->get_type_code() & kernel::type_class_mask) != kernel::type_class_repository)
            return variant(static_cast<int>(source.row_icon(row)));
        const std::string text = source.cell_expression_text(column, row, expression_icon);
        if (text.empty())
            return variant(static_cast<int>(item->get_display_icon(1)));
        try {
            Qarta_vm_commander vm;
            // The expression is listed with the kernel's expressions while it runs.
            Qvm_expression expression(text);
            return kernel::binding::to_variant(expression.evaluate(
                vm.machine(), kernel::script::Value::from_object(kernel::binding::item_object(item))));
        } catch (const std::exception&) {
            // A failing icon expression shows no icon.
            return {};
        }
    }
    if (rec->flags & Tree_data_item::flag_group_own_value)
        return variant(static_cast<int>(group_row_icon));
    return {};
}

HICON Spreadsheet_painter::cell_icon_handle(std::int32_t column, std::int32_t row) {
    // Icons turn with the sheet.
    if (HICON own = m_source.cell_icon(column, row))
        return rotate_icon(own);
    const variant icon = get_cell_icon(m_source, column, row);
    if (icon.IsEmpty() || icon.IsFlagOn(variant::flag_invalid) || m_step <= 0)
        return nullptr;
    const long id = icon.ToLong();
    return id != 0 ? rotate_icon(icon_manager.GetIconHandleById(id, m_step, m_step,
                                                                CIconManager::scale_to_size, nullptr))
                   : nullptr;
}
