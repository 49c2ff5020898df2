#pragma once

#include <atomic>

// The script machine's application-wide state bits; bit 1 means the application is closing.
class Global_app_state {
public:
    enum : int { closing = 1 };

    // Switches the given state bits on or off.
    void set_state(int state, bool on);
    int get_state() const noexcept { return m_nState.load(std::memory_order_acquire); }
    bool is_closing() const noexcept { return (get_state() & closing) != 0; }

private:
    std::atomic<int> m_nState{0};
};

extern Global_app_state global_app_state;
