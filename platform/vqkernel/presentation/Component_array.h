// The arrays in which a presentation header keeps its components, and the typed routines that search,
// put, save and copy components of one class inside one array. Searches run from the last element to
// the first, so among several matches the one with the highest index wins.
#pragma once

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_component.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/string_collate.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <memory>
#include <type_traits>

// Pointers to components of any class. A header's two arrays may hold the same component; an array
// that destroys a component takes it out of its sibling too, so neither is left pointing at it.
class Component_content_array {
public:
    Component_content_array() = default;
    Component_content_array(const Component_content_array&) = delete;
    Component_content_array& operator=(const Component_content_array&) = delete;

    int get_count() const noexcept { return m_items.get_count(); }
    Presentation_component* get_at(int i) const noexcept {
        return i >= 0 && i < m_items.get_count() ? m_items[i] : nullptr;
    }
    int index_of(const Presentation_component* c) const noexcept {
        for (int i = m_items.get_count() - 1; i >= 0; --i)
            if (m_items[i] == c)
                return i;
        return -1;
    }
    bool contains(const Presentation_component* c) const noexcept { return index_of(c) >= 0; }
    void append(Presentation_component* c) { m_items.insert_at(c, -1); }
    void set_at(int i, Presentation_component* c) noexcept { m_items[i] = c; }
    // Later elements move down by one.
    void take_out_at(int i) { m_items.remove_at(i, 1); }
    void remove_all() noexcept { m_items.remove_all(); }

    void set_sibling(Component_content_array* other) noexcept { m_pSibling = other; }
    Component_content_array* sibling() const noexcept { return m_pSibling; }
    // Takes the element out of this array and the sibling and deletes it.
    void destroy_at(int i) {
        Presentation_component* c = m_items[i];
        take_out_at(i);
        if (m_pSibling)
            for (int j = m_pSibling->index_of(c); j >= 0; j = m_pSibling->index_of(c))
                m_pSibling->take_out_at(j);
        delete c;
    }

private:
    dynamic_array<Presentation_component*> m_items{3};
    Component_content_array* m_pSibling = nullptr;
};

// A copy of a component of class T: the class's own copy, head included.
template <class T> std::unique_ptr<T> clone_as(const T& c) {
    return std::unique_ptr<T>(static_cast<T*>(c.clone_component().release()));
}

