// The item container: selecting alone, the selection shown to the kernel at once on a click and after
// the delay on a typed search, a search that takes only keys that match, hit testing, the edits
// committed and the focus remembered as the focus moves, and the context menu.
#include "forms_fixture.h"

#include "forms/CContainerCtrl.h"
#include "forms/CTypeFolder.h"

#include "controls/control_window.h"
#include "controls/pending_edits_hook.h"

#include "figura/menu_manager.h"
#include "mfc/afx_gdi.h"
#include "vqframe/CFocusState.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace formstest;

class Row_item : public CContainerItem {
public:
    Row_item(CContainerCtrl* owner, int row, std::string text, qItem* item)
        : CContainerItem(owner), m_row(row), m_text(std::move(text)) {
        SetServerItem(item);
    }
    RECT GetRect() const override { return RECT{0, m_row * 20, 200, m_row * 20 + 20}; }
    // A dragged row is red, any other green.
    void Draw(CDC* dc, bool asDragImage) override {
        const RECT r = GetRect();
        win32::fill_solid(dc->GetSafeHdc(), r, asDragImage ? RGB(255, 0, 0) : RGB(0, 255, 0));
    }
    vq_string GetText() const override { return vq_string(m_text.c_str()); }
    // Offers one command, the row's own number plus the base, and records the commands it is given.
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        return answer_menu(code, id, arg, menu_base + m_row, commands) ? 1
                                                                          : CContainerItem::CallServer(
                                                                                code, id, arg, out, stamp, a, b);
    }
    static bool answer_menu(long code, long id, void* arg, UINT command, std::vector<long>& record) {
        const auto request = static_cast<unsigned long>(code);
        if (request == type_folders::request_fill_menu && id == 1) {
            ::AppendMenuA(static_cast<type_folders::Menu_record*>(arg)->menu, MF_STRING, command, "Row");
            return true;
        }
        if (request == type_folders::request_command) {
            record.push_back(id);
            return true;
        }
        return false;
    }
    static inline UINT menu_base = 600;
    std::vector<long> commands;

private:
    int m_row;
    std::string m_text;
};

class Counting_container : public CContainerCtrl {
public:
    void OnSelectionChanged(bool delayed, int delay) override {
        notices.push_back(delayed);
        CContainerCtrl::OnSelectionChanged(delayed, delay);
    }
    // Outside every item the control itself offers its command, 700.
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        return Row_item::answer_menu(code, id, arg, 700, commands)
                   ? 1
                   : CContainerCtrl::CallServer(code, id, arg, out, stamp, a, b);
    }
    // Takes the items away as its menu opens, when asked to.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITMENUPOPUP && drop_items_on_menu)
            RemoveAllItems();
        return CContainerCtrl::WindowProc(message, wParam, lParam);
    }
    std::vector<bool> notices; // delayed or not, in order
    std::vector<long> commands;
    bool drop_items_on_menu = false;
};

class Container : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd(300, 200);
        controls::register_control_class("VQTestContainer", CS_DBLCLKS, COLOR_WINDOW + 1);
        ASSERT_TRUE(box.Create("VQTestContainer", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100},
                               CWnd::FromHandle(host), 7));
        const char* texts[] = {"Alpha", "beta", "Bravo"};
        for (int i = 0; i < 3; ++i)
            box.AddItem(std::make_unique<Row_item>(&box, i, texts[i], activities->GetAt(i)));
    }
    void TearDown() override {
        box.DestroyWindow();
        Planning_forms::TearDown();
    }
    qItem* shown() { return box.GetSelectionServer().GetServerItem(); }
    void fire_timer() { box.SendMessage(WM_TIMER, CContainerCtrl::selection_timer, 0); }

    Counting_container box;
};

TEST_F(Container, TypedKeysSearchByPrefixAndOnlyMatchingKeysAreTaken) {
    const struct {
        UINT key;
        bool taken;
        const char* text; // the search text after the key
        int selected;     // the selected row after the key
    } steps[] = {
        {'B', true, "B", 1},                             // "beta" comes first, in any letter case
        {'R', true, "BR", 2},                            // "Bravo"
        {'X', false, "BR", 2},                           // no item starts with "brx": nothing changes
        {VK_BACK, true, "B", 1}, {VK_BACK, true, "", 0}, // every item starts with the empty text: the first
        {VK_BACK, true, "", 0},                          // an empty text stays empty
        {'A', true, "A", 0},     {VK_ESCAPE, false, "", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(box.OnSearchKey(s.key), s.taken);
        EXPECT_EQ(box.GetSearchText(), s.text);
        EXPECT_EQ(box.GetFirstSelectedIndex(), s.selected);
    }
    EXPECT_FALSE(box.IsSearching());
    int selected = 0;
    for (int i = 0; i < box.GetItemCount(); ++i)
        selected += box.GetItem(i)->IsSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1) << "one item is selected at a time";
    // Letters beyond ASCII fold their case too.
    box.AddItem(std::make_unique<Row_item>(&box, 3, "\xC3\x89lan", nullptr));
    EXPECT_TRUE(box.FindItemByPrefix("\xC3\xA9la"));
    EXPECT_EQ(box.GetFirstSelectedIndex(), 3);
}

