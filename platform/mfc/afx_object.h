// Root object with run-time class information and creation of registered classes by name.
#pragma once

#include "win32/win32_types.h"

#include <cstddef>

class CObject;
class CArchive;

// Opaque iteration cursor of the lists and maps.
struct CPosition_;
using POSITION = CPosition_*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

// One per class that declares itself dynamic; linked to its base so that IsKindOf can walk up.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class cannot be created dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Classes are found among those registered by IMPLEMENT_DYNAMIC/DYNCREATE in every loaded module.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

namespace mfc::detail {
// Enters a class in the by-name registry for as long as its module is loaded.
class class_registration {
public:
    explicit class_registration(CRuntimeClass* cls);
    ~class_registration();
    class_registration(const class_registration&) = delete;
    class_registration& operator=(const class_registration&) = delete;

private:
    CRuntimeClass* m_class;
};
} // namespace mfc::detail

class CObject {
public:
    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }

    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    virtual void Serialize(CArchive& ar);

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static CRuntimeClass class##class_name;                                                                  \
    static CRuntimeClass* GetThisClass() {                                                                   \
        return &class##class_name;                                                                           \
    }                                                                                                        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define VQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, pfnNew)                               \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),        \
                                                   schema, pfnNew, RUNTIME_CLASS(base_class_name)};          \
    static const mfc::detail::class_registration vq_class_registration_##class_name(                         \
        RUNTIME_CLASS(class_name));                                                                          \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                                     \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    VQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    VQ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

namespace mfc::detail {
template <class T> T* downcast(CObject* p) {
    return p != nullptr && p->IsKindOf(T::GetThisClass()) ? static_cast<T*>(p) : nullptr;
}
template <class T> const T* downcast(const CObject* p) {
    return p != nullptr && p->IsKindOf(T::GetThisClass()) ? static_cast<const T*>(p) : nullptr;
}
// A wrong static downcast is a programming fault: it throws rather than hand back a mistyped object.
void bad_static_downcast(const CRuntimeClass* wanted, const CObject* p);
template <class T> T* checked_downcast(CObject* p) {
    if (p != nullptr && !p->IsKindOf(T::GetThisClass()))
        bad_static_downcast(T::GetThisClass(), p);
    return static_cast<T*>(p);
}
template <class T> const T* checked_downcast(const CObject* p) {
    if (p != nullptr && !p->IsKindOf(T::GetThisClass()))
        bad_static_downcast(T::GetThisClass(), p);
    return static_cast<const T*>(p);
}
} // namespace mfc::detail

#define DYNAMIC_DOWNCAST(class_name, object) (mfc::detail::downcast<class_name>(object))
#define STATIC_DOWNCAST(class_name, object) (mfc::detail::checked_downcast<class_name>(object))
