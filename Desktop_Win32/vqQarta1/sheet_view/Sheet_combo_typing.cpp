#include "sheet_view/Sheet_combo_typing.h"

#include "sheet_view/Sheet_cell_popups.h"

#include "controls/Open_combo_request.h"

#include "vqcore/string_collate.h"
#include "vqkernel/qItem.h"
#include "win32/win32_user.h"

Sheet_combo_typing::Sheet_combo_typing(const Open_combo_request& request,
                                       std::shared_ptr<Sheet_cell_popups> popups, HWND window,
                                       const Sheet_rect& cell)
    : m_request(request), m_popups(std::move(popups)), m_window(window), m_cell(cell),
      m_self(std::make_shared<Sheet_combo_typing*>(this)) {}

Sheet_combo_typing::~Sheet_combo_typing() {
    *m_self = nullptr;
    hide();
}

Open_combo_popup* Sheet_combo_typing::popup() const {
    return m_popups ? m_popups->combo_popup(m_window, m_request.popup_width, m_request.popup_height)
                    : nullptr;
}

std::vector<std::uint64_t> Sheet_combo_typing::items_holding(qCollection* items, const std::string& word) {
    std::vector<std::uint64_t> ids;
    if (items == nullptr || word.empty())
        return ids;
    const std::string want = vq_string_to_lower(vq_string(word.c_str())).str();
    for (int i = 0; i < items->GetElementsNo(); ++i)
        if (qItem* item = items->GetAt(i);
            item != nullptr && !item->is_deleted() &&
            vq_string_to_lower(item->GetDisplayText()).str().find(want) != std::string::npos)
            ids.push_back(item->GetId());
    return ids;
}

bool Sheet_combo_typing::show(const std::string& word) {
    Open_combo_popup* p = popup();
    if (p == nullptr)
        return false;
    // The list keeps the items that hold the word; where none does, it goes until the word changes.
    std::vector<std::uint64_t> narrowed = items_holding(m_request.source_collection, word);
    if (m_request.source_collection != nullptr && !word.empty() && narrowed.empty()) {
        hide();
        return false;
    }
    if (m_shown && p->is_popup_shown() && narrowed == m_request.typed_item_ids) {
        p->search_text(word);
        return true;
    }
    hide();
    // One list at a time, wherever it was opened from.
    if (Sheet_cell_popups::choice_list_running())
        return false;
    m_request.typed_item_ids = std::move(narrowed);
    m_request.has_start_text = true;
    m_request.start_text = vq_string(word.c_str());
    m_request.start_position = 0;
    m_request.cell_rect = RECT{m_cell.left, m_cell.top, m_cell.right, m_cell.bottom};
    m_request.anchor_width = m_cell.right - m_cell.left;
    p->refresh_content(m_request);
    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    const SIZE outer =
        p->frame_size_for_content(SIZE{forms::himetric_to_pixels(m_request.content_width, ratio),
                                       forms::himetric_to_pixels(m_request.content_height, ratio)});
    m_placed =
        forms::place_popup_under(m_window, RECT{m_cell.left, m_cell.top, m_cell.right, m_cell.bottom}, outer);
    const std::weak_ptr<Sheet_combo_typing*> self = m_self;
    p->set_choice_callback([self] {
        if (const std::shared_ptr<Sheet_combo_typing*> s = self.lock(); s && *s && (*s)->on_pick)
            (*s)->on_pick();
    });
    m_shown = p->show_popup(m_window, m_placed, m_request);
    return m_shown;
}

void Sheet_combo_typing::hide() {
    if (!m_shown)
        return;
    m_shown = false;
    if (Open_combo_popup* p = popup()) {
        p->set_choice_callback({});
        p->hide_popup();
    }
}

std::string Sheet_combo_typing::search_text() const {
    Open_combo_popup* p = m_shown ? popup() : nullptr;
    return p != nullptr ? p->popup_search_text() : std::string();
}

bool Sheet_combo_typing::enter() {
    Open_combo_popup* p = m_shown ? popup() : nullptr;
    if (p == nullptr)
        return false;
    // The popup's own search goes on from what the typing had found.
    const std::string found = p->popup_search_text();
    hide();
    m_request.has_start_text = !found.empty();
    m_request.start_text = vq_string(found.c_str());
    m_request.chosen_row = nullptr;
    const std::shared_ptr<Sheet_combo_typing*> self = m_self;
    const int result = p->run_popup(m_window, m_placed, m_request);
    return *self != nullptr && result == 1;
}