TEST_F(Container, ASearchTellsTheKernelAfterTheDelayAndAClickAtOnce) {
    ASSERT_TRUE(box.OnSearchKey('B'));
    EXPECT_EQ(shown(), nullptr) << "a typed search waits for the delay";
    fire_timer();
    EXPECT_EQ(shown(), activities->GetAt(1));

    const RECT third = box.GetItem(2)->GetRect();
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, third.top + 5));
    EXPECT_EQ(shown(), activities->GetAt(2)) << "a click tells at once";
    EXPECT_EQ(box.GetFirstSelectedIndex(), 2);
    EXPECT_EQ(box.GetSearchText(), "") << "a click ends the search";

    // Clicking beside every item changes nothing.
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 90));
    EXPECT_EQ(box.GetFirstSelectedIndex(), 2);
    EXPECT_EQ(box.HitTest(POINT{10, 90}), nullptr);
    EXPECT_EQ(box.HitTest(POINT{10, 25}), box.GetItem(1));
}

TEST_F(Container, SelectingTheSelectedItemAgainNotifiesOnlyWhenImmediate) {
    box.SelectItem(box.GetItem(0), true);
    box.notices.clear();
    box.SelectItem(box.GetItem(0), false);
    EXPECT_TRUE(box.notices.empty());
    box.SelectItem(box.GetItem(0), true);
    EXPECT_EQ(box.notices, std::vector<bool>{false});
    box.SelectItem(box.GetItem(1), false);
    EXPECT_EQ(box.notices, (std::vector<bool>{false, true}));
    EXPECT_FALSE(box.GetItem(0)->IsSelected());
    box.SelectItem(nullptr, true);
    EXPECT_EQ(box.GetFirstSelectedIndex(), 1);

    box.ClearSelection();
    EXPECT_EQ(box.GetFirstSelectedIndex(), -1);
    EXPECT_EQ(box.GetItem(3), nullptr);
    EXPECT_EQ(box.GetItem(-1), nullptr);
    EXPECT_EQ(box.FindItemIndex(nullptr), -1);
    // The selection server comes as a handle, with the data-entry kind as the answer.
    long server = 0;
    EXPECT_EQ(box.GetLongData(server, CContainerCtrl::selection_server_code), 2);
    EXPECT_EQ(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(server)),
              static_cast<CFitFace*>(&box.GetSelectionServer()));
    box.RemoveAllItems();
    EXPECT_EQ(box.GetItemCount(), 0);
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(Container, TheSelectionChosenWithTheFocusOnASheetBecomesTheFocusedItem) {
    const struct {
        const char* what;
        bool on_sheet;
        bool focused;
        bool becomes_focused_item;
    } cases[] = {
        {"on a sheet, with the focus", true, true, true},
        {"on a sheet, without the focus", true, false, false},
        {"not on a sheet", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        focus_activator.reset();
        box.ClearSelection();
        box.SetFlag(CFitDlgControl::flag_on_property_sheet, c.on_sheet);
        ::SetFocus(c.focused ? box.GetSafeHwnd() : host);
        box.SelectItem(box.GetItem(2), true);
        EXPECT_EQ(focus_activator.focused_object() == activities->GetAt(2), c.becomes_focused_item);
    }
    focus_activator.reset();
}

TEST_F(Container, TheFocusLogsTheSelectionInForDataEntryUntilTheWindowGoes) {
    CVQApp app;
    CUIServer& server = *app.GetUIServer();
    ::SetFocus(box.GetSafeHwnd());
    const CUIServer::SDataEntry* entry = server.GetCurrentDataEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, &box.GetSelectionServer());
    EXPECT_EQ(entry->kind, 2);
    box.DestroyWindow();
    EXPECT_TRUE(server.GetDataEntries().empty());
}

