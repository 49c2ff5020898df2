// The context toolbar: which operations get a place (icons, offers, hidden headers), where the buttons
// and separators go in rows, the toolbar over an activity's operations running one on a click, and the
// toolbar the explorer shows under its info bar while desktops are on, and buttons that show their
// icon's picture or are as wide as their caption.
#include "forms_fixture.h"

#include <cstring>
#include <functional>

#include "forms/CContainerCtrl.h"
#include "forms/CContextToolbarWnd.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/CFormsExplorer.h"
#include "forms/CInfoBarButton.h"
#include "forms/CToolsGroup.h"

#include "controls/Date_combo_ctrl.h"
#include "controls/control_window.h"
#include "document/uiFocus_activator.h"
#include "figura/CursorItem.h"
#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/operations/UOKernel.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/pictures.h"
#include "win32/win32_controls.h"

namespace {

using namespace formstest;

User_operation_info op(long kind, int level, long icon = 0, long state = 0) {
    User_operation_info info;
    info.Kind = kind;
    info.level = static_cast<std::int16_t>(level);
    info.IconKey = icon;
    info.StateExpression = state != 0 ? std::to_string(state) : "";
    return info;
}

TEST(Context_toolbar_layout, ButtonsFlowInRowsAndSeparatorsNeverLeadOrTrail) {
    // Entries: -1 a separator, else a button's state (2 hidden).
    const auto l = context_toolbar::layout({-1, 0, -1, -1, 0, 2, 0, -1}, 100);
    const std::vector<std::pair<int, int>> want = {{-1, -1}, {0, 0},  {-1, -1}, {-1, -1},
                                                   {31, 0},  {-1, -1}, {56, 0}, {-1, -1}};
    ASSERT_EQ(l.positions.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(l.positions[i].x, want[i].first) << i;
        EXPECT_EQ(l.positions[i].y, want[i].second) << i;
    }
    ASSERT_EQ(l.separators.size(), 1u) << "one between the buttons; none first or last";
    EXPECT_EQ(l.separators[0].left, 24);
    EXPECT_EQ(l.separators[0].right, 26);

    // Narrower than a button: each button on its own row.
    const auto narrow = context_toolbar::layout({0, 0, 0}, 10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(narrow.positions[static_cast<std::size_t>(i)].x, 0);
        EXPECT_EQ(narrow.positions[static_cast<std::size_t>(i)].y, 25 * i);
    }
    // A row that is full wraps: three buttons fit in 72 pixels, the fourth starts the next row.
    const auto rows = context_toolbar::layout({0, 0, 0, 0}, 72);
    EXPECT_EQ(rows.positions[2].x, 50);
    EXPECT_EQ(rows.positions[3].x, 0);
    EXPECT_EQ(rows.positions[3].y, 25);

    // Buttons of their own widths: a wide one wraps when it does not fit the rest of the row.
    const auto wide = context_toolbar::layout({0, -1, 0, 0}, 120, {60, 0, 30, 40});
    EXPECT_EQ(wide.positions[2].x, 60 + 6 + 3);
    EXPECT_EQ(wide.positions[3].x, 0);
    EXPECT_EQ(wide.positions[3].y, 25);
    EXPECT_EQ(wide.separators[0].left, 62);
}

class Context_toolbar : public Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
                {"ops.qvrs", "item UserOperation 1\n  OwnerType = \"Activity\"\n  OrderNo = 1\n  Id = 10\n"
                             "  KindKey = 0\n  Caption = \"Progress\"\nend\n"
                             "item UserOperation 2\n  OwnerType = \"Activity\"\n  OrderNo = 2\n  Level = 1\n"
                             "  Id = 11\n  KindKey = 1\n  IconKey = 5\n  Caption = \"Rename\"\n"
                             "  Expression = \"self.Name = self.Code\"\nend\n"
                             "item UserOperation 3\n  OwnerType = \"Activity\"\n  OrderNo = 3\n  Level = 1\n"
                             "  Id = 12\n  KindKey = 1\n  Caption = \"No icon\"\nend\n"
                             "item UserOperation 4\n  OwnerType = \"Activity\"\n  OrderNo = 4\n  Id = 13\n"
                             "  KindKey = 0\n  Caption = \"Look\"\nend\n"
                             "item UserOperation 5\n  OwnerType = \"Activity\"\n  OrderNo = 5\n  Level = 1\n"
                             "  Id = 14\n  KindKey = 1\n  IconKey = 6\n  Caption = \"Complete\"\n"
                             "  PreCondition = \"self.Progress < 100\"\n"
                             "  Expression = \"self.Progress = 100\"\nend\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        UOKernel::instance().InvalidateMenus();
        // The toolbar offers the operations of the focused item: each test says which that is.
        focus_activator.reset();
        make_host_wnd(300, 100);
    }
    void TearDown() override {
        focus_activator.reset();
        UOKernel::instance().InvalidateMenus();
        Planning_forms::TearDown();
    }
    // Focuses `item`, has `shown` serve it, and links to it a toolbar `width` wide made on the host;
    // false when the toolbar could not be made.
    [[nodiscard]] bool open_linked(CContextToolbarWnd& bar, CFitServer& shown, qItem* item, int width = 200) {
        shown.SetServerItem(item);
        focus_activator.focus_object(item);
        if (!bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, 30}, CWnd::FromHandle(host), 4))
            return false;
        bar.link(&shown, 0, 0);
        return true;
    }
};

