// The column editor over a real presentation: "OK" reports what changed and writes it into the
// active preset, saved presets are listed, chosen, saved and deleted, and "Anuluj" puts back what a
// chosen preset replaced.
#include "column_editor/Column_editor.h"
#include "column_preset_text.h"

#include "vqcore/err_exeption.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using column_preset_test::captions;
using column_preset_test::S;

class ColumnEditorPresets : public ::testing::Test {
protected:
    void SetUp() override {
        auto* preset = new Column_preset_definition();
        for (const char* name : {"Code", "Name", "Start"})
            preset->add_column(Column_definition(preset->get_columns_count() + 1, S(name), 1000, 1));
        header.put_component(preset);
        ASSERT_TRUE(editor.open(&header));
    }
    Column_preset_definition& active() { return *header.get_component<Column_preset_definition>(1, {}); }

    Presentation_header header{Presentation_signature_id(4711), 0};
    Column_editor editor;
};

TEST(ColumnEditorOpen, NeedsAPresentationWithAColumnPreset) {
    Column_editor editor;
    // The window it would show: 1000 x 500 centred, no larger than the screen.
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    const RECT r = editor.get_window_rect();
    EXPECT_EQ(r.right - r.left, std::min(1000, sw));
    EXPECT_EQ(r.bottom - r.top, std::min(500, sh));
    EXPECT_EQ(r.left, (sw - std::min(1000, sw)) / 2);
    EXPECT_EQ(r.top, (sh - std::min(500, sh)) / 2);
    EXPECT_FALSE(editor.open(nullptr));
    Presentation_header empty(Presentation_signature_id(4712), 0);
    EXPECT_FALSE(editor.open(&empty));
    EXPECT_FALSE(editor.is_valid());
    EXPECT_EQ(editor.apply(), Column_editor::result_nothing);
}

TEST(ColumnEditorOpen, APresentationWithoutPresetBorrowsTheShownOnesAsItsDefault) {
    Presentation_header shown(Presentation_signature_id(4714), 0);
    auto* preset = new Column_preset_definition();
    preset->add_column(Column_definition(1, S("Code"), 1000, 1));
    preset->add_column(Column_definition(2, S("Name"), 1000, 1));
    shown.put_component(preset);
    Presentation_header edited(Presentation_signature_id(4715), 0);
    Column_editor editor;
    ASSERT_TRUE(editor.open(&edited, Column_editor::source_none, nullptr, &shown));
    EXPECT_EQ(captions(editor.preset()), (std::vector<std::string>{"Code", "Name"}));
    Column_editor again;
    ASSERT_TRUE(again.open(&edited)) << "the borrowed preset stays the presentation's default";
    EXPECT_EQ(captions(again.preset()), (std::vector<std::string>{"Code", "Name"}));
    Presentation_header lone(Presentation_signature_id(4716), 0);
    EXPECT_EQ(Column_editor::edit(&lone, nullptr, Column_editor::source_none, nullptr),
              Column_editor::result_nothing)
        << "nothing to edit: nothing shown";
}

TEST_F(ColumnEditorPresets, OkReportsWhatChanged) {
    struct Case {
        const char* what;
        void (*edit)(Column_editor&);
        int result;
    } cases[] = {
        {"nothing", [](Column_editor&) {}, Column_editor::result_nothing},
        {"a column moved", [](Column_editor& e) { e.move_column(0, 2); }, Column_editor::result_presentation},
        {"grid lines hidden",
         [](Column_editor& e) { e.set_general_setting_by_name(S("Hide grid lines"), variant(1)); },
         Column_editor::result_presentation},
        {"the options source",
         [](Column_editor& e) {
             e.set_general_setting_by_name(S("Options item source"), variant("Options"));
         },
         Column_editor::result_data},
    };
    for (const Case& c : cases) {
        Presentation_header h(Presentation_signature_id(1), 0);
        auto* preset = new Column_preset_definition();
        preset->add_column(Column_definition(1, S("Code"), 1000, 1));
        preset->add_column(Column_definition(2, S("Name"), 1000, 1));
        h.put_component(preset);
        Column_editor e;
        ASSERT_TRUE(e.open(&h));
        c.edit(e);
        EXPECT_EQ(e.apply(), c.result) << c.what;
        EXPECT_EQ(captions(*h.get_component<Column_preset_definition>(1, {})), captions(e.preset()))
            << c.what;
    }
}

TEST_F(ColumnEditorPresets, WorkingPresetIsACopyUntilOk) {
    editor.preset().get_column(1)->set_caption(S("Title"));
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name", "Start"}));
    EXPECT_EQ(editor.apply(), Column_editor::result_presentation);
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Title", "Start"}));
}

