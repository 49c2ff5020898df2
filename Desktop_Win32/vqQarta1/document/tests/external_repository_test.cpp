// Repositories of the project opened as background documents, without touching the open project.
#include "document/external_repository.h"

#include "document_test_support.h"

#include "vqkernel/archive_storage.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class External_repository : public Document_fixture {
protected:
    CRureVevDoc* saved_project() {
        CRureVevDoc* doc = new_planning_project({"Dig"});
        EXPECT_TRUE(doc->DoSave(path("projects/site.qvp").c_str())) << doc->GetLastErrorText();
        return doc;
    }
};

TEST_F(External_repository, TheSameRepositoryGivesTheSameDocumentAndTheProjectStays) {
    CRureVevDoc* doc = saved_project();
    const std::string repository = path("bin/Vorel20.qvr");
    vqdoc::Repository_document* first = doc->OpenExternalRepository(vq_string(repository), 2);
    ASSERT_NE(first, nullptr) << doc->GetLastErrorText();
    EXPECT_EQ(doc->OpenExternalRepository(vq_string(path("bin/../bin/Vorel20.qvr")), 2), first);
    EXPECT_EQ(doc->GetExternalDocumentCount(), 1u);
    EXPECT_EQ(first->GetMainDocument(), nullptr) << "mode 2 makes no main document";
    EXPECT_EQ(activity_names(), Names{"Dig"}) << "the open project is untouched";
    EXPECT_EQ(m_archive.document_path(), path("projects/site.qvp"));

    // Saving writes the file again (a new file renamed over the old one) that still reads.
    const ino_t before = inode_of(repository);
    EXPECT_TRUE(first->DoFileSave()) << first->GetLastErrorText();
    EXPECT_NE(inode_of(repository), before);
    kernel::storage::Archive_image image;
    EXPECT_EQ(kernel::storage::read_archive(repository, image).status, kernel::storage::Read_status::ok);
    EXPECT_FALSE(first->OnSaveDocument(path("bin/other.qvr").c_str())) << "only its own file";
    EXPECT_FALSE(fs::exists(path("bin/other.qvr")));

    doc->CloseExtDocument(first, 0);
    EXPECT_EQ(doc->GetExternalDocumentCount(), 0u);
    vqdoc::Repository_document* main = doc->OpenExternalRepository(vq_string(repository), 1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetMainDocument(), doc);
}

TEST_F(External_repository, AFileThatIsNoArchiveGivesNull) {
    CRureVevDoc* doc = saved_project();
    write(path("bin/broken.qvr"), "not an archive at all");
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing", path("bin/missing.qvr")}, {"damaged", path("bin/broken.qvr")}, {"empty", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(doc->OpenExternalRepository(vq_string(c.path), 2), nullptr) << c.what;
        EXPECT_EQ(doc->GetExternalDocumentCount(), 0u) << c.what;
    }
    EXPECT_EQ(activity_names(), Names{"Dig"});
}

TEST_F(External_repository, UpdateAllRewritesThroughBackgroundDocumentsAndClosesThem) {
    CRureVevDoc* doc = saved_project();
    const std::string repository = path("bin/Vorel20.qvr");
    const ino_t before = inode_of(repository);
    doc->UpdateAllRepositories();
    EXPECT_NE(inode_of(repository), before);
    EXPECT_EQ(doc->GetExternalDocumentCount(), 0u);
    ASSERT_FALSE(m_app->boxes.empty());
    EXPECT_EQ(m_app->boxes.back(),
              "All repositories were updated to the same version.\nReopen this project and "
              "save it. FastLoad will be possible!");
    EXPECT_EQ(activity_names(), Names{"Dig"});
}

TEST_F(External_repository, ARewriteStepsAfterOpeningSavingAndClosing) {
    CRureVevDoc* doc = saved_project();
    const std::string repository = path("bin/Vorel20.qvr");
    // At each step: how many background documents are open, and whether the file was written yet.
    const ino_t before = inode_of(repository);
    std::vector<std::pair<std::size_t, bool>> seen;
    std::string error;
    EXPECT_TRUE(doc->RewriteRepository(repository, error, [&] {
        seen.emplace_back(doc->GetExternalDocumentCount(), inode_of(repository) != before);
    })) << error;
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, bool>>{{1, false}, {1, true}, {0, true}}));

    seen.clear();
    EXPECT_FALSE(
        doc->RewriteRepository(path("bin/missing.qvr"), error, [&] { seen.emplace_back(0, false); }));
    EXPECT_TRUE(seen.empty()) << "a repository that does not open makes no progress";
}

} // namespace
