#include "document/repositories.h"

#include "document_test_support.h"

#include "vqkernel/archive_storage.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vqdoc;
namespace fs = std::filesystem;

class Repositories : public Document_fixture {
protected:
    Message_box box() {
        return [this](const std::string& text, unsigned) {
            m_boxes.push_back(text);
            if (m_answers.empty())
                return 0;
            const int a = m_answers.front();
            m_answers.pop_front();
            return a;
        };
    }
    Progress progress() {
        return {[this](const std::string&, int lo, int hi, int) {
                    m_range = {lo, hi};
                },
                [this] { ++m_steps; }, [this] { ++m_ended; }};
    }
    std::string repository_folder() const { return path("bin"); }

    std::vector<std::string> m_boxes;
    std::deque<int> m_answers;
    std::pair<int, int> m_range{0, 0};
    int m_steps = 0;
    int m_ended = 0;
};

TEST_F(Repositories, FolderTestComparesCanonicalPrefixes) {
    fs::create_directories(path("bin/sub"));
    fs::create_directories(path("binary"));
    const std::string dir = repository_folder();
    std::string upper = dir;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string folder, chosen;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {dir, path("bin/Vorel20.qvr"), "Vorel20.qvr"},
        {dir + "/", path("bin/Vorel20.qvr"), "Vorel20.qvr"},
        {upper, path("bin/Vorel20.qvr"), "Vorel20.qvr"},      // case of the folder ignored
        {dir, path("bin/sub/../Vorel20.qvr"), "Vorel20.qvr"}, // resolved before comparing
        {dir, path("bin/sub/x.qvr"), std::nullopt},           // sub-folder
        {dir, path("binary/x.qvr"), std::nullopt},            // a longer name is not inside
        {dir, path("other") + dir + "/x.qvr", std::nullopt},  // contained, not a prefix
        {dir, path("x.qvr"), std::nullopt},
        {"", path("bin/x.qvr"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repository_name_in_folder(c.folder, c.chosen), c.name) << c.folder << " | " << c.chosen;
}

TEST_F(Repositories, AddAndRemoveRepository) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    const std::string project = path("projects/site.qvp");
    ASSERT_TRUE(doc->DoSave(project.c_str())) << doc->GetLastErrorText();
    std::string chosen;
    int saves = 0;
    bool save_ok = true;
    std::vector<std::string> loaded;
    const Add_repository_ui ui{box(),
                               [&](const std::string& pattern) {
                                   EXPECT_EQ(pattern, repository_folder() + "/*.qvr");
                                   return chosen;
                               },
                               nullptr};
    const Add_repository_ops ops{[&](const std::string& r) { loaded.push_back(r); },
                                 [&] {
                                     ++saves;
                                     return save_ok;
                                 },
                                 nullptr};

    chosen = "";
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops), Add_repository_result::cancelled);
    chosen = path("projects/site.qvp");
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops), Add_repository_result::outside_folder);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Do you want to add PERMANENT repository?",
                                                 "Do you want to add PERMANENT repository?"}))
        << "refused silently";

    // A failed save keeps the application open and says so.
    m_boxes.clear();
    save_ok = false;
    bool temporary = false;
    chosen = path("bin/Vorel20.qvr");
    m_answers = {7}; // No: temporary
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops, &temporary),
              Add_repository_result::save_failed);
    EXPECT_TRUE(temporary);
    EXPECT_FALSE(doc->IsFlagSet(0x80000));
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_NE(qEngine_resources::instance().get_qtype("tl_Project"), nullptr);

    m_boxes.clear();
    save_ok = true;
    m_answers = {6};
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops, &temporary),
              Add_repository_result::already_loaded);
    EXPECT_FALSE(temporary);
    EXPECT_EQ(m_boxes.back(), "Repository " + chosen + " already loaded!");

    // The project is reopened with the new types: the add saves and asks the application to close.
    qarta_archive::instance().close_repositories();
    qEngine_resources::instance().unload(0, true);
    m_boxes.clear();
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops), Add_repository_result::added);
    EXPECT_EQ(m_boxes.back(), "Project saved. Please reopen!\nApplication will close now.");
    EXPECT_TRUE(doc->IsFlagSet(0x80000));
    EXPECT_EQ(saves, 2);
    doc->SetFlag(0x80000, false);

    // Removing takes out the items the repository brought, as one undo step.
    const int origin = qarta_archive::instance().find_repository(chosen);
    ASSERT_GT(origin, 0);
    EXPECT_EQ(remove_repository_data(*doc, 0), 0u) << "a cancelled dialog changes nothing";
    std::size_t brought = 0;
    for (qType* type : qEngine_resources::instance().get_types())
        for (int i = 0; i < type->GetQAllItemCollection()->GetElementsNo(); ++i)
            brought += type->GetQAllItemCollection()->GetAt(i)->origin() == origin;
    ASSERT_GT(brought, 0u) << "the repository brings items of its own";
    EXPECT_EQ(remove_repository_data(*doc, origin), brought);
    EXPECT_EQ(remove_repository_data(*doc, origin), 0u);
    EXPECT_TRUE(doc->GetCallingThread()->undo());
    EXPECT_EQ(remove_repository_data(*doc, origin), brought) << "the removal could be undone";
}

