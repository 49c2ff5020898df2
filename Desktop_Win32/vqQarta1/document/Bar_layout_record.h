// User toolbars: each is a repository item of the type "s_Toolbar" listing its pages, and has at run
// time a layout record: its identity and page order from the repository, and the docking and size
// state its property sheet keeps up to date while the user moves it.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"
#include "vqkernel/operations/SToolbarStatistics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qItem;
class qThread;
class qType;

// The property numbers toolbar records are read with: "Title", "Key" and "s_PageInstance" of
// "s_Toolbar", and "tbZOrder" of "s_PageInstance"; -1 for one the model lacks.
struct Toolbar_property_indexes {
    int title = -1;
    int key = -1;
    int pages = -1;
    int z_order = -1;
    const qType* toolbar_type = nullptr;
    const qType* page_type = nullptr;
    // Found beside the other two; the records read nothing of it.
    const qType* settings_type = nullptr;

    static Toolbar_property_indexes resolve();
};

// One page of a toolbar: its item id and its place among the toolbar's pages. Both words are zero in
// a new pair.
struct Layout_pair {
    std::uint64_t page_id = 0; // a kernel item id: id_hi << 32 | id_lo
    std::int32_t z_order = 0;

    friend bool operator==(const Layout_pair&, const Layout_pair&) = default;
};

