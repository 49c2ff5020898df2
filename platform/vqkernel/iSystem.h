// The kernel's system object as the program's code calls it. The members that reach the program's
// windows go through hooks that the application installs at start-up.
#pragma once

class iSystem {
public:
    using Views_reloader = void (*)();

    // The views on screen read their data afresh (a transaction was committed behind them).
    void reload_visible_views() const {
        if (m_viewsReloader != nullptr)
            m_viewsReloader();
    }
    void set_views_reloader(Views_reloader reloader) noexcept { m_viewsReloader = reloader; }

private:
    Views_reloader m_viewsReloader = nullptr;
};

inline iSystem v_system;
