// The notifications the informer leaves in the notification area: a history of the ten newest, and a
// temporary message that stands alone in the balloon while it exists. The balloon's layout lives here
// too, apart from any window, so that what it shows and where a click lands can be worked out anywhere.
#pragma once

#include "win32/win32_types.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Tray_message_record {
    long id = 0; // handed out by the notifier: how callers name a message to remove it
    std::string title;
    std::string text;
    std::string expression; // not empty: the message can be clicked
    long icon = 0;          // 0 none, -1 the program's icon, else an icon of the icon manager
    long hue = -1;          // -1 none, else 0..255: the balloon's tint
};

class System_tray_notifier {
public:
    static constexpr std::size_t history_limit = 10;

    // Appends to the history (dropping the oldest past ten) and answers the message's id: `id` when it
    // is given (above 0), else the next free one.
    long add_message(std::string title, std::string text, std::string expression, long icon, long hue,
                     long id = 0);
    // Replaces the temporary message; answers its id.
    long set_temporary_message(std::string title, std::string text, std::string expression, long icon,
                               long hue, long id = 0);
    // The temporary message or a history message with that id; false when there is none.
    bool remove_message(long id);
    // The history goes; the temporary message stays until the next hide.
    void remove_all_messages() { m_history.clear(); }
    void drop_temporary() { m_pTemporary.reset(); }

    const std::deque<Tray_message_record>& history() const noexcept { return m_history; }
    const Tray_message_record* temporary() const noexcept { return m_pTemporary.get(); }
    bool empty() const noexcept { return !m_pTemporary && m_history.empty(); }
    // What the balloon shows, oldest first: the temporary message alone, else the history.
    std::vector<Tray_message_record*> shown();
    // The icon's tip: title and text of the last message added or made temporary.
    const std::string& tip() const noexcept { return m_strTip; }

    // A tip longer than 63 characters keeps its first 60 and "...".
    static std::string cut_tip(const std::string& text);

    std::string close_expression;
    std::string menu_expression;

private:
    long take_id(long id);
    long m_nNextId = 1;
    std::deque<Tray_message_record> m_history;
    std::unique_ptr<Tray_message_record> m_pTemporary;
    std::string m_strTip;
};

// Where the balloon puts each shown message: titles in bold over their texts, newest at the top, as many
// as fit 400 pixels of content.
struct Tray_balloon_layout {
    static constexpr int width = 250;
    static constexpr int content_limit = 400;
    static constexpr RECT close_box{231, 3, 247, 19};

    // The height of a text broken into lines of `width` pixels (0 for an empty text).
    using Measure = std::function<int(const std::string& text, bool title, int width)>;

    struct Item {
        RECT title{};
        RECT text{};
    };
    int first_shown = 0;     // index (in the shown list) of the oldest message that fits
    std::vector<Item> items; // positioned rectangles of messages first_shown.. (oldest first)
    int height = 0;          // the window's height, tail included

    // Lays out the messages (oldest first). An empty title whose text starts with a line of at most 20
    // characters takes that line as its title: the message itself changes.
    static Tray_balloon_layout measure(const std::vector<Tray_message_record*>& messages, const Measure& m);

    enum Hit { nothing = 0, close = 1, message = 2 };
    // What lies under a point of the window; for `message`, `index` is the message's (shown list) index.
    Hit hit_test(POINT p, const std::vector<Tray_message_record*>& messages, int* index) const;
    // The highlight behind a message under the mouse.
    RECT highlight(int index) const;
    // The window's top-left: its tail tip at `anchor`, kept inside the work area.
    static POINT place(POINT anchor, int height, const RECT& work);
};
