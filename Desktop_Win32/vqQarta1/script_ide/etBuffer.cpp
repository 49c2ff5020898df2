#include "script_ide/etBuffer.h"

#include "mfc/afx_app.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/edit_workspace.h"
#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Lines per chunk before it is split in two.
constexpr int chunk_limit = 64;

// A line being built (new_line) makes the line-block pool anew when it has gone; a text growing later
// does not.
char* alloc_text(int& capacity, bool new_line) {
    if (capacity <= line_block_size) {
        asciiedit_line_memblock__MemoryCache* pool =
            new_line ? asciiedit_line_memblock__MemoryCache::GetForNewLine()
                     : asciiedit_line_memblock__MemoryCache::Get();
        if (void* block = pool != nullptr ? pool->GetNew() : nullptr) {
            capacity = std::max(capacity, 1);
            return static_cast<char*>(block);
        }
        // No pool (gone at exit): a heap block, sized so that it is freed to the heap again.
        capacity = line_block_size + 1;
    }
    auto* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void free_text(char* text, int capacity) {
    if (!text)
        return;
    if (capacity <= line_block_size) {
        if (asciiedit_line_memblock__MemoryCache* pool = asciiedit_line_memblock__MemoryCache::instance())
            pool->Free(text);
    } else {
        std::free(text);
    }
}

} // namespace

// --- SEditTextPart

void* SEditTextPart::operator new(std::size_t size) {
    if (size <= sizeof(SEditTextPart))
        if (SEditTextPart__MemoryCache* pool = SEditTextPart__MemoryCache::Get())
            if (void* p = pool->GetNew())
                return p;
    throw std::bad_alloc();
}

void SEditTextPart::operator delete(void* p) {
    // After the pool has gone at exit the record went with its block: nothing to give back.
    if (SEditTextPart__MemoryCache* pool = SEditTextPart__MemoryCache::instance())
        pool->Free(p);
}

SEditTextPart::SEditTextPart(const char* s, int n, int f, int t) : tag(t), flags(f) {
    n = std::max(n, 0);
    capacity = std::max(2 * n + 1, 3);
    text = alloc_text(capacity, true);
    if (s)
        std::memcpy(text, s, static_cast<std::size_t>(n));
    else
        std::memset(text, ' ', static_cast<std::size_t>(n));
    text[n] = 0;
    length = n;
}

SEditTextPart::SEditTextPart(char c, int count, int f, int t) : tag(t), flags(f) {
    count = std::max(count, 0);
    capacity = std::max(2 * count + 1, 3);
    text = alloc_text(capacity, true);
    length = (c == '\n' || c == '\r') ? 0 : count;
    std::memset(text, c, static_cast<std::size_t>(length));
    text[length] = 0;
}

void SEditTextPart::reserve(int needed) {
    if (needed <= capacity)
        return;
    int cap = static_cast<int>(static_cast<float>(needed) * 1.2f);
    cap = std::max(cap, needed);
    if (capacity <= line_block_size && cap <= line_block_size) {
        // A pool block is always a whole block: the text already has the room.
        capacity = cap;
        return;
    }
    char* p = alloc_text(cap, false);
    std::memcpy(p, text, static_cast<std::size_t>(length) + 1);
    free_text(text, capacity);
    text = p;
    capacity = cap;
}

void SEditTextPart::insert_text(const char* s, int n, int offset) {
    if (n <= 0)
        return;
    offset = std::clamp(offset, 0, length);
    reserve(length + n + 1);
    std::memmove(text + offset + n, text + offset, static_cast<std::size_t>(length - offset) + 1);
    std::memcpy(text + offset, s, static_cast<std::size_t>(n));
    length += n;
}

void SEditTextPart::insert_chars(char c, int n, int offset) {
    if (n <= 0)
        return;
    offset = std::clamp(offset, 0, length);
    reserve(length + n + 1);
    std::memmove(text + offset + n, text + offset, static_cast<std::size_t>(length - offset) + 1);
    std::memset(text + offset, c, static_cast<std::size_t>(n));
    length += n;
}