// A control of many places that builds its rows only when asked, each showing the place it was built at.
class Lazy_container : public CContainerCtrl {
protected:
    std::unique_ptr<CContainerItem> MakeItem(int index) override {
        return std::make_unique<Row_item>(this, index, "row " + std::to_string(index), nullptr);
    }
};

TEST_F(Container, BuiltItemsMoveWithTheirPlacesAsPlacesComeAndGo) {
    Lazy_container lazy;
    lazy.InsertEmptyItems(0, 10000);
    EXPECT_EQ(lazy.GetItemCount(), 10000);
    EXPECT_EQ(lazy.GetBuiltItemCount(), 0);
    CContainerItem* five = lazy.EnsureItem(5);
    CContainerItem* far = lazy.EnsureItem(9000);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(lazy.EnsureItem(5), five) << "built once";
    EXPECT_EQ(lazy.GetItemText(9000).str(), "row 9000");
    EXPECT_EQ(lazy.GetItem(6), nullptr) << "a place not built";
    EXPECT_EQ(lazy.EnsureItem(10000), nullptr) << "no place there";
    five->SetSelectedFlag(true);

    struct Step {
        const char* what;
        std::function<void()> change;
        int count, five_at, far_at, built;
    } steps[] = {
        {"places made before both", [&] { lazy.InsertEmptyItems(3, 2); }, 10002, 7, 9002, 2},
        {"places made between them", [&] { lazy.InsertEmptyItems(100, 10); }, 10012, 7, 9012, 2},
        {"places made at the end", [&] { lazy.InsertEmptyItems(20000, 5); }, 10017, 7, 9012, 2},
        {"empty places taken out before both", [&] { lazy.RemoveItemsAt(0, 3); }, 10014, 4, 9009, 2},
        {"the far one released", [&] { lazy.ReleaseItem(9009); }, 10014, 4, -1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(lazy.GetItemCount(), step.count);
        EXPECT_EQ(lazy.GetBuiltItemCount(), step.built);
        EXPECT_EQ(lazy.FindItemIndex(five), step.five_at);
        EXPECT_EQ(lazy.GetItem(step.five_at), five);
        EXPECT_EQ(lazy.GetFirstSelectedIndex(), step.five_at) << "the selection goes along";
        if (step.far_at >= 0)
            EXPECT_EQ(lazy.FindItemIndex(far), step.far_at);
        EXPECT_EQ(lazy.GetItem(step.five_at + 1), nullptr);
    }
    // Taking out the selected one's place deletes it: the place after it is empty.
    lazy.RemoveItemsAt(3, 2);
    EXPECT_EQ(lazy.GetItemCount(), 10012);
    EXPECT_EQ(lazy.GetBuiltItemCount(), 0);
    EXPECT_EQ(lazy.GetFirstSelectedIndex(), -1);
    EXPECT_EQ(lazy.EnsureItem(3)->GetText().str(), "row 3") << "built again at its new place";
    lazy.RemoveAllItems();
    EXPECT_EQ(lazy.GetItemCount(), 0);
    EXPECT_EQ(lazy.GetBuiltItemCount(), 0);
}

TEST_F(Container, ADraggedItemDrawsItselfAtTheOriginThroughTheDragInterface) {
    IVQDragNdrop& dnd = box;
    const win32::Memory_dc memory{nullptr};
    const win32::Bitmap bitmap{::CreateBitmap(200, 20, 1, 32, nullptr)};
    const win32::Selection selected{memory.get(), bitmap.get()};
    HDC dc = memory.get();
    ::PatBlt(dc, 0, 0, 200, 20, WHITENESS);
    const Row_item stranger(nullptr, 0, "Stranger", nullptr);
    dnd.DrawDragImage(CDC::FromHandle(dc), &stranger);
    EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(255, 255, 255)) << "an item of no control of this one draws nothing";
    dnd.DrawDragImage(CDC::FromHandle(dc), box.GetItem(2));
    EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(255, 0, 0)) << "the third row drawn at the top, as a drag image";
    EXPECT_EQ(dnd.get_drag_source_item(), box.GetEvaluatorItem());
    EXPECT_EQ(dnd.GetDropDocument(), box.GetDocument());
    Clipboard_destination_info place;
    EXPECT_EQ(dnd.find_paste_target(0, place), IVQDragNdrop::no_paste_place)
        << "no paste lands on the control";
    EXPECT_TRUE(dnd.put_on_drag_clipboard(Row_drag_contract{}).empty());
    POINT origin{};
    ::GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.y, 0) << "the origin is put back";
}

