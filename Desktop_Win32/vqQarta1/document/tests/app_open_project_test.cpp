// Opening a project through the application: the repository upgrade asked for with Shift, and the
// project window coming back where the workspace left it.
#include "program_folder_fixture.h"

#include "desktop/Desktops.h"
#include "document/CRureVevDoc.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/app_open.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "qvm_os/app_state.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool shift_held() {
    return true;
}

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The application with its main window and the project template, over a program folder of the test's
// own holding the real repositories.
class App_open_project : public Program_folder_fixture {
protected:
    void SetUp() override {
        make_program("app_open_XXXXXX");
        m_main->ShowWindow(SW_SHOW);
        qarta_archive::instance().m_nStartupFlags |= qarta_archive::startup_kernel_started;
    }
    void TearDown() override {
        shell::detail::set_shift_probe(nullptr);
        Program_folder_fixture::TearDown();
    }

    // A new project on the system and default repositories, its window placed, saved and closed: the
    // program ends and starts again.
    void save_project_at(const CRect& place) {
        CDocument* made = m_template->OpenDocumentFile(nullptr);
        auto* doc = dynamic_cast<CRureVevDoc*>(made);
        ASSERT_NE(doc, nullptr);
        const int code = doc->LoadRepositoryDocument(path("bin/Vorel20.qvr"));
        ASSERT_TRUE(code == qarta_archive::result_loaded || code == qarta_archive::result_nothing_to_do);
        CRureVevChildFrame* frame = first_frame(*doc);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_RESTORE);
        frame->MoveWindow(place.left, place.top, place.Width(), place.Height());
        ASSERT_TRUE(doc->DoSave(project().c_str())) << doc->GetLastErrorText();
        close_all();
        qarta_archive::instance().m_nDocumentState = 0;
        m_app->boxes.clear();
    }
    static CRureVevChildFrame* first_frame(CDocument& doc) {
        POSITION pos = doc.GetFirstViewPosition();
        CView* view = pos != nullptr ? doc.GetNextView(pos) : nullptr;
        return view != nullptr ? dynamic_cast<CRureVevChildFrame*>(view->GetParentFrame()) : nullptr;
    }
    static CRect place_in_client(CWnd& frame) {
        CRect rect;
        frame.GetWindowRect(&rect);
        ::MapWindowPoints(nullptr, ::GetParent(frame.GetSafeHwnd()), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

TEST_F(App_open_project, TheWindowComesBackWhereTheWorkspaceLeftIt) {
    save_project_at(CRect(12, 34, 412, 334));
    ASSERT_TRUE(fs::exists(path("projects/site.qvw")));
    CDocument* doc = m_app->OpenDocumentFile(project().c_str());
    ASSERT_NE(doc, nullptr);
    CRureVevChildFrame* frame = first_frame(*doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsPlacementLoaded());
    EXPECT_FALSE(frame->IsActivationDeferred());
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(place_in_client(*frame), CRect(12, 34, 412, 334));
}

TEST_F(App_open_project, AWorkspaceThatDoesNotReadLeavesTheWindowShown) {
    save_project_at(CRect(12, 34, 412, 334));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"old version without view count or state", std::string("\xE7\x03\0\0", 4)},
        {"cut inside the placement", std::string("\xEF\x03\0\0\x01\0\0\0\x2C\0\0\0", 12)},
        {"not a workspace", "garbage"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        std::ofstream(path("projects/site.qvw"), std::ios::binary | std::ios::trunc) << c.bytes;
        CDocument* doc = m_app->OpenDocumentFile(project().c_str());
        ASSERT_NE(doc, nullptr) << c.what;
        CRureVevChildFrame* frame = first_frame(*doc);
        ASSERT_NE(frame, nullptr) << c.what;
        EXPECT_FALSE(frame->IsPlacementLoaded()) << c.what;
        EXPECT_FALSE(frame->IsActivationDeferred()) << c.what;
        EXPECT_TRUE(frame->IsWindowVisible()) << c.what;
        close_all();
        qarta_archive::instance().m_nDocumentState = 0;
    }
}

TEST_F(App_open_project, ShiftUpgradesEveryArchiveOfTheProjectThenOpensIt) {
    save_project_at(CRect(0, 0, 300, 200));
    shell::detail::set_shift_probe(shift_held);
    const std::string repository = path("bin/Vorel20.qvr");
    struct Case {
        const char* what;
        int answer;
        bool rewritten;
    };
    const Case cases[] = {{"yes rewrites", IDYES, true}, {"no leaves the files", IDNO, false}};
    for (const Case& c : cases) {
        const ino_t repositoryBefore = inode_of(repository);
        const ino_t projectBefore = inode_of(project());
        m_app->boxes.clear();
        m_app->answers = {c.answer};
        CDocument* doc = m_app->OpenDocumentFile(project().c_str());
        ASSERT_NE(doc, nullptr) << c.what;
        EXPECT_EQ(m_app->boxes, std::vector<std::string>{"Do you want to upgrade all repositories?"})
            << c.what;
        EXPECT_EQ(inode_of(repository) != repositoryBefore, c.rewritten) << c.what;
        EXPECT_EQ(inode_of(project()) != projectBefore, c.rewritten) << c.what;
        EXPECT_EQ(qarta_archive::instance().document_path(), project()) << c.what;
        EXPECT_EQ(doc, m_app->GetFirstProjectDocument()) << c.what;
        EXPECT_NE(first_frame(*doc), nullptr) << c.what << ": the project has its window";
        EXPECT_FALSE(m_app->GetUpgradeRequest());
        close_all();
        qarta_archive::instance().m_nDocumentState = 0;
    }
}

TEST_F(App_open_project, ShiftOnAFileThatIsNoProjectAsksNothing) {
    shell::detail::set_shift_probe(shift_held);
    // A missing file opens nowhere, and the document made to read it is gone again.
    EXPECT_EQ(m_app->OpenDocumentFile(path("projects/missing.qvp").c_str()), nullptr);
    EXPECT_EQ(m_app->GetFirstProjectDocument(), nullptr);
    // A file the archive does not take goes the ordinary way, and is refused there, untouched.
    std::ofstream(path("projects/plain.qvp"), std::ios::binary) << "not a project";
    EXPECT_EQ(m_app->OpenDocumentFile(path("projects/plain.qvp").c_str()), nullptr);
    EXPECT_EQ(m_app->GetFirstProjectDocument(), nullptr);
    for (const std::string& box : m_app->boxes)
        EXPECT_EQ(box.find("upgrade"), std::string::npos) << box;
    std::ifstream in(path("projects/plain.qvp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a project");
}

TEST_F(App_open_project, AFileThatCannotBeOpenedIsRefusedWithItsReason) {
    std::ofstream(path("projects/notes.qvp"), std::ios::binary) << "this is not a project";
    struct Case {
        const char* name;
        std::string file;
        const char* told;
    };
    const Case cases[] = {
        {"missing", path("projects/missing.qvp"), "missing.qvp"},
        {"no project", path("projects/notes.qvp"), "'notes.qvp' has an invalid format"},
    };
    for (const Case& c : cases) {
        m_app->boxes.clear();
        EXPECT_EQ(m_app->OpenDocumentFile(c.file.c_str()), nullptr) << c.name;
        EXPECT_EQ(m_app->GetFirstProjectDocument(), nullptr) << c.name << ": no empty project is left behind";
        ASSERT_EQ(m_app->boxes.size(), 1u) << c.name;
        EXPECT_NE(m_app->boxes[0].find(c.told), std::string::npos) << c.name << ": " << m_app->boxes[0];
    }
}

TEST_F(App_open_project, ShiftOnTheOpenProjectClosesItRewritesAndOpensItAgain) {
    save_project_at(CRect(0, 0, 300, 200));
    CDocument* open = m_app->OpenDocumentFile(project().c_str());
    ASSERT_NE(open, nullptr);
    shell::detail::set_shift_probe(shift_held);
    const ino_t before = inode_of(project());
    m_app->boxes.clear();
    m_app->answers = {IDYES};
    EXPECT_EQ(m_app->OpenDocumentFile(project().c_str()), open) << "the same project document";
    EXPECT_EQ(m_app->boxes, std::vector<std::string>{"Do you want to upgrade all repositories?"});
    EXPECT_NE(inode_of(project()), before);
    EXPECT_TRUE(qarta_archive::instance().m_nDocumentState & qarta_archive::doc_loaded);
    EXPECT_NE(first_frame(*open), nullptr);
}

TEST_F(App_open_project, ShiftWithAChangedProjectOpenKeepsItWhenTheUserCancels) {
    save_project_at(CRect(0, 0, 300, 200));
    CDocument* open = m_app->OpenDocumentFile(project().c_str());
    ASSERT_NE(open, nullptr);
    open->SetModifiedFlag(TRUE);
    shell::detail::set_shift_probe(shift_held);
    const ino_t before = inode_of(path("bin/Vorel20.qvr"));
    m_app->boxes.clear();
    m_app->answers = {IDCANCEL};
    EXPECT_EQ(m_app->OpenDocumentFile(project().c_str()), nullptr);
    ASSERT_EQ(m_app->boxes.size(), 1u);
    EXPECT_EQ(m_app->boxes[0], "Salvare le modifiche a site.qvp?");
    EXPECT_EQ(inode_of(path("bin/Vorel20.qvr")), before);
    EXPECT_TRUE(qarta_archive::instance().m_nDocumentState & qarta_archive::doc_loaded);
    EXPECT_TRUE(open->IsModified());
    EXPECT_NE(first_frame(*open), nullptr);
}

} // namespace

// With the desktops on, the project window opens maximised: the MDI client records it so and keeps it
// filling the client as the main window changes size.
TEST_F(App_open_project, WithTheDesktopsTheProjectWindowOpensMaximisedAndFollowsTheFrame) {
    save_project_at(CRect(12, 34, 412, 334));
    desktops::set_enabled(true);
    CDocument* doc = m_app->OpenDocumentFile(project().c_str());
    ASSERT_NE(doc, nullptr);
    CRureVevChildFrame* frame = first_frame(*doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsActivationDeferred());
    BOOL maximized = FALSE;
    EXPECT_EQ(m_main->MDIGetActive(&maximized), frame);
    EXPECT_TRUE(maximized);
    m_main->SetWindowPos(nullptr, 0, 0, 1100, 800, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{}, child{};
    ::GetClientRect(m_main->m_hWndMDIClient, &client);
    frame->GetClientRect(&child);
    EXPECT_GE(child.right - child.left, client.right - client.left);
    EXPECT_GE(child.bottom - child.top, client.bottom - client.top);
    desktops::set_enabled(false);
}
