#include "controls/File_dialog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

File_dialog::File_dialog(const char* default_extension, const char* filter, const char* initial_folder,
                         HWND owner, DWORD flags)
    : m_strDefaultExtension(default_extension ? default_extension : ""), m_strFilter(system_filter(filter)),
      m_strInitialFolder(initial_folder ? initial_folder : "") {
    // The description without the extension fields that later systems added.
    ofn.lStructSize = offsetof(OPENFILENAMEA, pvReserved);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = m_strFilter.c_str();
    ofn.nFilterIndex = 0;
    ofn.lpstrInitialDir = m_strInitialFolder.empty() ? nullptr : m_strInitialFolder.c_str();
    ofn.lpstrDefExt = m_strDefaultExtension.empty() ? nullptr : m_strDefaultExtension.c_str();
    ofn.Flags = flags;
}

File_dialog::~File_dialog() = default;

std::string File_dialog::system_filter(const char* filter) {
    std::string out = filter ? filter : "";
    std::replace(out.begin(), out.end(), '|', '\0');
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    out.append(2, '\0');
    return out;
}

vq_string File_dialog::get_file_name() const {
    if (!file_buffer || m_nBufferSize == 0)
        return vq_string();
    return vq_string(std::string_view(file_buffer.get(), strnlen(file_buffer.get(), m_nBufferSize)));
}

vq_string File_dialog::get_file_names(char separator) const {
    if (!file_buffer || m_nBufferSize == 0)
        return vq_string();
    const char* const buffer = file_buffer.get();
    const std::string folder(buffer, strnlen(buffer, m_nBufferSize));
    std::string out;
    // The names after the folder, each ended by a NUL, the list by another; never read past the buffer.
    for (std::size_t at = folder.size() + 1; at < m_nBufferSize && buffer[at] != '\0';) {
        const std::size_t length = strnlen(buffer + at, m_nBufferSize - at);
        if (!out.empty())
            out += separator;
        out += folder;
        out += '/';
        out.append(buffer + at, length);
        at += length + 1;
    }
    return vq_string(out.empty() ? folder : out);
}

void File_dialog::reset() {
    m_strInitialFolder.clear();
    ofn.lpstrInitialDir = nullptr;
    if (file_buffer && m_nBufferSize > 0)
        file_buffer[0] = '\0';
}

void File_dialog::set_file_buffer(std::size_t size, const char* initial) {
    if (size == 0)
        size = 1;
    auto buffer = std::make_unique<char[]>(size);
    std::memset(buffer.get(), 0, size);
    if (initial != nullptr)
        std::memcpy(buffer.get(), initial, strnlen(initial, size - 1));
    file_buffer = std::move(buffer);
    m_nBufferSize = size;
    ofn.lpstrFile = file_buffer.get();
    ofn.nMaxFile = static_cast<DWORD>(size);
}