void SEditTextPart::remove(int from, int to) {
    if (from == length && has_break()) {
        flags &= ~2;
        return;
    }
    if (to == -1 || to == from)
        to = from + 1;
    if (to == length + 1 && has_break()) {
        --to;
        flags &= ~2;
    }
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (length > 0 && from != to) {
        std::memmove(text + from, text + to, static_cast<std::size_t>(length - to) + 1);
        length -= to - from;
    }
}

void SEditTextPart::append(const SEditTextPart& other) {
    reserve(length + other.length + 1 + (has_break() ? 1 : 0) + (other.has_break() ? 1 : 0));
    std::memcpy(text + length, other.text, static_cast<std::size_t>(other.length) + 1);
    length += other.length;
    flags = other.flags;
}

void SEditTextPart::truncate(int n) {
    n = std::clamp(n, 0, length);
    text[n] = 0;
    length = n;
}

void SEditTextPart::release_text() {
    free_text(text, capacity);
    text = nullptr;
    capacity = 0;
    length = 0;
}

// --- Edit_text_buffer: structure

Edit_text_buffer::Edit_text_buffer(Ascii_editor* owner) : m_pOwner(owner) {
    make_first_line();
}

Edit_text_buffer::~Edit_text_buffer() {
    release_all();
}

void Edit_text_buffer::release_all() {
    for (SEditTextPart* p = m_pFirst; p;) {
        SEditTextPart* n = p->next;
        delete p;
        p = n;
    }
    for (SEditTextChunk* c : m_chunks)
        delete c;
    m_chunks.clear();
    m_sizes.clear();
    m_lines.clear();
    m_bIndexDirty = true;
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
    m_nLength = 0;
}

int SEditTextChunk::slot_of(const SEditTextPart* part) const {
    const auto it = std::find(parts.begin(), parts.end(), part);
    return static_cast<int>(it - parts.begin());
}

// The only line of a buffer that had none.
void Edit_text_buffer::start_with(SEditTextPart* part) {
    auto* chunk = new SEditTextChunk;
    chunk->parts.reserve(chunk_limit + 1);
    chunk->sizes.reserve(chunk_limit + 1);
    chunk->parts.push_back(part);
    chunk->sizes.push_back(part->size(true));
    chunk->size = part->size(true);
    part->chunk = chunk;
    m_chunks.assign(1, chunk);
    m_sizes.assign(1, chunk->size);
    m_lines.assign(1, 1);
    m_bIndexDirty = true;
    m_pFirst = m_pLast = part;
    m_nCount = 1;
    m_nLength = part->size(true);
}

void Edit_text_buffer::make_first_line() {
    start_with(new SEditTextPart("", 0, 3, 0));
}

void Edit_text_buffer::clear() {
    release_all();
    make_first_line();
}

void Edit_text_buffer::renumber_chunks(int from) {
    for (int i = std::max(from, 0); i < static_cast<int>(m_chunks.size()); ++i)
        m_chunks[static_cast<std::size_t>(i)]->index = i;
}

void Edit_text_buffer::split_chunk(SEditTextChunk* chunk) {
    const auto keep = static_cast<std::ptrdiff_t>(chunk->lines() / 2);
    auto* fresh = new SEditTextChunk;
    fresh->parts.reserve(chunk_limit + 1);
    fresh->sizes.reserve(chunk_limit + 1);
    fresh->parts.assign(chunk->parts.begin() + keep, chunk->parts.end());
    fresh->sizes.assign(chunk->sizes.begin() + keep, chunk->sizes.end());
    chunk->parts.resize(static_cast<std::size_t>(keep));
    chunk->sizes.resize(static_cast<std::size_t>(keep));
    for (std::size_t i = 0; i < fresh->parts.size(); ++i) {
        fresh->parts[i]->chunk = fresh;
        fresh->size += fresh->sizes[i];
    }
    chunk->size -= fresh->size;
    m_chunks.insert(m_chunks.begin() + chunk->index + 1, fresh);
    m_sizes.insert(m_sizes.begin() + chunk->index + 1, fresh->size);
    m_lines.insert(m_lines.begin() + chunk->index + 1, fresh->lines());
    m_bIndexDirty = true;
    sync(chunk);
    renumber_chunks(chunk->index + 1);
}

