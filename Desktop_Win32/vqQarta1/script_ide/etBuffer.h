// The text of one editor: a doubly linked list of lines addressed by linear positions (every character
// and every line break counts one), with undo recording into the document's edit workspace.
#pragma once

#include "script_ide/text_part_pools.h"

#include <vector>

class Ascii_editor;
class SDocWorkspace;

// Short line texts come from a block pool; longer ones from the C heap. The capacity tells which.
inline constexpr int line_block_size = 100;

struct SEditTextChunk;

// One line. Flag bit 1 (value 2): the line ends with a line break.
struct SEditTextPart {
    SEditTextPart(const char* s, int n, int flags, int tag);
    SEditTextPart(char c, int count, int flags, int tag);
    ~SEditTextPart() { release_text(); }
    SEditTextPart(const SEditTextPart&) = delete;
    SEditTextPart& operator=(const SEditTextPart&) = delete;

    int size(bool with_break) const { return length + (with_break && (flags & 2) ? 1 : 0); }
    bool has_break() const { return (flags & 2) != 0; }
    int get_flags() const { return flags; }
    int get_tag() const { return tag; }

    // Room for `needed` bytes (NUL included), grown by a fifth beyond what is asked.
    void reserve(int needed);
    void insert_text(const char* s, int n, int offset);
    void insert_chars(char c, int n, int offset);
    void remove(int from, int to);
    void append(const SEditTextPart& other);
    void truncate(int n);
    void release_text();

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    char* text = nullptr;
    int capacity = 0;
    int tag = 0;
    SEditTextPart* previous = nullptr;
    SEditTextPart* next = nullptr;
    int flags = 3;
    int length = 0;
    SEditTextChunk* chunk = nullptr; // the run of lines this line is counted in
};

static_assert(line_block_size == asciiedit_line_memblock__MemoryCache::block_size);

// Consecutive lines counted together, so that a position or a line index is found by skipping whole
// runs instead of walking every line. The run keeps its lines and their sizes side by side in plain
// arrays, so that a lookup inside it reads contiguous memory instead of following the line list.
struct SEditTextChunk {
    std::vector<SEditTextPart*> parts;
    std::vector<int> sizes; // each line's size, its line break included
    int size = 0;
    int index = 0; // place in the buffer's chunk list
    int lines() const { return static_cast<int>(parts.size()); }
    SEditTextPart* first() const { return parts.front(); }
    int slot_of(const SEditTextPart* part) const;
};

class Edit_text_buffer {
public:
    explicit Edit_text_buffer(Ascii_editor* owner = nullptr);
    ~Edit_text_buffer();
    Edit_text_buffer(const Edit_text_buffer&) = delete;
    Edit_text_buffer& operator=(const Edit_text_buffer&) = delete;

    void clear();
    void set_owner(Ascii_editor* owner) { m_pOwner = owner; }
    Ascii_editor* get_owner() const { return m_pOwner; }
    bool is_recording() const { return m_bRecording; }
    void set_recording(bool on) { m_bRecording = on; }
    bool is_joining() const { return m_bJoining; }
    bool set_joining(bool on) {
        const bool old = m_bJoining;
        m_bJoining = on;
        return old;
    }

    int get_length(bool with_final_break) const;
    int get_line_count() const { return m_nCount; }
    bool is_empty() const { return m_nCount == 0; }
    SEditTextPart* get_first() const { return m_pFirst; }
    SEditTextPart* get_last() const { return m_pLast; }
    // The line holding `pos`, pos's offset in it and the line's index. Positions outside the text are
    // clamped to it first.
    SEditTextPart* find_part(int pos, int* offset, int* index) const;
    SEditTextPart* get_part(int index) const;
    // Position of the first character of a line.
    int line_start(const SEditTextPart* part) const;
    int line_index(const SEditTextPart* part) const;
    // A new C-heap string of the positions [from, to), each line break as '\n'. The caller frees it.
    char* get_range_text(int from, int to) const;

    // `len` characters without line breaks (flags without bit 1), or a new line after the line of
    // `pos` (flags with bit 1).
    void insert_text(const char* text, int len, int pos, int tag, unsigned flags);
    void insert_char(char c, int count, int pos, int tag);
    void delete_range(int from, int to);
    bool copy_to_clipboard(int from, int to) const;

    void record_undo_step(int kind, int pos, int len, const char* text, char c, bool join);
    void close_undo_step();
    void free_undo_queue();
    int undo();
    int redo();

    // Checks the list, the counts and the chunk index; false on any inconsistency.
    bool check_invariants() const;

private:
    SDocWorkspace* workspace() const;
    void make_first_line();
    void start_with(SEditTextPart* part);
    void release_all();
    void link_after(SEditTextPart* after, SEditTextPart* part);
    void unlink(SEditTextPart* part); // and release
    void resized(SEditTextPart* part, int delta);
    void sync(const SEditTextChunk* chunk);
    void rebuild_index() const;
    static void fen_add(std::vector<int>& fen, int i, int delta);
    static int fen_prefix(const std::vector<int>& fen, int count);
    static int fen_find(const std::vector<int>& fen, int value, int* before);
    void join_followers(SEditTextPart* part);
    void split_chunk(SEditTextChunk* chunk);
    void renumber_chunks(int from);
    int replay_line(int pos) const;

    SEditTextPart* m_pFirst = nullptr;
    SEditTextPart* m_pLast = nullptr;
    int m_nCount = 0;
    bool m_bRecording = true;
    Ascii_editor* m_pOwner = nullptr;
    bool m_bJoining = false;
    int m_nLength = 0;
    std::vector<SEditTextChunk*> m_chunks;
    // The chunks' sizes and line counts side by side, so that a lookup scans plain memory.
    std::vector<int> m_sizes;
    std::vector<int> m_lines;
    mutable std::vector<int> m_fenSize;
    mutable std::vector<int> m_fenLines;
    mutable bool m_bIndexDirty = true;
};
