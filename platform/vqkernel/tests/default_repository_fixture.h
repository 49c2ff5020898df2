// The system and default repositories, opened from the test program's folder as the program opens
// them from its own, with a kernel thread made current: the model that charts, histograms and report
// drawings are made of. A test that holds kernel items in other objects lets them go in its TearDown
// before calling this one's.
#pragma once

#include "kernel_thread.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The kernel as a test starts it: no document, no repository and no item loaded, and a kernel thread
// of the test's own made current (the test frees it at its end).
inline qThread* start_empty_kernel() {
    auto& archive = qarta_archive::instance();
    archive.close_document(nullptr);
    archive.close_repositories();
    return start_kernel_thread();
}

class Default_repository_fixture : public ::testing::Test {
public:
    static std::string program_folder() {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    }

protected:
    // A derived SetUp calls this first and returns when it failed (HasFatalFailure).
    void SetUp() override {
        thread = start_empty_kernel();
        auto& archive = qarta_archive::instance();
        ASSERT_EQ(archive.open_repository(thread, "system.qvr", program_folder()), qarta_archive::result_loaded)
            << archive.last_error();
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", program_folder(),
                                          qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
    }
    void TearDown() override {
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
        thread = nullptr;
    }
    // A new item of the default repository's project type.
    qItem* new_project() {
        auto& engine = qEngine_resources::instance();
        return engine.create_item(thread, engine.get_qtype("tl_Project"));
    }
    // This fixture's SetUp and a new project in `project`, for a derived SetUp that works on one.
    void set_up_with_project() {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        project = new_project();
        ASSERT_NE(project, nullptr);
    }

    qThread* thread = nullptr;
    qItem* project = nullptr;
};
