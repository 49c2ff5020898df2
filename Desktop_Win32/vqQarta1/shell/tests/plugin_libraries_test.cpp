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
    EXPECT_TRUE(shell::load_plugin_libraries(folder).empty());
    EXPECT_EQ(qvm_service.plugin_count(), before);
}

TEST_F(Plugin_folder, ALibraryThatCannotLoadIsReportedByName) {
    // Not a shared object: the loader must say which file failed rather than stop the program.
    std::ofstream(folder + shell::plugin_library_names().front()) << "not a library";
    const auto errors = shell::load_plugin_libraries(folder);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find(shell::plugin_library_names().front()), std::string::npos);
}

} // namespace
