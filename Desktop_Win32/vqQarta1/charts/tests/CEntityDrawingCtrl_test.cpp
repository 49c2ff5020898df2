#include "charts/CEntityDrawingCtrl.h"

#include "figura/CEntityDocItem.h"
#include "figura/CEntityGraphicClipboadUtil.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "vqkernel/tests/serving_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/test_host.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A rectangle that stands for a kernel item.
class Item_rect_shape : public CRectShape, public IEntity_shape {
public:
    Item_rect_shape(CShapeManager* manager, qItem* item, std::string tip = "tip of the item")
        : CRectShape(manager), m_item(item), m_tip(std::move(tip)) {}
    qItem* GetShapeItem() const override { return m_item; }
    std::string GetShapeToolTip(POINT) const override { return m_tip; }

private:
    qItem* m_item;
    std::string m_tip;
};

class Probe_entity_control : public CEntityDrawingCtrl {
public:
    void Copy() override {
        copies += 1;
        CEntityDrawingCtrl::Copy();
    }
    int copies = 0;
};

// A manager made by its registered name: it records what the control tells it.
class Probe_chart_manager : public CEntityShapeManager, public IEntity_drawing_manager {
public:
    using CEntityShapeManager::CEntityShapeManager;
    void SetProjectTemplate(const std::string& template_name, qItem* data_object, long) override {
        told_template = template_name;
        told_object = data_object;
    }
    void LoadShapes(bool) override {
        ++loads;
        AddShape(std::make_unique<CRectShape>(this));
    }
    std::string told_template;
    qItem* told_object = nullptr;
    int loads = 0;
};

HWND make_entity_test_host() {
    return wtest::make_test_host("VQEntityDrawingTestHost", "entity", 340, 260, COLOR_BTNFACE);
}

class Entity_drawing : public Serving_fixture {
protected:
    void SetUp() override {
        Serving_fixture::SetUp();
        serve_activity();
        host = make_entity_test_host();
    }
    void TearDown() override {
        controls.clear();
        ::DestroyWindow(host);
        win32::pump_messages();
        Serving_fixture::TearDown();
    }
    // A control over the activity, its data object the activity itself.
    Probe_entity_control& make_control(DWORD style = WS_CHILD | WS_VISIBLE,
                                       const char* manager_id = nullptr) {
        controls.push_back(std::make_unique<Probe_entity_control>());
        Probe_entity_control& c = *controls.back();
        c.SetDocument(&document);
        c.link(&server, 0, 0);
        c.SensorSetExpression(CEntityDrawingCtrl::EDC_DATA_OBJECT, "self");
        if (manager_id != nullptr)
            c.SensorSetExpression(CEntityDrawingCtrl::EDC_MANAGER_ID, manager_id);
        EXPECT_TRUE(c.Create(style, RECT{10, 10, 310, 230}, CWnd::FromHandle(host), 50));
        return c;
    }
    std::string evaluate(const std::string& text) {
        kernel::script::Value v;
        document.GetBasicInterpreter()->Evaluate(v, text, VM_EVALUATE);
        return kernel::script::to_text(v);
    }

    CVQSuperDoc document;
    HWND host = nullptr;
    std::vector<std::unique_ptr<Probe_entity_control>> controls;
};