void Edit_text_buffer::link_after(SEditTextPart* after, SEditTextPart* part) {
    part->previous = after;
    part->next = after->next;
    if (after->next)
        after->next->previous = part;
    else
        m_pLast = part;
    after->next = part;
    SEditTextChunk* chunk = after->chunk;
    part->chunk = chunk;
    const auto at = static_cast<std::ptrdiff_t>(chunk->slot_of(after)) + 1;
    const int size = part->size(true);
    chunk->parts.insert(chunk->parts.begin() + at, part);
    chunk->sizes.insert(chunk->sizes.begin() + at, size);
    chunk->size += size;
    sync(chunk);
    ++m_nCount;
    m_nLength += size;
    if (chunk->lines() > chunk_limit)
        split_chunk(chunk);
}

void Edit_text_buffer::unlink(SEditTextPart* part) {
    SEditTextChunk* chunk = part->chunk;
    const auto at = static_cast<std::ptrdiff_t>(chunk->slot_of(part));
    const int size = chunk->sizes[static_cast<std::size_t>(at)];
    chunk->parts.erase(chunk->parts.begin() + at);
    chunk->sizes.erase(chunk->sizes.begin() + at);
    chunk->size -= size;
    sync(chunk);
    if (chunk->parts.empty()) {
        const int i = chunk->index;
        m_chunks.erase(m_chunks.begin() + i);
        m_sizes.erase(m_sizes.begin() + i);
        m_lines.erase(m_lines.begin() + i);
        m_bIndexDirty = true;
        delete chunk;
        renumber_chunks(i);
    }
    if (part->previous)
        part->previous->next = part->next;
    else
        m_pFirst = part->next;
    if (part->next)
        part->next->previous = part->previous;
    else
        m_pLast = part->previous;
    --m_nCount;
    m_nLength -= size;
    delete part;
}

void Edit_text_buffer::sync(const SEditTextChunk* chunk) {
    const auto i = static_cast<std::size_t>(chunk->index);
    const int ds = chunk->size - m_sizes[i], dl = chunk->lines() - m_lines[i];
    m_sizes[i] = chunk->size;
    m_lines[i] = chunk->lines();
    if (!m_bIndexDirty) {
        fen_add(m_fenSize, chunk->index, ds);
        fen_add(m_fenLines, chunk->index, dl);
    }
}

// Prefix sums over the chunks (Fenwick trees), rebuilt after chunks come or go.
void Edit_text_buffer::fen_add(std::vector<int>& fen, int i, int delta) {
    if (delta == 0)
        return;
    const int n = static_cast<int>(fen.size()) - 1;
    for (++i; i <= n; i += i & -i)
        fen[static_cast<std::size_t>(i)] += delta;
}

int Edit_text_buffer::fen_prefix(const std::vector<int>& fen, int count) {
    int sum = 0;
    for (int i = count; i > 0; i -= i & -i)
        sum += fen[static_cast<std::size_t>(i)];
    return sum;
}

// The chunk where the running sum first passes `value`, and the sum before it.
int Edit_text_buffer::fen_find(const std::vector<int>& fen, int value, int* before) {
    const int n = static_cast<int>(fen.size()) - 1;
    int idx = 0, sum = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2)
        if (idx + step <= n && sum + fen[static_cast<std::size_t>(idx + step)] <= value) {
            idx += step;
            sum += fen[static_cast<std::size_t>(idx)];
        }
    *before = sum;
    return idx; // 0-based chunk index; n when value is past the total
}