TEST_F(Context_toolbar, AGroupGivesButtonsToOperationsWithIconsAndHiddenHeadersHideWhatTheyHead) {
    const long group = User_operation_info::kind_group, section = User_operation_info::kind_submenu;
    const struct {
        const char* what;
        std::vector<User_operation_info> ops;
        std::vector<int> placed; // the record's index, -1 a separator
    } cases[] = {
        {"no icon, no place", {op(1, 0), op(1, 0, 4)}, {1}},
        {"a header between buttons", {op(1, 0, 4), op(group, 0), op(1, 0, 4)}, {0, -1, 2}},
        {"two headers, two separators (the layout shows one)",
         {op(1, 0, 4), op(group, 0), op(group, 0), op(1, 0, 4)},
         {0, -1, -1, 3}},
        {"a header last gives none", {op(1, 0, 4), op(group, 0)}, {0}},
        {"a hidden group header hides one record", {op(group, 0, 0, 2), op(1, 1, 4), op(1, 1, 4)}, {-1, 2}},
        {"a hidden section at level 0 hides its members and the next at level 0",
         {op(section, 0, 0, 2), op(1, 1, 4), op(1, 2, 4), op(1, 0, 4), op(1, 0, 4)},
         {-1, 4}},
        {"a hidden section deeper hides one record",
         {op(section, 1, 0, 2), op(1, 2, 4), op(1, 2, 4)},
         {-1, 2}},
        {"an operation not offered takes no place", {op(1, 0, 4, 1), op(1, 0, 4)}, {1}},
    };
    CContextToolbarWnd bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 30}, CWnd::FromHandle(host), 4));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dynamic_array<User_operation_info> list;
        Operation_id_to_item map;
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            User_operation_info record = c.ops[i];
            record.Id = 100 + static_cast<long>(i);
            list.insert_at(record);
            map.insert(record.Id, activities->GetAt(0));
        }
        CToolsGroup tools(nullptr, nullptr, &bar);
        tools.BuildFromUserOperations(list, map, nullptr);
        std::vector<int> placed;
        placed.reserve(static_cast<std::size_t>(tools.GetEntryCount()));
        for (int i = 0; i < tools.GetEntryCount(); ++i)
            placed.push_back(tools.GetEntry(i) == nullptr
                                 ? -1
                                 : static_cast<int>(tools.GetEntry(i)->GetOperationId() - 100));
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(tools.GetSize().cx, 25 * tools.GetEntryCount());
        EXPECT_EQ(tools.GetSize().cy, 22);
        bar.Clear();
    }
    // A header whose id the map does not know reads no state: it hides nothing.
    dynamic_array<User_operation_info> list;
    Operation_id_to_item map;
    User_operation_info header = op(group, 0, 0, 2), member = op(1, 1, 4);
    header.Id = 1;
    member.Id = 2;
    list.insert_at(header);
    list.insert_at(member);
    map.insert(2, activities->GetAt(0));
    CToolsGroup tools(nullptr, nullptr, &bar);
    tools.BuildFromUserOperations(list, map, nullptr);
    ASSERT_EQ(tools.GetEntryCount(), 2);
    EXPECT_EQ(tools.GetEntry(0), nullptr);
    ASSERT_NE(tools.GetEntry(1), nullptr);
    ASSERT_EQ(bar.GetSubGroupCount(), 1);
    EXPECT_EQ(bar.GetSubGroup(0)->GetState(), 0);
    bar.Clear();
}

