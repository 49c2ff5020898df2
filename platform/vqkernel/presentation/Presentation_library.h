// The presentation library: the presentation headers of every open repository and of the project,
// found by signature (a number or a text). Headers that share a signature lie next to each other in
// the library's two indexes, ordered by repository rank (base repositories in load order, the project
// last); a walk over "the base repositories" of a header goes from the header toward lower ranks.
#pragma once

#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/presentation/Component_array.h"

#include "vqcore/vq_string.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Presentation_header;
class Presentation_library;

class Presentation_signature {
public:
    enum Kind : int { kind_none = 0, kind_id = 1, kind_string = 2 };

    Presentation_signature() = default;
    Kind get_kind() const noexcept { return m_kind; }
    std::int32_t get_id() const noexcept { return m_nId; }
    const vq_string& get_name() const noexcept { return m_strName; }
    // Same kind and number, or same kind and texts of equal length that collate equal.
    bool equals(const Presentation_signature& other) const;
    // The order of the library's indexes within one kind.
    int compare(const Presentation_signature& other) const;
    std::string describe() const;

protected:
    Kind m_kind = kind_none;
    std::int32_t m_nId = 0;
    vq_string m_strName;
};

class Presentation_signature_id : public Presentation_signature {
public:
    explicit Presentation_signature_id(std::int32_t id) {
        m_kind = kind_id;
        m_nId = id;
    }
};

class Presentation_signature_string : public Presentation_signature {
public:
    explicit Presentation_signature_string(const vq_string& name) {
        m_kind = kind_string;
        m_strName = name;
    }
};

// An entry of the library's indexes.
struct Presentation_index_entry {
    Presentation_header* header;
};

class Presentation_id_index : public tIndex<Presentation_index_entry> {};
class Presentation_name_index : public tIndex<Presentation_index_entry> {};

// Positions into the two indexes of the library.
using Presentation_id_observer_ptr = tIndex_entry;
using Presentation_name_observer_ptr = tIndex_entry;

// A cursor block over one index: a start position, a running position and the searched signature.
// Both positions register with their leaf, so a walk stays on its headers while presentations are
// created or unloaded (a leaf that splits moves its entries).
class Presentation_cursor {
public:
    Presentation_cursor() : m_start(true), m_running(true) {}
    Presentation_cursor(const Presentation_cursor&) = delete;
    Presentation_cursor& operator=(const Presentation_cursor&) = delete;
    ~Presentation_cursor() { reset(); }

    // Steps the running position one entry toward the beginning; the header there when its signature
    // is the searched one, else null.
    Presentation_header* next_matching();
    // Index and signature cleared, positions detached and their holders dropped.
    void reset();

    tIndex_base* m_pIndex = nullptr;
    Presentation_id_observer_ptr m_start; // Presentation_name_observer_ptr in a name cursor
    Presentation_id_observer_ptr m_running;
    Presentation_signature m_signature;
};

class Presentation_id_cursor : public Presentation_cursor {};
class Presentation_name_cursor : public Presentation_cursor {};

// Walks the headers that share a signature from a start entry toward lower repository ranks.
class Repository_presentations_iterator {
public:
    enum : int { state_ended = 2 };

    Repository_presentations_iterator() = default;
    Repository_presentations_iterator(const Repository_presentations_iterator&) = delete;
    Repository_presentations_iterator& operator=(const Repository_presentations_iterator&) = delete;
    ~Repository_presentations_iterator() { release(); }

    bool is_valid() const noexcept;
    Presentation_header* get_current() const;
    void rewind();
    Presentation_header* next();
    // Detaches the positions under a shared hold of the index; kind and state back to 0.
    void release();

    int m_nKind = 0;
    int m_nState = 0;
    Presentation_id_cursor m_id_cursor;
    Presentation_name_cursor m_name_cursor;

private:
    Presentation_cursor* cursor() noexcept;
    const Presentation_cursor* cursor() const noexcept;
};

// One presentation of one repository (or of the project): its components in a base content array
// (defaults, saved presets and the active components that are saved) and a current content array
// (the components in use), which is made from the base array's actives when first needed.
class Presentation_header {
public:
    Presentation_header(const Presentation_signature& signature, int origin);
    ~Presentation_header();
    Presentation_header(const Presentation_header&) = delete;
    Presentation_header& operator=(const Presentation_header&) = delete;

    const Presentation_signature& get_signature() const noexcept { return m_signature; }
    // 0 for the project, else the repository's origin number.
    int get_origin() const noexcept { return m_nOrigin; }
    // Base repositories in load order, the project last.
    int get_rank() const noexcept { return rank_of(m_nOrigin); }
    static int rank_of(int origin) noexcept { return origin == 0 ? INT_MAX : origin; }

