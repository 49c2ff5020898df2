// What the Gantt draw manager makes for the items of a chart and how it answers its layout's
// questions: the pinned shapes by item type, links and tasks by their draw objects, the densities,
// the area's drawing rectangle, the description type's changes and a chart made anew. And what a task
// bar reads of its look from the task template's values.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CTaskDescription.h"
#include "VorelGantt/CTimeGanttLinkAdapter.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "figura/CLogFont.h"
#include "figura/CSuperLineInfo.h"
#include "figura/Pin_adapter.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/sensors.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

class Gantt_chart_building : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_chart_building() : Gantt_sheet_fixture(220) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qCollection* activities = add_site();
        ASSERT_NE(activities, nullptr);
        tasks = {add_dated(activities, "A", vq_date(2027, 1, 1), 0, 5),
                 add_dated(activities, "B", vq_date(2027, 1, 1), 10, 15)};
    }
    std::vector<qItem*> tasks;
};

TEST_F(Gantt_chart_building, PinnedItemTypesGetTheirKindAndKeyAndJoinThePinnedShapes) {
    CGanttDrawManager m(nullptr, nullptr);
    struct Case {
        long type;
        short kind;
        std::uint32_t key;
    } cases[] = {
        {1, 65, 0x08060000},  {2, 66, 0x08060000},  {3, 64, 0x08060000},
        {4, 71, 0x19640002},  {17, 61, 0x07D90000}, {34, 67, 0x19650002},
        {35, 68, 0x19650002}, {40, 70, 0x08070000}, {200, 69, 0x196E0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        CShape* shape = m.create_and_init_registered_shape(k.type, 4242, tasks[0], 0);
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(dynamic_cast<Pined_rect_base*>(shape), nullptr);
        EXPECT_EQ(shape->GetShapeKind(), k.kind);
        EXPECT_EQ(shape->GetTemplateKey(), k.key) << "the key asked for is not used";
        EXPECT_EQ(shape->GetDocumentItem(), tasks[0]);
        EXPECT_TRUE(m.HoldsShape(shape));
        EXPECT_TRUE(m.IsPinnedShape(shape));
        // Made with bit 0 of the flags, the same kind stays out of the pinned shapes.
        CShape* unpinned = m.create_and_init_registered_shape(k.type, 0, nullptr, 1);
        ASSERT_NE(unpinned, nullptr);
        EXPECT_EQ(unpinned->GetShapeKind(), k.kind);
        EXPECT_FALSE(m.IsPinnedShape(unpinned));
        // Taken out, it leaves the pinned shapes.
        const std::unique_ptr<CShape> gone = m.RemoveGanttShape(shape, 0);
        EXPECT_FALSE(m.IsPinnedShape(shape));
    }
    EXPECT_EQ(CGanttDrawManager::pinned_kind(16), nullptr);
    EXPECT_EQ(CGanttDrawManager::pinned_kind(5), nullptr);
}

TEST_F(Gantt_chart_building, LinksTasksAndOtherTypesComeFromTheirDrawObjects) {
    CGanttDrawManager m(nullptr, nullptr);
    CShape* link = m.create_and_init_registered_shape(CGanttDrawManager::link_item_type, 777, tasks[1], 0);
    ASSERT_NE(dynamic_cast<CGanttLinkDo*>(link), nullptr);
    EXPECT_EQ(link->GetTemplateKey(), 777u) << "a link keeps the key asked for";
    EXPECT_EQ(link->GetDocumentItem(), tasks[1]);
    EXPECT_NE(dynamic_cast<CTimeGanttLinkAdapter*>(&static_cast<CGanttLinkDo*>(link)->adapter()), nullptr)
        << "a chart by time gives its links the adapter by time";
    EXPECT_FALSE(m.IsPinnedShape(link));

    CShape* task = m.create_and_init_registered_shape(CGanttTaskDo::object_kind, 31, tasks[0], 0);
    ASSERT_NE(dynamic_cast<CGanttTaskDo*>(task), nullptr) << "the registered task draw object";
    EXPECT_EQ(task->GetTemplateKey(), 31u);
    EXPECT_EQ(m.create_and_init_registered_shape(99999, 0, tasks[0], 0), nullptr)
        << "a type no draw object is registered for makes nothing";
    EXPECT_EQ(m.GetShapeCount(), 2);
}

TEST(GanttAreaLogRect, TheMainAxisSpansTheRangeAndAReversedScaleRunsNegative) {
    const RECT whole{500, 0, 50, 0}; // given back to front: normalised
    const RECT current{10, 100, 300, 400};
    struct Case {
        const char* what;
        bool time_horizontal, horz_reversed, vert_reversed;
        RECT want;
    } cases[] = {
        {"time along x", true, false, false, {50, 100, 500, 400}},
        {"time along x over a reversed vertical scale", true, false, true, {50, -300, 500, -100}},
        {"a reversed horizontal scale is not the rows' axis", true, true, false, {50, 100, 500, 400}},
        {"time along y", false, false, false, {10, 0, 300, 0}},
        {"time along y over a reversed horizontal scale", false, true, false, {-290, 0, -10, 0}},
    };
    for (const Case& k : cases) {
        const RECT r = CGanttDrawManager::area_log_rect(k.time_horizontal, k.horz_reversed, k.vert_reversed,
                                                        whole, current);
        EXPECT_EQ(r.left, k.want.left) << k.what;
        EXPECT_EQ(r.top, k.want.top) << k.what;
        EXPECT_EQ(r.right, k.want.right) << k.what;
        EXPECT_EQ(r.bottom, k.want.bottom) << k.what;
    }
}

TEST_F(Gantt_chart_building, TheRowsAxisHasDensityOneAndTheSuperlineFactorIsPutBack) {
    show(site, {tasks[0], tasks[1]});
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->IsTimeHorizontal());
    EXPECT_EQ(m->GetYDensity(), 1.0) << "across the rows";
    // Minutes per HIMETRIC along time: the axis's minutes per pixel over HIMETRIC per pixel.
    EXPECT_NEAR(m->GetXDensity(), m->axis().minutes_per_pixel() / m->convDP2Himetric(1), 1e-9);
    EXPECT_GT(m->GetXDensity(), 1.0) << "a day of 1440 minutes takes some pixels";
    EXPECT_EQ(CSuperLineInfo::GetLineWidthFactor(), 1.0f) << "after the drawing";
    // A sheet the user sized: the range's 16 days (B's last day whole) over 8.4667 cm along time are
    // 20 pixels a day.
    ASSERT_EQ(m->range().last - m->range().first, 16 * 24 * 60);
    m->on_area_range_set_in_cm(8.4667, 3.0);
    EXPECT_TRUE(m->IsUserSheetMode());
    EXPECT_EQ(m->day_pixels(), 20);
    m->on_area_range_set_in_cm(0.0, 3.0);
    EXPECT_EQ(m->day_pixels(), 20) << "a sheet of no width changes nothing";
    CSuperLineInfo::SetLineWidthFactor(-3.0f);
    EXPECT_EQ(CSuperLineInfo::GetLineWidthFactor(), 1.0f) << "no negative factor";
}

