// The download of a URL into a file, with the callback a caller may pass to hear how the binding goes.
#pragma once

#include "mfc/afx_olebase.h"

#define INET_E_INVALID_URL (static_cast<HRESULT>(0x800C0002L))
#define INET_E_DOWNLOAD_FAILURE (static_cast<HRESULT>(0x800C0008L))
#define INET_E_UNKNOWN_PROTOCOL (static_cast<HRESULT>(0x800C000DL))
#define INET_E_CANNOT_CONNECT (static_cast<HRESULT>(0x800C0004L))
#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005L))
#endif

struct IBinding;
struct BINDINFO;
struct FORMATETC;
struct STGMEDIUM;

extern const IID IID_IBindStatusCallback;

struct IBindStatusCallback : public IUnknown {
    virtual HRESULT OnStartBinding(DWORD reserved, IBinding* binding) = 0;
    virtual HRESULT GetPriority(LONG* priority) = 0;
    virtual HRESULT OnLowResource(DWORD reserved) = 0;
    virtual HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode,
                               const wchar_t* statusText) = 0;
    virtual HRESULT OnStopBinding(HRESULT result, const wchar_t* error) = 0;
    virtual HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) = 0;
    virtual HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT OnObjectAvailable(REFIID riid, IUnknown* object) = 0;

protected:
    ~IBindStatusCallback() = default;
};
using LPBINDSTATUSCALLBACK = IBindStatusCallback*;

// Fetches an http or https URL into `file`, which is replaced only once the whole resource has come.
// The callback (may be null) hears the start and the stop of the binding. S_OK, or INET_E_UNKNOWN_PROTOCOL
// for an address of another kind, E_ACCESSDENIED when the file cannot be written, E_OUTOFMEMORY for a
// resource over the size limit, INET_E_DOWNLOAD_FAILURE when the transfer fails.
HRESULT URLDownloadToFileA(LPUNKNOWN caller, LPCSTR url, LPCSTR file, DWORD reserved,
                           LPBINDSTATUSCALLBACK callback);
