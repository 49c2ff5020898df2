// The system object's operations on the interface state, the user operations a script can list, the
// time-location charts' hidden shapes, and the operations that answer a script with why they cannot
// run here.
#include "script_types/Chart_visibility.h"
#include "script_types/Interface_state.h"
#include "script_types/System_object.h"
#include "script_types/Unavailable_operations.h"

#include "document/context_operations.h"
#include "document/goto_queue.h"
#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CursorItem.h"
#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/pictures.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

// What a call answered: its text ("" for nothing), or "error: " and the error's text.
std::string answer_of(Name_table& system, Script_machine& machine, const char* name, std::vector<Value> args) {
    try {
        Value out;
        if (!system.call_member(machine, member_name(name), Args(args.data(), args.size()), out))
            return "has no operation";
        return out.is_nullish() ? std::string() : to_text(out);
    } catch (const basic_exeption& e) {
        return "error: " + std::string(e.text());
    }
}

class Interface_operations : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(script_types::install_system_object(ns));
    }
    std::string call(const char* name, std::vector<Value> args = {}) {
        return answer_of(ns.system(), machine, name, std::move(args));
    }
    Script_namespace ns;
    Script_machine machine{std::make_shared<Script_namespace>()};
};

// Outside a project: every operation answers from what the program has, or says why it cannot.
TEST_F(Interface_operations, EachOperationAnswersOrSaysWhyItCannot) {
    const int mode = GetUIMode();
    SetUIMode(7);
    const Value item = Value::from_object(kernel::binding::item_object(new_activity("Dig", 2)));
    const Value date = Value::from_text("2026-01-05");
    const Value n = Value::from_long(0x00120003);
    const std::string dpi = std::to_string(get_system_current_dpi());
    const struct {
        const char* name;
        std::vector<Value> args;
        std::string answer; // "error: ..." for an error whose text starts so
    } cases[] = {
        {"GetUIMode", {}, "7"},
        {"get_system_current_dpi", {}, dpi},
        {"IsMoreSectionVisible", {}, "True"},
        {"ResetTimeLocationVisibility", {}, "0"},
        {"InvalidateUI", {Value::from_bool(true)}, ""},
        {"SetCursorChangeExpressions", {Value::from_text("1"), Value::from_text("2")}, ""},
        {"GetIconImageRemoveFlag", {Value::from_long(424242), Value::from_long(0)}, "0"},
        {"v_refresh_grid_content", {Value::from_long(9999), Value::from_bool(true)}, ""},
        {"CompileIcon", {item}, ""},
        {"AddValueToHistogram", {n, Value::from_long(5), n, date, date, Value::from_bool(true), n}, ""},
        {"RemoveValueFromHistogramRange", {n, n, n, date, date, n, n, n, n}, ""},
        {"RefreshHistogramCharts", {n}, ""},
        {"ClearCurrentHistogram", {n, Value::from_bool(false)}, ""},
        {"v_mail_get", {}, "error: system.v_mail_get cannot run: the program has no mail service"},
        {"v_scan_code", {n}, "error: system.v_scan_code cannot run"},
        {"v_new_basic_module", {Value::from_text("x")}, "error: system.v_new_basic_module cannot run"},
        {"v_uo_enable_auto_hiding", {n}, "error: system.v_uo_enable_auto_hiding cannot run"},
    };
    for (const auto& c : cases) {
        const std::string got = call(c.name, c.args);
        if (c.answer.rfind("error: ", 0) == 0)
            EXPECT_EQ(got.rfind(c.answer, 0), 0u) << c.name << " answered " << got;
        else
            EXPECT_EQ(got, c.answer) << c.name;
    }
    SetUIMode(mode);
    // The kernel's names of two operations answer as the operations do: a grid that is not there, and
    // a dialog asked for without its name.
    const std::vector<Value> grid_args{Value::from_long(9999), Value::from_long(0)};
    EXPECT_EQ(call("v_refresh_grid_content", grid_args), call("RefreshGrid", grid_args));
    const std::string no_name = call("CreateModelessDialog");
    EXPECT_EQ(no_name.rfind("error: ", 0), 0u) << no_name;
    EXPECT_EQ(call("v_create_modeless_dlg"), no_name);
}

