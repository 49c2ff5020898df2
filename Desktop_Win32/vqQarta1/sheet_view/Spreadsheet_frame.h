// The spreadsheet frame: a child window that shows one presentation of the repository over a collection
// of the project as a spreadsheet table. It opens the presentation (contract, resolver, data sheet and
// its presenter), paints the table through a back buffer, forwards keys, characters, presses and the
// wheel to it, keeps its scroll bars in ten-thousandths of the sheet and starts the delayed cell editor
// on its timer. Update requests queued for it are carried out batch by batch. The right button opens
// the menu of the area under it; its commands (freezing columns, copying the sheet as text, expanding
// and collapsing the tree, the incremental search, resetting the presentation) work on the presentation
// and queue the update that shows their result.
#pragma once

#include "sheet_view/Drag_and_drop_tool.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Sheet_context_menu.h"
#include "sheet_view/Spreadsheet_table.h"
#include "sheet_view/Table_tool_scripts.h"

#include "assistance/Scroll_animator.h"
#include "figura/Gantt_lanes.h"
#include "figura/Scrollbar.h"
#include "mfc/afx_wnd.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_parameters.h"
#include "vqcore/update_request.h"
#include "vqcore/variant.h"
#include "win32/gdi_scoped.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CFitClient;
class Column_definition;
class Data_set_spreadsheet_presenter_with_sensors;
class Frame_row_drop_target;
class qItem;
class qType;
class tIndex_entry;
class Multiselection_container;
struct Row_drag_items;
class qCollection;
class vq_string;
class Operation_menu;
class CVQMenu;

