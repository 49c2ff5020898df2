// Font heights, the grid-row attribute lookup and the column fonts with their cached indexes.
#include "sheet_view/Cell_font_cache.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(CellFontCache, FontHeights) {
    struct Case {
        std::int32_t points, dpi, zoom, height;
    };
    const Case cases[] = {{8, 96, 10000, -11},
                          {8, 96, 5000, -5},
                          {8, 96, 15000, -16},
                          {10, 96, 10000, -13},
                          {10, 96, 20000, -26}};
    for (const Case& c : cases)
        EXPECT_EQ(cell_font_height(c.points, c.dpi, c.zoom), c.height) << c.points << "pt at " << c.zoom;
}

Grid_row_attribute_record attribute(std::uint8_t number, std::uint8_t kind, COLORREF background,
                                    std::int16_t size) {
    Grid_row_attribute_record a;
    a.key = Grid_row_attributes::make_key(number, kind);
    a.flags = Grid_row_attribute_record::background_given | Grid_row_attribute_record::font_given;
    a.background = background;
    a.size = size;
    a.face = "Liberation Sans";
    return a;
}

TEST(CellFontCache, KeysFindTheirRecords) {
    Grid_row_attributes attributes;
    EXPECT_EQ(attributes.find_key(0x0100), -1);
    for (std::uint8_t n : {5, 1, 3, 2, 9})
        attributes.add(attribute(n, 0, RGB(n, n, n), 8));
    for (std::uint8_t n : {1, 2, 3, 5, 9})
        EXPECT_EQ(
            attributes
                .records()[static_cast<std::size_t>(attributes.find_key(Grid_row_attributes::make_key(n, 0)))]
                .background,
            RGB(n, n, n));
    EXPECT_EQ(attributes.find_key(Grid_row_attributes::make_key(4, 0)), -1);
    EXPECT_EQ(attributes.find_key(Grid_row_attributes::make_key(1, 1)), -1);
}

TEST(CellFontCache, RowFontsAreRebuiltInPlaceAfterASave) {
    Cell_font_cache cache;
    cache.set_device(96, 10000);
    cache.set_save_ticket(0); // the saves below give the tickets
    cache.set_grouping_amount(2);
    cache.attributes().add(attribute(2, 0, RGB(1, 2, 3), 10));
    Tree_data_item group{};
    group.flags = Tree_data_item::flag_group_own_value;
    group.group_keys[0] = group.group_keys[1] = group.group_keys[2] = 1; // three levels, amount 2
    Cell_font_row row{&group, 0, {}, false};
    const Cell_font* f = cache.get_cell_font(row, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->background, RGB(1, 2, 3));
    EXPECT_EQ(f->font.lfHeight, -13);
    EXPECT_EQ(cache.get_cell_font(row, 1), f); // unchanged model: the same record
    for (std::uint32_t ticket = 1; ticket < 50; ++ticket) {
        cache.set_save_ticket(ticket);
        cache.attributes().records()[0].background = RGB(ticket, 0, 0);
        EXPECT_EQ(cache.get_cell_font(row, 1)->background, RGB(ticket, 0, 0));
    }
    EXPECT_EQ(cache.row_font_count(), 1u); // bounded by the attributes, not by the saves
    cache.clear_row_fonts();
    EXPECT_NE(cache.get_cell_font(row, 1), nullptr);
    // No data item, or a key without a record, gives no font.
    EXPECT_EQ(cache.get_cell_font(Cell_font_row{}, 1), nullptr);
    Tree_data_item plain{};
    EXPECT_EQ(cache.get_cell_font(Cell_font_row{&plain, 0, variant(7), true}, 1), nullptr);
    cache.attributes().add(attribute(7, 0, RGB(7, 7, 7), 8));
    EXPECT_EQ(cache.get_cell_font(Cell_font_row{&plain, 0, variant(7), true}, 1)->background, RGB(7, 7, 7));
}

