// A document port over rows it owns, read in the order they were added: the reading, stepping and
// position answers of a port (`Base`, a CVQDocPort or one derived from it) over a vector of `Row`s.
// Positions run from 0; a row of no other port, or a position past either end, answers -1 or null.
#pragma once

#include "vqkernel/ports/Doc_item.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class Base, class Row> class Vector_doc_port : public Base {
public:
    using Base::Base;

    Doc_item* ReadFirst() override { return row_at(0); }
    Doc_item* ReadLast() override { return row_at(row_count() - 1); }
    Doc_item* ReadNext(Doc_item* current) override {
        const long at = GetItemPosition(current);
        return at < 0 ? nullptr : row_at(at + 1);
    }
    Doc_item* ReadPrev(Doc_item* current) override {
        const long at = GetItemPosition(current);
        return at < 0 ? nullptr : row_at(at - 1);
    }
    bool IsValidItem(Doc_item* item) override { return GetItemPosition(item) >= 0; }
    bool ExistsAnyItem() override { return !m_rows.empty(); }
    // No range for no rows: `first` and `last` are left as they are.
    bool GetItemsRange(long& first, long& last) override {
        if (m_rows.empty())
            return false;
        first = 0;
        last = row_count() - 1;
        return true;
    }
    long GetItemPosition(Doc_item* item) override {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].get() == item)
                return static_cast<long>(i);
        return -1;
    }
    Doc_item* GetItemAtPosition(long position) override { return row_at(position); }

protected:
    void add_row(std::unique_ptr<Row> row) { m_rows.push_back(std::move(row)); }
    const std::vector<std::unique_ptr<Row>>& rows() const noexcept { return m_rows; }
    Row* row_at(long position) const {
        return position >= 0 && position < row_count() ? m_rows[static_cast<std::size_t>(position)].get()
                                                       : nullptr;
    }

private:
    long row_count() const noexcept { return static_cast<long>(m_rows.size()); }

    std::vector<std::unique_ptr<Row>> m_rows;
};
