// The icon set over a collection of the shown item, or over one item: cells laid out by list mode and
// flow, arrow keys that wrap between columns only in list mode, scrolling that keeps to the cells, the
// choice, double-click, new-element and delete-element scripts, the factory's icon set, cells built only
// in view, cells that follow their collection and mark for painting only the places that change, labels
// measured again when their element is renamed and only where the layout needs them, the background
// colour and bitmap, and the cells' pictures.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"
#include "forms/CIconSetCtrl.h"
#include "forms/CIconSetEdit.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/icon_manager.h"
#include "qvm_os/qvm_tss.h"
#include "qvm_os/thread_heap.h"
#include "vqcore/update_request.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/pictures.h"
#include "win32/win32_user.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

using CIconSetItem = CIconSetCtrl::CIconSetItem;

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
    // An icon set of the project's activities (or of other data), `height` pixels high.
    CIconSetCtrl& make(long listMode, int width, int height, Icon_set_settings settings = {}, DWORD style = 0,
                       const char* data = "self.Activities", CVQSuperDoc* document = nullptr) {
        settings.list_mode = std::to_string(listMode);
        icons = std::make_unique<CIconSetCtrl>();
        icons->Setup(document, data, style | CIconSetCtrl::style_no_border, settings);
        EXPECT_TRUE(
            icons->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, CWnd::FromHandle(host), 3));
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
    // The host window as it is painted now, kept for a person to look at.
    void save_png(const char* name) {
        win32::pump_messages();
        ::UpdateWindow(host);
        const char* out = std::getenv("VQ_PNG_OUT");
        const auto file =
            (out != nullptr ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / name;
        EXPECT_TRUE(win32::save_window_png(host, file.string().c_str()));
    }
    // The control drawn into a picture of its client size, read at the points.
    std::vector<COLORREF> drawn_at(std::initializer_list<POINT> points) {
        RECT client{};
        ::GetClientRect(icons->GetSafeHwnd(), &client);
        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), client.right, client.bottom};
        HDC dc = page.dc();
        icons->DrawContent(dc, client);
        std::vector<COLORREF> out;
        for (const POINT& p : points)
            out.push_back(::GetPixel(dc, p.x, p.y));
        return out;
    }
    // The widest label as shown, every label measured in the control's font.
    int widest_label() {
        const win32::Memory_dc dc{nullptr};
        const win32::Selection selected{dc.get(), icons->GetLabelFont()};
        int widest = 0;
        for (int i = 0; i < activities->GetElementsNo(); ++i) {
            const std::string text = icons->LabelTextOf(activities->GetAt(i));
            SIZE size{};
            ::GetTextExtentPoint32(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
        return widest;
    }

    SCROLLINFO scroll_bar() const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        ::GetScrollInfo(icons->GetSafeHwnd(), icons->IsRowFlow() ? SB_VERT : SB_HORZ, &info);
        return info;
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
        {0, 0, false, 16},
        {-1, 0, false, 16},
        {1, 0, true, 32},
        {7, 0, true, 48},
        {0, CIconSetCtrl::style_row_flow, true, 16},
        {2, CIconSetCtrl::style_column_flow, false, 48},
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

TEST_F(Icon_set, AListModeThatFollowsTheDataLaysTheCellsOutAgainFromTheStart) {
    Icon_set_settings s;
    make(0, 400, 16, s); // list mode 0 until the settings' expression says otherwise
    s.list_mode = "if self.LengthUnit = \"icons\" then 2 else 0 end if";
    icons->Setup(nullptr, "self.Activities", CIconSetCtrl::style_no_border, s);
    icons->RebuildItems();
    deliver();
    ASSERT_EQ(icons->GetListMode(), 0);
    icons->SetFirstColumn(3);
    ASSERT_EQ(icons->GetFirstVisible(), 3);

    project->SetProperty(thread, "LengthUnit", variant("icons"));
    thread->commit_transaction();
    deliver();
    EXPECT_EQ(icons->GetListMode(), 2);
    EXPECT_TRUE(icons->IsRowFlow());
    EXPECT_EQ(icons->GetFirstVisible(), 0);
    EXPECT_EQ(icons->GetCellSize().cx, 3 * 48);
    EXPECT_EQ(icons->GetCell(4)->GetColumn(), 4 % icons->GetColumnCount());
}

TEST_F(Icon_set, ArrowsWrapBetweenColumnsOnlyInListMode) {
    // List mode, 16-pixel rows: two rows in a 40-pixel control, so A B | C D | E.
    make(0, 400, 40);
    ASSERT_EQ(icons->GetVisibleRows(), 2);
    const struct {
        UINT key;
        const char* to;
    } list_steps[] = {{VK_DOWN, "B"}, {VK_DOWN, "C"}, {VK_UP, "B"},   {VK_RIGHT, "D"}, {VK_RIGHT, "D"},
                      {VK_DOWN, "E"}, {VK_DOWN, "E"}, {VK_HOME, "A"}, {VK_END, "E"},   {VK_LEFT, "C"}};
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
                      {VK_LEFT, "B"},  {VK_DOWN, "E"},  {VK_UP, "B"}};
    for (const auto& s : icon_steps) {
        key(s.key);
        EXPECT_EQ(selected(), s.to) << s.key;
    }
    save_png("forms_icon_set.png");
}

TEST_F(Icon_set, ArrowsAlongTheFlowScrollOneLineOntoACellHalfInView) {
    for (const char* name : {"F", "G", "H", "I", "J", "K", "L"})
        activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant(name));
    thread->commit_transaction();
    // Icon view, three cells a row, two rows and a part of the third in view: A B C / D E F / G H I / J K L.
    const int row = 32 + 2 * 13 + 4;
    make(1, 3 * 96 + 40, 2 * row + row / 2); // room for the vertical scroll bar
    ASSERT_EQ(icons->GetCellSize().cy, row) << "a line of the label font is 13 pixels high";
    ASSERT_EQ(icons->GetVisibleRows(), 2);
    ASSERT_EQ(icons->GetVisibleColumns(), 3);
    const struct {
        UINT key;
        const char* to;
        int first; // the first row in view afterwards
    } steps[] = {
        {VK_DOWN, "D", 0}, {VK_DOWN, "G", 1}, {VK_DOWN, "J", 2},
        {VK_UP, "G", 2},   {VK_UP, "D", 1},   {VK_UP, "A", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.to);
        key(s.key);
        EXPECT_EQ(selected(), s.to);
        EXPECT_EQ(icons->GetFirstVisible(), s.first);
    }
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

TEST_F(Icon_set, ScrollingOnAKernelThreadCarriesOutTheControlsQueuedUpdateAtOnce) {
    make(0, 400, 16);
    auto* target = static_cast<User_assistance_interface*>(icons.get());
    Qarta_data_record* record = qarta_data.get();
    ASSERT_NE(record, nullptr);
    void* const bound_before = record->kernel_thread;
    const struct {
        const char* what;
        void* kernel_thread;
        bool still_queued;
    } cases[] = {
        {"bound to a kernel thread", thread, false},
        {"not bound: the window paints and the request waits", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record->kernel_thread = c.kernel_thread;
        thread_update_requests()->post(Common_wnd::repaint_request, target);
        icons->SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(thread_update_requests()->take(target) != nullptr, c.still_queued);
    }
    record->kernel_thread = bound_before;
    EXPECT_EQ(icons->GetFirstVisible(), 2);
}

// A repaint of the whole control on a thread that runs the kernel and a script joins the control's queued
// update request; elsewhere the window itself is marked for painting.
TEST_F(Icon_set, AWholeRepaintOnAKernelThreadJoinsTheControlsQueuedUpdate) {
    make(0, 400, 100);
    auto* target = static_cast<User_assistance_interface*>(icons.get());
    Qarta_data_record* record = qarta_data.get();
    ASSERT_NE(record, nullptr);
    void* const bound_before = record->kernel_thread;
    int script_context = 0;
    const struct {
        const char* what;
        void* kernel_thread;
        bool queued;
    } cases[] = {{"bound to a kernel thread", thread, true}, {"not bound", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::ValidateRect(icons->GetSafeHwnd(), nullptr);
        record->kernel_thread = c.kernel_thread;
        thread_heap()->vm = &script_context;
        icons->FullInvalidate();
        thread_heap()->vm = nullptr;
        record->kernel_thread = bound_before;
        RECT marked{};
        EXPECT_EQ(::GetUpdateRect(icons->GetSafeHwnd(), &marked, FALSE) != FALSE, !c.queued);
        EXPECT_EQ(thread_update_requests()->take(target) != nullptr, c.queued);
    }
}

TEST_F(Icon_set, ScriptsRunOnTheirElements) {
    Icon_set_settings s;
    s.item_choice = "self.Code = self.Code + \"+\"";
    s.item_dbl_click = "self.Name = self.Name + \"!\"";
    s.new_element = "self.Activities.CreateNewElement(\"element.Name = \"\"F\"\"\")";
    s.delete_element = "self.Name = \"gone\"";
    make(1, 400, 300, s);
    EXPECT_EQ(text_of(activities->GetAt(0), "Code"), "++")
        << "the rebuild chooses the first cell, then tells the selection once more";

    key(VK_RIGHT);
    EXPECT_EQ(text_of(activities->GetAt(1), "Code"), "+");
    // Home onto the first cell chooses it, and chooses it again when it is the current cell already.
    key(VK_HOME);
    EXPECT_EQ(text_of(activities->GetAt(0), "Code"), "+++");
    key(VK_HOME);
    EXPECT_EQ(text_of(activities->GetAt(0), "Code"), "++++");
    EXPECT_EQ(text_of(activities->GetAt(1), "Code"), "+");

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

// The key script sees the key as variables and the selected element as `element`; an answer other than
// 0 takes the key, 0 leaves it to the control.
TEST_F(Icon_set, TheKeyScriptRunsOnTheSelectedElementAndMayTakeTheKey) {
    CZadIvoruDoc document;
    Icon_set_settings s;
    s.on_key_down = "element.Code = self.Name; if _nKey = 39 then 0 else 1 end if";
    project->SetProperty(thread, "Name", variant("Plan"));
    thread->commit_transaction();
    make(1, 400, 300, s, 0, "self.Activities", &document);
    const std::string project_name = "Plan";

    key(VK_RIGHT);
    EXPECT_EQ(text_of(activities->GetAt(0), "Code"), project_name) << "the element was A, self the project";
    EXPECT_EQ(selected(), "B") << "0 leaves the key to the control";

    key(VK_LEFT);
    EXPECT_EQ(text_of(activities->GetAt(1), "Code"), project_name);
    EXPECT_EQ(selected(), "B") << "a non-zero answer takes the key";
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
        UINT end; // a key, WM_LBUTTONDOWN for a click outside the editor, WM_KILLFOCUS for the focus going
        const char* code;  // the element's Code afterwards
    } cases[] = {
        {"Enter commits", "Bee", VK_RETURN, "Bee"},
        {"Down commits like Enter", "Bow", VK_DOWN, "Bow"},
        {"a click outside commits", "Bay", WM_LBUTTONDOWN, "Bay"},
        {"losing the focus commits", "Bud", WM_KILLFOCUS, "Bud"},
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
        else if (c.end == WM_KILLFOCUS)
            icons->SetFocus();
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
        {"the last element removed loses the last cell",
         [&] { activities->DeleteElement(thread, activity("H")); },
         {"D", "E", "F", "G"},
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

TEST_F(Icon_set, AChangeMarksForPaintingOnlyThePlacesWhosePictureChanges) {
    // Sixty elements T0 ... T59 in list mode: two rows, so place i is in column i / 2.
    const auto sixty = [&] {
        while (activities->GetElementsNo() > 0)
            activities->DeleteElement(thread, activities->GetAt(0));
        for (int i = 0; i < 60; ++i)
            activities->CreateNewElement(thread)->SetProperty(thread, "Name",
                                                              variant(("T" + std::to_string(i)).c_str()));
        thread->commit_transaction();
    };
    const auto add = [&] {
        activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant("T60"));
    };
    const auto remove = [&](const char* name) {
        return [this, name] { activities->DeleteElement(thread, activity(name)); };
    };
    const auto rename = [&](const char* name, const char* to) {
        return [this, name, to] { activity(name)->SetProperty(thread, "Name", variant(to)); };
    };
    constexpr int end_of_view = -1, whole = -2;
    const struct Case {
        const char* what;
        int first_column; // the view before the change; -1 the last column
        std::function<void()> change;
        int from, to; // the places marked afterwards: none when equal, to the view's end, or all of it
    } cases[] = {
        {"an element added past the view marks nothing: only the bar changes", 0, add, 0, 0},
        {"an element added in view marks its own place", -1, add, 60, 61},
        {"an element removed in view marks its place and every place after it", 0, remove("T3"), 3,
         end_of_view},
        {"an element removed before the view marks every place in view", 5, remove("T0"), 10, end_of_view},
        {"an element removed past the view marks nothing", 0, remove("T50"), 0, 0},
        {"a renamed element marks its own place", 0, rename("T4", "T9"), 4, 5},
        {"a label wider than every other widens every cell", 0, rename("T1", "A much longer name"), 0, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sixty();
        make(0, 400, 56);
        ASSERT_EQ(icons->GetRowCount(), 2);
        icons->GetCell(4); // a cell in view watches its name
        icons->SetFirstColumn(c.first_column < 0 ? icons->GetColumnCount() - 1 : c.first_column);
        // Everything painted first: the host, then the control over it.
        deliver();
        win32::pump_messages();
        ::RedrawWindow(icons->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);

        c.change();
        thread->commit_transaction();
        deliver();
        const win32::Region marked_region{::CreateRectRgn(0, 0, 0, 0)};
        HRGN marked = marked_region.get();
        ::GetUpdateRgn(icons->GetSafeHwnd(), marked, FALSE);
        RECT client{}, bounds{};
        ::GetClientRect(icons->GetSafeHwnd(), &client);
        ::GetRgnBox(marked, &bounds);
        if (c.to == whole) {
            EXPECT_TRUE(::EqualRect(&bounds, &client));
        } else {
            // Every place in view is marked or not by its middle.
            const int past = 2 * (icons->GetFirstVisible() + icons->GetVisibleColumns() + 1);
            const int to = c.to == end_of_view ? past : c.to;
            for (int i = 2 * icons->GetFirstVisible(); i < past; ++i) {
                const RECT r = icons->GetItemRect(i / 2, i % 2);
                if (r.left >= client.right)
                    break;
                const int x = (r.left + std::min(r.right, client.right)) / 2, y = (r.top + r.bottom) / 2;
                EXPECT_EQ(::PtInRegion(marked, x, y) != FALSE, i >= c.from && i < to) << "place " << i;
            }
        }
        EXPECT_EQ(scroll_bar().nMax, icons->GetColumnCount() - 1) << "the bar follows the count";

        // What was painted, the bar with it, is what a whole repaint shows.
        ::UpdateWindow(icons->GetSafeHwnd());
        const display::Surface painted = wtest::window_picture(host);
        ::RedrawWindow(icons->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        const display::Surface repainted = wtest::window_picture(host);
        ASSERT_EQ(painted.width(), repainted.width());
        int differ = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                differ += painted.pixel(x, y) != repainted.pixel(x, y);
        EXPECT_EQ(differ, 0) << "pixels that differ from a whole repaint";
    }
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
    // The presentation's values become the expressions the control watches.
    dialog.controls[0].presentation = "_ppListMode = \"1 + 1\"\n_ppBkgColorExpression = \"0xFF0000\"\n"
                                      "_ppItemIconExpr = \"self.Glyph\"";
    ASSERT_TRUE(builder.Build(dialog));
    auto* set = dynamic_cast<CIconSetCtrl*>(builder.FindControlByName("Icons"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetDataExpression(), "self.Activities");
    set->link(&shown, 0, 0);
    set->RebuildItems();
    EXPECT_EQ(set->GetItemCount(), 5);
    EXPECT_EQ(set->GetListMode(), 2);
    EXPECT_EQ(set->GetBackgroundColor(), 0xFF0000u);
    EXPECT_EQ(set->GetItemIconExpr(), "self.Glyph");
    set->link(nullptr, 0, 0);
}

TEST_F(Icon_set, TheDataGivesACellPerElementOneWideCellForAnItemAndNoneOtherwise) {
    const struct {
        const char* what;
        const char* data;
        int cells;
        bool single;
        const char* first;
    } cases[] = {
        {"a collection", "self.Activities", 5, false, "A"},
        {"a collection the script gives", "(self.Activities)", 5, false, "A"},
        {"a selection of a collection", "self.Activities.select(element.Name <> \"A\")", 4, false, "B"},
        {"an item", "self.Calendar", 1, true, "Standard*"},
        {"a text", "self.Name", 0, false, ""},
        {"an unknown name", "self.Nope", 0, false, ""},
        {"a number is no item", "1", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Icon_set_settings s;
        s.item_choice = c.single ? "self.Name = self.Name + \"*\"" : "";
        make(1, 400, 300, s, 0, c.data);
        EXPECT_EQ(icons->GetItemCount(), c.cells);
        EXPECT_EQ(icons->IsSingleItem(), c.single);
        EXPECT_EQ(selected(), c.first) << "the one item's choice script runs once";
        if (!c.single)
            continue;
        // The one cell spans the control, in its middle.
        const RECT r = icons->GetCell(0)->GetRect();
        const int half = icons->GetCellSize().cy / 2;
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, 400);
        EXPECT_EQ(r.top, 150 - half);
        EXPECT_EQ(r.bottom, 150 + half);
    }
}

TEST_F(Icon_set, ASingleItemViewShowsTheItemTheDataGivesNow) {
    make(0, 400, 300, {}, 0, "self.Calendar");
    deliver();
    auto& engine = qEngine_resources::instance();
    qItem* continuous = engine.get_qitem(engine.get_qtype("Calendar")->get_type_code(), 2);
    struct Step {
        const char* what;
        qItem* calendar;
        const char* shown; // "" for no cell
    } steps[] = {
        {"another item", continuous, "Continuo"},
        {"no item", nullptr, ""},
        {"an item again", continuous, "Continuo"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        project->SetProperty(thread, "Calendar",
                             step.calendar != nullptr ? variant(step.calendar) : variant());
        thread->commit_transaction();
        deliver();
        EXPECT_EQ(icons->GetItemCount(), step.shown[0] != '\0' ? 1 : 0);
        EXPECT_EQ(selected(), step.shown);
    }
}

TEST_F(Icon_set, TheWidestLabelIsFoundWithoutMeasuringEveryLabel) {
    // Many names of one width, a wide short one out of view and a long narrow one.
    for (int i = 0; i < 400; ++i)
        activities->CreateNewElement(thread)->SetProperty(
            thread, "Name", variant(("Activity " + std::to_string(1000 + i)).c_str()));
    activities->GetAt(300)->SetProperty(thread, "Name", variant("WWWWWWWWWW"));
    activities->GetAt(301)->SetProperty(thread, "Name", variant("iiiiiiiiiiiiiiiiiiiiiiii"));
    thread->commit_transaction();
    make(0, 400, 56);
    deliver();
    EXPECT_EQ(icons->GetLabelWidth(), widest_label());
    EXPECT_LT(icons->GetMeasuredLabelCount(), 60) << "of 405 labels";

    struct Step {
        const char* what;
        int at;
        const char* name;
    } steps[] = {
        {"the widest renamed narrow: the next widest sizes the cells", 300, "W"},
        {"a label grown past the others", 20, "WWWWWWWWWWWW"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        icons->GetCell(step.at); // the element's cell watches its name
        activities->GetAt(step.at)->SetProperty(thread, "Name", variant(step.name));
        thread->commit_transaction();
        deliver();
        EXPECT_EQ(icons->GetLabelWidth(), widest_label());
        EXPECT_EQ(icons->GetCellSize().cx, 16 + widest_label() + 4);
    }
    // The widest element removed: the next widest sizes the cells.
    activities->DeleteElement(thread, activities->GetAt(20));
    thread->commit_transaction();
    deliver();
    EXPECT_EQ(icons->GetLabelWidth(), widest_label());
}

TEST_F(Icon_set, ARebuildReadsTheLabelsOnlyWhenTheKernelChangedSince) {
    for (int i = 0; i < 1200; ++i)
        activities->CreateNewElement(thread)->SetProperty(
            thread, "Name", variant(("Activity " + std::to_string(1000 + i)).c_str()));
    thread->commit_transaction();
    make(0, 400, 56);
    deliver();
    EXPECT_GE(icons->GetReadLabelCount(), activities->GetElementsNo())
        << "the first rebuild reads every label";
    const int width = icons->GetLabelWidth();
    std::unique_ptr<CIconSetCtrl> beside;

    struct Step {
        const char* what;
        std::function<void()> change;
        bool reads; // every label read again, by the rebuild of a new set or by the one after the change
    } steps[] = {
        {"nothing changed", [] {}, false},
        {"a page built again: another set over the same elements", [&] { make(0, 400, 56); }, false},
        {"another set beside the one that read them, which stays",
         [&] {
             std::unique_ptr<CIconSetCtrl> first = std::move(icons);
             make(0, 400, 56);
             beside = std::move(first);
         },
         false},
        {"a setting changed, which no label shows", [] { kernel::kernel_record_changed(1); }, false},
        {"an element out of view renamed the widest",
         [&] {
             activities->GetAt(900)->SetProperty(thread, "Name", variant("WWWWWWWWWWWWWW"));
             thread->commit_transaction();
         },
         true},
        {"nothing changed again", [] {}, false},
        {"an element added",
         [&] {
             activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant("Z"));
             thread->commit_transaction();
             deliver();
         },
         true},
        {"the icon view over the same elements", [&] { make(1, 400, 56); }, false},
        {"the list again after the icon view, which read no label", [&] { make(0, 400, 56); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const CIconSetCtrl* set = icons.get();
        step.change();
        const long before = icons.get() == set ? icons->GetReadLabelCount() : 0;
        icons->RebuildItems();
        const long read = icons->GetReadLabelCount() - before;
        const long count = activities->GetElementsNo();
        if (step.reads)
            EXPECT_GE(read, count);
        else
            EXPECT_LT(read, 20) << "of " << count << " labels";
        if (icons->GetListMode() == 0) {
            EXPECT_EQ(icons->GetLabelWidth(), widest_label());
            EXPECT_EQ(icons->GetCellSize().cx, 16 + widest_label() + 4);
        }
    }
    EXPECT_GT(icons->GetLabelWidth(), width);
}

TEST_F(Icon_set, TheBackgroundIsAColourOverTheFaceWithTheDocumentsBitmapOnIt) {
    activities->DeleteElement(thread, activity("E"));
    thread->commit_transaction();
    // A bitmap of 2 x 2 red pixels, 24 bits a pixel, rows padded to 4 bytes.
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + 2 * 8, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    std::memcpy(dib.data(), &h, sizeof h);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 2; ++x)
            dib[sizeof h + static_cast<std::size_t>(row * 8 + x * 3 + 2)] = 255;
    CZadIvoruDoc document;
    document.SetBitmap(5, vq_memory(dib.data(), dib.size()));

    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), red = RGB(255, 0, 0), white = RGB(255, 255, 255);
    struct Case {
        const char* what;
        const char* colour;
        const char* bitmap;
        const char* mode;
        COLORREF far_corner;  // (390, 290): beyond the cells
        COLORREF at_offset;   // (11, 21): the bitmap's first pixel at offset (10, 20)
        COLORREF past_bitmap; // (14, 24)
    } cases[] = {
        {"no colour: white", "", "", "", white, white, white},
        {"an opaque colour", "0xFF0000", "", "", RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255)},
        {"alpha 127 leaves the face", "0x7F0000FF", "", "", face, face, face},
        {"a bitmap at its own size", "", "5", "0", white, red, white},
        {"a bitmap stretched over the rest", "", "5", "2", red, red, red},
        {"a bitmap id the document lacks", "", "6", "2", white, white, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Icon_set_settings s;
        s.background = c.colour;
        s.background_bitmap = c.bitmap;
        s.bitmap_x = "10";
        s.bitmap_y = "20";
        s.bitmap_stretch_mode = c.mode;
        make(2, 400, 300, s, 0, "self.Activities", &document);
        const auto px = drawn_at({{390, 290}, {11, 21}, {14, 24}});
        EXPECT_EQ(px[0], c.far_corner);
        EXPECT_EQ(px[1], c.at_offset);
        EXPECT_EQ(px[2], c.past_bitmap);
        if (std::string(c.bitmap) == "5" && std::string(c.mode) == "2")
            save_png("forms_icon_set_bitmap.png");
    }
    // Any other alpha lays the colour over the face.
    Icon_set_settings s;
    s.background = "0x3F000000";
    make(2, 400, 300, s, 0, "self.Activities", &document);
    const COLORREF blended = drawn_at({{390, 290}})[0];
    for (const auto& [got, under] :
         {std::pair{GetRValue(blended), GetRValue(face)}, std::pair{GetGValue(blended), GetGValue(face)},
          std::pair{GetBValue(blended), GetBValue(face)}})
        EXPECT_NEAR(got, under * 63 / 127, 1);
    icons.reset();
}

// A board of signs, each showing the picture its glyph names.
class Icon_set_pictures : public Icon_set {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"signs.qvrs",
                 "type 0x40489901 Sign flags 0x100\n  property Name text\n  property Glyph long\nend\n"
                 "type 0x40489903 Plain flags 0x100\n  property Name text\nend\n"
                 "type 0x40489902 Board flags 0x100\n  property Name text\n"
                 "  collection Signs of Sign\n  collection Plains of Plain\nend\n"}};
    }
};

TEST_F(Icon_set_pictures, EachCellShowsThePictureItsItemsIconPatternNames) {
    // The pattern reports what it read, so that the cell's watch follows the glyph.
    kernel::binding::register_item_operation(
        "Sign", "getIconPattern", 0, [](qItem* self, kernel::script::Args) {
            kernel::record_read(self, self->get_type()->get_property_no("Glyph"));
            return kernel::script::Value::from_long(static_cast<std::int32_t>(self->getQLong("Glyph")));
        });
    ASSERT_TRUE(icon_manager.AddIconImage(7301, wtest::solid_icon(RGB(0, 160, 0), 32)));
    ASSERT_TRUE(icon_manager.AddIconImage(7302, wtest::solid_icon(RGB(0, 0, 200), 32)));
    auto& engine = qEngine_resources::instance();
    qItem* board = engine.create_item(thread, engine.get_qtype("Board"));
    qCollection* signs = board->get_collection("Signs");
    for (const long glyph : {7301L, 0L, 7399L}) {
        qItem* sign = signs->CreateNewElement(thread);
        sign->SetProperty(thread, "Glyph", variant(glyph));
    }
    thread->commit_transaction();
    shown.SetServerItem(board);
    make(1, 400, 300, {}, 0, "self.Signs");
    deliver();
    ASSERT_EQ(icons->GetItemCount(), 3);
    // A point in the top of each cell's 32-pixel icon.
    const auto icon_middle = [&](int i) {
        const RECT r = icons->GetCell(i)->GetRect();
        return POINT{(r.left + r.right) / 2, r.top + 6};
    };
    auto px = drawn_at({icon_middle(0), icon_middle(1), icon_middle(2)});
    EXPECT_EQ(px[0], RGB(0, 160, 0)) << "the glyph's picture";
    EXPECT_EQ(px[1], RGB(255, 255, 255)) << "no glyph, no picture";
    EXPECT_EQ(px[2], RGB(255, 255, 255)) << "a glyph the icons lack draws nothing";
    EXPECT_TRUE(icons->GetCell(0)->HasIconPattern());

    // A changed glyph changes the picture.
    signs->GetAt(1)->SetProperty(thread, "Glyph", variant(7302L));
    thread->commit_transaction();
    deliver();
    EXPECT_EQ(icons->GetCell(1)->GetIconId(), 7302);
    px = drawn_at({icon_middle(1)});
    EXPECT_EQ(px[0], RGB(0, 0, 200));
    save_png("forms_icon_set_pictures.png");

    // Items without an icon pattern show no icon, and their label still takes its place.
    board->get_collection("Plains")->CreateNewElement(thread);
    thread->commit_transaction();
    make(1, 400, 300, {}, 0, "self.Plains");
    deliver();
    EXPECT_FALSE(icons->GetCell(0)->HasIconPattern());
    EXPECT_EQ(drawn_at({icon_middle(0)})[0], RGB(255, 255, 255));
    EXPECT_FALSE(icons->GetCell(0)->GetText().str().empty());
    shown.SetServerItem(nullptr);
}

} // namespace