void Edit_text_buffer::rebuild_index() const {
    const std::size_t n = m_sizes.size();
    m_fenSize.assign(n + 1, 0);
    m_fenLines.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        m_fenSize[i] += m_sizes[i - 1];
        m_fenLines[i] += m_lines[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            m_fenSize[parent] += m_fenSize[i];
            m_fenLines[parent] += m_fenLines[i];
        }
    }
    m_bIndexDirty = false;
}

void Edit_text_buffer::resized(SEditTextPart* part, int delta) {
    part->chunk->sizes[static_cast<std::size_t>(part->chunk->slot_of(part))] += delta;
    part->chunk->size += delta;
    m_sizes[static_cast<std::size_t>(part->chunk->index)] += delta;
    if (!m_bIndexDirty)
        fen_add(m_fenSize, part->chunk->index, delta);
    m_nLength += delta;
}

// --- queries

int Edit_text_buffer::get_length(bool with_final_break) const {
    if (!with_final_break && m_pLast && m_pLast->has_break())
        return m_nLength - 1;
    return m_nLength;
}

SEditTextPart* Edit_text_buffer::find_part(int pos, int* offset, int* index) const {
    int dummy_offset = 0, dummy_index = 0;
    offset = offset ? offset : &dummy_offset;
    index = index ? index : &dummy_index;
    *offset = 0;
    *index = 0;
    if (!m_pFirst)
        return nullptr;
    pos = std::clamp(pos, 0, std::max(m_nLength - 1, 0));
    if (m_bIndexDirty)
        rebuild_index();
    int start = 0;
    int ci = fen_find(m_fenSize, pos, &start);
    if (ci >= static_cast<int>(m_chunks.size()))
        ci = -1;
    const int lines = ci >= 0 ? fen_prefix(m_fenLines, ci) : 0;
    if (ci >= 0) {
        const SEditTextChunk* c = m_chunks[static_cast<std::size_t>(ci)];
        for (int i = 0; i < c->lines(); ++i) {
            const int sz = c->sizes[static_cast<std::size_t>(i)];
            if (start + sz > pos) {
                *offset = pos - start;
                *index = lines + i;
                return c->parts[static_cast<std::size_t>(i)];
            }
            start += sz;
        }
    }
    // Only a last line of no size can be left: pos is its start.
    *offset = std::clamp(pos - (m_nLength - m_pLast->size(true)), 0, m_pLast->length);
    *index = m_nCount - 1;
    return m_pLast;
}

SEditTextPart* Edit_text_buffer::get_part(int index) const {
    if (!m_pFirst)
        return nullptr;
    if (index <= 0)
        return m_pFirst;
    if (index >= m_nCount - 1)
        return m_pLast;
    if (m_bIndexDirty)
        rebuild_index();
    int lines = 0;
    const int ci = fen_find(m_fenLines, index, &lines);
    if (ci < static_cast<int>(m_chunks.size()))
        return m_chunks[static_cast<std::size_t>(ci)]->parts[static_cast<std::size_t>(index - lines)];
    return m_pLast;
}

int Edit_text_buffer::line_start(const SEditTextPart* part) const {
    if (!part)
        return 0;
    if (m_bIndexDirty)
        rebuild_index();
    const SEditTextChunk* c = part->chunk;
    int start = fen_prefix(m_fenSize, c->index);
    for (int i = 0, n = c->slot_of(part); i < n; ++i)
        start += c->sizes[static_cast<std::size_t>(i)];
    return start;
}

int Edit_text_buffer::line_index(const SEditTextPart* part) const {
    if (!part)
        return -1;
    if (m_bIndexDirty)
        rebuild_index();
    return fen_prefix(m_fenLines, part->chunk->index) + part->chunk->slot_of(part);
}

