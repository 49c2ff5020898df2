// Files written beside the file they replace: refused targets, exclusive private temporaries, and the
// leftovers of killed saves.
#include "win32/save_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace save_files = win32::save_files;

namespace save_files_test {

struct Folder {
    Folder() {
        char tmpl[] = "/tmp/vq_savefiles_XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void put_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A process id that is certainly not running: a child that has ended and been reaped.
long ended_pid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace save_files_test

using namespace save_files_test;

// A save over a link or a non-regular file is refused, the victim untouched; a regular or missing
// target is taken.
TEST(SaveFiles, RefusesLinksAndNonRegularTargets) {
    Folder dir;
    put_file(dir / "victim", "precious");
    put_file(dir / "plain.qvp", "old");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "link.qvp").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.qvp").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.qvp");
    struct Case {
        const char* name;
        bool refused;
        const char* what;
    } cases[] = {
        {"plain.qvp", false, ""},   {"missing.qvp", false, ""},     {"link.qvp", true, "symbolic link"},
        {"fifo.qvp", true, "pipe"}, {"folder.qvp", true, "folder"},
    };
    for (const Case& c : cases) {
        const std::string target = dir / c.name;
        const std::string why = save_files::refusal(target);
        EXPECT_EQ(!why.empty(), c.refused) << c.name;
        EXPECT_NE(why.find(c.what), std::string::npos) << why;
        const int rc = save_files::write_replacing(target, "new");
        EXPECT_EQ(rc != 0, c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(file_text(target), "new") << c.name;
        }
    }
    EXPECT_EQ(file_text(dir / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "link.qvp"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.qvp"));
    // Nothing else was left beside them.
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"fifo.qvp", "folder.qvp", "link.qvp",
                                                            "missing.qvp", "plain.qvp", "victim"}));
}

// The temporary file is new, private, and never an existing file or a link planted under its name.
TEST(SaveFiles, TemporaryIsExclusiveAndPrivateUntilRenamed) {
    Folder dir;
    const std::string target = dir / "p.qvw";
    put_file(dir / "victim", "precious");
    // Links planted under the names a temporary of this process could be guessed to take.
    const std::string pid = std::to_string(::getpid());
    ::symlink((dir / "victim").c_str(), (target + ".saving-" + pid).c_str());
    for (int n = 0; n < 200; ++n)
        ::symlink((dir / "victim").c_str(), (target + ".saving-" + pid + "-" + std::to_string(n)).c_str());
    std::string name;
    const int fd = save_files::create_beside(target, "saving", name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path));
    EXPECT_EQ(file_text(dir / "victim"), "precious");

    // Once in place the file takes the mode of the one it replaced.
    put_file(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(save_files::write_replacing(target, "new"), 0);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(file_text(target), "new");
    EXPECT_EQ(file_text(dir / "victim"), "precious");
}

TEST(SaveFiles, CopyReplacingRefusesANonRegularSource) {
    Folder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    put_file(dir / "p.qvp_bak", "old backup");
    EXPECT_NE(save_files::copy_replacing(dir / "fifo", dir / "p.qvp_bak"), 0);
    EXPECT_EQ(file_text(dir / "p.qvp_bak"), "old backup");
    put_file(dir / "p.qvp", "project");
    EXPECT_EQ(save_files::copy_replacing(dir / "p.qvp", dir / "p.qvp_bak"), 0);
    EXPECT_EQ(file_text(dir / "p.qvp_bak"), "project");
}

