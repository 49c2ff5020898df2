// The employee and document folder boxes: their rows follow the box's collection in order, pointing at
// a row hands its item to scripts, a value that is no collection leaves no rows, and the shared
// trackers follow the box that asks.
#include "CProcedureListBoxes.h"

#include "figura/CSimpleRectTracker.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include "vqkernel/tests/default_repository_fixture.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long box_template = 786899001;

// A project whose procedure lists three items, and a template that places a box and gives its rows'
// texts.
class ProcedureListBox : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        for (const char* name : {"Anna", "Bruno", "Carla"})
            add_item(name);
        auto& engine = qEngine_resources::instance();
        qItem* tmpl = engine.create_item(thread, engine.get_qtype("SensorTemplate"));
        ASSERT_NE(tmpl, nullptr);
        tmpl->SetProperty(thread, "Id", variant(box_template));
        const std::pair<const char*, const char*> fields[] = {{"1", "1000"},        {"2", "1000"},
                                                              {"3", "6000"},        {"4", "3000"},
                                                              {"70", "self.Value"}, {"170", "self.Value"}};
        for (const auto& [key, expression] : fields) {
            qItem* field = tmpl->get_collection("Fields")->CreateNewElement(thread);
            field->SetProperty(thread, "Key", variant(vq_string(key)));
            field->SetProperty(thread, "Expression", variant(vq_string(expression)));
        }
        thread->commit_transaction();
    }
    qItem* add_item(const char* name) {
        qItem* o = project->get_collection("Procedure")->CreateNewElement(thread);
        o->SetProperty(thread, "Value", variant(vq_string(name)));
        return o;
    }
    // A box bound to the project, listing what `collection` gives.
    template <class Box> std::unique_ptr<Box> make_box(long sensor, const char* collection) {
        auto box = std::make_unique<Box>(nullptr);
        box->SetTemplateKey(static_cast<std::uint32_t>(box_template));
        box->SensorSetExpression(sensor, collection);
        box->SetDocumentItem(project);
        box->ReadData();
        return box;
    }
    static qItem* arg_item() {
        Qvm_interpreter vm;
        return kernel::binding::to_variant(vm.GetValue("g_ArgItem")).GetItem();
    }
    qItem* procedure(int i) const { return project->get_collection("Procedure")->GetAt(i); }
};

// Each box lists the collection's items in order with their texts; pointing at the middle of the
// second of three columns (or rows) hands the second item to scripts, and the box's drawing reaches
// over its perspective faces.
TEST_F(ProcedureListBox, PointingAtARowHandsItsItemToScripts) {
    std::unique_ptr<CProcedureListBoxDo> boxes[] = {
        make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, "Procedure"),
        make_box<CProcedureDocumentFolderDo>(CProcedureDocumentFolderDo::FB_FOLDERS, "Procedure")};
    const bool columns[] = {true, false};
    for (int b = 0; b < 2; ++b) {
        CProcedureListBoxDo& box = *boxes[b];
        ASSERT_EQ(box.GetRowCount(), 3) << b;
        const char* names[] = {"Anna", "Bruno", "Carla"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(box.GetRow(i)->GetItem(), procedure(i)) << b;
            EXPECT_EQ(box.GetRow(i)->GetIndex(), i);
            EXPECT_EQ(box.GetRow(i)->Text(), names[i]) << b;
        }
        const RECT r = box.GetRect();
        ASSERT_GT(r.right - r.left, 30);
        ASSERT_GT(r.bottom - r.top, 30);
        const RECT drawn = box.GetDrawRect();
        EXPECT_LE(drawn.top, r.top - box.Depth());
        EXPECT_GE(drawn.right, r.right + box.Depth());

        const LONG w = r.right - r.left, h = r.bottom - r.top;
        const POINT second =
            columns[b] ? POINT{r.left + w / 2, r.top + h / 4} : POINT{r.left + w / 4, r.top + h / 2};
        variant out;
        ASSERT_TRUE(box.getProperty(210, out, &second, nullptr)) << b;
        EXPECT_EQ(out.ToLong(), 33);
        EXPECT_EQ(arg_item(), procedure(1)) << b;
        const POINT last{r.right - 1, r.bottom - 1};
        ASSERT_TRUE(box.getProperty(210, out, &last, nullptr));
        EXPECT_EQ(arg_item(), procedure(2)) << b;
        // Outside the box the base answers, and the item handed before stays.
        const POINT outside{r.right + 100, r.bottom + 100};
        box.getProperty(210, out, &outside, nullptr);
        EXPECT_EQ(arg_item(), procedure(2)) << b;
    }
}

