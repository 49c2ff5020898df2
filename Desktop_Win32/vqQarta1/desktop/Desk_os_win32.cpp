#include "desktop/Desk_os_win32.h"

#include "qvm_os/conditional_variable.h"
#include "vqcore/activity_register.h"
#include "win32/win32_kernel.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void write_log(const std::string& text) {
    Activity_register entry(1, 5);
    entry << "\n" << text.c_str() << "\n";
}

// Whether the download can go to the path: the file itself when it exists, else its folder, takes
// writing.
bool target_writable(const std::string& file) {
    if (std::FILE* f = std::fopen(file.c_str(), "r+")) {
        std::fclose(f);
        return true;
    }
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        return false;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    const std::filesystem::path probe = (folder.empty() ? std::filesystem::path(".") : folder);
    return std::filesystem::is_directory(probe, ec) && ::access(probe.c_str(), W_OK) == 0;
}

} // namespace

// ---- the callback

HRESULT Bind_status_callback::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
        *ppvObject = static_cast<IBindStatusCallback*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG Bind_status_callback::AddRef() {
    return ++m_nRefCount;
}

// The object belongs to the stack it lives on: the count only counts.
ULONG Bind_status_callback::Release() {
    return --m_nRefCount;
}

HRESULT Bind_status_callback::OnStartBinding(DWORD, IBinding*) {
    return S_OK;
}

HRESULT Bind_status_callback::GetPriority(LONG*) {
    return E_NOTIMPL;
}

HRESULT Bind_status_callback::OnLowResource(DWORD) {
    return S_OK;
}

HRESULT Bind_status_callback::OnProgress(ULONG, ULONG, ULONG, const wchar_t*) {
    return S_OK;
}

HRESULT Bind_status_callback::OnStopBinding(HRESULT, const wchar_t*) {
    if (m_pCondition != nullptr) {
        m_pCondition->acquire();
        m_pCondition->flag = 0;
        m_pCondition->signal();
    }
    return S_OK;
}

HRESULT Bind_status_callback::GetBindInfo(DWORD*, BINDINFO*) {
    return S_OK;
}

HRESULT Bind_status_callback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) {
    return S_OK;
}

HRESULT Bind_status_callback::OnObjectAvailable(REFIID, IUnknown*) {
    return S_OK;
}

// ---- the services

long Desk_os_win32::url_download_to_file(const vq_string& url, const vq_string& file) {
    qConditional_variable condition;
    Bind_status_callback callback(&condition);
    // Said when the download cannot be written where it is asked for; it is tried all the same, and
    // its result says how it went.
    if (!target_writable(file.str()))
        write_log("Url_tool::url_download_to_file\nCould not open file " + file.str());
    const HRESULT hr = ::URLDownloadToFileA(nullptr, url.c_str(), file.c_str(), 0, &callback);
    if (hr == E_OUTOFMEMORY)
        write_log("Url_tool::url_download_to_file, ::URLDownloadToFile, E_OUTOFMEMORY\nThe buffer length is "
                  "invalid, or there is insufficient memory to complete the operation.");
    else if (hr == INET_E_DOWNLOAD_FAILURE)
        write_log(
            "Url_tool::url_download_to_file, ::URLDownloadToFile, INET_E_DOWNLOAD_FAILURE\nThe specified "
            "resource or callback interface was invalid.");
    return hr;
}

std::uint32_t Desk_os_win32::start_process(vq_string program, vq_string directory, std::uint32_t flags) {
    program.Trim();
    directory.Trim();
    std::string folder = directory.str();
    // Without a directory the program runs in the folder that holds it.
    if (folder.empty())
        folder = std::filesystem::path(program.str()).parent_path().string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if ((flags & 1u) != 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process{};
    std::uint32_t result = 0;
    if (::CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                         nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        result = ::GetLastError();
    }
    if (process.hProcess != nullptr)
        ::CloseHandle(process.hProcess);
    if (process.hThread != nullptr && process.hThread != process.hProcess)
        ::CloseHandle(process.hThread);
    return result;
}

Desk_os_win32& Desk_os_win32::install() {
    static Desk_os_win32 instance;
    qarta_os = &instance;
    return instance;
}
