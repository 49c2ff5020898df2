#include "sheet_view/Sheet_typing_choices.h"

#include "sheet_view/Sheet_choice_list.h"

#include "controls/Open_combo_request.h"

#include "vqcore/string_collate.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

std::string folded(const std::string& s) {
    return vq_string_to_lower(vq_string(s.c_str())).str();
}

} // namespace

Sheet_typing_choices::Sheet_typing_choices(Sheet_choice_request request, HWND window, const Sheet_rect& cell)
    : m_request(std::move(request)), m_window(window), m_cell(cell) {
    // The list's search follows the editor's word, not the keyboard of its own.
    m_search.ctrl_down = [] { return false; };
}

bool Sheet_typing_choices::Offered_rows::walk(const std::string& text, int first, int step) {
    const Sheet_typing_choices& o = m_owner;
    const auto n = static_cast<int>(o.m_offered.size());
    if (n == 0 || !o.m_list)
        return false;
    const std::string want = folded(text);
    const int from = std::max(o.m_list->selected(), 0) + first;
    for (int k = 0; k < n; ++k) {
        const int i = ((from + step * k) % n + n) % n;
        const std::string& choice =
            o.m_request.choices[static_cast<std::size_t>(o.m_offered[static_cast<std::size_t>(i)])];
        if (folded(choice).compare(0, want.size(), want) == 0) {
            m_owner.m_list->highlight(i);
            return true;
        }
    }
    return false;
}

Sheet_typing_choices::~Sheet_typing_choices() {
    hide();
}

std::vector<std::int32_t> Sheet_typing_choices::matching(const std::vector<std::string>& choices,
                                                         const std::string& word) {
    std::vector<std::int32_t> out;
    const std::string want = folded(word);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (want.empty() || folded(choices[i]).find(want) != std::string::npos)
            out.push_back(static_cast<std::int32_t>(i));
    return out;
}

bool Sheet_typing_choices::show(const std::string& word) {
    m_offered = matching(m_request.choices, word);
    if (m_offered.empty()) {
        hide();
        return false;
    }
    if (!m_list) {
        auto list = std::make_unique<Sheet_choice_list>();
        if (!list->create())
            return false;
        m_list = std::move(list);
    }
    std::vector<std::string> texts;
    std::int32_t selected = 0;
    for (std::size_t i = 0; i < m_offered.size(); ++i) {
        texts.push_back(m_request.choices[static_cast<std::size_t>(m_offered[i])]);
        // With no word typed the cell's own choice is lit; a word lights its first match.
        if (word.empty() && m_offered[i] == m_request.selected)
            selected = static_cast<std::int32_t>(i);
    }
    m_list->set_choices(std::move(texts), selected);
    // The typed word lights the first choice that begins with it (else the first that holds it stays
    // lit); each new word is searched for afresh.
    if (m_search.request() == nullptr) {
        m_search_request.init(&m_rows, 0, word, 0);
        if (!word.empty())
            m_search.start(&m_search_request);
    } else {
        m_search.reset();
        m_search.restart_with_text(word);
    }
    m_list->on_pick = [this](std::int32_t index) {
        if (index >= 0 && index < static_cast<std::int32_t>(m_offered.size()) && on_pick)
            on_pick(m_offered[static_cast<std::size_t>(index)]);
    };

    const RECT at =
        forms::place_popup_under(m_window, RECT{m_cell.left, m_cell.top, m_cell.right, m_cell.bottom},
                                 m_list->size_for(m_cell.right - m_cell.left));
    // Shown without the focus: the typing stays in the cell.
    ::SetWindowPos(m_list->GetSafeHwnd(), HWND_TOPMOST, at.left, at.top, at.right - at.left,
                   at.bottom - at.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::InvalidateRect(m_list->GetSafeHwnd(), nullptr, FALSE);
    m_shown = true;
    return true;
}

void Sheet_typing_choices::hide() {
    m_search.reset();
    if (m_list && m_list->GetSafeHwnd() != nullptr && m_shown)
        ::SetWindowPos(m_list->GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_shown = false;
}

HWND Sheet_typing_choices::window() const noexcept {
    return m_list ? m_list->GetSafeHwnd() : nullptr;
}

std::int32_t Sheet_typing_choices::highlighted() const {
    if (!m_shown || !m_list)
        return -1;
    const std::int32_t i = m_list->selected();
    return i >= 0 && i < static_cast<std::int32_t>(m_offered.size()) ? m_offered[static_cast<std::size_t>(i)]
                                                                     : -1;
}

std::int32_t Sheet_typing_choices::enter() {
    if (!m_shown || !m_list || m_list->is_loop_running())
        return -1;
    RECT at{};
    ::GetWindowRect(m_list->GetSafeHwnd(), &at);
    Win_message_handler_contract contract;
    contract.owner_height = m_cell.bottom - m_cell.top;
    const bool chosen = m_list->run(at, contract);
    m_shown = false;
    const std::int32_t i = m_list->selected();
    if (!chosen || i < 0 || i >= static_cast<std::int32_t>(m_offered.size()))
        return -1;
    return m_offered[static_cast<std::size_t>(i)];
}