TEST_F(Context_toolbar, ACaptionIsEvaluatedOnWhatTheOperationActsOn) {
    Multicontext_evaluator one(activities->GetAt(0));
    Multicontext_evaluator two(activities->GetAt(0));
    two.bind_item(activities->GetAt(1), true);
    const struct {
        const char* what;
        const char* caption;
        const Multicontext_evaluator* on;
        std::string shown;
    } cases[] = {
        {"an expression on the item", "self.Name", &one, "Clearing"},
        {"a caption that is no expression stands", "Segna come completata", &one, "Segna come completata"},
        {"items that agree", "\"Rinomina\"", &two, "Rinomina"},
        {"items that differ show nothing", "self.Name", &two, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(context_toolbar::evaluate_caption(c.caption, c.on), c.shown) << c.what;
    EXPECT_EQ(context_toolbar::quoted("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST_F(Context_toolbar, ButtonsAndHeadersAreBoundByTheirSensorClasses) {
    EXPECT_EQ(CToolsGroup::sensor_class().get_name(), "CToolsGroup");
    EXPECT_EQ(CSubGroup::sensor_class().get_name(), "CSubGroup");
    EXPECT_EQ(CToolsGroup::sensor_class().get_parent(), nullptr);
    EXPECT_EQ(CSubGroup::sensor_class().id_to_index(CSubGroup::sensor_state), 0);
    CContextToolbarWnd bar;
    CToolsGroup tools(nullptr, nullptr, &bar);
    EXPECT_EQ(tools.SensorGetExpression(CToolsGroup::sensor_type_operations), "self.TypeOperations");
    WNDCLASSA registered{};
    EXPECT_TRUE(::GetClassInfoA(nullptr, CContextToolbarWnd::window_class, &registered))
        << "registered as the program starts";
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS));
}

TEST_F(Context_toolbar, AButtonThatBecomesHiddenKeepsItsPlaceAndTheOthersCloseTheGap) {
    qItem* clearing = activities->GetAt(0);
    focus_activator.focus_object(clearing);
    CContextToolbarWnd bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 30}, CWnd::FromHandle(host), 4));
    bar.Rebuild(false, false);
    ASSERT_EQ(bar.GetButtonCount(), 4);
    const auto left_of = [&bar](int i) {
        RECT r{};
        ::GetWindowRect(bar.GetButton(i)->GetSafeHwnd(), &r);
        POINT at{r.left, r.top};
        ::ScreenToClient(bar.GetSafeHwnd(), &at);
        return at.x;
    };
    const LONG rename = left_of(1), complete = left_of(3);
    ASSERT_GT(complete, rename);
    bar.GetButton(1)->SetStateExpression("2");
    bar.GetButton(1)->UpdateState(true);
    EXPECT_FALSE(::IsWindowVisible(bar.GetButton(1)->GetSafeHwnd()));
    bar.RecalcLayout();
    EXPECT_EQ(left_of(1), rename) << "the hidden button stays where it was";
    EXPECT_EQ(left_of(3), 0) << "the next button takes the row's start";
    EXPECT_TRUE(bar.GetSeparators().empty()) << "no separator before any button";
    bar.Clear();
    EXPECT_FALSE(bar.HasVisibleButtons());
}

TEST_F(Context_toolbar, TheArrayBuilderComposesItsScriptsWithTheItemsTextAsALiteral) {
    qItem* clearing = activities->GetAt(0);
    clearing->SetProperty(thread, "Name", variant("Say \"hi\""));
    thread->commit_transaction();
    CContextToolbarWnd bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 30}, CWnd::FromHandle(host), 4));
    User_operation_info header = op(User_operation_info::kind_group, 0), plain = op(1, 0, 4);
    header.Id = 20;
    plain.Id = 21;
    plain.Caption = "Rename";
    TOperationArray operations;
    operations.emplace_back(header, clearing, 0);
    operations.emplace_back(plain, clearing, 0);
    operations.emplace_back(plain, nullptr, 0);  // no live item: a separator
    operations.emplace_back(plain, clearing, 1); // refused: no place
    operations.emplace_back(plain, clearing, 0);
    CToolsGroup tools(nullptr, nullptr, &bar);
    tools.BuildFromOperationArray(operations);
    ASSERT_EQ(tools.GetEntryCount(), 4);
    EXPECT_EQ(tools.GetEntry(0), nullptr);
    ASSERT_NE(tools.GetEntry(1), nullptr);
    EXPECT_EQ(tools.GetEntry(2), nullptr);
    ASSERT_NE(tools.GetEntry(3), nullptr);
    EXPECT_EQ(bar.GetSubGroupCount(), 1);
    const std::string text = clearing->GetDisplayText().str();
    ASSERT_NE(text.find('"'), std::string::npos);
    const std::string x = context_toolbar::quoted(text);
    CToolbarButton& button = *tools.GetEntry(1);
    EXPECT_EQ(button.GetCaptionText(), "Rename");
    EXPECT_EQ(button.GetActionCode(), "self.Execute(" + x + ")");
    EXPECT_EQ(button.SensorGetExpression(1000),
              "if ((self.IconKey = 0 or self.Icon = null) and self.GetContextOperationIcon()= 0) or " + x +
                  "= null then CS_HIDDEN else self.EvalState(" + x + ") end if");
    bar.Clear();
}

