// The opening policy: one project per instance, the archive's open test and the locked-file message.
#include "shell/CRureVevApp.h"
#include "shell/app_open.h"
#include "shell/instance_requests.h"
#include "shell_test_support.h"

#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using shell::detail::decide_open;
using shell::detail::Open_action;

TEST(OpeningPolicy, StateMachineOverTheArchiveWords) {
    constexpr std::uint32_t kernel = qarta_archive::startup_kernel_started;
    constexpr std::uint32_t restarting = qarta_archive::startup_restarting;
    constexpr std::uint32_t loaded = qarta_archive::doc_loaded;
    constexpr std::uint32_t opened = qarta_archive::doc_opened_by_application;
    struct Case {
        const char* what;
        bool shift;
        std::uint32_t startup, state;
        bool has_project;
        Open_action expected;
    };
    const Case cases[] = {
        {"shift goes to the upgrade first", true, kernel, loaded, true, Open_action::upgrade_and_open},
        {"no kernel, first document", false, 0, 0, false, Open_action::open_first},
        {"no kernel, a document was opened", false, 0, opened, true, Open_action::refuse},
        {"kernel, a project is loaded", false, kernel, loaded | opened, true, Open_action::new_instance},
        {"kernel, after a reload request", false, kernel | restarting, 0, false, Open_action::new_instance},
        {"kernel, opened before, nothing loaded", false, kernel, opened, true,
         Open_action::load_into_existing},
        {"kernel, opened before, document gone", false, kernel, opened, false,
         Open_action::open_first_with_kernel},
        {"kernel, first document", false, kernel, 0, false, Open_action::open_first_with_kernel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_open(c.shift, c.startup, c.state, c.has_project), c.expected) << c.what;
}

// A blank project made here was never read by the archive, yet its items fill the kernel: a second
// project read beside it would clash with them, so a further path goes to an instance of its own.
TEST(OpeningPolicy, ABlankProjectMadeHereHoldsTheKernelAsOneReadFromAFile) {
    using shell::detail::state_for_open;
    constexpr std::uint32_t kernel = qarta_archive::startup_kernel_started;
    constexpr std::uint32_t opened = qarta_archive::doc_opened_by_application;
    struct Case {
        const char* what;
        std::uint32_t state;
        bool blank_in_kernel;
        Open_action expected;
    };
    const Case cases[] = {
        {"blank project from the start sheet", 0, true, Open_action::new_instance},
        {"blank project after an opened one was closed", opened, true, Open_action::new_instance},
        {"no project in the kernel, one was opened before", opened, false, Open_action::load_into_existing},
        {"no project at all", 0, false, Open_action::open_first_with_kernel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide_open(false, kernel, state_for_open(c.state, c.blank_in_kernel), true), c.expected)
            << c.what;
}

class Open_test : public Shell_temp_dir {};

TEST_F(Open_test, ArchiveOpenTestTellsMissingLockedAndFree) {
    std::string message;
    EXPECT_EQ(shell::detail::archive_open_test(path("missing.qvp"), message), qarta_archive::result_refused);
    EXPECT_NE(message.find("missing.qvp"), std::string::npos);

    const std::string file = path("free.qvp");
    write(file, "data");
    EXPECT_EQ(shell::detail::archive_open_test(file, message), qarta_archive::result_loaded);

    // Another process holding the file: a lock taken through a separate open file description.
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(shell::detail::archive_open_test(file, message), qarta_archive::result_locked);
    // A template read for a new project is shared with whoever holds it.
    EXPECT_EQ(shell::detail::archive_open_test(file, message, true), qarta_archive::result_loaded);
    ::close(fd);
}

TEST(OpeningPolicy, LockedFileMessageNamesOnlyTheFileQuoted) {
    EXPECT_EQ(shell::detail::file_locked_text("/data/projects/Plan A.qvp"),
              "Il file non puo' essere aperto \"Plan A.qvp\" perche' e' gia' aperto da un altro processo.");
}

TEST(OpeningPolicy, SameFileThroughAnotherSpelling) {
    const auto folder = std::filesystem::temp_directory_path() / ("vq-same-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "sub");
    const std::string file = (folder / "p.qvp").string();
    { std::ofstream(file) << "x"; }
    EXPECT_TRUE(shell::detail::same_file(file, (folder / "sub" / ".." / "p.qvp").string()));
    EXPECT_FALSE(shell::detail::same_file(file, (folder / "q.qvp").string()));
    EXPECT_FALSE(shell::detail::same_file(file, ""));
    std::filesystem::remove_all(folder);
}

TEST(OpeningPolicy, ProjectOrTemplatePathByExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool expected;
    };
    const Case cases[] = {{"a.qvp", true},  {"/x/A.QVP", true}, {"b.Qvt", true},         {"c.qvr", false},
                          {"noext", false}, {"", false},        {"dir.qvp/file", false}, {"x.qvpzip", false}};
    for (const Case& c : cases)
        EXPECT_EQ(is_project_or_template_path(c.path), c.expected) << c.path;
    EXPECT_FALSE(is_project_or_template_path(nullptr));
}

TEST(OpeningPolicy, ProjectFileFilterPrefersTheProductString) {
    EXPECT_STREQ(project_file_filter(true), "Files Vorel (*.qvp)|*.qvp|Files Modello Vorel (*.qvt)|*.qvt||");
    EXPECT_STREQ(project_file_filter(false), "Files Vorel (*.qvp)|*.qvp|Files Modello Vorel (*.qvt)|*.qvt||");
}
