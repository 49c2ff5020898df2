// Dispatch maps (automation members by name, called with variants) and interface maps (interface ids
// to the parts that answer them) of command targets.
#pragma once

#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_olebase.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#define DISP_E_EXCEPTION (static_cast<HRESULT>(0x80020009L))

// Parameter type strings of DISP_FUNCTION: one character per parameter, its variant type.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"

namespace mfc::detail {
// Calls one member with its arguments in the caller's order (first argument first).
using disp_thunk = HRESULT (*)(CCmdTarget* target, const VARIANT* args, UINT nArgs, VARIANT* result,
                               UINT* puArgErr);
} // namespace mfc::detail

enum AfxDispKind : WORD { AfxDispMethod = 1, AfxDispProperty = 2 };

struct AFX_DISPMAP_ENTRY {
    LPCTSTR lpszName;
    WORD nKind;
    VARTYPE vt;           // result of a method, type of a property
    const char* pbParams; // parameter types of a method
    mfc::detail::disp_thunk pfnInvoke;
    mfc::detail::disp_thunk pfnSet; // null for a method or a read-only property
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;
    IUnknown* (*pfnGetPart)(CCmdTarget* target);
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

namespace mfc::detail {

// The dispatch interface of one command target; its references are the target's.
class dispatch_part final : public IDispatch {
public:
    explicit dispatch_part(CCmdTarget* owner) : m_owner(owner) {}
    ~dispatch_part() = default;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    CCmdTarget* owner() const { return m_owner; }

private:
    CCmdTarget* m_owner;
};

// The entry of a dispatch id (its map level in the high word, its 1-based index in the low word).
const AFX_DISPMAP_ENTRY* find_dispatch_entry(const AFX_DISPMAP* map, DISPID id);
// The dispatch id of a member name (case-insensitive), DISPID_UNKNOWN when none.
DISPID find_dispatch_id(const AFX_DISPMAP* map, const std::string& name);

template <class T> inline constexpr bool dependent_false = false;

// A number from a variant that was coerced to a scalar type.
double number_of_scalar(const VARIANT& v);
// Text of a VT_BSTR value as UTF-8.
std::string text_of(const VARIANT& v);
HRESULT coerce(VARIANT& out, const VARIANT& in, VARTYPE vt);

// The C++ value of a parameter from its coerced variant; texts live in `text` for the call.
template <class T> decltype(auto) extract(COleVariant& v, std::string& text) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return number_of_scalar(v) != 0;
    } else if constexpr (std::is_arithmetic_v<U>) {
        return static_cast<U>(v.vt == VT_BOOL ? (v.boolVal != 0 ? 1 : 0) : number_of_scalar(v));
    } else if constexpr (std::is_same_v<U, const char*>) {
        text = text_of(v);
        return static_cast<const char*>(text.c_str());
    } else if constexpr (std::is_same_v<U, CString>) {
        return CString(text_of(v).c_str());
    } else if constexpr (std::is_same_v<U, VARIANT> || std::is_same_v<U, COleVariant>) {
        return static_cast<COleVariant&>(v);
    } else if constexpr (std::is_same_v<U, VARIANT*> || std::is_same_v<U, const VARIANT*>) {
        return static_cast<VARIANT*>(&v);
    } else if constexpr (std::is_same_v<U, IDispatch*>) {
        return v.pdispVal;
    } else if constexpr (std::is_same_v<U, IUnknown*>) {
        return v.punkVal;
    } else {
        static_assert(dependent_false<T>, "parameter type not supported by dispatch maps");
    }
}

// A variant of a C++ result; the result's own type decides, then the entry's type coerces.
template <class R> void to_variant(COleVariant& out, const R& value) {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<U, bool>) {
        out = COleVariant(static_cast<long>(value ? 1 : 0), VT_BOOL);
    } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
        out = static_cast<long>(value);
    } else if constexpr (std::is_arithmetic_v<U>) {
        out = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
                         std::is_same_v<U, CString>) {
        out = static_cast<LPCTSTR>(value);
    } else if constexpr (std::is_base_of_v<VARIANT, U>) {
        out = static_cast<const VARIANT&>(value);
    } else if constexpr (std::is_same_v<U, IDispatch*>) {
        // The member handed over a reference: the variant keeps it.
        out.Clear();
        out.vt = VT_DISPATCH;
        out.pdispVal = value;
    } else {
        static_assert(dependent_false<R>, "result type not supported by dispatch maps");
    }
}

