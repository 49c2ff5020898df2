#include "desktop/Access_rights_matrix.h"

#include "qvm_os/memory_manager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using Header = Qarta_access_right_functions_header;

Header* new_block(std::size_t size) {
    void* p = vm_thread_alloc(size);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, size);
    return static_cast<Header*>(p);
}

} // namespace

// ---- a group's block ------------------------------------------------------------------------------

Qarta_access_right_function* Header::get_function(std::uint32_t i) noexcept {
    return reinterpret_cast<Qarta_access_right_function*>(get_begin_of_functions_mem() + entry_size * i);
}

std::size_t Header::capacity_end() const noexcept {
    if (m_count == 0)
        return initial_size;
    if (m_count % growth_entries == 0)
        return count_size + entry_size * m_count;
    return (m_count / growth_entries) * growth_size + initial_size;
}

void Header::add_access_right_function(const Qarta_access_right_function& entry) {
    std::memcpy(get_function(m_count), &entry, entry_size);
    ++m_count;
}

// ---- the matrix -----------------------------------------------------------------------------------

Qarta_access_rights_function_matrix::Qarta_access_rights_function_matrix(int groups) {
    set_user_groups_count(groups, false);
}

Qarta_access_rights_function_matrix::~Qarta_access_rights_function_matrix() {
    free_user_groups(true);
}

void Qarta_access_rights_function_matrix::free_user_groups(bool free_blocks) {
    if (!m_array)
        return;
    if (free_blocks)
        for (int g = 0; g < m_count; ++g)
            vm_thread_free(m_array[g]);
    std::free(m_array);
    m_array = nullptr;
    m_count = 0;
}

void Qarta_access_rights_function_matrix::set_user_groups_count(int groups, bool free_blocks) {
    free_user_groups(free_blocks);
    if (groups < 1)
        return;
    m_array = static_cast<Header**>(std::calloc(static_cast<std::size_t>(groups), sizeof(Header*)));
    if (!m_array)
        throw std::bad_alloc();
    m_count = groups;
}

void Qarta_access_rights_function_matrix::set_user_group_memory(int group, Header* block, bool free_old) {
    if (!is_group(group))
        return;
    if (free_old && m_array[group] != block)
        vm_thread_free(m_array[group]);
    m_array[group] = block;
}

Header* Qarta_access_rights_function_matrix::get_user_group_memory(int group) const noexcept {
    return is_group(group) ? m_array[group] : nullptr;
}

Header* Qarta_access_rights_function_matrix::create_initial_functions_buff() {
    return new (new_block(Header::initial_size)) Header;
}

void Qarta_access_rights_function_matrix::realloc_functions_buff(int group) {
    Header* old = m_array[group];
    Header* grown = new_block(old->get_new_buff_size());
    std::memcpy(static_cast<void*>(grown), static_cast<const void*>(old), old->get_logical_mem_size());
    set_user_group_memory(group, grown, true);
}

bool Qarta_access_rights_function_matrix::add_access_right_function(
    int group, const Qarta_access_right_function& entry) {
    if (!is_group(group))
        return false;
    if (!m_array[group])
        m_array[group] = create_initial_functions_buff();
    else if (m_array[group]->is_need_to_realloc())
        realloc_functions_buff(group);
    m_array[group]->add_access_right_function(entry);
    return true;
}

std::uint32_t
Qarta_access_rights_function_matrix::get_access_functions_count_for_user_group(int group) const noexcept {
    const Header* block = get_user_group_memory(group);
    return block ? block->count() : 0;
}

const Qarta_access_right_function*
Qarta_access_rights_function_matrix::get_access_function(int group, int index) const noexcept {
    Header* block = get_user_group_memory(group);
    if (!block || index < 0 || static_cast<std::uint32_t>(index) >= block->count())
        return nullptr;
    return block->get_function(static_cast<std::uint32_t>(index));
}

// ---- the walk -------------------------------------------------------------------------------------

Qarta_access_functions_iterator::Qarta_access_functions_iterator(
    const Qarta_access_rights_function_matrix* matrix, int group)
    : m_block(matrix ? matrix->get_user_group_memory(group) : nullptr) {}

void Qarta_access_functions_iterator::reset() noexcept {
    m_index = -1;
    m_current = nullptr;
}

Qarta_access_right_function* Qarta_access_functions_iterator::get_first_function() const noexcept {
    return m_block ? m_block->get_first_function() : nullptr;
}

bool Qarta_access_functions_iterator::is_current_index_valid() const noexcept {
    return m_block && m_index >= 0 && static_cast<std::uint32_t>(m_index) < m_block->count();
}

bool Qarta_access_functions_iterator::next() noexcept {
    // Past the last entry the walk stays there; the current entry is only ever one of the block's.
    const std::int64_t count = m_block ? m_block->count() : 0;
    if (m_index < count)
        ++m_index;
    m_current = is_current_index_valid() ? get_first_function() + m_index : nullptr;
    return m_current != nullptr;
}

const Qarta_access_right_function* Qarta_access_functions_iterator::get_current_function() const noexcept {
    return is_current_index_valid() ? m_current : nullptr;
}

// ---- slots ----------------------------------------------------------------------------------------

Qarta_access_right_functions_redirections::~Qarta_access_right_functions_redirections() {
    release();
}

void Qarta_access_right_functions_redirections::release() noexcept {
    vm_thread_free(m_slots);
    m_slots = nullptr;
    m_count = 0;
}

void Qarta_access_right_functions_redirections::init(int n) {
    release();
    if (n <= 0)
        return;
    const std::size_t size = sizeof(std::uint32_t) * static_cast<std::size_t>(n);
    void* p = vm_thread_alloc(size);
    if (!p)
        throw std::bad_alloc();
    std::memset(p, 0, size);
    m_slots = static_cast<std::uint32_t*>(p);
    m_count = n;
}
