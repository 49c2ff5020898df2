// The Gantt presentation's columns made from the Gantt data object's settings: the line-number column,
// a text column per column item while the text panel shows, and the graphics column of the Gantt draw
// manager before or after them as the tree stands; settings that lack a field leave a preset as it was.
#include "knobs_gantt_tools/Gantt_column_preset_builder.h"

#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Gantt_column_preset : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        column = engine.create_type(0x40400230, "GanttTextColumn");
        for (const char* n : {"Name", "Token", "FunctionName"})
            column->add_property(n, variant::vt_string);
        for (const char* n : {"AlignmentKey", "IsFrozen", "IsHidden", "_displayMultiTreeStructure"})
            column->add_property(n, variant::vt_long);
        column->add_operation("GetHimetricWidth", "2500");
        column->add_operation("GetTextSettingsStdSenorMultiValue", "\"Sans;9;1;;;2;255\"");
        settings_type = engine.create_type(0x40400231, "GanttSettings");
        for (const char* n : {"ShowTextPanel", "IsLineNumbersVisible", "TreeAtBegin", "Special"})
            settings_type->add_property(n, variant::vt_long);
        settings_type->add_property("TreeInsideSize", variant::vt_number);
        settings_type->add_property("LineNumberGanttColumn", variant::vt_item);
        settings_type->add_collection("ColumnsNew", 0x40400230);
        settings_type->add_operation("IsSpecialControlMode", "self.Special");
        data_type = engine.create_type(0x40400232, "GanttData");
        data_type->add_property("GanttInfo", variant::vt_item);

        settings = engine.create_item(thread, settings_type);
        data = engine.create_item(thread, data_type);
        data->SetProperty(thread, "GanttInfo", variant(settings));
        set("TreeInsideSize", variant(vq_number(4.0)));
        for (const char* name : {"Nome", "Inizio"}) {
            qItem* c = settings->get_collection("ColumnsNew")->CreateNewElement(thread);
            c->SetProperty(thread, "Name", variant(name));
            c->SetProperty(thread, "Token", variant((std::string("self.") + name).c_str()));
        }
        numbers = engine.create_item(thread, column);
        numbers->SetProperty(thread, "Name", variant("N."));
        set("LineNumberGanttColumn", variant(numbers));
    }
    void set(const char* name, const variant& v) { settings->SetProperty(thread, name, v); }
    static std::vector<std::string> captions(const Column_preset_definition& p) {
        std::vector<std::string> out;
        out.reserve(static_cast<std::size_t>(p.columns().get_count()));
        for (int i = 0; i < p.columns().get_count(); ++i)
            out.push_back(p.columns()[i].get_caption().c_str());
        return out;
    }

    qType* column = nullptr;
    qType* settings_type = nullptr;
    qType* data_type = nullptr;
    qItem* settings = nullptr;
    qItem* data = nullptr;
    qItem* numbers = nullptr;
    const RECT view{0, 0, 20000, 5000};
};

TEST_F(Gantt_column_preset, TheGanttColumnStandsBeforeOrAfterTheTextColumnsAsTheTreeDoes) {
    struct Case {
        const char* what;
        long text_panel, line_numbers, tree_first, special;
        std::vector<std::string> columns;
        int gantt_at;
        std::uint32_t side;
        const char* area;
    };
    const Case cases[] = {
        {"the tree first: the Gantt column last, on the right",
         1,
         0,
         1,
         0,
         {"Nome", "Inizio", "Graphics"},
         2,
         Column_definition::flag_right_margin,
         "self.DrawAreaContent"},
        {"the Gantt column first, on the left, before the line numbers",
         1,
         1,
         0,
         0,
         {"Graphics", "N.", "Nome", "Inizio"},
         0,
         Column_definition::flag_left_margin,
         "self.DrawAreaContent"},
        {"no text panel: the line numbers and the Gantt column",
         0,
         1,
         0,
         1,
         {"N.", "Graphics"},
         1,
         0,
         "self.GetMainGanttCell().DrawAreaContent"},
    };
    for (const Case& c : cases) {
        set("ShowTextPanel", variant(c.text_panel));
        set("IsLineNumbersVisible", variant(c.line_numbers));
        set("TreeAtBegin", variant(c.tree_first));
        set("Special", variant(c.special));
        Gantt_preset_build b = build_gantt_column_preset(data, vq_string("Gantt"), view, nullptr);
        ASSERT_NE(b.preset, nullptr) << c.what;
        ASSERT_EQ(b.made.get(), b.preset) << c.what;
        EXPECT_TRUE(key_equal(b.preset->get_key(), Column_preset_definition::presentation_key()));
        EXPECT_EQ(captions(*b.preset), c.columns) << c.what;
        const Column_definition& g = b.preset->columns()[c.gantt_at];
        EXPECT_EQ(g.get_cell_type(), 7) << c.what;
        EXPECT_EQ(g.get_width(), 20000 - 4000) << c.what << ": the view less the tree";
        EXPECT_EQ(g.get_flags() &
                      (Column_definition::flag_left_margin | Column_definition::flag_right_margin),
                  c.side)
            << c.what;
        EXPECT_EQ(g.get_expression_def(0, 1), vq_string(c.area)) << c.what;
        EXPECT_EQ(g.get_expression_def(0, 4), vq_string("VorelGanttShapeManager"));
        EXPECT_EQ(g.get_expression_def(0, 5), vq_string("GanttDrawContainer"));
        for (int i = 0; i < b.preset->columns().get_count(); ++i)
            EXPECT_EQ(b.preset->columns()[i].get_column_id(), i + 1) << c.what;
    }
}

