// Save As to another file: two processes saving onto one new name, files that are read-only, and the
// copies a zipped project is unpacked into.
#include "document_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern vq_string document_name_for_save_as;

namespace fs = std::filesystem;

namespace {

class Document_save_as : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        // The user's cache and state folders are the test's own.
        for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const char* was = std::getenv(name);
            m_env.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        }
        ::setenv("XDG_CACHE_HOME", path("cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, was] : m_env)
            was ? ::setenv(name, was->c_str(), 1) : ::unsetenv(name);
        Document_fixture::TearDown();
    }

    CRureVevDoc* saved_and_open(const char* name, const std::string& project_name) {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        EXPECT_TRUE(run_on_project(doc, "self.Name = \"" + project_name + "\""));
        const std::string file = path(name);
        EXPECT_TRUE(doc->DoSave(file.c_str(), TRUE)) << doc->GetLastErrorText();
        m_app->boxes.clear();
        return doc;
    }
    std::vector<std::string> unpacked_copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_dir / "cache/vqQARTA1", ec))
            found.push_back(e.path().filename().string());
        return found;
    }
    // Files that saves write beside their targets, left in the folder.
    std::vector<std::string> left_beside(const char* folder) const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(m_dir / folder)) {
            const std::string name = e.path().filename().string();
            for (const char* mark : {".tmp-", ".saving-", ".zipping-"})
                if (name.find(mark) != std::string::npos)
                    found.push_back(name);
        }
        return found;
    }
    std::string project_name() const {
        qItem* project = project_item();
        return project != nullptr ? project->getQString("Name").str() : std::string();
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> m_env;
};

// What a child tells of its Save As; small enough to pass through a pipe in one write.
struct Save_as_report {
    int saved = 0;
    int modified = 0;
    char name[32] = {}; // the name the child gave the project
    char path[512] = {};
    char message[2048] = {};
};

void copy_text(char* to, std::size_t size, const std::string& from) {
    std::strncpy(to, from.c_str(), size - 1);
}

