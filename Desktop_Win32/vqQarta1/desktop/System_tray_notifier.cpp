#include "desktop/System_tray_notifier.h"

#include <algorithm>

long System_tray_notifier::take_id(long id) {
    if (id <= 0)
        return m_nNextId++;
    m_nNextId = std::max(m_nNextId, id + 1);
    return id;
}

long System_tray_notifier::add_message(std::string title, std::string text, std::string expression, long icon,
                                       long hue, long id) {
    m_strTip = cut_tip(title + "\n" + text);
    Tray_message_record r{take_id(id), std::move(title), std::move(text), std::move(expression), icon, hue};
    m_history.push_back(std::move(r));
    while (m_history.size() > history_limit)
        m_history.pop_front();
    return m_history.back().id;
}

long System_tray_notifier::set_temporary_message(std::string title, std::string text, std::string expression,
                                                 long icon, long hue, long id) {
    m_strTip = cut_tip(title + "\n" + text);
    m_pTemporary = std::make_unique<Tray_message_record>(Tray_message_record{
        take_id(id), std::move(title), std::move(text), std::move(expression), icon, hue});
    return m_pTemporary->id;
}

bool System_tray_notifier::remove_message(long id) {
    if (m_pTemporary && m_pTemporary->id == id) {
        m_pTemporary.reset();
        return true;
    }
    auto it = std::find_if(m_history.begin(), m_history.end(), [id](const auto& r) { return r.id == id; });
    if (it == m_history.end())
        return false;
    m_history.erase(it);
    return true;
}

std::vector<Tray_message_record*> System_tray_notifier::shown() {
    std::vector<Tray_message_record*> out;
    if (m_pTemporary) {
        out.push_back(m_pTemporary.get());
        return out;
    }
    for (auto& r : m_history)
        out.push_back(&r);
    return out;
}

std::string System_tray_notifier::cut_tip(const std::string& text) {
    if (text.size() > 63)
        return text.substr(0, 60) + "...";
    return text;
}

// ---- the balloon's layout -------------------------------------------------------------------------------

namespace {
int height_of(const RECT& r) {
    return r.bottom - r.top;
}
RECT moved_down(RECT r, int dy) {
    r.top += dy;
    r.bottom += dy;
    return r;
}
bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

Tray_balloon_layout Tray_balloon_layout::measure(const std::vector<Tray_message_record*>& messages,
                                                 const Measure& m) {
    Tray_balloon_layout out;
    std::vector<Item> measured; // newest-first insertions at the front keep oldest first
    int total = 0;
    const int n = static_cast<int>(messages.size());
    for (int i = n - 1; i >= 0; --i) {
        Tray_message_record& msg = *messages[static_cast<std::size_t>(i)];
        if (msg.title.empty() && !msg.text.empty()) {
            const auto p = msg.text.find('\n');
            if (p != std::string::npos && p <= 20) {
                msg.title = msg.text.substr(0, p);
                msg.text = msg.text.substr(p + 1);
            }
        }
        const int min_h = msg.icon != 0 ? 16 : 0;
        Item item;
        if (msg.title.empty()) {
            item.title = RECT{24, 0, 24, 0};
        } else {
            const int h = m(msg.title.substr(0, 1023), true, 214);
            item.title = RECT{24, 0, 24 + 214, std::max(h, min_h)};
        }
        const int right = item.title.right > item.title.left ? item.title.right : 24 + 214;
        item.text = RECT{24, 0, right, msg.text.empty() ? 0 : m(msg.text.substr(0, 1023), false, right - 24)};
        if (i > 0)
            item.text.bottom += 12;
        measured.insert(measured.begin(), item);
        total += height_of(item.title) + height_of(item.text);
        out.first_shown = i;
        if (total >= content_limit)
            break;
    }
    // Newest at the top: each message sits below everything newer than it.
    int offset = 10;
    out.items.resize(measured.size());
    for (int k = static_cast<int>(measured.size()) - 1; k >= 0; --k) {
        const Item& src = measured[static_cast<std::size_t>(k)];
        Item& dst = out.items[static_cast<std::size_t>(k)];
        dst.title = moved_down(src.title, offset);
        dst.text = moved_down(src.text, dst.title.bottom);
        offset += height_of(src.title) + height_of(src.text);
    }
    out.height = out.items.empty() ? 0 : out.items.front().text.bottom + 2 + 40;
    return out;
}

Tray_balloon_layout::Hit
Tray_balloon_layout::hit_test(POINT p, const std::vector<Tray_message_record*>& messages, int* index) const {
    if (inside(close_box, p))
        return close;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        const RECT area{it.text.left - 2, it.title.top - 2, it.text.right + 2, it.text.bottom + 2};
        if (!inside(area, p))
            continue;
        const std::size_t i = static_cast<std::size_t>(first_shown) + k;
        if (i < messages.size() && !messages[i]->expression.empty()) {
            if (index)
                *index = static_cast<int>(i);
            return message;
        }
        return nothing;
    }
    return nothing;
}

RECT Tray_balloon_layout::highlight(int index) const {
    const int k = index - first_shown;
    if (k < 0 || k >= static_cast<int>(items.size()))
        return RECT{};
    const Item& it = items[static_cast<std::size_t>(k)];
    RECT r{it.text.left - 7, it.title.top - 7, it.text.right + 2, it.text.bottom - 3};
    if (k == 0)
        r.bottom += 10;
    return r;
}

POINT Tray_balloon_layout::place(POINT anchor, int height, const RECT& work) {
    POINT p{anchor.x - 235, anchor.y - height};
    // A panel at the top or left of the screen would put the balloon off screen: keep it on.
    p.x = std::clamp(p.x, work.left, std::max(work.left, work.right - width));
    p.y = std::clamp(p.y, work.top, std::max(work.top, work.bottom - height));
    return p;
}
