// What a user changes in the program's installed repositories is kept in the user's own folder and read
// over them: the installed files, shared by every user and maybe not writable, are never written.
#include "default_repository_fixture.h"

#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Repository_edits : public Default_repository_fixture {
protected:
    void SetUp() override {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string pattern = (fs::temp_directory_path() / "repository_edits_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        installed = root / "usr/share/vqqarta1";
        edits = root / "home/.local/share/vqqarta1/repositories";
        fs::create_directories(installed);
        for (const char* name : {"system.qvr", "Vorel20.qvr"})
            fs::copy_file(fs::path(program_folder()) / name, installed / name);
        // As installed: nobody may write there (but root, who runs CI: the files are compared too).
        fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
        before = snapshot();
        qarta_archive::instance().set_repository_edits_folders(installed.string(), edits.string());
        open();
    }
    void TearDown() override {
        qarta_archive::instance().set_repository_edits_folders("", "");
        Default_repository_fixture::TearDown();
        std::error_code ec;
        fs::permissions(installed, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // The repositories opened from `folder` as the program opens its own.
    void open(const fs::path& folder = {}) {
        auto& archive = qarta_archive::instance();
        archive.close_repositories();
        qEngine_resources::instance().unload(0, true);
        const std::string from = (folder.empty() ? installed : folder).string();
        ASSERT_EQ(archive.open_repository(thread, "system.qvr", from), qarta_archive::result_loaded)
            << archive.last_error();
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", from, qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
    }
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(installed))
            files[entry.path().filename().string()] = read(entry.path());
        return files;
    }
    static qItem* module(const std::string& name) {
        qCollection* all = qEngine_resources::instance().get_qtype("s_Module")->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (all->GetAt(i)->getQString("Name").str() == name)
                return all->GetAt(i);
        return nullptr;
    }
    static std::string source(const std::string& name) {
        qItem* item = module(name);
        return item ? item->getQString("Source").str() : std::string("(no module " + name + ")");
    }
    // The module's text changed and stored as the script editor stores it.
    int edit(const std::string& name, const std::string& text) {
        qItem* item = module(name);
        EXPECT_NE(item, nullptr) << name;
        if (!item)
            return 0;
        EXPECT_TRUE(item->setQString("Source", vq_string(text)));
        if (thread->has_open_transaction())
            thread->commit_transaction();
        return qarta_archive::instance().save_repository_items(item->origin(), {item->GetId()});
    }

    fs::path root, installed, edits;
    std::map<std::string, std::string> before;
};

TEST_F(Repository_edits, ModuleEditsAreKeptInTheUsersFolderAndReadOverTheInstalledRepository) {
    const std::string planning = source("Planning"), views = source("Views");
    ASSERT_EQ(edit("Planning", planning + "\nfunction Seven()\n  return 7\nend function\n"),
              qarta_archive::result_loaded)
        << qarta_archive::instance().last_error();
    ASSERT_EQ(edit("Views", views + "\n' seen\n"), qarta_archive::result_loaded);
    EXPECT_TRUE(fs::is_regular_file(edits / "Vorel20.qvr"));
    EXPECT_EQ(snapshot(), before) << "the installed folder is as installed";

    open();
    EXPECT_NE(source("Planning").find("function Seven()"), std::string::npos)
        << "the first edit is read over";
    EXPECT_EQ(source("Views"), views + "\n' seen\n") << "a later edit keeps the earlier one";
    EXPECT_EQ(snapshot(), before);

    // Another user, or the same without the folder of changes, sees the installed repository.
    qarta_archive::instance().set_repository_edits_folders("", "");
    open();
    EXPECT_EQ(source("Planning"), planning);
    EXPECT_EQ(source("Views"), views);
}

TEST_F(Repository_edits, ChangesThatCannotBeReadLeaveTheRepositoryAsInstalled) {
    const std::string planning = source("Planning");
    fs::create_directories(edits);
    std::ofstream(edits / "Vorel20.qvr", std::ios::binary) << "not a repository at all";
    open();
    EXPECT_EQ(source("Planning"), planning);
    EXPECT_NE(qarta_archive::instance().last_error().find((edits / "Vorel20.qvr").string()),
              std::string::npos)
        << qarta_archive::instance().last_error();
    // The unreadable file is not taken for the user's changes: storing one refuses, and loses nothing.
    EXPECT_NE(edit("Planning", planning + "\n' x\n"), qarta_archive::result_loaded);
    EXPECT_EQ(read(edits / "Vorel20.qvr"), "not a repository at all");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Repository_edits, ARepositoryOutsideTheInstallationKeepsItsChangesInItsOwnFile) {
    const fs::path own = root / "home/work";
    fs::create_directories(own);
    for (const char* name : {"system.qvr", "Vorel20.qvr"})
        fs::copy_file(installed / name, own / name);
    open(own);
    EXPECT_EQ(qarta_archive::instance().repository_edits_path((own / "Vorel20.qvr").string()), "");
    EXPECT_EQ(qarta_archive::instance().repository_edits_path((installed / "x/../Vorel20.qvr").string()),
              (edits / "Vorel20.qvr").string());
    const std::string original = read(own / "Vorel20.qvr");
    ASSERT_EQ(edit("Planning", source("Planning") + "\n' mine\n"), qarta_archive::result_loaded);
    EXPECT_NE(read(own / "Vorel20.qvr"), original);
    EXPECT_FALSE(fs::exists(edits / "Vorel20.qvr"));
    open(own);
    EXPECT_NE(source("Planning").find("' mine"), std::string::npos);
}

} // namespace
