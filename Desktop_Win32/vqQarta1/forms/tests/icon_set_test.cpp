// The icon set over a collection of the shown item: cells laid out by list mode and flow, arrow keys
// that wrap between columns only in list mode, scrolling that keeps to the cells, the choice,
// double-click, new-element and delete-element scripts, the factory's icon set, cells built only in
// view, cells that follow their collection, and labels measured again when their element is renamed.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"
#include "forms/CIconSetCtrl.h"
#include "forms/CIconSetEdit.h"

#include "vqkernel/sensors.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace formstest;

class Icon_set : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd(400, 300);
        shown.SetServerItem(project);
        // Five activities: A, B, C, D, E.
        while (activities->GetElementsNo() > 0)
            activities->DeleteElement(thread, activities->GetAt(0));
        for (const char* name : {"A", "B", "C", "D", "E"})
            activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant(name));
        thread->commit_transaction();
    }
    void TearDown() override {
        icons.reset();
        Planning_forms::TearDown();
    }
    // An icon set of the project's activities, `height` pixels high.
    CIconSetCtrl& make(long listMode, int width, int height, Icon_set_settings settings = {}, DWORD style = 0) {
        settings.list_mode = listMode;
        icons = std::make_unique<CIconSetCtrl>();
        icons->Setup(nullptr, "self.Activities", style | CIconSetCtrl::style_no_border, settings);
        EXPECT_TRUE(icons->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, CWnd::FromHandle(host), 3));
        icons->link(&shown, 0, 0);
        icons->RebuildItems();
        return *icons;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < activities->GetElementsNo(); ++i)
            out.push_back(text_of(activities->GetAt(i), "Name"));
        return out;
    }
    std::string selected() {
        const int i = icons->GetFirstSelectedIndex();
        return i < 0 ? "" : icons->GetItem(i)->GetText().str();
    }
    void key(UINT vk) { icons->SendMessage(WM_KEYDOWN, vk, 1); }
    // The texts of all places, built or not.
    std::vector<std::string> shown_names() {
        std::vector<std::string> out;
        for (int i = 0; i < icons->GetItemCount(); ++i)
            out.push_back(icons->GetItemText(i).str());
        return out;
    }
    // The kernel's changes reach the control's sensors, as at idle time.
    static void deliver() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    qItem* activity(const char* name) {
        return activities->find_item([&](qItem* a) { return text_of(a, "Name") == name; });
    }

    CFitServer shown;
    std::unique_ptr<CIconSetCtrl> icons;
};

