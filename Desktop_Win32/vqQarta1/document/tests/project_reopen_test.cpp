// A project saved and opened again in a later run of the program comes back on the repositories it
// was made on: the same types, the page templates among them, whatever the file's age.
#include "program_folder_fixture.h"

#include "document/CRureVevDoc.h"
#include "document/repositories.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "qvm_os/app_state.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kernel::storage::Archive_image;

// The archive's record of the repositories a project is bound to.
constexpr std::int32_t bound_repositories_id = 15;

std::vector<std::string> type_names() {
    std::vector<std::string> names;
    for (qType* type : qEngine_resources::instance().get_types())
        names.push_back(type->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> repository_names() {
    std::vector<std::string> names;
    for (const std::string& path : qarta_archive::instance().repositories())
        names.push_back(fs::path(path).filename().string());
    return names;
}

std::vector<std::uint8_t> bound_list(const std::vector<std::pair<std::string, std::string>>& entries) {
    kernel::storage::Byte_writer w;
    w.u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, path] : entries) {
        w.str(name);
        w.str(path);
    }
    return w.take();
}

// The program over a program folder of the test's own with the real repositories: each run starts on
// the default repository, as start-up opens it, and ends with every repository and item gone.
class Project_reopen : public Program_folder_fixture {
protected:
    void SetUp() override {
        make_program("reopen_XXXXXX");
        start_run();
    }
    // A run of the program begins: the default repository opens, as start-up opens it.
    void start_run() {
        qarta_archive& a = qarta_archive::instance();
        ASSERT_EQ(a.open_repository(m_pThread, path("bin/Vorel20.qvr"), path("bin"),
                                    qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << a.last_error();
        a.m_nStartupFlags |= qarta_archive::startup_kernel_started;
    }
    // The run ends with its projects closed, and the next one starts.
    void restart() {
        close_all();
        reset_archive();
        m_app->boxes.clear();
        m_informer.boxes.clear();
        start_run();
    }

    // File > New as the program does it; saved under the project's name.
    void save_new_project() {
        auto* doc = dynamic_cast<CRureVevDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr);
        m_newTypes = type_names();
        m_newRepositories = repository_names();
        ASSERT_TRUE(doc->DoSave(project().c_str())) << doc->GetLastErrorText();
    }
    CRureVevDoc* open_project() {
        return dynamic_cast<CRureVevDoc*>(m_app->OpenDocumentFile(project().c_str()));
    }
    // The saved file rewritten with its record of repositories changed by `edit`.
    void rewrite_bound_list(const std::function<void(std::vector<kernel::storage::Content_record>&)>& edit) {
        Archive_image image;
        ASSERT_EQ(kernel::storage::read_archive(project(), image).status, kernel::storage::Read_status::ok);
        edit(image.contents);
        std::string error;
        ASSERT_TRUE(kernel::storage::write_archive(project(), image, error)) << error;
    }

    // A repository of one type of its own, as a developer adds one to a project.
    void make_repository(const std::string& file) {
        constexpr int scratch_origin = 77;
        qType* extra = qEngine_resources::instance().create_type(0x4048F001, "Cantiere", scratch_origin);
        ASSERT_NE(extra, nullptr);
        extra->add_property("Nome", variant::vt_string);
        ASSERT_EQ(qarta_archive::instance().save_repository(scratch_origin, file),
                  qarta_archive::result_loaded);
        qEngine_resources::instance().unload(scratch_origin);
    }
    static bool loaded(const std::string& name) {
        const std::vector<std::string> names = repository_names();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    Doc_test_informer m_informer;
    std::vector<std::string> m_newTypes;
    std::vector<std::string> m_newRepositories;
};

TEST_F(Project_reopen, AProjectOpenedInALaterRunHasTheModelItsNewSelfHad) {
    save_new_project();
    ASSERT_NE(std::find(m_newTypes.begin(), m_newTypes.end(), kernel::ui_source::template_type_name),
              m_newTypes.end());
    // Opened, saved and opened again: each run has the same model.
    for (int run = 1; run <= 2; ++run) {
        restart();
        CRureVevDoc* doc = open_project();
        ASSERT_NE(doc, nullptr) << "run " << run << ": " << qarta_archive::instance().last_error();
        EXPECT_EQ(type_names(), m_newTypes) << "run " << run;
        EXPECT_EQ(repository_names(), m_newRepositories) << "run " << run;
        EXPECT_TRUE(m_informer.boxes.empty()) << "run " << run;
        ASSERT_TRUE(doc->DoSave(project().c_str())) << doc->GetLastErrorText();
    }
}

TEST_F(Project_reopen, AFileWrittenBeforeItNamedItsRepositoriesComesBackOnTheSystemRepository) {
    save_new_project();
    rewrite_bound_list([](auto& contents) {
        std::erase_if(contents, [](const auto& c) { return c.id == bound_repositories_id; });
    });
    restart();
    ASSERT_NE(open_project(), nullptr) << qarta_archive::instance().last_error();
    EXPECT_EQ(type_names(), m_newTypes);
    EXPECT_EQ(repository_names(), m_newRepositories);
}

TEST_F(Project_reopen, ABoundRepositoryIsFoundWhereItWasOrBesideTheProjectAndAMissingOneIsNamed) {
    // Bound to the project as a repository added to it would be.
    make_repository(path("projects/Cantiere.qvr"));
    save_new_project();
    struct Case {
        const char* what;
        std::string recorded_path;
        bool file_there;
    };
    const Case cases[] = {
        {"where it was loaded from", path("projects/Cantiere.qvr"), true},
        {"beside the project, moved with it", "/nowhere/Cantiere.qvr", true},
        {"nowhere", "/nowhere/Cantiere.qvr", false},
    };
    for (const Case& c : cases) {
        rewrite_bound_list([&](auto& contents) {
            for (auto& record : contents)
                if (record.id == bound_repositories_id)
                    record.data = bound_list({{"Vorel20.qvr", path("bin/Vorel20.qvr")},
                                              {"system.qvr", path("bin/system.qvr")},
                                              {"Cantiere.qvr", c.recorded_path}});
        });
        if (!c.file_there)
            fs::rename(path("projects/Cantiere.qvr"), path("Cantiere.qvr"));
        restart();
        ASSERT_NE(open_project(), nullptr) << c.what << ": " << qarta_archive::instance().last_error();
        EXPECT_EQ(loaded("Cantiere.qvr"), c.file_there) << c.what;
        EXPECT_EQ(qEngine_resources::instance().get_qtype(std::string_view("Cantiere")) != nullptr,
                  c.file_there)
            << c.what;
        // The project opens on what there is; the user hears what is missing.
        ASSERT_EQ(m_informer.boxes.size(), c.file_there ? 0u : 1u) << c.what;
        if (!c.file_there) {
            EXPECT_NE(m_informer.boxes.front().find("Cantiere.qvr"), std::string::npos)
                << m_informer.boxes.front();
        }
        for (const std::string& type : m_newTypes)
            EXPECT_NE(qEngine_resources::instance().get_qtype(std::string_view(type)), nullptr)
                << c.what << ": " << type;
    }
}

TEST_F(Project_reopen, AListOfRepositoriesThatDoesNotReadOrLoadRefusesTheProjectAndLoadsNothing) {
    save_new_project();
    // A copy of the default repository under another name: its types and items are the default's.
    fs::copy_file(path("bin/Vorel20.qvr"), path("projects/Copia.qvr"));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"a name that leads out of the folder", bound_list({{"../bin/system.qvr", ""}})},
        {"a count past the data", std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x0F}},
        {"a repository whose items clash with the default one's", bound_list({{"Copia.qvr", ""}})},
    };
    for (const Case& c : cases) {
        rewrite_bound_list([&](auto& contents) {
            for (auto& record : contents)
                if (record.id == bound_repositories_id)
                    record.data = c.data;
        });
        restart();
        EXPECT_EQ(open_project(), nullptr) << c.what;
        EXPECT_FALSE(qarta_archive::instance().last_error().empty()) << c.what;
        // Every project is built on the system repository; nothing of the refused list stays loaded.
        EXPECT_EQ(repository_names(), m_newRepositories) << c.what;
        EXPECT_FALSE(m_app->boxes.empty()) << c.what << ": the failed open was not reported";
    }
}

