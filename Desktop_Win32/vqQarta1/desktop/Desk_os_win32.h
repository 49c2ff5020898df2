// The program's operating-system services for the platform's libraries: the download of a URL into a
// file and the run of a program to its end.
#pragma once

#include "mfc/afx_urlmon.h"
#include "vqcore/qarta_os.h"

class qConditional_variable;

// Hears the binding of a download; its stop clears the flag word of the condition variable and wakes
// the first waiter. Lives on the downloading thread's stack.
class Bind_status_callback : public IBindStatusCallback {
public:
    explicit Bind_status_callback(qConditional_variable* condition) : m_pCondition(condition) {}
    virtual ~Bind_status_callback() = default;
    Bind_status_callback(const Bind_status_callback&) = delete;
    Bind_status_callback& operator=(const Bind_status_callback&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT OnStartBinding(DWORD reserved, IBinding* binding) override;
    HRESULT GetPriority(LONG* priority) override;
    HRESULT OnLowResource(DWORD reserved) override;
    HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                       const wchar_t* statusText) override;
    HRESULT OnStopBinding(HRESULT result, const wchar_t* error) override;
    HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) override;
    HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT OnObjectAvailable(REFIID riid, IUnknown* object) override;

    ULONG reference_count() const noexcept { return m_nRefCount; }

private:
    ULONG m_nRefCount = 1;
    qConditional_variable* m_pCondition;
};

class Desk_os_win32 : public Qarta_os_win32 {
public:
    long url_download_to_file(const vq_string& url, const vq_string& file) override;
    std::uint32_t start_process(vq_string program, vq_string directory, std::uint32_t flags) override;

    // The one instance, made the platform's services.
    static Desk_os_win32& install();
};