    Component_content_array& get_base_content_array() noexcept { return m_base; }
    const Component_content_array& get_base_content_array() const noexcept { return m_base; }
    // Null until filled.
    Component_content_array* get_current_content_array() noexcept { return m_current.get(); }
    void fill_current_content_array_if_needed();
    // Hands a component to the base array (as stored); the header owns it from then on.
    void adopt_base_component(std::unique_ptr<Presentation_component> c);

    template <class T> bool put_component(T* c, std::unique_ptr<T>* old = nullptr);
    template <class T>
    T* get_component(std::uint16_t type, const typename T::Key& key, std::unique_ptr<T>* old = nullptr);
    // The same, telling only whether an active component was replaced.
    template <class T> T* get_component(std::uint16_t type, const typename T::Key& key, bool* replaced) {
        std::unique_ptr<T> old;
        T* c = get_component<T>(type, key, &old);
        if (replaced)
            *replaced = old != nullptr;
        return c;
    }
    template <class T>
    T* activate_default(std::uint16_t type, const typename T::Key& key, std::unique_ptr<T>* old = nullptr);
    template <class T>
    T* activate_preset(std::uint16_t type, const typename T::Key& key, const vq_string& name);
    // A saved component made active again, whatever is in use: a copy of the own default, else of a base
    // repository's default, else of a base repository's active component. Null when none has one.
    template <class T>
    T* activate_saved(std::uint16_t type, const typename T::Key& key, std::unique_ptr<T>* old = nullptr);
    // The active component in the current array, nothing copied; null when none is active.
    template <class T> T* find_current(std::uint16_t type, const typename T::Key& key);
    template <class T> bool save_as_preset(const T& c, const vq_string& name);
    template <class T> bool save_as_default(const T& c, const vq_string& name);
    // Takes the component out of both arrays when it is the active one there; it is the caller's once it
    // is in neither (its owned bit is then clear).
    template <class T> bool remove_component(T* c);
    template <class T>
    bool delete_preset(std::uint16_t type, const typename T::Key& key, const vq_string& name);
    // activate_default under the name the column code uses; replaced tells whether an active one went.
    template <class T>
    T* get_default_component(std::uint16_t type, const typename T::Key& key, bool* replaced = nullptr) {
        std::unique_ptr<T> old;
        T* c = activate_default<T>(type, key, &old);
        if (replaced)
            *replaced = old != nullptr;
        return c;
    }
    bool save_collector_instructions_as_default(const Auto_collector_instructions& c, const vq_string& name) {
        return save_as_default(c, name);
    }

private:
    // Deletes replaced components that neither array holds any longer, unless handed to the caller.
    template <class T> void dispose(T* a, T* b, std::unique_ptr<T>* old);
    template <class T, class Find> T* find_in_base_repositories(Find find) const;
    // A copy of the default: the own base array's, else a base repository's. Null when none has one.
    template <class T> std::unique_ptr<T> copy_of_default(std::uint16_t type, const typename T::Key& key);
    // An active copy of the first base repository's active component. Null when none has one.
    template <class T>
    std::unique_ptr<T> copy_of_repository_active(std::uint16_t type, const typename T::Key& key);
    // Puts the copy into the header as its active component; the old one goes to old. Null copy: null.
    template <class T> T* put_copy(std::unique_ptr<T> copy, std::unique_ptr<T>* old);

    Presentation_signature m_signature;
    int m_nOrigin;
    Component_content_array m_base;
    std::unique_ptr<Component_content_array> m_current;
};

class Presentation_library {
public:
    Presentation_library() = default;
    ~Presentation_library();
    Presentation_library(const Presentation_library&) = delete;
    Presentation_library& operator=(const Presentation_library&) = delete;

    // The header of the highest rank with the signature, or null.
    Presentation_header* get_presentation(const Presentation_signature& signature) const;
    // The header of one repository (origin 0: the project), or null.
    Presentation_header* find_presentation(const Presentation_signature& signature, int origin) const;
    // A new header in the project (or the given origin); the one there already when it exists. Null for
    // a signature without a kind.
    Presentation_header* create_presentation(const Presentation_signature& signature, int origin = 0);
    // Positions the iterator on the header before this one with the same signature (the next lower rank).
    bool init_iterator_for_base_repositories_iteration(Repository_presentations_iterator& it,
                                                       const Presentation_header* header) const;
    // Drops every header of an origin (a repository or the project that closes).
    void unload(int origin);
    void unload_all();
    std::vector<Presentation_header*> get_presentations(int origin) const;
    std::size_t size() const noexcept;