char* Edit_text_buffer::get_range_text(int from, int to) const {
    from = std::clamp(from, 0, m_nLength);
    to = std::clamp(to, from, m_nLength);
    auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(to - from) + 2));
    if (!out)
        throw std::bad_alloc();
    int o = 0, k = 0;
    SEditTextPart* p = from < m_nLength ? find_part(from, &o, nullptr) : nullptr;
    for (int n = to - from; n > 0 && p;) {
        if (o < p->length) {
            const int take = std::min(n, p->length - o);
            std::memcpy(out + k, p->text + o, static_cast<std::size_t>(take));
            k += take;
            n -= take;
            o += take;
            continue;
        }
        if (p->has_break()) {
            out[k++] = '\n';
            --n;
        }
        p = p->next;
        o = 0;
    }
    out[k] = 0;
    return out;
}

bool Edit_text_buffer::check_invariants() const {
    int count = 0, length = 0;
    const SEditTextPart* prev = nullptr;
    for (const SEditTextPart* p = m_pFirst; p; prev = p, p = p->next) {
        if (p->previous != prev || !p->chunk || p->length < 0 || p->length >= p->capacity ||
            static_cast<int>(std::strlen(p->text)) != p->length)
            return false;
        if (p->next && !p->has_break())
            return false;
        ++count;
        length += p->size(true);
    }
    if (prev != m_pLast || count != m_nCount || length != m_nLength)
        return false;
    // Chunks: in order, each counting exactly its run of lines.
    const SEditTextPart* p = m_pFirst;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        const SEditTextChunk* c = m_chunks[i];
        if (c->index != static_cast<int>(i) || c->parts.empty() || c->parts.size() != c->sizes.size())
            return false;
        int size = 0;
        for (int k = 0; k < c->lines(); ++k, p = p->next) {
            const auto kk = static_cast<std::size_t>(k);
            if (!p || p->chunk != c || c->parts[kk] != p || c->sizes[kk] != p->size(true))
                return false;
            size += p->size(true);
        }
        if (size != c->size || m_sizes[i] != c->size || m_lines[i] != c->lines())
            return false;
    }
    return p == nullptr;
}

// --- editing

void Edit_text_buffer::insert_text(const char* text, int len, int pos, int tag, unsigned flags) {
    if (!text || len < 0)
        return;
    if (!m_pFirst) {
        start_with(new SEditTextPart(text, len, static_cast<int>(flags), tag));
        pos = 0;
    } else {
        pos = std::clamp(pos, 0, std::max(m_nLength - 1, 0));
        int o = 0;
        SEditTextPart* line = find_part(pos, &o, nullptr);
        if (!(flags & 2)) {
            if (len == 0)
                return;
            line->insert_text(text, len, o);
            resized(line, len);
        } else {
            link_after(line, new SEditTextPart(text, len, static_cast<int>(flags), 0));
        }
    }
    if (m_bRecording && workspace()) {
        const std::string copy(text, static_cast<std::size_t>(len));
        record_undo_step(4, pos, len, copy.c_str(), 0, true);
    }
}

