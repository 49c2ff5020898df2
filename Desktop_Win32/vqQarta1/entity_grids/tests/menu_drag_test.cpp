// The entity grid's context menu (entries, their state and their commands), the base grid's menu
// messages, and the image of dragged rows.
#include "entity_fixture.h"

#include "figura/CEntityClipboard.h"
#include "figura/CEntityDocItem.h"
#include "figura/CVQDragNDropTool.h"
#include "figura/IVQDragNdrop.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "vqkernel/clipboard_items.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/UserSelection.h"
#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <functional>
#include <utility>

namespace {

using namespace entitytest;

class Grid_menu : public Planning_grid {
protected:
    struct Entry {
        UINT id;
        bool enabled;
    };
    // The entries of the menu opened at a data row (separators left out).
    std::vector<Entry> open_at(long data) {
        CMenu menu;
        EXPECT_TRUE(menu.CreatePopupMenu());
        const RECT r = cell(col_code, data)->GetRect();
        grid->BuildContextMenu(&menu, POINT{r.left + 3, r.top + 3});
        std::vector<Entry> entries;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = ::GetMenuItemID(menu.GetSafeHmenu(), i);
            if (id == 0)
                continue;
            entries.push_back({id, (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0});
        }
        return entries;
    }
    static std::string describe(const std::vector<Entry>& entries) {
        std::string s;
        for (const Entry& e : entries)
            s += std::to_string(e.id) + (e.enabled ? "+ " : "- ");
        return s;
    }
};

TEST_F(Grid_menu, EntriesAndTheirStateFollowTheGrid) {
    using G = CFitEntityGrid;
    const UINT props = CBaseGrid::properties_command;
    struct Case {
        const char* what;
        std::function<void()> setup;
        long row;
        std::string expected;
    };
    auto list = [](std::initializer_list<std::pair<UINT, bool>> l) {
        std::string s;
        for (auto [id, on] : l)
            s += std::to_string(id) + (on ? "+ " : "- ");
        return s;
    };
    // The whole menu, each entry enabled but delete and cut (together), paste and properties as given.
    auto full = [&](bool deletes, bool pastes, bool properties) {
        return list({{G::cmd_sort, true},
                     {G::cmd_filter, true},
                     {G::cmd_find, true},
                     {G::cmd_add, true},
                     {G::cmd_delete, deletes},
                     {G::cmd_copy, true},
                     {G::cmd_cut, deletes},
                     {G::cmd_paste, pastes},
                     {CEntityItemFactory::cmd_column_settings, true},
                     {props, properties}});
    };
    make_grid();
    win32::detail::clipboard_set_text("");
    const Case cases[] = {
        {"an editable row", [] {}, 1, full(true, false, false)},
        {"plain text on the clipboard: nothing to paste", [] { win32::detail::clipboard_set_text("Paving"); },
         1, full(true, false, false)},
        {"the program's items on the clipboard", [&] { CEntityClipboard().CopyItem({activity(3)}); }, 1,
         full(true, true, false)},
        {"a read-only grid: the port still adds, nothing is cut or deleted",
         [&] { control->GetFactory()->SetReadOnly(true); }, 1, full(false, true, false)},
        {"own entries locked",
         [&] {
             control->GetFactory()->SetReadOnly(false);
             grid->setLockContextMenuFlags(CVQGrid::menu_lock_own);
         },
         1, list({{CEntityItemFactory::cmd_column_settings, true}, {props, false}})},
        {"a properties handler",
         [&] {
             grid->setLockContextMenuFlags(0);
             CBaseGrid::SetPropertiesHandler([](CBaseGrid*) {});
         },
         2, full(true, true, true)},
        {"the placeholder row: nothing to delete", [] {}, 6, full(false, true, true)},
    };
    for (const Case& c : cases) {
        c.setup();
        EXPECT_EQ(describe(open_at(c.row)), c.expected) << c.what;
    }
    CBaseGrid::SetPropertiesHandler(nullptr);
    win32::detail::clipboard_set_text("");
}

TEST_F(Grid_menu, TheGridsOwnEntriesComeFromItsSystemMenuInItsGroups) {
    make_grid();
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    const RECT r = cell(col_code, 1)->GetRect();
    grid->BuildContextMenu(&menu, POINT{r.left + 3, r.top + 3});
    // Each entry by its text, a separator as "-", up to the factory's entries; the menu opens on no
    // separator.
    std::string shown;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const UINT id = ::GetMenuItemID(menu.GetSafeHmenu(), i);
        if (id == CEntityItemFactory::cmd_column_settings)
            break;
        char text[64]{};
        ::GetMenuStringA(menu.GetSafeHmenu(), static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        shown += id == 0 ? std::string("-|") : std::string(text) + "|";
    }
    EXPECT_EQ(shown, "&Ordina per...|&Filtra/Cerca...|Cerca Elemento...|-|Aggiungi &Elemento\tF3|"
                     "Elimina elemento\tDel|-|&Copia|T&aglia|&Incolla|-|");
}

TEST_F(Grid_menu, CommandsActOnTheRowTheMenuWasOpenedOn) {
    make_grid();
    static CBaseGrid* asked = nullptr;
    CBaseGrid::SetPropertiesHandler([](CBaseGrid* g) { asked = g; });
    open_at(2);
    EXPECT_EQ(grid->GetFocusedQItem(), activity(2)) << "the menu row gets the focus";

    SendMessageA(grid->m_hWnd, WM_COMMAND, CFitEntityGrid::cmd_copy, 0);
    EXPECT_EQ(Clipboard_selection_tool::items(), std::vector<qItem*>{activity(2)});
    SendMessageA(grid->m_hWnd, WM_COMMAND, CFitEntityGrid::cmd_delete, 0);
    EXPECT_EQ(activities->GetElementsNo(), 5);
    EXPECT_EQ(activities->find_position(activity(1)), 1);
    SendMessageA(grid->m_hWnd, WM_COMMAND, CFitEntityGrid::cmd_add, 0);
    EXPECT_EQ(activities->GetElementsNo(), 6);

    // Sorting by the focused column, again the other way round.
    open_at(0);
    SendMessageA(grid->m_hWnd, WM_COMMAND, CFitEntityGrid::cmd_sort, 0);
    EXPECT_EQ(control->GetFactory()->GetUserOrder(), std::vector<std::string>{"Code"});
    EXPECT_TRUE(control->GetFactory()->IsUserOrderAscending());
    SendMessageA(grid->m_hWnd, WM_COMMAND, CFitEntityGrid::cmd_sort, 0);
    EXPECT_FALSE(control->GetFactory()->IsUserOrderAscending());

    SendMessageA(grid->m_hWnd, WM_COMMAND, CBaseGrid::properties_command, 0);
    EXPECT_EQ(asked, grid);
    CBaseGrid::SetPropertiesHandler(nullptr);
    win32::detail::clipboard_set_text("");
}

TEST_F(Grid_menu, MenuMessagesReachTheMenuManager) {
    make_grid();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, CFitEntityGrid::cmd_copy, "&Copia");
    AppendMenuA(popup, MF_STRING, CFitEntityGrid::cmd_cut, "T&aglia");
    struct Case {
        UINT id;
        HMENU menu;
        unsigned selected;
    } cases[] = {
        {12, popup, 12}, {300, popup, 300}, {0, popup, 0}, {40, nullptr, 0}, // a closed menu changes nothing
    };
    for (const Case& c : cases) {
        SendMessageA(grid->m_hWnd, WM_MENUSELECT, MAKEWPARAM(c.id, 0), reinterpret_cast<LPARAM>(c.menu));
        EXPECT_EQ(menu_manager.GetSelectedId(), c.selected) << c.id;
    }
    EXPECT_EQ(SendMessageA(grid->m_hWnd, WM_MENUCHAR, 'a', reinterpret_cast<LPARAM>(popup)),
              (static_cast<LRESULT>(MNC_EXECUTE) << 16) | 1);
    DestroyMenu(popup);
}