TEST_F(Context_toolbar, AnActivitysOperationsWithIconsBecomeButtonsThatRunThem) {
    qItem* clearing = activities->GetAt(0);
    CFitServer shown;
    CContextToolbarWnd bar;
    ASSERT_TRUE(open_linked(bar, shown, clearing));
    bar.Rebuild();
    // A separator for "Progress" (not shown, nothing is before it), Rename, one for "Look", Complete.
    ASSERT_EQ(bar.GetButtonCount(), 4);
    EXPECT_EQ(bar.GetButton(0), nullptr);
    ASSERT_NE(bar.GetButton(1), nullptr);
    EXPECT_EQ(bar.GetButton(1)->GetOperationId(), 11);
    EXPECT_EQ(bar.GetButton(2), nullptr);
    ASSERT_NE(bar.GetButton(3), nullptr);
    EXPECT_EQ(bar.GetButton(3)->GetOperationId(), 14);
    ASSERT_EQ(bar.GetSeparators().size(), 1u);
    RECT first{}, r{};
    ::GetWindowRect(bar.GetButton(1)->GetSafeHwnd(), &first);
    ::GetWindowRect(bar.GetButton(3)->GetSafeHwnd(), &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(bar.GetSafeHwnd(), &at);
    EXPECT_EQ(at.x, first.right - first.left + 9) << "after the first button, a separator and a gap";

    bar.GetButton(1)->OnClicked();
    EXPECT_EQ(text_of(clearing, "Name"), "A10");
    // Once run, "Complete" is no longer offered for the activity.
    bar.GetButton(3)->OnClicked();
    EXPECT_EQ(text_of(clearing, "Progress"), "100");
    bar.Rebuild();
    ASSERT_EQ(bar.GetButtonCount(), 2);
    EXPECT_EQ(bar.GetButton(1)->GetOperationId(), 11);
    bar.link(nullptr, 0, 0);
}

TEST_F(Context_toolbar, ARebuildWaitsForABusyButtonOrAnInactiveToolbarAndTheParentHearsOfIt) {
    qItem* clearing = activities->GetAt(0);
    CFitServer shown;
    CContextToolbarWnd bar;
    ASSERT_TRUE(open_linked(bar, shown, clearing));
    const auto parent_heard = [this] {
        MSG m{};
        return ::PeekMessageA(&m, host, CContextToolbarWnd::owner_notify_message,
                              CContextToolbarWnd::owner_notify_message, PM_REMOVE) != FALSE;
    };

    bar.Rebuild();
    ASSERT_EQ(bar.GetButtonCount(), 4);
    EXPECT_TRUE(parent_heard());
    EXPECT_TRUE(bar.HasVisibleButtons());
    EXPECT_EQ(bar.GetTotalWidth(), 4 * 25 + 6);

    // A button at work keeps its toolbar; the rebuild comes through the queue once it is done.
    shown.SetServerItem(nullptr);
    focus_activator.reset();
    bar.BeginBusy();
    bar.Rebuild();
    EXPECT_TRUE(bar.IsRebuildPending());
    EXPECT_EQ(bar.GetButtonCount(), 4);
    bar.EndBusy();
    EXPECT_EQ(bar.GetButtonCount(), 4) << "never under the button that was busy";
    win32::pump_messages();
    EXPECT_EQ(bar.GetButtonCount(), 0);
    EXPECT_FALSE(bar.IsRebuildPending());
    EXPECT_FALSE(bar.HasVisibleButtons());

    // An inactive toolbar only notes the rebuild, unless it is forced.
    shown.SetServerItem(clearing);
    focus_activator.focus_object(clearing);
    bar.SetActive(false);
    bar.Rebuild();
    bar.RefreshIfPending();
    EXPECT_EQ(bar.GetButtonCount(), 0);
    EXPECT_TRUE(bar.IsRebuildPending());
    while (parent_heard()) {
    }
    bar.Rebuild(true, false);
    EXPECT_EQ(bar.GetButtonCount(), 4);
    EXPECT_FALSE(bar.IsRebuildPending());
    EXPECT_FALSE(parent_heard()) << "the owner was not to be told";
    bar.SetActive(true);
    bar.link(nullptr, 0, 0);
}

TEST_F(Context_toolbar, AFramedToolbarKeepsItsFrameOutsideTheButtons) {
    const struct {
        DWORD style;
        int margin;
    } cases[] = {{0, 0}, {CContextToolbarWnd::style_etched, 3}, {CContextToolbarWnd::style_raised, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        CContextToolbarWnd bar;
        bar.SetStyleEx(c.style);
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, CWnd::FromHandle(host), 4));
        EXPECT_EQ(bar.GetFrameMargins().cx, c.margin);
        RECT client{};
        ::GetClientRect(bar.GetSafeHwnd(), &client);
        EXPECT_EQ(client.right, 200 - 2 * c.margin);
        EXPECT_EQ(client.bottom, 30 - 2 * c.margin);
        POINT origin{0, 0};
        ::ClientToScreen(bar.GetSafeHwnd(), &origin);
        RECT window{};
        ::GetWindowRect(bar.GetSafeHwnd(), &window);
        EXPECT_EQ(origin.x - window.left, c.margin) << "the client area sits inside the frame";
        bar.DestroyWindow();
    }
}

