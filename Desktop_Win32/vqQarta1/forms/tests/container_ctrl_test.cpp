// The item container: selecting alone, the selection shown to the kernel at once on a click and after
// the delay on a typed search, a search that takes only keys that match, and hit testing.
#include "forms_fixture.h"

#include "forms/CContainerCtrl.h"

#include "controls/control_window.h"

namespace {

using namespace formstest;

class Row_item : public CContainerItem {
public:
    Row_item(CContainerCtrl* owner, int row, std::string text, qItem* item)
        : CContainerItem(owner), m_row(row), m_text(std::move(text)) {
        SetServerItem(item);
    }
    RECT GetRect() const override { return RECT{0, m_row * 20, 200, m_row * 20 + 20}; }
    void Draw(CDC*, bool) override {}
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
        const char* text;   // the search text after the key
        int selected;       // the selected row after the key
    } steps[] = {
        {'B', true, "B", 1},     // "beta" comes first, in any letter case
        {'R', true, "BR", 2},    // "Bravo"
        {'X', false, "BR", 2},   // no item starts with "brx": nothing changes
        {VK_BACK, true, "B", 1},
        {VK_BACK, true, "", 0},  // every item starts with the empty text: the first
        {VK_BACK, true, "", 0},  // an empty text stays empty
        {'A', true, "A", 0},
        {VK_ESCAPE, false, "", 0},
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

} // namespace