TEST_F(Grid_menu, TheMenuManagerHearsTheGridsMenuContextAndLockBeforeTheMenuIsBuilt) {
    make_grid();
    grid->setMenuContext(4);
    grid->setLockContextMenuFlags(2);
    menu_manager.setContextNo(9);
    menu_manager.setMenuLockStatus(9);
    control->GetFactory()->ResetContextMenu();
    EXPECT_EQ(menu_manager.getContextNo(), 4);
    EXPECT_EQ(menu_manager.getMenuLockStatus(), 2);
    grid->setMenuContext(0);
    grid->setLockContextMenuFlags(0);
    control->GetFactory()->ResetContextMenu();
    EXPECT_EQ(menu_manager.getContextNo(), 0);
    EXPECT_EQ(menu_manager.getMenuLockStatus(), 0);
}

class Drag_rows : public Planning_grid {};

TEST_F(Drag_rows, DraggedRowsAreTheSelectionOrTheRowPressed) {
    make_grid();
    auto at = [&](long data) {
        const RECT r = cell(col_code, data)->GetRect();
        return POINT{r.left + 3, r.top + 3};
    };
    grid->EnableMultiFocus(true);
    grid->SelectDataRow(1, true);
    grid->SelectDataRow(4, true);
    EXPECT_EQ(grid->GetDragItems(at(4)), (std::vector<qItem*>{activity(1), activity(4)}));
    EXPECT_EQ(grid->GetDragItems(at(2)), std::vector<qItem*>{activity(2)});
    EXPECT_TRUE(grid->GetDragItems(at(6)).empty()) << "the placeholder row";
}