// What killed saves left is removed; files of running saves, other files and links are kept.
TEST(SaveFiles, LeftoversOfEndedSavesAreRemoved) {
    Folder dir;
    const std::string target = dir / "p.qvp";
    put_file(target, "project");
    const std::string dead = std::to_string(ended_pid());
    const std::string alive = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool link;
        bool removed;
    } cases[] = {
        {"p.qvp.saving-" + dead + "-0", false, true},
        {"p.qvp.tmp-" + dead + "-3", false, true},
        {"p.qvp.tmp" + dead + "-3", false, true}, // the older naming
        {"p.qvp.copying-" + dead, false, true},
        {"p.qvp.zipping-" + dead + "-1", false, true},
        {"p.qvp.zipping-" + dead + "-1.tmp-" + dead + "-2", false, true}, // the inner project's own
        {"p.qvp.zipping-" + dead + "-1.notes", false, false},
        {"p.qvp.saving-" + alive + "-0", false, false}, // a save of this process may be running
        {"p.qvp.saving-" + dead + "-0x", false, false}, // not a name of ours
        {"p.qvp.notes", false, false},
        {"q.qvp.saving-" + dead + "-0", false, false}, // another project's
        {"p.qvp.tmp-" + dead + "-9", true, false},     // a link is never followed nor removed
    };
    for (const Case& c : cases) {
        if (c.link)
            ::symlink(target.c_str(), (dir / c.name).c_str());
        else
            put_file(dir / c.name, "partial");
    }
    const int removed = save_files::remove_leftovers(target);
    int expected = 0;
    for (const Case& c : cases) {
        expected += c.removed;
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
    }
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(file_text(target), "project");
}

// The files of saves whose process ended go by their notes, wherever they were written; a save that
// runs keeps its file, and a note naming anything but a file made beside its target removes nothing.
TEST(SaveFiles, FilesOfEndedSavesGoByTheirNotesAndNothingElseDoes) {
    Folder dir, state;
    const char* was = std::getenv("XDG_STATE_HOME");
    const std::string kept_state = was ? was : "";
    ::setenv("XDG_STATE_HOME", state.path.c_str(), 1);
    const std::string notes = state / "vqQARTA1/saving";
    const std::string target = dir / "p.qvp";
    put_file(target, "project");
    put_file(dir / "keep.txt", "keep");

    // A save that ended before it finished: the child made its file and was gone.
    int names[2];
    ASSERT_EQ(::pipe(names), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string name;
        const int fd = save_files::create_beside(target, "tmp", name);
        (void)!::write(names[1], name.c_str(), name.size());
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ::close(names[1]);
    char buf[4096] = {};
    const ssize_t n = ::read(names[0], buf, sizeof buf - 1);
    ::close(names[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(n, 0);
    const std::string ended(buf, static_cast<std::size_t>(n));
    // A save of this process, running.
    std::string running;
    const int fd = save_files::create_beside(target, "saving", running);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Notes no save of ours wrote: one names the target itself, one a file of another name. A note
    // written whole under its passing name is one of a process killed before it gave it its own; one
    // being written names nothing yet.
    const std::string passing = dir / "p.qvp.tmp-1-5";
    put_file(passing, "partial");
    for (const auto& [note, named] :
         {std::pair{"1-1", target}, std::pair{"1-2", dir / "keep.txt"}, std::pair{"1-3.new", passing}}) {
        std::string bytes = target;
        bytes.push_back('\0');
        bytes += named;
        bytes.push_back('\0');
        put_file(notes + "/" + note, bytes);
    }
    put_file(notes + "/1-4.new", target);
    ASSERT_EQ(names_in(notes).size(), 6u);

    EXPECT_EQ(save_files::remove_files_of_ended_saves(), 2);
    EXPECT_FALSE(fs::exists(ended)) << ended;
    EXPECT_FALSE(fs::exists(passing));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_EQ(file_text(target), "project");
    EXPECT_EQ(file_text(dir / "keep.txt"), "keep");
    EXPECT_EQ(names_in(notes).size(), 2u) << "the running save's note and the one being written stay";
    ::unlink(running.c_str());
    save_files::forget_beside(running);
    EXPECT_EQ(names_in(notes), std::vector<std::string>{"1-4.new"});
    if (was)
        ::setenv("XDG_STATE_HOME", kept_state.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