TEST_F(Gantt_chart_building, AChartMadeAnewLosesItsShapesAndMakesThemAtTheNextLayOut) {
    show(site, {tasks[0], tasks[1]});
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->find_task(tasks[0]->get_handle()), nullptr);
    ASSERT_TRUE(m->shapes_loaded());
    m->Reinitialize(false);
    EXPECT_FALSE(m->shapes_loaded());
    EXPECT_EQ(m->GetShapeCount(), 0) << "every shape went";
    EXPECT_EQ(m->find_task(tasks[0]->get_handle()), nullptr);
    EXPECT_EQ(m->progress_line(), nullptr);
    paint();
    EXPECT_TRUE(m->shapes_loaded());
    ASSERT_NE(m->find_task(tasks[0]->get_handle()), nullptr) << "the lay-out made the bars again";
    EXPECT_NE(m->progress_line(), nullptr);
    EXPECT_EQ(m->find_task(tasks[0]->get_handle())->GetShapeManager(), m);
}

// The description type's items as the manager's data container: items that come or go reload the
// settings when the kernel delivers its messages; a change of an item's values does not.
TEST_F(Gantt_chart_building, DescriptionsComingAndGoingReloadTheSettings) {
    qType* type = qEngine_resources::instance().create_type(0x40400226, "TaskDescription");
    type->add_property("Settings", variant::vt_string);
    qItem* chart = add_template(Gantt_settings::chart_template);
    add_field(chart, "9506", "\"TaskDescription\"");
    add_field(chart, "9507", "self.Settings");
    const auto add = [&](const char* settings) {
        qItem* d = qEngine_resources::instance().create_item(thread, type);
        d->SetProperty(thread, "Settings", variant(settings));
        return d;
    };
    qItem* first = add("self.Name;2;1;0;0;0;100;0;1;0;0;0;0");
    show(site, {tasks[0], tasks[1]});
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->description_infos().size(), 1u);
    const auto deliver = [&] { return Item_move_messages::deliver(thread->get_thread_number()); };
    (void)deliver(); // what the set-up queued

    add("self.Name;0;1;2;0;0;100;0;1;0;0;0;0");
    thread->commit_transaction();
    EXPECT_GE(deliver(), 1) << "the manager watches the description type";
    EXPECT_EQ(m->description_infos().size(), 2u) << "a new description is read at delivery, before a paint";

    const CGanttTaskDescriptionInfo* kept = m->description_infos().front().get();
    first->SetProperty(thread, "Settings", variant("self.Name;0;0;0;0;0;0;0;0;0;0;0;0"));
    thread->commit_transaction();
    (void)deliver();
    ASSERT_EQ(m->description_infos().size(), 2u);
    EXPECT_EQ(m->description_infos().front().get(), kept) << "a changed value reloads nothing";

    qEngine_resources::instance().delete_item(thread, first);
    thread->commit_transaction();
    EXPECT_GE(deliver(), 1);
    EXPECT_EQ(m->description_infos().size(), 1u) << "a deleted description goes at delivery";
}