TEST_F(Document_save_as, TwoSaveAsOntoOneNewNameAtOnceOneWinsAndTheOtherKeepsItsProject) {
    const std::string site = path("projects/site.qvp");
    CRureVevDoc* doc = saved_and_open("projects/site.qvp", "Site");
    struct Case {
        const char* target;
    };
    const Case cases[] = {{"projects/new.qvp"}, {"projects/new.qvpzip"}};
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.target) + " round " + std::to_string(round));
            const std::string target = path(c.target);
            std::error_code ec;
            fs::remove(target, ec);
            int ready[2], go[2], reports[2], quit[2];
            ASSERT_EQ(::pipe(ready) | ::pipe(go) | ::pipe(reports) | ::pipe(quit), 0);
            pid_t children[2] = {};
            for (int child = 0; child < 2; ++child) {
                children[child] = ::fork();
                ASSERT_GE(children[child], 0);
                if (children[child] != 0)
                    continue;
                // Each child changes the project its own way, waits for the start, saves as the name.
                const std::string name = child == 0 ? "Site A" : "Site B";
                if (!run_on_project(doc, "self.Name = \"" + name + "\""))
                    ::_exit(3);
                m_informer.boxes.clear();
                char byte = 'r';
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                    ::_exit(4);
                document_name_for_save_as = vq_string(target);
                doc->OnFileSaveAs();
                Save_as_report report;
                report.saved = doc->GetLastSaveResult() == qarta_archive::result_loaded;
                report.modified = doc->IsModified() ? 1 : 0;
                copy_text(report.name, sizeof report.name, name);
                copy_text(report.path, sizeof report.path, doc->GetPathName().str());
                copy_text(report.message, sizeof report.message,
                          m_informer.boxes.empty() ? std::string() : m_informer.boxes.back());
                if (::write(reports[1], &report, sizeof report) != sizeof report)
                    ::_exit(5);
                // The winner holds its new file until the parent has seen both reports.
                if (::read(quit[0], &byte, 1) != 1)
                    ::_exit(6);
                ::_exit(0);
            }
            char bytes[2] = {'g', 'g'};
            ASSERT_EQ(::read(ready[0], bytes, 1) + ::read(ready[0], bytes, 1), 2);
            ASSERT_EQ(::write(go[1], bytes, 2), 2);
            Save_as_report got[2];
            for (auto& report : got)
                ASSERT_EQ(::read(reports[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
            ASSERT_EQ(::write(quit[1], bytes, 2), 2);
            for (const pid_t child : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
            for (int* p : {ready, go, reports, quit}) {
                ::close(p[0]);
                ::close(p[1]);
            }

            ASSERT_EQ(got[0].saved + got[1].saved, 1)
                << "both saved: " << got[0].message << " / " << got[1].message;
            const Save_as_report& winner = got[0].saved ? got[0] : got[1];
            const Save_as_report& loser = got[0].saved ? got[1] : got[0];
            EXPECT_EQ(std::string(winner.path), target);
            EXPECT_FALSE(winner.modified);
            // The loser is told, keeps its name and its unsaved changes.
            EXPECT_NE(std::string(loser.message).find(fs::path(target).filename().string()),
                      std::string::npos)
                << loser.message;
            EXPECT_EQ(std::string(loser.path), site);
            EXPECT_TRUE(loser.modified);
            // The file is the winner's project, whole.
            doc->OnCloseDocument();
            ASSERT_TRUE(doc->OnOpenDocument(target.c_str())) << doc->GetLastErrorText();
            EXPECT_EQ(project_name(), winner.name);
            EXPECT_EQ(left_beside("projects"), std::vector<std::string>{});
            doc->OnCloseDocument();
            ASSERT_TRUE(doc->OnOpenDocument(site.c_str())) << doc->GetLastErrorText();
            doc->SetPathName(site.c_str(), FALSE);
        }
    }
}

// A read-only file is not saved over by any save command, as the in-place save refuses it; the
// project stays open, changed, under its name.
TEST_F(Document_save_as, ReadOnlyFilesAreRefusedByEverySave) {
    const std::string site = path("projects/site.qvp");
    const std::string other = path("projects/other.qvp");
    CRureVevDoc* doc = saved_and_open("projects/other.qvp", "Other");
    doc->OnCloseDocument();
    doc = saved_and_open("projects/site.qvp", "Site");
    const std::string other_bytes = read(other);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Changed\""));
    const auto told = [&](const std::string& file) {
        std::vector<std::string> all = m_app->boxes;
        all.insert(all.end(), m_informer.boxes.begin(), m_informer.boxes.end());
        all.push_back(doc->GetLastErrorText());
        return std::any_of(all.begin(), all.end(), [&](const std::string& text) {
            return text.find(file + " is read-only: it cannot be saved over.") != std::string::npos;
        });
    };

    struct Case {
        const char* what;
        const std::string& file;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"Save As onto a read-only file", other,
         [&] {
             document_name_for_save_as = vq_string(other);
             doc->OnFileSaveAs();
         }},
        {"a save under a given name (-sa)", other, [&] { doc->DoSave(other.c_str(), TRUE); }},
        {"File Save of a read-only project", site,
         [&] {
             doc->OnFileSave();
             doc->ProcessDeferred(~std::uint64_t(0) >> 1);
         }},
    };
    ::chmod(other.c_str(), 0444);
    ::chmod(site.c_str(), 0444);
    const std::string site_bytes = read(site);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->boxes.clear();
        m_informer.boxes.clear();
        c.save();
        EXPECT_TRUE(told(c.file));
        EXPECT_TRUE(read(other) == other_bytes) << other << " was written over";
        EXPECT_TRUE(read(site) == site_bytes) << site << " was written over";
        EXPECT_EQ(doc->GetPathName(), site.c_str());
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(left_beside("projects"), std::vector<std::string>{});
    }

    // A user who may write the folder but not the file, which another user owns: the mode bits alone
    // would let it be written.
    if (::geteuid() != 0)
        return;
    constexpr uid_t nobody = 65534;
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string shared = path("shared");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    const std::string theirs = shared + "/theirs.qvp";
    fs::copy_file(other, theirs);
    ::chmod(theirs.c_str(), 0644);
    const std::string theirs_bytes = read(theirs);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        m_informer.boxes.clear();
        document_name_for_save_as = vq_string(theirs);
        doc->OnFileSaveAs();
        ::_exit(doc->GetLastSaveResult() == qarta_archive::result_loaded ? 4 : told(theirs) ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
    EXPECT_TRUE(read(theirs) == theirs_bytes) << theirs << " was written over";
    EXPECT_EQ(left_beside("shared"), std::vector<std::string>{});
}

