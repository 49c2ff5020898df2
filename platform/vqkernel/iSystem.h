// The kernel's system object as the program's code calls it. The members that reach the program's
// windows go through hooks that the application installs at start-up.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_system.h"

#include <filesystem>
#include <system_error>

class iSystem {
public:
    using Views_reloader = void (*)();
    using Folder_source = vq_string (*)();

    // The views on screen read their data afresh (a transaction was committed behind them).
    void reload_visible_views() const {
        if (m_viewsReloader != nullptr)
            m_viewsReloader();
    }
    void set_views_reloader(Views_reloader reloader) noexcept { m_viewsReloader = reloader; }

    // The folder that holds the user's configuration files, ending with a separator, as the program's
    // system object answers it (the one its scripts get from GetUserConfigurationFolder); empty while
    // no system object is installed.
    vq_string GetUserConfigFolder() const {
        return m_userConfigFolder != nullptr ? m_userConfigFolder() : vq_string();
    }
    void set_user_config_folder_source(Folder_source source) noexcept { m_userConfigFolder = source; }

    // Creates the folder and its missing parents: 1 when it is there afterwards, else 0.
    long create_directory(const vq_string& path) const {
        if (path.IsEmpty())
            return 0;
        const std::string native = win32::detail::native_path(path.c_str());
        std::error_code ec;
        std::filesystem::create_directories(native, ec);
        return std::filesystem::is_directory(native, ec) ? 1 : 0;
    }

private:
    Views_reloader m_viewsReloader = nullptr;
    Folder_source m_userConfigFolder = nullptr;
};

inline iSystem v_system;
