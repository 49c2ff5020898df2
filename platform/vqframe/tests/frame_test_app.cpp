#include "frame_test_app.h"

#include "vqcore/update_request.h"

#include <memory>

namespace vqframe_test {

CFrameTestApp::CFrameTestApp() : CVQApp("VqFrameTests") {}

BOOL CFrameTestApp::OnIdle(LONG lCount) {
    // As the program's idle step: due refresh requests reach their targets.
    Update_request_list* list = thread_update_requests();
    while (std::unique_ptr<Update_content_commands> due = list->take_due(::GetTickCount())) {
        if (User_assistance_interface* target = due->target())
            target->update_content(0, due.get());
    }
    return CVQApp::OnIdle(lCount);
}

int CFrameTestApp::DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) {
    m_prompts.emplace_back(lpszPrompt);
    if (m_answers.empty())
        return IDOK;
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

CFrameTestApp& app() {
    static CFrameTestApp* the = new CFrameTestApp;
    return *the;
}

std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

bool CTestMainFrame::WantKeyMessage(MSG* pMsg) {
    trace().push_back("frame");
    if (m_bConsume)
        return true;
    return CVQMDIFrame::WantKeyMessage(pMsg);
}

void FrameTest::SetUp() {
    app();
    trace().clear();
    app().m_answers.clear();
    app().m_prompts.clear();
    drain();
}

void FrameTest::TearDown() {
    if (m_main != nullptr && CWnd::FromHandlePermanent(m_main->GetSafeHwnd()) == m_main)
        m_main->DestroyWindow();
    app().m_pMainWnd = nullptr;
    drain();
}

void FrameTest::drain() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message != WM_QUIT)
            ::DispatchMessageA(&m);
    }
}

void FrameTest::pump(MSG msg) {
    if (!app().PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

CTestMainFrame* FrameTest::make_main_frame() {
    m_main = new CTestMainFrame;
    EXPECT_TRUE(m_main->LoadFrame(128, WS_OVERLAPPEDWINDOW));
    m_main->MoveWindow(0, 0, 640, 480);
    app().m_pMainWnd = m_main;
    m_main->ShowWindow(SW_SHOW);
    return m_main;
}

CTestMainFrame* FrameTest::make_docking_main_frame() {
    make_main_frame();
    m_main->EnableDocking(CBRS_ALIGN_ANY);
    m_main->MoveWindow(0, 0, 800, 600);
    return m_main;
}

} // namespace vqframe_test
