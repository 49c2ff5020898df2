// The members of the external objects as a browse server lists them, and the pickers that drop them
// (or a tree of items) down at a cell and keep the path picked.
#include "script_types/Ext_items_browse_server.h"
#include "script_types/Ext_items_picker.h"

#include "forms/CGridToolForGridItem.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqcore/variant.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string data_text(CExtItemsBrowseServer& s, long index, long entry, int* answer = nullptr) {
    variant v;
    const int a = s.GetVData(v, index, nullptr, entry, nullptr, nullptr, 0);
    if (answer)
        *answer = a;
    return v.ToString().str();
}

long member_kind(CExtItemsBrowseServer& s, long entry) {
    variant v;
    return s.GetVData(v, CExtItemsBrowseServer::data_member_kind, nullptr, entry, nullptr, nullptr, 0) == 1
               ? v.ToLong()
               : -1;
}

TEST(Ext_items_browse_server, EachKindListsItsMembersWithTheirSlotsAndKinds) {
    CExtItemsBrowseServer printer(CExtItemsBrowseServer::kind_printer);
    EXPECT_EQ(printer.GetPropertiesCount(0, nullptr), 57);
    EXPECT_EQ(printer.GetClassId(), 0xF003F);
    EXPECT_EQ(printer.GetObjectId(), 1);
    struct Case {
        long entry;
        const char* text;
        long kind;
    };
    for (const Case& c :
         {Case{0, "Circle( , , )", 5}, Case{2, "EndDoc", 5}, Case{6, "PaintPicture( , , , , )", 5},
          Case{7, "Print([, , ])", 5}, Case{9, "Scale([, , , ])", 5}, Case{13, "TextWidth([])", 5},
          Case{14, "ColorMode", 6}, Case{56, "Zoom", 6}}) {
        EXPECT_EQ(data_text(printer, CExtItemsBrowseServer::data_display_text, c.entry), c.text) << c.entry;
        EXPECT_EQ(data_text(printer, CExtItemsBrowseServer::data_display_text_2, c.entry), c.text) << c.entry;
        EXPECT_EQ(member_kind(printer, c.entry), c.kind) << c.entry;
    }
    variant name;
    long flags = 0;
    EXPECT_EQ(printer.GetProperty(3, name, flags, 0, nullptr), 3);
    EXPECT_EQ(name.ToString().str(), "EndPage");
    EXPECT_EQ(flags, 2);

    CExtItemsBrowseServer automation(CExtItemsBrowseServer::kind_automation);
    EXPECT_EQ(automation.GetPropertiesCount(0, nullptr), 2);
    EXPECT_EQ(data_text(automation, CExtItemsBrowseServer::data_display_text, 0), "CloseSession");
    EXPECT_EQ(data_text(automation, CExtItemsBrowseServer::data_display_text, 1), "OpenSession( )");
    EXPECT_EQ(member_kind(automation, 1), 5);

    for (const std::uint32_t kind : {0x330000U, 0U, 0xF30000U, 0x123456U}) {
        CExtItemsBrowseServer other(kind);
        EXPECT_EQ(other.GetPropertiesCount(0, nullptr), 0) << std::hex << kind;
        EXPECT_EQ(member_kind(other, 0), -1) << std::hex << kind;
        EXPECT_EQ(other.GetNameList(kind) == nullptr, kind == 0x123456U) << std::hex << kind;
    }
}

