// The in-process part of component objects and automation that the framework needs on a system with no
// object servers: interface identities, the unknown and dispatch interfaces, counted strings, variants,
// and the per-thread initialisation count.
#pragma once

#include "mfc/afx_exception.h"
#include "mfc/afx_string.h"
#include "win32/win32_system.h"

#include <string>

class COleDateTime;

#ifndef E_NOINTERFACE
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002L))
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001L))
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EL))
#endif
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003L))
#define DISP_E_PARAMNOTFOUND (static_cast<HRESULT>(0x80020004L))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005L))
#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006L))
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008L))
#define DISP_E_OVERFLOW (static_cast<HRESULT>(0x8002000AL))
#define DISP_E_BADPARAMCOUNT (static_cast<HRESULT>(0x8002000EL))
#define DISP_E_PARAMNOTOPTIONAL (static_cast<HRESULT>(0x8002000FL))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154L))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0L))
#define OLE_E_BLANK (static_cast<HRESULT>(0x80040007L))
#define OLE_E_NOTRUNNING (static_cast<HRESULT>(0x80040005L))

using SCODE = LONG;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = unsigned short;
using VARIANT_BOOL = short;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// Counted UTF-16 text: the length in bytes is kept just before the characters.
using BSTR = OLECHAR*;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const CLSID CLSID_NULL;
#define GUID_NULL IID_NULL

inline bool IsEqualGUID(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways; a malformed text answers E_INVALIDARG.
HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
namespace mfc::detail {
bool guid_from_text(const std::string& text, GUID& out);
std::string guid_to_text(const GUID& guid);
} // namespace mfc::detail

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;

struct IDispatch : public IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    } s;
    LONGLONG int64;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        double date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        VARIANT* pvarVal;
        char cVal;
        unsigned short uiVal;
        ULONG ulVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPCVARIANT = const VARIANT*;

// Arguments of an automation call, the last argument first.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Counted strings.
BSTR SysAllocString(LPCOLESTR psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (its string, its interface reference) and leaves it empty.
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Coerces among the scalar types, the counted string and the interfaces; DISP_E_TYPEMISMATCH when the
// value has no meaning in the wanted type, DISP_E_OVERFLOW when it does not fit.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt);

// Per-thread initialisation of the object library: S_OK the first time on a thread, S_FALSE after.
HRESULT CoInitialize(LPVOID pvReserved = nullptr);
void CoUninitialize();
namespace mfc::detail {
// How many CoInitialize calls of this thread are not yet balanced.
int co_initialize_count();
// UTF-8 and UTF-16 both ways; a malformed sequence becomes U+FFFD.
std::u16string utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::u16string& text);
} // namespace mfc::detail

class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
    static SCODE Process(const std::exception* pAnyException);
    SCODE m_sc;

protected:
    CString Describe() const override;
};
[[noreturn]] void AfxThrowOleException(SCODE sc);

// A variant that owns what it holds.
class COleVariant : public VARIANT {
public:
    COleVariant() { VariantInit(this); }
    COleVariant(const VARIANT& varSrc);
    COleVariant(LPCVARIANT pSrc);
    COleVariant(const COleVariant& varSrc);
    COleVariant(LPCTSTR lpszSrc);
    COleVariant(const CString& strSrc);
    // vtSrc VT_I4 (default), VT_I2, VT_BOOL or VT_ERROR.
    COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);
    // Plain ints (LONG is one here) take the long form.
    COleVariant(int nSrc, VARTYPE vtSrc = VT_I4) : COleVariant(static_cast<long>(nSrc), vtSrc) {}
    COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);
    COleVariant(double dblSrc);
    COleVariant(float fltSrc);
    COleVariant(const COleDateTime& dateSrc);
    ~COleVariant();

    const COleVariant& operator=(const VARIANT& varSrc);
    const COleVariant& operator=(const COleVariant& varSrc);
    const COleVariant& operator=(LPCTSTR lpszSrc);
    const COleVariant& operator=(long lSrc);
    const COleVariant& operator=(int nSrc) { return *this = static_cast<long>(nSrc); }
    const COleVariant& operator=(double dblSrc);
    bool operator==(const VARIANT& varSrc) const;
    bool operator==(const COleVariant& varSrc) const { return *this == static_cast<const VARIANT&>(varSrc); }

    void Clear();
    // Changes the type in place (or from pSrc); throws COleException when the value cannot be coerced.
    void ChangeType(VARTYPE vartype, LPVARIANT pSrc = nullptr);
    void SetString(LPCTSTR lpszSrc, VARTYPE vtSrc = VT_BSTR);
    // The text of a VT_BSTR value as UTF-8; empty for any other type.
    CString GetString() const;
    operator LPVARIANT() { return this; }
    operator LPCVARIANT() const { return this; }
};