TEST(Repository_removal, TheDialogsLineNamesTheRepositoryByItsOriginAndTheFirstStays) {
    // The dialog lists the repositories in load order: line n is origin n + 1. The first is the base
    // of the others and stays; no line or a line past the list removes nothing.
    const struct {
        int line;
        int origin;
    } cases[] = {{-1, 0}, {0, 0}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(repository_origin_of_line(c.line, 3), c.origin) << "line " << c.line;
}

TEST_F(Repositories, UpdateAllChecksFirstThenRewritesEachAtomically) {
    for (const char* name : {"a.qvr", "b.qvr"})
        fs::copy_file(path("bin/Vorel20.qvr"), path(std::string("bin/") + name));
    const std::vector<Repository_entry> list{
        {"site.qvp", path("projects/site.qvp")}, {"a.qvr", path("bin/a.qvr")}, {"b.qvr", path("bin/b.qvr")}};

    // A read-only repository and an unresolved one: one message, nothing rewritten.
    {
        ::chmod(path("bin/b.qvr").c_str(), 0444);
        auto checked = list;
        checked.push_back({"lost.qvr", ""});
        EXPECT_FALSE(update_all_repositories(checked, progress(), box()));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], "Unanable to update all repositories to the same version.\nThere are Read-Only "
                              "files :\n" +
                                  path("bin/b.qvr") + "\n\nNot Found files :\nlost.qvr\n");
        EXPECT_EQ(m_steps, 0);
        ::chmod(path("bin/b.qvr").c_str(), 0644);
        m_boxes.clear();
    }

    const auto before = fs::last_write_time(path("bin/a.qvr"));
    EXPECT_TRUE(update_all_repositories(list, progress(), box()));
    EXPECT_EQ(m_range, (std::pair<int, int>{1, 6}));
    EXPECT_EQ(m_steps, 6);
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(m_boxes,
              std::vector<std::string>{"All repositories were updated to the same version.\nReopen this "
                                       "project and save it. FastLoad will be possible!"});
    EXPECT_GE(fs::last_write_time(path("bin/a.qvr")), before);
    kernel::storage::Archive_image image;
    EXPECT_EQ(kernel::storage::read_archive(path("bin/a.qvr"), image).status,
              kernel::storage::Read_status::ok);
    EXPECT_FALSE(image.types.empty());

    // A damaged repository is told, left as it was, and the others are still rewritten.
    write(path("bin/b.qvr"), "not an archive");
    m_boxes.clear();
    m_steps = 0;
    EXPECT_FALSE(update_all_repositories(list, progress(), box()));
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Unanable to open " + path("bin/b.qvr")});
    EXPECT_EQ(m_steps, 3);
    EXPECT_EQ(read(path("bin/b.qvr")), "not an archive");

    // Only the project's own archive: no steps, no success message.
    m_boxes.clear();
    m_steps = 0;
    EXPECT_TRUE(update_all_repositories({list[0]}, progress(), box()));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_steps, 0);
}

TEST_F(Repositories, UpgradeOnOpenAsksFirstAndNeverClosesWithoutAsking) {
    fs::copy_file(path("bin/Vorel20.qvr"), path("bin/a.qvr"));
    const std::vector<Repository_entry> list{
        {"a.qvr", path("bin/a.qvr")}, {"x.qvr", ""}, {"b.qvr", path("bin/b.qvr")}};
    m_answers = {7};
    EXPECT_EQ(upgrade_repositories_on_open(list, progress(), box()), 0u);
    EXPECT_EQ(m_steps, 0);

    m_boxes.clear();
    m_answers = {6};
    EXPECT_EQ(upgrade_repositories_on_open(list, progress(), box()), 1u);
    EXPECT_EQ(m_range, (std::pair<int, int>{1, 9}));
    EXPECT_EQ(m_steps, 3) << "unresolved and unopened entries make no steps";
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Do you want to upgrade all repositories?",
                                                 "Unable to open " + path("bin/b.qvr")}));

    // A modified open project is only closed when the user agrees.
    CRureVevDoc* doc = new_planning_project({"Dig"});
    ASSERT_TRUE(doc->IsModified());
    m_app->answers = {IDCANCEL};
    EXPECT_FALSE(may_close_for_upgrade(doc));
    EXPECT_FALSE(m_app->boxes.empty()) << "the user was asked";
    EXPECT_TRUE(may_close_for_upgrade(nullptr));
}

} // namespace

