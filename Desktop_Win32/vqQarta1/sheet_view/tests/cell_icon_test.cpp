// The icon a sheet's cell shows for its row: by the column's icon expression, the item's own display
// icon, the row's kept icon number, the group row's icon, or none.
#include "sheet_fixture.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

namespace {

class Icon_sheet : public sheet_test::Memory_sheet {
public:
    bool fixed = false;
    std::int32_t kept_icon = 0;
    bool is_fixed_kind() const override { return fixed; }
    std::int32_t row_icon(std::int32_t) override { return kept_icon; }
};

TEST(SheetCellIcon, TheRowsIconComesFromTheColumnTheItemOrTheRow) {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    auto& engine = qEngine_resources::instance();
    qType* patterned = engine.create_type(0x40C80A11, "Icona_a_schema", 63);
    qType* script = engine.create_type(0x40CC0A12, "Icona_di_script", 63);
    ASSERT_NE(patterned, nullptr);
    ASSERT_NE(script, nullptr);
    const int code = patterned->add_property("Codice", variant::vt_long);
    patterned->add_operation(qItem::display_icon_operation, "self.Codice + 100");
    qItem* item = engine.create_item(thread, patterned, 0, 63);
    item->set_property(thread, code, variant(5L));
    qItem* script_item = engine.create_item(thread, script, 0, 63);

    enum Row { repository, scripted, group, plain };
    struct Case {
        const char* what;
        Row row;
        const char* expression; // the column's icon expression, none when null
        bool fixed, shows_icon;
        long icon; // 0: no icon
    } cases[] = {
        {"an item's display icon", repository, nullptr, false, false, 105},
        {"the column's icon expression", repository, "self.Codice * 2", false, false, 10},
        {"an empty icon expression", repository, "", false, false, 105},
        {"a failing icon expression", repository, "self.NoSuchProperty", false, false, 0},
        {"a fixed sheet's column that shows icons", repository, nullptr, true, true, 105},
        {"a fixed sheet's column that shows none", repository, nullptr, true, false, 0},
        {"another kind of item keeps the row's icon", scripted, nullptr, false, false, 42},
        {"a group row without item", group, nullptr, false, false, Spreadsheet_painter::group_row_icon},
        {"a row without item", plain, nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Icon_sheet sheet;
        sheet.fixed = c.fixed;
        sheet.kept_icon = 42;
        Column_definition& column = sheet.add_column("Nome", 2000, cell_text);
        if (c.shows_icon)
            column.set_flags(column.get_flags() | Column_definition::flag_show_icon);
        if (c.expression)
            column.add_expression_set(c.expression, 0, Spreadsheet_painter::expression_icon);
        sheet_test::Row& row = sheet.add_row();
        row.record.item = c.row == repository ? item->get_handle()
                          : c.row == scripted ? script_item->get_handle()
                                              : kernel::handle_t{0};
        if (c.row == group)
            row.record.flags = Tree_data_item::flag_group_own_value;
        const variant icon = Spreadsheet_painter::get_cell_icon(sheet, 0, 0);
        EXPECT_EQ(Spreadsheet_painter::is_value_empty(icon) ? 0L : icon.ToLong(), c.icon);
    }
    engine.unload(63);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

} // namespace
