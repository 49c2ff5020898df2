// The project's file prompt and the small file checks around it.
#include "document/CRureVevDoc.h"

#include "mfc/afx_app.h"
#include "win32/win32_dialogs.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The framework's titles of the save prompt: saving the document, saving a copy of it.
constexpr UINT title_save = 0xF001;
constexpr UINT title_save_copy = 0xF004;
// A default name is cut before the first character a file name may not start a project with.
constexpr const char* name_stoppers = " #%;/\\";
constexpr const char* project_pattern = "*.qvp";

} // namespace

CString complete_file_name_extension(const CString& chosen, const char* pattern) {
    const std::string& name = chosen.str();
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t point = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || point != std::string::npos || pattern == nullptr)
        return chosen;
    const std::string filter = pattern;
    const std::size_t dot = filter.find('.');
    if (dot == std::string::npos)
        return chosen;
    const std::string extension = filter.substr(dot + 1);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos)
        return chosen;
    return CString((name + "." + extension).c_str());
}

bool prompt_project_file_name(const CString& initialName, const CString& defaultName, CString& result,
                              bool saving) {
    CString name = initialName;
    if (saving && name.IsEmpty())
        name = defaultName.SpanExcluding(name_stoppers) + ".qvp";
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !app->DoPromptFileName(name, saving ? title_save : title_save_copy,
                                                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, nullptr))
        return false;
    result = complete_file_name_extension(name, project_pattern);
    return true;
}

bool can_create_file(const char* path) {
    if (path == nullptr || *path == '\0')
        return false;
    // An existing file is only asked whether it may be written: its contents stay as they are.
    if (::access(path, F_OK) == 0)
        return ::access(path, W_OK) == 0;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path);
    return true;
}
