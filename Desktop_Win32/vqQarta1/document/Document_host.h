// What the project document asks of the application around it: the application object, its main
// frame with the sheet bars, and the project windows with their explorers. The application stands
// above the document: it implements this and installs it at start-up. Without one (a document made on
// its own) every question has the neutral answer and every request does nothing.
#pragma once

#include "document/Bar_layout_record.h"

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CControlBar;
class CDocument;
class CFitClient;
class CFitGrid;
class CFitServer;
class CMFCPrintingDevice;
class CFrameWnd;
class CRureVevDoc;
class CTool;
class CView;
class CWnd;
class Presentation_header;
class h_target;
class qItem;

class Document_host {
public:
    static void install(Document_host* host) noexcept;
    // Null until the application installed itself.
    static Document_host* get() noexcept;

    virtual ~Document_host() = default;

    // ---- The application
    // A document was made: the application's hooks for it (hot keys, toolbar presets) are set.
    virtual void document_made(CRureVevDoc& doc) = 0;
    virtual void set_quiet_mode(bool on) = 0;
    virtual CMFCPrintingDevice* printing_device() = 0;
    virtual CRureVevDoc* first_project_document() = 0;
    // True when another running instance answered that it works on this database.
    virtual bool request_running_instance(const vq_string& first_login, const vq_string& second_login,
                                          const vq_string& database_path) = 0;
    // The identity the application keeps for a document goes with the document.
    virtual void forget_document_identity(const CDocument* doc) = 0;
    // The document is going: its modeless user dialogs close first, so that none outlives it.
    virtual void close_document_dialogs(CRureVevDoc& /*doc*/) {}
    // The tool that places a new page from a template on a form.
    virtual std::unique_ptr<CTool> make_page_wizard_tool() = 0;
    // Serving the document to the web: true when it serves from now on. Without the application it
    // cannot serve.
    virtual bool start_serving_document(CDocument& /*doc*/) { return false; }
    virtual void stop_serving_document(CDocument& /*doc*/) {}
    // The idle turn of a document that serves.
    virtual void document_server_idle() {}

    // ---- The user toolbars: the layout records of the current preset, and the presets
    virtual Bar_layout_records& toolbar_layout_records() = 0;
    virtual Presentation_header* user_toolbars() = 0;
    virtual void export_user_toolbars() = 0;
    // The preset saved with the project, or the repository's base preset.
    virtual void apply_toolbar_preset(bool saved, bool refresh) = 0;

    // ---- The main frame and its sheet bars
    // False without a main frame.
    virtual bool set_idle_timer(bool on, unsigned period_ms) = 0;
    // Stops the main frame's database timers: the first, the ping and the third, each when its
    // argument is positive. False without a main frame.
    virtual bool kill_database_timers(int /*first*/, int /*ping*/, int /*third*/) { return false; }
    // The sheet bars follow the layout records; those the reload did not just make rebuild their pages.
    virtual void refresh_sheet_bars() = 0;
    // Walks the main frame's bars in their order: every dynamic page of each entity property sheet
    // rebuilds its controls from its definition. Answers how many pages were rebuilt.
    virtual int rebuild_sheet_pages() = 0;
    // The main frame shows the desktop the desktop manager holds as current.
    virtual void show_current_desktop() {}
    // The main frame shows or hides its developer panel (hidden while it shows no project).
    virtual void show_developer_panel(bool /*show*/) {}
    // The grid of the first pane of the first XY entity grid on the view's active explorer page.
    virtual CFitGrid* active_xy_grid(CView* /*view*/) { return nullptr; }
    // The type-folder server a new project document owns (made empty; null without the forms), and the
    // folder of that name among a server's folders.
    virtual std::unique_ptr<CFitServer> make_type_folder_server(CRureVevDoc& document);
    virtual CFitServer* find_type_folder(CFitServer* /*server*/, const std::string& /*name*/) {
        return nullptr;
    }
    // The main frame lays its bars and windows out again.
    virtual void recalc_main_frame_layout() = 0;
    // The MDI desktops built again (another user's rights after a new login).
    virtual void rebuild_desktops() {}
    // The first page built from the dialog definition in a shown property sheet of the main frame,
    // in front with its controls reading their values again and the focus in it; false when no shown
    // sheet has such a page.
    virtual bool show_sheet_page_of_dialog(int /*dialog_id*/) { return false; }
    // With desktops on, an item a go-to passed on its way to the last one enters the navigation history
    // of the view's explorer, and the desktops show its entry.
    virtual void tell_desktop_of_item(CView* /*view*/, qItem* /*item*/) {}
    // The main frame's status-bar panes start again from their first set.
    virtual void reset_status_bar_panes() = 0;
    // The main frame is redrawn, laid out again and shows the document's menus.
    virtual void refresh_main_frame() = 0;
    // A project closes while the application goes on: the main frame lets go of its windows, sheets,
    // desktops and menus. The flags go to the navigation history's clearing.
    virtual void reset_main_frame_for_project_close(unsigned /*explore_flags*/) {}
    // The main toolbar gives way to the project's own toolbars.
    virtual void hide_main_toolbar() = 0;
    // The sheet bars' present state goes into the document's toolbars preset.
    virtual void update_document_sheets(CRureVevDoc& doc) = 0;
    virtual CControlBar* create_property_sheet_bar(CRureVevDoc& doc, std::uint64_t toolbar_id,
                                                   unsigned control_id) = 0;
    // Each layout record gets its sheet bar, made anew (with the next bar id) when there is none.
    virtual void reload_property_sheet_bars(CRureVevDoc& doc, unsigned& next_bar_id) = 0;
    // A sheet bar saves its layout record; false for any other bar.
    virtual bool save_property_sheet_bar(CControlBar* bar) = 0;
    // The sheet bar of a toolbar just made: created under the control id with the record applied, then
    // floated (as a pinned panel in the docking-panel mode, else at (100, 100)). Null without a main
    // frame.
    virtual CControlBar* float_new_toolbar_bar(CRureVevDoc& /*doc*/, const Bar_layout_record& /*record*/,
                                               unsigned /*control_id*/) {
        return nullptr;
    }
    // The toolbar id of an entity property sheet; false for any other bar.
    virtual bool toolbar_of_sheet_bar(CControlBar* /*bar*/, std::uint64_t& /*toolbar_id*/) { return false; }