TEST_F(Project_reopen, APermanentRepositoryAddedComesBackWithTheProjectATemporaryOneDoesNot) {
    make_repository(path("bin/Cantiere.qvr"));
    for (const bool permanent : {true, false}) {
        save_new_project();
        auto* doc = dynamic_cast<CRureVevDoc*>(m_app->GetFirstProjectDocument());
        ASSERT_NE(doc, nullptr);
        std::deque<int> answers{permanent ? IDYES : IDNO};
        const vqdoc::Add_repository_ui ui{[&](const std::string&, unsigned) {
                                              const int a = answers.empty() ? 0 : answers.front();
                                              if (!answers.empty())
                                                  answers.pop_front();
                                              return a;
                                          },
                                          [&](const std::string&) { return path("bin/Cantiere.qvr"); },
                                          nullptr};
        const vqdoc::Add_repository_ops ops{nullptr, [&] { return doc->DoFileSave() != FALSE; }, nullptr};
        ASSERT_EQ(vqdoc::add_repository(*doc, path("bin"), ui, ops), vqdoc::Add_repository_result::added)
            << permanent;
        restart();
        ASSERT_NE(open_project(), nullptr) << permanent << ": " << qarta_archive::instance().last_error();
        EXPECT_EQ(loaded("Cantiere.qvr"), permanent) << permanent;
        EXPECT_EQ(qEngine_resources::instance().get_qtype(std::string_view("Cantiere")) != nullptr, permanent)
            << permanent;
        restart();
    }
}

} // namespace