// The toolbar's window painted into a picture of its size over red, read at the points.
std::vector<COLORREF> context_toolbar_frame_at(CContextToolbarWnd& bar, std::initializer_list<POINT> points) {
    RECT window{};
    ::GetWindowRect(bar.GetSafeHwnd(), &window);
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), window.right - window.left,
                                    window.bottom - window.top};
    HDC dc = page.dc();
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    win32::fill_solid(dc, all, RGB(255, 0, 0));
    bar.PaintFrame(dc);
    std::vector<COLORREF> out;
    for (const POINT& p : points)
        out.push_back(::GetPixel(dc, p.x, p.y) & 0xFFFFFF);
    return out;
}

TEST_F(Context_toolbar, TheFrameFollowsTheStyleAndTheCompactModeOutlinesIt) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW),
                   light = ::GetSysColor(COLOR_BTNHIGHLIGHT), red = RGB(255, 0, 0);
    const int compact = GetUIMode() | 4, plain = GetUIMode() & ~4, saved = GetUIMode();
    const struct {
        const char* what;
        DWORD style;
        int ui_mode;
        COLORREF outer, inner; // the frame's left edge, then the pixel inside it
    } cases[] = {
        {"etched", CContextToolbarWnd::style_etched, plain, shadow, light},
        {"raised: black over the shadow colour", CContextToolbarWnd::style_raised, plain, RGB(0, 0, 0), shadow},
        {"etched, compact", CContextToolbarWnd::style_etched, compact, shadow, face},
        {"raised, compact", CContextToolbarWnd::style_raised, compact, shadow, shadow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUIMode(c.ui_mode);
        CContextToolbarWnd bar;
        bar.SetStyleEx(c.style);
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, CWnd::FromHandle(host), 4));
        const auto seen = context_toolbar_frame_at(bar, {{0, 15}, {1, 15}, {100, 15}, {199, 15}});
        EXPECT_EQ(seen[0], c.outer);
        EXPECT_EQ(seen[1], c.inner);
        EXPECT_EQ(seen[2], red) << "the client area is left alone";
        if (c.ui_mode == compact) {
            EXPECT_EQ(seen[3], shadow) << "the outline goes all round";
        }
        bar.DestroyWindow();
    }
    SetUIMode(saved);
}

TEST_F(Context_toolbar, OnlyTheCompactModeChoosesTheBackgroundAgainWhenSystemColoursChange) {
    const int saved = GetUIMode();
    for (const auto& [mode, background] : std::vector<std::pair<int, int>>{
             {saved & ~4, COLOR_BTNFACE}, {saved | 4, COLOR_BTNSHADOW}}) {
        SetUIMode(mode);
        CContextToolbarWnd bar;
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, CWnd::FromHandle(host), 4));
        ASSERT_EQ(bar.GetBackground(), ::GetSysColor(COLOR_BTNFACE));
        // The style became raised since: a new choice gives the shadow colour.
        bar.SetStyleEx(CContextToolbarWnd::style_raised);
        bar.SendMessage(WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(bar.GetBackground(), ::GetSysColor(background)) << "mode " << mode;
        bar.DestroyWindow();
    }
    SetUIMode(saved);
}

TEST_F(Context_toolbar, ItsSensorRebuildsItWhenTheOperationsOfferedChange) {
    qItem* clearing = activities->GetAt(0);
    CFitServer shown;
    shown.SetServerItem(clearing);
    focus_activator.focus_object(clearing);
    CContextToolbarWnd bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, CWnd::FromHandle(host), 4));
    ASSERT_NE(bar.get_sensors_container(), nullptr);
    EXPECT_EQ(bar.get_sensors_container()->sensor_class->get_name(), "CContextToolbarWnd");
    bar.link(&shown, 0, 0);
    ASSERT_TRUE(bar.SensorSetExpression(CContextToolbarWnd::sensor_operations, "Progress"));
    bar.Rebuild(false, false);
    ASSERT_EQ(bar.GetButtonCount(), 4);
    const auto deliver = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    deliver();

    // "Complete" is no longer offered once the activity is done: the sensor sees it without a refresh.
    clearing->SetProperty(thread, "Progress", variant(100));
    thread->commit_transaction();
    deliver();
    ASSERT_EQ(bar.GetButtonCount(), 2);
    EXPECT_EQ(bar.GetButton(1)->GetOperationId(), 11);
    MSG m{};
    EXPECT_TRUE(::PeekMessageA(&m, host, CContextToolbarWnd::owner_notify_message,
                               CContextToolbarWnd::owner_notify_message, PM_REMOVE))
        << "the parent hears of the rebuild";

    // While a button is at work the rebuild waits.
    bar.BeginBusy();
    clearing->SetProperty(thread, "Progress", variant(10));
    thread->commit_transaction();
    deliver();
    EXPECT_EQ(bar.GetButtonCount(), 2);
    EXPECT_TRUE(bar.IsRebuildPending());
    bar.EndBusy();
    win32::pump_messages();
    EXPECT_EQ(bar.GetButtonCount(), 4);
    bar.link(nullptr, 0, 0);
}

