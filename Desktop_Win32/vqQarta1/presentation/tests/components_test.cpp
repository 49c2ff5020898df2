// The components a resolver finds or makes over the default repository's activities presentation: an
// open-combo list's own columns, the preset key, the builders, tree paths of another format, lookups
// and grid-rows attributes; and the settings values read through the option bytes and style groups.
#include "presentation_fixture.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Data_columns_builder.h"

#include <string>
#include <vector>

namespace {

using S = General_spreadsheet_presentation_settings;
using CPD = Column_preset_definition;

class Components_test : public Presentation_fixture {
public:
    ipointer<Presentation_contract> contract(const char* signature = "Activities") {
        ipointer<Presentation_contract> c(new Presentation_contract());
        c->set_knob_parameter_text(vq_string(signature));
        c->set_source_collection(activities);
        return c;
    }
};

std::vector<std::string> expressions(const CPD* preset) {
    std::vector<std::string> out;
    if (preset)
        for (const auto& column : preset->columns())
            out.push_back(column.get_expression_def(0, 1).str());
    return out;
}

TEST_F(Components_test, AComboListBuildsItsColumnsFromItsTextsAndLeavesThePresentationAlone) {
    struct Case {
        const char* name;
        const char* columns;
        bool preset_option;
        bool owned_collection;
        std::int32_t option;
        std::vector<std::string> shown;
    } cases[] = {
        {"named columns", "Name;key: Code", false, true, 16, {"self.Name", "self.Code"}},
        {"preset option", "self.Name + \";\"", true, true, 24, {"self.Name + \";\""}},
        {"unowned choices", "Code", true, false, 8, {"self.Code"}},
        {"no columns source", "", false, false, 0, {"self"}},
    };
    for (const Case& cs : cases) {
        auto c = contract();
        if (cs.owned_collection)
            c->set_source_collection(activities);
        else
            c->set_source_collection(activity->GetQAllItemCollection());
        c->set_combo_list(true);
        c->set_combo_preset_option(cs.preset_option);
        c->set_combo_source_type(activity);
        c->set_combo_column_texts({vq_string(cs.columns), vq_string(), vq_string(), vq_string()});
        Presentation_resolver r(c.get());
        EXPECT_EQ(r.get_combo_column_option(), cs.option) << cs.name;
        CPD* preset = r.get_column_preset();
        EXPECT_EQ(expressions(preset), cs.shown) << cs.name;
        Presentation_header* h = r.get_presentation_header();
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->get_current_content_array() && h->get_current_content_array()->contains(preset))
            << cs.name << ": the combo's columns are not filed into the presentation";
        EXPECT_EQ(Presentation_resolver(c.get()).get_column_preset(), preset) << cs.name << ": cached";
    }
    // The presentation the combo's list is named after keeps showing its saved columns.
    auto sheet = contract();
    EXPECT_EQ(Presentation_resolver(sheet.get()).get_column_preset()->get_columns_count(), 11);
}

TEST_F(Components_test, APresentationsPresetsAreKeyedByZeroAndAnEmptyText) {
    auto c = contract();
    Presentation_resolver r(c.get());
    CPD* preset = r.get_column_preset();
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(key_equal(preset->get_key(), Column_preset_key{}));
    Presentation_header* h = r.get_presentation_header();
    EXPECT_EQ(h->get_component<CPD>(CPD::type, Column_preset_key{}), preset);
    EXPECT_EQ(h->find_current<CPD>(CPD::type, Column_preset_key{0, vq_string("Activities")}), nullptr);
}

TEST_F(Components_test, WithoutASavedPresetTheCollectorsRowTypeGivesTheColumns) {
    auto c = contract("Nowhere saved");
    Presentation_resolver r(c.get());
    CPD* preset = r.get_column_preset();
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(r.get_data_collector(), nullptr);
    EXPECT_EQ(r.get_data_collector()->get_row_type(), activity) << "the collector's rows are the source's";
    EXPECT_EQ(expressions(preset).front(), "self.Name");
    EXPECT_EQ(r.get_presentation_header()->find_current<CPD>(CPD::type, Column_preset_key{}), preset);

    // The builders one by one: nothing to build from gives nothing.
    Presentation_header* h = r.get_presentation_header();
    const Data_columns_builder builder;
    EXPECT_FALSE(builder.build_columns_for_presentation(h, 0, nullptr));
    EXPECT_FALSE(builder.build_columns_from_type(h, nullptr));
    EXPECT_FALSE(builder.build_columns_from_type(nullptr, activity));

    // The built columns are an old grid's: the builder would make them again. Laid out by someone, of
    // another type, or none at all, they are not.
    const struct {
        const char* name;
        void (*change)(CPD&);
        bool by_row_type; // asked with the rows' type, else with none
        bool old_grid;
    } cases[] = {
        {"as built", [](CPD&) {}, true, true},
        {"no type to build from", [](CPD&) {}, false, false},
        {"a caption changed", [](CPD& p) { p.get_column(0)->set_caption(vq_string("Nome")); }, true, false},
        {"a width changed", [](CPD& p) { p.get_column(0)->set_width(900); }, true, false},
        {"a cell type changed", [](CPD& p) { p.get_column(0)->set_cell_type(10); }, true, false},
        {"a setting added", [](CPD& p) { p.get_column(0)->add_expression_set_long(1, 0, 63); }, true, false},
        {"an expression changed",
         [](CPD& p) { p.get_column(0)->add_expression_set(vq_string("self.Code"), 0, 1); }, true, false},
    };
    for (const auto& k : cases) {
        auto fresh = contract(k.name); // a presentation of its own, saved nowhere
        Presentation_resolver built(fresh.get());
        CPD* columns = built.get_column_preset();
        ASSERT_NE(columns, nullptr) << k.name;
        k.change(*columns);
        EXPECT_EQ(builder.is_old_grid_preset_available(built.get_presentation_header(),
                                                       k.by_row_type ? activity : nullptr),
                  k.old_grid)
            << k.name;
    }
    EXPECT_FALSE(builder.is_old_grid_preset_available(nullptr, activity));
    // The saved columns of the model's presentation are laid out, not an old grid's.
    auto laid_out = contract();
    Presentation_resolver model(laid_out.get());
    ASSERT_NE(model.get_column_preset(), nullptr);
    EXPECT_FALSE(builder.is_old_grid_preset_available(model.get_presentation_header(), activity));
}

