// Properties of the edited presentation read and written by their display names: every name reads
// back what was written to it (so committing a value read into the editor loses nothing), and the
// special properties map onto the column model as users expect.
#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/presentation_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace names = presentation_names;

namespace {

vq_string S(const char* text) {
    return vq_string(text);
}

std::string text_of(const variant& v) {
    return v.IsEmpty() && v.GetType() != variant::vt_string ? std::string("<null>")
                                                            : std::string(v.ToString().c_str());
}

class ColumnEditorProperties : public ::testing::Test {
protected:
    void SetUp() override {
        editor.preset().add_column(Column_definition(1, S("Name"), 80, 1));
        editor.tree_levels().insert_at(Tree_preview_item{}, -1);
    }
    variant column(const char* name, int set = 0, int* kind = nullptr) {
        return editor.get_column_property_by_name(S(name), 0, set, kind);
    }
    bool set_column(const char* name, const variant& v, int set = 0) {
        return editor.set_column_property_by_name(S(name), v, 0, set);
    }
    variant setting(const char* name, int* kind = nullptr) {
        return editor.get_general_setting_by_name(S(name), kind);
    }
    void set_setting(const char* name, const variant& v) { editor.set_general_setting_by_name(S(name), v); }
    Column_definition& col() { return *editor.preset().get_column(0); }