    // Records refused while loading (file and reason); the rest of the repository stays loaded.
    const std::vector<std::string>& get_load_errors() const noexcept { return m_load_errors; }
    void add_load_error(std::string text) { m_load_errors.push_back(std::move(text)); }
    void clear_load_errors() noexcept { m_load_errors.clear(); }

    Presentation_id_index& get_id_index() noexcept { return m_id_index; }
    Presentation_name_index& get_name_index() noexcept { return m_name_index; }
    // Every entry in order of (signature, rank); empty when sound, else the first fault.
    std::string check_order() const;

private:
    tIndex<Presentation_index_entry>& index_of(Presentation_signature::Kind kind) noexcept;
    const tIndex<Presentation_index_entry>& index_of(Presentation_signature::Kind kind) const noexcept;
    // The first row whose (signature, rank) is not below the given one.
    int lower_row(const tIndex<Presentation_index_entry>& index, const Presentation_signature& signature,
                  int rank) const;

    Presentation_id_index m_id_index;
    Presentation_name_index m_name_index;
    std::map<int, std::vector<std::unique_ptr<Presentation_header>>> m_headers; // by origin
    std::vector<std::string> m_load_errors;
};

// Lives until the process ends: its components hold memory of heaps that static destruction may
// already have taken down.
extern Presentation_library& presentation_library;

// Walks the saved presets of a type and key: the own header's first, then those of each header of the
// base-repository walk.
template <class T> class Preset_iterator {
public:
    using Key = typename T::Key;
    enum : int { state_start = 0, state_own = 1, state_repositories = 2, state_end = 3 };

    Preset_iterator(Presentation_header* header, std::uint16_t type, Key key)
        : m_pOwn(header), m_pWalked(header), m_pArray(&header->get_base_content_array()), m_nType(type),
          m_key(std::move(key)) {}

    bool next();
    vq_string get_preset_name() const;
    int get_state() const noexcept { return m_nState; }
    int get_index() const noexcept { return m_nIndex; }
    Presentation_header* get_walked_header() const noexcept { return m_pWalked; }

private:
    bool scan() {
        const int hit = Component_array<T>(*m_pArray).find_next_preset(m_nIndex, m_nType, m_key);
        if (hit < 0)
            return false;
        m_nIndex = hit;
        return true;
    }
    void walk(Presentation_header* h) {
        m_pWalked = h;
        m_pArray = &h->get_base_content_array();
        m_nIndex = -1;
    }

    int m_nState = state_start;
    Presentation_header* m_pOwn;
    Presentation_header* m_pWalked;
    Component_content_array* m_pArray;
    int m_nIndex = -1;
    std::uint16_t m_nType;
    Key m_key;
    Repository_presentations_iterator m_repositories;
};

using Column_preset_iterator = Preset_iterator<Column_preset_definition>;
using Collector_preset_iterator = Preset_iterator<Auto_collector_instructions>;

// ---------------------------------------------------------------------------------------------------

template <class T> void Presentation_header::dispose(T* a, T* b, std::unique_ptr<T>* old) {
    if (b == a)
        b = nullptr;
    for (T* c : {a, b}) {
        if (!c || m_base.contains(c) || (m_current && m_current->contains(c)))
            continue;
        c->flags &= ~Presentation_component::flag_owned;
        if (old && !*old)
            old->reset(c);
        else
            delete c;
    }
}

template <class T> bool Presentation_header::put_component(T* c, std::unique_ptr<T>* old) {
    if (old)
        old->reset();
    fill_current_content_array_if_needed();
    T* replaced_current = nullptr;
    T* replaced_base = nullptr;
    const bool result = Component_array<T>(*m_current).put(c, &replaced_current);
    if (!c->is_current_only())
        Component_array<T>(m_base).put(c, &replaced_base);
    dispose(replaced_current, replaced_base, old);
    return result;
}

template <class T, class Find> T* Presentation_header::find_in_base_repositories(Find find) const {
    Repository_presentations_iterator it;
    if (!presentation_library.init_iterator_for_base_repositories_iteration(it, this) || !it.is_valid())
        return nullptr;
    for (Presentation_header* h = it.get_current(); h; h = it.next())
        if (T* found = find(Component_array<T>(h->get_base_content_array())))
            return found;
    return nullptr;
}