// The copy a zipped project is unpacked into lives as long as the project is open.
TEST_F(Document_save_as, AZippedProjectsUnpackedCopyGoesWhenTheProjectCloses) {
    const std::string zipped = path("projects/site.qvpzip");
    CRureVevDoc* doc = saved_and_open("projects/site.qvpzip", "Site");
    doc->OnCloseDocument();
    struct Case {
        const char* what;
        bool repositories_from_the_zip;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"closed", false, [&] { doc->OnCloseDocument(); }},
        {"another project opened", false,
         [&] { ASSERT_TRUE(doc->OnOpenDocument(path("projects/plain.qvp").c_str())); }},
        {"saved as a plain project", false,
         [&] {
             document_name_for_save_as = vq_string(path("projects/saved.qvp"));
             doc->OnFileSaveAs();
             EXPECT_EQ(doc->GetPathName(), path("projects/saved.qvp").c_str());
         }},
        // Its repositories stay loaded, and their files with them, until the process ends.
        {"closed as the program ends", true,
         [&] {
             m_archive.set_process_ending(true);
             doc->OnCloseDocument();
             m_archive.set_process_ending(false);
         }},
    };
    {
        CRureVevDoc* plain = saved_and_open("projects/plain.qvp", "Plain");
        plain->OnCloseDocument();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.repositories_from_the_zip) {
            m_archive.close_repositories();
            qEngine_resources::instance().unload(0, true);
        }
        ASSERT_TRUE(doc->OnOpenDocument(zipped.c_str())) << doc->GetLastErrorText();
        doc->SetPathName(zipped.c_str(), FALSE);
        EXPECT_EQ(project_name(), "Site");
        ASSERT_EQ(unpacked_copies().size(), 1u);
        c.close();
        EXPECT_EQ(unpacked_copies(), std::vector<std::string>{});
        if (m_archive.m_nDocumentState & qarta_archive::doc_loaded)
            doc->OnCloseDocument();
    }
}

// A save with no path asks for one: for saving (its title cut before the first character a project's
// name may not hold, with ".qvp") or, without replace, for a copy under no suggested name; a copy
// leaves the document's path as it was, and a cancelled prompt writes nothing and says nothing.
TEST_F(Document_save_as, ASaveWithoutAPathPromptsByTheReplaceFlagAndKeepsThePathOfACopy) {
    struct Case {
        const char* title;
        BOOL replace;
        const char* suggested;
        UINT prompt_title;
        bool answer;
    };
    const Case cases[] = {
        {"Cantiere Nord", TRUE, "Cantiere.qvp", 0xF001, true},
        {"Lotto#2;b", TRUE, "Lotto.qvp", 0xF001, true},
        {"Diga", TRUE, "Diga.qvp", 0xF001, true},
        {"a%b/c", TRUE, "a.qvp", 0xF001, true},
        {"Cantiere Nord", FALSE, "", 0xF004, true},
        {"Annullato", TRUE, "Annullato.qvp", 0xF001, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        doc->SetTitle(c.title);
        const std::string chosen = path("prompted" + std::to_string(round++) + ".qvp");
        int prompts = 0;
        m_app->prompt = [&](CString& name, UINT title, DWORD flags, BOOL open) {
            ++prompts;
            EXPECT_EQ(std::string(name), c.suggested) << c.title;
            EXPECT_EQ(title, c.prompt_title) << c.title;
            EXPECT_EQ(flags, 0x804u) << c.title;
            EXPECT_FALSE(open) << c.title;
            name = chosen.c_str();
            return c.answer;
        };
        m_app->boxes.clear();
        EXPECT_EQ(doc->DoSave(nullptr, c.replace) != FALSE, c.answer) << c.title;
        EXPECT_EQ(prompts, 1) << c.title;
        EXPECT_EQ(fs::exists(chosen), c.answer) << c.title;
        EXPECT_TRUE(m_app->boxes.empty()) << c.title;
        EXPECT_EQ(std::string(doc->GetPathName()), c.answer && c.replace ? chosen : std::string()) << c.title;
        m_app->prompt = nullptr;
        delete doc;
    }
}

// A save that fails under a prompted name leaves the file the user chose to overwrite as it was.
TEST_F(Document_save_as, AFailedSaveUnderAPromptedNameKeepsTheFileThatWasThere) {
    CRureVevDoc* doc = saved_and_open("projects/site.qvp", "Site A");
    const std::string file = path("projects/site.qvp");
    const std::string original = read(file);
    ASSERT_TRUE(run_on_project(doc, "self.Name = \"Site B\""));
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    m_app->prompt = [&](CString& name, UINT, DWORD, BOOL) {
        EXPECT_EQ(std::string(name), file) << "the prompt starts from the document's path";
        return true;
    };
    EXPECT_FALSE(doc->DoSave(nullptr, TRUE));
    m_app->prompt = nullptr;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_FALSE(m_app->boxes.empty());
    EXPECT_EQ(m_app->boxes.back().rfind("Save document failed!", 0), 0u);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read(file), original);
    EXPECT_TRUE(doc->IsModified());
    delete doc;
}

} // namespace