// The rows the user picks are the document's selection, as scripts read it: picked, dropped, all, none.
TEST_F(Drag_rows, PickedRowsAreTheDocumentsSelection) {
    make_grid();
    CDocument* document = grid->GetDropDocument();
    UserSelection::RemoveAll(document, false);
    grid->EnableMultiFocus(true);
    grid->SelectDataRow(1, true);
    grid->SelectDataRow(4, true);
    grid->SelectDataRow(4, true);
    EXPECT_EQ(UserSelection::For(document).get_items(), (std::vector<qItem*>{activity(1), activity(4)}));
    grid->SelectDataRow(1, false);
    EXPECT_EQ(UserSelection::For(document).get_items(), std::vector<qItem*>{activity(4)});
    grid->SelectAll();
    EXPECT_EQ(UserSelection::For(document).get_count(), 6) << "every activity row, not the placeholder";
    EXPECT_TRUE(UserSelection::For(document).contains(activity(0)));
    grid->ClearSelection();
    EXPECT_EQ(UserSelection::For(document).get_count(), 0);
}

TEST_F(Drag_rows, TheImageStacksTheRowsFromTheTopmost) {
    make_grid();
    const std::vector<qItem*> dragged{activity(4), activity(1)};
    const int h = grid->GetRealRowSize(grid->DataRowToGridRow(1));
    const SIZE size = grid->GetDragImageSize(dragged);
    EXPECT_EQ(size.cy, grid->RowToY(grid->DataRowToGridRow(4)) + h - grid->RowToY(grid->DataRowToGridRow(1)));
    EXPECT_GT(size.cx, 100);

    const win32::Memory_bitmap page{win32::Window_dc{grid->m_hWnd}.get(), size.cx, size.cy};
    CDC image;
    image.Attach(page.dc());
    EXPECT_EQ(grid->DrawDragImage(&image, dragged), grid->RowToY(grid->DataRowToGridRow(1)));
    // Row 1's red swatch first, row 4's green one right under it.
    const RECT swatch = cell(col_color, 1)->GetRect();
    const int x = swatch.left + 10;
    EXPECT_EQ(GetPixel(image.GetSafeHdc(), x, h / 2), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetPixel(image.GetSafeHdc(), x, h + h / 2), RGB(0, 0xC0, 0));
}

