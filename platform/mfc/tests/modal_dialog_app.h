// An application for tests of modal dialogs: a dialog open over the test is handed to `inspect` at the
// first idle turn of its modal loop, and the test ends it there. `App` is the application class the
// test needs beneath (the frame library's own, or one that answers message boxes).
#pragma once

#include <afxwin.h>

#include <functional>
#include <utility>
#include <vector>

namespace testapp {

template <class App = CWinApp>
class Modal_dialog_app : public App {
public:
    BOOL OnIdle(LONG lCount) override {
        HWND focus = ::GetFocus();
        HWND dialog = focus != nullptr ? ::GetParent(focus) : nullptr;
        if (dialog != nullptr && inspect) {
            auto run = std::move(inspect);
            inspect = nullptr;
            run(dialog);
        }
        return App::OnIdle(lCount);
    }
    std::function<void(HWND)> inspect;
};

// An application for tests that act inside a modal loop: the queued `steps` run one at a time, one at
// each idle turn. With none left it calls `no_step_left`, where a test that lost its way ends the loop
// it left open rather than hang.
template <class App = CWinApp> class Step_queue_app : public App {
public:
    BOOL OnIdle(LONG lCount) override {
        if (!steps.empty()) {
            auto step = std::move(steps.front());
            steps.erase(steps.begin());
            step();
        } else {
            no_step_left();
        }
        return App::OnIdle(lCount);
    }
    std::vector<std::function<void()>> steps;

protected:
    virtual void no_step_left() {}
};

} // namespace testapp