TEST_F(Components_test, AnotherFormatsTreePathIsReplacedByAFreshOne) {
    auto c = contract();
    c->request_refresh(request_refresh_tree_path);
    Presentation_resolver r(c.get());
    Tree_path_component* made = r.get_or_create_tree_path();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_format_mark(), Tree_path_component::format_mark);
    made->path().push_back(CE_Lookup_key{});
    made->set_format_mark(2);
    r.forget_tree_path();
    Tree_path_component* fresh = r.get_or_create_tree_path();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->get_format_mark(), Tree_path_component::format_mark);
    EXPECT_TRUE(fresh->path().empty()) << "the old path is not read";
    Presentation_header* h = r.get_presentation_header();
    EXPECT_EQ(h->get_current_content_array()->index_of(fresh) >= 0, true);
    r.remove_tree_path();
    EXPECT_EQ(h->get_current_content_array()->index_of(fresh), -1);

    // Without the tree-path request there is none; lookups removed twice do no harm.
    auto plain = contract();
    Presentation_resolver p(plain.get());
    EXPECT_EQ(p.get_or_create_tree_path(), nullptr);
    EXPECT_EQ(p.get_saved_tree_path(), nullptr);
    ASSERT_NE(p.get_ce_lookup(), nullptr);
    p.remove_ce_lookup();
    p.remove_ce_lookup();
    EXPECT_FALSE(plain->state_flags().test(state_ce_lookup_looked_up));
    // The default repository gives the activities their rows' attributes; a presentation without them
    // gets them only when asked.
    EXPECT_NE(p.get_grid_rows_attributes(false), nullptr);
    auto bare = contract("Activities in start order");
    Presentation_resolver b(bare.get());
    EXPECT_EQ(b.get_grid_rows_attributes(false), nullptr) << "made only when asked";
    ASSERT_NE(b.get_grid_rows_attributes(true), nullptr);
}

TEST_F(Components_test, OptionBytesAndStyleGroupsOfTheSettings) {
    auto c = contract();
    Presentation_resolver r(c.get());
    S* s = r.get_general_settings();
    ASSERT_NE(s, nullptr);
    s->add_expression_def_long(0x8 | 0x1, 0, S::field_first_option);
    EXPECT_EQ(r.get_option_bit_3(), 1);
    s->add_expression_def_long(0, 0, S::field_first_option);
    EXPECT_EQ(r.get_option_bit_3(), 1) << "cached";
    c->set_settings_flag_override(0);
    c->state_flags().set(state_mirrored_option_cached, false);
    s->add_expression_def_long(0x8 | 0x1, 0, S::field_first_option);
    EXPECT_EQ(r.get_option_bit_3(), 0);
    EXPECT_EQ(s->get_expression_long(0, S::field_first_option), 0x1) << "the explicit value is written back";
    // A forced 0 on a contract that holds 0 already still clears the settings' bit.
    s->add_expression_def_long(0x8 | 0x1, 0, S::field_first_option);
    auto forced = contract();
    forced->set_settings_flag_override(0);
    EXPECT_EQ(Presentation_resolver(forced.get()).get_option_bit_3(), 0);
    EXPECT_EQ(s->get_expression_long(0, S::field_first_option), 0x1);

    EXPECT_TRUE(r.is_second_option_clear());
    auto d = contract();
    Presentation_resolver rd(d.get());
    s->add_expression_def_long(2, 0, S::field_second_option);
    EXPECT_FALSE(rd.is_second_option_clear(7));

    s->add_expression_def_long(0x1 | 0x4 | 0x10, 0, S::field_cell_style_flags);
    s->add_expression_def_long(11, 0, S::field_style_a_long);
    s->add_expression_def_long(12, 0, S::field_style_a_first_short);
    s->add_expression_def_long(13, 0, S::field_style_a_second_short);
    s->add_expression_def_long(99, 0, S::field_style_b_long);
    s->add_expression_def_long(77, 0, S::field_style_value_c);
    Presentation_default_font font;
    ASSERT_TRUE(r.get_default_font(font));
    EXPECT_EQ(font.mask & 0x7u,
              Presentation_default_font::has_style_a | Presentation_default_font::has_value_c);
    EXPECT_EQ(font.style_a.value, 11);
    EXPECT_EQ(font.style_a.first_short, 12);
    EXPECT_EQ(font.style_a.second_short, 13);
    EXPECT_EQ(font.style_a.on, 1);
    EXPECT_EQ(font.style_b.value, 0) << "group B is not given";
    EXPECT_EQ(font.value_c, 77);

    c->set_layout_option(3);
    EXPECT_EQ(r.get_layout_option(), 3);
}

} // namespace
