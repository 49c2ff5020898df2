// A sheet with a Gantt column, painted offscreen, for the plug-in's tests: the kernel with the plug-in's
// drawings and the program's Gantt tools installed, a presenter that notes what the sheet asks of it, the
// repository's sensor templates, and the painted column against the picture kept beside the tests.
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

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gantt_test {

// A width x height picture painted into dc against the one kept as VQ_TEST_DATA_DIR/name.png, within what
// fonts change from one system to another; with VQ_UPDATE_REFERENCES set, the painted one becomes the kept one.
inline void expect_painted_as_kept(HDC dc, int width, int height, const std::string& name) {
    const std::string produced = ::testing::TempDir() + name + ".png";
    ASSERT_TRUE(win32::detail::save_dc_png(dc, produced.c_str())) << name;
    const std::string reference = (std::filesystem::path(VQ_TEST_DATA_DIR) / (name + ".png")).string();
    if (std::getenv("VQ_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(VQ_TEST_DATA_DIR);
        std::filesystem::copy_file(produced, reference, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    const ctltest::Picture kept(reference);
    ASSERT_TRUE(kept.ok()) << "no reference " << reference;
    EXPECT_LT(kept.share_unlike(dc, width, height), 0.02) << name << ": see " << produced;
}

class Gantt_sheet_presenter : public Sheet_table_presenter {
public:
    State state() const override { return st; }
    void set_room(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t word) override {
        navigations.push_back(word);
        return true;
    }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return true; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t column, std::int32_t row, bool) override {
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
        table.set_client(all());
        table.attach(&sheet, &presenter);
        thread->commit_transaction();
    }
    RECT all() const { return RECT{0, 0, shot.width, shot.height}; }
    void paint() { table.paint(shot.dc, all()); }
    Graphics_container& container() { return *table.graphics_cells().at(0).container; }
    CGanttDrawManager* manager() { return dynamic_cast<CGanttDrawManager*>(container().get_shape_manager()); }

    // A sensor template of the repository, and a field of it.
    qItem* add_template(const char* template_name) {
        auto& engine = qEngine_resources::instance();
        qType* template_type = engine.get_qtype(std::string_view("SensorTemplate"));
        if (!template_type) {
            qType* field_type = engine.create_type(0x40400224, "TemplateField");
            field_type->add_property("Key", variant::vt_string);
            field_type->add_property("Expression", variant::vt_string);
            template_type = engine.create_type(0x40400225, "SensorTemplate");
            template_type->add_property("Name", variant::vt_string);
            template_type->add_collection("Fields", 0x40400224);
        }
        qItem* tmpl = engine.create_item(thread, template_type);
        tmpl->SetProperty(thread, "Name", variant(template_name));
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
        return link_type;
    }

    // The painted column against the picture kept as VQ_TEST_DATA_DIR/name.png (see expect_painted_as_kept).
    void expect_as_kept(const std::string& name) { expect_painted_as_kept(shot.dc, shot.width, shot.height, name); }

    sheet_test::Memory_sheet sheet;
    Gantt_sheet_presenter presenter;
    Spreadsheet_table table;
    sheet_test::Offscreen shot;
};

} // namespace gantt_test