TEST(CellFontCache, ColumnFontsAndTheirIndexCache) {
    Cell_font_cache cache;
    cache.set_device(96, 10000);
    Column_definition plain(1, vq_string("plain"), 1000, 1);
    plain.add_expression_set("x", 0, 1);
    plain.add_expression_set("x", 2, 1);
    EXPECT_EQ(cache.get_column_font_index(plain, 0, false), 0);
    EXPECT_EQ(cache.get_column_font_index(plain, 2, false), 0);

    // A bold default font: a column whose "Font bold" is 0 must not inherit the weight.
    Sheet_default_font bold_default;
    bold_default.given = Sheet_default_font::given_bold;
    bold_default.style = Sheet_default_font::style_bold;
    cache.set_default_font(bold_default);
    Column_definition bold(2, vq_string("bold"), 1000, 1);
    bold.add_expression_set("x", 0, 1);
    bold.add_expression_set("x", 2, 1);
    bold.add_expression_set("0", 0, 8);   // "Font bold" given as 0: an own font of weight 400
    bold.add_expression_set("12", 0, 53); // "Group font size" only
    const std::int32_t normal = cache.get_column_font_index(bold, 0, false);
    const std::int32_t group = cache.get_column_font_index(bold, 0, true);
    EXPECT_GT(normal, 0);
    EXPECT_GT(group, 0);
    EXPECT_NE(normal, group);
    EXPECT_EQ(cache.column_font(normal).font.lfWeight, FW_NORMAL);
    EXPECT_EQ(cache.column_font(group).font.lfHeight, -16);
    EXPECT_EQ(cache.get_column_font_index(bold, 2, true), group); // set 2 has none: set 0's
    const std::size_t fonts = cache.column_font_count();
    for (std::uint32_t t = 1; t < 20; ++t) {
        cache.set_save_ticket(t);
        EXPECT_EQ(cache.get_column_font_index(bold, 0, true), group);
    }
    EXPECT_EQ(cache.column_font_count(), fonts); // equal fonts are shared, not appended again
    // A printer's page, then the screen again, twice: the fonts follow the device, and the fonts of
    // each device are made once.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [dpi, height] : {std::pair{300, -50}, std::pair{96, -16}}) {
            cache.change_device(dpi, 10000);
            const std::int32_t index = cache.get_column_font_index(bold, 0, true);
            EXPECT_EQ(cache.column_font(index).font.lfHeight, height) << dpi;
            EXPECT_EQ(cache.column_font(0).font.lfHeight, dpi == 300 ? -33 : -11) << dpi;
            if (dpi == 96) {
                EXPECT_EQ(index, group);
            }
        }
        EXPECT_EQ(cache.column_font_count(), fonts + 2) << "the column's two fonts for the printer";
    }
    cache.clear_column_fonts();
    EXPECT_EQ(cache.get_column_font_index(bold, 0, false), normal); // recomputed after the table emptied
    EXPECT_EQ(cache.get_column_font_index(plain, 5, false), 0);     // no source expression in set 5
}

TEST(CellFontCache, DefaultFont) {
    Cell_font_cache cache;
    cache.set_device(96, 10000);
    Sheet_default_font s;
    Cell_font f = cache.make_default_font(s);
    EXPECT_STREQ(f.font.lfFaceName, "Arial");
    EXPECT_EQ(f.font.lfHeight, -11);
    s.given =
        Sheet_default_font::given_name | Sheet_default_font::given_size | Sheet_default_font::given_bold;
    s.name = "Liberation Serif";
    s.size = 10;
    s.style = Sheet_default_font::style_bold | Sheet_default_font::style_italic; // italic not given
    f = cache.make_default_font(s);
    EXPECT_STREQ(f.font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(f.font.lfHeight, -13);
    EXPECT_EQ(f.font.lfWeight, FW_BOLD);
    EXPECT_EQ(f.font.lfItalic, 0);
}

} // namespace

// Two sheets of one presentation share its grid-row attributes but each builds its own fonts: the
// font a record was built into in one sheet is never taken for the other's, and a record the
// presentation changes is built again in each.
class Row_fonts_of_a_presentation : public Presentation_fixture {
protected:
    ipointer<Presentation_contract> activities_contract() {
        ipointer<Presentation_contract> c(new Presentation_contract());
        c->set_knob_parameter_text(vq_string("Activities"));
        c->set_source_collection(activities);
        return c;
    }
};

