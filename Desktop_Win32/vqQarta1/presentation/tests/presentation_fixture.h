// The default repository loaded into a fresh kernel, with a project item whose "Activities" hold a few
// activities: the presentations of the planning model as the program meets them.
#pragma once

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

class Presentation_fixture : public ::testing::Test {
public:
    static std::string program_folder() {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    }

    void SetUp() override {
        auto& archive = qarta_archive::instance();
        archive.close_document(nullptr);
        archive.close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", program_folder(),
                                          qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
        auto& engine = qEngine_resources::instance();
        activity = engine.get_qtype("Activity");
        project_type = engine.get_qtype("tl_Project");
        ASSERT_NE(activity, nullptr);
        ASSERT_NE(project_type, nullptr);
        project = engine.create_item(thread, project_type);
        activities = project->get_collection("Activities");
        ASSERT_NE(activities, nullptr);
    }

    void TearDown() override {
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    qItem* add_activity(const char* code, const char* name) {
        qItem* item = activities->CreateNewElement(thread);
        item->SetProperty(thread, "Code", variant(code));
        item->SetProperty(thread, "Name", variant(name));
        return item;
    }

    // Activities "C00", "C01", ... named "Activity 0", "Activity 1", ...
    void add_numbered_activities(int count) {
        for (int i = 0; i < count; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "C%02d", i);
            add_activity(code, ("Activity " + std::to_string(i)).c_str());
        }
    }

    // A contract over the project's "Activities".
    ipointer<Presentation_contract> contract_over_activities() {
        ipointer<Presentation_contract> c(new Presentation_contract());
        c->set_knob_parameter_text(vq_string("Activities"));
        c->set_source_collection(activities);
        return c;
    }

    qThread* thread = nullptr;
    qType* activity = nullptr;
    qType* project_type = nullptr;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
};

// The fixture for collecting: the data-set worker is stopped, with its last main-thread actions run,
// before the repository closes.
class Collecting_presentation_fixture : public Presentation_fixture {
public:
    void TearDown() override {
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        Presentation_fixture::TearDown();
    }
};

// The contract's rows, one word each: an item by its code, a group by group_prefix, its text and "+"
// while open or "-" while closed.
inline std::string presented_rows(Presentation_contract* contract, const char* group_prefix = "") {
    Presentation_resolver resolver(contract);
    const auto* index = static_cast<const Data_set_index*>(resolver.get_active_set());
    std::string out;
    for (int r = 0; index && r < index->size(); ++r) {
        const Tree_data_item& row = *index->at_row(r);
        out += out.empty() ? "" : " ";
        if (qItem* item = qItem::from_handle(row.item))
            out += item->getQString("Code").str();
        else
            out += group_prefix + data_set_row_text(*index, row).str() +
                   ((row.flags & Tree_data_item::flag_collapsed) ? "-" : "+");
    }
    return out;
}
