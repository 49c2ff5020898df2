#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// A stack-like arena of T in chunks: the script machine pushes records while it compiles and rolls
// the arena back to a saved mark afterwards. Chunks stay for reuse until the arena goes away.
template <class T, std::size_t ChunkElements = 64> class Qarta_stacked_memory {
    struct Chunk {
        T* top; // behind the last element
        Chunk* next;
        alignas(T) unsigned char storage[sizeof(T) * ChunkElements];
        T* first() noexcept { return reinterpret_cast<T*>(storage); }
        T* end() noexcept { return first() + ChunkElements; }
    };

public:
    struct Mark {
        Qarta_stacked_memory* arena;
        Chunk* chunk;
        T* top;
        T* end;
    };

    Qarta_stacked_memory() = default;
    Qarta_stacked_memory(const Qarta_stacked_memory&) = delete;
    Qarta_stacked_memory& operator=(const Qarta_stacked_memory&) = delete;
    ~Qarta_stacked_memory() {
        for (Chunk* c = m_pFirst; c;) {
            destroy(c->first(), c->top);
            Chunk* next = c->next;
            delete c;
            c = next;
        }
    }

    template <class... Args> T* push(Args&&... args) {
        if (!m_pCurrent || m_pCurrent->top == m_pCurrent->end()) {
            Chunk* next = m_pCurrent ? m_pCurrent->next : m_pFirst;
            if (!next) {
                next = new Chunk;
                next->top = next->first();
                next->next = nullptr;
                (m_pCurrent ? m_pCurrent->next : m_pFirst) = next;
            }
            m_pCurrent = next;
        }
        T* slot = m_pCurrent->top;
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        ++m_pCurrent->top;
        return slot;
    }

    Mark mark() noexcept {
        return Mark{this, m_pCurrent, m_pCurrent ? m_pCurrent->top : nullptr,
                    m_pCurrent ? m_pCurrent->end() : nullptr};
    }

    // Destroys every element pushed after the mark.
    void rollback_to_mark(const Mark& m) { rollback(m, true); }
    // The same for elements that need no destructor.
    void rollback_to_mark_plain(const Mark& m) { rollback(m, false); }

    std::size_t size() const noexcept {
        std::size_t n = 0;
        for (Chunk* c = m_pFirst; c; c = c->next)
            n += static_cast<std::size_t>(c->top - c->first());
        return n;
    }

private:
    static void destroy(T* from, T* to) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            while (to != from)
                (--to)->~T();
    }
    void rollback(const Mark& m, bool run_destructors) {
        if (m.arena != this)
            return;
        Chunk* following = m.chunk ? m.chunk->next : m_pFirst;
        if (m.chunk) {
            if (run_destructors)
                destroy(m.top, m.chunk->top);
            m.chunk->top = m.top;
        }
        for (Chunk* c = following; c; c = c->next) {
            if (run_destructors)
                destroy(c->first(), c->top);
            c->top = c->first();
        }
        m_pCurrent = m.chunk;
    }

    Chunk* m_pFirst = nullptr;
    Chunk* m_pCurrent = nullptr;
};