// One row per activity, 20 pixels high.
class Toolbar_test_row : public CContainerItem {
public:
    Toolbar_test_row(CContainerCtrl* owner, int row, qItem* item) : CContainerItem(owner), m_row(row) {
        SetServerItem(item);
    }
    RECT GetRect() const override { return RECT{0, m_row * 20, 200, m_row * 20 + 20}; }
    void Draw(CDC*, bool) override {}

private:
    int m_row;
};

TEST_F(Context_toolbar, AnItemsContextMenuOffersItsOperationsAndRunsTheOneChosen) {
    CVQSuperDoc document;
    CContainerCtrl box;
    controls::register_control_class("VQTestOperationsBox", 0, COLOR_WINDOW + 1);
    ASSERT_TRUE(box.Create("VQTestOperationsBox", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 60},
                           CWnd::FromHandle(host), 9));
    box.SetDocument(&document);
    for (int i = 0; i < 2; ++i)
        box.AddItem(std::make_unique<Toolbar_test_row>(&box, i, activities->GetAt(i)));
    const auto choose = [&](std::initializer_list<UINT> keys, POINT client) {
        for (UINT key : keys) {
            win32::inject_key(key, true);
            win32::inject_key(key, false);
        }
        ::ClientToScreen(box.GetSafeHwnd(), &client);
        box.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(client.x, client.y));
        win32::pump_messages();
    };
    // The second activity's menu: "Rename", "No icon" (menus need no icon), then "Complete".
    choose({VK_DOWN, VK_RETURN}, POINT{10, 25});
    EXPECT_EQ(text_of(activities->GetAt(1), "Name"), "A20");
    EXPECT_EQ(text_of(activities->GetAt(0), "Name"), "Clearing") << "only the item under the cursor";
    choose({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, POINT{10, 5});
    EXPECT_EQ(text_of(activities->GetAt(0), "Progress"), "100");
    box.SetDocument(nullptr);
    box.DestroyWindow();
}