HRESULT finish_result(COleVariant& value, VARTYPE vt, VARIANT* result);
HRESULT coerce_arguments(const char* params, const VARIANT* args, UINT nArgs, std::vector<COleVariant>& out,
                         UINT* puArgErr);

template <class C, class R, class... A> constexpr std::size_t arity(R (C::*)(A...)) {
    return sizeof...(A);
}

template <class C, class R, class... A, std::size_t... I>
HRESULT call_with(C* self, R (C::*fn)(A...), std::vector<COleVariant>& v, VARTYPE vtRet, VARIANT* result,
                  std::index_sequence<I...>) {
    std::string texts[sizeof...(A) + 1];
    (void)texts;
    if constexpr (std::is_void_v<R>) {
        (self->*fn)(extract<A>(v[I], texts[I])...);
        if (result != nullptr)
            VariantClear(result);
        return S_OK;
    } else {
        COleVariant value;
        to_variant(value, (self->*fn)(extract<A>(v[I], texts[I])...));
        return finish_result(value, vtRet, result);
    }
}

template <class C, class R, class... A>
HRESULT call_method(C* self, R (C::*fn)(A...), VARTYPE vtRet, const char* params, const VARIANT* args,
                    UINT nArgs, VARIANT* result, UINT* puArgErr) {
    std::vector<COleVariant> v;
    const HRESULT hr = coerce_arguments(params, args, nArgs, v, puArgErr);
    if (FAILED(hr))
        return hr;
    return call_with(self, fn, v, vtRet, result, std::index_sequence_for<A...>{});
}

template <class M> HRESULT get_property(const M& member, VARTYPE vt, VARIANT* result) {
    COleVariant value;
    to_variant(value, member);
    return finish_result(value, vt, result);
}

template <class M>
HRESULT set_property(M& member, VARTYPE vt, const VARIANT* args, UINT nArgs, UINT* puArgErr) {
    const char params[2] = {static_cast<char>(vt), 0};
    std::vector<COleVariant> v;
    const HRESULT hr = coerce_arguments(params, args, nArgs, v, puArgErr);
    if (FAILED(hr))
        return hr;
    std::string text;
    member = extract<M>(v[0], text);
    return S_OK;
}

// The part of an interface map entry: the dispatch part, or a member that is itself an interface.
IUnknown* interface_part(CCmdTarget* target,
                         const std::unique_ptr<dispatch_part, dispatch_part_deleter>& dispatch);
template <class P>
requires std::is_base_of_v<IUnknown, P> IUnknown* interface_part(CCmdTarget*, P& part) {
    return &part;
}

} // namespace mfc::detail

// ---- Dispatch map ---------------------------------------------------------------------------------------
#define DECLARE_DISPATCH_MAP()                                                                               \
public:                                                                                                      \
    static const AFX_DISPMAP* GetThisDispatchMap();                                                          \
    const AFX_DISPMAP* GetDispatchMap() const override;                                                      \
                                                                                                             \
private:

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                              \
    const AFX_DISPMAP* theClass::GetDispatchMap() const {                                                    \
        return GetThisDispatchMap();                                                                         \
    }                                                                                                        \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                                      \
        using TheBaseDispClass = baseClass;                                                                  \
        static const AFX_DISPMAP_ENTRY vq_disp_entries[] = {

#define END_DISPATCH_MAP()                                                                                   \
    { nullptr, 0, VT_EMPTY, nullptr, nullptr, nullptr }                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_DISPMAP vq_disp_map = {&TheBaseDispClass::GetThisDispatchMap, vq_disp_entries};         \
    return &vq_disp_map;                                                                                     \
    }

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)                              \
    {szExternalName,                                                                                         \
     AfxDispMethod,                                                                                          \
     static_cast<VARTYPE>(vtRetVal),                                                                         \
     vtsParams,                                                                                              \
     [](CCmdTarget* t, const VARIANT* a, UINT n, VARIANT* r, UINT* e) -> HRESULT {                           \
         static_assert(sizeof(vtsParams) - 1 == mfc::detail::arity(&theClass::pfnMember),                    \
                       "parameter types do not match the member");                                           \
         return mfc::detail::call_method(static_cast<theClass*>(t), &theClass::pfnMember,                    \
                                         static_cast<VARTYPE>(vtRetVal), vtsParams, a, n, r, e);             \
     },                                                                                                      \
     nullptr},