TEST_F(Entity_drawing, TheSensorClassHoldsSixteenSensorsInOrderAfterTheBases) {
    const std::vector<iSensor_row>& rows = CEntityDrawingCtrl::sensor_class().rows();
    const long ids[] = {2, 4, 210, 75, 80, 81, 1, 200, 220, 230, 300, 301, 302, 303, 60, 61};
    ASSERT_GE(rows.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(rows[rows.size() - 16 + i].id, ids[i]) << i;
    EXPECT_EQ(rows[rows.size() - 10].flags, 0x408u) << "the data object";
    EXPECT_EQ(rows[rows.size() - 3].flags, 0x444u) << "scroll y";
}

TEST_F(Entity_drawing, TheTemplateGivesTheSensorsTheirExpressionsAndTheManagerItsType) {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs", std::ios::binary);
    std::stringstream system;
    system << in.rdbuf();
    std::vector<std::string> errors;
    ASSERT_TRUE(kernel::repository::compile({{"10_system.qvrs", system.str()}, {"chart.qvrs", R"(
item SensorTemplate 1
  Name = "ProbeChart"
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "DOManagerTypeName"
  Expression = "ProbeChartManager"
end
item TemplateField 2 in SensorTemplate:1.Fields
  Key = "1"
  Expression = "self"
end
item TemplateField 3 in SensorTemplate:1.Fields
  Key = "2"
  Expression = "\"ProbeChart\""
end
)"}},
                                            1, errors))
        << (errors.empty() ? "" : errors.front());
    RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new Probe_chart_manager(g); },
                             "ProbeChartManager");
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_DATA_OBJECT, "");
    c.SetDataExpression("ProbeChart");
    ASSERT_TRUE(c.CreateDrawArea());
    auto* manager = dynamic_cast<Probe_chart_manager*>(c.GetShapeManager());
    ASSERT_NE(manager, nullptr) << "the template's manager type";
    EXPECT_EQ(manager->told_template, "ProbeChart");
    EXPECT_EQ(manager->told_object, item);
    EXPECT_EQ(manager->loads, 1);
    EXPECT_EQ(manager->GetShapeCount(), 1);
    // The area evaluates on the data object: it is the chart's own item.
    CFitClient* evaluator = c.GetDrawArea()->GetEvaluator();
    ASSERT_NE(evaluator, nullptr);
    void* served = nullptr;
    EXPECT_EQ(evaluator->get_data_server(&served, 0, 0), CFitClient::server_item);
    EXPECT_EQ(served, item);
}

TEST_F(Entity_drawing, ZoomsOutsideTheRangeCountAsOne) {
    Probe_entity_control& c = make_control();
    struct Case {
        const char* expression;
        double zoom;
    };
    const Case cases[] = {{"0", 1.0},   {"5000", 1.0}, {"0.0005", 1.0},
                          {"2.5", 2.5}, {"0.5", 0.5},  {"1000", 1000}};
    for (const Case& k : cases) {
        c.SensorSetExpression(CEntityDrawingCtrl::EDC_ZOOM, k.expression);
        EXPECT_NEAR(c.SensorZoom(CEntityDrawingCtrl::EDC_ZOOM), k.zoom, 1e-9) << k.expression;
    }
}

TEST_F(Entity_drawing, AHiddenControlDrawsOnlyOnceShownAndUpdatedAndNoDataObjectDrawsNothing) {
    Probe_entity_control& hidden = make_control(WS_CHILD);
    EXPECT_FALSE(hidden.CreateDrawArea());
    EXPECT_TRUE(hidden.IsDrawingRequested());
    EXPECT_EQ(hidden.GetShapeManager(), nullptr);
    hidden.ShowWindow(SW_SHOW);
    EXPECT_EQ(hidden.GetShapeManager(), nullptr) << "not before the state update";
    hidden.RequestStateUpdate();
    EXPECT_NE(hidden.GetShapeManager(), nullptr);
    EXPECT_NE(hidden.GetDrawArea(), nullptr);

    Probe_entity_control& empty = make_control();
    empty.SensorSetExpression(CEntityDrawingCtrl::EDC_DATA_OBJECT, "0");
    EXPECT_FALSE(empty.CreateDrawArea());
    EXPECT_EQ(empty.GetDrawArea(), nullptr);
    empty.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0); // every operation copes without a drawing
    empty.SetZoom(2.0, true);
}

TEST_F(Entity_drawing, ANewDataObjectRebuildsTheDrawingAndNoneTakesItAway) {
    qItem* other = new_activity("B", 5);
    item->set_property(thread, any, variant(other));
    thread->commit_transaction();
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_DATA_OBJECT, "self.Anything");
    ASSERT_TRUE(c.CreateDrawArea());
    c.GetShapeManager()->AddShape(std::make_unique<CRectShape>(c.GetShapeManager()));
    item->set_property(thread, any, variant(item));
    thread->commit_transaction();
    idle();
    ASSERT_NE(c.GetShapeManager(), nullptr);
    EXPECT_EQ(c.GetShapeManager()->GetShapeCount(), 0) << "a new drawing for the new object";
    item->set_property(thread, any, variant());
    thread->commit_transaction();
    idle();
    EXPECT_EQ(c.GetShapeManager(), nullptr) << "no data object, no drawing";
}

