// The data-bound edit box: which statement typed text runs, that the text reaches it only as UserInput,
// when a commit runs at all, Escape, and password boxes.
#include "controls/CVQEditBoxCtrl.h"

#include "vqframe/CFocusState.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/ctl_common.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(UserInputStatement, ChoiceFollowsTheActionCodeAndTheDefaults) {
    struct Case {
        const char* name;
        const char* action;
        const char* default_action;
        const char* data;
        const char* statement;
    } const cases[] = {
        {"a call taking the input runs as written", "self.Rename(UserInput)", "", "self.Name",
         "self.Rename(UserInput)"},
        {"the input in lower case counts", "self.Rename(userinput)", "", "self.Name",
         "self.Rename(userinput)"},
        {"a target gets the input", "self.Name", "", "self.Note", "self.Name = UserInput"},
        {"the word inside a string does not count", "self.Note", "", "", "self.Note = UserInput"},
        {"the word in a comment does not count", "self.Note ' UserInput", "", "",
         "self.Note ' UserInput = UserInput"},
        {"a prefix of the word does not count", "self.UserInputs", "", "", "self.UserInputs = UserInput"},
        {"no action: the default as written", "", "self.Touch()", "self.Name", "self.Touch()"},
        {"nothing else: the data expression", "", "", "self.Name", "self.Name = UserInput"},
    };
    for (const Case& c : cases) {
        const bool uses = CFitDlgControl::MentionsUserInput(c.action);
        EXPECT_EQ(choose_user_input_statement(c.action, uses, c.default_action, c.data), c.statement)
            << c.name;
    }
    EXPECT_FALSE(CFitDlgControl::MentionsUserInput("self.Note = \"UserInput\""));
    EXPECT_TRUE(CFitDlgControl::MentionsUserInput("if UserInput <> \"\" then self.Name = USERINPUT"));
}

// A data server that guards its item: while `refuse` is set it answers that the text may not change.
class Guarding_server : public CFitServer {
public:
    int CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) override {
        if (code != CVQEditBoxCtrl::call_may_change)
            return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
        ++asked;
        *out = refuse ? this : nullptr;
        return 1;
    }
    bool refuse = false;
    int asked = 0;
};

TEST(EditBoxKeys, OnlyKeysThatChangeTheTextAskTheData) {
    struct Case {
        UINT vk;
        bool ctrl, shift, asks;
    } const cases[] = {
        {'A', false, false, true},         {VK_BACK, false, false, true},    {VK_DELETE, false, false, true},
        {'V', true, false, true},          {VK_INSERT, true, false, true},   {VK_F5, false, false, true},
        {VK_TAB, false, false, false},     {VK_RETURN, false, false, false}, {VK_SHIFT, false, true, false},
        {VK_CAPITAL, false, false, false}, {VK_PRIOR, false, false, false},  {VK_HOME, false, false, false},
        {VK_LEFT, false, true, false},     {VK_DOWN, false, false, false},   {'C', true, false, false},
        {'C', false, false, true},         {VK_INSERT, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVQEditBoxCtrl::IsTypingKey(c.vk, c.ctrl, c.shift), c.asks)
            << "key " << c.vk << (c.ctrl ? " with Ctrl" : "") << (c.shift ? " with Shift" : "");
}

class EditBoxTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        item = new_activity("Alpha", 3);
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 150, 200, 172}, &host, 9));
    }
    void TearDown() override {
        for (auto& b : boxes)
            b.reset();
        other.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    CVQEditBoxCtrl& make_box(int height = 22, CFitServer* data = nullptr) {
        auto& b = boxes[used++];
        b = std::make_unique<CVQEditBoxCtrl>();
        b->link(data != nullptr ? data : &server, 0, 0);
        b->SetDataExpression("self.Name");
        EXPECT_TRUE(b->CreateEditWindow(0, RECT{10, 10, 200, 10 + height}, &host, 100 + used));
        return *b;
    }
    // Clicks into the box, selects all and types.
    static void type_into(CVQEditBoxCtrl& box, const char* text) {
        if (!box.IsEditing())
            box.RequestEdit();
        ASSERT_NE(box.GetInPlaceEdit(), nullptr);
        box.GetInPlaceEdit()->SetSel(0, -1);
        win32::inject_text(text);
        win32::pump_messages();
    }
    void leave() {
        other.SetFocus();
        win32::pump_messages();
    }
    std::string item_name() const { return item->get_property_str(thread, name).c_str(); }

    static void key(UINT vk) {
        win32::inject_key(vk, true);
        win32::inject_key(vk, false);
        win32::pump_messages();
    }
    static std::string edit_text(CVQEditBoxCtrl& box) {
        char shown[64]{};
        ::GetWindowTextA(box.GetInPlaceEdit()->m_hWnd, shown, sizeof shown);
        return shown;
    }

    qItem* item = nullptr;
    CFitServer server;
    CWnd host;
    CEdit other;
    std::unique_ptr<CVQEditBoxCtrl> boxes[3];
    int used = 0;
};

