// The editors a sheet opens from its menu: the small column editor runs modally in a 700 x 400 window
// whose "<" deletes the selected column, and closing it changes nothing; removing presets keeps what
// the presentation shows, resetting it drops that too.
#include "sheet_grids/Presentation_editors.h"
#include "sheet_grids/Simple_column_editor.h"
#include "sheet_grids/tests/spreadsheet_control_environment.h"

#include "column_editor/Column_editor.h"
#include "column_editor/tests/column_preset_text.h"

#include "histograms/Histogram_frame.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/tests/default_repository_fixture.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Settings = General_spreadsheet_presentation_settings;

using column_preset_test::captions;
using column_preset_test::S;

void add_preset(Presentation_header& header, std::initializer_list<const char*> names) {
    auto* preset = new Column_preset_definition();
    for (const char* name : names)
        preset->add_column(Column_definition(preset->get_columns_count() + 1, S(name), 1000, 1));
    header.put_component(preset);
}

// Closes the column editor's window once it shows, as its close box would; gives up after a while
// with a quit request, which ends the editor's loop as well.
int g_ticks = 0;
bool g_closed = false;
void CALLBACK close_editor(HWND, UINT, UINT_PTR, DWORD) {
    HWND active = ::GetActiveWindow();
    char name[64] = {};
    if (active && ::GetClassNameA(active, name, sizeof name) > 0 &&
        std::string(name) == Column_editor::window_class) {
        g_closed = true;
        ::PostMessageA(active, WM_CLOSE, 0, 0);
    } else if (++g_ticks > 200) {
        ::PostQuitMessage(0);
    }
}