namespace kernel::presentation_detail {
template <class T> std::unique_ptr<T> as_active_copy(const T& c) {
    std::unique_ptr<T> copy = clone_as(c);
    copy->flags = static_cast<std::uint16_t>(
        (copy->flags | Presentation_component::flag_active) &
        ~(Presentation_component::flag_default | Presentation_component::flag_owned));
    return copy;
}
} // namespace kernel::presentation_detail

template <class T>
std::unique_ptr<T> Presentation_header::copy_of_default(std::uint16_t type, const typename T::Key& key) {
    std::unique_ptr<T> copy = Component_array<T>(m_base).clone_default(type, key);
    if (!copy) {
        find_in_base_repositories<T>([&](Component_array<T> a) -> T* {
            copy = a.clone_default(type, key);
            return copy.get();
        });
    }
    return copy;
}

template <class T>
std::unique_ptr<T> Presentation_header::copy_of_repository_active(std::uint16_t type,
                                                                  const typename T::Key& key) {
    std::unique_ptr<T> copy;
    find_in_base_repositories<T>([&](Component_array<T> a) -> T* {
        T* active = nullptr;
        if (a.find_active(type, key, &active) >= 0)
            copy = kernel::presentation_detail::as_active_copy(*active);
        return copy.get();
    });
    return copy;
}

template <class T> T* Presentation_header::put_copy(std::unique_ptr<T> copy, std::unique_ptr<T>* old) {
    if (!copy)
        return nullptr;
    T* result = copy.release();
    put_component(result, old);
    return result;
}

template <class T>
T* Presentation_header::get_component(std::uint16_t type, const typename T::Key& key,
                                      std::unique_ptr<T>* old) {
    if (old)
        old->reset();
    fill_current_content_array_if_needed();
    T* found = nullptr;
    // 1. In use already.
    if (Component_array<T>(*m_current).find_active(type, key, &found) >= 0)
        return found;
    // 2 and 3. The own default, else a base repository's; 4. a base repository's active component.
    std::unique_ptr<T> copy = copy_of_default<T>(type, key);
    if (!copy)
        copy = copy_of_repository_active<T>(type, key);
    return put_copy(std::move(copy), old);
}

template <class T>
T* Presentation_header::activate_default(std::uint16_t type, const typename T::Key& key,
                                         std::unique_ptr<T>* old) {
    if (old)
        old->reset();
    fill_current_content_array_if_needed();
    // A default, where one exists, always replaces the active component.
    std::unique_ptr<T> copy = copy_of_default<T>(type, key);
    if (!copy) {
        T* found = nullptr;
        if (Component_array<T>(*m_current).find_active(type, key, &found) >= 0)
            return found;
        copy = copy_of_repository_active<T>(type, key);
    }
    return put_copy(std::move(copy), old);
}

template <class T>
T* Presentation_header::activate_saved(std::uint16_t type, const typename T::Key& key,
                                       std::unique_ptr<T>* old) {
    if (old)
        old->reset();
    fill_current_content_array_if_needed();
    std::unique_ptr<T> copy = copy_of_default<T>(type, key);
    if (!copy)
        copy = copy_of_repository_active<T>(type, key);
    return put_copy(std::move(copy), old);
}

template <class T> T* Presentation_header::find_current(std::uint16_t type, const typename T::Key& key) {
    fill_current_content_array_if_needed();
    T* found = nullptr;
    Component_array<T>(*m_current).find_active(type, key, &found);
    return found;
}

template <class T>
T* Presentation_header::activate_preset(std::uint16_t type, const typename T::Key& key,
                                        const vq_string& name) {
    fill_current_content_array_if_needed();
    std::unique_ptr<T> copy;
    T* found = nullptr;
    if (Component_array<T>(m_base).find_preset(type, key, name, &found) >= 0) {
        if constexpr (std::is_same_v<T, Auto_collector_instructions>)
            copy = found->flat_copy();
        else
            copy = clone_as(*found);
    } else {
        find_in_base_repositories<T>([&](Component_array<T> a) -> T* {
            T* preset = nullptr;
            if (a.find_preset(type, key, name, &preset) >= 0)
                copy = clone_as(*preset);
            return copy.get();
        });
    }
    if (!copy)
        return nullptr;
    copy->flags = static_cast<std::uint16_t>(
        (copy->flags | Presentation_component::flag_active) &
        ~(Presentation_component::flag_default | Presentation_component::flag_owned));
    T* result = copy.release();
    put_component(result);
    return result;
}

