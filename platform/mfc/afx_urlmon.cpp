#include "mfc/afx_urlmon.h"

#include "display/url_download.h"

#include <string>

const IID IID_IBindStatusCallback = {
    0x79EAC9C1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

HRESULT URLDownloadToFileA(LPUNKNOWN, LPCSTR url, LPCSTR file, DWORD, LPBINDSTATUSCALLBACK callback) {
    if (url == nullptr || file == nullptr || *file == '\0')
        return E_INVALIDARG;
    if (callback != nullptr)
        callback->OnStartBinding(0, nullptr);
    std::string error;
    HRESULT hr = S_OK;
    switch (display::download_url(url, file, error)) {
    case display::Download_result::done:
        hr = S_OK;
        break;
    case display::Download_result::refused_address:
        hr = INET_E_UNKNOWN_PROTOCOL;
        break;
    case display::Download_result::target_unwritable:
        hr = E_ACCESSDENIED;
        break;
    case display::Download_result::too_large:
        hr = E_OUTOFMEMORY;
        break;
    case display::Download_result::failed:
    case display::Download_result::timed_out:
        hr = INET_E_DOWNLOAD_FAILURE;
        break;
    }
    if (callback != nullptr)
        callback->OnStopBinding(hr, nullptr);
    return hr;
}
