// Where the program finds its data: beside itself in a build, under <prefix>/share/<name>/ once
// installed, whatever the prefix.
#include "vqcore/qvm_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "data_folder_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string folder(const std::string& rel) const {
        fs::create_directories(root / rel);
        return (root / rel).string() + "/";
    }
    fs::path root;
};

TEST_F(DataFolder, FollowsTheLayoutTheProgramStandsIn) {
    struct Case {
        const char* what;
        std::vector<const char*> made; // folders under the root
        const char* program;           // the program's folder under the root
        const char* name;
        const char* expected; // under the root; the program's folder itself when null
    };
    const Case cases[] = {
        {"a build: the data beside the program", {"build/bin"}, "build/bin", "vqQARTA1", nullptr},
        {"installed under lib/<name>, linked from bin",
         {"usr/lib/vqqarta1", "usr/share/vqqarta1"},
         "usr/lib/vqqarta1",
         "vqQARTA1",
         "usr/share/vqqarta1/"},
        {"installed in bin",
         {"opt/x/bin", "opt/x/share/vqqarta1"},
         "opt/x/bin",
         "vqQARTA1",
         "opt/x/share/vqqarta1/"},
        {"another program's share folder is not ours",
         {"p/lib/other", "p/share/vqqarta1"},
         "p/lib/other",
         "other_tests",
         nullptr},
        {"a full path names the program",
         {"q/bin", "q/share/vqqarta1"},
         "q/bin",
         "/any/where/vqQARTA1",
         "q/share/vqqarta1/"},
    };
    for (const Case& c : cases) {
        for (const char* rel : c.made)
            folder(rel);
        const std::string program = folder(c.program);
        const std::string expected = c.expected ? (root / c.expected).string() : program;
        EXPECT_EQ(Qvm_service::data_folder_of(program, c.name), expected) << c.what;
    }
}

TEST_F(DataFolder, TheRunningTestFindsItsOwnFolder) {
    EXPECT_EQ(Qvm_service::data_folder(), Qvm_service::program_folder());
    EXPECT_EQ(Qvm_service::data_folder_of("", "vqQARTA1"), "");
}

} // namespace