TEST_F(EditBoxTest, SourceAndDestinationDataAreTheDataExpressionAndTheActionCode) {
    CVQEditBoxCtrl& box = make_box();
    EXPECT_STREQ(box.GetSourceData().c_str(), "self.Name");
    EXPECT_STREQ(box.GetDestData().c_str(), "") << "no action code given";
    box.SetActionCode("self.Name = UserInput + \"!\"");
    const CFitDlgControl& control = box;
    EXPECT_STREQ(control.GetDestData().c_str(), "self.Name = UserInput + \"!\"");
    box.SetDataExpression("");
    EXPECT_STREQ(control.GetSourceData().c_str(), "");
}

TEST_F(EditBoxTest, TypedTextReachesTheDataAsUserInputOnly) {
    CVQEditBoxCtrl& box = make_box();
    EXPECT_EQ(box.GetShownText(), "Alpha");
    // Quotes and script in the text stay text: nothing of it is run.
    const char* sly = "x\" + system.Crash() + \"";
    type_into(box, sly);
    leave();
    EXPECT_FALSE(box.IsEditing());
    EXPECT_EQ(item_name(), sly);
}

// The in-place edit losing the focus to another window records its box as the window that lost it.
TEST_F(EditBoxTest, TheInPlaceEditLeftForAnotherWindowRecordsItsBox) {
    CVQEditBoxCtrl& box = make_box();
    remember_focus_window(nullptr);
    box.RequestEdit();
    ASSERT_NE(box.GetInPlaceEdit(), nullptr);
    win32::pump_messages();
    const HWND edit = box.GetInPlaceEdit()->GetSafeHwnd();
    leave();
    EXPECT_EQ(get_remembered_focus_window(), box.GetSafeHwnd());
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), edit) << "the main view's focus state keeps the edit";
    remember_focus_window(nullptr);
}

TEST_F(EditBoxTest, OnlyAChangedTextRunsTheStatement) {
    CVQEditBoxCtrl& box = make_box();
    box.SetDefaultAction("self.Duration = self.Duration + 1");
    box.RequestEdit();
    leave();
    EXPECT_EQ(item->get_property_i32(thread, duration), 3) << "an unchanged text ran the statement";
    type_into(box, "Beta");
    leave();
    EXPECT_EQ(item->get_property_i32(thread, duration), 4);
    EXPECT_EQ(item_name(), "Alpha") << "the default action runs instead of the data expression";
}

TEST_F(EditBoxTest, TextTypedAfterEscapeIsApplied) {
    CVQEditBoxCtrl& box = make_box();
    type_into(box, "Beta");
    win32::inject_key(VK_ESCAPE, true);
    win32::inject_key(VK_ESCAPE, false);
    win32::pump_messages();
    // The data value is back in the edit, which stays open.
    ASSERT_TRUE(box.IsEditing());
    char shown[32]{};
    ::GetWindowTextA(box.GetInPlaceEdit()->m_hWnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "Alpha");
    type_into(box, "Gamma");
    leave();
    EXPECT_EQ(item_name(), "Gamma");
}