TEST_F(Entity_drawing, TheDataEntryFollowsTheEntryItemWhileNothingIsSelected) {
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_ENTRY_ITEM, "self");
    ASSERT_TRUE(c.CreateDrawArea());
    CFitServer* entry = c.GetDataEntryObject();
    EXPECT_EQ(entry->GetServer(0)->GetServerItem(), item) << "mode 1 without a selection";
    auto shape = std::make_unique<CRectShape>(c.GetShapeManager());
    shape->SetRect(RECT{20, 20, 80, 60});
    c.GetDrawArea()->SelectShape(c.GetShapeManager()->AddShape(std::move(shape)));
    c.LinkDataEntry();
    EXPECT_EQ(entry->GetServer(0), c.GetDrawArea()) << "a selected shape: the area";
    c.GetDrawArea()->UnselectAll();
    c.SetDataEntryMode(0);
    c.LinkDataEntry();
    EXPECT_EQ(entry->GetServer(0), c.GetDrawArea()) << "mode 0 always follows the area";
    long handle = 0;
    EXPECT_EQ(c.GetLongData(handle, CDrawingControl::data_entry_query), 2) << "the entity control's kind";
}

// The focus logs the chart's data entry in; giving up the mouse logs that entry out and no other,
// even one made in the same window.
TEST_F(Entity_drawing, ReleasingTheMouseLogsOnlyTheChartsOwnDataEntryOut) {
    CVQApp app;
    CUIServer& ui = *app.GetUIServer();
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    ::SetFocus(c.m_hWnd);
    const CUIServer::SDataEntry* entry = ui.GetCurrentDataEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, c.GetDataEntryObject());
    CFitServer other;
    ASSERT_NE(ui.LoginDataEntry(&other, 1, TRUE), 0);
    c.ReleaseMouseCapture();
    ASSERT_EQ(ui.GetDataEntries().size(), 1u);
    EXPECT_EQ(ui.GetDataEntries().front().object, &other);
    c.SetDataEntryOff(1);
    c.ReleaseMouseCapture();
    EXPECT_EQ(ui.GetDataEntries().size(), 1u) << "a chart without a data entry logs nothing out";
    ui.ForgetObject(&other);
}

TEST_F(Entity_drawing, FitToWidthMakesTheDrawingsWidthFillTheWindow) {
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_FIT_WIDTH, "1");
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_WIDTH, "2540");
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_HEIGHT, "2540");
    ASSERT_TRUE(c.CreateDrawArea());
    const RECT view = c.ViewRect();
    EXPECT_NEAR(c.GetDrawArea()->GetZoom(), (view.right - view.left) / 96.0, 1e-4)
        << "2540 is 96 px at zoom 1";
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_FIT_WIDTH, "0");
    EXPECT_FALSE(c.IsFitToWidth());
}

TEST_F(Entity_drawing, DragScriptsDecideWhatIsDraggedAndDroppedWithTheItemsBound) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    auto shape = std::make_unique<Item_rect_shape>(c.GetShapeManager(), item);
    shape->SetRect(RECT{20, 20, 80, 60});
    c.GetShapeManager()->AddShape(std::move(shape));
    EXPECT_EQ(c.DraggableItemAt(POINT{30, 30}), nullptr) << "no drag script, no drag";
    c.GetDragDropExpressions().can_drag = "(DragItem.Name = \"A\")";
    EXPECT_EQ(c.DraggableItemAt(POINT{30, 30}), item);
    EXPECT_EQ(c.DraggableItemAt(POINT{200, 150}), nullptr) << "no shape there";
    c.GetDragDropExpressions().can_drag = "(DragItem.Name = \"Z\")";
    EXPECT_EQ(c.DraggableItemAt(POINT{30, 30}), nullptr);

    qItem* dropped = new_activity("dropped", 1);
    CDragItemSet items;
    items.Add(dropped);
    EXPECT_FALSE(c.CanDrop(items, POINT{30, 30})) << "no drop script, no drop";
    c.GetDragDropExpressions().can_drop = "(DropTarget.Name = \"A\")";
    c.GetDragDropExpressions().on_drop = "DropTarget.Duration = 40";
    EXPECT_TRUE(c.CanDrop(items, POINT{30, 30}));
    EXPECT_TRUE(c.OnDrop(items, POINT{30, 30}));
    variant d;
    item->GetProperty(thread, "Duration", d);
    EXPECT_EQ(d.ToLong(), 40);
    EXPECT_FALSE(c.CanDrop(items, POINT{200, 150})) << "the entry item is none here";
}