TEST_F(Context_toolbar, AButtonShowsItsIconsPictureOrIsAsWideAsItsCaption) {
    CFitServer shown;
    CContextToolbarWnd bar;
    ASSERT_TRUE(open_linked(bar, shown, activities->GetAt(0), 280));
    const auto width_of = [&bar](int i) {
        RECT r{};
        ::GetWindowRect(bar.GetButton(i)->GetSafeHwnd(), &r);
        return static_cast<int>(r.right - r.left);
    };
    // The caption's width in the button's own font.
    const auto text_width = [&bar](const char* caption) {
        const win32::Memory_dc dc{nullptr};
        const win32::Font font{::CreateFontIndirect(bar.GetButton(1)->GetLogFont())};
        const win32::Selection selected{dc.get(), font.get()};
        SIZE size{};
        ::GetTextExtentPoint32(dc.get(), caption, static_cast<int>(std::strlen(caption)), &size);
        return static_cast<int>(size.cx);
    };

    // No pictures: each caption shows whole.
    bar.Rebuild();
    ASSERT_EQ(bar.GetButtonCount(), 4);
    EXPECT_EQ(bar.GetButton(1)->GetPicture(), nullptr);
    EXPECT_GE(width_of(1), text_width("Rename") + 12);
    EXPECT_GE(width_of(3), text_width("Complete") + 12);

    // Key 5 has a picture: "Rename" is a picture's button again, "Complete" (key 6) still fits its caption.
    ASSERT_TRUE(icon_manager.AddIconImage(5, wtest::solid_icon(RGB(0, 160, 0))));
    bar.Rebuild();
    ASSERT_NE(bar.GetButton(1)->GetPicture(), nullptr);
    EXPECT_EQ(width_of(1), context_toolbar::button_size);
    EXPECT_GE(width_of(3), text_width("Complete") + 12);
    // The picture is drawn in the middle of the button.
    const HWND rename = bar.GetButton(1)->GetSafeHwnd();
    ::ShowWindow(host, SW_SHOW);
    ::RedrawWindow(rename, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = ::GetDC(rename);
    EXPECT_EQ(::GetPixel(dc, 11, 11), RGB(0, 160, 0));
    ::ReleaseDC(rename, dc);
    bar.link(nullptr, 0, 0);
    icon_manager.RemoveAll();
}

TEST_F(Context_toolbar, TheFactoryBuildsOneFromItsDefinition) {
    CDynControlsBuilder builder;
    builder.SetHostWindow(CWnd::FromHandle(host));
    ASSERT_TRUE(builder.Build(one_control_dialog(8, 300, 100, 300, 200, 30, "Tools")));
    EXPECT_TRUE(builder.GetBuildErrors().empty());
    auto* bar = dynamic_cast<CContextToolbarWnd*>(builder.FindControlByName("Tools"));
    ASSERT_NE(bar, nullptr);
    CFitServer shown;
    shown.SetServerItem(activities->GetAt(1));
    focus_activator.focus_object(activities->GetAt(1));
    bar->link(&shown, 0, 0);
    bar->RefreshContent();
    EXPECT_EQ(bar->GetButtonCount(), 4);
    bar->link(nullptr, 0, 0);
}

TEST_F(Context_toolbar, TheExplorerShowsOneUnderItsInfoBarWhileDesktopsAreOn) {
    bool desktops = false;
    CInfoBarButton::Desktop_actions actions;
    actions.enabled = [&desktops] { return desktops; };
    CInfoBarButton::SetDesktopActions(std::move(actions));
    ::MoveWindow(host, 0, 0, 720, 420, TRUE);
    auto explorer = std::make_unique<CFormsExplorer>(nullptr);
    ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
    explorer->SetProject(project);
    qItem* clearing = activities->GetAt(0);
    ASSERT_TRUE(explorer->ShowItem(clearing));
    EXPECT_EQ(explorer->GetContextToolbar(), nullptr) << "desktops off: no toolbar";
    const LONG page_top = explorer->GetPageRect().top;

    desktops = true;
    // The toolbar offers what the focused item (here the activity shown) offers.
    focus_activator.focus_object(clearing);
    ASSERT_TRUE(explorer->ShowItem(clearing));
    CContextToolbarWnd* bar = explorer->GetContextToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetButtonCount(), 4) << "the activity's operations";
    EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
    RECT info{}, tools{};
    ::GetWindowRect(explorer->GetInfoBar().GetSafeHwnd(), &info);
    ::GetWindowRect(bar->GetSafeHwnd(), &tools);
    EXPECT_EQ(tools.left, info.left);
    EXPECT_EQ(tools.right, info.right);
    EXPECT_EQ(tools.top, info.bottom + 2) << "right under the info bar";
    EXPECT_EQ(tools.bottom - tools.top, CFormsExplorer::context_toolbar_etched_height);
    EXPECT_EQ(explorer->GetPageRect().top, page_top + CFormsExplorer::context_toolbar_etched_height);

    // A page shown while nothing is offered hides the toolbar and gives its room back to the page.
    focus_activator.focus_object(project);
    ASSERT_TRUE(explorer->ShowItem(project));
    EXPECT_EQ(explorer->GetContextToolbar(), bar) << "made once";
    EXPECT_FALSE(::IsWindowVisible(bar->GetSafeHwnd()));
    EXPECT_EQ(explorer->GetPageRect().top, page_top);

    focus_activator.focus_object(clearing);
    ASSERT_TRUE(explorer->ShowItem(clearing));
    EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
    desktops = false;
    EXPECT_EQ(explorer->SendMessage(CFormsExplorer::update_context_toolbar_message, 0, 0), 1);
    EXPECT_FALSE(::IsWindowVisible(bar->GetSafeHwnd())) << "desktops switched off hide it";
    EXPECT_EQ(explorer->GetPageRect().top, page_top);
    explorer.reset();
    CInfoBarButton::SetDesktopActions({});
}

