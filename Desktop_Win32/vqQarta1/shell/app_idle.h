// What idle processing works with beside the application: the focus activation state, the about-box
// flag, and the file moves of a reload.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// True while the about box is open: deferred commits and automatic saves wait.
extern bool about_box_open;

// Something the focus activation calls once the focus settled on a new object.
class Focus_listener {
public:
    enum : std::uint32_t { wants_activation = 0x8 };
    virtual ~Focus_listener() = default;
    virtual void on_focus_activated(bool activated, long reserved) = 0;
    std::uint32_t m_nFlags = wants_activation;
};

// The focused object and its delayed activation.
class uiFocus_activator {
public:
    static constexpr int max_listeners = 16;
    // Milliseconds a new focus waits before it is activated.
    static constexpr DWORD activation_delay = 500;

    // A new focused object: activation is due after the delay.
    void set_focus(const void* object);
    bool add_listener(Focus_listener* listener);
    void remove_listener(Focus_listener* listener);

    const void* m_pFocused = nullptr;
    const void* m_pActivated = nullptr;
    DWORD m_nDue = 0;
    bool m_bPending = false;
    int m_nListeners = 0;
    Focus_listener* m_listeners[max_listeners] = {};
};

extern uiFocus_activator focus_activator;

namespace shell::detail {
// Replaces the document file by the overwrite file, keeping the old one under the backup name when
// asked; when the replacement fails, the old file is put back. Answers whether the file was replaced.
bool replace_document_file(const std::string& path, const std::string& overwrite, bool keep_backup,
                           std::string* backup_out = nullptr);
// The name a replaced document file is kept under: the path without its extension, a number and ".qvb",
// the first that is free.
std::string make_backup_path(const std::string& path);
} // namespace shell::detail