    // ---- Project windows and their explorers
    // False for a view that is not a named one of the program, or has another name.
    virtual bool view_has_name(CView* view, const vq_string& name) = 0;
    virtual CFitServer* explorer_data_server(CView* view) = 0;
    // The active page of the view's explorer: its single page server and the explorer's window.
    struct Explorer_page {
        bool shown = false;
        h_target* server = nullptr;
        HWND explorer = nullptr;
        std::int32_t dialog_id = 0; // of the page's dialog definition; 0 for a page without one
        HWND window = nullptr;      // the run-time page's (or the user dialog's) own window, if any
        // A run-time page built from a dialog definition, or a user dialog; not a page of another kind.
        bool run_time = false;
    };
    virtual Explorer_page explorer_page(CView* view) = 0;
    // The page of the window that is modal now: a user dialog itself, or the page in front of a modal
    // sheet; not shown when no such window is modal.
    virtual Explorer_page modal_page() { return {}; }
    // The run-time property page a window is, as the focus routines see it: whether it is one, whether
    // it shows a single page, its page server when it has exactly one, and whether it works with the
    // user-interface server.
    struct Focus_page {
        bool is_page = false;
        bool single_page = false;
        CFitClient* single_server = nullptr;
        bool collaborates = false;
    };
    virtual Focus_page focus_page_of(HWND /*window*/) { return {}; }
    virtual void rebuild_explorer(CView* view, int reload) = 0;
    // The first page of the view's explorer comes to the front; false when it shows no page.
    virtual bool activate_first_explorer_page(CView* /*view*/) { return false; }
    virtual void explore_item(CView* view, qItem* item) = 0;
    // The view's explorer brings the page of that identifier to the front with the focus and puts the
    // first script editor on it at the line (0-based); false when there is no such page or editor.
    virtual bool open_script_location(CView* /*view*/, std::uint64_t /*page_id*/, int /*line*/) {
        return false;
    }
    // The project view a window shows when it is a project window, else null.
    virtual CView* project_view_of(CWnd* window) = 0;
    // Project windows keep their placement and may hold their first activation back; each answers false
    // for a frame that is no project window.
    virtual bool apply_saved_placement(CFrameWnd* frame) = 0;
    virtual bool is_activation_deferred(CFrameWnd* frame) = 0;
    virtual bool defer_activation(CFrameWnd* frame, bool defer) = 0;
    virtual bool apply_deferred_activation(CFrameWnd* frame) = 0;
};
