// Grids for the tests: a parent window on the offscreen display, a grid inside it, and a small
// kernel with a project whose "Tasks" collection a port lists.
#pragma once

#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/grid_items.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/tests/test_host.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gridtest {

inline HWND make_parent(int w, int h) {
    return wtest::make_test_host("VQGridTestParent", "grid", w, h);
}

// A cell bound to a task's name (and, in column 1, to its hours).
class Task_factory : public CVQPortItemFactory {
public:
    Task_factory() {
        AddColumn(Grid_column{"Name", "Name", 120, true, false});
        AddColumn(Grid_column{"Hours", "Hours", 60, true, false});
    }
    CVQGridItem* CreateCellItem(int shown, long, Doc_item* item) override {
        ++created;
        auto* cell = new CFitTextGridItem(nullptr, RECT{});
        cell->SetEditable(true);
        cell->SetExpressions(ColumnsShownToAll(shown) == 0 ? "self.Name" : "self.Hours");
        cell->SetRowItem(item->GetQItem());
        cell->Update();
        return cell;
    }
    bool UpdateCellItem(int, CVQGridItem* cell, Doc_item* item) override {
        ++updated;
        auto* text = dynamic_cast<CFitTextGridItem*>(cell);
        if (text == nullptr)
            return false;
        text->SetRowItem(item->GetQItem());
        text->Update();
        return true;
    }
    int OnLButtonDblClk(unsigned, int x, int y) override {
        double_clicks.push_back({x, y});
        return 1;
    }
    int OnSomeTimeAfterFocus(int shown, long data) override {
        rests.push_back({shown, data});
        return 1;
    }
    int created = 0;
    int updated = 0;
    std::vector<std::pair<int, int>> double_clicks;
    std::vector<std::pair<int, long>> rests;
};

class Kernel_grid : public ::testing::Test {
public:
    static constexpr std::uint32_t task_code = 0x40400330;
    static constexpr std::uint32_t project_code = 0x40400331;

    void SetUp() override {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        task = engine.create_type(task_code, "Task");
        task->add_property("Name", variant::vt_string);
        task->add_property("Hours", variant::vt_long);
        task->add_property("Done", variant::vt_bool);
        project_type = engine.create_type(project_code, "Project");
        project_type->add_collection("Tasks", task_code);
        project = engine.create_item(thread, project_type);
        tasks = project->get_collection("Tasks");
    }
    void TearDown() override {
        grid.reset();
        factory.reset();
        port.reset();
        if (parent != nullptr)
            DestroyWindow(parent);
        CVQDocItem::ReleaseItemCommunicators();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    qItem* add_task(const std::string& name, long hours) {
        qItem* item = tasks->CreateNewElement(thread);
        item->SetProperty(thread, "Name", variant(name.c_str()));
        item->SetProperty(thread, "Hours", variant(hours));
        return item;
    }

    // A grid of `height` pixels over the tasks.
    void make_grid(int height = 200) {
        parent = make_parent(300, height);
        port = std::make_unique<CVQCollectionDocPort>(tasks);
        factory = std::make_unique<Task_factory>();
        factory->SetDocPort(port.get());
        grid = std::make_unique<CFitGrid>();
        ASSERT_TRUE(grid->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 300, height},
                                 CWnd::FromHandle(parent), 1));
        grid->Init(factory.get());
    }

    std::string cell_text(int col, int row) {
        CVQGridItem* item = grid->GetGridItem(col, row);
        return item ? item->GetItemText() : std::string("<none>");
    }

    qThread* thread = nullptr;
    qType* task = nullptr;
    qType* project_type = nullptr;
    qItem* project = nullptr;
    qCollection* tasks = nullptr;
    HWND parent = nullptr;
    std::unique_ptr<CVQCollectionDocPort> port;
    std::unique_ptr<Task_factory> factory;
    std::unique_ptr<CFitGrid> grid;
};

} // namespace gridtest
