// An application for tests of modal dialogs: a dialog open over the test is handed to `inspect` at the
// first idle turn of its modal loop, and the test ends it there. `App` is the application class the
// test needs beneath (the frame library's own, or one that answers message boxes).
#pragma once

#include <afxwin.h>

#include <functional>
#include <utility>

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

} // namespace testapp