TEST(SimpleColumnEditor, IsSmallAndItsLeftArrowDeletesTheSelectedColumn) {
    Presentation_header header(Presentation_signature_id(31), 0);
    add_preset(header, {"Code", "Name", "Start"});
    Simple_column_editor editor(&header);
    ASSERT_TRUE(editor.is_valid());
    EXPECT_TRUE(editor.is_simple());
    const RECT r = editor.get_window_rect();
    EXPECT_EQ(r.right - r.left, Simple_column_editor::width);
    EXPECT_EQ(r.bottom - r.top, Simple_column_editor::height);

    Column_editor& window = editor;
    ASSERT_TRUE(window.create(nullptr));
    // Its light buttons are push buttons; the arrows and the end buttons stay plain buttons.
    EXPECT_EQ(window.control(Column_editor::id_save)->get_kind(), Virtual_control::kind_push_button);
    EXPECT_EQ(window.control(Column_editor::id_up)->get_kind(), Virtual_control::kind_push_button);
    EXPECT_EQ(window.control(Column_editor::id_ok)->get_kind(), Virtual_control::kind_button);
    EXPECT_EQ(window.control(Column_editor::id_to_templates)->get_kind(), Virtual_control::kind_button);
    window.column_pane().select_cell(0, 1, false);
    window.on_command(Column_editor::id_to_templates);
    EXPECT_EQ(captions(editor.preset()), (std::vector<std::string>{"Code", "Start"}));
    EXPECT_EQ(editor.templates().columns().get_count(), 0) << "nothing went to the templates";
    // The panes fit the small window.
    RECT client, pane;
    window.GetClientRect(&client);
    ::GetWindowRect(window.property_pane().hwnd(), &pane);
    ::MapWindowPoints(nullptr, window.m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
    EXPECT_LE(pane.bottom, client.bottom);
    EXPECT_GT(pane.bottom - pane.top, 40);
}

TEST(SimpleColumnEditor, ItsPushButtonsTakeTheMouse) {
    Presentation_header header(Presentation_signature_id(34), 0);
    add_preset(header, {"Code", "Name"});
    Simple_column_editor editor(&header);
    Column_editor& window = editor;
    ASSERT_TRUE(window.create(nullptr));
    window.column_pane().select_cell(0, 1, false);
    const RECT r = *window.control(Column_editor::id_new)->get_rect();
    ASSERT_EQ(window.control(Column_editor::id_new)->get_kind(), Virtual_control::kind_push_button);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageA(window.m_hWnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageA(window.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(window.m_hWnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(editor.preset().get_columns_count(), 3) << "a click on \"New\" added no column";
}

TEST(SimpleColumnEditor, AValueTypedIntoARowGoesIntoThatColumnOnly) {
    Presentation_header header(Presentation_signature_id(35), 0);
    add_preset(header, {"Code", "Name", "Start"});
    Simple_column_editor editor(&header);
    Column_editor& window = editor;
    ASSERT_TRUE(window.create(nullptr));
    const int width_cell = window.get_expression_set_count() + 1;
    window.column_pane().select_cell(width_cell, 1, false);
    ASSERT_TRUE(window.column_pane().set_cell_value(width_cell, 1, variant(2500)));
    EXPECT_EQ(editor.preset().get_column(1)->get_width(), 2500);
    EXPECT_EQ(editor.preset().get_column(0)->get_width(), 1000) << "another row was read as well";
    EXPECT_EQ(editor.preset().get_column(2)->get_width(), 1000) << "another row was read as well";
    // The window refills its column pane when idle, the typed row still current.
    ::SendMessageA(window.m_hWnd, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(window.column_pane().data().get_value(width_cell, 1).ToLong(), 2500);
    EXPECT_EQ(window.column_pane().data().get_selected_row_index(), 1);
}

TEST(SimpleColumnEditor, ClosingTheWindowChangesNothing) {
    Presentation_header header(Presentation_signature_id(32), 0);
    add_preset(header, {"Code", "Name"});
    EXPECT_EQ(edit_presentation_settings(nullptr, Column_editor::source_none), 0) << "no presentation";
    g_ticks = 0;
    g_closed = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, close_editor);
    const int result = edit_presentation_settings(&header, Column_editor::source_none);
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(g_closed) << "the editor's window never showed";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(captions(*header.get_component<Column_preset_definition>(1, {})),
              (std::vector<std::string>{"Code", "Name"}));
    EXPECT_EQ(header.get_component<Settings>(Settings::type, 0), nullptr)
        << "opening and closing the editor left settings behind";
}

TEST(PresentationPresets, RemovingKeepsWhatIsShownAndResettingDropsIt) {
    Presentation_header header(Presentation_signature_id(33), 0);
    add_preset(header, {"Code", "Name"});
    Column_preset_definition* shown = header.get_component<Column_preset_definition>(1, {});
    header.save_as_preset(*shown, S("Narrow"));
    header.save_as_default(*shown, S("Initial"));
    ASSERT_TRUE(Column_preset_iterator(&header, 1, {}).next());
    auto* settings = new Settings();
    header.put_component(settings);
    header.save_as_preset(*settings, S("Narrow"));

    remove_presentation_presets(&header);
    EXPECT_FALSE(Column_preset_iterator(&header, 1, {}).next());
    EXPECT_FALSE(Preset_iterator<Settings>(&header, Settings::type, 0).next());
    ASSERT_NE(header.get_component<Column_preset_definition>(1, {}), nullptr);
    EXPECT_EQ(captions(*header.get_component<Column_preset_definition>(1, {})),
              (std::vector<std::string>{"Code", "Name"}));

    // Asked to, the removal takes the shown columns too (the settings shown stay).
    remove_presentation_presets(&header, true);
    EXPECT_EQ(header.find_current<Column_preset_definition>(1, {}), nullptr);
    EXPECT_NE(header.find_current<Settings>(Settings::type, 0), nullptr);

    add_preset(header, {"Code", "Name"});
    reset_presentation_defaults(&header);
    EXPECT_EQ(header.get_component<Column_preset_definition>(1, {}), nullptr);
    EXPECT_EQ(header.get_component<Settings>(Settings::type, 0), nullptr);
}

// A histogram's "Impostazioni" edits its presentation over the histogram's own contract. Its rows are
// collected by the histogram, not by instructions: the source cannot be resolved, and the presentation is
// edited as one without data source, in the flat layout and without data levels.
class HistogramColumnEditor : public Default_repository_fixture {};

TEST_F(HistogramColumnEditor, TheHistogramsContractOpensTheEditorWithoutDataLevels) {
    qItem* project = new_project();
    ASSERT_NE(project, nullptr);
    for (const char* name : {"Resource load", "Costs"}) {
        SCOPED_TRACE(name);
        histograms::Histogram_frame frame(nullptr);
        frame.set_presentation(name, project);
        ASSERT_NE(frame.contract(), nullptr);
        Presentation_resolver resolver(frame.contract());
        Presentation_header* header = resolver.get_presentation_header();
        ASSERT_NE(header, nullptr);
        const int kind = resolver.get_source_kind();
        ASSERT_EQ(kind, 0) << "the histogram's source cannot be resolved";
        Column_editor editor(header, resolver.get_source_descriptor(), kind, frame.contract());
        ASSERT_TRUE(editor.is_valid());
        EXPECT_EQ(editor.get_source_object(), frame.contract());
        EXPECT_EQ(editor.get_source_kind(), Column_editor::source_none);
        EXPECT_EQ(editor.get_layout(), 1);
        EXPECT_EQ(editor.get_collector_instructions(), nullptr);
    }
}

} // namespace