// Two grids of calendars side by side: the project's, and another project's that lists one more.
class Drag_between_grids : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        auto& engine = qEngine_resources::instance();
        qType* calendar_type = engine.get_qtype("Calendar");
        other = engine.create_item(thread, project_type);
        night = engine.create_item(thread, calendar_type);
        night->SetProperty(thread, "Name", variant("Night shifts"));
        other->get_collection("Calendars")->add_element(thread, night);
        other->get_collection("Calendars")->add_element(thread, calendars()->GetAt(2));
        parent = make_parent(700, 200);
        source = make(calendar_type, other, RECT{0, 0, 340, 200}, 1);
        target = make(calendar_type, project, RECT{350, 0, 690, 200}, 2);
    }
    void TearDown() override {
        source.reset();
        target.reset();
        Planning_grid::TearDown();
    }
    std::unique_ptr<CEntityGridControl> make(qType* type, qItem* owner, RECT r, UINT id) {
        auto c = std::make_unique<CEntityGridControl>(nullptr, type, 1, 1);
        c->GetFactory()->AddEntityColumn(
            column("Name", "Calendar", 200, Entity_cell_kind::text, "self.Name"));
        EXPECT_TRUE(c->Create("calendars", WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(parent), id));
        c->SetCollection(owner->get_collection("Calendars"));
        return c;
    }
    qCollection* calendars() const { return project->get_collection("Calendars"); }
    // The screen point inside a data row's first cell.
    static POINT row_point(CFitEntityGrid* g, long data) {
        const RECT r = g->GetGridItem(g->GetHeaderColumnsNo(), g->DataRowToGridRow(data))->GetRect();
        POINT p{r.left + 20, r.top + 4};
        ClientToScreen(g->m_hWnd, &p);
        return p;
    }

    qItem* engine_calendar(const char* name) {
        qItem* c = qEngine_resources::instance().create_item(
            thread, qEngine_resources::instance().get_qtype("Calendar"));
        c->SetProperty(thread, "Name", variant(name));
        return c;
    }
    // A client point inside a data row of the target.
    POINT row_point_client(long data) const {
        CFitEntityGrid* g = target->GetGrid();
        const RECT r = g->GetGridItem(g->GetHeaderColumnsNo(), g->DataRowToGridRow(data))->GetRect();
        return POINT{r.left + 20, r.top + 4};
    }

    // Presses a source row, moves past the no-drag radius to the target's row 1 and lets go; `interrupt`
    // is a key pressed on the way (0: none); `dx` moves the press to the right, so that two presses in
    // a row are no double click.
    void drag_row(long row, bool ctrl, UINT interrupt = 0, int dx = 0) {
        POINT from = row_point(source->GetGrid(), row);
        from.x += dx;
        const POINT to = row_point(target->GetGrid(), 1);
        if (ctrl)
            win32::inject_key(VK_CONTROL, true);
        win32::inject_mouse_button(from.x, from.y, win32::Button::left, true);
        win32::inject_mouse_move(from.x + 2, from.y + 1); // inside the no-drag radius
        win32::inject_mouse_move(from.x + 30, from.y + 6);
        win32::inject_mouse_move(to.x, to.y);
        if (interrupt != 0) {
            win32::inject_key(interrupt, true);
            win32::inject_key(interrupt, false);
        }
        win32::inject_mouse_button(to.x, to.y, win32::Button::left, false);
        if (ctrl)
            win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
    }

    qItem* other = nullptr;
    qItem* night = nullptr;
    std::unique_ptr<CEntityGridControl> source;
    std::unique_ptr<CEntityGridControl> target;
};

TEST_F(Drag_between_grids, CtrlDragDropsTheRowBeforeTheRowUnderTheCursor) {
    struct Case {
        const char* name;
        bool ctrl;
        long row;       // the source row pressed
        UINT interrupt; // a key pressed during the drag (0: none)
        int calendars;  // the target's calendars afterwards
        long nightAt;   // where the dragged calendar lands (-1: nowhere)
    };
    const Case cases[] = {
        {"without Ctrl the press is a click", false, 0, 0, 3, -1},
        {"Escape cancels", true, 0, VK_ESCAPE, 3, -1},
        {"a calendar listed already is refused", true, 1, 0, 3, -1},
        {"Ctrl and a move drop it on the row", true, 0, 0, 4, 1},
    };
    for (const Case& c : cases) {
        drag_row(c.row, c.ctrl, c.interrupt);
        EXPECT_EQ(calendars()->GetElementsNo(), c.calendars) << c.name;
        EXPECT_EQ(calendars()->find_position(night), c.nightAt) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
    }
    // The target shows the new row where it was dropped.
    target->GetGrid()->RereadRows(-1, 1, 1);
    auto* dropped = dynamic_cast<CVQTextGridItem*>(target->GetGrid()->GetGridItem(
        target->GetGrid()->GetHeaderColumnsNo(), target->GetGrid()->DataRowToGridRow(1)));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->GetText(), "Night shifts");
}

// Without Ctrl only the program's drag mode makes a press a drag; the grid's own UI mode (3: it edits
// nothing) is another word.
TEST_F(Drag_between_grids, TheProgramsDragModeDragsWithoutCtrl) {
    const int program = GetUIMode();
    source->GetGrid()->SetUIMode(3);
    SetUIMode(1);
    drag_row(0, false);
    EXPECT_EQ(calendars()->find_position(night), -1) << "the grid's mode";
    source->GetGrid()->SetUIMode(1);
    SetUIMode(1 | CFitEntityGrid::ui_mode_drag);
    drag_row(0, false, 0, 40);
    SetUIMode(program);
    EXPECT_EQ(calendars()->find_position(night), 1) << "the program's drag mode";
    EXPECT_EQ(GetCapture(), nullptr);
}

