// Help of the application: the help pages of the product and of the open project, shown through the
// desktop's opener, one viewer at a time; topics of menu commands and of the window under the focus;
// short popup texts beside the mouse.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_help.h"
#include "win32/win32_types.h"

#include <functional>
#include <string>
#include <vector>

namespace shell {

// Where a context-help request came from: the window of the item (null: the focus window) and the mouse.
struct Help_info {
    HWND hItemHandle = nullptr;
    POINT MousePos{0, 0};
};

class Help_service {
public:
    // What a window of the context-help walk declares: nothing (ask its parent), or a topic that ends the
    // walk, with the popup text file that holds the topic's short text (empty: the full page).
    struct Window_help_topic {
        bool decided = false;
        int topic = 0;
        vq_string popup_file;
    };

    // What the rest of the program answers; a missing answer counts as "none".
    struct Sources {
        // Whether a project document is open.
        std::function<bool()> has_project_document;
        // The help file of the current project document; empty without a project document.
        std::function<vq_string()> project_help_file;
        // The help topic of a menu command (0 or less: none).
        std::function<int(UINT)> menu_topic;
        // The help file of the kernel's current document.
        std::function<vq_string()> current_document_help_file;
        // The topic a window declares, for the context-help walk.
        std::function<Window_help_topic(HWND)> window_topic;
    };

    Help_service();
    ~Help_service();
    Help_service(const Help_service&) = delete;
    Help_service& operator=(const Help_service&) = delete;

    void set_sources(Sources sources) { m_sources = std::move(sources); }
    // When set, every topic request first shows its number.
    void set_show_topic_id(bool on) noexcept { m_bShowTopicId = on; }
    // The desktop's opener and any arguments before the page (the default is xdg-open).
    void set_opener(std::vector<std::string> opener) { m_opener = std::move(opener); }
    // Where a page goes when the desktop has no opener, or its opener found no browser: the program's
    // own help window (the default); false when it could not show the page either.
    void set_own_viewer(std::function<bool(const std::string& page)> viewer) {
        m_ownViewer = std::move(viewer);
    }

    // The folder the program's own help page is looked for in (see bundled_page).
    void set_program_folder(const vq_string& folder) { m_programFolder = folder; }
    // The program's help page: "help/Vorel.html" beside the program, or under the installed data
    // folder; empty when there is none.
    static vq_string bundled_page(const vq_string& program_folder);
    // The product's help pages, opened in the desktop's browser.
    void OnHelpContents(const vq_string& repositories_path);
    // The framework's help request for a menu command (its id in the low 16 bits of the data): the
    // command's topic; nothing without a project document or without a topic.
    void WinHelp(DWORD_PTR data, UINT command);
    void ShowContextHelp(const Help_info* info);
    // The topic of the context-help walk from `start` up through its parents; 0 when no window decides.
    int TopicOf(HWND start) const;
    void ShowHelpTopic(int topic, POINT at, const vq_string& popup_file);
    // Starts the viewer on the file, on the page of the topic when there is one (-1: none). True when
    // the opener took the page, or the program's own window shows it where the desktop has no opener or
    // its opener found nothing to show the page with. A missing help file, and a page that neither could
    // show, are reported.
    bool StartHelpViewer(const vq_string& file, int topic);
    // Ends the viewer started last, if any.
    void CloseHelpViewer();
    // Forgets the viewer started last without ending it.
    void ForgetHelpViewer() noexcept { m_hHelpViewer = nullptr; }

    HANDLE viewer_process() const noexcept { return m_hHelpViewer; }
    // The text popup the help engine showed last (it closes itself at the next click or key).
    HWND popup_window() const noexcept { return m_hPopup; }

private:
    bool shown_in_own_window(const std::string& page) const;

    Sources m_sources;
    std::vector<std::string> m_opener{"xdg-open"};
    std::function<bool(const std::string&)> m_ownViewer;
    HANDLE m_hHelpViewer = nullptr;
    HWND m_hPopup = nullptr;
    bool m_bShowTopicId = false;
    vq_string m_programFolder;
};

// The first top-level window without a parent that belongs to the process; null when none does.
HWND find_process_main_window(DWORD process_id);

// The record of a topic's text popup at a screen point: light yellow, margins of 2, "Arial 9".
HH_POPUP help_popup_record(int topic, POINT at);

} // namespace shell