void Edit_text_buffer::insert_char(char c, int count, int pos, int tag) {
    if (count <= 0)
        return;
    const bool brk = c == '\n' || c == '\r';
    if (!m_pFirst) {
        start_with(new SEditTextPart(c, count, 3, tag));
        record_undo_step(1, 0, count, nullptr, c, true);
        return;
    }
    pos = std::clamp(pos, 0, m_nLength);
    if (brk) {
        for (int k = 0; k < count; ++k, ++pos) {
            if (pos < m_nLength) {
                int o = 0;
                SEditTextPart* line = find_part(pos, &o, nullptr);
                const int old = line->size(true);
                auto* tail = new SEditTextPart(line->text + o, line->length - o, line->flags | 1, tag);
                line->truncate(o);
                line->flags |= 2;
                resized(line, line->size(true) - old);
                link_after(line, tail);
                record_undo_step(2, pos, 1, nullptr, c, false);
            } else {
                const int at = m_nLength;
                if (!m_pLast->has_break()) {
                    m_pLast->flags |= 2;
                    resized(m_pLast, 1);
                } else {
                    link_after(m_pLast, new SEditTextPart("", 0, 3, tag));
                }
                record_undo_step(2, at, 1, nullptr, c, false);
            }
        }
        return;
    }
    if (pos < m_nLength) {
        int o = 0;
        SEditTextPart* line = find_part(pos, &o, nullptr);
        line->insert_chars(c, count, o);
        resized(line, count);
        record_undo_step(1, pos, count, nullptr, c, true);
        return;
    }
    // After the final line break: a last line without one.
    const int at = m_nLength;
    if (!m_pLast->has_break()) {
        m_pLast->insert_chars(c, count, m_pLast->length);
        resized(m_pLast, count);
    } else {
        link_after(m_pLast, new SEditTextPart(c, count, 1, tag));
    }
    record_undo_step(1, at, count, nullptr, c, true);
}

void Edit_text_buffer::join_followers(SEditTextPart* part) {
    while (part->next && !part->has_break() && part->tag == part->next->tag) {
        SEditTextPart* n = part->next;
        const int old = part->size(true);
        part->append(*n);
        resized(part, part->size(true) - old);
        unlink(n);
    }
    // A last line of no size after a line break holds nothing; the break before it is the final one.
    if (m_nCount > 1 && m_pLast->size(true) == 0)
        unlink(m_pLast);
}

void Edit_text_buffer::delete_range(int from, int to) {
    if (to == -1)
        to = from;
    if (to < from)
        std::swap(from, to);
    if (from < 0 || to > m_nLength - 1 || !m_pFirst)
        return;
    const int end = to == from ? from + 1 : to; // exclusive
    if (m_bRecording) {
        if (end == from + 1 && to == from) {
            int o = 0;
            SEditTextPart* p = find_part(from, &o, nullptr);
            const char ch = o < p->length ? p->text[o] : '\n';
            record_undo_step(6, from, 1, nullptr, ch, false);
        } else {
            char* text = get_range_text(from, end);
            record_undo_step(5, from, end - from, text, 0, false);
            std::free(text);
        }
    }
    int o1 = 0, o2 = 0;
    SEditTextPart* p1 = find_part(from, &o1, nullptr);
    SEditTextPart* p2 = find_part(end - 1, &o2, nullptr); // the last deleted position
    if (p1 == p2) {
        const int old = p1->size(true);
        const bool takes_break = o2 >= p1->length;
        p1->remove(o1, std::min(o2 + 1, p1->length));
        if (takes_break)
            p1->flags &= ~2;
        resized(p1, p1->size(true) - old);
        join_followers(p1);
        return;
    }
    while (p1->next != p2)
        unlink(p1->next);
    const int old = p1->size(true);
    p1->truncate(o1);
    if (o2 < p2->length) {
        p1->insert_text(p2->text + o2 + 1, p2->length - o2 - 1, p1->length);
        p1->flags = p2->flags;
    } else {
        p1->flags = p2->flags & ~2;
    }
    resized(p1, p1->size(true) - old);
    unlink(p2);
    join_followers(p1);
}

namespace {
bool clipboard_failed(const char* message, bool close) {
    AfxMessageBox(message, MB_ICONHAND);
    if (close)
        CloseClipboard();
    return false;
}
} // namespace