TEST_F(Entity_drawing, TheFocusGoesToTheEntryItemOrTheSelectedShapesItem) {
    qItem* other = new_activity("B", 5);
    thread->commit_transaction();
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_ENTRY_ITEM, "self");
    ASSERT_TRUE(c.CreateDrawArea());
    ::SetFocus(host);
    ::SetFocus(c.GetSafeHwnd());
    EXPECT_EQ(focus_activator.focused_object(), item) << "nothing selected: the entry item";
    auto shape = std::make_unique<Item_rect_shape>(c.GetShapeManager(), other);
    shape->SetRect(RECT{20, 20, 80, 60});
    c.GetDrawArea()->SelectShape(c.GetShapeManager()->AddShape(std::move(shape)));
    ::SetFocus(host);
    ::SetFocus(c.GetSafeHwnd());
    EXPECT_EQ(focus_activator.focused_object(), other) << "one shape: its item";
    focus_activator.reset();
}

namespace {
int explorer_focus_asked = 0;
bool explorer_there = false;
} // namespace

// A deactivated drawing whose entry item holds the document's cursor focus hands the focus to the item
// the frame's explorer shows, or clears it without an explorer; a cursor elsewhere keeps the focus.
TEST_F(Entity_drawing, DeactivationMovesTheFocusOffTheEntryItemUnderTheCursor) {
    qItem* other = new_activity("B", 5);
    thread->commit_transaction();
    CEntityDrawingCtrl::SetExplorerFocusHandler([](CWnd*) {
        ++explorer_focus_asked;
        return explorer_there;
    });
    struct Case {
        const char* what;
        bool cursor_on_entry, explorer;
        int asked;
        bool focus_kept;
    } cases[] = {
        {"cursor on the entry item, an explorer", true, true, 1, true},
        {"cursor on the entry item, no explorer", true, false, 1, false},
        {"cursor on another item", false, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Probe_entity_control& control = make_control();
        control.SensorSetExpression(CEntityDrawingCtrl::EDC_ENTRY_ITEM, "self");
        control.Activate();
        focus_activator.focus_object(item);
        set_cursor_focus_info(&document, host,
                              CEntityDocItem::CreateItemCommunicator(c.cursor_on_entry ? item : other));
        explorer_focus_asked = 0;
        explorer_there = c.explorer;
        control.Deactivate(false);
        EXPECT_EQ(explorer_focus_asked, c.asked);
        EXPECT_EQ(focus_activator.focus_record().object.get() == item, c.focus_kept);
        forget_cursor_focus_info(&document);
        focus_activator.reset();
    }
    CEntityDrawingCtrl::SetExplorerFocusHandler(nullptr);
}

TEST_F(Entity_drawing, DeactivationTakesTheDrawingAwayAndActivationBringsItBack) {
    Probe_entity_control& c = make_control();
    c.Activate();
    ASSERT_NE(c.GetDrawArea(), nullptr) << "the first activation draws";
    c.Deactivate(false);
    EXPECT_EQ(c.GetDrawArea(), nullptr);
    c.Activate();
    EXPECT_NE(c.GetDrawArea(), nullptr);
}

TEST_F(Entity_drawing, ControlsWithTheSameManagerIdShareOneManager) {
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    const int managers_before = graphics->GetShapeManagerCount();
    Probe_entity_control& first = make_control(WS_CHILD | WS_VISIBLE, "77");
    Probe_entity_control& second = make_control(WS_CHILD | WS_VISIBLE, "77");
    Probe_entity_control& own = make_control(WS_CHILD | WS_VISIBLE, "-1");
    ASSERT_TRUE(first.CreateDrawArea());
    ASSERT_TRUE(second.CreateDrawArea());
    ASSERT_TRUE(own.CreateDrawArea());
    EXPECT_EQ(first.GetShapeManager(), second.GetShapeManager());
    EXPECT_NE(own.GetShapeManager(), first.GetShapeManager());
    EXPECT_NE(dynamic_cast<CEntityShapeManager*>(own.GetShapeManager()), nullptr)
        << "without a template's type, a plain entity shape manager";
    EXPECT_EQ(graphics->GetShapeManagerCount(), managers_before + 1) << "registered once, -1 never";
    first.DestroyDrawing();
    EXPECT_EQ(graphics->GetShapeManager(77), second.GetShapeManager()) << "the second still holds it";
    second.DestroyDrawing();
    EXPECT_EQ(graphics->GetShapeManager(77), nullptr);
}

TEST_F(Entity_drawing, TheKeyScriptSeesTheKeyAndItsAnswerDecidesWhetherTheBaseRuns) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    ::SetFocus(c.GetSafeHwnd());
    const auto ctrl_c = [] {
        win32::inject_key(VK_CONTROL, true);
        win32::inject_key('C', true);
        win32::inject_key('C', false);
        win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
    };
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_KEY_ACTION, "gKeySeen = _nKey * 10 + _nKeyModifier; 1");
    ctrl_c();
    EXPECT_EQ(evaluate("gKeySeen"), std::to_string('C' * 10 + 2));
    EXPECT_EQ(c.copies, 0) << "the script handled the key";
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_KEY_ACTION, "gKeySeen = _nKeyRepeat; 0");
    ctrl_c();
    EXPECT_EQ(evaluate("gKeySeen"), "1");
    EXPECT_EQ(c.copies, 1) << "a zero answer leaves the key to the base";
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_KEY_ACTION, "gKeySeen = 99; 1");
    c.SendMessage(WM_KEYDOWN, 'Q', 1 | (1 << 30));
    EXPECT_EQ(evaluate("gKeySeen"), "1") << "a repeat of a key no longer down is dropped";
}

