// A task bar as the graphics library sees it: its outline, label box, hit codes and properties, what it
// paints (fill, progress, flags, icon, label), and how a placement or a drag of a constraint flag
// reaches the task's scripts.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "figura/CGTLRect.h"
#include "figura/CGraphicsManager.h"
#include "figura/Vorel_resources.h"
#include "figura/gantt_codes.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int one_day = 24 * 60;

class Gantt_task_bar_shape : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_task_bar_shape() : Gantt_sheet_fixture(220) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        activity->add_property("End", variant::vt_date);
        activity->add_property("Kind", variant::vt_long);
        activity->add_property("Note", variant::vt_string);
        activity->add_property("Limit", variant::vt_date);
        qType* site_type = qEngine_resources::instance().create_type(0x40400232, "Site");
        site_type->add_collection("Activities", activity_code);
        site = qEngine_resources::instance().create_item(thread, site_type);
        task = site->get_collection("Activities")->CreateNewElement(thread);
        task->set_property(thread, name, variant("A"));
        task->SetProperty(thread, "Start", variant(vq_date(2027, 1, 4)));
        task->SetProperty(thread, "End", variant(vq_date(2027, 1, 8)));
        tmpl = add_template(CGanttDrawManager::task_template);
    }
    // The activity's bar on the painted column.
    CGanttTaskDo* painted() {
        if (!shown) {
            show(site, {task});
            shown = true;
        }
        paint();
        CGanttDrawManager* m = manager();
        return m ? m->find_task(task->get_handle()) : nullptr;
    }
    // The bar alone on a white page, its pixel at a point.
    COLORREF drawn_at(CWFTaskDo& bar, POINT p) {
        const RECT page = all();
        FillRect(shot.dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        bar.Draw(shot.dc, 0, nullptr);
        return GetPixel(shot.dc, p.x, p.y);
    }
    variant value(const char* property) const {
        variant v;
        task->GetProperty(thread, property, v);
        return v;
    }
    qItem* task = nullptr;
    qItem* tmpl = nullptr;
    bool shown = false;
};

// A bare task bar (no Gantt task's own outline) bound to the activity, placed on a rectangle.
struct Bare_bar {
    CGanttDrawManager manager{nullptr, nullptr};
    CWFTaskDo bar{nullptr, &manager};
    Bare_bar(qItem* item, const RECT& r) {
        bar.set_item(item->get_handle());
        bar.place(r);
    }
};

