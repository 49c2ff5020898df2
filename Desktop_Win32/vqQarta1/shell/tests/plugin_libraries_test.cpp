#include "shell/plugin_libraries.h"

#include "vqcore/qvm_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

struct Plugin_folder : ::testing::Test {
    std::string folder = (std::filesystem::temp_directory_path() /
                          ("vq_plugins_" + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                             .string() +
                         "/";
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(Plugin_folder, AbsentLibrariesAreSkippedWithoutComplaint) {
    const int before = qvm_service.plugin_count();
    EXPECT_EQ(shell::defer_plugin_libraries(folder), 0);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 0);
    EXPECT_FALSE(qvm_service.need_plugins());
    EXPECT_EQ(qvm_service.plugin_count(), before);
}

TEST_F(Plugin_folder, ALibraryIsLoadedAtTheFirstNeedOnlyAndOneThatCannotLoadIsReportedByName) {
    // Not a shared object: nothing is tried at start-up; the first need says which file failed
    // rather than stop the program, and a second need tries it no more.
    std::ofstream(folder + shell::plugin_library_names().front()) << "not a library";
    EXPECT_EQ(shell::defer_plugin_libraries(folder), 1);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(qvm_service.need_plugins());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(shell::plugin_library_names().front()), std::string::npos) << said;
    EXPECT_NE(qvm_service.last_error().find(shell::plugin_library_names().front()), std::string::npos);
    EXPECT_EQ(qvm_service.deferred_plugin_count(), 0);
    EXPECT_FALSE(qvm_service.need_plugins());
}

} // namespace