// The routines of one component class over one content array.
template <class T> class Component_array {
    static_assert(std::is_base_of_v<Presentation_component, T>);

public:
    using Key = typename T::Key;
    static constexpr const char* bad_index_name = "BAAD INDEX";

    explicit Component_array(Component_content_array& array) noexcept : m_array(array) {}

    int get_count() const noexcept { return m_array.get_count(); }

    // The element at i when it is of class T.
    T* get_at(int i) const noexcept { return dynamic_cast<T*>(m_array.get_at(i)); }

    int find_active(std::uint16_t type, const Key& key, T** out = nullptr) const {
        return find_if(type, key, out, [](const T& c) { return c.is_active(); });
    }
    int find_default(std::uint16_t type, const Key& key, T** out = nullptr) const {
        return find_if(type, key, out, [](const T& c) { return c.is_default(); });
    }
    int find_preset(std::uint16_t type, const Key& key, const vq_string& name, T** out = nullptr) const {
        return find_if(type, key, out, [&](const T& c) {
            return !c.is_active() && vq_string_eq_vq_string(c.get_preset_name(), name);
        });
    }
    int find_preset_like(const T& like, const vq_string& name, T** out = nullptr) const {
        return find_preset(like.type_id, like.get_key(), name, out);
    }
    int find_active_like(const T& like, T** out = nullptr) const {
        return find_active(like.type_id, like.get_key(), out);
    }
    // The next saved preset of the type and key after index `after`, scanning up to the last element.
    int find_next_preset(int after, std::uint16_t type, const Key& key) const {
        const int n = get_count();
        for (int i = after < -1 ? 0 : after + 1; i < n; ++i) {
            const T* c = get_at(i);
            if (c && !c->is_active() && matches(*c, type, key))
                return i;
        }
        return -1;
    }

    // Copies flagged active with the default and owned bits cleared; the caller owns them.
    std::unique_ptr<T> clone_default(std::uint16_t type, const Key& key) const {
        T* found = nullptr;
        if (find_default(type, key, &found) < 0)
            return nullptr;
        return activated(default_copy(*found));
    }
    std::unique_ptr<T> clone_preset(std::uint16_t type, const Key& key, const vq_string& name) const {
        T* found = nullptr;
        if (find_preset(type, key, name, &found) < 0)
            return nullptr;
        return activated(clone_as(*found));
    }

    // Makes the component the active one of its type and key: in place of the active one (which loses
    // its owned bit and goes to old) or appended. True when an element was replaced.
    bool put(T* c, T** old = nullptr) {
        if (old)
            *old = nullptr;
        T* found = nullptr;
        const int i = find_active(c->type_id, c->get_key(), &found);
        if (i >= 0 && found == c)
            return false;
        c->flags |= Presentation_component::flag_active | Presentation_component::flag_owned;
        if (i >= 0) {
            found->flags &= ~Presentation_component::flag_owned;
            m_array.set_at(i, c);
            if (old)
                *old = found;
            return true;
        }
        m_array.append(c);
        return false;
    }

    // Takes the component out when it is the last active one of its type and key; not deleted.
    bool remove(T* c) {
        T* found = nullptr;
        const int i = find_active(c->type_id, c->get_key(), &found);
        if (i < 0 || found != c)
            return false;
        c->flags &= ~Presentation_component::flag_owned;
        m_array.take_out_at(i);
        return true;
    }

    // Saves a copy under the name as the default of its type and key. True when a saved preset of that
    // name was deleted.
    bool save_as_default(const T& c, const vq_string& name) {
        // Copied first: the given component may be the very preset that step two deletes.
        std::unique_ptr<T> copy = default_copy(c);
        const vq_string kept_name(name);
        T* old_default = nullptr;
        if (find_default(c.type_id, c.get_key(), &old_default) >= 0)
            old_default->flags &= ~Presentation_component::flag_default;
        bool deleted = false;
        const int same = find_preset(copy->type_id, copy->get_key(), kept_name);
        if (same >= 0) {
            m_array.get_at(same)->flags &= ~Presentation_component::flag_owned;
            m_array.destroy_at(same);
            deleted = true;
        }
        copy->preset_name = kept_name;
        copy->flags = static_cast<std::uint16_t>((copy->flags & ~Presentation_component::flag_active) |
                                                 Presentation_component::flag_default |
                                                 Presentation_component::flag_owned);
        m_array.append(copy.release());
        return deleted;
    }

    vq_string get_preset_name_at(int index) const {
        Presentation_component* c = m_array.get_at(index);
        return c ? c->get_preset_name() : vq_string(bad_index_name);
    }

    static bool matches(const T& c, std::uint16_t type, const Key& key) {
        return c.type_id == type && key_equal(c.get_key(), key);
    }

private:
    template <class Pred> int find_if(std::uint16_t type, const Key& key, T** out, Pred pred) const {
        for (int i = get_count() - 1; i >= 0; --i) {
            T* c = get_at(i);
            if (c && matches(*c, type, key) && pred(*c)) {
                if (out)
                    *out = c;
                return i;
            }
        }
        if (out)
            *out = nullptr;
        return -1;
    }
    // Collector instructions are copied flat (preset name cleared); other classes by their own copy.
    static std::unique_ptr<T> default_copy(const T& c) {
        if constexpr (std::is_same_v<T, Auto_collector_instructions>)
            return c.flat_copy();
        else
            return clone_as(c);
    }
    static std::unique_ptr<T> activated(std::unique_ptr<T> c) {
        c->flags = static_cast<std::uint16_t>(
            (c->flags | Presentation_component::flag_active) &
            ~(Presentation_component::flag_default | Presentation_component::flag_owned));
        return c;
    }

    Component_content_array& m_array;
};