#define VQ_DISP_GET_MEMBER(theClass, memberName, vtPropType)                                                 \
    [](CCmdTarget* t, const VARIANT*, UINT n, VARIANT* r, UINT*) -> HRESULT {                                \
        if (n != 0)                                                                                          \
            return DISP_E_BADPARAMCOUNT;                                                                     \
        return mfc::detail::get_property(static_cast<theClass*>(t)->memberName,                              \
                                         static_cast<VARTYPE>(vtPropType), r);                               \
    }

// A property kept in a member: its get, and a set that runs afterSet (a statement over self) once the
// member took the value.
#define VQ_DISP_MEMBER_PROPERTY(theClass, szExternalName, memberName, vtPropType, afterSet)                  \
    {szExternalName,                                                                                         \
     AfxDispProperty,                                                                                        \
     static_cast<VARTYPE>(vtPropType),                                                                       \
     nullptr,                                                                                                \
     VQ_DISP_GET_MEMBER(theClass, memberName, vtPropType),                                                   \
     [](CCmdTarget* t, const VARIANT* a, UINT n, VARIANT*, UINT* e) -> HRESULT {                             \
         auto* self = static_cast<theClass*>(t);                                                             \
         const HRESULT hr =                                                                                  \
             mfc::detail::set_property(self->memberName, static_cast<VARTYPE>(vtPropType), a, n, e);         \
         if (SUCCEEDED(hr)) {                                                                                \
             afterSet;                                                                                       \
         }                                                                                                   \
         return hr;                                                                                          \
     }},

#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType)                                      \
    VQ_DISP_MEMBER_PROPERTY(theClass, szExternalName, memberName, vtPropType, static_cast<void>(self))

#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType)                  \
    VQ_DISP_MEMBER_PROPERTY(theClass, szExternalName, memberName, vtPropType, self->pfnAfterSet())

#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType)                               \
    {szExternalName,                                                                                         \
     AfxDispProperty,                                                                                        \
     static_cast<VARTYPE>(vtPropType),                                                                       \
     nullptr,                                                                                                \
     [](CCmdTarget* t, const VARIANT*, UINT n, VARIANT* r, UINT*) -> HRESULT {                               \
         if (n != 0)                                                                                         \
             return DISP_E_BADPARAMCOUNT;                                                                    \
         COleVariant value;                                                                                  \
         mfc::detail::to_variant(value, static_cast<theClass*>(t)->pfnGet());                                \
         return mfc::detail::finish_result(value, static_cast<VARTYPE>(vtPropType), r);                      \
     },                                                                                                      \
     [](CCmdTarget* t, const VARIANT* a, UINT n, VARIANT* r, UINT* e) -> HRESULT {                           \
         const char params[2] = {static_cast<char>(vtPropType), 0};                                          \
         return mfc::detail::call_method(static_cast<theClass*>(t), &theClass::pfnSet, VT_EMPTY, params, a,  \
                                         n, r, e);                                                           \
     }},

// ---- Interface map --------------------------------------------------------------------------------------
#define DECLARE_INTERFACE_MAP()                                                                              \
public:                                                                                                      \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();                                                    \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;                                                \
                                                                                                             \
private:

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                                                             \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const {                                              \
        return GetThisInterfaceMap();                                                                        \
    }                                                                                                        \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {                                                \
        using TheBaseInterfaceClass = baseClass;                                                             \
        static const AFX_INTERFACEMAP_ENTRY vq_interface_entries[] = {

// localClass names the member m_x<localClass>: Dispatch for the target's dispatch part.
#define INTERFACE_PART(theClass, iid, localClass)                                                            \
    {&(iid), [](CCmdTarget* t) -> IUnknown* {                                                                \
         return mfc::detail::interface_part(t, static_cast<theClass*>(t)->m_x##localClass);                  \
     }},

#define END_INTERFACE_MAP()                                                                                  \
    { nullptr, nullptr }                                                                                     \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_INTERFACEMAP vq_interface_map = {&TheBaseInterfaceClass::GetThisInterfaceMap,           \
                                                      vq_interface_entries};                                 \
    return &vq_interface_map;                                                                                \
    }