template <class T> bool Presentation_header::save_as_preset(const T& c, const vq_string& name) {
    if (c.is_current_only())
        return false;
    std::unique_ptr<T> copy = clone_as(c);
    const vq_string kept_name(name);
    bool deleted = false;
    const int same = Component_array<T>(m_base).find_preset(copy->type_id, copy->get_key(), kept_name);
    if (same >= 0) {
        m_base.get_at(same)->flags &= ~Presentation_component::flag_owned;
        m_base.destroy_at(same);
        deleted = true;
    }
    copy->preset_name = kept_name;
    copy->flags = static_cast<std::uint16_t>((copy->flags & ~Presentation_component::flag_active) |
                                             Presentation_component::flag_owned);
    m_base.append(copy.release());
    return deleted;
}

template <class T> bool Presentation_header::save_as_default(const T& c, const vq_string& name) {
    if (c.is_current_only())
        return false;
    return Component_array<T>(m_base).save_as_default(c, name);
}

template <class T> bool Presentation_header::remove_component(T* c) {
    fill_current_content_array_if_needed();
    const bool result = Component_array<T>(*m_current).remove(c);
    if (!c->is_current_only())
        Component_array<T>(m_base).remove(c);
    if (m_base.contains(c) || m_current->contains(c))
        c->flags |= Presentation_component::flag_owned;
    return result;
}

template <class T>
bool Presentation_header::delete_preset(std::uint16_t type, const typename T::Key& key,
                                        const vq_string& name) {
    const int i = Component_array<T>(m_base).find_preset(type, key, name);
    if (i < 0)
        return false;
    m_base.get_at(i)->flags &= ~Presentation_component::flag_owned;
    m_base.destroy_at(i);
    return true;
}

template <class T> bool Preset_iterator<T>::next() {
    for (;;) {
        switch (m_nState) {
        case state_start:
        case state_own:
            if (scan()) {
                m_nState = state_own;
                return true;
            }
            m_nIndex = -1;
            if (!presentation_library.init_iterator_for_base_repositories_iteration(m_repositories, m_pOwn) ||
                !m_repositories.is_valid()) {
                m_nState = state_end;
                return false;
            }
            m_nState = state_repositories;
            walk(m_repositories.get_current());
            if (scan())
                return true;
            break;
        case state_repositories:
            if (scan())
                return true;
            break;
        default:
            return false;
        }
        // Nothing more in the walked header: on to the next lower rank.
        Presentation_header* h = m_repositories.next();
        if (!h) {
            m_nIndex = -1;
            m_nState = state_end;
            return false;
        }
        walk(h);
    }
}

template <class T> vq_string Preset_iterator<T>::get_preset_name() const {
    switch (m_nState) {
    case state_start:
        return vq_string("?");
    case state_own:
    case state_repositories:
        return Component_array<T>(*m_pArray).get_preset_name_at(m_nIndex);
    case state_end:
        return vq_string("?!");
    default:
        return vq_string("?*?");
    }
}

// ---------------------------------------------------------------------------------------------------
// The header routines under the names the column, settings and collector code uses. A null header has
// nothing: null or false.

// A copy of the saved preset of that name made active (the header's own saved one, else a base
// repository's); null when none has one.
inline Column_preset_definition* activate_saved_column_preset(Presentation_header* header, std::uint16_t type,
                                                              const Column_preset_key& key,
                                                              const vq_string& name) {
    return header ? header->activate_preset<Column_preset_definition>(type, key, name) : nullptr;
}
inline Auto_collector_instructions* activate_saved_instructions(Presentation_header* header,
                                                                std::uint16_t kind,
                                                                const Source_descriptor& descriptor,
                                                                const vq_string& name) {
    return header ? header->activate_preset<Auto_collector_instructions>(kind, descriptor, name) : nullptr;
}
inline General_spreadsheet_presentation_settings* activate_saved_settings(Presentation_header* header,
                                                                          std::uint16_t type,
                                                                          std::int32_t key,
                                                                          const vq_string& name) {
    return header ? header->activate_preset<General_spreadsheet_presentation_settings>(type, key, name)
                  : nullptr;
}

// Takes the active instructions out of the header's current array and, unless they are current-only,
// out of its saved array; they are the caller's once neither holds them (owned bit clear).
inline bool remove_active_collector_instructions(Presentation_header* header,
                                                 Auto_collector_instructions* instructions) {
    return header && instructions && header->remove_component(instructions);
}

// Deletes the saved preset of that name; false when the header has none.
inline bool remove_saved_collector_preset(Presentation_header* header, std::uint16_t kind,
                                          const Source_descriptor& descriptor, const vq_string& name) {
    return header && header->delete_preset<Auto_collector_instructions>(kind, descriptor, name);
}