int committed_flags_sum = 0;
int committed_count = 0;
int count_pending_edit_commit(int flag) {
    committed_flags_sum += flag;
    ++committed_count;
    return flag;
}

TEST_F(Container, AClickFromElsewhereCommitsPendingEditsAndLosingTheFocusRemembersTheWindow) {
    set_pending_edits_committer(&count_pending_edit_commit);
    const struct {
        const char* what;
        bool focused_before;
        int commits;
    } cases[] = {
        {"the focus was elsewhere", false, 1},
        {"the focus was here already", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::SetFocus(c.focused_before ? box.GetSafeHwnd() : host);
        committed_count = committed_flags_sum = 0;
        box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
        EXPECT_EQ(committed_count, c.commits);
        EXPECT_EQ(committed_flags_sum, c.commits * CContainerCtrl::commit_on_click);
        EXPECT_EQ(::GetFocus(), box.GetSafeHwnd());
    }
    set_pending_edits_committer(nullptr);

    QartaMainViewFocusState::Remember(nullptr);
    ::SetFocus(host);
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), box.GetSafeHwnd());
}

class Container_menu : public Container {
public:
    void SetUp() override {
        Container::SetUp();
        box.SetDocument(&document);
    }
    void TearDown() override {
        box.SetDocument(nullptr);
        menu_manager.SetMenuEntries({});
        menu_manager.create_menus();
        Container::TearDown();
    }
    // Right-clicks the control's point with the menu's first command chosen from the keyboard.
    void choose_first_command_at(POINT client) {
        for (UINT key : {VK_DOWN, VK_RETURN}) {
            win32::inject_key(key, true);
            win32::inject_key(key, false);
        }
        POINT screen = client;
        ::ClientToScreen(box.GetSafeHwnd(), &screen);
        box.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box.GetSafeHwnd()),
                        MAKELPARAM(screen.x, screen.y));
        win32::pump_messages();
    }
    Row_item& row(int i) { return *static_cast<Row_item*>(box.GetItem(i)); }

    CVQSuperDoc document;
};

TEST_F(Container_menu, TheItemUnderTheCursorFillsTheMenuAndGetsItsCommandOrElseTheControlDoes) {
    menu_manager.setContextNo(5);
    menu_manager.setMenuLockStatus(3);
    choose_first_command_at(POINT{10, 25});
    EXPECT_EQ(row(1).commands, std::vector<long>{601});
    EXPECT_TRUE(row(0).commands.empty());
    EXPECT_TRUE(box.commands.empty());
    EXPECT_EQ(menu_manager.getContextNo(), 0) << "the menu manager forgot the last menu's context";
    EXPECT_EQ(menu_manager.getMenuLockStatus(), 0);

    choose_first_command_at(POINT{10, 90});
    EXPECT_EQ(box.commands, std::vector<long>{700}) << "outside every item the control itself answers";

    // An item that goes while its menu is up gets nothing afterwards.
    box.drop_items_on_menu = true;
    choose_first_command_at(POINT{10, 5});
    EXPECT_EQ(box.GetItemCount(), 0);
    EXPECT_EQ(box.commands, std::vector<long>{700});
}

TEST_F(Container_menu, ACommandOfTheProgramsMenusRunsThereAndNotInTheItem) {
    Menu_entry entry;
    entry.caption = "Plan";
    entry.hint = "Plans the project";
    menu_manager.SetMenuEntries({entry});
    ASSERT_EQ(menu_manager.create_menus(), 1);
    const UINT base = std::exchange(Row_item::menu_base, 1u); // the first row offers command 1
    choose_first_command_at(POINT{10, 5});
    Row_item::menu_base = base;
    EXPECT_TRUE(row(0).commands.empty()) << "the menu manager ran command 1";

    // Pointing at a command shows its hint; a menu closing clears the status line.
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "Plan");
    box.SendMessage(WM_MENUSELECT, MAKEWPARAM(1, 0), reinterpret_cast<LPARAM>(popup));
    EXPECT_EQ(menu_manager.GetSelectedId(), 1u);
    box.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(menu_manager.GetSelectedId(), 1u) << "a closed menu changes nothing";
    ::DestroyMenu(popup);
}

TEST_F(Container_menu, WithoutADocumentNoMenuIsShown) {
    box.SetDocument(nullptr);
    box.OnSearchKey('B');
    choose_first_command_at(POINT{10, 25});
    EXPECT_TRUE(row(1).commands.empty());
    EXPECT_EQ(box.GetSearchText(), "") << "the menu key still ends the search";
    win32::pump_messages(); // the keys no menu read
}

} // namespace
