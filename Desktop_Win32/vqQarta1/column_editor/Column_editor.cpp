#include "column_editor/Column_editor.h"

#include "column_editor/Column_editor_window.h"

#include "vqkernel/script_interpreter.h"

#include "mfc/afx_app.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

void show_editor_message(const char* text) {
    ::MessageBoxA(::GetActiveWindow(), text, "", MB_OK);
}

} // namespace

void Column_editor::set_window_size(int cx, int cy) noexcept {
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    const int w = sw > 0 ? std::min(cx, sw) : cx, h = sh > 0 ? std::min(cy, sh) : cy;
    const int x = sw > 0 ? (sw - w) / 2 : 0, y = sh > 0 ? (sh - h) / 2 : 0;
    m_windowRect = RECT{x, y, x + w, y + h};
}

Column_editor::~Column_editor() {
    if (m_window && m_window->GetSafeHwnd())
        m_window->DestroyWindow();
    m_window.reset();
}

void Column_editor::on_command(int id) {
    if (m_pWindow)
        m_pWindow->on_command(id);
}

void Column_editor::load_preset(const vq_string& name) {
    if (m_pWindow)
        m_pWindow->load_preset(name);
    else
        select_preset(name);
}

void Column_editor::commit_table_edits(Column_preset_definition& preset) {
    if (m_pWindow)
        commit_table_edits(m_pWindow->column_pane().data(), preset);
}

void Column_editor::move_column(int direction) {
    if (m_pWindow)
        m_pWindow->move_selected_column(direction);
}

void Column_editor::insert_selected_template() {
    if (m_pWindow)
        m_pWindow->insert_selected_template();
}

void Column_editor::insert_all_templates() {
    if (m_pWindow)
        m_pWindow->insert_all_templates();
}

void Column_editor::post_property_update(Tree_preview_item* level, Column_definition* column, int set,
                                         std::uint32_t flags) {
    if (m_pWindow)
        m_pWindow->post_property_update(level, column, set, flags);
}

int Column_editor::run() {
    if (!is_valid())
        return result_nothing;
    if (!m_pMessage)
        set_message_sink(show_editor_message);
    // The loop runs in a modal loop of the script machine: the commander puts the machine's fields back
    // when it goes, and what the calling thread changes meanwhile is committed when the loop ends with 1
    // and taken back otherwise (a window that could not be made included).
    Qarta_vm_commander commander;
    commander.begin_do_modal_loop(0);
    // The window stays until the editor goes; the loop's end only ends the loop.
    m_window = std::make_unique<Column_editor_window>(*this);
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->GetSafeHwnd() : nullptr;
    const int loop = m_window->create(owner) ? m_window->run_modal_loop() : 0;
    if (loop == 1)
        commander.commit_do_modal_loop(0);
    else
        commander.rollback_do_modal_loop(0);
    if (loop != 1)
        return result_nothing;
    const int result = m_window->result();
    return result == result_presentation || result == result_data ? result : result_nothing;
}
