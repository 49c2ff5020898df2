// Shared by the tests of the project window: an MDI main window and project windows over one document,
// made by a template as the program makes them.
#pragma once

#include "document/CRureVevDoc.h"
#include "shell/Application_document_host.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "start_sheet_test_support.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "qvm_os/app_state.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class Project_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The documents reach their windows through the application's answers, as after start-up.
        install_document_host();
        m_app = std::make_unique<Sheet_test_app>();
        CVQView::ResetActivationTracking();
        CRureVevView::ResetFocusWords();
        m_savedState = qarta_archive::instance().m_nDocumentState;
        qarta_archive::instance().m_nDocumentState |= qarta_archive::doc_loaded;
        m_main = new CMDIFrameWnd;
        ASSERT_TRUE(m_main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        m_main->ShowWindow(SW_SHOW);
        m_app->m_pMainWnd = m_main;
        m_template = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                           RUNTIME_CLASS(CRureVevView));
        m_app->AddDocTemplate(m_template);
        m_doc = new CRureVevDoc;
        m_doc->m_bAutoDelete = FALSE; // the test deletes it
        m_doc->SetTitle("Cantiere Nord");
        m_template->AddDocument(m_doc);
    }
    void TearDown() override {
        for (HWND frame : m_frames)
            if (::IsWindow(frame))
                ::DestroyWindow(frame);
        m_template->RemoveDocument(m_doc);
        delete m_doc;
        if (::IsWindow(m_main->GetSafeHwnd()))
            m_main->DestroyWindow();
        drain();
        m_app->m_pMainWnd = nullptr;
        m_app.reset();
        qarta_archive::instance().m_nDocumentState = m_savedState;
        global_app_state.set_state(Global_app_state::closing, false);
        CVQView::ResetActivationTracking();
        CRureVevView::ResetFocusWords();
    }
    CRureVevChildFrame* open_window() {
        auto* frame = dynamic_cast<CRureVevChildFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        if (frame == nullptr)
            return nullptr;
        m_template->InitialUpdateFrame(frame, m_doc, TRUE);
        m_frames.push_back(frame->GetSafeHwnd());
        return frame;
    }
    // The messages of that number waiting in the thread's queue for the window, taken out.
    int take_posted(HWND window, UINT message) {
        int count = 0;
        MSG msg;
        while (::PeekMessage(&msg, window, message, message, PM_REMOVE))
            ++count;
        return count;
    }
    void drain() {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
    }

    std::unique_ptr<Sheet_test_app> m_app;
    CMDIFrameWnd* m_main = nullptr; // deletes itself with its window
    CMultiDocTemplate* m_template = nullptr;
    CRureVevDoc* m_doc = nullptr;
    std::vector<HWND> m_frames;
    std::uint32_t m_savedState = 0;
};

// A project window and a repository's type whose items it explores.
class Explored_window_test : public Project_window_test {
protected:
    static constexpr int origin = 7;
    void SetUp() override {
        Project_window_test::SetUp();
        m_thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_thread);
        m_type = qEngine_resources::instance().create_type(0x40400377, "Lavorazione", origin);
        ASSERT_NE(m_type, nullptr);
    }
    void TearDown() override {
        Project_window_test::TearDown();
        qEngine_resources::instance().unload(origin);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(m_thread);
    }
    qItem* new_item() { return qEngine_resources::instance().create_item(m_thread, m_type, 0, origin); }
    qThread* m_thread = nullptr;
    qType* m_type = nullptr;
};