TEST_F(Gantt_column_preset, ATextColumnTakesItsItemsWidthTokenAndTextSettings) {
    set("ShowTextPanel", variant(1L));
    set("TreeAtBegin", variant(1L));
    qItem* first = settings->get_collection("ColumnsNew")->GetAt(0);
    first->SetProperty(thread, "IsHidden", variant(1L));
    first->SetProperty(thread, "_displayMultiTreeStructure", variant(1L));
    Gantt_preset_build b = build_gantt_column_preset(data, vq_string("Gantt"), view, nullptr);
    ASSERT_NE(b.preset, nullptr);
    const Column_definition& c = b.preset->columns()[0];
    Expression_definition probe;
    EXPECT_EQ(c.get_width(), 2500);
    EXPECT_FALSE(c.is_visible());
    EXPECT_EQ(c.get_cell_type(), 4) << "the tree's structure shows in it";
    EXPECT_EQ(c.get_expression_def(0, 1), vq_string("self.Nome"));
    EXPECT_EQ(c.get_expression_def(0, 6), vq_string("Sans"));
    EXPECT_EQ(c.get_expression_def(0, 8), vq_string("1"));
    EXPECT_FALSE(c.get_expression_def(0, 9, probe)) << "an empty part makes no expression";
    EXPECT_EQ(c.get_expression_def(0, 11), vq_string("2"));
    EXPECT_EQ(c.get_expression_def(0, 12), vq_string("255"));
    EXPECT_TRUE(b.preset->columns()[1].is_visible());
    EXPECT_EQ(b.preset->columns()[1].get_cell_type(), 1);
}

TEST_F(Gantt_column_preset, AHandedPresetIsRefilledKeepingItsGanttWidthOrLeftAsItWas) {
    Column_preset_definition preset(Column_preset_key{0, vq_string("Gantt")});
    preset.add_column(Column_definition(1, vq_string("Old"), 1000, 1));
    preset.add_column(Column_definition(2, vq_string("Chart"), 7777, 7));
    // Settings without the tree's size: nothing is built and nothing of the preset goes.
    qType* bare = qEngine_resources::instance().create_type(0x40400233, "GanttSettingsBare");
    bare->add_property("ShowTextPanel", variant::vt_long);
    qType* bare_data = qEngine_resources::instance().create_type(0x40400234, "GanttDataBare");
    bare_data->add_property("GanttInfo", variant::vt_item);
    qItem* bare_item = qEngine_resources::instance().create_item(thread, bare_data);
    bare_item->SetProperty(thread, "GanttInfo",
                           variant(qEngine_resources::instance().create_item(thread, bare)));
    EXPECT_EQ(build_gantt_column_preset(bare_item, vq_string("Gantt"), view, &preset).preset, nullptr);
    EXPECT_EQ(build_gantt_column_preset(nullptr, vq_string("Gantt"), view, &preset).preset, nullptr);
    EXPECT_EQ(captions(preset), (std::vector<std::string>{"Old", "Chart"}));

    const RECT narrow{0, 0, 3000, 100};
    Gantt_preset_build b = build_gantt_column_preset(data, vq_string("Gantt"), narrow, &preset);
    ASSERT_EQ(b.preset, &preset);
    EXPECT_EQ(b.made, nullptr);
    EXPECT_EQ(captions(preset), std::vector<std::string>{"Graphics"});
    EXPECT_EQ(preset.columns()[0].get_width(), 7777) << "the width the Gantt column had";
    Column_preset_definition fresh;
    b = build_gantt_column_preset(data, vq_string("Gantt"), narrow, &fresh);
    EXPECT_EQ(fresh.columns()[0].get_width(), 1000) << "never narrower than 1000";
}

} // namespace

namespace {

// The wrapper fills the presentation's active preset, or gives the presentation the one it made.
TEST_F(Gantt_column_preset, ThePresentationTakesTheBuiltColumnsAsItsActivePreset) {
    const vq_string name("Gantt columns built");
    Presentation_header* header =
        presentation_library.create_presentation(Presentation_signature_string(name));
    ASSERT_NE(header, nullptr);
    using CPD = Column_preset_definition;
    EXPECT_EQ(put_gantt_column_preset(data, name, view), 0);
    CPD* active = header->get_component<CPD>(CPD::type, CPD::presentation_key());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(captions(*active), std::vector<std::string>{"Graphics"});
    // Built again, the same preset is refilled: the text panel shows now.
    set("ShowTextPanel", variant(1L));
    EXPECT_EQ(put_gantt_column_preset(data, name, view), 0);
    EXPECT_EQ(header->get_component<CPD>(CPD::type, CPD::presentation_key()), active);
    EXPECT_EQ(captions(*active), (std::vector<std::string>{"Graphics", "Nome", "Inizio"}));
    presentation_library.unload(0);
}

} // namespace
