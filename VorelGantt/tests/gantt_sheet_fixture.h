// A sheet with a Gantt column, painted offscreen, for the plug-in's tests: the kernel with the plug-in's
// drawings and the program's Gantt tools installed, a presenter that notes what the sheet asks of it, the
// repository's sensor templates, and the painted column saved and read back for the tests to look at.
#pragma once

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/gantt_creators.h"

#include "knobs_gantt_tools/Gantt_tools.h"
#include "sheet_view/Spreadsheet_table.h"
#include "sheet_view/tests/sheet_fixture.h"

#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gantt_test {

// What dc shows, saved as name.png in the tests' folder and read back (null when it cannot be).
inline std::unique_ptr<ctltest::Picture> saved_picture(HDC dc, const std::string& name) {
    const std::string produced = ::testing::TempDir() + name + ".png";
    if (!win32::detail::save_dc_png(dc, produced.c_str()))
        return nullptr;
    auto picture = std::make_unique<ctltest::Picture>(produced);
    return picture->ok() ? std::move(picture) : nullptr;
}

inline bool near_colour(COLORREF p, COLORREF c, int tolerance = 12) {
    return std::abs(static_cast<int>(GetRValue(p)) - static_cast<int>(GetRValue(c))) <= tolerance &&
           std::abs(static_cast<int>(GetGValue(p)) - static_cast<int>(GetGValue(c))) <= tolerance &&
           std::abs(static_cast<int>(GetBValue(p)) - static_cast<int>(GetBValue(c))) <= tolerance;
}

// Share of the pixels of r in colour c (0 for an empty r).
inline double share_in(const ctltest::Picture& picture, const RECT& r, COLORREF c) {
    long in = 0, all = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            ++all;
            in += near_colour(picture.at(x, y), c) ? 1 : 0;
        }
    return all ? static_cast<double>(in) / static_cast<double>(all) : 0.0;
}

// Pixels of r dark enough to be text or a line drawn in black or grey: nothing as light as the ground,
// the header's band or the grid lines.
inline int ink_in(const ctltest::Picture& picture, const RECT& r) {
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = picture.at(x, y);
            ink += GetRValue(p) < 180 || GetGValue(p) < 180 || GetBValue(p) < 180 ? 1 : 0;
        }
    return ink;
}

// Share of the pixels along the line from a to b (both ends in) drawn in colour c, within a pixel across.
inline double share_along(const ctltest::Picture& picture, POINT a, POINT b, COLORREF c) {
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    int drawn = 0;
    for (int i = 0; i <= n; ++i) {
        const int x = n ? a.x + (b.x - a.x) * i / n : a.x, y = n ? a.y + (b.y - a.y) * i / n : a.y;
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx)
                found = near_colour(picture.at(x + dx, y + dy), c, 30);
        drawn += found ? 1 : 0;
    }
    return static_cast<double>(drawn) / (n + 1);
}

// Whether each leg of a route is drawn whole in colour c.
inline bool route_drawn(const ctltest::Picture& picture, const std::vector<POINT>& route, COLORREF c) {
    if (route.size() < 2)
        return false;
    for (std::size_t i = 1; i < route.size(); ++i)
        if (share_along(picture, route[i - 1], route[i], c) < 0.95)
            return false;
    return true;
}

class Gantt_sheet_presenter : public Sheet_table_presenter {
public:
    State state() const override { return st; }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t word) override {
        navigations.push_back(word);
        return true;
    }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return true; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t column, std::int32_t row, bool, std::uint32_t) override {
        selected.push_back({column, row});
        st.active_column = column;
        st.active_row = row;
    }
    void clear_selection() override { ++cleared; }
    bool set_cell_value(std::int32_t, std::int32_t, const variant&) override { return false; }
    void set_column_width(std::int32_t, std::int32_t) override {}
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }
    std::vector<Graphics_cell_want> graphics_cells() override { return wants; }

    State st{-1, 0, 0, 0};
    std::vector<Graphics_cell_want> wants;
    std::vector<std::pair<std::int32_t, std::int32_t>> selected;
    std::vector<std::uint32_t> navigations;
    int cleared = 0;
};

// The test builds its site in SetUp after this one's, then lays the sheet out with show().
class Gantt_sheet_fixture : public Kernel_fixture {
protected:
    explicit Gantt_sheet_fixture(int height) : shot{600, height} {}

    void SetUp() override {
        Kernel_fixture::SetUp();
        vorel_gantt::register_draw_manager();
        vorel_gantt::register_task();
        vorel_gantt::register_link();
        install_gantt_tools(); // the program's mover and sizer take the presses on the bars
    }
    void TearDown() override {
        table.detach();
        Kernel_fixture::TearDown();
    }

