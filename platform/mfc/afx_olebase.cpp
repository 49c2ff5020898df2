#include "mfc/afx_olebase.h"

#include "mfc/afx_oledate.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <strings.h>
#include <system_error>

IMPLEMENT_DYNAMIC(COleException, CException)

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const CLSID CLSID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Text ------------------------------------------------------------------------------------------------
namespace mfc::detail {

std::u16string utf8_to_utf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= n;
            char32_t v = c & (0x7F >> len);
            for (size_t k = 1; ok && k < len; ++k) {
                if ((s[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (s[i + k] & 0x3F);
            }
            const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && v >= min && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
                cp = v;
            else
                len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool guid_from_text(const std::string& text, GUID& out) {
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    const std::string body = text.substr(1, 36);
    static const int dashes[] = {8, 13, 18, 23};
    for (int d : dashes)
        if (body[static_cast<size_t>(d)] != '-')
            return false;
    std::string hex;
    for (size_t i = 0; i < body.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const char c = body[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
        hex.push_back(c);
    }
    auto take = [&](size_t at, size_t len) {
        return static_cast<std::uint32_t>(std::strtoul(hex.substr(at, len).c_str(), nullptr, 16));
    };
    out.Data1 = take(0, 8);
    out.Data2 = static_cast<WORD>(take(8, 4));
    out.Data3 = static_cast<WORD>(take(12, 4));
    for (size_t k = 0; k < 8; ++k)
        out.Data4[k] = static_cast<BYTE>(take(16 + 2 * k, 2));
    return true;
}

std::string guid_to_text(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

} // namespace mfc::detail

namespace {

std::u16string olestr(LPCOLESTR p) {
    return p != nullptr ? std::u16string(p) : std::u16string();
}

std::string bstr_text(BSTR b) {
    return b != nullptr ? mfc::detail::utf16_to_utf8(std::u16string(b, SysStringLen(b))) : std::string();
}

BSTR bstr_from_utf8(const std::string& text) {
    const std::u16string w = mfc::detail::utf8_to_utf16(text);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

} // namespace

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    if (lpiid == nullptr)
        return E_POINTER;
    GUID g{};
    if (!mfc::detail::guid_from_text(mfc::detail::utf16_to_utf8(olestr(lpsz)), g))
        return E_INVALIDARG;
    *lpiid = g;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    return IIDFromString(lpsz, pclsid);
}

// ---- Counted strings -------------------------------------------------------------------------------------
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    if (cch > (std::numeric_limits<UINT>::max() - 8) / sizeof(OLECHAR))
        return nullptr;
    auto* block =
        static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (cch + 1) * sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    block[0] = static_cast<std::uint32_t>(cch * sizeof(OLECHAR));
    auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
    if (pch != nullptr)
        std::memcpy(chars, pch, cch * sizeof(OLECHAR));
    else
        std::memset(chars, 0, cch * sizeof(OLECHAR));
    chars[cch] = 0;
    return chars;
}

BSTR SysAllocString(LPCOLESTR psz) {
    if (psz == nullptr)
        return nullptr;
    UINT n = 0;
    while (psz[n] != 0)
        ++n;
    return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstr) {
    if (bstr != nullptr)
        std::free(reinterpret_cast<std::uint32_t*>(bstr) - 1);
}

UINT SysStringLen(BSTR bstr) {
    return bstr != nullptr ? reinterpret_cast<std::uint32_t*>(bstr)[-1] / sizeof(OLECHAR) : 0;
}

// ---- Variants --------------------------------------------------------------------------------------------
void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return E_INVALIDARG;
    if ((pvarg->vt & VT_BYREF) == 0) {
        switch (pvarg->vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_DISPATCH:
            if (pvarg->pdispVal != nullptr)
                pvarg->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (pvarg->punkVal != nullptr)
                pvarg->punkVal->Release();
            break;
        default:
            break;
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    VARIANT copy = *pvargSrc;
    if ((copy.vt & VT_BYREF) == 0) {
        switch (copy.vt) {
        case VT_BSTR:
            if (pvargSrc->bstrVal != nullptr) {
                copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
                if (copy.bstrVal == nullptr)
                    return E_OUTOFMEMORY;
            }
            break;
        case VT_DISPATCH:
            if (copy.pdispVal != nullptr)
                copy.pdispVal->AddRef();
            break;
        case VT_UNKNOWN:
            if (copy.punkVal != nullptr)
                copy.punkVal->AddRef();
            break;
        default:
            break;
        }
    }
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

namespace {

bool is_integral(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_BOOL:
    case VT_ERROR:
        return true;
    default:
        return false;
    }
}

// The value of a numeric variant as a double; false when the type holds no number.
bool number_of(const VARIANT& v, double& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out = 0;
        return true;
    case VT_I1:
        out = v.cVal;
        return true;
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
    case VT_ERROR:
        out = v.lVal;
        return true;
    case VT_UI1:
        out = v.bVal;
        return true;
    case VT_UI2:
        out = v.uiVal;
        return true;
    case VT_UI4:
        out = v.ulVal;
        return true;
    case VT_R4:
        out = v.fltVal;
        return true;
    case VT_R8:
    case VT_DATE:
        out = v.dblVal;
        return true;
    case VT_BOOL:
        out = v.boolVal != 0 ? -1 : 0;
        return true;
    case VT_CY:
        out = static_cast<double>(v.cyVal.int64) / 10000.0;
        return true;
    case VT_BSTR: {
        const std::string t = bstr_text(v.bstrVal);
        const char* b = t.c_str();
        while (*b == ' ' || *b == '\t')
            ++b;
        if (*b == '\0')
            return false;
        // Read in the one form, never the process locale's: from_chars takes no plus sign.
        if (*b == '+' && b[1] != '-' && b[1] != '+')
            ++b;
        const char* const last = t.c_str() + t.size();
        double d = 0;
        const auto [end, ec] = std::from_chars(b, last, d, std::chars_format::general);
        if (ec != std::errc())
            return false;
        const char* rest = end;
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        if (*rest != '\0' || !std::isfinite(d))
            return false;
        out = d;
        return true;
    }
    default:
        return false;
    }
}

std::string text_of_number(const VARIANT& v, double d) {
    if (v.vt == VT_BOOL)
        return v.boolVal != 0 ? "True" : "False";
    char buf[64];
    if (is_integral(v.vt))
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr);
    return buf;
}

// Rounds half to even, as automation coercion does.
double round_even(double d) {
    return std::nearbyint(d);
}

} // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD, VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr)
        return E_INVALIDARG;
    if ((pvarSrc->vt & (VT_BYREF | VT_ARRAY)) != 0 || (vt & (VT_BYREF | VT_ARRAY)) != 0)
        return DISP_E_BADVARTYPE;
    if (pvarSrc->vt == vt)
        return VariantCopy(pvargDest, pvarSrc);

    VARIANT r;
    VariantInit(&r);
    r.vt = vt;
    if (vt == VT_EMPTY) {
        // nothing
    } else if (vt == VT_NULL) {
        if (pvarSrc->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
    } else if (vt == VT_BSTR) {
        double d = 0;
        if (pvarSrc->vt == VT_EMPTY) {
            r.bstrVal = SysAllocStringLen(nullptr, 0);
        } else if (number_of(*pvarSrc, d)) {
            r.bstrVal = bstr_from_utf8(text_of_number(*pvarSrc, d));
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        if (r.bstrVal == nullptr)
            return E_OUTOFMEMORY;
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if (pvarSrc->vt == VT_EMPTY) {
            r.punkVal = nullptr;
        } else if (pvarSrc->vt == VT_DISPATCH && vt == VT_UNKNOWN) {
            r.punkVal = pvarSrc->pdispVal;
            if (r.punkVal != nullptr)
                r.punkVal->AddRef();
        } else if (pvarSrc->vt == VT_UNKNOWN && vt == VT_DISPATCH) {
            void* p = nullptr;
            if (pvarSrc->punkVal == nullptr || FAILED(pvarSrc->punkVal->QueryInterface(IID_IDispatch, &p)))
                return DISP_E_TYPEMISMATCH;
            r.pdispVal = static_cast<IDispatch*>(p);
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    } else {
        double d = 0;
        if (!number_of(*pvarSrc, d)) {
            // A text reads "True"/"False" as a boolean as well.
            if (vt == VT_BOOL && pvarSrc->vt == VT_BSTR) {
                const std::string t = bstr_text(pvarSrc->bstrVal);
                if (strcasecmp(t.c_str(), "true") == 0)
                    d = -1;
                else if (strcasecmp(t.c_str(), "false") == 0)
                    d = 0;
                else
                    return DISP_E_TYPEMISMATCH;
            } else {
                return DISP_E_TYPEMISMATCH;
            }
        }
        auto fits = [&](double lo, double hi) { return d >= lo && d <= hi; };
        switch (vt) {
        case VT_I1:
            d = round_even(d);
            if (!fits(-128, 127))
                return DISP_E_OVERFLOW;
            r.cVal = static_cast<char>(d);
            break;
        case VT_I2:
            d = round_even(d);
            if (!fits(-32768, 32767))
                return DISP_E_OVERFLOW;
            r.iVal = static_cast<SHORT>(d);
            break;
        case VT_I4:
        case VT_ERROR:
            d = round_even(d);
            if (!fits(-2147483648.0, 2147483647.0))
                return DISP_E_OVERFLOW;
            r.lVal = static_cast<LONG>(d);
            break;
        case VT_UI1:
            d = round_even(d);
            if (!fits(0, 255))
                return DISP_E_OVERFLOW;
            r.bVal = static_cast<BYTE>(d);
            break;
        case VT_UI2:
            d = round_even(d);
            if (!fits(0, 65535))
                return DISP_E_OVERFLOW;
            r.uiVal = static_cast<unsigned short>(d);
            break;
        case VT_UI4:
            d = round_even(d);
            if (!fits(0, 4294967295.0))
                return DISP_E_OVERFLOW;
            r.ulVal = static_cast<ULONG>(d);
            break;
        case VT_R4:
            if (std::fabs(d) > std::numeric_limits<float>::max())
                return DISP_E_OVERFLOW;
            r.fltVal = static_cast<float>(d);
            break;
        case VT_R8:
        case VT_DATE:
            r.dblVal = d;
            break;
        case VT_BOOL:
            r.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_CY:
            if (!fits(-922337203685477.0, 922337203685477.0))
                return DISP_E_OVERFLOW;
            r.cyVal.int64 = static_cast<LONGLONG>(std::llround(d * 10000.0));
            break;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    VariantClear(pvargDest);
    *pvargDest = r;
    return S_OK;
}

// ---- Initialisation count -------------------------------------------------------------------------------
namespace {
thread_local int t_co_init_count = 0;
}

HRESULT CoInitialize(LPVOID) {
    return t_co_init_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // An extra call is ignored rather than driving the count below zero.
    if (t_co_init_count > 0)
        --t_co_init_count;
}

int mfc::detail::co_initialize_count() {
    return t_co_init_count;
}

// ---- Exceptions ------------------------------------------------------------------------------------------
CString COleException::Describe() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "OLE operation failed (status 0x%08X).", static_cast<unsigned>(m_sc));
    return CString(buf);
}

SCODE COleException::Process(const std::exception* pAnyException) {
    if (const auto* ole = dynamic_cast<const COleException*>(pAnyException))
        return ole->m_sc;
    if (dynamic_cast<const std::bad_alloc*>(pAnyException) != nullptr ||
        dynamic_cast<const CMemoryException*>(pAnyException) != nullptr)
        return E_OUTOFMEMORY;
    if (dynamic_cast<const CNotSupportedException*>(pAnyException) != nullptr)
        return E_NOTIMPL;
    return E_FAIL;
}

void AfxThrowOleException(SCODE sc) {
    throw COleException(sc);
}

// ---- COleVariant -----------------------------------------------------------------------------------------
COleVariant::COleVariant(const VARIANT& varSrc) {
    VariantInit(this);
    if (FAILED(VariantCopy(this, &varSrc)))
        AfxThrowMemoryException();
}

COleVariant::COleVariant(LPCVARIANT pSrc) : COleVariant(*pSrc) {}

COleVariant::COleVariant(const COleVariant& varSrc) : COleVariant(static_cast<const VARIANT&>(varSrc)) {}

COleVariant::COleVariant(LPCTSTR lpszSrc) {
    VariantInit(this);
    SetString(lpszSrc);
}

COleVariant::COleVariant(const CString& strSrc) : COleVariant(static_cast<LPCTSTR>(strSrc)) {}

COleVariant::COleVariant(long lSrc, VARTYPE vtSrc) {
    VariantInit(this);
    switch (vtSrc) {
    case VT_I2:
        vt = VT_I2;
        iVal = static_cast<SHORT>(lSrc);
        break;
    case VT_BOOL:
        vt = VT_BOOL;
        boolVal = lSrc != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_ERROR:
        vt = VT_ERROR;
        scode = static_cast<SCODE>(lSrc);
        break;
    default:
        vt = VT_I4;
        lVal = static_cast<LONG>(lSrc);
        break;
    }
}

COleVariant::COleVariant(short nSrc, VARTYPE vtSrc) : COleVariant(static_cast<long>(nSrc), vtSrc) {}

COleVariant::COleVariant(double dblSrc) {
    VariantInit(this);
    vt = VT_R8;
    dblVal = dblSrc;
}

COleVariant::COleVariant(float fltSrc) {
    VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
}

COleVariant::COleVariant(const COleDateTime& dateSrc) {
    VariantInit(this);
    vt = VT_DATE;
    date = dateSrc.m_dt;
}

COleVariant::~COleVariant() {
    VariantClear(this);
}

const COleVariant& COleVariant::operator=(const VARIANT& varSrc) {
    if (FAILED(VariantCopy(this, &varSrc)))
        AfxThrowMemoryException();
    return *this;
}

const COleVariant& COleVariant::operator=(const COleVariant& varSrc) {
    return *this = static_cast<const VARIANT&>(varSrc);
}

const COleVariant& COleVariant::operator=(LPCTSTR lpszSrc) {
    SetString(lpszSrc);
    return *this;
}

const COleVariant& COleVariant::operator=(long lSrc) {
    Clear();
    vt = VT_I4;
    lVal = static_cast<LONG>(lSrc);
    return *this;
}

const COleVariant& COleVariant::operator=(double dblSrc) {
    Clear();
    vt = VT_R8;
    dblVal = dblSrc;
    return *this;
}

bool COleVariant::operator==(const VARIANT& o) const {
    if (vt != o.vt)
        return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR: {
        const UINT n = SysStringLen(bstrVal);
        return n == SysStringLen(o.bstrVal) && (n == 0 || std::memcmp(bstrVal, o.bstrVal, n * 2) == 0);
    }
    case VT_I1:
    case VT_UI1:
        return bVal == o.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return iVal == o.iVal;
    case VT_R4:
        return fltVal == o.fltVal;
    case VT_R8:
    case VT_DATE:
        return dblVal == o.dblVal;
    case VT_CY:
        return cyVal.int64 == o.cyVal.int64;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return punkVal == o.punkVal;
    default:
        return lVal == o.lVal;
    }
}

void COleVariant::Clear() {
    VariantClear(this);
}

void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc) {
    const HRESULT hr = VariantChangeType(this, pSrc != nullptr ? pSrc : this, 0, vartype);
    if (FAILED(hr))
        AfxThrowOleException(hr);
}

void COleVariant::SetString(LPCTSTR lpszSrc, VARTYPE) {
    Clear();
    vt = VT_BSTR;
    bstrVal = bstr_from_utf8(lpszSrc != nullptr ? lpszSrc : "");
    if (bstrVal == nullptr) {
        vt = VT_EMPTY;
        AfxThrowMemoryException();
    }
}

CString COleVariant::GetString() const {
    return vt == VT_BSTR ? CString(bstr_text(bstrVal).c_str()) : CString();
}
