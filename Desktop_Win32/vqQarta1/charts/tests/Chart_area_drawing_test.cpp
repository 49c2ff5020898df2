// A time-location chart of 10 000 activities drawn through its quad index at two scroll positions:
// every activity the view meets shows as a line between its ends, and nothing else is drawn.
#include "charts/Activity_line_shape.h"
#include "charts/XY_chart_collection_tool.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Pixels {
    explicit Pixels(HBITMAP bm) : selected(dc.get(), bm) {}
    COLORREF at(int x, int y) const { return GetPixel(dc.get(), x, y); }
    win32::Memory_dc dc{nullptr};
    win32::Selection selected;
};

// Pixels that differ at all.
int unequal(HBITMAP a, HBITMAP b, int w, int h) {
    Pixels pa(a), pb(b);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += pa.at(x, y) != pb.at(x, y) ? 1 : 0;
    return n;
}

bool near(COLORREF p, COLORREF c, int tolerance) {
    return std::abs(GetRValue(p) - GetRValue(c)) <= tolerance &&
           std::abs(GetGValue(p) - GetGValue(c)) <= tolerance &&
           std::abs(GetBValue(p) - GetBValue(c)) <= tolerance;
}

// Marks the pixels within `reach` of the segment from a to b.
void mark_segment(std::vector<char>& mask, int w, int h, POINT a, POINT b, int reach) {
    const int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
    for (int i = 0; i <= steps; ++i) {
        const int x = a.x + (b.x - a.x) * i / steps, y = a.y + (b.y - a.y) * i / steps;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                    mask[static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(w) +
                         static_cast<std::size_t>(x + dx)] = 1;
    }
}