TEST_F(Icon_set, CellsFlowByListModeAndStyle) {
    const struct {
        long mode;
        DWORD style;
        bool rowFlow;
        int icon;
    } cases[] = {
        {0, 0, false, 16}, {-1, 0, false, 16}, {1, 0, true, 32}, {7, 0, true, 48},
        {0, CIconSetCtrl::style_row_flow, true, 16}, {2, CIconSetCtrl::style_column_flow, false, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CIconSetCtrl& set = make(c.mode, 300, 100, {}, c.style);
        EXPECT_EQ(set.IsRowFlow(), c.rowFlow);
        EXPECT_EQ(set.GetIconSize().cx, c.icon);
        ASSERT_EQ(set.GetItemCount(), 5);
        const int rows = set.GetRowCount(), columns = set.GetColumnCount();
        for (int i = 0; i < 5; ++i) {
            CIconSetItem* cell = set.GetCell(i);
            EXPECT_EQ(cell->GetColumn(), c.rowFlow ? i % columns : i / rows);
            EXPECT_EQ(cell->GetRow(), c.rowFlow ? i / columns : i % rows);
        }
        EXPECT_EQ(selected(), "A") << "a rebuild selects the first cell";
    }
}

TEST_F(Icon_set, ArrowsWrapBetweenColumnsOnlyInListMode) {
    // List mode, 16-pixel rows: two rows in a 40-pixel control, so A B | C D | E.
    make(0, 400, 40);
    ASSERT_EQ(icons->GetVisibleRows(), 2);
    const struct {
        UINT key;
        const char* to;
    } list_steps[] = {{VK_DOWN, "B"}, {VK_DOWN, "C"}, {VK_UP, "B"}, {VK_RIGHT, "D"}, {VK_RIGHT, "D"},
                      {VK_DOWN, "E"}, {VK_DOWN, "E"}, {VK_HOME, "A"}, {VK_END, "E"}, {VK_LEFT, "C"}};
    for (const auto& s : list_steps) {
        key(s.key);
        EXPECT_EQ(selected(), s.to) << s.key;
    }

    // An icon view three cells wide: A B C / D E; the arrows stop at the edges.
    make(1, 3 * 96 + 10, 300);
    ASSERT_EQ(icons->GetVisibleColumns(), 3);
    const struct {
        UINT key;
        const char* to;
    } icon_steps[] = {{VK_RIGHT, "B"}, {VK_RIGHT, "C"}, {VK_RIGHT, "C"}, {VK_DOWN, "C"},
                      {VK_LEFT, "B"}, {VK_DOWN, "E"}, {VK_UP, "B"}};
    for (const auto& s : icon_steps) {
        key(s.key);
        EXPECT_EQ(selected(), s.to) << s.key;
    }
    win32::pump_messages();
    ::UpdateWindow(host);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto file = (out != nullptr ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                      "forms_icon_set.png";
    EXPECT_TRUE(win32::save_window_png(host, file.string().c_str()));
}

TEST_F(Icon_set, ScrollingKeepsToTheCells) {
    make(0, 400, 16); // one row: five columns
    ASSERT_EQ(icons->GetColumnCount(), 5);
    icons->SendMessage(WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(icons->GetFirstVisible(), 0);
    icons->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 99), 0);
    EXPECT_EQ(icons->GetFirstVisible(), 4);
    EXPECT_EQ(icons->GetItemRect(4, 0).left, 0) << "the first visible column starts at the left edge";
    icons->SetFirstColumn(-3);
    EXPECT_EQ(icons->GetFirstVisible(), 0);

    // Without cells every scroll stays at 0.
    while (activities->GetElementsNo() > 0)
        activities->DeleteElement(thread, activities->GetAt(0));
    thread->commit_transaction();
    icons->RebuildItems();
    icons->SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(icons->GetFirstVisible(), 0);
    key(VK_DOWN);
    EXPECT_EQ(icons->GetFirstSelectedIndex(), -1);
}

TEST_F(Icon_set, ScriptsRunOnTheirElements) {
    Icon_set_settings s;
    s.item_choice = "self.Code = \"chosen\"";
    s.item_dbl_click = "self.Name = self.Name + \"!\"";
    s.new_element = "self.Activities.CreateNewElement(\"element.Name = \"\"F\"\"\")";
    s.delete_element = "self.Name = \"gone\"";
    make(1, 400, 300, s);
    EXPECT_EQ(text_of(activities->GetAt(0), "Code"), "chosen") << "the first cell is chosen by the rebuild";

    key(VK_RIGHT);
    EXPECT_EQ(text_of(activities->GetAt(1), "Code"), "chosen");

    const RECT third = icons->GetCell(2)->GetRect();
    icons->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(third.left + 5, third.top + 5));
    EXPECT_EQ(text_of(activities->GetAt(2), "Name"), "C!");

    key(VK_F3);
    EXPECT_EQ(names().back(), "F");
    EXPECT_EQ(selected(), "F") << "the new element's cell is selected";

    // The delete script runs on the selected element; the cell at its place stays selected.
    key(VK_DELETE);
    EXPECT_EQ(names().back(), "gone");
    EXPECT_EQ(selected(), "gone");
}

