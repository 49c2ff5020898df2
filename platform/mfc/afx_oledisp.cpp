#include "mfc/afx_oledisp.h"

#include <strings.h>

namespace mfc::detail {

void dispatch_part_deleter::operator()(dispatch_part* p) const noexcept {
    delete p;
}

HRESULT dispatch_part::QueryInterface(REFIID riid, void** ppvObject) {
    return m_owner->ExternalQueryInterface(&riid, ppvObject);
}

ULONG dispatch_part::AddRef() {
    return m_owner->ExternalAddRef();
}

ULONG dispatch_part::Release() {
    return m_owner->ExternalRelease();
}

HRESULT dispatch_part::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT dispatch_part::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNNAME;
    if (rgszNames == nullptr || rgDispId == nullptr || cNames == 0)
        return E_INVALIDARG;
    // Only the member name is looked up; named parameters are not supported.
    for (UINT i = 0; i < cNames; ++i)
        rgDispId[i] = DISPID_UNKNOWN;
    const std::u16string wide = rgszNames[0] != nullptr ? std::u16string(rgszNames[0]) : std::u16string();
    rgDispId[0] = find_dispatch_id(m_owner->GetDispatchMap(), utf16_to_utf8(wide));
    return rgDispId[0] == DISPID_UNKNOWN || cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT dispatch_part::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                              VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNNAME;
    const AFX_DISPMAP_ENTRY* e = find_dispatch_entry(m_owner->GetDispatchMap(), dispIdMember);
    if (e == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& p = pDispParams != nullptr ? *pDispParams : none;
    if (p.cArgs > 0 && p.rgvarg == nullptr)
        return E_INVALIDARG;
    const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (p.cNamedArgs > 0 && !(put && p.cNamedArgs == 1 && p.rgdispidNamedArgs != nullptr &&
                              p.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT))
        return DISP_E_PARAMNOTFOUND;

    // The caller passes the last argument first.
    std::vector<VARIANT> args(p.cArgs);
    for (UINT i = 0; i < p.cArgs; ++i)
        args[i] = p.rgvarg[p.cArgs - 1 - i];
    UINT argErr = 0;
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    try {
        if (e->nKind == AfxDispMethod) {
            if (!put && (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0)
                hr = e->pfnInvoke(m_owner, args.data(), p.cArgs, pVarResult, &argErr);
        } else if (put) {
            if (e->pfnSet != nullptr)
                hr = p.cArgs == 1 ? e->pfnSet(m_owner, args.data(), p.cArgs, nullptr, &argErr)
                                  : DISP_E_BADPARAMCOUNT;
        } else if ((wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
            hr = e->pfnInvoke(m_owner, args.data(), p.cArgs, pVarResult, &argErr);
        }
    } catch (const std::exception& ex) {
        if (pExcepInfo != nullptr) {
            *pExcepInfo = EXCEPINFO{};
            pExcepInfo->scode = COleException::Process(&ex);
            const std::u16string text = utf8_to_utf16(ex.what());
            pExcepInfo->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        }
        return DISP_E_EXCEPTION;
    }
    // The caller's index counts from the last argument.
    if (puArgErr != nullptr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && p.cArgs > 0)
        *puArgErr = p.cArgs - 1 - argErr;
    return hr;
}

const AFX_DISPMAP_ENTRY* find_dispatch_entry(const AFX_DISPMAP* map, DISPID id) {
    if (id <= 0)
        return nullptr;
    const int level = static_cast<int>(static_cast<ULONG>(id) >> 16);
    const int index = static_cast<int>(id & 0xFFFF) - 1;
    for (int l = 0; map != nullptr && l < level; ++l)
        map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    if (map == nullptr || index < 0)
        return nullptr;
    for (int i = 0; map->lpEntries[i].lpszName != nullptr; ++i)
        if (i == index)
            return &map->lpEntries[i];
    return nullptr;
}

DISPID find_dispatch_id(const AFX_DISPMAP* map, const std::string& name) {
    for (int level = 0; map != nullptr && level < 0x8000; ++level) {
        for (int i = 0; map->lpEntries[i].lpszName != nullptr && i < 0xFFFF; ++i)
            if (strcasecmp(map->lpEntries[i].lpszName, name.c_str()) == 0)
                return static_cast<DISPID>((level << 16) | (i + 1));
        map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
    }
    return DISPID_UNKNOWN;
}

double number_of_scalar(const VARIANT& v) {
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_I2:
        return v.iVal;
    case VT_I4:
    case VT_ERROR:
        return v.lVal;
    case VT_UI1:
        return v.bVal;
    case VT_UI2:
        return v.uiVal;
    case VT_UI4:
        return v.ulVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
    case VT_DATE:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal != 0 ? 1 : 0;
    case VT_CY:
        return static_cast<double>(v.cyVal.int64) / 10000.0;
    default: {
        COleVariant d;
        if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8)))
            return d.dblVal;
        return 0;
    }
    }
}