TEST_F(Entity_drawing, ABoundScrollWritesTheDataAndTheViewFollowsTheSensor) {
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_SCROLL_Y, "self.Duration");
    ASSERT_TRUE(c.CreateDrawArea());
    EXPECT_EQ(c.GetDrawArea()->GetLogTopLeft().y, 3) << "the sensor placed the view";
    ::SetFocus(c.GetSafeHwnd());
    POINT at{100, 80};
    ::ClientToScreen(c.GetSafeHwnd(), &at);
    win32::inject_mouse_wheel(at.x, at.y, -120);
    win32::pump_messages();
    variant duration_now;
    item->GetProperty(thread, "Duration", duration_now);
    EXPECT_EQ(duration_now.ToLong(), 22) << "the new y went to the data";
    EXPECT_EQ(c.GetDrawArea()->GetLogTopLeft().y, 3) << "the control does not move itself";
    thread->commit_transaction();
    idle();
    EXPECT_EQ(c.GetDrawArea()->GetLogTopLeft().y, 22) << "the sensor brought the view along";
}

TEST_F(Entity_drawing, TheSelectedShapesItemReachesTheScriptsAndItsTipTheMouse) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    auto shape = std::make_unique<Item_rect_shape>(c.GetShapeManager(), item);
    shape->SetRect(RECT{20, 20, 80, 60});
    CShape* placed = c.GetShapeManager()->AddShape(std::move(shape));
    c.GetDrawArea()->SelectShape(placed);
    EXPECT_EQ(c.GetSelectedItem(), item);
    EXPECT_EQ(evaluate("gSensoredSelectionItem.Name"), "A");
    c.GetDrawArea()->UnselectAll();
    EXPECT_EQ(evaluate("gSensoredSelectionItem.Name"), "") << "no selection publishes none";

    TOOLINFOA info{};
    EXPECT_EQ(c.OnToolHitTest(CPoint(30, 30), &info), 30);
    EXPECT_STREQ(info.lpszText, "tip of the item");
    EXPECT_EQ(c.OnToolHitTest(CPoint(200, 150), &info), -1) << "no shape, no tip";
    EXPECT_EQ(c.GetDropTarget(30, 30), item);
}

TEST_F(Entity_drawing, ALockedClipboardLeavesTheShapesAlone) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    auto shape = std::make_unique<CRectShape>(c.GetShapeManager());
    shape->SetRect(RECT{20, 20, 80, 60});
    c.GetDrawArea()->SelectShape(c.GetShapeManager()->AddShape(std::move(shape)));
    c.SetClipboardLock(true, true, true);
    c.Cut();
    c.Paste();
    EXPECT_EQ(c.GetShapeManager()->GetShapeCount(), 1);
    c.SetClipboardLock(false, false, false);
    c.Cut();
    EXPECT_EQ(c.GetShapeManager()->GetShapeCount(), 0) << "cut";
    c.Paste();
    EXPECT_EQ(c.GetShapeManager()->GetShapeCount(), 1) << "and pasted back";
}

