// Presentation blocks of the repository text sources, and the presentations of the default repository.
#include "clean_repository_fixture.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_parser.h"

#include <filesystem>

namespace {

std::string program_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class Presentation_source_fixture : public Clean_repository_fixture {
protected:
    void TearDown() override {
        close_repositories();
        qEngine_resources::instance().unload(origin);
        Kernel_fixture::TearDown();
    }
    bool compile(const std::string& text, std::vector<std::string>& errors) {
        return kernel::repository::compile({{"p.qvrs", model + text}}, origin, errors);
    }
    // The presentation `name` of a source that compiles; none, with the first error, when it does not.
    Presentation_header* compiled(const std::string& text, const char* name) {
        std::vector<std::string> errors;
        if (!compile(text, errors)) {
            ADD_FAILURE() << (errors.empty() ? std::string("no error given") : errors[0]);
            return nullptr;
        }
        return presentation_library.find_presentation(Presentation_signature_string(name), origin);
    }
    static constexpr int origin = 9;
    // Lines 1 to 4.
    const std::string model = "type 0x40480F03 Thing\n  property Name text\n  property Start date\nend\n";
};

// Kind 3: a type's collection of all items.
const Source_descriptor thing_source = [] {
    Source_descriptor d;
    d.type_id = 0x40480F03;
    d.flags = Source_descriptor::flag_plain_collection;
    return d;
}();

TEST_F(Presentation_source_fixture, ABlockBuildsSettingsPresetsAndCollectors) {
    Presentation_header* h = compiled("presentation \"Things\"\n"
                                      "  setting 1 = 2\n"
                                      "  setting 9 = \"(none)\"\n"
                                      "  preset \"Standard\" default active\n"
                                      "    frozen 1\n"
                                      "    column 4 \"Name\" width 2500 cell TREE icon sort desc\n"
                                      "      expression 1 = self.Name\n"
                                      "      expression 2 = self.Name = UserInput\n"
                                      "      expression 1 set 1 = self.Name + \" (level 2)\"\n"
                                      "    end\n"
                                      "    column 5 \"Start\" cell 10 hidden\n"
                                      "    end\n"
                                      "    column 6 \"Band\" cell RIBBON\n"
                                      "      value 63 = 2\n"
                                      "      value 71 set 1 = -400\n"
                                      "    end\n"
                                      "  end\n"
                                      "  collector Thing default active\n"
                                      "    tree\n"
                                      "    expand 3\n"
                                      "    group desc = self.Start\n"
                                      "    display = \"Week \" + self.Start\n"
                                      "    sort = self.Name\n"
                                      "    filter = self.Name <> \"\"\n"
                                      "    none_group\n"
                                      "  end\n"
                                      "end\n",
                                      "Things");
    ASSERT_NE(h, nullptr);
    constexpr std::uint16_t gs = General_spreadsheet_presentation_settings::type;
    auto* settings = h->get_component<General_spreadsheet_presentation_settings>(gs, 0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->get_expression_long(0, 1), 2);
    EXPECT_STREQ(settings->get_expression_def(0, 9).c_str(), "(none)");

    const Column_preset_key key = Column_preset_definition::presentation_key();
    auto* preset = h->get_component<Column_preset_definition>(Column_preset_definition::type, key);
    ASSERT_NE(preset, nullptr);
    EXPECT_TRUE(preset->preset_name.IsEmpty()) << "the active one is not the saved default";
    ASSERT_EQ(preset->get_columns_count(), 3);
    const Column_definition* name = preset->get_column(0);
    EXPECT_EQ(name->get_column_id(), 4);
    EXPECT_STREQ(name->get_caption().c_str(), "Name");
    EXPECT_EQ(name->get_width(), 2500);
    EXPECT_EQ(name->get_cell_type(), 4);
    EXPECT_TRUE(name->show_icon());
    EXPECT_EQ(name->get_order_direction(), -1);
    EXPECT_STREQ(name->get_expression_def(0, 2).c_str(), "self.Name = UserInput");
    EXPECT_STREQ(name->get_expression_def(1, 1).c_str(), "self.Name + \" (level 2)\"");
    EXPECT_EQ(name->get_max_expression_index(), 1);
    EXPECT_FALSE(preset->get_column(1)->is_visible());
    EXPECT_EQ(preset->get_column(1)->get_cell_type(), 10);
    const Column_definition* band = preset->get_column(2);
    EXPECT_EQ(band->get_cell_type(), 19);
    EXPECT_EQ(band->get_expression_long(0, 63), 2) << "a value is a whole number";
    EXPECT_EQ(band->get_expression_long(1, 71), -400);
    EXPECT_EQ(Component_array<Column_preset_definition>(h->get_base_content_array())
                  .find_preset(Column_preset_definition::type, key, "Standard"),
              1);

    auto* instructions = h->get_component<Auto_collector_instructions>(3, thing_source);
    ASSERT_NE(instructions, nullptr);
    EXPECT_TRUE(instructions->is_tree());
    EXPECT_TRUE(instructions->has_none_group());
    EXPECT_FALSE(instructions->has_others_group());
    EXPECT_EQ(instructions->get_expand_level(), 3);
    EXPECT_TRUE(instructions->is_used_as_stored());
    EXPECT_EQ(instructions->get_source_descriptor().owner_flag, 1);
    ASSERT_EQ(instructions->get_group_levels().size(), 1u);
    EXPECT_EQ(instructions->get_group_levels()[0].group_expression, "self.Start");
    EXPECT_EQ(instructions->get_group_levels()[0].sort_direction, Collector_sort_direction::descending);
    EXPECT_EQ(instructions->get_group_levels()[0].display_expression, "\"Week \" + self.Start");
    ASSERT_EQ(instructions->get_sort_keys().size(), 1u);
    EXPECT_EQ(instructions->get_filter_expression(), "self.Name <> \"\"");
    Auto_collector_instructions* default_one = nullptr;
    Component_array<Auto_collector_instructions>(h->get_base_content_array())
        .find_default(3, thing_source, &default_one);
    ASSERT_NE(default_one, nullptr);
    EXPECT_STREQ(default_one->preset_name.c_str(), "AUTO 1078464259 0");
}

// A collector for an owner's collection is filed where a view of that collection looks: kind 4, the
// owner's type and the collection's member number; its rows stay of the named type.
TEST_F(Presentation_source_fixture, ACollectorInAnOwnersCollectionIsFiledUnderTheOwnerAndTheMember) {
    Presentation_header* h = compiled("type 0x40480F04 Site\n"
                                      "  property Name text\n"
                                      "  collection Things of Thing\n"
                                      "end\n"
                                      "presentation \"Site things\"\n"
                                      "  collector Thing in Site.Things default active\n"
                                      "    sort asc = self.Start\n"
                                      "  end\n"
                                      "end\n",
                                      "Site things");
    ASSERT_NE(h, nullptr);
    qType* site = qEngine_resources::instance().get_qtype("Site");
    ASSERT_NE(site, nullptr);
    Source_descriptor d;
    d.type_id = site->get_type_code();
    d.attribute_index = static_cast<std::uint16_t>(site->get_member_no("Things"));
    auto* instructions = h->get_component<Auto_collector_instructions>(4, d);
    ASSERT_NE(instructions, nullptr);
    EXPECT_EQ(instructions->get_row_type_id(), 0x40480F03u);
    EXPECT_EQ(instructions->get_sort_keys().at(0).expression, "self.Start");
    EXPECT_EQ(h->get_component<Auto_collector_instructions>(3, thing_source), nullptr);
    Auto_collector_instructions* default_one = nullptr;
    Component_array<Auto_collector_instructions>(h->get_base_content_array())
        .find_default(4, d, &default_one);
    ASSERT_NE(default_one, nullptr);
    EXPECT_EQ(default_one->preset_name.str(),
              "AUTO " + std::to_string(d.type_id) + " " + std::to_string(d.attribute_index));
}

// "rows" gives the grid-row attributes of a source: one record per attribute number and row kind, each
// with the parts it names (a font part when any of its font words is there).
TEST_F(Presentation_source_fixture, RowsGiveTheGridRowAttributesOfTheirSource) {
    Presentation_header* h =
        compiled("presentation \"Things\"\n"
                 "  rows Thing\n"
                 "    attribute 2 kind 1 background 0x00FF00 line 2 1 word 7\n"
                 "    attribute 1 font \"Liberation Serif\" size 11 bold underline colour 255\n"
                 "    attribute 3 italic\n"
                 "  end\n"
                 "end\n",
                 "Things");
    ASSERT_NE(h, nullptr);
    const auto* rows = h->get_component<Grid_rows_attributes>(Grid_rows_attributes::type, thing_source);
    ASSERT_NE(rows, nullptr);
    const auto& records = rows->attributes().records();
    ASSERT_EQ(records.size(), 3u);
    using A = Grid_row_attribute_record;
    EXPECT_EQ(records[0].key, Grid_row_attributes::make_key(1, 0)) << "sorted by key";
    EXPECT_EQ(records[0].flags, A::font_given);
    EXPECT_EQ(records[0].face, "Liberation Serif");
    EXPECT_EQ(records[0].size, 11);
    EXPECT_EQ(records[0].style, A::style_bold | A::style_underline);
    EXPECT_EQ(records[0].text_colour, 255u);
    EXPECT_EQ(records[1].key, Grid_row_attributes::make_key(2, 1));
    EXPECT_EQ(records[1].flags, A::background_given);
    EXPECT_EQ(records[1].background, 0x00FF00u);
    EXPECT_EQ(records[1].background_param2, 2);
    EXPECT_EQ(records[1].background_param1, 1);
    EXPECT_EQ(records[1].attribute, 7u);
    EXPECT_EQ(records[2].flags, A::font_given);
    EXPECT_EQ(records[2].size, 8) << "a font without a size takes the sheet's 8 points";
    EXPECT_EQ(records[2].face, "");
}

TEST_F(Presentation_source_fixture, MalformedBlocksNameFileAndLineAndLeaveNothing) {
    struct Case {
        const char* name;
        std::string text; // starts at line 5
        std::string expected;
    } cases[] = {
        {"no signature", "presentation\nend\n", "p.qvrs:5: 'presentation \"name\"'"},
        {"zero number", "presentation 0\nend\n", "p.qvrs:5: presentation number 0 out of range"},
        {"unclosed presentation", "presentation \"A\"\n", "p.qvrs:5: 'presentation' not closed"},
        {"unclosed preset", "presentation \"A\"\n  preset \"P\"\nend\n",
         "p.qvrs:5: 'presentation' not closed"},
        {"unknown line", "presentation \"A\"\n  colour 3\nend\n",
         "p.qvrs:6: 'setting', 'preset', 'collector' or"},
        {"rows twice", "presentation \"A\"\n  rows Thing\n  end\n  rows Thing\n  end\nend\n",
         "p.qvrs:8: the rows of type 'Thing' are given twice"},
        {"attribute twice",
         "presentation \"A\"\n  rows Thing\n    attribute 1 bold\n    attribute 1 italic\n  end\nend\n",
         "p.qvrs:8: attribute 1 of that row kind is given twice"},
        {"attribute number too big", "presentation \"A\"\n  rows Thing\n    attribute 256\n  end\nend\n",
         "p.qvrs:7: attribute number 256 out of range"},
        {"unknown attribute option", "presentation \"A\"\n  rows Thing\n    attribute 1 shiny\n  end\nend\n",
         "p.qvrs:7: unknown attribute option 'shiny'"},
        {"colour without value", "presentation \"A\"\n  rows Thing\n    attribute 1 colour\n  end\nend\n",
         "p.qvrs:7: 'colour' needs a colour"},
        {"not an attribute line", "presentation \"A\"\n  rows Thing\n    font \"Arial\"\n  end\nend\n",
         "p.qvrs:7: 'attribute <number>"},
        {"setting without value", "presentation \"A\"\n  setting 1\nend\n", "p.qvrs:6: a setting needs"},
        {"setting id too big", "presentation \"A\"\n  setting 300 = 1\nend\n",
         "p.qvrs:6: setting id 300 out"},
        {"setting twice", "presentation \"A\"\n  setting 1 = 1\n  setting 1 = 2\nend\n",
         "p.qvrs:7: setting 1 is given twice"},
        {"bad setting number", "presentation \"A\"\n  setting 1 = 12x\nend\n", "p.qvrs:6: bad setting value"},
        {"preset without name", "presentation \"A\"\n  preset Standard\n  end\nend\n",
         "p.qvrs:6: 'preset \"name\""},
        {"unknown cell type",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\" cell SQUARE\n    end\n  end\nend\n",
         "p.qvrs:7: unknown cell type 'SQUARE'"},
        {"unknown column option",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\" bold\n    end\n  end\nend\n",
         "p.qvrs:7: unknown column option 'bold'"},
        {"width without value",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\" width\n    end\n  end\nend\n",
         "p.qvrs:7: 'width' needs a value"},
        {"column id twice",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\"\n    end\n    column 1 \"D\"\n    end\n  "
         "end\nend\n",
         "p.qvrs:9: column id 1 is used twice"},
        {"expression without text",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\"\n      expression 1\n    end\n  end\nend\n",
         "p.qvrs:8: an expression needs"},
        {"expression id 0",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\"\n      expression 0 = x\n    end\n  "
         "end\nend\n",
         "p.qvrs:8: expression id 0 out of range"},
        {"value not a number",
         "presentation \"A\"\n  preset \"P\"\n    column 1 \"C\" cell RIBBON\n      value 63 = one\n    "
         "end\n  "
         "end\nend\n",
         "p.qvrs:8: bad value 'one'"},
        {"too many frozen", "presentation \"A\"\n  preset \"P\"\n    frozen 2\n  end\nend\n",
         "p.qvrs:6: more frozen columns"},
        {"unknown collector type", "presentation \"A\"\n  collector Nothing active\n  end\nend\n",
         "p.qvrs:6: unknown type 'Nothing'"},
        {"bad source kind", "presentation \"A\"\n  collector Thing kind 7 active\n  end\nend\n",
         "p.qvrs:6: source kind 7 is not"},
        {"saved collector without name", "presentation \"A\"\n  collector Thing\n  end\nend\n",
         "p.qvrs:6: a saved collector needs"},
        {"in without a collection",
         "presentation \"A\"\n  collector Thing in Thing.Name active\n  end\nend\n",
         "p.qvrs:6: 'in' names no collection"},
        {"in without an owner", "presentation \"A\"\n  collector Thing in Things active\n  end\nend\n",
         "p.qvrs:6: 'in' names no collection"},
        {"display before group",
         "presentation \"A\"\n  collector Thing active\n    display = x\n  end\nend\n",
         "p.qvrs:7: 'display' follows"},
        {"bad direction", "presentation \"A\"\n  collector Thing active\n    sort up = x\n  end\nend\n",
         "p.qvrs:7: 'asc', 'desc' or 'none'"},
        {"expand too deep", "presentation \"A\"\n  collector Thing active\n    expand 64\n  end\nend\n",
         "p.qvrs:7: expand level 64 out of range"},
        {"two filters",
         "presentation \"A\"\n  collector Thing active\n    filter = a\n    filter = b\n  end\nend\n",
         "p.qvrs:8: one 'filter'"},
        {"two active collectors",
         "presentation \"A\"\n  collector Thing active\n  end\n  collector Thing active\n  end\nend\n",
         "p.qvrs:8: a second collector"},
        {"presentation twice", "presentation \"A\"\nend\npresentation \"A\"\nend\n",
         "p.qvrs:7: presentation \"A\" is defined twice"},
        {"end with words", "presentation \"A\"\n  preset \"P\"\n  end now\nend\n",
         "p.qvrs:7: 'end' stands alone"},
        {"unterminated caption", "presentation \"A\"\n  preset \"P\n  end\nend\n", "p.qvrs:6: unterminated"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(compile(c.text, errors)) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << c.name << ": " << errors[0];
        EXPECT_TRUE(presentation_library.get_presentations(origin).empty()) << c.name;
        EXPECT_EQ(qEngine_resources::instance().get_qtype("Thing"), nullptr) << c.name;
    }
}

TEST_F(Presentation_source_fixture, TheDefaultRepositoryPresentsThePlanningModel) {
    qEngine_resources::instance().unload(0, true); // the model brings its own "Activity"
    auto& archive = qarta_archive::instance();
    ASSERT_EQ(
        archive.open_repository(thread, "Vorel20.qvr", program_folder(), qarta_archive::repository_default),
        qarta_archive::result_loaded)
        << archive.last_error();
    EXPECT_TRUE(presentation_library.get_load_errors().empty());
    auto& engine = qEngine_resources::instance();
    struct Case {
        const char* presentation;
        const char* type;
        std::vector<std::string> captions;
        const char* first_sort_key; // of the collector a project's collection of these items resolves to
    } cases[] = {
        {"Activities",
         "Activity",
         {"Codice", "Nome", "Inizio", "Fine", "Durata", "Predecessori", "Luogo di inizio", "Luogo di fine",
          "Avanzamento", "Risorse", "Gantt"},
         "self.Code"},
        {"Resources", "Resource", {"Nome", "Tipo", "Capacità", "Costo orario", "Calendario"}, "self.Name"},
        {"Locations", "Location", {"Nome", "Progressiva"}, "self.Chainage"},
        {"Calendars",
         "Calendar",
         {"Nome", "Inizio giornata", "Fine giornata", "Giorni lavorativi"},
         "self.Name"},
        {"Links", "Link", {"Predecessore", "Successore", "Tipo", "Ritardo"}, "self.Predecessor.Code"},
    };
    qType* project = engine.get_qtype("tl_Project");
    ASSERT_NE(project, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presentation);
        const Presentation_signature_string sig(c.presentation);
        // The project's own presentation finds the repository's through the base-repository walk.
        Presentation_header* h = presentation_library.create_presentation(sig, 0);
        auto* preset = h->get_component<Column_preset_definition>(
            Column_preset_definition::type, Column_preset_definition::presentation_key());
        ASSERT_NE(preset, nullptr);
        std::vector<std::string> captions;
        for (const auto& column : preset->columns()) {
            captions.push_back(column.get_caption().str());
            for (const auto& e : column.get_expressions())
                EXPECT_NO_THROW(kernel::script::parse_script(
                    e.text.view(), e.id == 1 ? kernel::script::Parse_mode::expression
                                             : kernel::script::Parse_mode::statements))
                    << e.text.c_str();
        }
        EXPECT_EQ(captions, c.captions);
        // A sheet of the project's collection resolves to kind 4 under the project's type and the
        // collection's member number; that is where its sorting must be found.
        Source_descriptor d;
        d.type_id = project->get_type_code();
        d.attribute_index = static_cast<std::uint16_t>(project->get_member_no(c.presentation));
        auto* instructions = h->get_component<Auto_collector_instructions>(4, d);
        ASSERT_NE(instructions, nullptr);
        EXPECT_TRUE(instructions->is_usable());
        EXPECT_EQ(instructions->get_row_type_id(), engine.get_qtype(c.type)->get_type_code());
        ASSERT_FALSE(instructions->get_sort_keys().empty());
        EXPECT_EQ(instructions->get_sort_keys()[0].expression, c.first_sort_key);
    }
    // Saved presets beside the standard ones.
    Presentation_header* activities =
        presentation_library.get_presentation(Presentation_signature_string("Activities"));
    Column_preset_iterator presets(activities, Column_preset_definition::type,
                                   Column_preset_definition::presentation_key());
    std::vector<std::string> names;
    while (presets.next())
        names.push_back(presets.get_preset_name().str());
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Schedule", "Programma", "Nastri"}));
}

} // namespace