// A sensor value that is no collection leaves the box without rows: it answers 0 and false to pointing.
// A point falls in the row drawn there, to the last pixel, however many rows share the pixels.
TEST_F(ProcedureListBox, NoCollectionOrNoRoomGivesNoRow) {
    for (const char* expression : {"42", "self.Procedure.Count", "nothing_here"}) {
        auto box =
            make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, expression);
        EXPECT_EQ(box->GetRowCount(), 0) << expression;
        const RECT r = box->GetRect();
        const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        variant out(7L);
        EXPECT_FALSE(box->getProperty(210, out, &middle, nullptr)) << expression;
        EXPECT_EQ(out.ToLong(), 0) << expression;
    }
    auto box =
        make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, "Procedure");
    ASSERT_EQ(box->GetRowCount(), 3);
    struct Case {
        RECT r;
        LONG x;
        int row;
    } cases[] = {{{0, 0, 100, 50}, 32, 0},   {{0, 0, 100, 50}, 34, 1},  {{0, 0, 100, 50}, 99, 2},
                 {{0, 0, 100, 50}, 100, -1}, {{10, 10, 12, 50}, 11, 1}, {{10, 10, 10, 50}, 10, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(box->RowAt(c.r, POINT{c.x, 20}), c.row) << c.x;
}

// A new item in the collection shows as a new row once the box re-reads its data.
TEST_F(ProcedureListBox, TheRowsFollowTheCollection) {
    auto box = make_box<CProcedureDocumentFolderDo>(CProcedureDocumentFolderDo::FB_FOLDERS, "self.Procedure");
    ASSERT_EQ(box->GetRowCount(), 3);
    qItem* added = add_item("Dario");
    thread->commit_transaction();
    box->ReadData();
    ASSERT_EQ(box->GetRowCount(), 4);
    EXPECT_EQ(box->GetRow(3)->GetItem(), added);
    EXPECT_EQ(box->GetRow(3)->GetIndex(), 3);
    EXPECT_EQ(box->GetRow(3)->Text(), "Dario");
}

// Drawn on a page: each employee column starts with a line from the box's bottom to its top and on
// into the perspective face, and holds its employee's text; the folder box's rows start with a line
// across and each holds a barrel.
TEST_F(ProcedureListBox, EachRowIsDrawnInItsPlace) {
    auto employees =
        make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, "Procedure");
    auto folders = make_box<CProcedureDocumentFolderDo>(CProcedureDocumentFolderDo::FB_FOLDERS, "Procedure");
    for (CProcedureListBoxDo* box : {static_cast<CProcedureListBoxDo*>(employees.get()),
                                     static_cast<CProcedureListBoxDo*>(folders.get())}) {
        const RECT r = box->GetRect();
        const RECT all{0, 0, r.right + 60, r.bottom + 20};
        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), all.right, all.bottom};
        HDC dc = page.dc();
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        box->Draw(dc, 0, nullptr);
        const bool columns = box == employees.get();
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        // The line that starts the second row, half way along it.
        const POINT line =
            columns ? POINT{r.left + w / 3, r.top + h / 2} : POINT{r.left + w / 2, r.top + h / 3};
        EXPECT_EQ(::GetPixel(dc, line.x, line.y), RGB(0, 0, 0)) << columns;
        if (columns) {
            EXPECT_EQ(::GetPixel(dc, line.x + 7, r.top - 7), RGB(0, 0, 0))
                << "the line goes on into the face";
        } else {
            // The barrel's body: its top edge at a tenth of the inner row's height.
            const LONG y0 = r.top + h / 3 + 3, y1 = r.top + 2 * h / 3 - 3;
            const LONG top = y0 + (y1 - y0) / 10;
            EXPECT_EQ(::GetPixel(dc, r.left + w / 2, top), RGB(0, 0, 0));
        }
        // Some ink of the second row's text near its middle.
        const RECT band =
            columns ? RECT{r.left + w / 3 + 2, r.top + h / 2 - 12, r.left + 2 * w / 3 - 2, r.top + h / 2 + 8}
                    : RECT{r.left + w / 4, r.top + h / 2 - 10, r.right - w / 4, r.top + h / 2 + 8};
        int ink = 0;
        for (LONG y = band.top; y < band.bottom; ++y)
            for (LONG x = band.left; x < band.right; ++x)
                ink += ::GetPixel(dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
        EXPECT_GT(ink, 10) << columns;
    }
}

