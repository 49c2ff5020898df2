#include "vqcore/activity_register.h"

#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ActivityRegister, RecordsGoToTheRegistersFileOneLineEach) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("vq_register_" + std::to_string(getpid()) + ".txt"))
            .string();
    std::filesystem::remove(path);
    Activity_register::set_registry_file_name(8, vq_string(path.c_str()));
    { Activity_register(8, 5) << vq_string("Started..."); }
    { Activity_register(8, 5) << "No entry in qarta_config file for: " << vq_string("VorelProfile"); }
    { Activity_register(9, 5) << "another register has no file"; }
    { Activity_register(8, 1) << "code " << 42L << "\n"; }

    auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Started..."), std::string::npos);
    EXPECT_NE(lines[1].find("No entry in qarta_config file for: VorelProfile"), std::string::npos);
    EXPECT_NE(lines[2].find("code 42"), std::string::npos);

    Activity_register::set_registry_file_name(8, "");
    { Activity_register(8, 5) << "dropped"; }
    EXPECT_EQ(lines_of(path).size(), 3u);
    std::filesystem::remove(path);
}

} // namespace