TEST_F(EditBoxTest, EscapeInATallBoxEndsTheEditUnapplied) {
    CVQEditBoxCtrl& box = make_box(60);
    type_into(box, "Beta");
    win32::inject_key(VK_ESCAPE, true);
    win32::inject_key(VK_ESCAPE, false);
    win32::pump_messages();
    EXPECT_FALSE(box.IsEditing());
    leave();
    EXPECT_EQ(item_name(), "Alpha");
}

TEST_F(EditBoxTest, PasswordBoxNeverShowsItsText) {
    item->set_property(thread, name, variant("sesamo"));
    thread->commit_transaction();
    CVQEditBoxCtrl& box = make_box();
    box.SetPasswordEdit(true);
    EXPECT_EQ(box.GetPaintedText(), "******");
    box.RequestEdit();
    ASSERT_NE(box.GetInPlaceEdit(), nullptr);
    EXPECT_NE(box.GetInPlaceEdit()->GetStyle() & ES_PASSWORD, 0u);
    // Copying from the open edit leaves the clipboard as it was.
    win32::detail::clipboard_set_text("before");
    box.GetInPlaceEdit()->SetSel(0, -1);
    ::SendMessageA(box.GetInPlaceEdit()->m_hWnd, WM_COPY, 0, 0);
    ::SendMessageA(box.GetInPlaceEdit()->m_hWnd, WM_CUT, 0, 0);
    EXPECT_EQ(win32::detail::clipboard_text(), "before");
    type_into(box, "apriti");
    leave();
    EXPECT_EQ(item_name(), "apriti");
    EXPECT_EQ(box.GetPaintedText(), "******");
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("password_box.png");
    EXPECT_TRUE(win32::save_window_png(box.m_hWnd, path.c_str()));
}

TEST_F(EditBoxTest, StateDisablesOrHidesTheBox) {
    CVQEditBoxCtrl& box = make_box();
    box.SetStateExpression("self.Duration - 3");
    struct Case {
        const char* name;
        long duration;
        int state;
        bool visible, tab_stop, read_only;
    } const cases[] = {
        {"normal", 3, CFitDlgControl::state_normal, true, true, false},
        {"disabled: shown, skipped by Tab, read-only", 4, CFitDlgControl::state_disabled, true, false, true},
        {"hidden", 5, CFitDlgControl::state_hidden, false, true, false},
        {"normal again", 3, CFitDlgControl::state_normal, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item->set_property(thread, duration, variant(c.duration));
        thread->commit_transaction();
        // As the state sensor asks: evaluated afresh.
        box.UpdateState(true);
        EXPECT_EQ(box.GetControlState(), c.state);
        EXPECT_EQ(box.IsWindowVisible() != FALSE, c.visible);
        EXPECT_EQ((box.GetStyle() & WS_TABSTOP) != 0, c.tab_stop);
        // Disabled, the box still opens, read-only: its text can be copied.
        EXPECT_TRUE(box.IsWindowEnabled());
        if (!c.visible) {
            EXPECT_EQ(box.GetDisplayText(), "");
            continue;
        }
        ASSERT_TRUE(box.RequestEdit());
        EXPECT_EQ((box.GetInPlaceEdit()->GetStyle() & ES_READONLY) != 0, c.read_only);
        leave();
    }
}

TEST_F(EditBoxTest, OneInPlaceEditProgramWideHandsOverItsTextWhenFlushed) {
    CVQEditBoxCtrl& first = make_box();
    CVQEditBoxCtrl& second = make_box();
    second.SetDataExpression("self.Duration");
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), nullptr);
    CVQEdtTextObject::FlushActiveEdit(); // nothing open: nothing happens
    EXPECT_EQ(item_name(), "Alpha");

    type_into(first, "Beta");
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), &first);
    // Opening another box's edit commits the first one's typed text.
    second.RequestEdit();
    EXPECT_FALSE(first.IsEditing());
    EXPECT_EQ(item_name(), "Beta");
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), &second);

    // A save or refresh flushes the open edit while it still has the focus.
    type_into(second, "9");
    CVQEdtTextObject::FlushActiveEdit();
    EXPECT_FALSE(second.IsEditing());
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), nullptr);
    EXPECT_EQ(item->get_property_i32(thread, duration), 9);

    // A box destroyed while editing leaves no edit behind to flush.
    first.RequestEdit();
    boxes[0].reset();
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), nullptr);
    CVQEdtTextObject::FlushActiveEdit();
}