TEST(Ext_items_browse_server, RequestsOutsideTheListAnswerNothingAndLeaveTheValue) {
    CExtItemsBrowseServer printer(CExtItemsBrowseServer::kind_printer);
    struct Case {
        long index;
        long entry;
    };
    for (const Case c : {Case{115000, 57}, Case{115000, -1}, Case{200060, 57}, Case{115001, 3}, Case{0, 0}}) {
        variant v(vq_string("kept"));
        EXPECT_EQ(printer.GetVData(v, c.index, nullptr, c.entry, nullptr, nullptr, 0), 0)
            << c.index << " " << c.entry;
        EXPECT_EQ(v.ToString().str(), "kept");
    }
    variant v(vq_string("kept"));
    EXPECT_EQ(printer.GetVData(v, "Copies", nullptr, 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(printer.SetVData(v, "Copies", nullptr, 0, nullptr), 1);
    EXPECT_EQ(printer.SetVData(v, 15L, nullptr, 0, nullptr), 1);
    EXPECT_EQ(v.ToString().str(), "kept") << "nothing is read or written by name";
}

TEST(Ext_items_browse_server, ASignatureShowsItsRequiredAndOptionalSlots) {
    struct Case {
        long code;
        const char* text;
    };
    for (const Case c :
         {Case{0, "F"}, Case{2003, "F( ,[, , , ])"}, Case{101002, "F([, , ...])"}, Case{100000, "F()"},
          Case{1000, "F( )"}, Case{3000, "F( , , )"}, Case{1, "F([])"}, Case{100001, "F([...])"}}) {
        EXPECT_EQ(CExtItemsBrowseServer::FormatSignature(vq_string("F"), c.code).str(), c.text) << c.code;
    }
}

TEST(Ext_items_picker, AnItemPickKeepsTheLastPartOfThePath) {
    struct Case {
        const char* path;
        const char* kept;
    };
    for (const Case c :
         {Case{"a.b.c", "c"}, Case{"a.b.", "a.b"}, Case{"abc", "abc"}, Case{"", ""}, Case{".", ""}}) {
        EXPECT_EQ(CExtItemsPicker::LastPathPart(vq_string(c.path)).str(), c.kept) << c.path;
    }
}

class Step_app : public testapp::Step_queue_app<> {
protected:
    void no_step_left() override {
        if (CGridToolForGridItem* tool = CExtItemsPicker::GetRunningTool())
            tool->EndDialog(-2); // a test that lost its way must not hang
    }
};

BOOL press(CWnd* tool, UINT key) {
    MSG m{tool->GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    return tool->PreTranslateMessage(&m);
}

class Ext_pickers : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        app = std::make_unique<Step_app>();
    }
    void TearDown() override {
        app.reset();
        Kernel_fixture::TearDown();
    }
    // Runs `act` on the picker's drop-down once it shows; the rows it showed.
    void on_drop_down(std::function<void(CGridToolForGridItem&)> act) {
        app->steps.push_back([this, act = std::move(act)] {
            CGridToolForGridItem* tool = CExtItemsPicker::GetRunningTool();
            ASSERT_NE(tool, nullptr);
            ASSERT_NE(tool->GetGrid(), nullptr);
            rows = tool->GetGrid()->GetRowsTotal();
            act(*tool);
        });
    }
    std::unique_ptr<Step_app> app;
    long rows = -1;
};

TEST_F(Ext_pickers, TheMembersOfAnExternalObjectDropDownAndTheChosenOneIsKept) {
    struct Case {
        const char* name;
        std::function<void(CGridToolForGridItem&)> act;
        const char* path;
    };
    const Case cases[] = {
        {"Enter on the third member",
         [](CGridToolForGridItem& t) {
             // What the user reads in the rows: the members with their argument slots.
             CVQGrid* grid = t.GetGrid();
             const auto* first =
                 dynamic_cast<const CVQTextGridItem*>(grid->GetGridItem(0, grid->DataRowToGridRow(0)));
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->GetText(), "Circle( , , )");
             press(&t, VK_DOWN);
             press(&t, VK_DOWN);
             press(&t, VK_RETURN);
         },
         "EndDoc"},
        {"Escape keeps nothing", [](CGridToolForGridItem& t) { press(&t, VK_ESCAPE); }, ""},
    };
    CExtItemsPicker picker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows = -1;
        on_drop_down(c.act);
        picker.PickExternalItem(nullptr, RECT{10, 10, 200, 30}, nullptr, nullptr,
                                CExtItemsBrowseServer::kind_printer, 0);
        EXPECT_GE(rows, 57) << "every member is a row";
        EXPECT_EQ(picker.GetPickedPath().str(), c.path);
        ASSERT_NE(picker.GetServer(), nullptr);
        EXPECT_EQ(picker.GetServer()->GetKind(), CExtItemsBrowseServer::kind_printer);
        EXPECT_EQ(CExtItemsPicker::GetRunningTool(), nullptr);
    }
}

TEST_F(Ext_pickers, ATreeUnderARootItemOrAServersItemDropsDown) {
    qItem* dig = new_activity("Dig", 2);
    qCollection* steps_of_dig = dig->get_collection("Steps");
    ASSERT_NE(steps_of_dig, nullptr);
    for (const char* step_text : {"Trench", "Fill.Base"}) {
        qItem* s = steps_of_dig->CreateNewElement(thread);
        s->set_property(thread, step_name, variant(step_text));
    }
    const auto pick_second = [](CGridToolForGridItem& t) {
        press(&t, VK_DOWN);
        press(&t, VK_RETURN);
    };
    CExtItemsPicker picker;
    on_drop_down(pick_second);
    picker.PickExternalItem(nullptr, RECT{10, 10, 200, 30}, nullptr, dig, 0, 0);
    EXPECT_EQ(picker.GetPickedPath().str(), "Fill.Base");
    EXPECT_EQ(picker.GetServer(), nullptr) << "a tree pick makes no browse server";

    CFitServer items;
    items.SetServerItem(dig);
    on_drop_down(pick_second);
    picker.PickItem(nullptr, RECT{10, 10, 200, 30}, nullptr, &items);
    EXPECT_EQ(picker.GetPickedPath().str(), "Base") << "an item pick keeps the part behind the last dot";
}

} // namespace
