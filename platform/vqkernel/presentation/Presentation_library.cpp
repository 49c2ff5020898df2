#include "vqkernel/presentation/Presentation_library.h"

#include "vqkernel/qThread.h"

#include "vqcore/item_lock.h"
#include "vqcore/string_collate.h"

#include "qvm_os/process_point.h"

#include <algorithm>
#include <optional>

Presentation_library& presentation_library = *new Presentation_library;

namespace {

using Index = tIndex<Presentation_index_entry>;
using Guard = tIndex_guard<Presentation_index_entry>;

Presentation_header* header_at(const Index& index, int row) {
    const Presentation_index_entry* e = index.at_row(row);
    return e ? e->header : nullptr;
}

// Orders (signature, rank) pairs of one index.
int compare_keys(const Presentation_header& h, const Presentation_signature& signature, int rank) {
    const int c = h.get_signature().compare(signature);
    if (c)
        return c;
    return h.get_rank() < rank ? -1 : h.get_rank() > rank ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

bool Presentation_signature::equals(const Presentation_signature& other) const {
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == kind_id)
        return m_nId == other.m_nId;
    if (m_kind == kind_string)
        return vq_string_eq_vq_string(m_strName, other.m_strName);
    return true;
}

int Presentation_signature::compare(const Presentation_signature& other) const {
    if (m_kind != other.m_kind)
        return m_kind < other.m_kind ? -1 : 1;
    if (m_kind == kind_id)
        return m_nId < other.m_nId ? -1 : m_nId > other.m_nId ? 1 : 0;
    if (m_kind == kind_string) {
        // Equal lengths that collate equal are one signature, whatever their bytes.
        if (vq_string_eq_vq_string(m_strName, other.m_strName))
            return 0;
        const int c = string_collate_compare(m_strName.c_str(), other.m_strName.c_str());
        if (c)
            return c;
        return m_strName.GetLength() < other.m_strName.GetLength() ? -1 : 1;
    }
    return 0;
}

std::string Presentation_signature::describe() const {
    if (m_kind == kind_id)
        return "presentation " + std::to_string(m_nId);
    if (m_kind == kind_string)
        return "presentation \"" + m_strName.str() + "\"";
    return "presentation without signature";
}

// ---------------------------------------------------------------------------------------------------

Presentation_header* Presentation_cursor::next_matching() {
    if (!m_running.leaf()) {
        m_running.clear();
        return nullptr;
    }
    tIndex_entry previous(true);
    if (!m_running.prev_into(previous))
        return nullptr;
    m_running = previous;
    auto* e = m_running.get<Presentation_index_entry>();
    if (!e || !e->header || !e->header->get_signature().equals(m_signature))
        return nullptr;
    return e->header;
}

void Presentation_cursor::reset() {
    m_pIndex = nullptr;
    m_signature = Presentation_signature();
    for (tIndex_entry* p : {&m_start, &m_running}) {
        p->clear();
        p->set_index(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------

Presentation_cursor* Repository_presentations_iterator::cursor() noexcept {
    return m_nKind == Presentation_signature::kind_id       ? static_cast<Presentation_cursor*>(&m_id_cursor)
           : m_nKind == Presentation_signature::kind_string ? &m_name_cursor
                                                            : nullptr;
}

const Presentation_cursor* Repository_presentations_iterator::cursor() const noexcept {
    return const_cast<Repository_presentations_iterator*>(this)->cursor();
}

bool Repository_presentations_iterator::is_valid() const noexcept {
    const Presentation_cursor* c = cursor();
    return c && !c->m_start.is_empty();
}

Presentation_header* Repository_presentations_iterator::get_current() const {
    if (m_nState == state_ended)
        return nullptr;
    const Presentation_cursor* c = cursor();
    if (!c)
        return nullptr;
    auto* e = c->m_running.get<Presentation_index_entry>();
    return e ? e->header : nullptr;
}

void Repository_presentations_iterator::rewind() {
    m_nState = 0;
    if (Presentation_cursor* c = cursor())
        c->m_running = c->m_start;
}

Presentation_header* Repository_presentations_iterator::next() {
    if (m_nState == state_ended)
        return nullptr;
    Presentation_cursor* c = cursor();
    Presentation_header* h = c ? c->next_matching() : nullptr;
    if (!h)
        m_nState = state_ended;
    return h;
}

void Repository_presentations_iterator::release() {
    if (Presentation_cursor* c = cursor()) {
        if (c->m_pIndex) {
            // The walk by number is profiled as an index-position section.
            std::optional<Process_point> section;
            if (m_nKind == Presentation_signature::kind_id)
                section.emplace(process_point_index_position);
            Guard hold(&Qarta_server::lock_state_of(), &c->m_pIndex->lock_record(), 1);
            c->reset();
        } else {
            c->reset();
        }
    }
    m_nKind = 0;
    m_nState = 0;
}

// ---------------------------------------------------------------------------------------------------

Presentation_header::Presentation_header(const Presentation_signature& signature, int origin)
    : m_signature(signature), m_nOrigin(origin) {}

Presentation_header::~Presentation_header() {
    std::vector<Presentation_component*> all;
    for (int i = 0; i < m_base.get_count(); ++i)
        all.push_back(m_base.get_at(i));
    if (m_current)
        for (int i = 0; i < m_current->get_count(); ++i)
            all.push_back(m_current->get_at(i));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    m_base.remove_all();
    if (m_current)
        m_current->remove_all();
    for (Presentation_component* c : all)
        delete c;
}

void Presentation_header::fill_current_content_array_if_needed() {
    if (m_current)
        return;
    m_current = std::make_unique<Component_content_array>();
    m_current->set_sibling(&m_base);
    m_base.set_sibling(m_current.get());
    for (int i = 0; i < m_base.get_count(); ++i) {
        Presentation_component* c = m_base.get_at(i);
        if (c->is_active())
            m_current->append(c);
    }
}

void Presentation_header::adopt_base_component(std::unique_ptr<Presentation_component> c) {
    c->flags |= Presentation_component::flag_owned;
    Presentation_component* raw = c.release();
    m_base.append(raw);
    if (m_current && raw->is_active())
        m_current->append(raw);
}

// ---------------------------------------------------------------------------------------------------

Presentation_library::~Presentation_library() {
    m_id_index.clear();
    m_name_index.clear();
    m_headers.clear();
}

Index& Presentation_library::index_of(Presentation_signature::Kind kind) noexcept {
    return kind == Presentation_signature::kind_string ? static_cast<Index&>(m_name_index) : m_id_index;
}

const Index& Presentation_library::index_of(Presentation_signature::Kind kind) const noexcept {
    return kind == Presentation_signature::kind_string ? static_cast<const Index&>(m_name_index) : m_id_index;
}

int Presentation_library::lower_row(const Index& index, const Presentation_signature& signature,
                                    int rank) const {
    int lo = 0, hi = index.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare_keys(*header_at(index, mid), signature, rank) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Presentation_header* Presentation_library::find_presentation(const Presentation_signature& signature,
                                                             int origin) const {
    if (signature.get_kind() == Presentation_signature::kind_none)
        return nullptr;
    const Index& index = index_of(signature.get_kind());
    const int rank = Presentation_header::rank_of(origin);
    const int row = lower_row(index, signature, rank);
    Presentation_header* h = row < index.size() ? header_at(index, row) : nullptr;
    return h && compare_keys(*h, signature, rank) == 0 ? h : nullptr;
}

Presentation_header* Presentation_library::get_presentation(const Presentation_signature& signature) const {
    if (signature.get_kind() == Presentation_signature::kind_none)
        return nullptr;
    const Index& index = index_of(signature.get_kind());
    // The last entry of the signature's run is the one of the highest rank.
    const int row = lower_row(index, signature, INT_MAX);
    if (row < index.size()) {
        Presentation_header* h = header_at(index, row);
        if (h->get_signature().equals(signature))
            return h;
    }
    if (row > 0) {
        Presentation_header* h = header_at(index, row - 1);
        if (h->get_signature().equals(signature))
            return h;
    }
    return nullptr;
}

Presentation_header* Presentation_library::create_presentation(const Presentation_signature& signature,
                                                               int origin) {
    if (signature.get_kind() == Presentation_signature::kind_none)
        return nullptr;
    if (Presentation_header* existing = find_presentation(signature, origin))
        return existing;
    auto header = std::make_unique<Presentation_header>(signature, origin);
    Index& index = index_of(signature.get_kind());
    {
        Guard hold(&Qarta_server::lock_state_of(), &index.lock_record(), 2);
        const int row = lower_row(index, signature, header->get_rank());
        index.insert_row(row, Presentation_index_entry{header.get()});
    }
    Presentation_header* raw = header.get();
    m_headers[origin].push_back(std::move(header));
    return raw;
}

bool Presentation_library::init_iterator_for_base_repositories_iteration(
    Repository_presentations_iterator& it, const Presentation_header* header) const {
    it.release();
    if (!header || header->get_signature().get_kind() == Presentation_signature::kind_none)
        return false;
    const Presentation_signature& signature = header->get_signature();
    it.m_nKind = signature.get_kind();
    Presentation_cursor& c = signature.get_kind() == Presentation_signature::kind_id
                                 ? static_cast<Presentation_cursor&>(it.m_id_cursor)
                                 : it.m_name_cursor;
    const Index& index = index_of(signature.get_kind());
    c.m_pIndex = const_cast<Index*>(&index);
    c.m_signature = signature;
    const int row = lower_row(index, signature, header->get_rank()) - 1;
    if (row >= 0 && header_at(index, row)->get_signature().equals(signature)) {
        index.attach_position_at_row(row, c.m_start);
        c.m_running = c.m_start;
    }
    return true;
}

void Presentation_library::unload(int origin) {
    auto found = m_headers.find(origin);
    if (found == m_headers.end())
        return;
    for (auto& h : found->second) {
        Index& index = index_of(h->get_signature().get_kind());
        Guard hold(&Qarta_server::lock_state_of(), &index.lock_record(), 2);
        const int row = lower_row(index, h->get_signature(), h->get_rank());
        if (row < index.size() && header_at(index, row) == h.get())
            index.remove_row(row);
    }
    m_headers.erase(found);
}

void Presentation_library::unload_all() {
    while (!m_headers.empty())
        unload(m_headers.begin()->first);
}

std::vector<Presentation_header*> Presentation_library::get_presentations(int origin) const {
    std::vector<Presentation_header*> out;
    auto found = m_headers.find(origin);
    if (found != m_headers.end())
        for (const auto& h : found->second)
            out.push_back(h.get());
    return out;
}

std::size_t Presentation_library::size() const noexcept {
    return static_cast<std::size_t>(m_id_index.size() + m_name_index.size());
}

std::string Presentation_library::check_order() const {
    for (const Index* index :
         {static_cast<const Index*>(&m_id_index), static_cast<const Index*>(&m_name_index)}) {
        for (int row = 1; row < index->size(); ++row) {
            const Presentation_header* a = header_at(*index, row - 1);
            const Presentation_header* b = header_at(*index, row);
            if (compare_keys(*a, b->get_signature(), b->get_rank()) >= 0)
                return "rows " + std::to_string(row - 1) + " and " + std::to_string(row) + " out of order";
        }
        if (std::string fault = index->check_invariants(); !fault.empty())
            return fault;
    }
    return {};
}