// Each box shows and edits through a text object of its own: the object holds the shown text and the
// box's rectangle, and owns the in-place edit laid over the box while it edits.
TEST_F(EditBoxTest, EachBoxEditsThroughItsOwnTextObject) {
    CVQEditBoxCtrl& first = make_box();
    CVQEditBoxCtrl& second = make_box(44);
    CVQEdtTextObject& text = first.GetTextObject();
    EXPECT_NE(&text, &second.GetTextObject());
    EXPECT_EQ(text.GetOwner(), &first);
    EXPECT_EQ(text.GetText(), "Alpha");
    EXPECT_TRUE(text.IsEditable());
    RECT client{};
    ::GetClientRect(first.GetSafeHwnd(), &client);
    EXPECT_TRUE(::EqualRect(&text.GetRect(), &client));
    EXPECT_FALSE(text.IsMultiLine());
    EXPECT_TRUE(second.GetTextObject().IsMultiLine()) << "two lines high";
    EXPECT_TRUE(text.WasEditCancelled()) << "no edit open";

    first.RequestEdit();
    ASSERT_NE(text.GetEditWindow(), nullptr);
    EXPECT_EQ(text.GetEditWindow(), first.GetInPlaceEdit());
    EXPECT_EQ(::GetParent(text.GetEditWindow()->GetSafeHwnd()), first.GetSafeHwnd());
    EXPECT_FALSE(text.WasEditCancelled());
    EXPECT_EQ(second.GetTextObject().GetEditWindow(), nullptr);
    // A value shown while the box edits goes into the open edit as well.
    text.SetText("Gamma");
    EXPECT_EQ(edit_text(first), "Gamma");

    // Opening the other box's edit ends this one's: the object takes what was typed.
    type_into(first, "Delta");
    second.RequestEdit();
    EXPECT_EQ(text.GetEditWindow(), nullptr);
    EXPECT_EQ(text.GetText(), "Delta");
    EXPECT_EQ(item_name(), "Delta");
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), &second);
    // A text object that is not editable opens no edit.
    second.CommitIfEditing();
    second.GetTextObject().SetEditable(false);
    EXPECT_FALSE(second.RequestEdit());
    EXPECT_FALSE(second.IsEditing());
    EXPECT_EQ(CVQEdtTextObject::GetActiveEdit(), nullptr);
}

