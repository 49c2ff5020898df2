// Saves killed at random moments: whatever moment the process dies at, the project on disk is the one
// of the last complete save or the one before, and it opens.
#include "document_test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class Document_interrupted_save : public Document_fixture {};

// The child: opens the project and saves it over and over, changing it each time, until it is killed.
[[noreturn]] void save_until_killed(CRureVevDoc* doc, const std::string& file, int ready_fd) {
    // The saves it is killed in leave their notes in the test's folder, not in the user's own.
    ::setenv("XDG_STATE_HOME", (std::filesystem::path(file).parent_path().parent_path() / "state").c_str(),
             1);
    if (!doc->OnOpenDocument(file.c_str()))
        ::_exit(3);
    const char ready = 'r';
    if (::write(ready_fd, &ready, 1) != 1)
        ::_exit(4);
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (int round = 0; round < 2000; ++round) {
        qType* activity = qEngine_resources::instance().get_qtype("Activity");
        qItem* first = activity->GetQAllItemCollection()->GetAt(0);
        first->SetProperty(thread, "Code", variant(("round " + std::to_string(round)).c_str()));
        thread->commit_transaction();
        if (!doc->DoSave(file.c_str()))
            ::_exit(5);
    }
    ::_exit(0);
}

TEST_F(Document_interrupted_save, KilledSavesAlwaysLeaveAReadableProject) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i)
        names.push_back("Activity " + std::to_string(i));
    CRureVevDoc* doc = new_planning_project(names);
    const std::string file = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    doc->OnCloseDocument();

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    int killed_while_saving = 0;
    for (int run = 0; run < 200; ++run) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            save_until_killed(doc, file, pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        char ready = 0;
        const bool started = ::read(pipe_fds[0], &ready, 1) == 1;
        ::close(pipe_fds[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "run " << run << ": the child could not open the project";
        if (WIFSIGNALED(status))
            ++killed_while_saving;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run;

        ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << "run " << run << ": " << doc->GetLastErrorText();
        EXPECT_EQ(activity_names().size(), names.size()) << "run " << run;
        // What the killed save left beside the project is gone once the project is opened again.
        for (const auto& entry : std::filesystem::directory_iterator(path("projects"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "site.qvp" || name == "site.qvw") << "run " << run << ": left over " << name;
        }
        doc->OnCloseDocument();
    }
    EXPECT_GT(killed_while_saving, 150);
}

} // namespace