// The task template's values give the bar its display switches and style values; a bare task bar also
// its font and label (a milestone keeps its label in the first place, and the label follows its
// activity), which a Gantt task, whose descriptions stand for its label, does not read.
TEST_F(Gantt_chart_building, ATaskBarReadsItsLookFromTheTemplatesValues) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    const std::string face(40, 'F');
    const std::string quoted_face = "\"" + face + "\"";
    for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"8020", "2"},
             {"8021", "0"},
             {"8301", "1"},
             {"8302", "3"},
             {"8060", "5"}, // read as 0 or 1
             {"9200", "1"},
             {"8600", "7"},
             {"8601", "0"},
             {"8080", "12"},
             {"8081", "13"},
             {"8260", "\"255;0;3;65280;0\""}, // the line colour's field is missing: 0
             {"8035", quoted_face.c_str()},
             {"8039", "1"},
             {"8041", "1"},
             {"8032", "3"},
             {"8036", "14"},
             {"8030", "self.Name & \"!\""},
         })
        add_field(tmpl, key, text);
    add_field(tmpl, "9201", "self.Name = \"B\""); // B is a milestone
    show(site, {tasks[0], tasks[1]});
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* a = m->find_task(tasks[0]->get_handle());
    CGanttTaskDo* b = m->find_task(tasks[1]->get_handle());
    ASSERT_TRUE(a && b);

    const CWFTaskDo::Display_settings& d = a->display_settings();
    EXPECT_EQ(d.start_constraint, 2);
    EXPECT_EQ(d.end_constraint, 0);
    EXPECT_EQ(d.total_float, 1);
    EXPECT_EQ(d.free_float, 3);
    EXPECT_EQ(d.fixed_range, 1);
    EXPECT_TRUE(a->UsesFixedRange());
    EXPECT_FALSE(d.milestone);
    EXPECT_TRUE(d.completed);
    EXPECT_EQ(d.image_switch_1, 1);
    EXPECT_EQ(d.image_switch_2, 0);
    EXPECT_EQ(d.image_id, 12);
    EXPECT_EQ(d.completed_image_id, 13);

    const CWFTaskDo::Style_values& v = a->style_values();
    EXPECT_EQ(v.fill_colour, 255);
    EXPECT_EQ(v.hatch_style, 3) << "a hatch of style 2";
    EXPECT_EQ(v.hatch_colour, 65280);
    EXPECT_EQ(v.line_size, 0.0);
    EXPECT_EQ(v.line_colour, 0);

    EXPECT_TRUE(a->showIcon());
    EXPECT_TRUE(b->display_settings().milestone);

    // A Gantt task has no label of its own: it reads neither font nor text (its descriptions stand
    // for them). Its font is the library's default at the chart's pixel size.
    EXPECT_EQ(a->label_text(), "");
    LOGFONT font{};
    a->GetLogFont(font);
    CLogFont library_font;
    library_font.SetPixSize(m);
    EXPECT_EQ(std::string(font.lfFaceName), std::string(library_font.lfFaceName));
    EXPECT_EQ(font.lfHeight, library_font.lfHeight);
    EXPECT_EQ(font.lfWeight, library_font.lfWeight);
    EXPECT_EQ(font.lfEscapement, 0) << "a bar along x";

    // A bare task bar of the same activities reads both from the template.
    struct Bare {
        CGanttDrawManager manager{nullptr, nullptr};
        CWFTaskDo bar{nullptr, &manager};
    };
    Bare bare_a, bare_b;
    bare_a.bar.set_item(tasks[0]->get_handle());
    bare_b.bar.set_item(tasks[1]->get_handle());
    bare_a.bar.GetLogFont(font);
    EXPECT_EQ(std::string(font.lfFaceName), face.substr(0, 31)) << "a face of 40 characters is cut to 31";
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfHeight, 14);
    EXPECT_EQ(bare_a.bar.text_placement(), 3);
    EXPECT_EQ(bare_a.bar.label_text(), "A!");
    EXPECT_EQ(bare_b.bar.text_placement(), 0) << "a milestone's label keeps the first place";
    EXPECT_EQ(bare_b.bar.label_text(), "B!");

    // The label follows its activity's name when the kernel tells the bar.
    tasks[0]->SetProperty(thread, "Name", variant("Alfa"));
    thread->commit_transaction();
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(bare_a.bar.label_text(), "Alfa!");
    EXPECT_EQ(a->label_text(), "");
}

} // namespace