// The platform's growable array with the few list conveniences the layout's callers use; every change
// goes through set_size, insert_at and remove_at.
template <class T> class Layout_array : public dynamic_array<T> {
public:
    using Base = dynamic_array<T>;
    using Base::Base;
    Layout_array() = default;
    Layout_array(std::initializer_list<T> values) { assign(values); }
    Layout_array& operator=(std::initializer_list<T> values) {
        assign(values);
        return *this;
    }

    std::size_t size() const noexcept { return static_cast<std::size_t>(this->get_count()); }
    bool empty() const noexcept { return this->get_count() == 0; }
    void push_back(const T& value) { this->insert_at(value, -1); }
    void pop_back() {
        if (!empty())
            this->remove_at(this->get_count() - 1);
    }
    void clear() { this->set_size(0); }
    T& back() noexcept { return (*this)[this->get_count() - 1]; }
    const T& back() const noexcept { return (*this)[this->get_count() - 1]; }
    // The index of the first element that `pred` accepts; -1 for none.
    template <class Pred> int index_if(Pred pred) const {
        for (int i = 0; i < this->get_count(); ++i)
            if (pred((*this)[i]))
                return i;
        return -1;
    }

    friend bool operator==(const Layout_array& a, const Layout_array& b) {
        if (a.get_count() != b.get_count())
            return false;
        for (int i = 0; i < a.get_count(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

private:
    void assign(std::initializer_list<T> values) {
        this->set_size(0);
        for (const T& v : values)
            this->insert_at(v, -1);
    }
};

struct Bar_layout_record {
    // The pair list's growth class.
    static constexpr std::uint8_t pair_growth = 3;

    std::uint64_t id = 0; // the "s_Toolbar" item's; 0 for the default record
    vq_string title;
    std::int32_t key = 0;                         // under which the main frame finds the live sheet
    Layout_array<Layout_pair> pages{pair_growth}; // ascending by z-order
    // Filled and applied by the toolbar's property sheet; this layer only keeps and copies them.
    std::uint8_t first_flag = 0;
    std::uint8_t visible = 0;
    std::uint32_t sheet_server_type = 0;
    std::uint32_t toolbar_options = 0;
    std::uint32_t tab_options = 0;
    std::uint32_t float_caption = 0;
    std::uint32_t docking_state = 0; // 0: the sheet has not recorded its state yet
    std::uint32_t docking_style = 0;
    char activation_key = 0;
    std::uint32_t activation_modifiers = 0;
    std::int32_t docked_sizes[4] = {};      // horizontal width and height, vertical width and height
    std::int32_t floating_position[2] = {}; // top, left
    std::int32_t floating_size[2] = {};
    std::int32_t docked_max_size[2] = {};
    std::int32_t dock_placement[8] = {};

    // A record of a toolbar that the layout makes itself: shown, with its options and caption on.
    static Bar_layout_record made_here();

    Bar_layout_record() = default;
    Bar_layout_record(const Bar_layout_record& other) { *this = other; }
    Bar_layout_record(Bar_layout_record&&) noexcept = default;
    // Every field in order (the title shared), then the pair list rebuilt pair by pair in a block of
    // its own.
    Bar_layout_record& operator=(const Bar_layout_record& other);
    Bar_layout_record& operator=(Bar_layout_record&&) noexcept = default;
    ~Bar_layout_record() = default;

    // After the last page whose z-order is not above `z`, so equal z-orders keep their arrival order.
    void insert_page(std::uint64_t page_id, std::int32_t z);
    // Reads id, title, key and pages from an "s_Toolbar" item.
    void read_from(qItem* toolbar, const Toolbar_property_indexes& indexes);

    friend bool operator==(const Bar_layout_record&, const Bar_layout_record&) = default;
};

using Bar_layout_records = Layout_array<Bar_layout_record>;

namespace vqdoc {

// The layout records of a project's user toolbars, kept in line with the repository.
class Toolbar_layout {
public:
    // Where the records live; without a source the layout keeps its own.
    using Source = std::function<Bar_layout_records&()>;
    void set_source(Source source) { m_source = std::move(source); }
    Bar_layout_records& records();
    const Bar_layout_records& records() const;
    const Bar_layout_record* find(std::uint64_t id) const;

    // Brings the records in line with the repository's toolbars: new ones get a record, known ones
    // are refreshed in place (their docking state stays), those whose item is gone lose theirs. With
    // no toolbar at all the default record "Auto" stands in. A model without toolbars changes nothing.
    void load();
    // Title, key and pages of the held record of the item, pages moved only where their z-order
    // changed.
    void refresh(qItem* toolbar, const Toolbar_property_indexes& indexes);
    // Overwrites the held record with the same id; false when none is held.
    bool update(const Bar_layout_record& record);
    // Removes the record of the toolbar; false when none is held.
    bool remove(std::uint64_t id);
    // Whether the model has toolbars at all (the "s_Toolbar" type with its items).
    static bool model_has_toolbars();
    // A new "s_Toolbar" item in the thread, and its record appended. Null when the model has no
    // toolbars or the item cannot be made.
    qItem* create_toolbar(qThread* thread);

private:
    Source m_source;
    Bar_layout_records m_records;
};

// How often the pages of each toolbar are used, by toolbar key.
class Toolbar_statistics {
public:
    // The version written; 3, the same layout, is read as well.
    static constexpr std::int32_t blob_version = 2;
    static constexpr std::int32_t newest_version = 3;

    // The record of the key; made when absent and `create` is set, else null.
    SToolbarStatistics* get(std::int32_t key, bool create);
    std::size_t size() const noexcept { return m_records.size(); }

    // Little-endian: version, entry count, then per entry the key and the record. The entries go in
    // the order of the hash table the statistics were always kept in: by bucket ((key >> 4) modulo 17),
    // and within a bucket the latest made first.
    std::vector<std::uint8_t> save() const;
    // An empty blob loads nothing. Otherwise the blob must be whole, of a known version, with as many
    // entries as it says and nothing after them; a damaged blob changes nothing and answers false
    // with the reason. Keys already held are reset and read anew, others are added.
    bool load(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);

private:
    struct Held {
        std::unique_ptr<SToolbarStatistics> record;
        std::uint64_t made = 0; // when it was made, counted from the first
    };
    std::map<std::int32_t, Held> m_records;
    std::uint64_t m_made = 0;
};

} // namespace vqdoc