TEST_F(Entity_drawing, ThePropertiesEntryNeedsTheProgramsHandlerAndTheSystemEntriesMode) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    static int shown = 0;
    shown = 0;
    const int mode = GetUIMode();
    POINT at{50, 50};
    ::ClientToScreen(c.GetSafeHwnd(), &at);
    const auto choose_last = [&] {
        win32::inject_key(VK_UP, true);
        win32::inject_key(VK_RETURN, true);
        c.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
        win32::pump_messages();
    };
    SetUIMode(mode | 4);
    choose_last();
    EXPECT_EQ(shown, 0) << "no handler, no entry";
    CEntityDrawingCtrl::SetPropertiesHandler([](CEntityDrawingCtrl&) { ++shown; });
    SetUIMode(mode & ~4);
    choose_last();
    EXPECT_EQ(shown, 0) << "not without the mode's system entries";
    SetUIMode(mode | 4);
    choose_last();
    EXPECT_EQ(shown, 1);
    CEntityDrawingCtrl::SetPropertiesHandler(nullptr);
    SetUIMode(mode);
}

TEST_F(Entity_drawing, TheToolAndItsTemplateFollowTheirExpressionsAtEveryPress) {
    Probe_entity_control& c = make_control();
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_TOOL, "59997 + self.Duration");
    c.SensorSetExpression(CEntityDrawingCtrl::EDC_TOOL_TEMPLATE, "self.Duration * 10");
    ASSERT_TRUE(c.CreateDrawArea());
    EXPECT_EQ(c.GetDrawArea()->GetToolExpr(), "59997 + self.Duration");
    EXPECT_EQ(c.GetDrawArea()->GetSelectedToolId(), CDrawArea::pointer_tool_id);
    EXPECT_EQ(c.GetDrawArea()->GetSelectedTool()->GetTemplate(), 30);
    item->SetProperty(thread, "Duration", variant(4));
    thread->commit_transaction();
    // What a press asks for first.
    CTool* ready = c.GetReadyTool();
    EXPECT_EQ(c.GetDrawArea()->GetSelectedToolId(), CDrawArea::track_tool_id)
        << "the press read the settings";
    EXPECT_EQ(ready, c.GetDrawArea()->GetSelectedTool());
    EXPECT_EQ(c.GetDrawArea()->GetSelectedTool()->GetTemplate(), 40);

    // Without expressions of its own the drawing follows the program's settings; a setting that is
    // not there keeps the tool.
    Probe_entity_control& plain = make_control();
    ASSERT_TRUE(plain.CreateDrawArea());
    EXPECT_EQ(plain.GetDrawArea()->GetToolExpr(), "settings.Graphics.SelectedToolId");
    EXPECT_EQ(plain.GetDrawArea()->GetToolTemplateExpr(), "settings.Graphics.SelectedToolTemplateId");
    EXPECT_EQ(plain.GetDrawArea()->GetSelectedToolId(), CDrawArea::pointer_tool_id);
    c.GetDrawArea()->force_select_tool(CDrawArea::pointer_tool_id);
}