// A drag from a grid stands for the item that the window two up serves, when that window is a server.
TEST_F(Drag_between_grids, TheSourceItemIsTheOneTheWindowTwoUpServes) {
    struct Serving_window : CWnd, CFitServer {};
    Serving_window form;
    ASSERT_TRUE(form.CreateEx(0, "VQEntityGridTestParent", "form", WS_CHILD | WS_VISIBLE,
                              RECT{0, 210, 400, 400}, CWnd::FromHandle(parent), 9));
    const HWND page = std::exchange(parent, form.m_hWnd);
    auto c = make(qEngine_resources::instance().get_qtype("Calendar"), project, RECT{0, 0, 360, 170}, 1);
    parent = page;
    EXPECT_EQ(c->GetGrid()->GetDragSourceItem(), nullptr) << "the window serves no item";
    form.SetServerItem(other);
    EXPECT_EQ(c->GetGrid()->GetDragSourceItem(), other);
    EXPECT_EQ(target->GetGrid()->GetDragSourceItem(), nullptr) << "two up is a plain window";
    c.reset();
    form.DestroyWindow();
}

TEST_F(Drag_between_grids, TheTargetRefusesWhatItCannotList) {
    CFitEntityGrid* g = target->GetGrid();
    const POINT any{10, 30};
    struct Case {
        const char* name;
        qItem* item;
        bool takes;
    };
    const Case cases[] = {
        {"a calendar it does not list", night, true},
        {"a calendar it lists", calendars()->GetAt(0), false},
        {"an activity", activity(0), false},
    };
    for (const Case& c : cases) {
        CDragItemSet set;
        set.Add(c.item);
        EXPECT_EQ(g->CanDropItems(set, any), c.takes) << c.name;
    }
    EXPECT_FALSE(g->CanDropItems(CDragItemSet(), any)) << "nothing dragged";
    CDragItemSet set;
    set.Add(night);
    g->SetUIMode(3);
    EXPECT_FALSE(g->DropItems(set, any)) << "read-only";
    g->SetUIMode(1);
    EXPECT_TRUE(g->DropItems(set, POINT{10, 1000})) << "below the rows";
    EXPECT_EQ(calendars()->find_position(night), 3);
    EXPECT_NE(Item_drop_site::FromWindow(g->m_hWnd), nullptr);
}

// Rows dragged from a sheet come as kernel handles: a handle that names no item is passed over, an item
// of another type refuses the drop, and the rest land before the row under the point.
TEST_F(Drag_between_grids, SheetRowsLandByTheirHandles) {
    CFitEntityGrid* g = target->GetGrid();
    IVQDragNdrop* dnd = IVQDragNdrop::from_window(g->m_hWnd);
    ASSERT_NE(dnd, nullptr);
    EXPECT_EQ(dnd, g->GetDragDrop()) << "the window hands out the grid's own part";
    CEntityDocItem* over = dnd->GetDropTarget(row_point_client(1));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->GetQItem(), calendars()->GetAt(1));
    EXPECT_EQ(dnd->GetDropTarget(POINT{10, 1000}), nullptr) << "below the rows";
    CDragItemSet pressed;
    EXPECT_TRUE(dnd->CanStartDrag(pressed, row_point_client(1), MK_CONTROL));
    EXPECT_TRUE(pressed.Contains(calendars()->GetAt(1))) << "a press on a row drags it";
    const Drag_item_record nights{night->get_handle(), night->get_type_code()};
    const Drag_item_record stale{0x7FFFFFF0u, night->get_type_code()};
    const Drag_item_record task{activity(0)->get_handle(), activity(0)->get_type_code()};
    EXPECT_FALSE(dnd->can_paste(Row_drag_items{{stale}}, row_point_client(1), 0)) << "nothing lives";
    EXPECT_FALSE(dnd->can_paste(Row_drag_items{{nights, task}}, row_point_client(1), 0)) << "an activity";
    EXPECT_TRUE(dnd->can_paste(Row_drag_items{{stale, nights}}, row_point_client(1), 0));
    EXPECT_EQ(dnd->GetAutoScrollStatus(POINT{20, 3}), 1);
    ASSERT_TRUE(dnd->paste(Row_drag_items{{stale, nights}}, row_point_client(1), 0));
    EXPECT_EQ(calendars()->find_position(night), 1);
    EXPECT_FALSE(dnd->can_paste(Row_drag_items{{nights}}, row_point_client(1), 0)) << "listed now";
}