// While the planner works in a page the focused item changes under the toolbar: the toolbar follows
// it, and an emptied toolbar leaves its band empty, so the page never moves under the field being
// typed into. A date popup opened from a field of the page takes the keyboard focus: what gets
// focused meanwhile is no new focused item for the toolbar, whose buttons stay. A page shown without
// buttons holds no band, and buttons made later do not push it down.
TEST_F(Context_toolbar, ThePageKeepsItsPlaceUnderTheFocusAndADropDownKeepsTheButtons) {
    CInfoBarButton::Desktop_actions actions;
    actions.enabled = [] { return true; };
    CInfoBarButton::SetDesktopActions(std::move(actions));
    ::MoveWindow(host, 0, 0, 720, 420, TRUE);
    CVQSuperDoc document;
    auto explorer = std::make_unique<CFormsExplorer>(&document);
    ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
    explorer->SetProject(project);
    qItem* clearing = activities->GetAt(0);
    qItem* earthworks = activities->GetAt(1);
    // What the idle pass does once a focused item's delay is over: the kernel activates it and the
    // cursor item tells its observers.
    const auto activate = [&](qItem* item) {
        focus_activator.focus_object(item);
        focus_activator.on_idle(true);
        CursorItem::ProcessOnIdle(&document);
        win32::pump_messages();
    };
    activate(clearing);
    ASSERT_TRUE(explorer->ShowItem(clearing));
    CContextToolbarWnd* bar = explorer->GetContextToolbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetButtonCount(), 4);
    const HWND page = explorer->GetActivePage()->GetSafeHwnd();
    const auto page_top = [&] {
        RECT r{};
        ::GetWindowRect(page, &r);
        return r.top;
    };
    const LONG top = page_top();
    const HWND field = ::CreateWindowExA(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 120, 20,
                                         page, nullptr, nullptr, nullptr);
    ::SetWindowPos(field, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    POINT at{5, 5};
    ::ClientToScreen(field, &at);
    win32::inject_click(at.x, at.y);
    win32::pump_messages();
    ASSERT_EQ(::GetFocus(), field);
    win32::inject_text("06/01");

    // The focus moves to the project, which offers nothing: the toolbar empties and hides, its band
    // stays; the focus moving on to an activity brings the buttons back into the band.
    activate(project);
    EXPECT_EQ(bar->GetButtonCount(), 0) << "the toolbar follows the focused item";
    EXPECT_FALSE(::IsWindowVisible(bar->GetSafeHwnd()));
    EXPECT_EQ(page_top(), top) << "the page did not move under the field";
    char typed[16] = {};
    ::GetWindowTextA(field, typed, sizeof typed);
    EXPECT_STREQ(typed, "06/01");
    activate(earthworks);
    EXPECT_EQ(bar->GetButtonCount(), 4);
    EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
    EXPECT_EQ(page_top(), top);

    // Return in a date field of the page opens its calendar, which takes the focus; the project
    // focused and activated meanwhile leaves the buttons, and Escape closes the calendar.
    CFitServer shown;
    shown.SetServerItem(earthworks);
    Date_combo_ctrl date;
    date.link(&shown, 0, 0);
    date.SetDataExpression("self.Start");
    ASSERT_TRUE(date.CreateEditWindow(0, RECT{10, 40, 160, 62}, CWnd::FromHandle(page), 51));
    ::SetWindowPos(date.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    POINT in_date{5, 5};
    ::ClientToScreen(date.GetSafeHwnd(), &in_date);
    win32::inject_click(in_date.x, in_date.y);
    win32::pump_messages();
    ASSERT_EQ(::GetFocus(), date.GetSafeHwnd());
    static struct {
        std::function<void()> run;
        bool in_popup = false;
        int buttons = -1;
        bool ran = false;
    } inside;
    inside = {};
    inside.run = [&] {
        const HWND focus = ::GetFocus();
        inside.in_popup = focus != nullptr && ::GetAncestor(focus, GA_ROOT) != ::GetAncestor(page, GA_ROOT);
        activate(project);
        inside.buttons = bar->GetButtonCount();
        inside.ran = true;
        win32::inject_key(VK_ESCAPE, true);
        win32::inject_key(VK_ESCAPE, false);
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        if (!inside.ran)
            inside.run();
    });
    ASSERT_NE(timer, 0U);
    win32::inject_key(VK_RETURN, true);
    win32::inject_key(VK_RETURN, false);
    win32::pump_messages();
    EXPECT_TRUE(inside.ran) << "the calendar did not open";
    EXPECT_TRUE(inside.in_popup) << "the calendar took no focus";
    EXPECT_EQ(inside.buttons, 4) << "what the calendar focused emptied the toolbar";
    EXPECT_EQ(page_top(), top);
    inside = {};
    date.DestroyWindow();
    ::DestroyWindow(field);

    // A page shown while nothing is offered holds no band: the buttons of an item focused later wait
    // for the next page, and the page stays where it is.
    activate(project);
    ASSERT_TRUE(explorer->ShowItem(project));
    const HWND project_page = explorer->GetActivePage()->GetSafeHwnd();
    RECT bare{};
    ::GetWindowRect(project_page, &bare);
    EXPECT_EQ(bare.top, top - CFormsExplorer::context_toolbar_etched_height);
    activate(clearing);
    EXPECT_EQ(bar->GetButtonCount(), 4);
    EXPECT_FALSE(::IsWindowVisible(bar->GetSafeHwnd()));
    RECT after{};
    ::GetWindowRect(project_page, &after);
    EXPECT_EQ(after.top, bare.top) << "the page did not move down under the planner";
    ASSERT_TRUE(explorer->ShowItem(clearing));
    EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd())) << "the next page shown holds the band";
    explorer.reset();
    CInfoBarButton::SetDesktopActions({});
}

} // namespace