TEST_F(Row_fonts_of_a_presentation, EachSheetBuildsItsOwnFontsFromTheSharedRecords) {
    auto first_contract = activities_contract();
    auto second_contract = activities_contract();
    Grid_rows_attributes* rows = Presentation_resolver(first_contract.get()).get_grid_rows_attributes(false);
    ASSERT_NE(rows, nullptr) << "the default repository gives the activities their rows' attributes";
    ASSERT_EQ(Presentation_resolver(second_contract.get()).get_grid_rows_attributes(false), rows);
    Grid_row_attribute_record green;
    green.key = Grid_row_attributes::make_key(2, 0);
    green.flags = Grid_row_attribute_record::background_given;
    green.background = RGB(0, 200, 0);
    rows->attributes().add(green);
    const COLORREF pink = RGB(0xFF, 0xE0, 0xE0);

    Cell_font_cache first, second;
    first.set_contract(first_contract.get());
    second.set_contract(second_contract.get());
    Tree_data_item plain{};
    const auto with = [&](std::int32_t attribute) {
        return Cell_font_row{&plain, 0, variant(attribute), true};
    };
    // The first sheet builds attribute 2 first, the second sheet attribute 1 first: their slots differ.
    ASSERT_NE(first.get_cell_font(with(2), 1), nullptr);
    ASSERT_NE(second.get_cell_font(with(1), 1), nullptr);
    const Cell_font* critical = first.get_cell_font(with(1), 1);
    ASSERT_NE(critical, nullptr);
    EXPECT_EQ(critical->background, pink);
    EXPECT_EQ(critical->font.lfWeight, FW_BOLD);
    EXPECT_EQ(first.get_cell_font(with(2), 1)->background, RGB(0, 200, 0));
    EXPECT_EQ(second.get_cell_font(with(1), 1)->background, pink);
    EXPECT_EQ(first.get_cell_font(with(3), 1), nullptr) << "no record for 3";

    // The presentation's record changes: both sheets build it again, each in its own slot.
    rows->attributes()
        .records()[static_cast<std::size_t>(rows->attributes().find_key(green.key))]
        .background = RGB(0, 0, 200);
    EXPECT_EQ(first.get_cell_font(with(2), 1)->background, RGB(0, 0, 200));
    EXPECT_EQ(second.get_cell_font(with(2), 1)->background, RGB(0, 0, 200));
    EXPECT_EQ(first.row_font_count(), 2u);
    // A change the model keeps gives a new save ticket: the fonts are built again in place.
    add_activity("A1", "Activity 1");
    thread->commit_transaction();
    EXPECT_EQ(first.get_cell_font(with(1), 1)->background, pink);
    EXPECT_EQ(first.row_font_count(), 2u);
}

// The presentation's "Default font ..." settings give the default font each paint takes, and a column
// font built over the old default is built again over the new one.
TEST_F(Row_fonts_of_a_presentation, TheDefaultFontFollowsThePresentationsSettings) {
    auto contract = activities_contract();
    Presentation_resolver resolver(contract.get());
    General_spreadsheet_presentation_settings* s = resolver.get_general_settings();
    ASSERT_NE(s, nullptr);
    Cell_font_cache cache;
    cache.set_device(96, 10000);
    cache.set_contract(contract.get());
    Column_definition italic(1, vq_string("italic"), 1000, 1);
    italic.add_expression_set("x", 0, 1);
    italic.add_expression_set("1", 0, 9); // "Font italic"
    cache.take_model_state();
    EXPECT_STREQ(cache.column_font(cache.get_column_font_index(italic, 0, false)).font.lfFaceName, "Arial");

    s->add_expression_def(vq_string("Liberation Serif"), 0, 59); // "Default font name"
    s->add_expression_def_long(10, 0, 60);                       // "Default font size"
    s->add_expression_def_long(1, 0, 61);                        // "Default font bold"
    s->add_expression_def_long(0x0000C0, 0, 65);                 // "Default font color"
    cache.take_model_state();
    const Cell_font& d = cache.column_font(0);
    EXPECT_STREQ(d.font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(d.font.lfHeight, -13);
    EXPECT_EQ(d.font.lfWeight, FW_BOLD);
    EXPECT_EQ(d.text_colour, 0x0000C0u);
    EXPECT_EQ(d.font.lfItalic, 0);
    const Cell_font& f = cache.column_font(cache.get_column_font_index(italic, 0, false));
    EXPECT_STREQ(f.font.lfFaceName, "Liberation Serif") << "built again over the new default";
    EXPECT_EQ(f.font.lfItalic, 1);
    EXPECT_EQ(f.font.lfWeight, FW_BOLD);
}