TEST_F(Drag_between_grids, ADropIsOneUndoStepApartFromEarlierEdits) {
    qItem* early = engine_calendar("Early shifts");
    thread->commit_transaction();
    night->SetProperty(thread, "Name", variant("Nights")); // an edit still open when the drop comes
    CDragItemSet set;
    set.Add(night);
    set.Add(early);
    ASSERT_TRUE(target->GetGrid()->DropItems(set, row_point_client(1)));
    EXPECT_EQ(calendars()->GetElementsNo(), 5);
    EXPECT_FALSE(thread->has_open_transaction());
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(calendars()->GetElementsNo(), 3) << "both dropped calendars go back together";
    variant name;
    night->GetProperty(thread, "Name", name);
    EXPECT_EQ(name.ToString().str(), "Nights") << "the earlier edit is a step of its own";
    ASSERT_TRUE(thread->redo());
    EXPECT_EQ(calendars()->find_position(night), 1);
    EXPECT_EQ(calendars()->find_position(early), 2);
}

} // namespace

namespace {

using namespace entitytest;

// Plays the user of the filter dialog: the first timer tick after the dialog is up types a
// condition and presses a button.
struct Filter_user {
    static inline const char* typed = nullptr;
    static inline UINT button = IDOK;
    static inline std::string shown;
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = GetActiveWindow();
        HWND field = dialog ? GetDlgItem(dialog, CFitEntityGrid::filter_condition_field) : nullptr;
        if (field == nullptr)
            return;
        KillTimer(nullptr, id);
        char text[256]{};
        GetWindowTextA(field, text, sizeof text);
        shown = text;
        SetWindowTextA(field, typed);
        PostMessageA(dialog, WM_COMMAND, button, 0);
    }
};

class Filter_command : public Planning_grid {};

TEST_F(Filter_command, TheDialogNarrowsTheRowsToTheConditionTyped) {
    make_grid();
    struct Case {
        const char* what;
        const char* typed;
        UINT button;
        const char* shownAtStart;
        long rows; // the rows the grid lists
    } cases[] = {
        {"a condition", "self.Progress < 100", IDOK, "", 4},
        {"given up", "self.Progress < 0", IDCANCEL, "self.Progress < 100", 4},
        {"a condition that fails shows nothing", "self.NoSuchMember > 1", IDOK, "self.Progress < 100", 1},
        {"no condition shows every element", "", IDOK, "self.NoSuchMember > 1", 7},
    };
    for (const Case& c : cases) {
        Filter_user::typed = c.typed;
        Filter_user::button = c.button;
        Filter_user::shown = "<no dialog>";
        SetTimer(nullptr, 0, 1, &Filter_user::tick);
        EXPECT_TRUE(grid->OnCommand(CFitEntityGrid::cmd_filter)) << c.what;
        EXPECT_EQ(Filter_user::shown, c.shownAtStart) << c.what;
        EXPECT_EQ(grid->GetRowsTotal(), c.rows) << c.what;
    }
    EXPECT_EQ(control->GetFactory()->GetFilter(), "");
}

TEST_F(Filter_command, TheGridsPortKeepsTheFilterAndOrderOfItsContext) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    CVQCollectionDocPort* port = grid->GetEntityPort();
    ASSERT_NE(port, nullptr);
    const long context = f->GetContext();
    Filter_user::typed = "self.Progress < 100";
    Filter_user::button = IDOK;
    SetTimer(nullptr, 0, 1, &Filter_user::tick);
    grid->OnCommand(CFitEntityGrid::cmd_filter);
    EXPECT_EQ(port->GetFilter(context), "self.Progress < 100");
    EXPECT_EQ(port->GetFilter(context + 1), "") << "another grid's context";
    EXPECT_EQ(grid->GetRowsTotal(), 4);

    // The port's filter set by a script of another view of the same context narrows this grid too.
    port->SetFilter(context, 1, "");
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(grid->GetRowsTotal(), 7);

    focus(1, 0);
    grid->OnCommand(CFitEntityGrid::cmd_sort);
    EXPECT_EQ(port->GetUserOrder(context), std::vector<std::string>{"Code"});
    EXPECT_EQ(port->GetUserView(context), &grid->GetPortUserView()) << "the grid answers the port";
    grid->OnCommand(CFitEntityGrid::cmd_sort);
    EXPECT_FALSE(port->IsUserOrderAscending(context));

    // The find command asks the grid, which opens its incremental search and finds nothing at once.
    qItem* focused = grid->GetFocusedQItem();
    EXPECT_EQ(grid->GetPortUserView().AskItemToFind(), nullptr);
    EXPECT_TRUE(grid->OnCommand(CFitEntityGrid::cmd_find));
    EXPECT_EQ(grid->GetFocusedQItem(), focused) << "the focus stays";
}

} // namespace
