// The application over a program folder of the test's own: bin/ holds the built system and default
// repositories and a configuration naming bin/ as the repositories' folder and projects/ as the
// projects', the application reads its environment from there, and a main window and the project
// template stand ready. Each test ends with every project, repository and item gone.
#pragma once

#include "document_test_support.h"

#include "document/CRureVevDoc.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "qvm_os/app_state.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

class Program_folder_fixture : public ::testing::Test {
protected:
    using Test_app = Answering_app<CRureVevApp>;

    // The folder (named from the mkdtemp pattern), the application over it and its main window.
    void make_program(const char* folder_pattern) {
        reset_archive();
        m_pThread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_pThread);
        std::string tmpl = (std::filesystem::temp_directory_path() / folder_pattern).string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        std::filesystem::create_directories(m_dir / "bin");
        std::filesystem::create_directories(m_dir / "projects");
        const std::filesystem::path built = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        for (const char* repository : {"system.qvr", "Vorel20.qvr"})
            std::filesystem::copy_file(built / repository, m_dir / "bin" / repository);
        std::ofstream(m_dir / "bin/qarta_config.xml")
            << "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\"><entry key=\"Repositories\" "
               "value=\""
            << path("bin") << "\"/><entry key=\"Projects\" value=\"" << path("projects")
            << "\"/></set></section></VQQartaEnvironment>";
        m_app = std::make_unique<Test_app>();
        m_app->SetUserConfigFolder(vq_string(path("user") + "/"));
        m_app->InitEnvironment(vq_string(path("bin/vqQARTA1")));
        m_app->ReadPathSettings();
        m_main = new CMDIFrameWnd;
        ASSERT_TRUE(m_main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700)));
        m_app->m_pMainWnd = m_main;
        m_template = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                           RUNTIME_CLASS(CRureVevView));
        m_app->AddDocTemplate(m_template);
    }
    void TearDown() override {
        close_all();
        if (m_main != nullptr && ::IsWindow(m_main->GetSafeHwnd()))
            m_main->DestroyWindow();
        drain();
        if (m_app) {
            m_app->m_pMainWnd = nullptr;
            m_app.reset();
        }
        reset_archive();
        Qarta_server::set_current_calling_thread(nullptr);
        if (m_pThread != nullptr)
            Qarta_server::instance().free_qthread(m_pThread);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void reset_archive() {
        qarta_archive& a = qarta_archive::instance();
        a.close_document(nullptr);
        a.close_repositories();
        a.m_nStartupFlags = 0;
        a.m_nDocumentState = 0;
        global_app_state.set_state(Global_app_state::closing, false);
        qEngine_resources::instance().unload(0, true);
    }
    // Every project closed as the program does when it ends: windows and documents destroyed.
    void close_all() {
        if (!m_app)
            return;
        global_app_state.set_state(Global_app_state::closing, true);
        while (CRureVevDoc* doc = m_app->GetFirstProjectDocument())
            doc->OnCloseDocument();
        global_app_state.set_state(Global_app_state::closing, false);
        drain();
    }
    static void drain() {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT && msg.message != WM_VQ_RESTART_APPLICATION) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string project() const { return path("projects/site.qvp"); }

    std::filesystem::path m_dir;
    std::unique_ptr<Test_app> m_app;
    CMDIFrameWnd* m_main = nullptr; // deletes itself with its window
    CMultiDocTemplate* m_template = nullptr;
    qThread* m_pThread = nullptr;
};
