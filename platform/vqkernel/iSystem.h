// The kernel's system object as the program's code calls it. The members that reach the program's
// windows go through hooks that the application installs at start-up.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_system.h"

#include <filesystem>
#include <system_error>

class qItem;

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

    // The product's own folder inside the user's configuration folder.
    static constexpr const char* product_folder = "Vorel111MR2/";

    // The folder that holds the user's configuration files, always ending with a separator and never
    // empty: the one the program's system object answers (the one its scripts get from
    // GetUserConfigurationFolder: a folder the environment configuration names, or the standard one),
    // else the user's standard configuration folder followed by the product's folder.
    vq_string GetUserConfigFolder() const;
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

    // Navigation to the item in the calling thread's project, with GotoItem's mode and two flags (below
    // mode 2 the flags themselves, else the mode's three low bits): 1 when it was shown, else 0.
    int goto_item(qItem* item, long mode, int a, int b) const;
    // The item in a modal sheet of its pages, with PopupItem's arguments: the sheet's result, 0 where
    // nothing can show it.
    int popup_item(qItem* item, const vq_string& caption, const vq_string& close_text,
                   const vq_string& third_text, int first_flag, long number, long page_group, int second_flag,
                   long options) const;
    // Puts the text on the clipboard as plain text; false when the clipboard could not be opened.
    bool set_clipboard_text(const vq_string& text) const;
    // A message box over the program's window with the given type flags; answers the button pressed.
    int msg_box(const vq_string& text, long flags) const;
    // Writes the data-access rights of the calling thread's project into its database: 1 when a
    // database took them, 0 when there is nothing to write them to.
    long save_rights_to_db() const;
    // Looks through every string property of every item for bytes that are no well-formed UTF-8.
    // `report` non-zero lists each such property, one line each, in the answer; `repair` replaces
    // every bad byte by U+FFFD and marks the item changed.
    vq_string scan_broken_string_properties(long report, bool repair) const;
    // Has the Gantt data object set up the named presentation's initial columns (its
    // SetupInitialColumns operation, run on the user-interface side of the calling thread).
    void compile_vorel_gantt_columns(qItem* data_object, const vq_string& presentation, int mode) const;

private:
    Views_reloader m_viewsReloader = nullptr;
    Folder_source m_userConfigFolder = nullptr;
};

inline iSystem v_system;