namespace {

// A repository file of the types, each with the members of a type as the kernel encodes them.
void write_repository(const std::string& file, const std::vector<std::pair<qType*, std::string>>& types) {
    kernel::storage::Archive_image image;
    image.kind = "repository";
    for (const auto& [type, name] : types)
        image.types.push_back({type->get_type_code(), name, type->GetTypeFlags(), 1, type->encode_members()});
    std::string error;
    ASSERT_TRUE(kernel::storage::write_archive(file, image, error)) << error;
}

} // namespace

TEST_F(Repositories, TypeNameConflictsAreShownAndTheProjectIsSavedAllTheSame) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->DoSave(path("projects/site.qvp").c_str())) << doc->GetLastErrorText();
    qEngine_resources& kernel = qEngine_resources::instance();
    qType* toolbar = kernel.get_qtype(std::string_view("s_Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    // Two types the system repository made already, one spelled otherwise and one named otherwise, one
    // it shares as it is, and one of its own.
    qType* pages = kernel.get_qtype(std::string_view("s_PageInstance"));
    qType* module = kernel.get_qtype(std::string_view("s_Module"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(module, nullptr);
    qType own(0x40490001, "ExtraThing");
    write_repository(
        path("bin/Extra.qvr"),
        {{toolbar, "S_TOOLBAR"}, {pages, "PageCopy"}, {module, "s_Module"}, {&own, "ExtraThing"}});
    // A number the project gave out counts no more once the types change.
    qItem* high = kernel.create_item(m_pThread, toolbar, 900);
    ASSERT_NE(high, nullptr);
    kernel.delete_item(m_pThread, high);

    std::vector<bool> in_progress;
    bool loading = false;
    int saves = 0;
    std::vector<bool> waits;
    const Add_repository_ui ui{box(), [&](const std::string&) { return path("bin/Extra.qvr"); },
                               [&](bool on) { waits.push_back(on); }};
    const Add_repository_ops ops{[&](const std::string&) { in_progress.push_back(loading); },
                                 [&] {
                                     ++saves;
                                     return true;
                                 },
                                 [&](bool on) { loading = on; }};
    m_answers = {6};
    EXPECT_EQ(add_repository(*doc, repository_folder(), ui, ops), Add_repository_result::added);
    EXPECT_EQ(in_progress, std::vector<bool>{true}) << "the hook runs while the load is in progress";
    EXPECT_FALSE(loading);
    EXPECT_EQ(m_boxes,
              (std::vector<std::string>{"Do you want to add PERMANENT repository?",
                                        "Type name conflicts. S_TOOLBAR: named s_Toolbar by system.qvr\n"
                                        "PageCopy: named s_PageInstance by system.qvr",
                                        "Project saved. Please reopen!\nApplication will close now."}));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(waits, (std::vector<bool>{true, false})) << "shown over the take-over and the save only";
    EXPECT_TRUE(doc->IsFlagSet(0x80000));
    doc->SetFlag(0x80000, false);
    std::uint32_t noted = 0;
    EXPECT_TRUE(!kernel.GetMaxItemsMap().Lookup(toolbar->get_type_code(), noted) || noted < 900) << noted;

    // The types the repository brings, and none in conflict for a repository that shares none.
    std::string conflicts = "x";
    EXPECT_EQ(doc->GetTypesFromRepository(path("bin/Extra.qvr"), conflicts), 1);
    EXPECT_EQ(conflicts,
              "S_TOOLBAR: named s_Toolbar by system.qvr\nPageCopy: named s_PageInstance by system.qvr");
    EXPECT_EQ(kernel.get_qtype(std::string_view("PageCopy")), nullptr) << "the type keeps its name";
    EXPECT_EQ(kernel.get_qtype(pages->get_type_code()), pages);
    EXPECT_GT(doc->GetTypesFromRepository(path("bin/system.qvr"), conflicts), 0);
    EXPECT_EQ(conflicts, "");
    EXPECT_EQ(doc->GetTypesFromRepository(path("bin/none.qvr"), conflicts), 0);
}