// Boxes of one class share a tracker: each request rebuilds its handles for the asking box's rows.
TEST_F(ProcedureListBox, TheSharedTrackerFollowsTheBoxThatAsks) {
    auto three =
        make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, "Procedure");
    auto folders = make_box<CProcedureDocumentFolderDo>(CProcedureDocumentFolderDo::FB_FOLDERS, "Procedure");
    project->get_collection("Procedure")->DeleteElement(thread, procedure(2));
    thread->commit_transaction();
    auto two =
        make_box<CWorkFlowProcedureEmployeeDo>(CWorkFlowProcedureEmployeeDo::EB_EMPLOYEES, "Procedure");
    ASSERT_EQ(three->GetRowCount(), 3);
    ASSERT_EQ(two->GetRowCount(), 2);
    struct Case {
        CProcedureListBoxDo* box;
        std::vector<long> place; // dx of each employee handle, dy of each folder handle
    } cases[] = {{three.get(), {16, 50, 83}},
                 {two.get(), {25, 75}},
                 {three.get(), {16, 50, 83}},
                 {folders.get(), {11, 22, 44, 55, 77, 88}}};
    for (const Case& c : cases) {
        CTracker* tracker = c.box->GetTracker(nullptr);
        const std::vector<STrackItem>& items = tracker->GetActiveTrackItemSet(nullptr);
        ASSERT_EQ(items.size(), c.place.size());
        const bool folder = dynamic_cast<CProcedureDocumentFolderDo*>(c.box) != nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(folder ? items[i].dy : items[i].dx, c.place[i]) << i;
            EXPECT_EQ(items[i].anchor, folder ? 54 : 105);
            EXPECT_EQ(items[i].id, folder ? 341 + static_cast<long>(i % 2) : 340);
            EXPECT_EQ(items[i].kind, 266);
        }
    }
    EXPECT_EQ(three->GetTracker(nullptr), two->GetTracker(nullptr));
    EXPECT_NE(dynamic_cast<CEmployeeBoxTracker*>(three->GetTracker(nullptr)), nullptr);
    EXPECT_NE(dynamic_cast<CDocumentFolderBoxTracker*>(folders->GetTracker(nullptr)), nullptr);
    // The kernel knows the boxes' and the rows' sensor classes by name, each under its parent.
    const std::pair<const char*, iSensor_class*> classes[] = {
        {"CWorkFlowProcedureEmployeeDo", &CRectFrameDo::frame_sensor_class()},
        {"CProcedureDocumentFolderDo", &CRectFrameDo::frame_sensor_class()},
        {"CEmployeeData", nullptr},
        {"CDocumentFolderData", nullptr}};
    for (const auto& [name, parent] : classes) {
        iSensor_class* found = iSensor_class::find(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->get_parent(), parent) << name;
    }
}

} // namespace