    // A "Name" column and a "Gantt" column whose drawing holds the site's collections, a row for each
    // item (a null one: a row without an item); chart names the column's own chart template. Commits
    // what the test made.
    void show(qItem* site, std::initializer_list<qItem*> rows, const char* chart = nullptr) {
        sheet.add_column("Name", 2646, cell_text);
        sheet.add_column("Gantt", 10583, cell_graphics);
        for (qItem* item : rows)
            sheet.add_row().record.item = item ? item->get_handle() : 0;
        Graphics_cell_want want;
        want.column = 1;
        want.container_id = static_cast<long>(site->get_handle());
        want.item = site;
        want.name = CGanttDrawManager::manager_name;
        if (chart)
            want.template_text = chart;
        presenter.wants = {want};
        table.set_view_origin(all());
        table.on_view_resized(0, 0, 0);
        table.attach(&sheet, &presenter);
        thread->commit_transaction();
    }
    RECT all() const { return RECT{0, 0, shot.width, shot.height}; }
    void paint() { table.paint(shot.dc, table.client(), all()); }
    Graphics_container& container() { return *table.graphics_cells().at(0).container; }
    CGanttDrawManager* manager() { return dynamic_cast<CGanttDrawManager*>(container().get_shape_manager()); }

    // "End" on the activities and a "Site" type holding them in "Activities"; the test may add to the
    // type before it makes the site.
    qType* add_site_type(std::uint32_t code = 0x40400222) {
        end = activity->add_property("End", variant::vt_date);
        qType* site_type = qEngine_resources::instance().create_type(code, "Site");
        site_type->add_collection("Activities", activity_code);
        return site_type;
    }
    // The site, of the type made by add_site_type: its activities.
    qCollection* add_site(qType* site_type) {
        site = qEngine_resources::instance().create_item(thread, site_type);
        qCollection* activities = site->get_collection("Activities");
        EXPECT_NE(activities, nullptr);
        return activities;
    }
    qCollection* add_site() { return add_site(add_site_type()); }
    // An activity named text from day first to day last after day0 (each at its midnight).
    qItem* add_dated(qCollection* activities, const char* text, vq_date day0, int first, int last) {
        qItem* item = activities->CreateNewElement(thread);
        item->set_property(thread, name, variant(text));
        item->set_property(thread, start, variant(day0 + first * 24 * 60));
        item->set_property(thread, end, variant(day0 + last * 24 * 60));
        return item;
    }

    // A sensor template of the repository (under its number too, when given), and a field of it.
    qItem* add_template(const char* template_name, long id = 0) {
        auto& engine = qEngine_resources::instance();
        qType* template_type = engine.get_qtype(std::string_view("SensorTemplate"));
        if (!template_type) {
            qType* field_type = engine.create_type(0x40400224, "TemplateField");
            field_type->add_property("Key", variant::vt_string);
            field_type->add_property("Expression", variant::vt_string);
            template_type = engine.create_type(0x40400225, "SensorTemplate");
            template_type->add_property("Name", variant::vt_string);
            template_type->add_property("Id", variant::vt_long);
            template_type->add_collection("Fields", 0x40400224);
        }
        qItem* tmpl = engine.create_item(thread, template_type);
        tmpl->SetProperty(thread, "Name", variant(template_name));
        if (id != 0)
            tmpl->SetProperty(thread, "Id", variant(id));
        return tmpl;
    }
    qItem* add_field(qItem* tmpl, const char* key, const char* text) {
        qItem* f = tmpl->get_collection("Fields")->CreateNewElement(thread);
        f->SetProperty(thread, "Key", variant(key));
        f->SetProperty(thread, "Expression", variant(text));
        return f;
    }
    // The links' type, whose items a site holds in its "Links".
    qType* add_link_type(std::uint32_t code) {
        qType* link_type = qEngine_resources::instance().create_type(code, "GanttLink");
        link_type->add_property("Predecessor", variant::vt_item);
        link_type->add_property("Successor", variant::vt_item);
        link_type->add_property("Kind", variant::vt_string);
        link_type->add_property("Lag", variant::vt_span);
        link_type->add_property("CalcMode", variant::vt_long);
        link_type->add_property("Calendar", variant::vt_item);
        return link_type;
    }

    // The painted column saved as name.png and read back.
    std::unique_ptr<ctltest::Picture> picture(const std::string& name) {
        return saved_picture(shot.dc, name);
    }

    int end = -1; // the activities' "End"
    qItem* site = nullptr;
    sheet_test::Memory_sheet sheet;
    Gantt_sheet_presenter presenter;
    Spreadsheet_table table;
    sheet_test::Offscreen shot;
};

} // namespace gantt_test