TEST_F(Interface_operations, EveryOperationOfThisFolderIsBoundOrSaysWhyNot) {
    for (const char* name :
         {"CompileIcon", "ResetTimeLocationVisibility", "SetCursorChangeExpressions", "PreparePathVariable",
          "GetIconImageRemoveFlag", "IsMoreSectionVisible", "GetUIMode", "InvalidateUI", "AddValueToHistogram",
          "RemoveValueFromHistogram", "AddValueToHistogramRange", "RemoveValueFromHistogramRange",
          "RefreshHistogramCharts", "ClearCurrentHistogram", "BuildContextOperations", "CollectUserOperations",
          "get_system_current_dpi", "v_create_modeless_dlg", "v_new_basic_module", "v_mail_get",
          "v_uo_enable_auto_hiding", "v_refresh_grid_content", "v_scan_code"}) {
        EXPECT_GE(script_types::system_operation_index(name), 0) << name;
        EXPECT_TRUE(ns.system().has_member(member_name(name))) << name;
    }
    EXPECT_TRUE(script_types::unavailable_reason("GetUIMode").empty());
    EXPECT_TRUE(script_types::unavailable_reason("CompileIcon").empty());
    EXPECT_FALSE(script_types::unavailable_reason("v_mail_get").empty());
}

// The remove flag of an icon image is whether RemoveIconImage would take it.
TEST_F(Interface_operations, TheRemoveFlagFollowsTheIconsImages) {
    const long id = 77001;
    for (int side : {16, 32})
        ASSERT_TRUE(icon_manager.AddIconImage(id, wtest::solid_icon(RGB(side, 0, 0), side)));
    const auto flag = [&](long index) {
        return call("GetIconImageRemoveFlag", {Value::from_long(id), Value::from_long(index)});
    };
    EXPECT_EQ(flag(0), "1");
    EXPECT_EQ(flag(1), "1");
    EXPECT_EQ(flag(2), "0") << "no third image";
    EXPECT_EQ(flag(-1), "0");
    EXPECT_EQ(call("RemoveIconImage", {Value::from_long(id), Value::from_long(1)}), "True");
    EXPECT_EQ(flag(1), "0") << "taken away";
    icon_manager.RemoveIconImage(id, 0);
}

// Hidden shapes of the time-location charts show again; other charts keep theirs.
TEST(Time_location_visibility, HiddenShapesOfTheTimeLocationChartsShowAgain) {
    CGraphicsManager graphics;
    auto chart = std::make_unique<CTimeLocShapeManager>(&graphics);
    auto other = std::make_unique<CMLShapeManager>(&graphics);
    const auto add = [](CShapeManager& manager, bool hidden) {
        CShape* shape = manager.AddShape(std::make_unique<CRectShape>(&manager));
        shape->SetShapeFlags(shape_flags::hidden, hidden);
        return shape;
    };
    CShape* hidden = add(*chart, true);
    CShape* shown = add(*chart, false);
    CShape* elsewhere = add(*other, true);
    ASSERT_NE(graphics.RegisterShapeManager(5, std::move(chart)), nullptr);
    ASSERT_NE(graphics.RegisterShapeManager(6, std::move(other)), nullptr);

    EXPECT_EQ(script_types::reset_time_location_visibility(graphics), 1);
    EXPECT_EQ(hidden->GetShapeFlags() & shape_flags::hidden, 0u);
    EXPECT_EQ(shown->GetShapeFlags() & shape_flags::hidden, 0u);
    EXPECT_NE(elsewhere->GetShapeFlags() & shape_flags::hidden, 0u) << "not a time-location chart";
    EXPECT_EQ(script_types::reset_time_location_visibility(graphics), 0) << "nothing left to show";
}

