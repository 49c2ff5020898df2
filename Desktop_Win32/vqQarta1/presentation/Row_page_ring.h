// The rows a sheet has loaded, as a ring of fixed-size pages addressed by the offset from the window's
// first row: rows leave at either end by moving the ring's start or shortening it, and only rows
// removed in the middle move the slots behind them.
#pragma once

#include "vqcore/vq_assert.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class Slot> class Row_page_ring {
public:
    struct Location {
        int page;
        int slot;
    };

    // A page capacity of 0 asks for the usual 4 pages; the flag byte is the owner's (0 for rows of a sheet).
    explicit Row_page_ring(std::int32_t rows_per_page = 32, std::uint8_t flags = 0,
                           std::uint16_t page_capacity = 4)
        : m_nFlags(flags), m_nRowsPerPage(rows_per_page > 0 ? rows_per_page : 32),
          m_nCapacity(page_capacity ? page_capacity : 4) {
        m_pages.reserve(m_nCapacity);
    }
    Row_page_ring(const Row_page_ring&) = delete;
    Row_page_ring& operator=(const Row_page_ring&) = delete;

    std::uint8_t flags() const noexcept { return m_nFlags; }
    std::int32_t rows_per_page() const noexcept { return m_nRowsPerPage; }
    std::int32_t count() const noexcept { return m_nCount; }
    std::int32_t first_position() const noexcept { return m_nFirstPosition; }
    std::int32_t first_page() const noexcept { return m_nFirstPage; }
    int page_count() const noexcept { return static_cast<int>(m_pages.size()); }
    std::uint16_t page_capacity() const noexcept { return m_nCapacity; }

    int page_index(int k) const noexcept { return (m_nFirstPage + k) % page_count(); }
    std::int32_t first_page_room() const noexcept { return m_nRowsPerPage - m_nFirstPosition; }

    Location locate(std::int32_t offset) const noexcept {
        const std::int32_t t = m_nFirstPosition + offset - m_nRowsPerPage;
        if (t < 0)
            return {m_nFirstPage, m_nFirstPosition + offset};
        return {(m_nFirstPage + 1 + t / m_nRowsPerPage) % page_count(), t % m_nRowsPerPage};
    }
    // The row at the offset from the first one; callers check the offset against count() first.
    Slot& get_slot(std::int32_t offset) noexcept {
        VQ_ASSERT(offset >= 0 && offset < m_nCount, "a row outside the window");
        return slot_at(offset);
    }
    const Slot& get_slot(std::int32_t offset) const noexcept {
        VQ_ASSERT(offset >= 0 && offset < m_nCount, "a row outside the window");
        const Location l = locate(offset);
        return m_pages[static_cast<std::size_t>(l.page)][static_cast<std::size_t>(l.slot)];
    }
    // The slots of rows offset .. offset + n - 1, a run at a time: the rest of the located page, then the
    // following pages in ring order.
    template <class F> void for_each_slot(std::int32_t offset, std::int32_t n, F f) {
        VQ_ASSERT(n <= 0 || (offset >= 0 && offset + n <= m_nCount), "rows outside the window");
        Location at = locate(offset);
        while (n > 0) {
            const std::int32_t run = std::min(m_nRowsPerPage - at.slot, n);
            Slot* page = m_pages[static_cast<std::size_t>(at.page)].get();
            for (std::int32_t i = 0; i < run; ++i)
                f(page[at.slot + i]);
            n -= run;
            at = Location{(at.page + 1) % page_count(), 0};
        }
    }
    // Every slot of every page, rows or not (stale slots keep what they held).
    template <class F> void for_each_page_slot(F f) {
        for (auto& page : m_pages)
            for (std::int32_t i = 0; i < m_nRowsPerPage; ++i)
                f(page[static_cast<std::size_t>(i)]);
    }

    // A row at the end; its slot as the previous occupant left it.
    Slot& push_back() {
        make_room(m_nCount + 1, false);
        ++m_nCount;
        return get_slot(m_nCount - 1);
    }
    // A row before the first one.
    Slot& push_front() {
        make_room(m_nCount + 1, true);
        if (m_nCount == 0) {
            // An empty ring starts where it stands.
        } else if (m_nFirstPosition > 0) {
            --m_nFirstPosition;
        } else {
            m_nFirstPage = (m_nFirstPage + page_count() - 1) % page_count();
            m_nFirstPosition = m_nRowsPerPage - 1;
        }
        ++m_nCount;
        return get_slot(0);
    }

    // A row at the offset (at most count()); the rows from it on move up by one. The slot comes back as
    // the one past the last row was left, so a stale occupant is carried, not overwritten.
    Slot& insert_at(std::int32_t offset) {
        if (offset < 0)
            offset = 0;
        if (offset >= m_nCount)
            return push_back();
        push_back();
        for (std::int32_t i = m_nCount - 1; i > offset; --i)
            std::swap(get_slot(i), get_slot(i - 1));
        return get_slot(offset);
    }

    template <class Treat> void pop_front(std::int32_t n, Treat treat) {
        if (n <= 0)
            return;
        if (n >= m_nCount) {
            for_each_slot(0, m_nCount, treat);
            reset_start();
            return;
        }
        for_each_slot(0, n, treat);
        const std::int32_t t = m_nFirstPosition + n - m_nRowsPerPage;
        if (t < 0) {
            m_nFirstPosition += n;
        } else {
            m_nFirstPage = (m_nFirstPage + 1 + t / m_nRowsPerPage) % page_count();
            m_nFirstPosition = t % m_nRowsPerPage;
        }
        m_nCount -= n;
    }
    template <class Treat> void pop_back(std::int32_t n, Treat treat) {
        if (n <= 0)
            return;
        if (n >= m_nCount) {
            for_each_slot(0, m_nCount, treat);
            reset_start();
            return;
        }
        for_each_slot(m_nCount - n, n, treat);
        m_nCount -= n;
    }
    // Rows offset .. offset + n - 1 go; the rows behind move down and the vacated slots at the end are
    // emptied.
    template <class Treat> void remove_at(std::int32_t offset, std::int32_t n, Treat treat) {
        if (offset < 0 || n <= 0 || offset >= m_nCount)
            return;
        if (offset + n > m_nCount)
            n = m_nCount - offset;
        for_each_slot(offset, n, treat);
        // The rows behind move down in runs that end where the source or the destination page ends.
        for (std::int32_t from = offset + n, to = offset; from < m_nCount;) {
            const Location source = locate(from), target = locate(to);
            const std::int32_t run =
                std::min({m_nRowsPerPage - source.slot, m_nRowsPerPage - target.slot, m_nCount - from});
            Slot* source_page = m_pages[static_cast<std::size_t>(source.page)].get();
            Slot* target_page = m_pages[static_cast<std::size_t>(target.page)].get();
            for (std::int32_t i = 0; i < run; ++i)
                target_page[target.slot + i] = std::move(source_page[source.slot + i]);
            from += run;
            to += run;
        }
        // The last n slots now lie past the rows: emptied, so no row is held twice.
        for_each_slot(m_nCount - n, n, [](Slot& slot) { slot = Slot(); });
        m_nCount -= n;
    }