TEST_F(ColumnEditorPresets, SavedPresetsAreListedChosenAndDeleted) {
    editor.save_preset_under(S("Short"));
    editor.delete_column(2);
    editor.save_preset_under(S("Initial"));
    editor.save_preset_under(S("Initial"));
    std::vector<std::string> listed;
    for (const vq_string& n : editor.fill_preset_list())
        listed.push_back(n.c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{"Short", "Initial"})) << "one default, however often saved";

    ASSERT_TRUE(editor.select_preset(S("Short")));
    EXPECT_TRUE(editor.is_preset_replaced());
    EXPECT_EQ(captions(editor.preset()), (std::vector<std::string>{"Code", "Name", "Start"}));
    EXPECT_FALSE(editor.select_preset(S("Nothing saved so")));

    editor.preset().get_column(0)->set_caption(S("Id"));
    ASSERT_TRUE(editor.delete_preset(S("Short")));
    EXPECT_EQ(editor.fill_preset_list().size(), 1u);
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name", "Start"}))
        << "deleting a saved preset leaves the one in use";
    EXPECT_EQ(editor.apply(), Column_editor::result_presentation);
    EXPECT_EQ(captions(active())[0], "Id");
}

TEST_F(ColumnEditorPresets, ADeletedPresetIsWhatThePresentationGoesOnShowing) {
    editor.delete_column(0);
    editor.save_preset_under(S("Two"));
    ASSERT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name", "Start"}));
    ASSERT_TRUE(editor.delete_preset(S("Two")));
    EXPECT_TRUE(editor.fill_preset_list().empty());
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Name", "Start"}))
        << "the deleted preset became the one in use";
    EXPECT_FALSE(editor.delete_preset(S("Two"))) << "nothing saved under the name any more";
}

TEST_F(ColumnEditorPresets, CancelPutsBackWhatAChosenPresetReplaced) {
    editor.delete_column(0);
    editor.save_preset_under(S("Two"));
    Column_editor second;
    ASSERT_TRUE(second.open(&header));
    // What a sheet showing the presentation holds.
    const Column_preset_definition* shown = &active();
    second.set_general_setting_by_name(S("Custom row height"), variant(30));
    ASSERT_TRUE(second.select_preset(S("Two")));
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Name", "Start"}));
    EXPECT_EQ(&active(), shown) << "the preset in use was replaced, not changed";
    second.cancel();
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name", "Start"}));
    EXPECT_EQ(&active(), shown);
    EXPECT_EQ(header.get_component<General_spreadsheet_presentation_settings>(9, 0)->get_custom_row_height(),
              0);
}

TEST_F(ColumnEditorPresets, ColumnOperations) {
    std::string message;
    static std::string* shown = nullptr;
    shown = &message;
    editor.set_message_sink([](const char* text) { *shown = text; });

    EXPECT_EQ(editor.new_column(-1), 3);
    EXPECT_EQ(captions(editor.preset()).back(), "C3");
    EXPECT_EQ(editor.new_column(0), 1);
    EXPECT_EQ(captions(editor.preset())[1], "C1");
    EXPECT_FALSE(editor.move_column(0, 1)) << "up from the first";
    EXPECT_FALSE(editor.move_column(4, 2)) << "down from the last";
    EXPECT_TRUE(editor.move_column(0, 2));
    EXPECT_EQ(captions(editor.preset())[0], "C1");

    while (editor.preset().get_columns_count() > 1)
        EXPECT_TRUE(editor.delete_column(0));
    EXPECT_FALSE(editor.delete_column(0));
    EXPECT_EQ(message, "Preset must have at least 1 column.");
    EXPECT_FALSE(editor.delete_column(-1));

    // A project that has its own words for the message has it shown in them.
    Word_dictionary words;
    words.SetText(77324, "Il preset deve avere almeno una colonna.");
    err_exeption::SetErrDescrSource(&words);
    EXPECT_FALSE(editor.delete_column(0));
    err_exeption::ResetErrDescrSource(&words);
    EXPECT_EQ(message, "Il preset deve avere almeno una colonna.");
}

TEST_F(ColumnEditorPresets, TemplatesInAndOut) {
    editor.preset().get_column(2)->set_caption(S("Name"));
    editor.copy_all_columns_to_templates();
    std::vector<std::string> templates;
    for (const Column_definition& t : editor.templates().columns())
        templates.push_back(t.get_caption().c_str());
    EXPECT_EQ(templates, (std::vector<std::string>{"Code", "Name"})) << "equal captions make one template";
    editor.copy_column_to_templates(0);
    EXPECT_EQ(editor.templates().columns().get_count(), 2);

    editor.insert_all_templates(0);
    EXPECT_EQ(captions(editor.preset()), (std::vector<std::string>{"Code", "Code", "Name", "Name", "Name"}));
    editor.insert_template_column(-1, 1);
    EXPECT_EQ(captions(editor.preset())[0], "Name");
    std::vector<std::int32_t> ids;
    for (const Column_definition& c : editor.preset().columns())
        ids.push_back(c.get_column_id());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end())
        << "inserted columns get ids of their own";
}

} // namespace