// A planning project with the default repository's operations (see the document's own tests): an
// activity offers the group "Progress" (1000) with "Mark as complete" (1001, while Progress < 100) and
// "Reset progress" (1002, while Progress > 0), the group "Look" (1010) with the submenu "Colour" (1011:
// Red 1012, Green 1013).
class Project_interface : public Dig_and_pour_fixture {
protected:
    void SetUp() override {
        Dig_and_pour_fixture::SetUp();
        m_pThread->m_pDocument = m_doc;
        ASSERT_TRUE(script_types::install_system_object(Script_machine::current().ns()));
    }
    void TearDown() override {
        vqdoc::deferred_document_request = {};
        Dig_and_pour_fixture::TearDown();
    }
    Value call(const char* name, std::vector<Value> args = {}) {
        Value out;
        EXPECT_TRUE(Script_machine::current().ns().system().call_member(
            Script_machine::current(), member_name(name), Args(args.data(), args.size()), out))
            << name;
        return out;
    }
    static Value item(qItem* i) { return Value::from_object(kernel::binding::item_object(i)); }
    static long member(const Value& entry, const char* name) {
        Value v;
        EXPECT_TRUE(entry.object()->get_member(Script_machine::current(), member_name(name), v)) << name;
        return to_long(v);
    }
    static std::string text(const Value& entry, const char* name) {
        Value v;
        EXPECT_TRUE(entry.object()->get_member(Script_machine::current(), member_name(name), v)) << name;
        return to_text(v);
    }
    static std::vector<long> ids(const Value& list) {
        std::vector<long> out;
        for (std::size_t i = 0; list.object() != nullptr && i < list.object()->size(); ++i)
            out.push_back(member(list.object()->at(i), "Id"));
        return out;
    }
};

// The list a script gets is the context menu's: its submenus and the operations that act on an item,
// under the model's property names; group headers only divide the menu.
TEST_F(Project_interface, ScriptsListTheOperationsTheContextMenuOffers) {
    const Value dig = call("BuildContextOperations", {item(m_dig), item(project_item())});
    ASSERT_NE(dig.object(), nullptr);
    ASSERT_TRUE(dig.object()->is_collection());
    const std::vector<long> dig_ids = ids(dig);
    ASSERT_GE(dig_ids.size(), 4u);
    EXPECT_EQ(std::vector<long>(dig_ids.begin(), dig_ids.begin() + 4), (std::vector<long>{1001, 1011, 1012, 1013}));
    EXPECT_EQ(text(dig.object()->at(0), "Caption"), "Segna come completata");
    EXPECT_EQ(member(dig.object()->at(1), "KindKey"), User_operation_info::kind_submenu);
    EXPECT_GT(member(dig.object()->at(2), "Level"), member(dig.object()->at(1), "Level")) << "inside the submenu";
    EXPECT_EQ(ids(call("BuildContextOperations", {item(m_pour), item(project_item())})).front(), 1002)
        << "a finished activity can only be reset";
    // Without an item a script is offered the focused item's operations: it always asks with flag bit 0.
    focus_activator.focus_object(m_pour);
    EXPECT_EQ(ids(call("BuildContextOperations", {})).front(), 1002) << "the focused activity's";
    focus_activator.reset();

    // The same operations, in the same order, as the menu the planner right-clicks.
    HMENU popup = ::CreatePopupMenu();
    Operation_menu menu;
    const int commands = menu.Fill(popup, m_doc, m_dig, project_item());
    std::vector<long> commanded;
    for (long id : dig_ids)
        if (id != 1011)
            commanded.push_back(id);
    std::vector<long> from_menu;
    for (int i = 0; i < commands; ++i)
        from_menu.push_back(menu.GetOperation(Operation_menu::first_command + static_cast<UINT>(i))->Id);
    ::DestroyMenu(popup);
    EXPECT_EQ(commanded, from_menu);
}

// The operations of the item the user works on, each with its item and state; without the states
// asked for only the admitted ones.
TEST_F(Project_interface, ScriptsCollectTheOperationsOfTheItemWorkedOn) {
    const Value all = call("CollectUserOperations", {Value::from_long(1), item(m_pour)});
    ASSERT_NE(all.object(), nullptr);
    bool saw_reset = false, saw_complete = false;
    for (std::size_t i = 0; i < all.object()->size(); ++i) {
        const Value e = all.object()->at(i);
        Value on;
        ASSERT_TRUE(e.object()->get_member(Script_machine::current(), member_name("Item"), on));
        if (member(e, "Id") == 1002) {
            saw_reset = true;
            EXPECT_EQ(member(e, "State"), User_operation_info::state_admitted);
            EXPECT_EQ(kernel::binding::object_item(on.object()), m_pour);
        }
        if (member(e, "Id") == 1001) {
            saw_complete = true;
            EXPECT_NE(member(e, "State"), User_operation_info::state_admitted) << "Pour is complete";
        }
    }
    EXPECT_TRUE(saw_reset);
    EXPECT_TRUE(saw_complete) << "every state was asked for";
    const std::vector<long> admitted = ids(call("CollectUserOperations", {Value::from_long(0), item(m_pour)}));
    EXPECT_EQ(std::count(admitted.begin(), admitted.end(), 1001), 0);
    EXPECT_EQ(std::count(admitted.begin(), admitted.end(), 1002), 1);
}