private:
    // Any slot of the ring in ring order, past the last row too.
    Slot& slot_at(std::int32_t offset) noexcept {
        const Location l = locate(offset);
        return m_pages[static_cast<std::size_t>(l.page)][static_cast<std::size_t>(l.slot)];
    }
    void reset_start() noexcept {
        m_nCount = 0;
        m_nFirstPosition = 0;
        m_nFirstPage = 0;
    }
    // One more page when the rows would not fit. The slots are laid out again in ring order (rows first,
    // then the slots past the last row), so growing is the only time slots move.
    void make_room(std::int32_t rows, bool at_front) {
        const int pc = page_count();
        if (pc > 0 && rows <= static_cast<std::int64_t>(pc) * m_nRowsPerPage)
            return;
        const int new_pc = pc + 1;
        const std::int64_t total = static_cast<std::int64_t>(new_pc) * m_nRowsPerPage;
        std::vector<std::unique_ptr<Slot[]>> pages;
        pages.reserve(static_cast<std::size_t>(new_pc));
        for (int i = 0; i < new_pc; ++i)
            pages.push_back(std::make_unique<Slot[]>(static_cast<std::size_t>(m_nRowsPerPage)));
        // A push at the front leaves the new page in front of the rows.
        const std::int64_t base = pc == 0 ? 0 : at_front ? m_nRowsPerPage : m_nFirstPosition;
        for (std::int64_t j = 0; j < static_cast<std::int64_t>(pc) * m_nRowsPerPage; ++j) {
            const std::int64_t to = (base + j) % total;
            pages[static_cast<std::size_t>(to / m_nRowsPerPage)]
                 [static_cast<std::size_t>(to % m_nRowsPerPage)] =
                     std::move(slot_at(static_cast<std::int32_t>(j)));
        }
        m_pages = std::move(pages);
        m_nFirstPage = static_cast<std::int32_t>(base / m_nRowsPerPage);
        m_nFirstPosition = static_cast<std::int32_t>(base % m_nRowsPerPage);
        if (m_nCapacity < new_pc)
            m_nCapacity = static_cast<std::uint16_t>(new_pc);
    }

    std::uint8_t m_nFlags;
    std::int32_t m_nRowsPerPage;
    std::uint16_t m_nCapacity;
    std::int32_t m_nCount = 0;
    std::int32_t m_nFirstPosition = 0;
    std::int32_t m_nFirstPage = -1;
    std::vector<std::unique_ptr<Slot[]>> m_pages;
};
