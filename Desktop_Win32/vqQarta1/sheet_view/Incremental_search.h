// Incremental search in a sheet: while the user types, the sheet jumps to the first row whose text in
// one column begins with what was typed so far (compared without case). The text grows with every
// character that still finds a row, shrinks with Backspace and shows in the status bar behind "iS: ";
// Up and Down step to the previous and next match. The search takes the keyboard over in a loop of its
// own. (The cell editor's choice list filters by the typed word itself: see Sheet_typing_choices.)
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <string>

struct MSG;

// What a search works on: the presenter's matching and the table's answers.
class Incremental_search_target {
public:
    virtual ~Incremental_search_target() = default;
    // Each makes the found row the current row and answers whether one was found; the search goes
    // round the end of the rows once. find_first starts at the current row itself.
    virtual bool find_first(const std::string& text, int column, std::uint32_t flags) = 0;
    virtual bool find_next(const std::string& text, int column, std::uint32_t flags) = 0;
    virtual bool find_previous(const std::string& text, int column, std::uint32_t flags) = 0;

    virtual void repaint_focus_cell() {}
    // The main window's status line; the idle text is the program's "ready" text.
    virtual void show_status_text(const std::string&) {}
    virtual void show_idle_text() {}
    // The row double-click action (Ctrl+Enter).
    virtual void run_row_double_click() {}

    // Inside an open-combo popup: Enter chooses the current row, and ending the search ends the popup.
    virtual bool in_popup() const { return false; }
    virtual void choose_current_cell() {}
    virtual void end_popup() {}
    // A left press in the popup's table at a client point of the table window; answers whether taken.
    virtual bool press_in_choice_list(POINT) { return false; }
    virtual HWND table_window() const { return nullptr; }
    // The wheel goes to the holder.
    virtual bool handle_wheel(const MSG&) { return false; }
    // A key the search let through opened the cell editor: the keys are the editor's from then on.
    virtual bool editing() const { return false; }
    // The table started an edit while the search ran. The edit runs its own loop, so it may be over by
    // the time the search looks again: the search ends all the same.
    void note_edit_started() noexcept { m_edit_started = true; }
    bool edit_started() const noexcept { return m_edit_started; }
    void clear_edit_started() noexcept { m_edit_started = false; }

private:
    bool m_edit_started = false;
};

struct iSearch_request {
    HWND window{};
    std::string initial_text;
    int column = 0;
    Incremental_search_target* table{};
    std::string search_text;
    std::uint32_t flags = 0;

    void init(Incremental_search_target* target, int search_column, std::string initial,
              std::uint32_t more_flags);
};

// The modal search.
class iSearch_handler {
public:
    static constexpr const char* status_prefix = "iS: ";

    // Shows "iS: ", finds the first row of the initial text, then takes the messages of the calling
    // thread until the search ends, and shows the idle text.
    void run(iSearch_request& request);

    // The parts of run, for a caller with its own loop.
    void begin(iSearch_request& request);
    // True when the message is taken (not to be dispatched).
    bool pre_translate_message(const MSG& msg);
    bool done() const noexcept { return m_done; }
    void finish();

    // Injected state of the Ctrl key (tests); without it the keyboard is read.
    std::function<bool()> ctrl_down;

private:
    bool on_key(WPARAM key);
    void on_char(unsigned ch);
    // Ends the search when the editor took over; true when it did.
    bool end_for_editor();
    void end_search();
    void show_text();
    bool ctrl() const;

    iSearch_request* m_request{};
    bool m_done = false;
};

// The search of a list that follows an editor's typing: the request and the matching of the modal
// search, driven by its owner (the list opening, the editor's text changing, the list closing), without
// a loop of its own. Unlike the modal search, a character that finds nothing still joins the text.
class Embedded_isearch {
public:
    // Remembers the request and finds the first row of its initial text (with the request's flags); a
    // found, non-empty initial text joins the search text. Whether a row was found.
    bool start(iSearch_request* request);
    void restart() { start(m_request); }
    void restart_with_text(const std::string& text);
    // Backspace drops the last character (an emptied text searches again from the empty text); any
    // other character is searched for with the text and joins it whatever the answer; with Ctrl held
    // nothing happens.
    void on_char(unsigned ch);
    // Empties the search text and repaints the current cell.
    void reset();
    // The search text; empty before a start.
    const std::string& get_text() const noexcept;
    iSearch_request* request() const noexcept { return m_request; }

    // Injected state of the Ctrl key (tests); without it the keyboard is read.
    std::function<bool()> ctrl_down;

private:
    iSearch_request* m_request = nullptr;
};

class Data_set_spreadsheet_presenter_with_sensors;

// The presenter's matching for a table that searches its rows.
class Presenter_search_target : public Incremental_search_target {
public:
    explicit Presenter_search_target(Data_set_spreadsheet_presenter_with_sensors& presenter)
        : m_presenter(presenter) {}
    bool find_first(const std::string& text, int column, std::uint32_t flags) override;
    bool find_next(const std::string& text, int column, std::uint32_t flags) override;
    bool find_previous(const std::string& text, int column, std::uint32_t flags) override;

private:
    Data_set_spreadsheet_presenter_with_sensors& m_presenter;
};

// A presenter's search shown in a window: a found row repaints the window, and what was typed shows in
// the status line of the window `status_window` names.
class Shown_presenter_search_target : public Presenter_search_target {
public:
    using Presenter_search_target::Presenter_search_target;
    bool find_first(const std::string& text, int column, std::uint32_t flags) override;
    bool find_next(const std::string& text, int column, std::uint32_t flags) override;
    bool find_previous(const std::string& text, int column, std::uint32_t flags) override;
    void repaint_focus_cell() override { repaint(); }
    void show_status_text(const std::string& text) override;
    void show_idle_text() override;

protected:
    virtual void repaint() = 0;
    // The top-level window whose status line shows the search; null for none.
    virtual HWND status_window() const = 0;

private:
    bool moved(bool found);
    void status(WPARAM id, LPARAM text) const;
};
