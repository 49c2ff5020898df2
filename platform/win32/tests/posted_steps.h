// Steps of a test that run from the thread's message loop, one posted message each, in the order given.
// A test whose call runs a modal loop (an edit) posts what comes after the call ahead of it: the next
// step then runs inside that loop, or from run()'s own pump when the call returned at once. Only a loop
// that something new runs in takes the next step: a step that opens a popup with its own loop for a
// while (its input given by timers) gets the next step once it returned. A last step, the guard, ends
// whatever still runs and fails the test, so nothing waits for ever.
#pragma once

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace win32_test {

class Posted_steps {
public:
    // `running` names what runs now (an edit), null for nothing; `end` ends it.
    Posted_steps(std::function<const void*()> running, std::function<void()> end)
        : m_running(std::move(running)), m_end(std::move(end)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Posted_steps::proc;
        wc.lpszClassName = "Posted_steps";
        ::RegisterClassA(&wc);
        m_window = ::CreateWindowExA(0, "Posted_steps", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                     nullptr);
        live().push_back(this);
    }
    ~Posted_steps() {
        live().erase(std::find(live().begin(), live().end(), this));
        ::DestroyWindow(m_window);
    }
    Posted_steps(const Posted_steps&) = delete;
    Posted_steps& operator=(const Posted_steps&) = delete;

    // Posts the steps and the guard, then pumps the thread's messages until they all ran; a step the
    // queue lost fails the test instead of waiting.
    void run(std::vector<std::function<void()>> steps) {
        m_steps = std::move(steps);
        m_next = 0;
        for (std::size_t i = 0; i <= m_steps.size(); ++i)
            ::PostMessageA(m_window, WM_APP, static_cast<WPARAM>(i), 0);
        MSG msg{};
        while (m_next <= m_steps.size() && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        EXPECT_GT(m_next, m_steps.size()) << "a posted step did not run";
        m_steps.clear();
    }

private:
    // The steps of each window, found by the window a step is posted to.
    static std::vector<Posted_steps*>& live() {
        static std::vector<Posted_steps*> steps;
        return steps;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        const auto it = std::find_if(live().begin(), live().end(),
                                     [hwnd](const Posted_steps* p) { return p->m_window == hwnd; });
        if (message != WM_APP || it == live().end())
            return ::DefWindowProcA(hwnd, message, wparam, lparam);
        (*it)->take(static_cast<std::size_t>(wparam));
        return 0;
    }
    const void* running() const { return m_running ? m_running() : nullptr; }
    void take(std::size_t i) {
        // Inside a step, only what the step started takes the next one.
        if (!m_started_with.empty() && (running() == nullptr || running() == m_started_with.back())) {
            m_deferred.push_back(i);
            return;
        }
        m_next = i + 1;
        if (i < m_steps.size()) {
            m_started_with.push_back(running());
            const std::function<void()> step = m_steps[i];
            step();
            m_started_with.pop_back();
        } else if (running() != nullptr) {
            if (m_end)
                m_end();
            ADD_FAILURE() << "still running after the last step: ended by the guard";
        }
        // Those that came meanwhile are offered again to whichever loop runs now.
        std::vector<std::size_t> later;
        later.swap(m_deferred);
        for (const std::size_t next : later)
            ::PostMessageA(m_window, WM_APP, static_cast<WPARAM>(next), 0);
    }

    std::function<const void*()> m_running;
    std::function<void()> m_end;
    std::vector<std::function<void()>> m_steps;
    std::vector<const void*> m_started_with; // what ran when each step in progress began
    std::vector<std::size_t> m_deferred;     // steps that came while a step ran
    std::size_t m_next = 0;
    HWND m_window = nullptr;
};

} // namespace win32_test
