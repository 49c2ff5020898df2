// Deletes an object through its virtual destructor, so that a derived object goes whole when only its
// base is known; a null pointer deletes nothing.
#pragma once

#include <type_traits>

template <class T> void safe_delete(T* object) noexcept {
    static_assert(std::is_polymorphic_v<T> ? std::has_virtual_destructor_v<T> : true,
                  "a polymorphic object is deleted through its virtual destructor");
    if (object != nullptr)
        delete object;
}
