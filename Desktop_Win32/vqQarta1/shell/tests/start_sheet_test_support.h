// Shared by the tests of the start sheet, the file commands and the views: the sheet's resources, an
// application whose idle step can run a test's steps inside a modal loop, and pictures of windows.
#pragma once

#include "vqframe/CVQApp.h"

#include <functional>
#include <string>
#include <vector>

// Registers the resources of shell/start_sheet.rc for the test program, unless the build compiled them
// in already. Answers false when the file could not be read.
bool register_start_sheet_resources();

// A frame-library application whose idle step runs the queued steps once each.
class Sheet_test_app : public CVQApp {
public:
    Sheet_test_app() : CVQApp("Vorel 11.1 MR2") {}
    BOOL OnIdle(LONG lCount) override {
        if (m_step) {
            auto step = std::move(m_step);
            m_step = nullptr;
            step();
        }
        return CVQApp::OnIdle(lCount);
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override {
        m_prompts.emplace_back(lpszPrompt != nullptr ? lpszPrompt : "");
        return IDOK;
    }
    std::function<void()> m_step;
    std::vector<std::string> m_prompts;
};

// Writes the frame's picture with the window over it at its place on the screen; false when a picture
// could not be made.
bool save_window_over_frame(HWND frame, HWND window, const std::string& path);