std::string text_of(const VARIANT& v) {
    if (v.vt == VT_BSTR)
        return v.bstrVal != nullptr ? utf16_to_utf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) : "";
    COleVariant s;
    if (SUCCEEDED(VariantChangeType(&s, &v, 0, VT_BSTR)))
        return text_of(s);
    return std::string();
}

HRESULT coerce(VARIANT& out, const VARIANT& in, VARTYPE vt) {
    if (vt == VT_VARIANT)
        return VariantCopy(&out, &in);
    // A by-reference variant argument is read through.
    if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal != nullptr)
        return coerce(out, *in.pvarVal, vt);
    return VariantChangeType(&out, &in, 0, vt);
}

HRESULT finish_result(COleVariant& value, VARTYPE vt, VARIANT* result) {
    if (result == nullptr)
        return S_OK;
    if (vt != VT_VARIANT && vt != VT_EMPTY && value.vt != vt) {
        const HRESULT hr = VariantChangeType(&value, &value, 0, vt);
        if (FAILED(hr))
            return hr;
    }
    VariantClear(result);
    // The result takes over what the value owns.
    *result = value;
    VariantInit(&value);
    return S_OK;
}

HRESULT coerce_arguments(const char* params, const VARIANT* args, UINT nArgs, std::vector<COleVariant>& out,
                         UINT* puArgErr) {
    const std::string types = params != nullptr ? params : "";
    if (nArgs != types.size())
        return DISP_E_BADPARAMCOUNT;
    out.clear();
    out.resize(nArgs);
    for (UINT i = 0; i < nArgs; ++i) {
        const auto vt = static_cast<VARTYPE>(static_cast<unsigned char>(types[i]));
        const HRESULT hr = coerce(out[i], args[i], vt);
        if (FAILED(hr)) {
            if (puArgErr != nullptr)
                *puArgErr = i;
            return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

IUnknown* interface_part(CCmdTarget* target,
                         const std::unique_ptr<dispatch_part, dispatch_part_deleter>& dispatch) {
    (void)dispatch;
    return target->GetIDispatch(FALSE);
}

} // namespace mfc::detail

// ---- CCmdTarget's automation ----------------------------------------------------------------------------
void CCmdTarget::EnableAutomation() {
    m_bAutomation = TRUE;
    if (!m_xDispatch)
        m_xDispatch.reset(new mfc::detail::dispatch_part(this));
}

IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
    if (!m_xDispatch)
        return nullptr;
    if (bAddRef)
        ExternalAddRef();
    return m_xDispatch.get();
}

CCmdTarget* CCmdTarget::FromIDispatch(IDispatch* lpDispatch) {
    // Only our own dispatch parts are recognised; any other interface gives null.
    auto* part = dynamic_cast<mfc::detail::dispatch_part*>(lpDispatch);
    return part != nullptr ? part->owner() : nullptr;
}

HRESULT CCmdTarget::ExternalQueryInterface(const void* lpIID, void** ppvObj) {
    if (ppvObj == nullptr)
        return E_POINTER;
    *ppvObj = nullptr;
    if (lpIID == nullptr)
        return E_NOINTERFACE;
    const IID& iid = *static_cast<const IID*>(lpIID);
    IUnknown* found = nullptr;
    if (m_xDispatch && (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IUnknown)))
        found = m_xDispatch.get();
    for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); found == nullptr && map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e->piid != nullptr; ++e) {
            // The identity of an object without automation is its first interface.
            if (IsEqualIID(*e->piid, iid) || IsEqualIID(iid, IID_IUnknown)) {
                found = e->pfnGetPart(this);
                if (found != nullptr)
                    break;
            }
        }
    }
    if (found == nullptr)
        return E_NOINTERFACE;
    found->AddRef();
    *ppvObj = found;
    return S_OK;
}

const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, VT_EMPTY, nullptr, nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, entries};
    return &map;
}

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
    return GetThisDispatchMap();
}

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, entries};
    return &map;
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const {
    return GetThisInterfaceMap();
}
