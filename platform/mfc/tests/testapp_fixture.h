// A test with the test application, settings kept in a fresh folder, and no document left behind.
#pragma once

#include "temp_dir.h"
#include "testapp.h"

#include <cstdlib>

namespace testapp {

class AppTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        CTestApp& a = app();
        a.m_answers.clear();
        a.m_prompts.clear();
        a.m_chosenFile.Empty();
        a.m_recordIdle = false;
        log().clear();
        drain();
    }
    void TearDown() override {
        CTestApp& a = app();
        a.CloseAllDocuments(FALSE);
        a.m_pMainWnd = nullptr;
        drain();
        TempDirTest::TearDown();
    }
    // Delivers what is queued, dropping any quit request the closed frames left.
    static void drain() {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message != WM_QUIT)
                ::DispatchMessageA(&m);
        }
    }
    // A new untitled document in its own frame with one view.
    CPlanDoc* new_doc() { return static_cast<CPlanDoc*>(template_()->OpenDocumentFile(nullptr)); }
    static CDocTemplate* template_() {
        POSITION pos = app().GetFirstDocTemplatePosition();
        return app().GetNextDocTemplate(pos);
    }
    static CPlanView* view_of(CDocument* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return pos != nullptr ? static_cast<CPlanView*>(doc->GetNextView(pos)) : nullptr;
    }
    static CFrameWnd* frame_of(CDocument* doc) { return view_of(doc)->GetParentFrame(); }
};

} // namespace testapp