bool Edit_text_buffer::copy_to_clipboard(int from, int to) const {
    if (from == to)
        return false;
    const int a = std::min(from, to), b = std::max(from, to);
    int o = 0;
    SEditTextPart* part = find_part(a, &o, nullptr);
    if (!part || !find_part(b, nullptr, nullptr))
        return false;
    // Each line break goes out as CR LF: one byte more per break in the range.
    int breaks = 0;
    for (int at = a - o; part && part->has_break() && at + part->length < b; part = part->next) {
        ++breaks;
        at += part->size(true);
    }
    if (!OpenClipboard(nullptr))
        return clipboard_failed("Cannot open clipboard!", false);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                              static_cast<SIZE_T>(breaks) + static_cast<SIZE_T>(b - a) + 1);
    if (!mem)
        return clipboard_failed("Cannot alloc global memory!", true);
    if (auto* out = static_cast<char*>(GlobalLock(mem))) {
        part = find_part(a, &o, nullptr);
        for (int n = b - a; n > 0 && part; --n) {
            if (o < part->length) {
                *out++ = part->text[o++];
                continue;
            }
            if (!part->has_break())
                break;
            *out++ = '\r';
            *out++ = '\n';
            part = part->next;
            o = 0;
        }
        *out = 0;
        GlobalUnlock(mem);
    }
    if (!EmptyClipboard()) {
        GlobalFree(mem);
        return clipboard_failed("Cannot empty the clipboard!", true);
    }
    if (!SetClipboardData(CF_TEXT, mem)) {
        GlobalFree(mem);
        return clipboard_failed("Cannot set clipboard data!", true);
    }
    if (!CloseClipboard())
        return clipboard_failed("Cannot close clipboard!", false);
    return true;
}

// --- undo

SDocWorkspace* Edit_text_buffer::workspace() const {
    return m_pOwner ? m_pOwner->ensure_doc_workspace() : nullptr;
}

void Edit_text_buffer::record_undo_step(int kind, int pos, int len, const char* text, char c, bool join) {
    if (!m_bRecording)
        return;
    if (kind == 1 && (c == '\n' || c == '\r')) {
        kind = 2;
        join = false;
    } else if (kind == 1 && c == '\t') {
        kind = 3;
        join = false;
    }
    SDocWorkspace* w = workspace();
    if (!w)
        return;
    int caret = pos;
    if (m_pOwner) {
        const Edit_caret& ec = m_pOwner->get_caret();
        caret = ec.position;
        if (ec.anchor != -1 && ec.anchor != ec.position)
            caret = std::max(caret, ec.anchor);
    }
    SUndoQueueElem* e = w->current;
    const bool joinable = e && e->is_open() && (e->kind == 1 || e->kind == 4) && kind >= 1 && kind <= 4 &&
                          e->pos + (e->kind == 4 ? e->text_length : 1) == pos;
    const bool grouped = join || m_bJoining;
    if (grouped && joinable) {
        w->PrepareJoinUndoStep();
        const int add = kind == 4 ? len : 1;
        const char* src = kind == 4 ? text : &c;
        if (kind == 4 && !text)
            return;
        if (e->kind == 1) {
            const int cap = kind == 4 ? len + 2 : 3;
            char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(cap)));
            if (!block)
                throw std::bad_alloc();
            block[0] = e->c;
            std::memcpy(block + 1, src, static_cast<std::size_t>(add));
            block[add + 1] = 0;
            std::free(e->text);
            e->text = block;
            e->text_capacity = cap;
            e->text_length = add + 1;
            e->kind = 4;
        } else {
            if (e->text_capacity < e->text_length + add + 1) {
                const int cap = 2 * (e->text_length + add + 1);
                char* block = static_cast<char*>(std::realloc(e->text, static_cast<std::size_t>(cap)));
                if (!block)
                    throw std::bad_alloc();
                e->text = block;
                e->text_capacity = cap;
            }
            std::memcpy(e->text + e->text_length, src, static_cast<std::size_t>(add));
            e->text_length += add;
            e->text[e->text_length] = 0;
        }
        return;
    }
    if (!joinable && !m_bJoining && e)
        e->SetStepNo(e->step_no, e->step_no + 1);
    int number = e ? e->closing_no : 0;
    if (!grouped)
        ++number;
    w->AddUndoStep(kind, pos, caret, len, text, c, number);
}

