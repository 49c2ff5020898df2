// The program installed as a desktop program installs it (cmake --install into a prefix of the test's
// own, then made read-only) and started from there by a user with a fresh home on a new project from the
// installed template: a module edited in the script editor and the project are saved in the user's folders,
// and nothing under the prefix changes. Run as root, the program runs as another user, for whom the prefix is
// not writable as it is for any user of an installed program.
#include "x_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace x11test {

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under the folder with its size and time of change.
std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            out[it->path().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                                       "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                                       std::to_string(st.st_mode);
    }
    return out;
}

void set_writable(const fs::path& folder, bool writable) {
    std::error_code ec;
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto change = [&](const fs::path& p) {
        if (!fs::is_symlink(p, ec))
            fs::permissions(p, writable ? fs::perms::owner_write : write,
                            writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    };
    change(folder);
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        change(it->path());
}

// The user the program runs as: another one when the test runs as root, else the test's own.
constexpr uid_t other_user = 65534;

class InstalledProgram : public OnDisplay {
protected:
    void SetUp() override {
        OnDisplay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Outside the test's private scratch folder, where another user may enter.
        std::string pattern = (fs::temp_directory_path() / "vq-installed-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        m_prefix = m_root / "prefix";
        m_user_home = m_root / "home";
        fs::create_directories(m_user_home / "Documents");
        fs::create_directories(m_user_home / "run");
        fs::permissions(m_user_home / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override {
        OnDisplay::TearDown();
        if (m_root.empty())
            return;
        set_writable(m_root, true);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Installs the build under the prefix; answers the program's link in its bin folder.
    fs::path install() {
        Child_process run;
        const fs::path log = m_scratch / "install.log";
        EXPECT_TRUE(run.start({VQ_CMAKE_COMMAND, "--install", VQ_BUILD_ROOT, "--prefix", m_prefix.string()},
                              {"PATH=/usr/bin:/bin"}, log));
        EXPECT_EQ(run.wait_for_exit(120s), 0) << bytes_of(log);
        return m_prefix / "bin/vqQARTA1";
    }
    // The program's environment for the user's home, with the sanitizers' suppressions where that user
    // may read them.
    std::vector<std::string> user_environment() {
        std::vector<std::string> env = program_environment_for(m_user_home);
        for (std::string& entry : env) {
            if (entry.rfind("LSAN_OPTIONS=", 0) != 0)
                continue;
            const std::size_t at = entry.find("suppressions=");
            if (at == std::string::npos)
                continue;
            const std::size_t end = entry.find(':', at);
            const fs::path file =
                entry.substr(at + 13, end == std::string::npos ? std::string::npos : end - at - 13);
            std::error_code ec;
            fs::copy_file(file, m_root / "lsan.supp", fs::copy_options::overwrite_existing, ec);
            entry.replace(at + 13, file.string().size(), (m_root / "lsan.supp").string());
        }
        return env;
    }
    // Starts the installed program on the test's display as the user, in the user's home.
    void start_as_user(const fs::path& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv;
        if (::geteuid() == 0) {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(m_user_home, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                (void)!::lchown(it->path().c_str(), other_user, other_user);
            (void)!::lchown(m_user_home.c_str(), other_user, other_user);
            (void)!::chown((m_root / "lsan.supp").c_str(), other_user, other_user);
            argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(other_user),
                    "--regid=" + std::to_string(other_user), "--clear-groups", "--"};
        }
        argv.push_back(program.string());
        argv.insert(argv.end(), args.begin(), args.end());
        const std::vector<std::string> env = user_environment();
        m_program = std::make_unique<Child_process>();
        m_main = 0;
        ASSERT_TRUE(m_program->start(argv, env, m_scratch / "program.log", -1, m_user_home))
            << "cannot start " << program;
    }

    fs::path m_root, m_prefix, m_user_home;
};

TEST_P(InstalledProgram, AUserSavesAModuleEditAndAProjectWithoutWritingUnderTheReadOnlyPrefix) {
    const fs::path program = install();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(fs::is_symlink(program));
    const fs::path data = m_prefix / "share/vqqarta1";
    ASSERT_TRUE(fs::is_regular_file(data / "Vorel20.qvr")) << "the repositories are not under share";
    set_writable(m_prefix, false);
    const std::map<std::string, std::string> before = listing(m_prefix);

    // A new project from the installed example template.
    start_as_user(program, {"-new", (data / "templates/Strada di esempio.qvt").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main) << "the installed program showed no window; see program.log";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    shot("started");

    // A module of the installed default repository edited and saved with Ctrl+S.
    const std::optional<Top_window> editor = open_planning_module(*main);
    ASSERT_TRUE(editor);
    point_at(*editor);
    input().key("ctrl+End");
    input().key("Return");
    input().type("' zzinstalled");
    input().key("ctrl+s");
    const fs::path changes = m_user_home / ".local/share/vqqarta1/repositories/Vorel20.qvr";
    EXPECT_TRUE(wait_until([&] { return bytes_of(changes).find("' zzinstalled") != std::string::npos; }))
        << "the module edit is not in " << changes;
    shot("module-saved");
    ask_to_close(dpy(), editor->id);
    ASSERT_TRUE(wait_gone(editor->id)) << "the saved module's window did not close";

    // The project saved under a new name: the dialog starts in the user's documents folder.
    point_at(*main);
    const std::set<Window> known = known_windows();
    input().key("ctrl+s");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "Ctrl+S on the new project did not ask for a file name";
    shot("save-as");
    point_at(*save);
    input().type("cantiere");
    input().key("Return");
    const fs::path saved = m_user_home / "Documents/cantiere.qvp";
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return fs::is_regular_file(saved, ec) && fs::file_size(saved, ec) > 0;
    })) << "the project is not in the documents folder";
    EXPECT_TRUE(wait_gone(save->id));
    shot("project-saved");
    EXPECT_EQ(close_program(), 0);

    EXPECT_EQ(listing(m_prefix), before) << "the program wrote under its prefix";
    EXPECT_EQ(bytes_of(data / "Vorel20.qvr").find("' zzinstalled"), std::string::npos);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(X, InstalledProgram, ::testing::Values(true), manager_name);

} // namespace x11test
