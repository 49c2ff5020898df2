// The workstation upgrade: archives and their volumes copied whole, retries, and the upgrade program
// started only from a folder no one else can change.
#include "document/upgrade_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Upgrade_copy : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "vq-upgrade-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        for (const char* f : {"src", "dst", "update", "bin"})
            fs::create_directory(dir / f);
        env.message_box = [this](const std::string& text, unsigned) {
            boxes.push_back(text);
            const int a = answers.empty() ? 7 : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            if (on_question)
                on_question();
            return a;
        };
        env.progress_start = [this](int range) { this->range = range; };
        env.progress_step = [this] { ++steps; };
        env.progress_end = [this] { ++ended; };
        env.spawn = [this](const std::string& program, const std::vector<std::string>& argv) {
            spawned = program;
            spawned_argv = argv;
            return true;
        };
        env.close_application = [this] { ++closed; };
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string at(const std::string& name) const { return (dir / name).string(); }
    static void write(const std::string& file, const std::string& bytes) { std::ofstream(file) << bytes; }
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    vqdoc::Upgrade_environment env;
    std::vector<std::string> boxes;
    std::vector<int> answers;
    std::function<void()> on_question;
    int range = -1, steps = 0, ended = 0, closed = 0;
    std::string spawned;
    std::vector<std::string> spawned_argv;
};

TEST_F(Upgrade_copy, ArchivesAndTheirVolumesAreCopiedWithOneStepEach) {
    write(at("src/Vorel20.qvr"), "model");
    write(at("src/Vorel20.qv1"), "volume one");
    write(at("src/system.qvr"), "system");
    write(at("dst/system.qvr"), "old system");
    ::chmod(at("dst/system.qvr").c_str(), 0444);
    env.archives = {"Vorel20.qvr", "system.qvr"};
    // A trailing separator is not doubled.
    EXPECT_EQ(vqdoc::CopyRepositoriesAndUpgrade(at("src") + "/", at("dst"), env), 1);
    EXPECT_EQ(range, 18);
    EXPECT_EQ(steps, 18) << "missing volumes count as done";
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(read(at("dst/Vorel20.qvr")), "model");
    EXPECT_EQ(read(at("dst/Vorel20.qv1")), "volume one");
    EXPECT_EQ(read(at("dst/system.qvr")), "system") << "a read-only target is replaced";
    EXPECT_TRUE(spawned.empty());
    for (const auto& e : fs::directory_iterator(dir / "dst"))
        EXPECT_EQ(e.path().filename().string().find(".copying"), std::string::npos) << e.path();
}

TEST_F(Upgrade_copy, AFailedCopyIsOfferedAgainAndAbandoningKeepsTheOldTarget) {
    write(at("dst/Vorel20.qvr"), "old model");
    env.archives = {"Vorel20.qvr"};
    // The first answer retries after the source has appeared; the copy then goes through.
    answers = {6};
    on_question = [this] { write(at("src/Vorel20.qvr"), "model"); };
    EXPECT_EQ(vqdoc::CopyRepositoriesAndUpgrade(at("src"), at("dst"), env), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Cannot copy file '" + at("src/Vorel20.qvr") + "' to '" + at("dst/Vorel20.qvr") +
                                 "'.\n",
                             0),
              0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("\nTry again?"), std::string::npos);
    EXPECT_EQ(read(at("dst/Vorel20.qvr")), "model");

    // No: nothing further is copied, and the target that could not be replaced is still there.
    fs::remove(at("src/Vorel20.qvr"));
    write(at("dst/Vorel20.qvr"), "old model");
    boxes.clear();
    on_question = nullptr;
    answers = {7};
    env.update_folder = at("update");
    EXPECT_EQ(vqdoc::CopyRepositoriesAndUpgrade(at("src"), at("dst"), env), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(read(at("dst/Vorel20.qvr")), "old model");
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(vqdoc::CopyRepositoriesAndUpgrade("", at("dst"), env), 0) << "a folder missing";
}

TEST_F(Upgrade_copy, TheUpgradeProgramStartsWithStarredArgumentsOnlyFromATrustedFolder) {
    struct Case {
        const char* what;
        mode_t program_mode;
        mode_t folder_mode;
        bool started;
    } cases[] = {
        {"owner-only program", 0700, 0700, true},
        {"program others can change", 0777, 0700, false},
        {"folder others can change", 0700, 0777, false},
    };
    fs::create_directory(dir / "update dir");
    const std::string update = at("update dir");
    const std::string program = update + "/" + vqdoc::upgrade_program_name;
    write(program, "#!/bin/sh\n");
    env.update_folder = update;
    env.program_folder = at("bin");
    env.arguments = {"-e", "a b  c", "site.qvp"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(program.c_str(), c.program_mode);
        ::chmod(update.c_str(), c.folder_mode);
        fs::remove(at("bin") + "/" + vqdoc::upgrade_program_name);
        spawned.clear();
        boxes.clear();
        closed = 0;
        EXPECT_EQ(vqdoc::CopyRepositoriesAndUpgrade(at("src"), at("dst"), env), 0);
        if (c.started) {
            EXPECT_EQ(spawned, at("bin") + "/" + vqdoc::upgrade_program_name);
            const std::vector<std::string> argv{vqdoc::upgrade_program_name,
                                                dir.string() + "/update*dir/",
                                                at("bin") + "/",
                                                "-e",
                                                "a*b**c",
                                                "site.qvp"};
            EXPECT_EQ(spawned_argv, argv);
            EXPECT_EQ(closed, 1);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("There is newer version", 0), 0u);
        } else {
            EXPECT_TRUE(spawned.empty());
            EXPECT_EQ(closed, 0);
            EXPECT_FALSE(fs::exists(at("bin") + "/" + vqdoc::upgrade_program_name));
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("The upgrade program was not started.", 0), 0u) << boxes[0];
        }
    }
    ::chmod(update.c_str(), 0700);
}

} // namespace
