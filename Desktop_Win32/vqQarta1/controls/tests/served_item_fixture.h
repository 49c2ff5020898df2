// A kernel whose activity "A" is served to the data-bound controls under test, on a
// visible page window (a CWnd unless the fixture names its own page class). A fixture destroys its own
// controls, then calls this TearDown.
#pragma once

#include "controls/CFitTextEdit.h"

#include "mfc/afx_wnd.h"
#include "vqkernel/tests/serving_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <map>

template <class Host = CWnd> class Served_item_fixture : public Serving_fixture {
protected:
    // Commits and serves the activity "A" of `days` days, then opens `host` titled `title` at (x, y),
    // w by h.
    bool serve_on_page(const char* title, int x, int y, int w, int h, long days = 3) {
        serve_activity(days);
        return open_page(title, x, y, w, h);
    }
    bool open_page(const char* title, int x, int y, int w, int h) {
        return host.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr) != FALSE;
    }
    void TearDown() override {
        host.DestroyWindow();
        win32::pump_messages();
        Serving_fixture::TearDown();
    }

    Host host;
};

// A page whose resource holds the controls: records by control id, and its server.
class Record_page : public CWnd, public Fit_ctrl_info_source {
public:
    const Fit_ctrl_info* GetContolInfo(UINT id) override {
        const auto it = records.find(id);
        return it != records.end() ? &it->second : nullptr;
    }
    CFitServer* GetInfoServer() override { return server; }
    std::map<UINT, Fit_ctrl_info> records;
    CFitServer* server = nullptr;
};
