#include "mfc/afx_object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct class_registry {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

class_registry& registry() {
    static class_registry r;
    return r;
}

} // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                       nullptr};
static const mfc::detail::class_registration vq_class_registration_CObject(RUNTIME_CLASS(CObject));

namespace mfc::detail {

class_registration::class_registration(CRuntimeClass* cls) : m_class(cls) {
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.push_back(cls);
}

class_registration::~class_registration() {
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = std::find(r.classes.begin(), r.classes.end(), m_class);
    if (it != r.classes.end())
        r.classes.erase(it);
}

void bad_static_downcast(const CRuntimeClass* wanted, const CObject* p) {
    throw std::logic_error(std::string("STATIC_DOWNCAST - object of class ") +
                           p->GetRuntimeClass()->m_lpszClassName + " is not a " + wanted->m_lpszClassName);
}

} // namespace mfc::detail

CObject* CRuntimeClass::CreateObject() const {
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (lpszClassName == nullptr)
        return nullptr;
    auto& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c : r.classes) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    const CRuntimeClass* c = FromName(lpszClassName);
    return c != nullptr ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Serialize(CArchive&) {}