// The data server is asked before the first change of an edit: a refusal swallows every typing key and
// leaves the data alone; a leave is asked once and holds until the edit ends.
TEST_F(EditBoxTest, TheDataIsAskedBeforeTheFirstChange) {
    Guarding_server guard;
    guard.SetServerItem(item);
    CVQEditBoxCtrl& box = make_box(22, &guard);
    guard.refuse = true;
    ASSERT_TRUE(box.RequestEdit());
    win32::pump_messages();
    key(VK_LEFT);
    key(VK_HOME);
    EXPECT_EQ(guard.asked, 0) << "moving the caret asks nothing";
    win32::inject_text("xy");
    key(VK_DELETE);
    win32::pump_messages();
    EXPECT_EQ(guard.asked, 3) << "each refused key asks again";
    EXPECT_EQ(edit_text(box), "Alpha") << "a refused key changed the text";
    leave();
    EXPECT_EQ(item_name(), "Alpha");

    guard.refuse = false;
    guard.asked = 0;
    box.RequestEdit();
    win32::pump_messages();
    box.GetInPlaceEdit()->SetSel(0, -1);
    win32::inject_text("Beta");
    win32::pump_messages();
    EXPECT_EQ(guard.asked, 1) << "a leave holds for the rest of the edit";
    EXPECT_TRUE(box.IsChangeAllowed());
    leave();
    EXPECT_FALSE(box.IsChangeAllowed()) << "the leave ends with the edit";
    EXPECT_EQ(item_name(), "Beta");

    // A disabled box is read-only: it asks nobody.
    box.SetStateExpression("1");
    box.UpdateState(true);
    guard.asked = 0;
    box.RequestEdit();
    win32::inject_text("z");
    win32::pump_messages();
    EXPECT_EQ(guard.asked, 0);
    leave();
    EXPECT_EQ(item_name(), "Beta");
    boxes[0].reset();
    guard.SetServerItem(nullptr);
}

// The kernel's focus request (0x2000, bit 0 aside) with an argument gives the box the focus, and so opens
// its edit; without an argument it is no request of the box's.
TEST_F(EditBoxTest, TheFocusRequestOpensTheEdit) {
    CVQEditBoxCtrl& box = make_box();
    leave();
    EXPECT_EQ(box.Run(CVQEditBoxCtrl::run_take_focus, 0, nullptr, 0), 0);
    EXPECT_FALSE(box.IsEditing());
    EXPECT_EQ(box.Run(CVQEditBoxCtrl::run_take_focus | 1, 1, nullptr, 0), 1);
    win32::pump_messages();
    EXPECT_TRUE(box.IsEditing());
    ASSERT_NE(box.GetInPlaceEdit(), nullptr);
    EXPECT_EQ(::GetFocus(), box.GetInPlaceEdit()->GetSafeHwnd());
    leave();
}

// Alignment bits only add up; the painted text moves to the right edge or the middle.
TEST_F(EditBoxTest, AlignmentPlacesThePaintedText) {
    CVQEditBoxCtrl& box = make_box();
    box.SetTextAlignment(0xFF);
    EXPECT_EQ(box.GetTextAlignment(), CVQEditBoxCtrl::align_right | CVQEditBoxCtrl::align_centre);
    box.SetTextAlignment(0);
    EXPECT_EQ(box.GetTextAlignment(), CVQEditBoxCtrl::align_right | CVQEditBoxCtrl::align_centre);
    leave();
    auto ink_columns = [](CVQEditBoxCtrl& b) {
        b.Invalidate(TRUE);
        b.UpdateWindow();
        RECT client{};
        ::GetClientRect(b.m_hWnd, &client);
        HDC dc = ::GetDC(b.m_hWnd);
        int first = -1, last = -1;
        const COLORREF paper = ::GetPixel(dc, client.right / 2, 1);
        for (int x = 3; x < client.right - 3; ++x)
            for (int y = 3; y < client.bottom - 3; ++y)
                if (::GetPixel(dc, x, y) != paper) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        ::ReleaseDC(b.m_hWnd, dc);
        return std::pair<int, int>{first, last};
    };
    CVQEditBoxCtrl& left = make_box();
    leave();
    const auto [l0, l1] = ink_columns(left);
    const auto [r0, r1] = ink_columns(box);
    ASSERT_GE(l0, 0);
    ASSERT_GE(r0, 0);
    EXPECT_LT(l0, 10) << "a plain box paints at its left margin";
    EXPECT_GT(r1, 190 - 12) << "a right-aligned box paints at its right margin";
    // The same text, give or take a pixel of smoothing at another place.
    EXPECT_NEAR(r1 - r0, l1 - l0, 1);
}

} // namespace