    Column_editor editor;
};

TEST(PresentationNames, TablesAndLookups) {
    EXPECT_EQ(names::column_property_names.size(), 79u);
    EXPECT_STREQ(names::column_property_names[78], "Is row attribute column");
    EXPECT_EQ(names::general_setting_names.size(), 119u);
    EXPECT_STREQ(names::general_setting_names[43], "Histogram kind");
    EXPECT_STREQ(names::general_setting_names[99], "Show headlines");
    EXPECT_STREQ(names::general_setting_names[101], "Gantt grouping expressions amount");
    struct Case {
        int (*find)(const vq_string&);
        const char* name;
        int expected;
    } cases[] = {
        {names::find_cell_type, "RIBBON", 19},      {names::find_cell_type, "CONDITIONAL CIRCLE", 21},
        {names::find_cell_type, "TEXT", 1},         {names::find_cell_type, "", 0},
        {names::find_cell_type, "SPREADSHEET", 1},  {names::find_coordinate_kind, "End coordinate", 2},
        {names::find_coordinate_kind, "Middle", 0}, {names::find_none_display, "Always show <none>", 1},
        {names::find_none_display, "Sometimes", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.find(S(c.name)), c.expected) << c.name;
    EXPECT_STREQ(names::get_cell_type_name(10).c_str(), "DATE");
    EXPECT_EQ(names::get_cell_type_name(19).GetData(), names::get_cell_type_name(19).GetData())
        << "every name handed out shares its entry's text";
}

// A value each kind of property accepts, written and read back; then the value read is committed
// again, as the property pane does, and must still read the same.
TEST_F(ColumnEditorProperties, EveryColumnPropertyReadsBackWhatWasWritten) {
    for (const char* name : names::column_property_names) {
        const std::string n = name;
        if (n == "Numbering" || n == "Column id") {
            EXPECT_FALSE(set_column(name, variant(1)));
            EXPECT_EQ(text_of(column(name)), "<null>") << n;
            continue;
        }
        int kind = -1;
        column(name, 0, &kind);
        variant value = kind == Column_editor::value_true_false ? variant(1) : variant(7);
        if (n == "Type" || n == "Cell type")
            value = variant("DATE");
        else if (n == "Placement")
            value = variant("Right margin");
        else if (n == "iSearch")
            value = variant("1");
        else if (n == "Gantt summary column")
            value = variant("End coordinate");
        else if (n == "Combo force none")
            value = variant("Never show <none>");
        else if (kind == Column_editor::value_plain && n.find("xpression") != std::string::npos)
            value = variant("self.Name & \"x\"");
        ASSERT_TRUE(set_column(name, value, 0)) << n;
        const variant read = column(name);
        EXPECT_EQ(text_of(read), text_of(value)) << n;
        ASSERT_TRUE(set_column(name, read, 0)) << n;
        EXPECT_EQ(text_of(column(name)), text_of(value)) << n << " after committing the read value";
    }
}

TEST_F(ColumnEditorProperties, CellTypesOfTheColumnAndOfItsSets) {
    col().add_expression_set(S("a"), 0, 1, 10);
    col().add_expression_set(S("b"), 2, 1, 3);
    ASSERT_TRUE(set_column("Type", variant("RIBBON")));
    EXPECT_EQ(col().get_cell_type(), 19);
    Expression_definition d;
    ASSERT_TRUE(col().get_expression_def(2, 1, d));
    EXPECT_EQ(d.cell_type, 19);
    EXPECT_EQ(text_of(column("Type")), "RIBBON");

    ASSERT_TRUE(set_column("Type", variant("TEXT")));
    ASSERT_TRUE(set_column("Cell type", variant("DATE"), 1));
    EXPECT_EQ(text_of(column("Type")), "TEXT*");
    EXPECT_EQ(text_of(column("Cell type", 1)), "DATE");
    ASSERT_TRUE(set_column("Cell type", variant(""), 1));
    EXPECT_EQ(text_of(column("Type")), "TEXT") << "an empty set type rechecks the mixed flag";
    EXPECT_EQ(text_of(column("Cell type", 5)), "") << "a set without a source definition";
}

TEST_F(ColumnEditorProperties, ChoicesAndConversions) {
    struct Case {
        const char* name;
        variant written;
        const char* read;
    } cases[] = {
        {"Placement", variant("Center"), "Center"},
        {"Placement", variant("Left margin"), "Left margin"},
        {"Placement", variant("Sideways"), "Center"},
        {"iSearch", variant("0"), "0"},
        {"iSearch", variant("2"), ""},
        {"iSearch", variant(""), ""},
        {"Width", variant("120"), "120"},
        {"Width", variant(), "0"},
        {"Caption", variant(), ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_column(c.name, c.written)) << c.name;
        EXPECT_EQ(text_of(column(c.name)), c.read) << c.name << " = " << text_of(c.written);
    }
    ASSERT_TRUE(set_column("Placement", variant("Right margin")));
    ASSERT_TRUE(set_column("Placement", variant("Center")));
    EXPECT_FALSE(col().is_left_margin() || col().is_right_margin());

    // The bits a saved column keeps for its margin and its incremental search.
    struct Bits {
        const char* name;
        const char* value;
        std::uint32_t bits; // of 0x8 | 0x10 | 0x20 | 0x40
    } bits[] = {
        {"Placement", "Left margin", 0x8},
        {"Placement", "Right margin", 0x10},
        {"Placement", "Center", 0},
        {"iSearch", "0", 0x20},
        {"iSearch", "1", 0x40},
        {"iSearch", "", 0},
    };
    for (const Bits& b : bits) {
        ASSERT_TRUE(set_column(b.name, variant(b.value)));
        EXPECT_EQ(col().get_flags() & 0x78u, b.bits) << b.name << " = " << b.value;
    }

    ASSERT_TRUE(set_column("Combo force none", variant("Never show <none>")));
    EXPECT_STREQ(col().get_expression_def(0, 69).c_str(), "2");
    EXPECT_FALSE(editor.set_column_property_by_name(S("Width"), variant(5), 3, 0)) << "no such column";
    EXPECT_FALSE(set_column("Colour", variant(5)));
}

TEST_F(ColumnEditorProperties, EveryHandledSettingReadsBackWhatWasWritten) {
    const std::string unhandled[] = {"Accumulator interval",
                                     "Histogram balance second color",
                                     "Has group attributes handler",
                                     "Histogram balance bar not summary label",
                                     "Histogram balance bar summary label",
                                     "Histogram balance line not summary label",
                                     "Histogram balance line summary label"};
    for (const char* name : names::general_setting_names) {
        const std::string n = name;
        int kind = -1;
        const bool handled = std::find(std::begin(unhandled), std::end(unhandled), n) == std::end(unhandled);
        set_setting(name, variant(3));
        if (!handled) {
            EXPECT_EQ(text_of(setting(name, &kind)), "<null>") << n;
            EXPECT_EQ(kind, 0);
            continue;
        }
        setting(name, &kind);
        const bool switch_shown_plain = n == "Floating right margin" || n == "Exclusive server";
        variant value =
            kind == Column_editor::value_true_false || switch_shown_plain ? variant(1) : variant(3);
        if (n == "Time accumulator interval")
            value = variant("Weekly");
        set_setting(name, value);
        const variant read = setting(name);
        EXPECT_EQ(text_of(read), text_of(value)) << n;
        set_setting(name, read);
        EXPECT_EQ(text_of(setting(name)), text_of(value)) << n << " after committing the read value";
    }
}

TEST_F(ColumnEditorProperties, SettingsDefaultsSwitchesAndIntervals) {
    int kind = -1;
    EXPECT_EQ(text_of(setting("Time accumulator multiplier")), "1");
    EXPECT_EQ(text_of(setting("Show headlines", &kind)), "0");
    EXPECT_EQ(kind, Column_editor::value_true_false);
    EXPECT_EQ(text_of(setting("Auto expand level")), "");
    EXPECT_EQ(text_of(setting("Histogram name")), "<null>");

    set_setting("Time accumulator interval", variant("Monthly"));
    Expression_definition d;
    ASSERT_TRUE(editor.settings().get_expression_def(0, 8, d));
    EXPECT_EQ(d.value16, 3);
    set_setting("Time accumulator interval", variant("Fortnightly"));
    EXPECT_EQ(text_of(setting("Time accumulator interval")), "None");

    editor.settings().add_expression_def_long(-1, 0, 2);
    EXPECT_EQ(text_of(setting("Collector thread")), "0");
    EXPECT_EQ(editor.settings().get_expression_long(0, 2), 0) << "the -1 is replaced, not only hidden";

    set_setting("Do not save scroll position", variant(1));
    EXPECT_FALSE(editor.settings().is_save_scroll_position_on());
    set_setting("Don't translate", variant("1"));
    EXPECT_FALSE(editor.settings().translate_presentation());
    using Settings = General_spreadsheet_presentation_settings;
    editor.settings().set_long(Settings::field_server_option, 0x3);
    set_setting("Exclusive server", variant(1));
    EXPECT_EQ(editor.settings().get_expression_long(0, Settings::field_server_option), 0xB);
    set_setting("Exclusive server", variant("0"));
    EXPECT_EQ(text_of(setting("Exclusive server")), "0");
    EXPECT_EQ(editor.settings().get_expression_long(0, Settings::field_server_option), 0x3)
        << "only the server bit of the option byte changes";
    set_setting("Do not use none group", variant(0x1FF));
    EXPECT_EQ(text_of(setting("Do not use none group")), "-1") << "a signed byte";

    set_setting("Histogram kind", variant(4));
    EXPECT_EQ(editor.settings().get_expression_long(0, 43), 4);
    set_setting("Accumulator interval", variant(5));
    EXPECT_FALSE(editor.settings().has_expression_def(0, 70));
}

TEST_F(ColumnEditorProperties, TreeLevelDataOptions) {
    auto set = [&](const char* name, const variant& v) {
        editor.set_column_data_option_by_name(S(name), v, 0);
    };
    auto get = [&](const char* name) { return text_of(editor.get_column_data_option_by_name(S(name), 0)); };
    set("Show summary lines", variant("1"));
    EXPECT_EQ(get("Show summary lines"), "1");
    set("User tag", variant(300));
    EXPECT_EQ(get("User tag"), "44");
    set("Order by", variant());
    EXPECT_EQ(get("Order by"), "");
    set("Filter", variant("self.Progress < 100"));
    EXPECT_EQ(get("Filter"), "self.Progress < 100");
    set("Display to level", variant(70000));
    EXPECT_EQ(get("Display to level"), "4464");
    EXPECT_EQ(get("Numbering"), "<null>");
    EXPECT_EQ(text_of(editor.get_column_data_option_by_name(S("Filter"), 4)), "<null>") << "no such level";
}

} // namespace

namespace {

std::vector<std::string> texts(const std::vector<vq_string>& rows) {
    std::vector<std::string> out;
    for (const vq_string& r : rows)
        out.push_back(r.c_str());
    return out;
}

TEST(ColumnEditorChoiceLists, NamesAndValuesOffered) {
    using E = Column_editor;
    auto names_of = [](bool header, bool column, bool set, bool level) {
        return E::fill_choice_list(0, vq_string(), header, column, set, level);
    };
    auto all_settings = names_of(true, false, false, false);
    ASSERT_EQ(all_settings.rows.size(), 119u);
    EXPECT_STREQ(all_settings.rows[0].c_str(), "Accumulator interval");
    EXPECT_STREQ(all_settings.rows.back().c_str(), "Use others group");
    auto all_properties = names_of(false, true, true, false);
    ASSERT_EQ(all_properties.rows.size(), 79u);
    EXPECT_STREQ(all_properties.rows[0].c_str(), "Accumulator expression");
    auto sorted = texts(all_properties.rows);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "every property once";
    EXPECT_EQ(names_of(false, true, false, false).rows.size(), 6u);
    EXPECT_EQ(names_of(false, false, false, true).rows.size(), 9u);

    auto none = E::fill_choice_list(1, vq_string("Combo force none"), false, true, true, false);
    EXPECT_STREQ(none.caption.c_str(), "Combo none forcing");
    EXPECT_EQ(texts(none.rows),
              (std::vector<std::string>{"Default", "Always show <none>", "Never show <none>"}));
    EXPECT_EQ(E::fill_choice_list(1, vq_string("Cell type"), false, true, true, false).rows.size(), 21u);
    EXPECT_FALSE(E::fill_choice_list(1, vq_string("Width"), false, true, true, false).changed);
}

} // namespace