TEST_F(Entity_drawing, CopyPutsAPictureOfTheSelectionOrTheDrawingBesideTheShapesUnlessTheClipboardIsLocked) {
    const UINT shapes_format = ::RegisterClipboardFormatA(CEntityGraphicClipboadUtil::format_name);
    struct Case {
        const char* name;
        bool select;
        bool locked;
        bool shapes_expected;
    };
    const Case cases[] = {{"the selection", true, false, true},
                          {"the whole drawing", false, false, false},
                          {"a locked clipboard: only the picture", true, true, false}};
    for (const Case& k : cases) {
        Probe_entity_control& c = make_control();
        ASSERT_TRUE(c.CreateDrawArea());
        c.SetClipboardLock(k.locked, k.locked, k.locked);
        auto shape = std::make_unique<CRectShape>(c.GetShapeManager());
        shape->SetRect(RECT{20, 20, 80, 60});
        CShape* placed = c.GetShapeManager()->AddShape(std::move(shape));
        if (k.select)
            c.GetDrawArea()->SelectShape(placed);
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ::CloseClipboard();
        c.Copy();
        ASSERT_TRUE(::OpenClipboard(nullptr)) << k.name;
        EXPECT_EQ(::IsClipboardFormatAvailable(shapes_format) != FALSE, k.shapes_expected) << k.name;
        auto* picture = static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE));
        ENHMETAHEADER header{};
        EXPECT_EQ(::GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header) << k.name;
        const RECT drawn = header.rclBounds;
        if (k.select) {
            // The shape alone, near the picture's top-left (its draw margin beside it).
            EXPECT_LE(drawn.left, 8) << k.name;
            EXPECT_LE(drawn.top, 8) << k.name;
            EXPECT_NEAR(drawn.right - drawn.left, 60, 2) << k.name;
            EXPECT_NEAR(drawn.bottom - drawn.top, 40, 2) << k.name;
        } else {
            EXPECT_GE(drawn.right, 79) << k.name << ": the drawing holds the shape";
        }
        ::CloseClipboard();
    }
}

TEST_F(Entity_drawing, SeveralSelectedShapesTakeTheProgramsMenuInsteadOfTheTools) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    static int filled = 0;
    filled = 0;
    CVQMenuManager::SetPopupContextFiller([](HMENU popup, long, long) {
        ++filled;
        ::AppendMenuA(popup, MF_STRING, 777, "probe");
        return 1;
    });
    for (const RECT r : {RECT{20, 20, 80, 60}, RECT{100, 20, 160, 60}}) {
        auto shape = std::make_unique<CRectShape>(c.GetShapeManager());
        shape->SetRect(r);
        c.GetDrawArea()->SelectShape(c.GetShapeManager()->AddShape(std::move(shape)), false, true);
    }
    POINT at{50, 40};
    ::ClientToScreen(c.GetSafeHwnd(), &at);
    const auto open_menu = [&] {
        win32::inject_key(VK_ESCAPE, true);
        c.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
        win32::pump_messages();
    };
    ASSERT_EQ(c.GetDrawArea()->GetSelectionCount(), 2);
    open_menu();
    EXPECT_EQ(filled, 1);
    c.GetDrawArea()->UnselectShape(c.GetDrawArea()->GetSelectedAt(1));
    open_menu();
    EXPECT_EQ(filled, 1) << "one shape: the tool's menu";
    CVQMenuManager::SetPopupContextFiller(nullptr);
}

TEST_F(Entity_drawing, TheWindowsOneTipToolTakesTheTextOfTheShapeUnderThePointer) {
    Probe_entity_control& c = make_control();
    ASSERT_TRUE(c.CreateDrawArea());
    for (const auto& [r, tip] :
         {std::pair{RECT{20, 20, 80, 60}, "first"}, std::pair{RECT{100, 20, 160, 60}, "second"}}) {
        auto shape = std::make_unique<Item_rect_shape>(c.GetShapeManager(), item, tip);
        shape->SetRect(r);
        c.GetShapeManager()->AddShape(std::move(shape));
    }
    HWND tip = CWnd::GetThreadToolTipWindow();
    ASSERT_NE(tip, nullptr);
    const auto shown_text = [&] {
        char text[80] = {};
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        info.hwnd = c.GetSafeHwnd();
        info.uId = reinterpret_cast<UINT_PTR>(c.GetSafeHwnd());
        info.lpszText = text;
        ::SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
        return std::string(text);
    };
    const LRESULT tools_before = ::SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0);
    TOOLINFOA info{};
    EXPECT_EQ(c.OnToolHitTest(CPoint(30, 30), &info), 30);
    EXPECT_EQ(shown_text(), "first");
    TOOLINFOA again{};
    EXPECT_EQ(c.OnToolHitTest(CPoint(110, 30), &again), 110);
    EXPECT_EQ(shown_text(), "second") << "the tool was added again with the new text";
    EXPECT_EQ(::SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), tools_before + 1) << "one tool for the window";
    EXPECT_EQ(::SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 500);
    EXPECT_EQ(::SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 31000);
    ::SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&again));
}

} // namespace
