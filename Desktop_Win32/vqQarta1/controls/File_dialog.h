// The program's file dialogs for opening and saving, over the system's: a filter of "text|pattern|"
// pairs, a buffer the wrapper owns for the chosen name, and the answer as a `vq_string`.
#pragma once

#include "vqcore/vq_string.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

class File_dialog {
public:
    // The answers of `run`.
    enum : int { confirmed = 1, not_confirmed = 2 };

    File_dialog(const char* default_extension, const char* filter, const char* initial_folder, HWND owner,
                DWORD flags);
    virtual ~File_dialog();
    File_dialog(const File_dialog&) = delete;
    File_dialog& operator=(const File_dialog&) = delete;

    // 1 when the user confirmed a name, 2 otherwise (cancelled, or the dialog failed: the buffer is then
    // left as it was).
    virtual int run() = 0;

    // The buffer's text up to its first NUL, empty when there is none. With several files chosen, their
    // folder alone; with one, its full path.
    vq_string get_file_name() const;
    // Every file chosen as a full path, the paths separated by `separator`; the one full path when only
    // one was chosen.
    vq_string get_file_names(char separator) const;
    // Back to a clean state to run again: no initial folder, an empty name.
    void reset();
    // A new buffer of `size` bytes holding `initial` (cut to fit, always terminated).
    void set_file_buffer(std::size_t size, const char* initial);

    // A "text|pattern|" filter as the system dialog takes it: every '|' a NUL, and the list always ends
    // with two, whether or not the text ended with '|'.
    static std::string system_filter(const char* filter);

    const OPENFILENAMEA& description() const noexcept { return ofn; }
    // The filter as the system dialog takes it.
    const std::string& filter_list() const noexcept { return m_strFilter; }
    std::size_t file_buffer_size() const noexcept { return m_nBufferSize; }

protected:
    std::unique_ptr<char[]> file_buffer;
    OPENFILENAMEA ofn{};

private:
    // The texts `ofn` points to, the wrapper's own copies.
    std::string m_strDefaultExtension;
    std::string m_strFilter;
    std::string m_strInitialFolder;
    std::size_t m_nBufferSize = 0;
};
