#include "sheet_view/Incremental_search.h"

#include "vqcore/utf8.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "desktop/status_bar.h"

#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_resource.h"
#include "win32/win32_user.h"

namespace {

// Drops the last character, and a whole multi-byte UTF-8 sequence with it.
void drop_last_character(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

void append_character(std::string& text, unsigned ch) {
    utf8::append(text, static_cast<char32_t>(ch));
}

} // namespace

void iSearch_request::init(Incremental_search_target* target, int search_column, std::string initial,
                           std::uint32_t more_flags) {
    table = target;
    column = search_column;
    initial_text = std::move(initial);
    window = target ? target->table_window() : nullptr;
    flags |= more_flags;
}

// ---- the modal search ------------------------------------------------------------------------------

bool iSearch_handler::ctrl() const {
    return ctrl_down ? ctrl_down() : (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

void iSearch_handler::show_text() {
    m_request->table->show_status_text(status_prefix + m_request->search_text);
}

void iSearch_handler::begin(iSearch_request& request) {
    m_request = &request;
    m_done = false;
    if (!request.table) {
        m_done = true;
        return;
    }
    request.table->clear_edit_started();
    request.table->show_status_text(status_prefix);
    if (request.table->find_first(request.initial_text, request.column, 0) && !request.initial_text.empty()) {
        request.search_text += request.initial_text;
        show_text();
    }
}

void iSearch_handler::finish() {
    if (m_request && m_request->table)
        m_request->table->show_idle_text();
}

void iSearch_handler::run(iSearch_request& request) {
    begin(request);
    MSG msg;
    while (!m_done) {
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            // WM_QUIT ends the search and stays for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!pre_translate_message(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            end_for_editor();
        }
    }
    finish();
}

void iSearch_handler::end_search() {
    m_done = true;
    m_request->search_text.clear();
    m_request->table->repaint_focus_cell();
    if (m_request->table->in_popup())
        m_request->table->end_popup();
}

bool iSearch_handler::end_for_editor() {
    if (m_done || !m_request || !m_request->table ||
        !(m_request->table->editing() || m_request->table->edit_started()))
        return false;
    // F2 (or a click) let through to the sheet started an edit: a search still taking the characters
    // would leave the editor deaf until Escape.
    end_search();
    return true;
}

bool iSearch_handler::on_key(WPARAM key) {
    Incremental_search_target& t = *m_request->table;
    switch (key) {
    case VK_RETURN:
        if (t.in_popup()) {
            end_search();
            t.choose_current_cell();
            return true;
        }
        if (!ctrl())
            return false;
        end_search();
        t.run_row_double_click();
        return true;
    case VK_ESCAPE:
    case VK_DELETE:
        end_search();
        return true;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        // The search ends and the key still moves the focus.
        end_search();
        return false;
    case VK_UP:
        t.find_previous(m_request->search_text, m_request->column, 0);
        return true;
    case VK_DOWN:
        t.find_next(m_request->search_text, m_request->column, 0);
        return true;
    default:
        return false;
    }
}

void iSearch_handler::on_char(unsigned ch) {
    if (ctrl())
        return;
    iSearch_request& r = *m_request;
    if (ch == 8) {
        drop_last_character(r.search_text);
        show_text();
        r.table->repaint_focus_cell();
        return;
    }
    std::string candidate = r.search_text;
    append_character(candidate, ch);
    // A character that finds nothing is dropped; the current row stays.
    if (r.table->find_first(candidate, r.column, 0)) {
        r.search_text = std::move(candidate);
        show_text();
    }
}

bool iSearch_handler::pre_translate_message(const MSG& msg) {
    if (m_done || !m_request || !m_request->table || end_for_editor())
        return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        return on_key(msg.wParam);
    case WM_CHAR:
        on_char(static_cast<unsigned>(msg.wParam));
        return true;
    case WM_KILLFOCUS:
        end_search();
        return true;
    case WM_MOUSEMOVE:
    // Windows still paint: the status line shows what was typed, the sheet its new current row.
    case WM_PAINT:
        return false;
    case WM_LBUTTONDOWN: {
        const bool popup = m_request->table->in_popup();
        end_search();
        if (!popup)
            return false;
        // The click's point, moved from the window that got it to the table window.
        POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        HWND table = m_request->table->table_window();
        if (!table)
            return false;
        ::ClientToScreen(msg.hwnd, &p);
        ::ScreenToClient(table, &p);
        RECT client{};
        ::GetClientRect(table, &client);
        if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
            return false;
        return m_request->table->press_in_choice_list(p);
    }
    case WM_MOUSEWHEEL:
        return m_request->table->handle_wheel(msg);
    default:
        return true;
    }
}

// ---- the embedded search ----------------------------------------------------------------------------

bool Embedded_isearch::start(iSearch_request* request) {
    m_request = request;
    if (!request || !request->table)
        return false;
    const bool found = request->table->find_first(request->initial_text, request->column, request->flags);
    if (found && !request->initial_text.empty())
        request->search_text += request->initial_text;
    return found;
}

void Embedded_isearch::restart_with_text(const std::string& text) {
    if (!m_request)
        return;
    m_request->initial_text = text;
    restart();
}

void Embedded_isearch::on_char(unsigned ch) {
    if (!m_request || !m_request->table)
        return;
    if (ctrl_down ? ctrl_down() : (::GetKeyState(VK_CONTROL) & 0x8000) != 0)
        return;
    iSearch_request& r = *m_request;
    if (ch == 8) {
        drop_last_character(r.search_text);
        if (!r.search_text.empty()) {
            r.table->repaint_focus_cell();
            return;
        }
        // Emptied: the search goes back to the first row of the empty text.
        r.initial_text.clear();
        restart();
        return;
    }
    std::string candidate = r.search_text;
    append_character(candidate, ch);
    r.table->find_first(candidate, r.column, r.flags);
    r.search_text = std::move(candidate);
}

void Embedded_isearch::reset() {
    if (!m_request)
        return;
    m_request->search_text.clear();
    if (m_request->table)
        m_request->table->repaint_focus_cell();
}

const std::string& Embedded_isearch::get_text() const noexcept {
    static const std::string none;
    return m_request ? m_request->search_text : none;
}

// ---- over the presenter ----------------------------------------------------------------------------

bool Presenter_search_target::find_first(const std::string& text, int column, std::uint32_t flags) {
    return m_presenter.search_from_cursor(text, column, flags);
}
bool Presenter_search_target::find_next(const std::string& text, int column, std::uint32_t flags) {
    return m_presenter.search_next(text, column, flags);
}
bool Presenter_search_target::find_previous(const std::string& text, int column, std::uint32_t flags) {
    return m_presenter.search_previous(text, column, flags);
}

bool Shown_presenter_search_target::find_first(const std::string& text, int column, std::uint32_t flags) {
    return moved(Presenter_search_target::find_first(text, column, flags));
}

bool Shown_presenter_search_target::find_next(const std::string& text, int column, std::uint32_t flags) {
    return moved(Presenter_search_target::find_next(text, column, flags));
}

bool Shown_presenter_search_target::find_previous(const std::string& text, int column, std::uint32_t flags) {
    return moved(Presenter_search_target::find_previous(text, column, flags));
}

void Shown_presenter_search_target::show_status_text(const std::string& text) {
    status(0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Shown_presenter_search_target::show_idle_text() {
    // The program's own idle text, handed as text: the frame then knows no command is being tracked.
    CString text;
    if (!AfxLoadString(shell::kIdleTextId, text) || text.IsEmpty())
        text = "Pronto";
    status(0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
}

bool Shown_presenter_search_target::moved(bool found) {
    if (found)
        repaint();
    return found;
}

void Shown_presenter_search_target::status(WPARAM id, LPARAM text) const {
    if (HWND top = status_window())
        ::SendMessage(top, WM_SETMESSAGESTRING, id, text);
}
