// The frame library's test application: a CVQApp whose idle work carries out the queued update requests,
// as the program's does, and a main frame whose key filter can be told what to answer.
#pragma once

#include "vqframe/CVQApp.h"
#include "vqframe/CVQMDIFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vqframe_test {

class CFrameTestApp : public CVQApp {
public:
    CFrameTestApp();
    BOOL OnIdle(LONG lCount) override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    std::vector<int> m_answers; // given to message boxes in turn (IDOK when none is left)
    std::vector<std::string> m_prompts;
};

CFrameTestApp& app();
// What the test windows saw, in order.
std::vector<std::string>& trace();

class CTestMainFrame : public CVQMDIFrame {
public:
    bool WantKeyMessage(MSG* pMsg) override;
    bool m_bConsume = false;
};

// A test with the application set up, the trace emptied and the queue drained before and after.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void drain();
    // Pretends the thread's message pump got the message: the filters first, then dispatch.
    static void pump(MSG msg);
    CTestMainFrame* make_main_frame();
    // A main frame of 800 x 600 that docks bars on every edge.
    CTestMainFrame* make_docking_main_frame();
    CTestMainFrame* m_main = nullptr;
};

} // namespace vqframe_test
