// The item container: selecting alone, the selection shown to the kernel at once on a click and after
// the delay on a typed search, a search that takes only keys that match, and hit testing.
#include "forms_fixture.h"

#include "forms/CContainerCtrl.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/focus/uiFocus_activator.h"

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
        HBRUSH brush = ::CreateSolidBrush(asDragImage ? RGB(255, 0, 0) : RGB(0, 255, 0));
        ::FillRect(dc->GetSafeHdc(), &r, brush);
        ::DeleteObject(brush);
    }
    vq_string GetText() const override { return vq_string(m_text.c_str()); }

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
    std::vector<bool> notices; // delayed or not, in order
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
    long kind = 0;
    EXPECT_EQ(box.GetLongData(kind, CContainerCtrl::selection_server_code), 1);
    EXPECT_EQ(kind, 2);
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

TEST_F(Container, ADraggedItemDrawsItselfAtTheOrigin) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateBitmap(200, 20, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    box.DrawDragImage(CDC::FromHandle(dc), box.GetItem(2));
    EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(255, 0, 0)) << "the third row drawn at the top, as a drag image";
    POINT origin{};
    ::GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.y, 0) << "the origin is put back";
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

} // namespace
