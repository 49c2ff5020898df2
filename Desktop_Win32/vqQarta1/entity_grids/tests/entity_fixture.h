// Entity grids over the default repository's planning model: a project with activities, the
// repository's calendars, and a grid control showing one column of each cell kind.
#pragma once

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/entity_cells.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/tests/kernel_thread.h"
#include "win32/tests/png_picture.h"
#include "win32/tests/test_host.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace entitytest {

// Saves `window`'s picture as `name` in the picture folder and reads it back (a picture that is not
// ok() when it could not be saved). It is written under a name of this process's own and renamed
// once read, so runs side by side never read each other's half-written file.
inline std::unique_ptr<ctltest::Picture> saved_picture(HWND window, const std::string& name) {
    const std::filesystem::path final_path = ctltest::png_out_path(name);
    std::filesystem::path own = final_path;
    own += "." + std::to_string(::getpid()) + ".tmp";
    const bool saved = win32::save_window_png(window, own.string().c_str());
    auto pic = std::make_unique<ctltest::Picture>(saved ? own.string() : std::string());
    std::error_code ec;
    std::filesystem::rename(own, final_path, ec);
    return pic;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline HWND make_parent(int w, int h) {
    return wtest::make_test_host("VQEntityGridTestParent", "Activities", w, h, COLOR_BTNFACE);
}

inline CEntityFactoryColumn column(const char* name, const char* title, int width, Entity_cell_kind kind,
                                   const char* value, const char* dest = "") {
    CEntityFactoryColumn c;
    c.name = name;
    c.caption = title;
    c.width = width;
    c.cellKind = kind;
    c.expression = value;
    c.destExpression = dest;
    return c;
}

// Shown columns of the planning grid, in order.
enum Column : int { col_name, col_code, col_start, col_calendar, col_color, col_done, col_pin, col_count };

class Planning_grid : public ::testing::Test {
public:
    // The system repository's types, "GridType" among them, added to the kernel's.
    static void compile_system_types() {
        // The planning repository's charts stand on the system's types: the set-up compiled them.
        if (qEngine_resources::instance().get_qtype("GridType") != nullptr)
            return;
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(
            {{"10_system.qvrs",
              read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")}},
            0, errors))
            << (errors.empty() ? "" : errors.front());
    }
    // The system's "GridType", its types compiled first.
    void find_grid_type() {
        ASSERT_NO_FATAL_FAILURE(compile_system_types());
        grid_type = qEngine_resources::instance().get_qtype("GridType");
        ASSERT_NE(grid_type, nullptr);
    }
    void SetUp() override {
        thread = start_kernel_thread();
        auto& engine = qEngine_resources::instance();
        std::vector<kernel::repository::Source> sources;
        for (const char* file : {"10_calendars.qvrs", "20_planning.qvrs", "../system/10_system.qvrs"}) {
            std::string path = VQ_SOURCE_ROOT "/repository/Vorel20/";
            path += file;
            sources.push_back({file, read_text(path)});
        }
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(sources, 1, errors))
            << (errors.empty() ? "" : errors.front());
        project_type = engine.get_qtype("tl_Project");
        activity_type = engine.get_qtype("Activity");
        ASSERT_NE(project_type, nullptr);
        ASSERT_NE(activity_type, nullptr);
        project = engine.create_item(thread, project_type);
        project->SetProperty(thread, "Name", variant("Ring road"));
        activities = project->get_collection("Activities");
        ASSERT_NE(activities, nullptr);
        // The project lists the repository's calendars.
        qType* calendar_type = engine.get_qtype("Calendar");
        ASSERT_NE(calendar_type, nullptr);
        for (std::uint32_t id = 1; id <= 3; ++id) {
            qItem* calendar = engine.get_qitem(calendar_type->get_type_code(), id);
            ASSERT_NE(calendar, nullptr);
            project->get_collection("Calendars")->add_element(thread, calendar);
        }
        const char* names[] = {"Clearing", "Earthworks", "Drainage", "Sub-base", "Asphalt", "Markings"};
        for (int i = 0; i < 6; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(names[i]));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(10 * (i + 1))).c_str()));
            a->SetProperty(thread, "Start", variant(vq_date(2025, 2, 3 + 7 * i)));
            a->SetProperty(thread, "Progress", variant(vq_number(i < 2 ? 100.0 : 20.0 * i)));
            a->SetProperty(thread, "Color", variant(static_cast<long>(i % 2 ? 0x0000FF : 0x00C000)));
        }
    }

    void TearDown() override {
        control.reset();
        server.SetServerItem(nullptr);
        if (parent != nullptr)
            DestroyWindow(parent);
        CVQDocItem::ReleaseItemCommunicators();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    void make_grid(int width = 640, int height = 220) {
        parent = make_parent(width, height);
        control = std::make_unique<CEntityGridControl>(nullptr, activity_type, 1, 1);
        CEntityItemFactory* f = control->GetFactory();
        f->AddEntityColumn(column("Name", "Activity", 120, Entity_cell_kind::tree, "self.Name"));
        f->AddEntityColumn(column("Code", "Code", 60, Entity_cell_kind::text, "self.Code"));
        f->AddEntityColumn(column("Start", "Start", 90, Entity_cell_kind::date, "self.Start"));
        CEntityFactoryColumn calendar =
            column("Calendar", "Calendar", 110, Entity_cell_kind::list, "self.Calendar");
        calendar.collectionExpr = "self.Calendars";
        calendar.choicesFromServer = true;
        calendar.allowNone = true;
        f->AddEntityColumn(calendar);
        f->AddEntityColumn(column("Color", "Colour", 70, Entity_cell_kind::palette, "self.Color"));
        f->AddEntityColumn(column("Done", "Done", 50, Entity_cell_kind::check, "self.Progress >= 100",
                                  "if UserInput then self.Progress = 100 else self.Progress = 0 end if"));
        f->AddEntityColumn(column("Pin", "Pin", 70, Entity_cell_kind::password, "self.Code"));
        server.SetServerItem(project);
        f->SetDocPortServer(&server);
        ASSERT_TRUE(control->Create("grid", WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height},
                                    CWnd::FromHandle(parent), 7));
        control->SetCollection(activities);
        grid = control->GetGrid();
    }

    qItem* activity(int i) const { return activities->GetAt(i); }
    CVQGridItem* cell(int col, long data) const {
        return grid->GetGridItem(col, grid->DataRowToGridRow(data));
    }
    void key(UINT vk) { SendMessageA(grid->m_hWnd, WM_KEYDOWN, vk, 0); }
    void focus(int col, long data) { ASSERT_TRUE(grid->SetFocusToData(col, data)); }

    qThread* thread = nullptr;
    qType* project_type = nullptr;
    qType* activity_type = nullptr;
    qType* grid_type = nullptr; // set by find_grid_type
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    HWND parent = nullptr;
    CFitServer server;
    std::unique_ptr<CEntityGridControl> control;
    CFitEntityGrid* grid = nullptr;
};

// An activity factory over the project's activities, served by the project, with no grid of its own.
class Factory_grid : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        factory = std::make_unique<CEntityItemFactory>(nullptr, activity_type, -1);
        port = std::make_unique<CVQCollectionDocPort>(activities);
        factory->SetDocPort(port.get());
        server.SetServerItem(project);
        factory->SetDocPortServer(&server);
    }
    void TearDown() override {
        factory.reset();
        port.reset();
        Planning_grid::TearDown();
    }

    std::unique_ptr<CVQCollectionDocPort> port;
    std::unique_ptr<CEntityItemFactory> factory;
};

} // namespace entitytest