TEST_F(Icon_set, F2RenamesTheSelectedElementThroughTheLabelEditor) {
    make(1, 400, 300);
    key(VK_F2);
    EXPECT_EQ(icons->GetLabelEditor(), nullptr) << "no label-change script, no editor";

    Icon_set_settings s;
    s.label_change = "self.Code = UserInput";
    make(1, 400, 300, s);
    struct Case {
        const char* what;
        const char* typed; // null: the text is left as it came
        UINT end;          // a key, or WM_LBUTTONDOWN for a click outside the editor
        const char* code;  // the element's Code afterwards
    } cases[] = {
        {"Enter commits", "Bee", VK_RETURN, "Bee"},
        {"Down commits like Enter", "Bow", VK_DOWN, "Bow"},
        {"a click outside commits", "Bay", WM_LBUTTONDOWN, "Bay"},
        {"an unchanged text still runs the script", nullptr, VK_RETURN, "B"},
        {"quotes stay data", "a\" + 1 + \"", VK_RETURN, "a\" + 1 + \""},
        {"Escape abandons", "Nope", VK_ESCAPE, "a\" + 1 + \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIconSetItem* cell = icons->GetCell(1);
        icons->SelectItem(cell, true);
        key(VK_F2);
        CIconSetEdit* editor = icons->GetLabelEditor();
        ASSERT_NE(editor, nullptr);
        CString shown;
        editor->GetWindowText(shown);
        EXPECT_EQ(std::string(shown), "B");
        const RECT label = cell->GetLabelRect();
        CRect at;
        editor->GetWindowRect(&at);
        icons->ScreenToClient(&at);
        EXPECT_EQ(at.left, label.left);
        EXPECT_EQ(at.bottom, label.bottom + 2) << "two pixels deeper than the label";
        const HWND edit_wnd = editor->GetSafeHwnd();
        EXPECT_EQ(::GetCapture(), edit_wnd);
        if (c.typed != nullptr)
            editor->SetWindowText(c.typed);
        if (c.end == WM_LBUTTONDOWN)
            editor->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-20, at.Height() + 30));
        else
            editor->SendMessage(WM_KEYDOWN, c.end, 1);
        EXPECT_EQ(icons->GetLabelEditor(), nullptr);
        EXPECT_EQ(text_of(activities->GetAt(1), "Code"), c.code);
        EXPECT_EQ(::GetFocus(), icons->GetSafeHwnd()) << "the focus goes back to the icon set";
        EXPECT_FALSE(::IsWindow(edit_wnd));
        EXPECT_EQ(::GetCapture(), nullptr);
    }
    EXPECT_EQ(text_of(activities->GetAt(1), "Name"), "B");

    // A label that grows past the others widens every list cell.
    s.label_change = "self.Name = UserInput";
    make(0, 400, 300, s);
    const LONG before = icons->GetCellSize().cx;
    icons->SelectItem(icons->GetCell(1), true);
    key(VK_F2);
    ASSERT_NE(icons->GetLabelEditor(), nullptr);
    icons->GetLabelEditor()->SetWindowText("A much longer name than any other");
    icons->GetLabelEditor()->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_GT(icons->GetCellSize().cx, before);
}

TEST_F(Icon_set, CellsFollowTheCollectionAsElementsComeAndGo) {
    make(0, 400, 300);
    icons->SelectItem(icons->GetCell(2), true);
    deliver();
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> change;
        Names cells;
        const char* selected; // "" for none
    } steps[] = {
        {"an added element gets a cell at the end",
         [&] { activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant("F")); },
         {"A", "B", "C", "D", "E", "F"},
         "C"},
        {"a removed element before the selection loses its cell",
         [&] { activities->DeleteElement(thread, activity("B")); },
         {"A", "C", "D", "E", "F"},
         "C"},
        {"several changes between two passes",
         [&] {
             activities->DeleteElement(thread, activity("A"));
             for (const char* name : {"G", "H"})
                 activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant(name));
         },
         {"C", "D", "E", "F", "G", "H"},
         "C"},
        {"the selected element removed leaves no selection",
         [&] { activities->DeleteElement(thread, activity("C")); },
         {"D", "E", "F", "G", "H"},
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        thread->commit_transaction();
        deliver();
        EXPECT_EQ(shown_names(), step.cells);
        EXPECT_EQ(selected(), step.selected);
        qItem* told = icons->GetSelectionServer().GetServerItem();
        EXPECT_EQ(told != nullptr ? text_of(told, "Name") : "", step.selected)
            << "what the kernel sees selected";
        // Every cell stands for its element and sits at its element's place.
        for (int i = 0; i < icons->GetItemCount(); ++i) {
            CIconSetItem* cell = icons->GetCell(i);
            EXPECT_EQ(cell->GetText().str(), step.cells[static_cast<std::size_t>(i)]);
            EXPECT_EQ(cell->GetColumn() * icons->GetRowCount() + cell->GetRow(), i);
        }
    }
    // With no selection the keys start again from the first cell.
    key(VK_DOWN);
    EXPECT_EQ(selected(), "E");
}