// The outline's points by kind: a milestone 10 by 7 is a diamond 8 high (its odd height raised), a bar
// 6 wide and 20 high bevels by 3 (half the width), a summary as thick as its rectangle has legs of no
// depth, a plain bar its rectangle; every outline closes on its first point. (The bare bar runs by
// location: its milestone switch is 9202.)
TEST_F(Gantt_task_bar_shape, TheOutlineFollowsTheBarsKind) {
    struct Case {
        const char* what;
        const char* field;
        RECT r;
        std::vector<POINT> points;
    } cases[] = {
        {"milestone", "9202", {10, 20, 20, 27}, {{10, 24}, {14, 20}, {18, 24}, {14, 28}, {10, 24}}},
        {"bevelled", "8402", {10, 20, 16, 40}, {{10, 40}, {13, 20}, {13, 20}, {16, 40}, {10, 40}}},
        {"summary",
         "8050",
         {10, 20, 50, 30},
         {{10, 30}, {10, 20}, {50, 20}, {50, 30}, {50, 30}, {50, 30}, {10, 30}, {10, 30}, {10, 30}}},
        {"plain", nullptr, {10, 20, 50, 30}, {{10, 30}, {10, 20}, {50, 20}, {50, 30}, {10, 30}}},
    };
    std::vector<std::pair<std::string, qItem*>> fields;
    for (const Case& c : cases)
        if (c.field)
            fields.emplace_back(c.field, add_field(tmpl, c.field, "0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& [key, f] : fields)
            f->SetProperty(thread, "Expression", variant(c.field && key == c.field ? "1" : "0"));
        thread->commit_transaction();
        Bare_bar b(task, c.r);
        POINT points[20];
        const int n = b.bar.GetOutline(points, nullptr, c.r.left, c.r.top, c.r.right, c.r.bottom);
        ASSERT_EQ(n, static_cast<int>(c.points.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(points[i].x, c.points[static_cast<std::size_t>(i)].x) << "point " << i;
            EXPECT_EQ(points[i].y, c.points[static_cast<std::size_t>(i)].y) << "point " << i;
        }
    }
}

// The label's box by placement (8032): after the bar, on it, the bar widened to a label wider than the
// bar, inside it; the box the bar invalidates holds them.
TEST_F(Gantt_task_bar_shape, TheLabelsBoxFollowsItsPlacement) {
    add_field(tmpl, "8030", "\"A label much wider than its bar\"");
    add_field(tmpl, "8036", "-12");
    qItem* placement = add_field(tmpl, "8032", "0");
    thread->commit_transaction();
    const RECT r{100, 20, 120, 32};
    for (const long p : {0L, 2L, 3L, 4L}) {
        SCOPED_TRACE(p);
        placement->SetProperty(thread, "Expression", variant(std::to_string(p)));
        thread->commit_transaction();
        Bare_bar b(task, r);
        b.bar.ReadFont();
        LOGFONT lf{};
        b.bar.GetLogFont(lf);
        const SIZE s = CGraphicsManager::CalcTextSize(nullptr, b.bar.label_text(), lf);
        ASSERT_GT(s.cx, r.right - r.left);
        RECT t{};
        b.bar.GetTextRect(t, nullptr);
        switch (p) {
        case 0:
            EXPECT_EQ(t.left, r.right + 10 - 5);
            EXPECT_EQ(t.right, r.right + 10 + s.cx + 5);
            break;
        case 2:
            EXPECT_TRUE(EqualRect(&t, &r));
            break;
        case 3:
            EXPECT_EQ(t.left, r.left + 2);
            EXPECT_EQ(t.right, r.left + s.cx) << "widened to the label";
            break;
        case 4:
            EXPECT_EQ(t.left, r.left + 5);
            EXPECT_EQ(t.right, r.right - 5);
            break;
        }
        const RECT covered = b.bar.GetDrawRect();
        RECT both{};
        UnionRect(&both, &covered, &t);
        EXPECT_TRUE(EqualRect(&both, &covered)) << "the drawn area holds the label";
    }
}

// Hit codes: the constraint flags' zones answer 260 and 261 with their cursor; Shift on a bar 3 units
// long makes its edges a move; a point off the bar answers nothing. Properties 205, 210 and 221.
TEST_F(Gantt_task_bar_shape, HitCodesAndPropertiesOfTheBar) {
    add_field(tmpl, "8020", "1");
    add_field(tmpl, "8021", "1");
    add_field(tmpl, "8022", "self.Start");
    add_field(tmpl, "8023", "self.End");
    add_field(tmpl, "8008", "1");
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const RECT c = bar->GetConstraintRect();
    HitTestInfo info;
    EXPECT_EQ(bar->HitTest(c.left, c.bottom - 1, 0, 0, &info, nullptr), 260);
    EXPECT_EQ(info.cursor, 1002);
    EXPECT_EQ(info.shape, bar);
    EXPECT_EQ(bar->HitTest(c.right, c.bottom - 1, 0, 0, &info, nullptr), 261);
    const RECT r = bar->GetRect();
    EXPECT_EQ(bar->HitTest(r.left + (r.right - r.left) / 2, r.bottom + 40, 0, 0, nullptr, nullptr), 0);

    variant v;
    ASSERT_TRUE(bar->getProperty(205, v, nullptr, nullptr));
    EXPECT_EQ(v.GetLong(), 1);
    const POINT start_zone{r.left + 1, (r.top + r.bottom) / 2}, end_zone{r.right - 1, start_zone.y};
    ASSERT_TRUE(bar->getProperty(210, v, &start_zone, nullptr));
    EXPECT_EQ(v.GetLong(), 33);
    ASSERT_TRUE(bar->getProperty(210, v, &end_zone, nullptr));
    EXPECT_EQ(v.GetLong(), 36);
    EXPECT_FALSE(bar->getProperty(221, v, nullptr, nullptr)) << "no milestone";
    ASSERT_TRUE(bar->getProperty(gantt_property::start_date, v, nullptr, nullptr));
    EXPECT_EQ(v.GetDate(), vq_date(2027, 1, 4));

    // A bar 3 units long: with Shift held, its edges move it.
    Bare_bar shortest(task, RECT{200, 50, 203, 60});
    win32::inject_key(VK_SHIFT, true);
    const long with_shift = shortest.bar.HitTest(200, 55, 0, 2, nullptr, nullptr);
    win32::inject_key(VK_SHIFT, false);
    EXPECT_EQ(with_shift, 1);
}

// What the bar paints: its fill in the chart's colour, and with 8960 set no fill but still its progress;
// the start flag green, the end flag red, blue for constraint kind 8; the icon of 8964 before the bar.
TEST_F(Gantt_task_bar_shape, TheBarPaintsItsPartsFromItsValues) {
    add_field(tmpl, "8010", "50");
    add_field(tmpl, "8011", "255"); // red progress
    qItem* hidden = add_field(tmpl, "8960", "0");
    add_field(tmpl, "8020", "1");
    add_field(tmpl, "8021", "1");
    add_field(tmpl, "8022", "self.Start + 1440");
    add_field(tmpl, "8023", "self.End - 1440");
    qItem* kind = add_field(tmpl, "8025", "self.Kind");
    add_field(tmpl, "8964", "32515");
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const RECT r = bar->GetRect();
    ASSERT_GT(r.right - r.left, 10);
    const POINT middle{(r.left + r.right) / 2 + (r.right - r.left) / 4, (r.top + r.bottom) / 2};
    const COLORREF fill = manager()->settings().bar_colour;
    EXPECT_EQ(drawn_at(*bar, middle), fill) << "the fill past the progress";
    const POINT progress{r.left + 2, r.top + 1};
    const auto reddish = [](COLORREF c) {
        return GetRValue(c) > 200 && GetGValue(c) < 200 && GetBValue(c) < 200;
    };
    EXPECT_TRUE(reddish(drawn_at(*bar, progress))) << "the progress along the bar's top";

    hidden->SetProperty(thread, "Expression", variant("1"));
    thread->commit_transaction();
    bar->bind_template();
    EXPECT_EQ(drawn_at(*bar, middle), RGB(255, 255, 255)) << "8960 hides the fill";
    EXPECT_TRUE(reddish(drawn_at(*bar, progress))) << "but not the progress";

    // The flags stand at the constraint span's ends, above its rows.
    const RECT c = bar->GetConstraintRect();
    const auto up = static_cast<LONG>(manager()->convHimetric2DP(600.0) - 2);
    const auto along = static_cast<LONG>(manager()->convHimetric2DP(300.0) / 2);
    EXPECT_EQ(drawn_at(*bar, POINT{c.left + along, c.bottom - up}), RGB(0, 255, 0)) << "the start flag";
    EXPECT_EQ(drawn_at(*bar, POINT{c.right + along, c.bottom - up}), RGB(255, 0, 0)) << "the end flag";
    task->SetProperty(thread, "Kind", variant(std::int32_t{8}));
    thread->commit_transaction();
    (void)kind;
    EXPECT_EQ(drawn_at(*bar, POINT{c.right + along, c.bottom - up}), RGB(0, 0, 255)) << "kind 8";

    // The icon stands before the bar, on its middle.
    int ink = 0;
    drawn_at(*bar, POINT{0, 0});
    for (int x = r.left - 20; x < r.left; ++x)
        for (int y = (r.top + r.bottom) / 2 - 6; y < (r.top + r.bottom) / 2 + 6; ++y)
            ink += GetPixel(shot.dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(ink, 20) << "the icon before the bar";
}

// The progress is a strip from the bar's start to where the work stands: along the bar's top, a fifth
// of its thickness but never under 90 HIMETRIC, shaded lighter towards its middle row; with 8049 it
// ends at the progress position across the bar instead. Under the strip the bar keeps its fill.
TEST_F(Gantt_task_bar_shape, TheProgressIsAShadedStripAlongTheBar) {
    add_field(tmpl, "8010", "50");
    add_field(tmpl, "8011", "255"); // red progress
    qItem* beside = add_field(tmpl, "8049", "0");
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const RECT r = bar->GetRect();
    const long thickness = bar->GetBarThickness();
    ASSERT_GT(thickness, 6);
    const long th =
        std::max(static_cast<long>(0.2 * static_cast<double>(thickness)), manager()->convHimetric2DP(90.0));
    const long px = bar->GetProgressX();
    ASSERT_GT(px - r.left, 10) << "half the bar has its work done";
    const COLORREF fill = manager()->settings().bar_colour;
    const COLORREF red = RGB(255, 0, 0);
    struct Case {
        const char* what;
        long beside; // 8049
        long top;    // the row above the strip's first
    };
    const Case cases[] = {
        {"along the bar's top", 0, r.top},
        {"ending at the progress position across the bar", 1, bar->GetProgressY() - th},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        beside->SetProperty(thread, "Expression", variant(std::to_string(k.beside)));
        thread->commit_transaction();
        bar->bind_template();
        drawn_at(*bar, POINT{0, 0});
        const LONG x = (r.left + static_cast<LONG>(px)) / 2;
        const auto at = [&](LONG px_x, long y) { return GetPixel(shot.dc, px_x, static_cast<int>(y)); };
        EXPECT_EQ(at(x, k.top + 1), red) << "the strip's first row in the progress colour";
        EXPECT_EQ(at(x, k.top + th), red) << "and its last";
        if (th >= 3) {
            const COLORREF lighter = at(x, k.top + 1 + th / 2);
            EXPECT_EQ(GetRValue(lighter), 255);
            EXPECT_GT(GetGValue(lighter), 100) << "the strip is lighter in its middle";
        }
        if (k.top + th + 1 < r.bottom - 1)
            EXPECT_EQ(at(x, k.top + th + 1), fill) << "the fill under the strip";
        EXPECT_EQ(at(static_cast<LONG>(px) + 2, k.top + 1), fill) << "no strip past the progress";
        EXPECT_EQ(at(r.left + 2, k.top + 1), red) << "the strip from the bar's start";
    }
}

// A one-colour picture 4 by 2 written as a PNG in the tests' folder.
std::string one_colour_picture(const char* name, COLORREF colour) {
    std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    const win32::Memory_dc dc{nullptr};
    const win32::Bitmap bitmap{CreateCompatibleBitmap(dc.get(), 4, 2)};
    {
        const win32::Selection selected{dc.get(), bitmap.get()};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(dc.get(), x, y, colour);
    }
    EXPECT_TRUE(win32::detail::save_bitmap_png(bitmap.get(), path.c_str())) << path;
    return path;
}

// A milestone whose image switch is on and whose picture exists is drawn as that picture, and as the
// completed picture once completed; its outline is the rectangle. Without the picture it is a diamond.
TEST_F(Gantt_task_bar_shape, AMilestoneWithAPictureIsDrawnAsThePicture) {
    Vorel_resources::instance().Clear();
    qType* pictures =
        qEngine_resources::instance().create_type(0x40400240, Vorel_resources_library::image_type);
    pictures->add_property("File", variant::vt_string);
    qItem* flag = qEngine_resources::instance().create_item(thread, pictures, 77);
    flag->SetProperty(thread, "File", variant(one_colour_picture("bar_flag.png", RGB(255, 0, 0)).c_str()));
    qItem* done = qEngine_resources::instance().create_item(thread, pictures, 78);
    done->SetProperty(thread, "File", variant(one_colour_picture("bar_done.png", RGB(0, 0, 255)).c_str()));
    add_field(tmpl, "9201", "1");
    add_field(tmpl, "8600", "1");
    qItem* image = add_field(tmpl, "8080", "77");
    add_field(tmpl, "8081", "78");
    add_field(tmpl, "9200", "self.Kind");
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->ReplacesBarByImage());
    const RECT r = bar->GetRect();
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(drawn_at(*bar, middle), RGB(255, 0, 0)) << "the picture";
    POINT points[20];
    EXPECT_EQ(bar->GetOutline(points, nullptr, r.left, r.top, r.right, r.bottom), 5);
    EXPECT_EQ(points[1].x, r.right);
    EXPECT_EQ(points[1].y, r.top);

    task->SetProperty(thread, "Kind", variant(std::int32_t{1}));
    thread->commit_transaction();
    bar->RefreshAll();
    EXPECT_EQ(drawn_at(*bar, middle), RGB(0, 0, 255)) << "the completed picture";

    image->SetProperty(thread, "Expression", variant("79")); // no such picture
    thread->commit_transaction();
    bar->bind_template();
    bar->RefreshAll();
    EXPECT_FALSE(bar->ReplacesBarByImage());
    // The diamond stands on the milestone's start, as wide as the bar is thick.
    const RECT d = bar->GetRect();
    const LONG h = (d.bottom - d.top + 1) / 2;
    const COLORREF diamond = drawn_at(*bar, POINT{d.left + h, d.top + h});
    EXPECT_TRUE(diamond != RGB(255, 0, 0) && diamond != RGB(0, 0, 255) && diamond != RGB(255, 255, 255))
        << "a diamond again";
    Vorel_resources::instance().Clear();
}

// A label of font height -6 is not drawn, one of -7 is.
TEST_F(Gantt_task_bar_shape, ALabelOfSixUnitsOrLessIsNotDrawn) {
    add_field(tmpl, "8030", "\"WWWW\"");
    qItem* height = add_field(tmpl, "8036", "-6");
    thread->commit_transaction();
    for (const int h : {-6, -7}) {
        SCOPED_TRACE(h);
        height->SetProperty(thread, "Expression", variant(std::to_string(h)));
        thread->commit_transaction();
        Bare_bar b(task, RECT{20, 20, 60, 40});
        b.bar.ReadFont();
        RECT t{};
        b.bar.GetTextRect(t, nullptr);
        const RECT page = all();
        FillRect(shot.dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        b.bar.DrawText(shot.dc, nullptr);
        int ink = 0;
        for (int x = t.left; x < t.right; ++x)
            for (int y = t.top; y < t.bottom; ++y)
                ink += GetPixel(shot.dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
        if (h == -6)
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 0);
    }
}

// Placing the bar on a rectangle hands its dates there to the date-change script (8005) with
// "g_bChangeDuration" 0, and the bar shows the dates the script wrote at once.
TEST_F(Gantt_task_bar_shape, PlacingTheBarRunsTheDateChangeScript) {
    add_field(tmpl, "8000", "self.Start");
    add_field(tmpl, "8001", "self.End");
    add_field(tmpl, "8005",
              "self.Start = g_dtDate1\nself.End = g_dtDate2\nself.Note = \"\" & g_bChangeDuration");
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const vorel_gantt::Time_axis& axis = manager()->axis();
    const vq_date from(2027, 1, 11), to(2027, 1, 13);
    RECT r = bar->GetRect();
    const LONG half_day = (axis.at(from + one_day) - axis.at(from)) / 2;
    r.left = axis.at(from) + half_day;
    r.right = axis.at(to) + half_day;
    bar->SetRect(r);
    thread->commit_transaction();
    EXPECT_EQ(value("Start").GetDate().GetDatePart(), from);
    EXPECT_EQ(value("End").GetDate().GetDatePart(), to);
    EXPECT_EQ(value("Note").GetString().str(), "0");
    EXPECT_EQ(bar->data().start.GetDatePart(), from) << "the bar read the new dates";

    // A move by nothing still runs the script, with the dates as they were and no change of duration.
    task->SetProperty(thread, "Note", variant(""));
    thread->commit_transaction();
    ASSERT_TRUE(bar->ChangePosition(1, 0, 0, nullptr));
    thread->commit_transaction();
    EXPECT_EQ(value("Start").GetDate().GetDatePart(), from);
    EXPECT_EQ(value("End").GetDate().GetDatePart(), to);
    EXPECT_EQ(value("Note").GetString().str(), "False");
}

// Dragging the start constraint flag moves the constraint's start by the distance through 8024; the bar
// keeps its own dates, and its constraint span returns through 8022.
TEST_F(Gantt_task_bar_shape, AConstraintFlagDragRunsTheConstraintScript) {
    add_field(tmpl, "8020", "1");
    add_field(tmpl, "8022", "self.Limit");
    add_field(tmpl, "8023", "self.End");
    add_field(tmpl, "8024", "self.Limit = g_dtDate1");
    task->SetProperty(thread, "Limit", variant(vq_date(2027, 1, 4)));
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const vorel_gantt::Time_axis& axis = manager()->axis();
    const long day = axis.at(vq_date(2027, 1, 5)) - axis.at(vq_date(2027, 1, 4));
    ASSERT_GT(day, 0);
    ASSERT_TRUE(bar->OnBeginTracking(260, nullptr));
    EXPECT_TRUE(bar->Track(2 * day, 0, 260, nullptr));
    EXPECT_TRUE(bar->OnEndTracking(1, nullptr));
    thread->commit_transaction();
    const vq_date limit = value("Limit").GetDate();
    EXPECT_GE(limit, vq_date(2027, 1, 5) + one_day / 2) << "about two days on";
    EXPECT_LE(limit, vq_date(2027, 1, 6) + one_day / 2);
    EXPECT_EQ(value("Start").GetDate(), vq_date(2027, 1, 4)) << "the bar's own dates stay";
}

// A double click on a linked file's icon runs the template's file action with the file's name.
TEST_F(Gantt_task_bar_shape, ADoubleClickOnALinkedFileRunsItsAction) {
    add_field(tmpl, "9601", "self.Note");
    add_field(tmpl, "9602", "self.Name = UserInput");
    task->SetProperty(thread, "Note", variant("plan.pdf"));
    thread->commit_transaction();
    CGanttTaskDo* bar = painted();
    ASSERT_NE(bar, nullptr);
    const RECT r = bar->GetRect();
    const RECT icons = bar->linked_files().get_rect(r, true);
    EXPECT_TRUE(bar->OnEvent(8, icons.left + 1, (icons.top + icons.bottom) / 2));
    thread->commit_transaction();
    EXPECT_EQ(value("Name").GetString().str(), "plan.pdf");
}

// With link handles shown, the tracker has them, and the crew handle with 8400.
TEST_F(Gantt_task_bar_shape, TheTrackerFollowsTheLinkHandleSwitches) {
    qItem* handles = add_field(tmpl, "8008", "0");
    qItem* crew = add_field(tmpl, "8400", "0");
    thread->commit_transaction();
    Bare_bar b(task, RECT{10, 10, 50, 20});
    EXPECT_EQ(b.bar.GetTracker(nullptr), &CWFTaskTracker::plain());
    handles->SetProperty(thread, "Expression", variant("1"));
    thread->commit_transaction();
    b.bar.bind_template();
    EXPECT_EQ(b.bar.GetTracker(nullptr), &CWFTaskTracker::links());
    crew->SetProperty(thread, "Expression", variant("1"));
    thread->commit_transaction();
    b.bar.bind_template();
    EXPECT_EQ(b.bar.GetTracker(nullptr), &CWFTaskTracker::full());
    EXPECT_EQ(CWFTaskTracker::full().GetCurrShape(), &b.bar);
}

} // namespace