void Edit_text_buffer::close_undo_step() {
    SDocWorkspace* w = workspace();
    if (w && w->current)
        w->current->SetStepNo(w->current->step_no, w->current->step_no + 1);
}

void Edit_text_buffer::free_undo_queue() {
    if (SDocWorkspace* w = workspace())
        w->FreeUndoQueue();
}

int Edit_text_buffer::replay_line(int pos) const {
    int o = 0, index = 0;
    find_part(pos, &o, &index);
    return index;
}

int Edit_text_buffer::undo() {
    if (!m_bRecording)
        return -1;
    SDocWorkspace* w = workspace();
    if (!w || !w->current)
        return -1;
    m_bRecording = false;
    int result = -1;
    const int group = w->current->step_no;
    for (SUndoQueueElem* e = w->current; e && e->step_no == group; e = w->current) {
        switch (e->kind) {
        case 1:
        case 2:
        case 3: {
            // The lines are taken before the deletion, so that a removed line break moves the
            // wrapped lines below it up.
            const int first = replay_line(e->pos), last = replay_line(e->pos + 1);
            delete_range(e->pos, e->pos);
            if (m_pOwner)
                m_pOwner->wrap_lines(1, first, last);
            break;
        }
        case 4:
            if (e->text_length > 0) {
                delete_range(e->pos, e->pos + e->text_length);
                if (m_pOwner)
                    m_pOwner->rebuild_wrap_map();
            }
            break;
        case 5:
            if (e->text_length > 0 && e->text) {
                for (int i = 0; i < e->text_length; ++i)
                    insert_char(e->text[i], 1, e->pos + i, 0);
                if (m_pOwner)
                    m_pOwner->wrap_lines(2, replay_line(e->pos), replay_line(e->pos + e->text_length));
            }
            break;
        case 6:
            insert_char(e->c, 1, e->pos, 0);
            if (m_pOwner)
                m_pOwner->wrap_lines(2, replay_line(e->pos), replay_line(e->pos + 1));
            break;
        default:
            break;
        }
        result = e->caret;
        w->current = e->prev;
    }
    m_bRecording = true;
    return result;
}

int Edit_text_buffer::redo() {
    if (!m_bRecording)
        return -1;
    SDocWorkspace* w = workspace();
    if (!w)
        return -1;
    SUndoQueueElem* e = w->current ? w->current->next : w->first;
    if (!e)
        return -1;
    m_bRecording = false;
    int caret = -1;
    const int group = e->step_no;
    for (; e && e->step_no == group; e = e->next) {
        int inserted = -1; // positions inserted by this step, for the rewrap
        switch (e->kind) {
        case 1:
        case 2:
        case 3:
            insert_char(e->c, 1, e->pos, 0);
            caret = e->pos + 1;
            inserted = 1;
            break;
        case 4:
            for (int i = 0; i < e->text_length && e->text; ++i)
                insert_char(e->text[i], 1, e->pos + i, 0);
            caret = e->pos + e->text_length;
            inserted = e->text_length;
            break;
        case 5:
            if (e->text_length > 0)
                delete_range(e->pos, e->pos + e->text_length);
            caret = e->pos;
            if (m_pOwner)
                m_pOwner->rebuild_wrap_map();
            break;
        case 6:
            delete_range(e->pos, e->pos);
            caret = e->pos;
            if (m_pOwner)
                m_pOwner->rebuild_wrap_map();
            break;
        default:
            break;
        }
        if (inserted >= 0 && m_pOwner)
            m_pOwner->wrap_lines(2, replay_line(e->pos), replay_line(e->pos + inserted));
        w->current = e;
    }
    m_bRecording = true;
    return caret;
}