// A refresh asked for waits until its delay has passed, for the document's idle pass; a request to
// rebuild the whole interface is never made smaller by a later one.
TEST_F(Project_interface, InvalidatingTheInterfaceLeavesARequestForTheIdlePass) {
    using Request = vqdoc::Deferred_document_request;
    static std::uint32_t clock = 5000;
    CursorItem::SetTickSource([] { return clock; });
    const struct {
        bool rebuild;
        int code;
    } steps[] = {{false, Request::forms_request}, {true, Request::refresh_interface},
                 {false, Request::refresh_interface}};
    vqdoc::deferred_document_request = {};
    for (const auto& s : steps) {
        call("InvalidateUI", {Value::from_bool(s.rebuild)});
        m_doc->ProcessCursorIdle();
        EXPECT_TRUE(CursorItem::IsUIInvalidationPending(m_doc)) << "refreshed before the delay";
        clock += 500;
        m_doc->ProcessCursorIdle();
        EXPECT_EQ(vqdoc::deferred_document_request.document, m_doc);
        EXPECT_EQ(vqdoc::deferred_document_request.code, s.code) << s.rebuild;
        if (s.code == Request::forms_request)
            vqdoc::deferred_document_request = {};
    }
    // Two calls in a row make one refresh, of the larger kind.
    vqdoc::deferred_document_request = {};
    call("InvalidateUI", {Value::from_bool(true)});
    call("InvalidateUI", {Value::from_bool(false)});
    clock += 500;
    m_doc->ProcessCursorIdle();
    EXPECT_EQ(vqdoc::deferred_document_request.code, Request::refresh_interface);
    EXPECT_FALSE(CursorItem::IsUIInvalidationPending(m_doc));
    vqdoc::deferred_document_request = {};
    CursorItem::SetTickSource(nullptr);
}

// As the cursor moves, the first expression runs on the item left and the second on the item reached.
TEST_F(Project_interface, CursorChangeExpressionsRunOnTheItemsLeftAndReached) {
    // Each expression adds to the clipboard's text: "-" and the item left, "+" and the item reached.
    const char* leave = "system.SetClipboardText(system.GetClipboardText() + \"-\" + self.Name)";
    const char* reach = "system.SetClipboardText(system.GetClipboardText() + \"+\" + self.Name)";
    call("SetCursorChangeExpressions", {Value::from_text(leave), Value::from_text(reach)});
    EXPECT_EQ(m_doc->GetCursorReachExpression().str(), reach);
    const auto trace = [&] { return to_text(call("GetClipboardText")); };
    call("SetClipboardText", {Value::from_text("")});
    EXPECT_EQ(script_types::run_cursor_change_expressions(*m_doc, m_dig, m_pour), 2);
    EXPECT_EQ(trace(), "-Dig+Pour");

    // Through the focus: the activations of two items in turn, each followed by the document's idle
    // pass; a pass without a move runs nothing.
    call("SetClipboardText", {Value::from_text("")});
    focus_activator.focus_object(m_dig);
    focus_activator.activate_pending(1);
    m_doc->ProcessCursorIdle();
    EXPECT_EQ(CursorItem::GetCursorItem(m_doc), m_dig);
    focus_activator.focus_object(m_pour);
    focus_activator.activate_pending(1);
    m_doc->ProcessCursorIdle();
    m_doc->ProcessCursorIdle();
    EXPECT_EQ(trace(), "+Dig-Dig+Pour");

    // While a modal dialog runs the cursor keeps still; the first pass after it catches up.
    call("SetClipboardText", {Value::from_text("")});
    {
        const CursorItem::Modal_dialog_scope modal;
        focus_activator.focus_object(m_dig);
        focus_activator.activate_pending(1);
        m_doc->ProcessCursorIdle();
        EXPECT_EQ(trace(), "");
    }
    m_doc->ProcessCursorIdle();
    EXPECT_EQ(trace(), "-Pour+Dig");

    // Empty texts end them.
    call("SetCursorChangeExpressions", {Value::from_text(""), Value::from_text("")});
    EXPECT_EQ(script_types::run_cursor_change_expressions(*m_doc, m_pour, m_dig), 0);
}

} // namespace
