// The rows a sheet has loaded, as a ring of fixed-size pages addressed by the offset from the window's
// first row: rows leave at either end by moving the ring's start or shortening it, and only rows
// removed in the middle move the slots behind them. Growing never moves a row to another offset.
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
    // The page at an entry of the page table (not in ring order).
    Slot* page_table(int index) const noexcept { return m_pages[static_cast<std::size_t>(index)].get(); }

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
        reserve(1);
        ++m_nCount;
        return get_slot(m_nCount - 1);
    }
    // A row before the first one: the ring's last slot in ring order becomes row 0.
    Slot& push_front() {
        reserve(1);
        const Location before = locate(page_count() * m_nRowsPerPage - 1);
        m_nFirstPage = before.page;
        m_nFirstPosition = before.slot;
        ++m_nCount;
        return get_slot(0);
    }

    // A row at the offset (at most count()); the rows from it on move up by one, in runs bounded by the
    // page ends. The slot past the last row is carried to the offset, so a stale occupant is handed to
    // the new row, not overwritten.
    Slot& insert_at(std::int32_t offset) {
        if (offset < 0)
            offset = 0;
        if (offset >= m_nCount)
            return push_back();
        reserve(1);
        Slot carried = std::move(slot_at(m_nCount));
        for (std::int32_t to = m_nCount; to > offset;) {
            const Location source = locate(to - 1), target = locate(to);
            const std::int32_t run = std::min({source.slot + 1, target.slot + 1, to - offset});
            Slot* source_page = page_table(source.page);
            std::move_backward(source_page + source.slot + 1 - run, source_page + source.slot + 1,
                               page_table(target.page) + target.slot + 1);
            to -= run;
        }
        slot_at(offset) = std::move(carried);
        ++m_nCount;
        return get_slot(offset);
    }

    // Room for n more rows past the last one. Pages are added only when the slots left in the ring do
    // not hold them; they follow the last row in ring order. A ring wrapped inside one page (row 0 in
    // the middle, the last rows at its start) is first split into two pages so that new pages can be
    // put between the last row and row 0. A full page table is laid out again, first page first, with
    // four spare entries.
    void reserve(std::int32_t n) {
        const int in_use = page_count();
        const std::int64_t needed =
            static_cast<std::int64_t>(m_nCount) - std::int64_t{in_use} * m_nRowsPerPage + n;
        if (needed <= 0)
            return;
        bool shared = false;
        Location last{};
        if (m_nCount > 0) {
            last = locate(m_nCount - 1);
            shared = last.page == m_nFirstPage && last.slot < m_nFirstPosition;
        }
        const int p = static_cast<int>(needed / m_nRowsPerPage) + 1;
        const int f = m_nCapacity - in_use - (shared ? 1 : 0);
        if (shared)
            split_shared_page(last.slot);
        if (p <= f) {
            const int at = in_use == 0 ? 0 : m_nFirstPage;
            for (int i = 0; i < p; ++i)
                m_pages.insert(m_pages.begin() + at, new_page());
            m_nFirstPage = at + (in_use == 0 ? 0 : p);
            return;
        }
        const int capacity = m_nCapacity - f + p + 4;
        std::vector<std::unique_ptr<Slot[]>> table;
        table.reserve(static_cast<std::size_t>(capacity));
        for (int j = 0; j < page_count(); ++j)
            table.push_back(std::move(m_pages[static_cast<std::size_t>(page_index(j))]));
        for (int i = 0; i < p; ++i)
            table.push_back(new_page());
        m_pages = std::move(table);
        m_nCapacity = static_cast<std::uint16_t>(capacity);
        m_nFirstPage = 0;
    }

    template <class Treat> void pop_front(std::int32_t n, Treat treat) {
        if (n <= 0 || pops_all(n, treat))
            return;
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
        if (n <= 0 || pops_all(n, treat))
            return;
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

    // n slots from a page and position on, continuing on the following pages in ring order, each
    // destroyed in place (slots that know how to let go of what they hold).
    void destroy_slots(int page, std::int32_t position, std::int32_t n) {
        while (n > 0) {
            const std::int32_t run = std::min(m_nRowsPerPage - position, n);
            Slot* slots = page_table(page);
            for (std::int32_t i = 0; i < run; ++i)
                slots[position + i].destroy();
            n -= run;
            page = (page + 1) % page_count();
            position = 0;
        }
    }
    // The run of n slots at the row (located at the page and position) is removed: the slots after it
    // move down over it and the freed tail is cleared. Its slots were destroyed before.
    void remove_slots(std::int32_t row, int page, std::int32_t position, std::int32_t n) {
        VQ_ASSERT(locate(row).page == page && locate(row).slot == position, "a run located elsewhere");
        remove_at(row, n, [](Slot&) {});
    }

private:
    // Any slot of the ring in ring order, past the last row too.
    Slot& slot_at(std::int32_t offset) noexcept {
        const Location l = locate(offset);
        return m_pages[static_cast<std::size_t>(l.page)][static_cast<std::size_t>(l.slot)];
    }
    // n rows or more out of the ring: every row goes, treated, and the ring starts again (true).
    template <class Treat> bool pops_all(std::int32_t n, Treat& treat) {
        if (n < m_nCount)
            return false;
        for_each_slot(0, m_nCount, treat);
        reset_start();
        return true;
    }
    void reset_start() noexcept {
        m_nCount = 0;
        m_nFirstPosition = 0;
        m_nFirstPage = m_pages.empty() ? -1 : 0;
    }
    std::unique_ptr<Slot[]> new_page() const {
        return std::make_unique<Slot[]>(static_cast<std::size_t>(m_nRowsPerPage));
    }
    // The first page holds row 0 from the first position on and the last rows at 0 .. last: the smaller
    // part goes to a new page, which takes its place in ring order.
    void split_shared_page(std::int32_t last) {
        const int t = m_nFirstPage;
        Slot* old_page = page_table(t);
        auto page = new_page();
        Slot* fresh = page.get();
        if (last + 1 <= m_nRowsPerPage - m_nFirstPosition) {
            for (std::int32_t i = 0; i <= last; ++i)
                fresh[i] = std::exchange(old_page[i], Slot());
            m_pages.insert(m_pages.begin() + t, std::move(page));
        } else {
            for (std::int32_t i = m_nFirstPosition; i < m_nRowsPerPage; ++i)
                fresh[i] = std::exchange(old_page[i], Slot());
            m_pages.insert(m_pages.begin() + t + 1, std::move(page));
        }
        m_nFirstPage = t + 1;
    }

    std::uint8_t m_nFlags;
    std::int32_t m_nRowsPerPage;
    std::uint16_t m_nCapacity;
    std::int32_t m_nCount = 0;
    std::int32_t m_nFirstPosition = 0;
    std::int32_t m_nFirstPage = -1;
    std::vector<std::unique_ptr<Slot[]>> m_pages;
};

// A queue of linked nodes held by its two ends (each node's first member links it onward). The head is
// given up only while another node stands behind it: the head leaves unlinked, the tail becomes the head,
// and the tail's link and the link of the node it named are cleared.
template <class Node> struct Two_node_queue {
    Node* head = nullptr;
    Node* tail = nullptr;

    // The former head; null when head and tail are one.
    Node* take_head() noexcept {
        if (head == tail)
            return nullptr;
        Node* former = head;
        former->link = nullptr;
        head = tail;
        if (tail->link != nullptr)
            tail->link->link = nullptr;
        tail->link = nullptr;
        return former;
    }
};