TEST(ChartAreaDrawing, TenThousandActivitiesDrawnAtTwoScrollPositionsShowWhereTheyLie) {
    auto& engine = qEngine_resources::instance();
    engine.unload(0, true);
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    qType* location = engine.create_type(0x40480F03, "Location");
    location->add_property("Chainage", variant::vt_number);
    qType* activity = engine.create_type(0x40480F06, "Activity");
    activity->add_property("Start", variant::vt_date);
    activity->add_property("End", variant::vt_date);
    activity->add_property("StartLocation", variant::vt_item);
    activity->add_property("EndLocation", variant::vt_item);

    vq_date origin;
    origin.SetData(60'000'000);
    Tree_data_index_set rows;
    std::mt19937 rng(2026);
    for (int i = 0; i < 10000; ++i) {
        qItem* a = engine.create_item(thread, activity);
        const int day = static_cast<int>(rng() % 1000u);
        a->SetProperty(thread, "Start", variant(origin + day * 1440));
        a->SetProperty(thread, "End",
                       variant(origin + (day + static_cast<int>(rng() % 12u)) * 1440)); // last day
        const double from = static_cast<double>(rng() % 20000u);
        const double to = from + static_cast<double>(rng() % 400u);
        for (const auto& [name, chainage] :
             {std::pair{"StartLocation", from}, std::pair{"EndLocation", to}}) {
            qItem* l = engine.create_item(thread, location);
            l->SetProperty(thread, "Chainage", variant(vq_number(chainage)));
            a->SetProperty(thread, name, variant(l));
        }
        Tree_data_item row;
        row.item = a->get_handle();
        rows.insert_row(i, row);
    }

    CTimeLocShapeManager manager;
    manager.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
    manager.SetDateRange(origin, origin + 1000 * 1440);
    // A day is 8 px (180 minutes per pixel), a pixel 10 m of chainage.
    manager.SetDensities(1, 1, 180.0 * 96 / 2540, 10.0 * 96 / 2540);
    CDrawArea area;
    area.SetShapeManager(&manager, true);
    area.SetLogicalRect(RECT{0, 0, 8000, 2000});
    area.SetBkgroundColor(RGB(255, 255, 255));
    XY_chart_collection_tool<Time_loc_quad_unit_converter> tool;
    tool.set_shape_manager(&manager);
    tool.set_draw_area(&area);
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 10000u);

    // Every activity is drawn as its own line, made only when it is hit or chosen: the build makes none.
    EXPECT_EQ(manager.GetShapeCount(), 0);
    EXPECT_EQ(Activity_line_shape::arena_objects(), 0u);

    constexpr int w = 640, h = 400;
    const win32::Memory_dc memory{win32::Window_dc{nullptr}.get()};
    HDC dc = memory.get();
    area.SetOutputDC(dc);
    area.SetPhysicalRect(RECT{0, 0, w, h}, false);
    area.SetPhysicalVisibleRect(RECT{0, 0, w, h}, false);
    struct Position {
        const char* name; // as the picture is saved
        POINT top_left;
    };
    for (const Position& p :
         {Position{"chart_10k_start.png", {0, 0}}, Position{"chart_10k_scrolled.png", {3000, 900}}}) {
        SCOPED_TRACE(p.name);
        const win32::Bitmap picture_bitmap{CreateBitmap(w, h, 1, 32, nullptr)};
        HBITMAP bm = picture_bitmap.get();
        HGDIOBJ old = SelectObject(dc, bm);
        area.SetLogTopLeft(p.top_left);
        std::vector<Quad_element_info*> visible;
        area.query_elements(area.GetVisibleLogRect(), visible);
        EXPECT_GT(visible.size(), 100u);
        EXPECT_LT(visible.size(), 5000u) << "only what the view meets is drawn";
        area.Draw();
        SelectObject(dc, old);
        // The paint made no line; the lines made for what it drew (as a click or a choice makes them)
        // paint the very same picture, and stay while they show.
        EXPECT_EQ(manager.GetShapeCount(), 0);
        std::vector<Quad_element_info*> drawn;
        area.query_drawn_elements(area.GetVisibleLogRect(), drawn);
        for (Quad_element_info* e : drawn)
            ASSERT_NE(tool.shape_of(*e), nullptr);
        const win32::Bitmap with_lines{CreateBitmap(w, h, 1, 32, nullptr)};
        old = SelectObject(dc, with_lines.get());
        area.Draw();
        SelectObject(dc, old);
        EXPECT_EQ(unequal(bm, with_lines.get(), w, h), 0);
        EXPECT_EQ(static_cast<std::size_t>(manager.GetShapeCount()), drawn.size());
        EXPECT_EQ(tool.made_line_count(), drawn.size());
        EXPECT_TRUE(win32::detail::save_bitmap_png(bm, (::testing::TempDir() + p.name).c_str()));
        // Each activity's line in its colour between its ends, as the view shows them; a
        // milestone's diamond around its one point. Nothing is drawn farther from them.
        std::vector<char> near_a_line(static_cast<std::size_t>(w) * h, 0);
        const Pixels picture(bm);
        int sampled = 0;
        // Every activity the view meets, drawn or not.
        for (Quad_element_info* e : visible) {
            const auto* line = dynamic_cast<const Activity_line_shape*>(tool.shape_of(*e));
            ASSERT_NE(line, nullptr);
            const POINT a = area.AreaLP2Medium(line->StartPoint()), b = area.AreaLP2Medium(line->EndPoint());
            mark_segment(near_a_line, w, h, a, b, 7);
            for (const double t : {0.0, 0.5, 1.0}) {
                const int x = static_cast<int>(std::lround(a.x + (b.x - a.x) * t)),
                          y = static_cast<int>(std::lround(a.y + (b.y - a.y) * t));
                if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1)
                    continue;
                bool inked = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        inked |= near(picture.at(x + dx, y + dy), line->GetColor(), 40);
                ++sampled;
                EXPECT_TRUE(inked) << "the line of the activity at " << x << "," << y;
            }
        }
        EXPECT_GT(sampled, 100);
        int stray = 0, blank = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = picture.at(x, y);
                const bool white = c == RGB(255, 255, 255);
                // The time grid's light lines lie under the activities; no activity's ink lies away
                // from its line.
                if (!near_a_line[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)])
                    stray += near(c, Activity_line_shape::default_colour, 60) ? 1 : 0;
                blank += white ? 1 : 0;
            }
        EXPECT_EQ(stray, 0) << "drawn away from every activity the view meets";
        EXPECT_GT(blank, w * h / 20) << "the background shows between the lines";
    }
    area.SetOutputDC(nullptr);
    tool.set_row_source(nullptr);
    tool.collect_shapes(0);
    rows.clear();
    engine.unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

} // namespace
