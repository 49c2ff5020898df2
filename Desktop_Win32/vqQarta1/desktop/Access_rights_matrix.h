// Per user group, the access-right functions that apply to it. A group's entries live in one block of
// the script machine's thread heap: a 32-bit count followed by the 16-byte entries, with room growing
// in steps of eight entries. The entries are copied whole; their words mean what the platform says.
#pragma once

#include <cstddef>
#include <cstdint>

struct Qarta_access_right_function {
    std::uint32_t words[4] = {};
};
static_assert(sizeof(Qarta_access_right_function) == 16);

// The head of a group's block; the block's address is the header's.
class Qarta_access_right_functions_header {
public:
    static constexpr std::size_t count_size = 4;
    static constexpr std::size_t entry_size = sizeof(Qarta_access_right_function);
    static constexpr std::uint32_t growth_entries = 8;
    static constexpr std::size_t growth_size = growth_entries * entry_size; // 128
    static constexpr std::size_t initial_size = count_size + growth_size;   // 132

    Qarta_access_right_functions_header() = default;
    Qarta_access_right_functions_header(const Qarta_access_right_functions_header&) = delete;
    Qarta_access_right_functions_header& operator=(const Qarta_access_right_functions_header&) = delete;

    std::uint32_t count() const noexcept { return m_count; }

    std::byte* get_begin_of_functions_mem() noexcept { return base() + count_size; }
    Qarta_access_right_function* get_first_function() noexcept { return get_function(0); }
    // No bounds check: the address of entry i of the block.
    Qarta_access_right_function* get_function(std::uint32_t i) noexcept;
    std::byte* get_end_of_logical_mem() noexcept { return base() + get_logical_mem_size(); }
    std::size_t get_logical_mem_size() const noexcept { return count_size + entry_size * m_count; }
    std::byte* get_end_of_mem() noexcept { return base() + capacity_end(); }
    // Bytes of the block, from its start to the end of its room.
    std::size_t capacity_end() const noexcept;
    bool is_need_to_realloc() const noexcept { return m_count % growth_entries == 0; }
    std::size_t get_new_buff_size() const noexcept { return capacity_end() + growth_size; }
    // The caller has made room for one more entry.
    void add_access_right_function(const Qarta_access_right_function& entry);

private:
    std::byte* base() noexcept { return reinterpret_cast<std::byte*>(this); }

    std::uint32_t m_count = 0;
};
static_assert(sizeof(Qarta_access_right_functions_header) == 4);

class Qarta_access_rights_function_matrix {
public:
    explicit Qarta_access_rights_function_matrix(int groups);
    ~Qarta_access_rights_function_matrix();
    Qarta_access_rights_function_matrix(const Qarta_access_rights_function_matrix&) = delete;
    Qarta_access_rights_function_matrix& operator=(const Qarta_access_rights_function_matrix&) = delete;

    int get_user_groups_count() const noexcept { return m_count; }
    // A group outside the matrix has no entries; an index outside the group's has no entry.
    std::uint32_t get_access_functions_count_for_user_group(int group) const noexcept;
    const Qarta_access_right_function* get_access_function(int group, int index) const noexcept;
    Qarta_access_right_functions_header* get_user_group_memory(int group) const noexcept;

    // Adds an entry to a group; false for a group outside the matrix.
    bool add_access_right_function(int group, const Qarta_access_right_function& entry);
    // Drops every group and makes room for a new number of them.
    void set_user_groups_count(int groups, bool free_blocks = true);
    void free_user_groups(bool free_blocks = true);
    // Puts a block in place of a group's (freeing the old one when asked); a block from the thread heap.
    void set_user_group_memory(int group, Qarta_access_right_functions_header* block, bool free_old);

private:
    static Qarta_access_right_functions_header* create_initial_functions_buff();
    void realloc_functions_buff(int group);
    bool is_group(int group) const noexcept { return m_array && group >= 0 && group < m_count; }

    Qarta_access_right_functions_header** m_array = nullptr;
    int m_count = 0;
};

// A walk over one group's entries.
class Qarta_access_functions_iterator {
public:
    Qarta_access_functions_iterator(const Qarta_access_rights_function_matrix* matrix, int group);
    explicit Qarta_access_functions_iterator(Qarta_access_right_functions_header* block) : m_block(block) {}

    void reset() noexcept;
    // Steps onto the next entry; false past the last (at once without a block).
    bool next() noexcept;
    const Qarta_access_right_function* get_current_function() const noexcept;
    int get_current_index() const noexcept { return is_current_index_valid() ? m_index : -1; }

private:
    bool is_current_index_valid() const noexcept;
    Qarta_access_right_function* get_first_function() const noexcept;

    Qarta_access_right_functions_header* m_block = nullptr;
    int m_index = -1;
    Qarta_access_right_function* m_current = nullptr;
};

// An array of 32-bit slots from the thread heap.
class Qarta_access_right_functions_redirections {
public:
    Qarta_access_right_functions_redirections() = default;
    ~Qarta_access_right_functions_redirections();
    Qarta_access_right_functions_redirections(const Qarta_access_right_functions_redirections&) = delete;
    Qarta_access_right_functions_redirections&
    operator=(const Qarta_access_right_functions_redirections&) = delete;

    // n zeroed slots for n > 0; none otherwise. Slots held before are given back.
    void init(int n);
    std::uint32_t* slots() const noexcept { return m_slots; }
    int count() const noexcept { return m_count; }

private:
    void release() noexcept;

    std::uint32_t* m_slots = nullptr;
    int m_count = 0;
};