class Spreadsheet_frame : public CWnd,
                          public IScrollbar_holder,
                          public Tool_action_observer,
                          public Sheet_scroll_bar_holder,
                          public Spreadsheet_holder,
                          public Link_tool_client,
                          public Group_attributes_source {
public:
    enum : UINT_PTR { settle_timer = 1201 };
    static constexpr UINT settle_ms = 150; // the scrolling rests when it stopped this long
    static constexpr int line_px = 17;     // one step of the wheel and of scrolling while rows are dragged

    // The source sensor's client is put in the owner's sensor group (0: the kernel's default one).
    explicit Spreadsheet_frame(long sensor_group = 0);
    ~Spreadsheet_frame() override;
    Spreadsheet_frame(const Spreadsheet_frame&) = delete;
    Spreadsheet_frame& operator=(const Spreadsheet_frame&) = delete;

    BOOL CreateFrame(CWnd* parent, const RECT& rect, UINT id);
    // The frame draws into a window its owner made and keeps (the spreadsheet control's): the owner
    // hands it that window's messages. The frame learns the window's area and takes part in drags and
    // links through it; detach_host_window lets it go before the window does.
    bool attach_host_window(HWND host);
    void detach_host_window();
    // An item chosen elsewhere became the activated one: a sheet that lists it moves its active row to
    // it, unless this sheet's own container made the choice.
    void follow_focus(qItem* item, Multiselection_container* chooser);
    // Opens the named presentation over the collection; with no name, the one the parameters' preset
    // expression names (evaluate_preset_expression). False, with the reason in last_error, when none is
    // named, the repository has no such presentation or it gives no sheet.
    bool open(qCollection* source, const std::string& name);
    void close();
    // Opens the presentation again from the frame's own settings, over the collection it shows; 1 when
    // it opened, 0 when it did not or the frame shows nothing.
    std::int32_t open_presentation(long unused);
    // Shows a contract its owner prepared (its data sheet set, its columns with it): the sheet is laid
    // out over the frame's room and bound to it. 0, showing nothing, for no contract or one that gives
    // no sheet.
    std::int32_t attach_contract(Presentation_contract* contract);
    // Before the first opening or attaching of any sheet: the screen's pixels-to-HIMETRIC ratios are
    // measured on a context of the frame's window and handed to the kernel, which every sheet lays out by.
    void measure_screen_density();
    bool is_open() const noexcept { return m_table.is_attached(); }
    const std::string& last_error() const noexcept { return m_error; }
    Spreadsheet_table& table() noexcept { return m_table; }
    Data_set_spreadsheet_presenter_with_sensors* table_presenter() const noexcept;
    // The group attributes the paint source colours group rows with; null while nothing is open.
    Group_attributes_cache* group_attributes() const noexcept;
    // A group row's attributes for the knob that measures it; none before the sheet set its groups up.
    const Group_attributes* group_attributes_of(const tIndex_position& entry) override;

    // A queued batch of update codes: renewals, refreshes and repaints, each once.
    long update_content(long code, Update_content_commands* commands) override;
    // Handed on to the presenter (the loading refresh of a collection that runs on the data-set worker
    // shows its rows there); the bar and the window follow what came. Answers 0.
    long update_content(long code, long value1, long value2, h_target* target, int flag) override;
    static constexpr long loading_refresh = 1;
    // A value the frame's sensor reports: the presentation's knob may take it (1); else the frame carries
    // out its own update with the sensor code (0), and its holder what the value asks of it.
    static constexpr long code_sensor_update = 8195;
    long report_sensor_value(const variant& value);
    // The frame's source: sensor 1 of the frame's own sensor class ("Spreadsheet_frame") watches the
    // expression the owner gives; "self" in it is the item of the evaluator the owner names (a client
    // of its own), else of the source client's server.
    static constexpr long source_sensor = 1;
    static constexpr std::uint32_t source_sensor_flags = 0x5008;
    void set_source_expression(std::string_view text);
    std::string source_expression() const;
    void set_source_evaluator(CFitClient* evaluator);
    CFitClient& source_client() noexcept { return *m_source; }
    // The source value: the cached one while one is set (set_cached_source_value), else sensor 1's
    // current value.
    variant get_source_value();
    void set_cached_source_value(const variant* value);
    // The item the source sensor gives (the target of the sheet's scripts); none when its value is no
    // item: a number never stands for one.
    qItem* get_target_item();
    // The same item, but only while the source's sensors are being bound to it (their container's
    // binding bit); none otherwise.
    static constexpr std::uint16_t owned_target_flag = 0x10;
    qItem* get_owned_target_item();
    // The name of the preset the presentations open with (their knob's parameter text). With `keep` the
    // owner's text stands; otherwise every opening and renewal takes the text of the parameters' preset
    // expression, evaluated once for the target item: empty when the expression is empty or fails.
    void set_knob_parameter_text(std::string text, bool keep);
    void evaluate_preset_expression();
    const std::string& knob_parameter_text() const noexcept { return m_knob_parameter_text; }
    bool keeps_knob_parameter_text() const noexcept { return m_keep_knob_text; }
    // Sensor 1 changed: unless it was read again meanwhile, the presentation's knob may take the new
    // source; otherwise the presentation is renewed for it (renew_mask_source) and the owner hears
    // the server-change code.
    static constexpr std::uint32_t renew_mask_source = 0x2003;
    void on_source_sensor();
    static constexpr int loading_report_ms = 2000;
    // How long the first paint of an opened sheet waits for the worker to finish its rows.
    static constexpr std::chrono::milliseconds first_paint_wait{50};
    // Rows the data-set worker has collected for the sheet so far; -1 while no collection runs.
    int rows_being_collected() const;
    // The sheet waits for rows collected on the data-set worker (until the loading refresh shows them).
    bool is_loading() const;
    // Whether any sheet of the calling thread is loading.
    static bool any_loading();
    // Whether any sheet of the calling thread has scrolled and is still to be drawn afresh once the
    // scrolling rests: until then the rows may stand a pixel off where they will.
    static bool any_settling();

    // What the assistance engine asks while it animates the sheet: the presentation shown, drawing
    // straight into the window, the view area, the owner's window, and undo and redo through the
    // presentation's tool scripts. The frame offers no back buffer of its own (its owner may).
    long get_presentation_info(Presentation_info_record* record) override;
    void fill_rect(const RECT& rect, std::uint32_t colour) override;
    void scroll_band(const RECT& band, const RECT& source, const POINT& destination,
                     std::uint32_t colour) override;
    bool copy_rect(RECT& out) override;
    CWnd* get_host_window() override;
    void undo() override;
    void redo() override;
    // The picture of the window a paint draws into before the screen: a memory context with a bitmap of
    // the client's size selected into it, kept from one paint to the next (what a paint does not paint
    // stays as it was, and a scroll moves its pixels) until it is marked invalid, when the window's size
    // changed; the next paint then builds it afresh.
    class Back_buffer {
    public:
        HDC dc() const noexcept { return m_buffer ? m_buffer->dc() : nullptr; }
        bool is_valid() const noexcept { return m_valid; }
        void invalidate() noexcept { m_valid = false; }
        // Builds it afresh, compatible with the paint's context, when it is invalid or of another size;
        // true when it did (the old picture is gone).
        bool prepare(HDC compatible, int width, int height);
        void release() noexcept;

    private:
        std::unique_ptr<win32::Memory_bitmap> m_buffer;
        SIZE m_size{0, 0};
        bool m_valid = false;
    };
    // The owner whose window the frame draws into keeps the back buffer (the spreadsheet control); a
    // frame in a window of its own keeps one itself. Null gives the frame its own again.
    void set_back_buffer(Back_buffer* buffer) noexcept { m_back_buffer = buffer ? buffer : &m_own_back; }
    Back_buffer& back_buffer() noexcept { return *m_back_buffer; }
    // The paint of the table goes on only for a paint of its own or one whose list holds the sheet's
    // scroll and repaint commands (their flag); a list of the bars' repaints alone leaves the table be.
    static constexpr std::uint32_t flag_sheet_in_list = 0x100000;
    // The frame's hint: a tooltip of the program's list under the frame's own id, at the frame
    // window's top-left corner on the screen moved by (x, y), due after `delay_ms`; the answer is the
    // tick at which it is due. A new hint replaces the one showing; hide_hint and the frame's end close
    // it.
    static constexpr int hint_tooltip_id = 9102;
    virtual std::uint32_t show_hint(int delay_ms, int x, int y, const vq_string& text);
    virtual void hide_hint();
    // The tools of the sheet's drawings (whose window the frame is) close and show that hint as
    // their tooltip; the frame answers nothing else of what a tool observer is asked.
    void close_tooltip() override { hide_hint(); }
    void show_tooltip(int delay_ms, long x, long y, const vq_string& text) override {
        (void)show_hint(delay_ms, static_cast<int>(x), static_cast<int>(y), text);
    }
    // The window or control that owns the frame answers for it where the frame cannot.
    void set_owner_assistance(User_assistance_interface* owner) noexcept { m_owner_assistance = owner; }
    // A repaint of the frame's bar of that id, queued for the frame's paint.
    class Bar_repaint_command final : public Update_content_command {
    public:
        static constexpr std::uint32_t code_value = 0x10201010;
        explicit Bar_repaint_command(long id) noexcept : Update_content_command(code_value), bar_id(id) {}
        long bar_id;
    };
    // The flag word of a paint list that holds the bar repaints already (the bits 20 to 27 of the bar
    // repaint and band-move codes).
    static constexpr std::uint32_t flag_bars_in_list = 0x200000;
    // While a batch's repaint paints the window at once, its paint list: the bar repaints and band moves
    // go first, then the table's paint takes the sheet's scroll and repaint commands. None otherwise.
    const Update_content_commands* paint_commands() const noexcept { return m_paint_commands; }
    // The flag word of that list; 0 when no such paint runs.
    std::uint32_t get_paint_flags() const noexcept;
    // The table's paint of what the update rectangle and the paint list name (none outside a batch's
    // repaint), over the table's client rectangle, with the paint's update region (may be none).
    void paint(HDC dc, const RECT& update, HRGN region = nullptr);
    // The box with what the list's scroll commands move of it: the part of the window that was waiting
    // to be painted, once the scrolls have moved its pixels.
    static RECT moved_by_scrolls(const RECT& box, const Update_content_commands& commands);
    // The part of the table the list's sheet commands paint: the whole table when one moves pixels.
    static RECT commands_reach(const Update_content_commands& commands, const RECT& table);
    // Carries out the bar repaints and band moves at the front of the paint list on `dc`, copying from
    // `back` where one is given; commands of no one else's are freed, the sheet's stay in their order.
    // Nothing without a paint list.
    void paint_pending_commands(HDC dc, HDC back, long);
    // The mark in the top corner of each drawing of the sheet (icon marker_icon_id at 16 x 16 pixels,
    // its square first copied from `back` where one is given), shown on screens only and only while
    // the presentation's condition holds. Every paint of the table draws them over it.
    static constexpr long marker_icon_id = 50011;
    static constexpr int marker_size = 16;
    static constexpr std::int32_t marker_offset = 200; // HIMETRIC from the drawing's corner
    void draw_graphics_markers(HDC dc, HDC back);
    // The presentation's slider insets (HIMETRIC) as pixels on the frame's two bars: the vertical bar
    // keeps the top and bottom ones, the horizontal bar the left and right ones.
    void apply_slider_margins();
    // Draws the visible bars: all of them (-1), or those of that id.
    void draw_scroll_bars(HDC dc, long id);
    // While the animator scrolls, a repaint of the table repaints every bar too: one bar repaint per
    // bar, once per list.
    void add_scroll_bar_repaints(Update_content_commands& list);
    // Queues a repaint of every bar and of the table for the frame's next update, without waking the
    // update loop for it.
    void request_full_repaint();
    // Lights the highlight of the frame's scroll bar of that id for a while; nothing for another id.
    static constexpr int highlight_ms = 2000;
    void highlight(std::int32_t bar_id);
    // The data server the sheet shows changed (the source client's server, as the kernel tells it): an
    // update renews the presentation for the last server reported, unless it is the one already
    // applied. Nothing happens before a presentation is open.
    void on_data_server_changed(const void* server);
    bool server_change_pending() const noexcept { return m_server_change_pending; }
    // The owner became active: the frame joins the thread's view holders and, unless the mode is
    // activate_quiet or it refuses the focus, becomes the active one; a server reported while it was
    // inactive renews the open presentation now.
    static constexpr int activate_quiet = 3;
    void activate(int mode);
    // The owner became inactive: server changes are only recorded until the next activation, and the
    // frame leaves the thread's view holders.
    // With deactivate_drop_named the presentation named for the sheet is looked up again when next used.
    static constexpr std::uint32_t deactivate_drop_named = 0x10000;
    void deactivate(std::uint32_t flags);
    // The collection the open presentation shows; null while nothing was opened.
    qCollection* collection() const noexcept { return m_collection; }
    // Renews the open presentation for the parts the mask names, as an update's renewal does: the
    // presenter is told first, the contract is replaced by its clone without those parts (which it
    // resolves again), and the clone is shown with the attach flags. The previous data set is emptied
    // when the clone shows another one. The answer is the table's attach result; 0 when nothing was
    // renewed.
    std::int32_t renew_contract(std::uint32_t mask, std::uint32_t attach_flags);
    // The frame takes or loses the focus: a row other than -1 becomes the current one (at the first
    // column), and the current cell is drawn again with or without its focus look.
    void set_focused(bool focused, std::int32_t row, long);
    bool is_focused() const noexcept { return m_focused; }
    // The entry the sheet has selected (null: none or nothing open), and its item: none for an entry
    // that gives no item of its own (bits 3 and 4 of its flags), or whose item is gone.
    const tIndex_entry* get_selected_entry() const;
    qItem* get_selected_item() const;
    // The type of the items the open presentation shows; null while nothing is open.
    qType* get_source_type() const;
    // Off (the sheet of a grid cell), the drawings of the sheet's GRAPHICS columns keep the orientation
    // they have and new ones are made without one.
    void set_table_flag(bool on) noexcept { m_table.graphics_cells().set_fixed_orientation(!on); }
    User_assistance_interface* get_owner_assistance() const noexcept { return m_owner_assistance; }
    // The owner's action code, handed to every presentation the frame opens.
    void set_action_code_text(std::string text) { m_action_code_text = std::move(text); }
    const std::string& action_code_text() const noexcept { return m_action_code_text; }
    // Withheld, an opening does not hand the drawings of the sheet's GRAPHICS columns to the
    // presentation itself; the table still hands them over when it takes the presentation up.
    void set_graphics_cells_withheld(bool withheld) noexcept { m_withhold_graphics_cells = withheld; }
    bool graphics_cells_withheld() const noexcept { return m_withhold_graphics_cells; }
    // The rows the last walk over the active set reached (update code 0x1FF1).
    std::int32_t rows_walked() const noexcept { return m_rows_walked; }
    // The process point of that walk.
    static constexpr int process_point_walk_active_set = 11;

    // A command of the sheet's menus for the column it was opened on (-1: the current column); false
    // when the frame has nothing open, does not run the command or it changed nothing.
    bool run_command(int id, int column = -1);
    // Freezes or frees columns at the left or the right of the column (the menus' modes 16, 48, 1 and
    // 3); true when the zones changed.
    enum : int { lock_left = 16, unlock_left = 48, lock_right = 1, unlock_right = 3 };
    bool lock_columns(int mode, int column);
    // The drawings scroll their time to the start of the selected row's activity (the earliest start
    // of the activities under it); false when the row leads to none.
    bool go_to_activity();
    // A Gantt presentation to the context menus: one of the Gantt extension while the user-interface
    // setting for it is on.
    bool is_gantt_presentation() const;
    bool show_activity_start(const tIndex_position& entry);
    // The start of the entry's activity, or the earliest start of the activities of its subtree. False
    // when the kernel has no "ActivityShape" type with a "StartDate" property, or none is found.
    bool find_activity_start(const tIndex_position& entry, vq_date& start);
    // Whether the candidate is strictly earlier than the kept date; a kept value that is no date raises
    // the variant's type error.
    static bool is_earlier_date(const variant& kept, const variant& candidate);
    // Whether a Tab leaves the sheet: no rows, or the current column is the first (backward) or last of
    // its columns. False without a data sheet.
    bool is_at_column_end(bool backward);
    // A Tab to the sheet moves its current cell and stays with it, unless the current column was
    // already the last (first with Shift): then the Tab goes on to the dialog, which moves the focus.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Rows dropped onto the sheet: items of the shown collection's type that it does not list yet
    // join it. Both answer false when nothing would join (or the sheet takes no paste).
    bool can_take_rows(const Row_drag_items& items, POINT client);
    // Files dropped on the sheet (WM_DROPFILES) go to the table with the holder's drop handler and
    // target item; a handler's error is shown to the user.
    void drop_files(HDROP drop, const std::string& handler, qItem* target_item);
    bool take_rows(const Row_drag_items& items, POINT client);
    // Rows dragged from another running instance: items of a type of the shown collection's name
    // become new elements with the values they had there. False when none would (or none did).
    bool can_take_remote_rows(const std::vector<Drag_item_record>& items, POINT client);
    bool take_remote_rows(const Clipboard_items_info& items, POINT client);
    // The owner's drag-and-drop part has its say on rows dragged out of the sheet: whether a drag may
    // start from the row under the press, its expressions for when a drag starts and when it ends
    // without a drop, the item they run for, and how they run. A frame without one lets rows go and
    // runs nothing. While the frame has a window, drags and drops over it find the owner's part.
    void set_owner_drag_drop(IVQDragNdrop* owner);
    // Who hears from the shown presentation (and those opened later) that its active row moved to
    // another item; none by default.
    void set_update_target(User_assistance_interface* target);
    IVQDragNdrop* get_owner_drag_drop() const noexcept { return m_owner_drag_drop; }
    bool can_start_row_drag();
    std::string row_drag_expression(IVQDragNdrop::Expression which) const;
    qItem* drag_source_item() const;
    void run_row_drag_script(const std::string& text, qItem* item);
    // The frame as the place rows are dropped on (what its owner's drag-and-drop part forwards to).
    IVQDragNdrop& row_drop_target() noexcept;
    // Queues an update code for the frame; the next batch carries it out.
    void post_update(std::uint32_t code);
    // Queues the update code after a change of the shown column preset; every other open frame of the
    // thread that shows the same preset renews its columns at the same idle pass.
    void post_column_change(std::uint32_t code) override;
    // The level "expand to level" asks for; false: the user cancelled. Without one the level is 1.
    using Level_asker = std::function<bool(int& level)>;
    void set_level_asker(Level_asker asker) { m_ask_level = std::move(asker); }
    // Runs the right-button menu at a screen point and answers the chosen id (0: none); tests replace it.
    using Menu_tracker = std::function<int(HMENU menu, POINT screen, HWND owner)>;
    void set_menu_tracker(Menu_tracker tracker) { m_menu_tracker = std::move(tracker); }
    // The entries of the menu the right button opened last.
    const std::vector<Sheet_menu_entry>& last_menu() const noexcept { return m_last_menu; }
    // The number the form gives the sheet's presentation for its context menu ("_ppMenuContext"): while
    // the menu gathers the item commands, the operation-context bit that number names is set, so the
    // operations meant for this menu are offered.
    void set_menu_context(long number) noexcept { m_menu_context = number; }
    // The owner's say on its cell menu: no item commands (bit 0x40 of the control's style), and the
    // selection mode (bit 0x200), which offers "Proprietà" where the settings ask for it.
    enum : std::uint32_t { menu_no_item_commands = 0x40, menu_selection_mode = 0x200 };
    void set_menu_style(std::uint32_t bits) noexcept { m_menu_style = bits; }
    // The owner's server adds item commands to a cell menu: the popup, the sheet's selected item (none
    // in selection mode or over a drawing) and the presentation's source type.
    using Owner_menu_commands = std::function<void(HMENU menu, qItem* selected, const qType* source_type)>;
    void set_owner_menu_commands(Owner_menu_commands fill) { m_owner_menu_commands = std::move(fill); }
    std::uint32_t menu_style() const noexcept { return m_menu_style; }
    // What "Proprietà" runs: the main frame shows the property bar of the desktop on screen (the
    // program installs it); nothing without one.
    static inline std::function<void()> show_properties;
    long menu_context() const noexcept { return m_menu_context; }
    // The menu area of a hit, by the band it lies in (header or rows) and the zone of its column:
    // frozen (the first `frozen` columns), right margin (from `right_first`, -1: none) or scrolling.
    // Points beyond the rows and outside the sheet have none (0).
    static std::uint32_t menu_area(const Sheet_hit& hit, int frozen, int right_first);
    // The column the menu was opened on (-1: none).
    int menu_column() const noexcept { return m_menu_column; }
    // A holder of the frame (a grid cell) that has a menu of its own: it builds the entries for the area
    // the right button hit and runs the commands chosen from them.
    struct Menu_owner {
        std::function<std::vector<Sheet_menu_entry>(const Sheet_context_menu::Request&)> build;
        std::function<bool(int id)> run;
    };
    void set_menu_owner(Menu_owner owner) { m_menu_owner = std::move(owner); }
    // What shows an item that a row's command made (a Gantt sheet puts its row after the row worked
    // on); the chart tools install it. True when a row was put in.
    using Created_item_placer = bool (*)(Data_set_spreadsheet_presenter_with_sensors& presenter, qItem* item);
    static void set_created_item_placer(Created_item_placer placer) noexcept;
    static Created_item_placer get_created_item_placer() noexcept;
    // Runs a command of the row's item that the cell menu offered; false when it did not run.
    bool run_item_command(int id);
    // Whether the id is a command of the item menu the cell menu offered last.
    bool owns_item_command(unsigned id) const;
    // Runs the right-button menu for a point of the sheet, shown at the screen point and owned by the
    // given window; answers the chosen id (0: none, or no menu for the area). Nothing is run here.
    // Owned by the frame's window, it is the program's owner-drawn menu with the menu manager's system
    // entries on, whose items the window measures and draws while it is tracked.
    int track_context_menu(POINT client, POINT screen, HWND owner);
    // The owner-drawn menu being tracked (null outside that).
    const CVQMenu* tracked_menu() const noexcept { return m_tracked_menu; }
    // The tracked menu's items are measured and drawn here, when the menu manager did not take them.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What scripts are told of the shown presentation (the table's tool events, "gui"); the frame is
    // the holder their changes refresh.
    Table_tool_scripts::Call tool_call();
    // The name of the presentation shown (empty while nothing is open).
    const std::string& presentation_name() const noexcept { return m_presentation; }
    // The frames that live on the calling thread, the newest last.
    static const std::vector<Spreadsheet_frame*>& frames_of_thread();

    // Draws the whole client into a device context (what a paint shows).
    void draw(HDC dc);
    // The scroll bars follow the table.
    void update_bars();
    // Without its bars (a sheet inside a grid cell) the table takes the whole client.
    void set_scroll_bars(bool shown) noexcept { m_scroll_bars = shown; }
    // Whether the sheet takes several rows at once (its holder's multi-select setting); one row when
    // not set. Applied to the sheet open now and to those opened later.
    void set_multi_select(bool on);
    bool is_multi_select() const noexcept { return m_multi_select; }
    // The action run when a row is selected (an expression on the row's item; empty: none): the
    // presentations opened later hand it to their knob with the target item.
    void set_row_select_action(std::string expression) { m_row_select_action = std::move(expression); }
    // The orientation the presentations opened later are laid out in (a layout kind 2-5), over what
    // their settings give; 0 leaves it to the settings.
    void set_option_word(std::int32_t word) noexcept { m_option_word = word; }
    std::int32_t option_word() const noexcept { return m_option_word; }
    // The owner's parameters, copied (a null record changes nothing): the option word, the filter
    // expression, the row-select action and the menu number take effect for the presentations opened
    // later, and a presentation opened with scroll-position saving off does not keep its place.
    void set_parameters(const Spreadsheet_parameters* parameters);
    // Spreadsheet_holder: the parameters the owner gave the frame, which its table and presenter read.
    Spreadsheet_parameters* get_parameters() override { return &m_parameters; }
    const Spreadsheet_parameters* get_parameters() const noexcept { return &m_parameters; }
    // The numeric presentation id the owner gives (0: none): the presentations opened later carry it.
    void set_presentation_id(std::int32_t id) noexcept { m_presentation_id = id; }
    std::int32_t presentation_id() const noexcept { return m_presentation_id; }
    // The presentation source kind handed to the contracts the frame takes or makes (3 for a table filled
    // by code; 0, the default, leaves the contract's own).
    void set_source_kind(std::uint16_t kind) noexcept { m_source_kind = kind; }
    // The owner's control state (-1 not given, 0 normal, 1 disabled, 2 hidden): the presentations opened
    // later take it; apply_control_state also hands it to the presentation shown now.
    void set_control_state(int state) noexcept { m_control_state = state; }
    void apply_control_state(int state);
    int control_state() const noexcept { return m_control_state; }
    // The presenter collects its rows again from the first one (the argument: its refill flags); a
    // re-layout also lays the sheet out again over the frame's room and sets the sliders' margins.
    void refill_rows(std::uint32_t flags);
    void update_layout(std::uint32_t flags);
    // The holder's filter expression ("_ppComboFilter"): the presentations opened later take its text
    // as their condition, which decides whether the marks of the sheet's drawings show.
    void set_filter_expression(std::string text) { m_filter_expression = std::move(text); }
    const std::string& filter_expression() const noexcept { return m_filter_expression; }
    // A sheet on a printed page's layout keeps the focus where it is when clicked.
    void set_refuses_focus(bool refuses) noexcept { m_refuses_focus = refuses; }
    bool can_take_focus() const noexcept { return !m_refuses_focus; }
    // The table's room for a client of the given size, with or without the bars.
    void lay_out_client(int cx, int cy) { lay_out(cx, cy); }
    // The frame's own bars, drawn at its right and bottom edges.
    Scrollbar& vertical_bar() noexcept { return m_vertical; }
    Scrollbar& horizontal_bar() noexcept { return m_horizontal; }
    // The bars' holder. Mode 0 scrolls by pixels (the frame's own steps), mode 1 to a position.
    long GetScrollPosition(long nId) override;
    long GetScrollPage(long nId) override;
    long Scroll(long nId, long nMode, long nAmount) override;
    void RedrawScrollbar(long nId, bool bNow) override;
    void GetScrollbarFrame(RECT& rect, long nId) override;
    void InvalidateScrollbar(long nId) override;
    // The bar under a screen point, the highlight level of both bars, and both drawn again: the scroll
    // animation's highlight.
    Scrollbar* ScrollbarAtScreenPoint(POINT screen) override;
    void SetScrollbarsState(std::uint8_t level, bool redraw) override;
    void InvalidateScrollbars() override;
    // The wheel's smooth scrolling and the bars' highlight.
    User_assistance::Scroll_animator& scroll_animator() noexcept { return m_animator; }
    // Hundredths of the animator's mover for each pixel scrolled: a notch moves about three lines.
    static constexpr int animation_units_per_pixel = 60;

    // A key pressed with Alt held: a cell edit still waiting to open from a click does not open. The key
    // itself is left to the window's default.
    void on_sys_key_down() noexcept;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    void become_active_view();
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnDestroy();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    class Update_actions;
    // The frame takes a contract made by an opening or a renewal up over the collection: resolver, data
    // sheet, presenter, table and layout; false, with the reason in last_error and nothing shown, when
    // it gives no sheet. The attach flags go to the table's first refresh.
    bool take_up_contract(const ipointer<Presentation_contract>& contract, qCollection* source,
                          std::uint32_t attach_flags);
    bool renew_open_contract(std::uint32_t mask, std::uint32_t attach_flags);
    // Lets the open presentation go; a collection the successor (a renewal's clone) took over runs on.
    void close(Presentation_contract* successor);
    // Carries out the refresh planner's commands on the window: moves pixels and marks what to paint.
    class Pixel_mover;
    // The presenter's refresh steps for this window: a planner over the sheet as the update context
    // leaves it queues the steps' scroll and repaint commands for the frame.
    class Refresh_steps;
    // The table as the sheet's column listener: the painted columns follow the presenter's preset.
    // Paints the window at once with a batch's paint commands (the refresh's scroll and repaint
    // commands, bar repaints, band moves); false when none of them asks for anything.
    bool paint_at_once(std::vector<std::unique_ptr<Update_content_command>>& commands);
    void lay_out(int cx, int cy);
    // Laid out over the window's client area and repainted; nothing without a window.
    void lay_out_window();
    // What every frame window carries once made: its drawings' window, its row drop target and links.
    void AttachFrameParts();
    // After a scroll: moves what stays in view on the screen and leaves only what came into view to
    // paint; false when the change cannot be shown by moving pixels (the caller repaints everything).
    bool move_pixels(int bar, const std::vector<Spreadsheet_table::Row_place>& rows_before,
                     std::int32_t columns_before);
    // Widens a rectangle to paint to the edges of the rows it cuts.
    void widen_to_rows(RECT& r) const;
    Scrollbar* bar_at(POINT client);
    // Link_tool_client: a link begun in another window may end on a drawing of the sheet.
    long find_link_target(POINT point, Link_target_tool& tool, long extra, CGraphItemArea*& area) override {
        return m_table.find_link_target(point, tool, extra, area);
    }
    // Sheet_scroll_bar_holder: the drawings' bars.
    bool has_scroll_bars() const override { return m_scroll_bars; }
    Scrollbar* create_scroll_bar(long id, int orientation) override;
    Scrollbar* find_scroll_bar(long id) override;
    void remove_scroll_bar(long id) override;
    void scroll_by(long id, long value) override;
    User_assistance_interface* drawing_update_target() override { return this; }
    HWND holder_window() const override { return m_hWnd; }
    // The frame's area in its window is the table's.
    void get_frame_rect(RECT& rect) const override { rect = m_table.client(); }
    // A press of the sheet dragged near a bar's ends: the bar it scrolls is remembered with the status,
    // and each step moves that bar by one line (no data sheet: no status).
    int get_autoscroll_status(POINT client) override;
    void do_single_animated_scroll(int status, int step) override;
    // Spreadsheet_holder: a Gantt tool's drag near the bars' ends scrolls the pane of the bar the
    // zone names (the one the last query found) by sheet units.
    int get_autoscroll_zone(long x, long y) override;
    void autoscroll_by(const int& zone, long amount) override;
    // The end of a scroll with a bar: the sheet notes where it stands, and the bar is drawn again.
    void end_scroll(long nId) override;
    // Each drawing's bar along its drawing: a horizontal one in the frame's bottom strip under the
    // drawing, a vertical one in the right strip beside it.
    void place_drawing_bars();
    Scrollbar* pressed_bar();
    // Hands an input to the table, and touches nothing of the frame afterwards: an edit the input starts
    // runs its own loop inside the call (its caret blinks by the edit's own timer on this window), and
    // the frame may go with its table meanwhile (its window closed).
    template <class Input> void to_table(Input&& input) { input(m_table); }
    bool run_incremental_search(std::int32_t column, char32_t seed);
    // 1 widths changed, 2 columns moved, 11 undo, 12 redo.
    void run_tool_script(int what);
    // Group rows follow the handler the presentation now holds, and are drawn again.
    void renew_group_attributes();
    // The knob measures the loaded group rows again by their groups' attributes.
    void measure_group_rows();
    // The presentation's group attributes, once its rows are collected.
    void set_up_group_attributes();
    void drag_row(std::int32_t row, POINT start);
    void context_menu(POINT client);
    Sheet_context_menu::Request menu_request(const Sheet_hit& hit) const;
    // The item a column's expression (60 for its header, 62 for a group row) names for the menus,
    // evaluated for the sheet's item; none when it names no live item.
    qItem* column_expression_item(const Column_definition* column, int expression) const;
    // Takes the renewals off the batch and queues them for the idle pass.
    void defer_renewals(Update_content_commands& commands);
    // Whether the open presentation is of the Gantt extension.
    bool gantt_extension() const;
    // The dropped items the shown collection would take.
    std::vector<qItem*> rows_to_take(const Row_drag_items& items, POINT client);
    // Whether a drop at the point lands on a row of a collection that takes dropped items.
    bool takes_drop_at(POINT client);
    friend class Frame_row_drop_target;
    friend class Sheet_operation_context;
    // While a drop runs: the presenter's items to select, which the rows taken go into.
    std::vector<kernel::handle_t>* m_items_to_select = nullptr;

    // The opened presentation: contract, resolver, the table's presenter and paint source.
    struct Open_sheet;
    Spreadsheet_table m_table;
    Back_buffer m_own_back;
    Back_buffer* m_back_buffer = &m_own_back;
    Scrollbar m_vertical{this, Spreadsheet_table::vertical_bar, Scrollbar::vertical};
    Scrollbar m_horizontal{this, Spreadsheet_table::horizontal_bar, Scrollbar::horizontal};
    // The bars of the drawings of GRAPHICS columns, in the order they were made; each carries its
    // container's id and lies beside its drawing over the frame's own bar.
    std::vector<std::unique_ptr<Scrollbar>> m_drawing_bars;
    std::unique_ptr<Open_sheet> m_open;
    qCollection* m_collection = nullptr;
    std::string m_presentation;
    std::unique_ptr<Frame_row_drop_target> m_drop_target;
    std::string m_error;
    bool m_releasing_capture = false; // the button came up: the frame lets the mouse go itself
    long m_hit_scroll_bar_id = 0; // the bar the last auto-scroll status names
    bool m_settle_due = false;
    int m_menu_column = -1;
    bool m_scroll_bars = true;
    bool m_refuses_focus = false;
    bool m_multi_select = false;
    std::string m_row_select_action;
    std::int32_t m_option_word = 0;
    std::string m_filter_expression;
    Spreadsheet_parameters m_parameters;
    std::int32_t m_presentation_id = 0;
    std::uint16_t m_source_kind = 0;
    int m_control_state = -1;
    bool m_resort = false; // a sort key changed since the last idle pass
    Owner_menu_commands m_owner_menu_commands;
    bool m_rows_awaited = false; // opened while its rows are collected, and not painted since
    // The finished collection's rows shown, their refresh carried out, the window to be painted.
    void show_collected_rows();
    void carry_out_queued_refresh();
    void take_rows_before_first_paint();
    bool m_scrolling = false; // a scroll is under way: it decides itself what to paint
    std::unique_ptr<Pixel_mover> m_pixel_mover;
    std::unique_ptr<Refresh_steps> m_refresh_steps;
    // Held as the sheet holds it; the frame lets it go when the sheet closes.
    // During a scroll: the row scroll the presenter's refresh moved the window's pixels by (sheet units),
    // none while no refresh moved them.
    std::optional<std::int32_t> m_refresh_scrolled;
    void resort_later();
    User_assistance_interface* m_owner_assistance = nullptr;
    IVQDragNdrop* m_owner_drag_drop = nullptr;
    User_assistance_interface* m_update_target = nullptr;
    std::string m_action_code_text;
    bool m_withhold_graphics_cells = false;
    // A data-server change waits for its update; the server last reported and the one applied.
    bool m_server_change_pending = false;
    const void* m_pending_server = nullptr;
    const void* m_applied_server = nullptr;
    std::int32_t m_rows_walked = 0;
    std::int32_t m_attach_result = 0; // what the table answered the last attachment
    bool m_focused = false;
    // The kernel client that carries the source sensor, and the value that stands for it while set.
    std::unique_ptr<CFitClient> m_source;
    std::optional<variant> m_cached_source;
    std::string m_knob_parameter_text;
    bool m_keep_knob_text = false;
    bool m_painting = false; // inside OnPaint
    Update_content_commands* m_paint_commands = nullptr;
    // The part of the table that was waiting to be painted when the paint with commands began.
    RECT m_paint_pending{0, 0, 0, 0};
    Level_asker m_ask_level;
    Menu_tracker m_menu_tracker;
    long m_menu_context = 0;
    std::uint32_t m_menu_style = 0;
    Menu_owner m_menu_owner;
    std::vector<Sheet_menu_entry> m_last_menu;
    CVQMenu* m_tracked_menu = nullptr;
    // The commands of the row's item the cell menu offers (a Gantt sheet's).
    mutable std::unique_ptr<Operation_menu> m_item_commands;
    // Last, so that its jobs are closed before the bars it names go.
    User_assistance::Scroll_animator m_animator{
        this, this, User_assistance::Scroll_animator::stop_on_reversal, animation_units_per_pixel};
};
