// Delayed rendering of what the kernel puts on the clipboard: a copy only promises its formats, and the
// data of a format is made when someone pastes it, or for all promised formats before the program
// (the clipboard's owner) goes. When another owner takes the clipboard the promises are dropped.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

class Clipboard_renderer {
public:
    // Makes the bytes of one format; an empty answer renders nothing.
    using Producer = std::function<std::string()>;

    // The system's plain-text format.
    static constexpr UINT text_format = 1;
    // The program's own data ("Nalqarta Data"), registered with the window layer's clipboard.
    static UINT data_format();

    static Clipboard_renderer& instance();

    // A new clipboard content: the earlier promises and rendered data are dropped. With an owner
    // window the window layer's clipboard is emptied and taken on the program's behalf.
    void begin_content();
    // Promises a format whose data the producer makes on request. With an owner window the promise is
    // also made on the window layer's clipboard, which asks the owner for the data when it is pasted.
    void promise(UINT format, Producer producer);
    // Data made now: kept as rendered and put on the window layer's clipboard at once.
    void put(UINT format, const std::string& data);
    bool is_promised(UINT format) const;
    // The data rendered for a format, empty when none. Plain text also goes to the system's text clipboard.
    std::string rendered(UINT format) const;

    // The window that owns the clipboard on the program's behalf (its main window).
    void set_owner_window(HWND hwnd) noexcept { m_hOwner = hwnd; }
    HWND owner_window() const noexcept { return m_hOwner; }

    // The owner window's answers to WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD.
    // Rendered data goes onto the window layer's clipboard.
    static void render_clipboard_data(UINT format);
    static void render_all_clipboard_data();
    static void destroy_clipboard();

    // What the clipboard holds in a format, as a paste reads it: from the window layer's clipboard
    // (whose owner renders a promise then), else from a promise of the program's made without an owner
    // window, as long as no other content replaced it. Empty when neither has it.
    static std::string clipboard_data(UINT format);

private:
    void render_locked(std::unique_lock<std::mutex>& lock, UINT format);
    // Hands rendered data to the window layer's clipboard.
    void place(UINT format, const std::string& data);

    mutable std::mutex m_lock;
    std::map<UINT, Producer> m_promises;
    std::map<UINT, std::string> m_rendered;
    HWND m_hOwner = nullptr;
    // Without an owner window nobody hears when another content replaces the program's: the window
    // layer's count of clipboard changes as the program's content left it tells.
    DWORD m_sequence = 0;
};