TEST_F(Icon_set, ARenamedElementsLabelIsMeasuredAgain) {
    make(0, 400, 300);
    deliver();
    const LONG before = icons->GetCellSize().cx;
    struct Step {
        const char* what;
        const char* name;
        bool wider;
    } steps[] = {
        {"a label that grows past the others widens every list cell", "A much longer name than any other",
         true},
        {"the widest label shrinking narrows them again", "B", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        activities->GetAt(1)->SetProperty(thread, "Name", variant(step.name));
        thread->commit_transaction();
        deliver();
        EXPECT_EQ(icons->GetCell(1)->GetText().str(), step.name);
        EXPECT_EQ(icons->GetCellSize().cx > before, step.wider);
    }
    EXPECT_EQ(icons->GetCellSize().cx, before);
}

TEST_F(Icon_set, OnlyTheCellsInViewAreBuilt) {
    for (int i = 0; i < 395; ++i)
        activities->CreateNewElement(thread)->SetProperty(thread, "Name",
                                                          variant(("T" + std::to_string(i)).c_str()));
    thread->commit_transaction();
    // List mode: two rows of 16 pixels over the scroll bar, columns as wide as the widest label.
    make(0, 400, 56);
    ASSERT_EQ(icons->GetItemCount(), 400);
    ASSERT_EQ(icons->GetRowCount(), 2);
    int first = 0, last = 0;
    icons->GetPlacesInView(first, last);
    EXPECT_EQ(first, 0);
    const int width = icons->GetCellSize().cx;
    EXPECT_EQ(last, 2 * ((400 + width - 1) / width)) << "a column partly in view counts";
    EXPECT_LT(last, 40);
    EXPECT_EQ(icons->GetBuiltItemCount(), last);

    key(VK_END);
    EXPECT_EQ(selected(), "T394");
    EXPECT_EQ(icons->GetFirstVisible(), icons->GetColumnCount() - 1);
    EXPECT_LE(icons->GetBuiltItemCount(), last) << "cells scrolled away are let go";
    EXPECT_NE(icons->GetItem(399), nullptr);

    // The search reads the texts of cells never built, and the selected cell is kept out of view.
    icons->SendMessage(WM_KEYDOWN, 'T', 1);
    icons->SendMessage(WM_KEYDOWN, '1', 1);
    icons->SendMessage(WM_KEYDOWN, '7', 1);
    icons->SendMessage(WM_KEYDOWN, '3', 1);
    EXPECT_EQ(selected(), "T173");
    icons->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
    EXPECT_EQ(icons->GetFirstVisible(), 0);
    EXPECT_EQ(selected(), "T173");
    EXPECT_LE(icons->GetBuiltItemCount(), last + 1);

    // Painting draws the cells in view, building any that are missing.
    win32::pump_messages();
    ::UpdateWindow(icons->GetSafeHwnd());
    for (int i = 0; i < last; ++i)
        EXPECT_NE(icons->GetItem(i), nullptr) << i;
}

TEST_F(Icon_set, TheFactoryBuildsAnIconSetFromItsDefinition) {
    CDynControlsBuilder builder;
    builder.SetHostWindow(CWnd::FromHandle(host));
    CDialogDef dialog = one_control_dialog(7, 300, 200, 45, 280, 180, "Icons");
    dialog.controls[0].data_expression = "self.Activities";
    ASSERT_TRUE(builder.Build(dialog));
    auto* set = dynamic_cast<CIconSetCtrl*>(builder.FindControlByName("Icons"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetDataExpression(), "self.Activities");
    set->link(&shown, 0, 0);
    set->RebuildItems();
    EXPECT_EQ(set->GetItemCount(), 5);
    set->link(nullptr, 0, 0);
}

} // namespace
