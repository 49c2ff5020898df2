#include "vqkernel/qarta_archive.h"

#include "vqcore/informer.h"
#include "vqcore/string_collate.h"
#include "vqcore/vq_assert.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/archive_codec.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_storage.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/unsaved_items.h"
#include "win32/save_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <sys/mman.h>

namespace fs = std::filesystem;
using namespace kernel::storage;

namespace {

// The file to be updated in place is not, or no longer, as this program left it.
struct Changed_elsewhere {};

std::mutex& contents_mutex() {
    static std::mutex m;
    return m;
}

std::map<std::int32_t, Content_descriptor>& contents() {
    static auto* registry = new std::map<std::int32_t, Content_descriptor>;
    return *registry;
}

std::string lower_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string kind_of(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".qvt")
        return "template";
    if (ext == ".qvr")
        return "repository";
    if (ext == ".qvb")
        return "backup";
    return "project";
}

// The repositories a project is bound to, written with it: the model its types and data come from
// besides its own items. A count, then per repository its file name and the path it was loaded from.
constexpr std::int32_t bound_repositories_content_id = 15;
constexpr const char* bound_repositories_content_tag = "RPBD";
constexpr std::int32_t bound_repositories_version = 1;
// More than a project can use: a count past it is no list of this program's making.
constexpr std::uint32_t max_bound_repositories = 1024;

struct Bound_repository {
    std::string name;
    std::string path;
};

std::vector<std::uint8_t> encode_bound_repositories(const std::vector<std::string>& paths) {
    Byte_writer w;
    w.u32(static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        w.str(fs::path(path).filename().string());
        w.str(path);
    }
    return w.take();
}

std::vector<Bound_repository> decode_bound_repositories(const std::vector<std::uint8_t>& data) {
    Byte_reader r(data.data(), data.size(), "bound repositories");
    const std::uint32_t n = r.count(8);
    if (n > max_bound_repositories)
        r.fail(std::to_string(n) + " repositories are more than a project uses");
    std::vector<Bound_repository> list;
    list.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        Bound_repository b;
        b.name = r.str();
        b.path = r.str();
        // A name is a file name: nothing of it may lead out of the folder it is looked for in.
        const fs::path name(b.name);
        if (b.name.empty() || name.filename() != name || b.name == "." || b.name == "..")
            r.fail("repository name \"" + b.name + "\" is no file name");
        list.push_back(std::move(b));
    }
    r.expect_end();
    return list;
}

// An item as the image lists it, by its id: the item itself, already there or made, is the load's at
// the same place once its row or a value naming it has come.
using Listed_item = kernel::storage::Item_id;

// Item layout: property count, (number, value)...; collection count, (member number, element count,
// (hi, lo)...)...; owner flag, (owner hi, lo, member number).
void encode_item(qItem* item, std::vector<std::uint8_t>& out) {
    Byte_writer w(std::move(out));
    std::uint32_t n = 0;
    for (int no = 0; no < item->property_slots(); ++no)
        n += !item->get_property(no).IsEmpty() || item->get_property(no).GetType() == variant::vt_null;
    w.u32(n);
    for (int no = 0; no < item->property_slots(); ++no) {
        const variant& v = item->get_property(no);
        if (v.IsEmpty() && v.GetType() != variant::vt_null)
            continue;
        w.u32(static_cast<std::uint32_t>(no));
        encode_value(w, v);
    }
    // Collections that hold elements: counted first, then written, with nothing allocated per item.
    const auto* extra = item->extra(false);
    std::uint32_t cols = 0;
    if (extra)
        for (const auto& c : extra->collections)
            cols += c->GetElementsNo() ? 1 : 0;
    w.u32(cols);
    if (extra)
        for (const auto& c : extra->collections) {
            if (!c->GetElementsNo())
                continue;
            w.u32(static_cast<std::uint32_t>(c->get_member_no()));
            w.u32(static_cast<std::uint32_t>(c->GetElementsNo()));
            for (int i = 0; i < c->GetElementsNo(); ++i) {
                w.u32(c->GetAt(i)->get_id_hi());
                w.u32(c->GetAt(i)->get_id_lo());
            }
        }
    qCollection* owner = item->get_owner_collection();
    w.u8(owner && owner->get_owner() ? 1 : 0);
    if (owner && owner->get_owner()) {
        // The owner's member number is found from its collections.
        qItem* o = owner->get_owner();
        std::uint32_t member = 0;
        if (auto* extra = o->extra(false))
            for (const auto& c : extra->collections)
                if (c.get() == owner)
                    member = static_cast<std::uint32_t>(c->get_member_no());
        w.u32(o->get_id_hi());
        w.u32(o->get_id_lo());
        w.u32(member);
    }
    out = w.take();
}

} // namespace

bool Content_archive::register_content(const Content_descriptor& descriptor) {
    std::lock_guard lock(contents_mutex());
    for (const auto& [id, d] : contents())
        if (id != descriptor.id && d.tag == descriptor.tag)
            return false;
    contents()[descriptor.id] = descriptor;
    return true;
}

bool Content_archive::register_content_once(const Content_descriptor& descriptor) {
    {
        std::lock_guard lock(contents_mutex());
        const auto it = contents().find(descriptor.id);
        if (it != contents().end())
            return it->second.tag == descriptor.tag;
    }
    return register_content(descriptor);
}

void Content_archive::unregister_content(std::int32_t id) {
    std::lock_guard lock(contents_mutex());
    contents().erase(id);
}

const Content_descriptor* Content_archive::find(std::int32_t id) {
    std::lock_guard lock(contents_mutex());
    const auto it = contents().find(id);
    return it == contents().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------------

namespace kernel {

// The row id of each item of the open file, by item id. The file's rows come as a whole save writes
// them, each type's items in their order with rising numbers, so the rows fall into few runs of
// consecutive ids on consecutive row ids: the index keeps the runs (sorted by id) and, beside them,
// what saves since changed (rows added, and rows gone). It takes room by the runs and the changes, not
// by the project's items.
class Row_index {
public:
    static constexpr std::int64_t none = -1;

    Row_index() = default;
    // The items in row order and their row ids (empty: row i is row id i + 1).
    Row_index(const std::vector<std::uint64_t>& ids, const std::vector<std::int64_t>& rowids) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::int64_t row = rowids.empty() ? static_cast<std::int64_t>(i) + 1 : rowids[i];
            if (!m_runs.empty()) {
                Run& last = m_runs.back();
                if (ids[i] == last.first_id + last.count &&
                    row == last.first_row + static_cast<std::int64_t>(last.count)) {
                    ++last.count;
                    continue;
                }
            }
            m_runs.push_back({ids[i], row, 1});
        }
        std::sort(m_runs.begin(), m_runs.end(),
                  [](const Run& a, const Run& b) { return a.first_id < b.first_id; });
        // An id listed twice (a damaged file) keeps its first row, as a lookup of the runs finds it.
        for (std::size_t i = 1; i < m_runs.size(); ++i)
            if (m_runs[i].first_id < m_runs[i - 1].first_id + m_runs[i - 1].count) {
                m_changed.clear();
                for (std::size_t k = 0; k < ids.size(); ++k)
                    m_changed.emplace(ids[k], rowids.empty() ? static_cast<std::int64_t>(k) + 1 : rowids[k]);
                m_runs.clear();
                break;
            }
        m_runs.shrink_to_fit();
    }

    // The item's row id; `none` when it has no row.
    std::int64_t find(std::uint64_t id) const {
        if (const auto changed = m_changed.find(id); changed != m_changed.end())
            return changed->second;
        const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), id,
                                            [](std::uint64_t key, const Run& r) { return key < r.first_id; });
        if (after == m_runs.begin())
            return none;
        const Run& run = *(after - 1);
        return id - run.first_id < run.count ? run.first_row + static_cast<std::int64_t>(id - run.first_id)
                                             : none;
    }
    // The item's row is now `row` (`none`: it has none).
    void set(std::uint64_t id, std::int64_t row) { m_changed[id] = row; }

private:
    struct Run {
        std::uint64_t first_id;
        std::int64_t first_row;
        std::uint64_t count;
    };
    std::vector<Run> m_runs;
    std::unordered_map<std::uint64_t, std::int64_t> m_changed;
};

} // namespace kernel

struct qarta_archive::Impl {
    File_lock document_lock;
    // A zipped project: the zip (locked), and the folder it was unpacked into.
    std::string zip_path;
    File_lock zip_lock;
    Unpacked_folder unpacked;
    // Folders of zipped projects closed since whose repositories stay loaded: they go with them.
    std::vector<Unpacked_folder> kept_unpacked;
    // The project's unpacked folder goes, or waits for the repositories loaded from it.
    void drop_unpacked(const std::vector<std::string>& repositories, bool process_ending) {
        if (unpacked.empty())
            return;
        const fs::path folder(unpacked.path());
        const bool in_use = std::any_of(repositories.begin(), repositories.end(), [&](const std::string& r) {
            return fs::path(r).parent_path() == folder;
        });
        if (in_use && !process_ending)
            kept_unpacked.push_back(std::move(unpacked));
        else
            unpacked.remove();
        unpacked = Unpacked_folder();
    }
    // Where the read under way looks for the repositories the project is bound to first.
    std::string repository_folder;
    // Repositories loaded for the run only (as loaded): no project is bound to them.
    std::vector<std::string> temporary_repositories;
    // Contents of the open file that no descriptor claims: written back unchanged.
    std::vector<Content_record> foreign_contents;
    // The item rows of the document's file while it matches the kernel but for the items noted as
    // unsaved since: a save of the same file then writes only their rows.
    struct Rows {
        bool valid = false;
        std::int64_t count = 0;           // rows in the file
        kernel::Row_index at;             // the row id of each item that has a row
        std::vector<std::uint32_t> types; // codes of the types whose own items have rows
        // The index made from the items in row order, as read or written whole, and their row ids
        // (none: row i is row id i + 1); false when the lists disagree (a save then writes the whole
        // project).
        bool index_by_id(const std::vector<std::uint64_t>& ids, const std::vector<std::int64_t>& rowids);
        // Sorts the noted items into replaced and deleted rows and the types that gained items; false
        // when the whole project is to be written instead.
        bool note_changes(const std::vector<std::uint64_t>& noted, kernel::storage::Row_changes& changes,
                          std::vector<qType*>& grown) const;
        // Adds the rows of the grown types' new items; false when they would not follow the file's rows.
        bool note_new_items(const std::vector<qType*>& grown, kernel::storage::Row_changes& changes) const;
        // The file now holds the changes' rows, the added ones under `added_rowids`.
        void apply(const kernel::storage::Row_changes& changes,
                   const std::vector<std::int64_t>& added_rowids);
    } rows;
    void forget_rows() {
        rows = Rows{};
        kernel::unsaved::stop();
    }
    // The file now holds exactly these items, in this order, with row ids 1, 2, 3... unless given.
    void keep_rows(std::vector<std::uint64_t> ids, std::vector<std::int64_t> rowids,
                   std::vector<std::uint32_t> types) {
        rows = Rows{};
        rows.count = static_cast<std::int64_t>(ids.size());
        rows.valid = rows.index_by_id(ids, rowids);
        rows.types = std::move(types);
        kernel::unsaved::start();
    }
};

qarta_archive& qarta_archive::instance() {
    static auto* archive = new qarta_archive;
    return *archive;
}

qarta_archive::qarta_archive() : m_impl(std::make_unique<Impl>()) {}
qarta_archive::~qarta_archive() = default;

int qarta_archive::fail(int code, std::string error) {
    // Reasons quote what a file holds, damaged or not: they are shown as text, never as raw bytes.
    m_last_error = printable_text(error);
    return code;
}

int qarta_archive::find_repository(const std::string& path) const {
    std::error_code ec;
    const auto wanted = fs::weakly_canonical(path, ec);
    for (std::size_t i = 0; i < m_repositories.size(); ++i)
        if (fs::weakly_canonical(m_repositories[i], ec) == wanted)
            return static_cast<int>(i) + 1;
    return 0;
}

namespace {

// Loading is not a change the user can undo.
struct No_journal {
    qThread* t = Qarta_server::get_current_calling_thread();
    bool was = t && t->is_journaling();
    No_journal() {
        if (t)
            t->set_journaling(false);
    }
    ~No_journal() {
        if (t)
            t->set_journaling(was);
    }
};

// Origin of what a load has made until it is kept; a refused load unloads exactly these.
constexpr int loading_origin = 0xFFFF;

// What a load changes in a type that was there before it, so that a refused load can put it back.
struct Type_state {
    qType* type;
    int members;
    std::uint32_t flags;
    std::uint32_t next_instance;
};

struct Item_state {
    qItem* item;
    std::vector<variant> values;
    std::vector<std::pair<qCollection*, std::vector<qItemPtr>>> elements; // every collection it had
    qCollection* owner = nullptr;

    explicit Item_state(qItem* it) : item(it) {
        for (int no = 0; no < it->property_slots(); ++no)
            values.push_back(it->get_property(no));
        owner = it->get_owner_collection();
        if (auto* extra = it->extra(false)) {
            for (auto& c : extra->collections) {
                std::vector<qItemPtr> list;
                for (int i = 0; i < c->GetElementsNo(); ++i)
                    list.emplace_back(c->GetAt(i));
                elements.emplace_back(c.get(), std::move(list));
            }
        }
    }
    void restore() {
        for (int no = 0; no < item->property_slots(); ++no)
            item->raw_set(no, static_cast<std::size_t>(no) < values.size()
                                  ? values[static_cast<std::size_t>(no)]
                                  : variant());
        item->set_owner_collection(owner);
        auto* extra = item->extra(false);
        if (!extra)
            return;
        for (auto& c : extra->collections)
            c->raw_clear();
        // Collections made since go again.
        extra->collections.erase_if([&](const auto& c) {
            return std::none_of(elements.begin(), elements.end(),
                                [&](const auto& e) { return e.first == c.get(); });
        });
        for (auto& [c, list] : elements)
            for (const auto& e : list)
                c->raw_insert(e.get(), static_cast<std::size_t>(c->GetElementsNo()));
    }
};

// Builds the kernel's types and items of `origin` from an image, all or nothing: until keep() is
// called, everything made is under loading_origin, and destroying the load without keep() takes it
// all away again and puts back the types and type items it changed.
// The position of each item id in the load's list: an open-addressed table of positions, sized once
// from the item count, whose ids are read from the image's list itself.
struct Id_slots {
    std::vector<std::uint32_t> slots;
    std::size_t mask = 0;
};

// A type whose items the image lists, and the first place of the load's list before which every
// item of that type is made (items of a type are made in file order, so that its collection of all
// items keeps the file's order).
struct Listed_type {
    std::uint32_t code;
    qType* type;
    std::size_t made_to = 0;
    // The kernel held no item of the type when the listing began (its collection of all items lists
    // every one): none of the image's ids of it can be taken.
    bool none_in_kernel = false;
    std::size_t fresh = 0; // its items new to the kernel
};

// The load's list of the image's items in file order, one word a place: the address of the item once
// it is made (even, as items are aligned), and until then the id the image lists (odd): the place of
// its type among the load's listed types and its instance number. Only a word the load wrote from an
// item's address is ever taken as one.
class Load_places {
public:
    explicit Load_places(const std::vector<Listed_type>& types) : m_types(types) {}
    void reserve(std::size_t count) { m_places.reserve(count); }
    void push_back(std::size_t type, std::uint32_t lo) {
        m_places.push_back((std::uint64_t(lo) << 32) | (std::uint64_t(type) << 1) | 1);
    }
    std::size_t size() const noexcept { return m_places.size(); }
    // The item at that place, or null while it is not made.
    qItem* item(std::size_t at) const noexcept {
        const std::uint64_t w = m_places[at];
        if ((w & 1) != 0)
            return nullptr;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): an even word is an item's address the load wrote
        return reinterpret_cast<qItem*>(static_cast<std::uintptr_t>(w));
    }
    void set(std::size_t at, qItem* item) noexcept {
        m_places[at] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    }
    // Of a place whose item is not made: its type's place among the listed types, its number.
    std::size_t type_of(std::size_t at) const noexcept {
        return static_cast<std::size_t>((m_places[at] >> 1) & 0x7FFFFFFFu);
    }
    std::uint32_t lo_of(std::size_t at) const noexcept {
        return static_cast<std::uint32_t>(m_places[at] >> 32);
    }
    Listed_item id(std::size_t at) const {
        if (const qItem* item = this->item(at))
            return {item->get_id_hi(), item->get_id_lo()};
        return {m_types[type_of(at)].code, lo_of(at)};
    }
    void clear() noexcept {
        m_places.clear();
        m_places.shrink_to_fit();
    }
    // Every place holds its item: the ids of the items (type code << 32 | number), in place order,
    // made in the places' own room, which the list gives up.
    std::vector<std::uint64_t> take_ids() && noexcept {
        for (std::uint64_t& w : m_places) {
            VQ_ASSERT((w & 1) == 0, "an id taken from a place that holds no item");
            // NOLINTNEXTLINE(performance-no-int-to-ptr): an even word is an item's address the load wrote
            w = reinterpret_cast<const qItem*>(static_cast<std::uintptr_t>(w))->GetId();
        }
        return std::move(m_places);
    }

private:
    static_assert(sizeof(std::uintptr_t) <= sizeof(std::uint64_t) && alignof(qItem) >= 2);
    const std::vector<Listed_type>& m_types;
    std::vector<std::uint64_t> m_places;
};

class Image_ids {
public:
    static constexpr std::uint32_t none = ~std::uint32_t(0);
    explicit Image_ids(const Load_places& items) : m_items(items) {
        std::size_t size = 16;
        while (size < items.size() + items.size() / 2)
            size *= 2;
        m_ids.mask = size - 1;
        m_ids.slots.assign(size, none);
    }
    // The table of another list whose entries have the same ids at the same positions.
    Image_ids(const Load_places& items, Id_slots&& ids) : m_items(items), m_ids(std::move(ids)) {}
    Id_slots take() && { return std::move(m_ids); }
    // Enters the item at that position; false when its id is there already.
    bool insert(std::uint32_t at) {
        const Listed_item item = m_items.id(at);
        const std::uint32_t hi = item.id_hi, lo = item.id_lo;
        std::size_t i = start(hi, lo);
        for (; m_ids.slots[i] != none; i = (i + 1) & m_ids.mask)
            if (same(m_ids.slots[i], hi, lo))
                return false;
        m_ids.slots[i] = at;
        return true;
    }
    std::uint32_t find(std::uint32_t hi, std::uint32_t lo) const {
        std::size_t i = start(hi, lo);
        for (; m_ids.slots[i] != none; i = (i + 1) & m_ids.mask)
            if (same(m_ids.slots[i], hi, lo))
                return m_ids.slots[i];
        return none;
    }

private:
    bool same(std::uint32_t at, std::uint32_t hi, std::uint32_t lo) const {
        const Listed_item item = m_items.id(at);
        return item.id_lo == lo && item.id_hi == hi;
    }
    std::size_t start(std::uint32_t hi, std::uint32_t lo) const {
        const std::uint64_t k = (std::uint64_t(hi) << 32) | lo;
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & m_ids.mask;
    }
    const Load_places& m_items;
    Id_slots m_ids;
};

// The position of each item id in the load's list when every type's instance numbers run close
// together, as a project's do: one array of positions per type, indexed by the instance number less
// the type's lowest, so a reference resolves without hashing and without touching any item.
class Dense_ids {
public:
    static constexpr std::uint32_t none = ~std::uint32_t(0);
    // False (and nothing kept) when some type's numbers are too sparse for it.
    bool build(const Load_places& items) {
        for (std::size_t at = 0; at < items.size(); ++at) {
            const Listed_item d = items.id(at);
            Run* run = find_run(d.id_hi);
            if (!run) {
                m_runs.push_back({d.id_hi, d.id_lo, d.id_lo, 0, 0});
                run = &m_runs.back();
            }
            run->low = std::min(run->low, d.id_lo);
            run->high = std::max(run->high, d.id_lo);
            ++run->offset; // the count, for now
        }
        std::size_t total = 0;
        for (Run& run : m_runs) {
            const std::uint64_t span = std::uint64_t(run.high) - run.low + 1;
            if (span > 2 * std::uint64_t(run.offset) + 64) {
                m_runs.clear();
                return false;
            }
            run.span = static_cast<std::uint32_t>(span);
            run.offset = static_cast<std::uint32_t>(total);
            total += span;
        }
        m_positions.assign(total, none);
        return true;
    }
    // Enters the item at that position; false when its id is there already.
    bool insert(std::uint32_t hi, std::uint32_t lo, std::uint32_t at) {
        std::uint32_t& slot = m_positions[slot_of(*find_run(hi), lo)];
        if (slot != none)
            return false;
        slot = at;
        return true;
    }
    std::uint32_t find(std::uint32_t hi, std::uint32_t lo) const {
        const Run* run = find_run(hi);
        if (!run || lo < run->low || lo - run->low >= run->span)
            return none;
        return m_positions[slot_of(*run, lo)];
    }

private:
    struct Run {
        std::uint32_t hi, low, high, offset, span;
    };
    static std::size_t slot_of(const Run& run, std::uint32_t lo) noexcept {
        return std::size_t(run.offset) + (lo - run.low);
    }
    // Few types, and references mostly name the type of the one before.
    Run* find_run(std::uint32_t hi) const {
        if (m_last < m_runs.size() && m_runs[m_last].hi == hi)
            return const_cast<Run*>(&m_runs[m_last]);
        for (std::size_t i = 0; i < m_runs.size(); ++i)
            if (m_runs[i].hi == hi) {
                m_last = i;
                return const_cast<Run*>(&m_runs[i]);
            }
        return nullptr;
    }
    std::vector<Run> m_runs;
    std::vector<std::uint32_t> m_positions;
    mutable std::size_t m_last = 0;
};

// Room in a mapping of its own, for what a load holds only while it runs: given back to the system
// whole when freed, rather than left in the heap as touched room (on the large pages a large open's
// heap takes) that the project's own blocks, of other sizes and from their pools, do not take again.
template <class T> struct Mapped_room {
    using value_type = T;
    Mapped_room() = default;
    template <class U> Mapped_room(const Mapped_room<U>&) noexcept {}
    T* allocate(std::size_t n) {
        void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { ::munmap(p, n * sizeof(T)); }
    template <class U> bool operator==(const Mapped_room<U>&) const noexcept { return true; }
};

// The owner links a load notes until their owners' rows come, taken back by the owner's place. The
// notes of the owners of one stretch of places are kept apart, so that each stretch's room goes back
// once its last note is taken (while that stretch's rows are read).
class Owner_notes {
public:
    struct Note {
        std::uint32_t owner_at, owned_at, member;
    };
    explicit Owner_notes(std::size_t places) : m_stretches((places >> stretch_bits) + 1) {}
    bool empty() const noexcept { return m_count == 0; }
    void add(const Note& note) {
        Stretch& s = m_stretches[note.owner_at >> stretch_bits];
        // Notes mostly come in their owners' order (a file lists owned rows as their owners list
        // them): those join the queue's end; one that comes after a later owner's goes to the heap.
        auto& into = s.queue.size() == s.head || s.queue.back().owner_at <= note.owner_at ? s.queue : s.late;
        if (into.capacity() == 0)
            into.reserve(4096 / sizeof(Note)); // a page
        into.push_back(note);
        if (&into == &s.late)
            std::push_heap(s.late.begin(), s.late.end(), later);
        ++m_count;
    }
    // Takes a note of the owner at `owner_at`, which no note names a lower place than; false when
    // none is left.
    bool take(std::uint32_t owner_at, Note& note) {
        if (m_count == 0)
            return false;
        Stretch& s = m_stretches[owner_at >> stretch_bits];
        if (s.head < s.queue.size() && s.queue[s.head].owner_at == owner_at) {
            note = s.queue[s.head++];
            if (s.head == s.queue.size()) {
                s.head = 0;
                Notes().swap(s.queue);
            }
        } else if (!s.late.empty() && s.late.front().owner_at == owner_at) {
            note = s.late.front();
            std::pop_heap(s.late.begin(), s.late.end(), later);
            s.late.pop_back();
            if (s.late.empty())
                Notes().swap(s.late);
        } else {
            return false;
        }
        --m_count;
        return true;
    }

private:
    using Notes = std::vector<Note, Mapped_room<Note>>;
    // The notes of a stretch of owner places: those that came in order, from `head` on, and the
    // others in a heap by owner place.
    struct Stretch {
        Notes queue, late;
        std::size_t head = 0;
    };
    static constexpr unsigned stretch_bits = 12;
    static bool later(const Note& x, const Note& y) noexcept { return x.owner_at > y.owner_at; }
    std::vector<Stretch> m_stretches;
    std::size_t m_count = 0;
};

class Image_load {
public:
    // With `refresh`, items already in the kernel under `origin` take the image's values instead of
    // being refused as taken.
    // With `spend`, the load gives back the image's item records and packed bytes as it goes, so
    // that a large project does not hold its file's bytes beside its items: the image keeps its
    // types, contents and presentations only.
    Image_load(Archive_image& image, int origin, bool refresh = false, bool spend = false);
    ~Image_load();
    Image_load(const Image_load&) = delete;
    Image_load& operator=(const Image_load&) = delete;
    void keep();
    // Tells the sensors and data sets of every value and collection a kept refresh changed, and of the
    // items it made, so that what is on screen follows.
    void announce_changes() const;
    // Of a kept load: the ids of the image's items, in its order. The load's list of its items
    // becomes that list (the load names its items no more), so a large project's open holds no
    // second list of them.
    std::vector<std::uint64_t> take_ids() {
        VQ_ASSERT(m_kept, "the ids of a load that may still be rolled back");
        m_made.clear();
        return std::move(m_items).take_ids();
    }

private:
    // The steps of a load: the types, the list of the image's items, and then the items' rows in file
    // order, each item made or cleared when its row or a value naming it comes first.
    void build(Archive_image& image, bool spend);
    void load_types(const Archive_image& image);
    void list_items(Archive_image& image, bool spend, std::unordered_map<qType*, std::size_t>& fresh);
    std::size_t listed_type(std::uint32_t code);
    qItem* make_item(std::size_t at);
    qItem* make_ahead(std::size_t at, std::size_t rows_read);
    void roll_back() noexcept;

    No_journal m_no_journal;
    int m_origin;
    bool m_refresh = false;
    bool m_kept = false;
    std::vector<qType*> m_created_types;
    // The types of the image's items while its rows are read.
    std::vector<Listed_type> m_listed_types;
    std::size_t m_last_type = 0;
    // The image's items in file order, and which of them the load made (the others were there).
    Load_places m_items{m_listed_types};
    std::vector<bool> m_made;
    std::vector<Type_state> m_changed_types;
    std::vector<Item_state> m_changed_items;
};

Image_load::Image_load(Archive_image& image, int origin, bool refresh, bool spend)
    : m_origin(origin), m_refresh(refresh) {
    try {
        build(image, spend);
    } catch (...) {
        roll_back();
        throw;
    }
}

Image_load::~Image_load() {
    if (!m_kept)
        roll_back();
}

void Image_load::keep() {
    for (qType* type : m_created_types) {
        type->set_origin(m_origin);
        type->GetTypeQItem()->set_origin(m_origin);
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_made[i])
            m_items.item(i)->set_origin(m_origin);
    m_kept = true;
}

void Image_load::announce_changes() const {
    for (const Item_state& before : m_changed_items) {
        qItem* item = before.item;
        // The sensors themselves deliver only the values that really changed.
        for (int no = 0; no < item->property_slots(); ++no)
            kernel::notify_change(item, no, kernel::Change_what::property);
        if (auto* extra = item->extra(false))
            for (auto& c : extra->collections)
                if (c)
                    kernel::notify_change(item, -1, kernel::Change_what::elements, c.get());
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_made[i])
            kernel::notify_change(m_items.item(i), -1, kernel::Change_what::created);
}

void Image_load::roll_back() noexcept {
    m_kept = true;
    auto& engine = qEngine_resources::instance();
    for (auto& state : m_changed_items)
        state.restore();
    m_changed_items.clear();
    engine.unload(loading_origin);
    for (const auto& t : m_changed_types) {
        t.type->truncate_members(t.members);
        t.type->SetTypeFlag(~0u, false);
        t.type->SetTypeFlag(t.flags, true);
        t.type->SetInstanceId(t.next_instance);
    }
    m_created_types.clear();
    m_items.clear();
    m_made.clear();
    m_changed_types.clear();
}

std::string item_id_text(std::uint32_t hi, std::uint32_t lo) {
    return std::to_string(hi) + ":" + std::to_string(lo);
}

// Enters the image's ids in a table of their own, so that a duplicate is found as it goes in and
// references resolve in a probe or two: `dense` when every type's numbers run close together, else
// `slots`. Answers whether `dense` holds them.
bool index_image_ids(const Load_places& items, Dense_ids& dense, Id_slots& slots) {
    const auto listed_twice = [&](std::size_t i) {
        const Listed_item d = items.id(i);
        return format_error("item id " + item_id_text(d.id_hi, d.id_lo) + " is listed twice");
    };
    if (dense.build(items)) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Listed_item d = items.id(i);
            if (!dense.insert(d.id_hi, d.id_lo, static_cast<std::uint32_t>(i)))
                throw listed_twice(i);
        }
        return true;
    }
    Image_ids ids(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!ids.insert(static_cast<std::uint32_t>(i)))
            throw listed_twice(i);
    slots = std::move(ids).take();
    return false;
}

// Gives `item` the values and collection elements its bytes hold, and hands its owner (the owner's id
// and the member number of the collection that owns it) to `own`, which answers false when no such
// owner can own it.
template <class Own>
void read_item_values(const Item_bytes& blob, qItem* item, const Item_resolver& resolve, Own&& own) {
    Byte_reader r(blob.data, blob.size, "item");
    const std::uint32_t n = r.count(8);
    item->reserve_properties(static_cast<int>(n));
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t no = r.u32();
        const qMember* m = item->get_type()->get_member(static_cast<int>(no));
        if (!m || m->kind != member_property)
            r.fail("property " + std::to_string(no) + " is not a property of " + item->get_type()->GetName());
        item->raw_set(static_cast<int>(no), decode_value(r, resolve));
    }
    const std::uint32_t ncols = r.count(8);
    for (std::uint32_t k = 0; k < ncols; ++k) {
        const std::uint32_t no = r.u32();
        qCollection* c = item->get_collection(static_cast<int>(no));
        if (!c)
            r.fail("member " + std::to_string(no) + " is not a collection");
        const std::uint32_t count = r.count(8);
        c->raw_reserve(static_cast<std::size_t>(c->GetElementsNo()) + count);
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::uint32_t hi = r.u32(), lo = r.u32();
            qItem* element = resolve(hi, lo);
            if (!element || element->get_type() != c->get_element_type())
                r.fail("collection element " + item_id_text(hi, lo) + " is missing or of another type");
            c->raw_insert(element, static_cast<std::size_t>(c->GetElementsNo()));
        }
    }
    if (r.u8()) {
        const std::uint32_t hi = r.u32(), lo = r.u32(), no = r.u32();
        if (!own(hi, lo, no))
            r.fail("owner of an item is missing");
    }
    r.expect_end();
}

void Image_load::load_types(const Archive_image& image) {
    auto& engine = qEngine_resources::instance();
    std::unordered_set<std::uint32_t> codes;
    for (const auto& t : image.types) {
        if (!codes.insert(t.code).second)
            throw format_error("type " + t.name + " is listed twice");
        qType* type = engine.get_qtype(t.code);
        if (!type) {
            if (engine.get_qtype(t.name))
                throw format_error("type name " + t.name + " is taken by another type code");
            type = engine.create_type(t.code, t.name, loading_origin);
            if (!type)
                throw format_error("type " + t.name + " cannot be made");
            m_created_types.push_back(type);
        } else {
            // A repository may name a type another way (the conflict is told); a project may not.
            if (m_origin <= 0 && kernel::fold_name(type->GetName()) != kernel::fold_name(t.name))
                throw format_error("type code of " + t.name + " belongs to " + type->GetName());
            m_changed_types.push_back(
                {type, type->get_members_count(), type->GetTypeFlags(), type->GetInstanceId()});
        }
        type->decode_members(t.members);
        type->SetTypeFlag(t.flags, true);
        if (type->GetInstanceId() < t.next_instance)
            type->SetInstanceId(t.next_instance);
    }
}

// Lists the image's items in the load's places, each with its type, and counts per type the items new
// to the kernel.
void Image_load::list_items(Archive_image& image, bool spend,
                            std::unordered_map<qType*, std::size_t>& fresh) {
    auto& engine = qEngine_resources::instance();
    const std::size_t count = kernel::storage::item_count(image);
    const bool packed = !image.packed_at.empty();
    m_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Listed_item it = packed ? image.packed_ids[i] : kernel::storage::item_id(image, i);
        const std::size_t t = listed_type(it.id_hi);
        m_items.push_back(t, it.id_lo);
        if (it.id_lo == 0)
            continue;
        Listed_type& listed = m_listed_types[t];
        if (!listed.none_in_kernel)
            if (qItem* existing = engine.get_qitem(it.id_hi, it.id_lo)) {
                if (!m_refresh || existing->origin() != m_origin)
                    throw format_error("item id " + item_id_text(it.id_hi, it.id_lo) + " is already in use");
                continue;
            }
        ++listed.fresh;
    }
    for (const Listed_type& listed : m_listed_types)
        if (listed.fresh != 0)
            fresh[listed.type] += listed.fresh;
    // Packed bytes are found by position alone: the image's ids are no longer needed.
    if (spend)
        std::vector<kernel::storage::Item_id>().swap(image.packed_ids);
}

// The place among the listed types of the type with that code. A file lists each type's items
// together: the type before is asked first.
std::size_t Image_load::listed_type(std::uint32_t code) {
    if (m_last_type < m_listed_types.size() && m_listed_types[m_last_type].code == code)
        return m_last_type;
    for (std::size_t t = 0; t < m_listed_types.size(); ++t)
        if (m_listed_types[t].code == code)
            return m_last_type = t;
    qType* type = qEngine_resources::instance().get_qtype(code);
    if (!type)
        throw format_error("item of unknown type " + std::to_string(code));
    m_listed_types.push_back({code, type, 0, type->GetQAllItemCollection()->GetElementsNo() == 0, 0});
    return m_last_type = m_listed_types.size() - 1;
}

// Makes (or, in a refresh, clears) the item of the place `at`, which has none yet.
qItem* Image_load::make_item(std::size_t at) {
    qType* type = m_listed_types[m_items.type_of(at)].type;
    const std::uint32_t lo = m_items.lo_of(at);
    if (lo == 0) {
        qItem* item = type->GetTypeQItem();
        if (type->origin() != loading_origin)
            m_changed_items.emplace_back(item);
        m_items.set(at, item);
        return item;
    }
    // Only a refresh finds its items there (the listing refused them otherwise); the ids are listed
    // once each, so none of them is one made before it here.
    if (qItem* item =
            m_refresh ? qEngine_resources::instance().get_qitem(type->get_type_code(), lo) : nullptr) {
        // Refreshed: the image's state replaces the item's whole, as a fresh item would take it.
        m_changed_items.emplace_back(item);
        for (int no = 0; no < item->property_slots(); ++no)
            item->raw_set(no, variant());
        if (auto* extra = item->extra(false))
            for (auto& c : extra->collections)
                if (c)
                    c->raw_clear();
        item->set_owner_collection(nullptr);
        m_items.set(at, item);
        return item;
    }
    qItem* item = qEngine_resources::instance().create_item(nullptr, type, lo, loading_origin);
    if (!item)
        throw format_error("item cannot be made");
    m_items.set(at, item);
    m_made[at] = true;
    return item;
}

// The item of the place `at`, after the rows read so far, named by a value before its row comes.
// The items of its type listed before it are made first, so that each type's items are made, and
// kept in its collection of all items, in file order.
qItem* Image_load::make_ahead(std::size_t at, std::size_t rows_read) {
    if (m_items.lo_of(at) != 0) {
        const std::size_t t = m_items.type_of(at);
        for (std::size_t p = std::max(m_listed_types[t].made_to, rows_read); p < at; ++p)
            if (!m_items.item(p) && m_items.type_of(p) == t && m_items.lo_of(p) != 0)
                make_item(p);
        m_listed_types[t].made_to = at + 1;
    }
    return make_item(at);
}

void Image_load::build(Archive_image& image, bool spend) {
    load_types(image);
    struct Listing_ends {
        Image_load& load;
        ~Listing_ends() { load.m_listed_types.clear(); }
    } listing_ends{*this};
    // Items new to the kernel, per type: their memory is taken in one piece.
    std::unordered_map<qType*, std::size_t> fresh;
    list_items(image, spend, fresh);
    Dense_ids dense;
    Id_slots id_slots;
    const bool is_dense = index_image_ids(m_items, dense, id_slots);
    // One pool holds the items of every type: the room for all of them is asked at once (a room asked
    // per type would count the room asked for the type before).
    std::size_t fresh_items = 0;
    for (const auto& [type, count] : fresh)
        fresh_items += count;
    qItem::reserve(fresh_items);
    // Each type's collection of all items takes room for its new items once, rather than doubling
    // past them and keeping the doubled room for as long as the project is open.
    for (const auto& [type, count] : fresh) {
        qCollection* all = type->GetQAllItemCollection();
        all->raw_reserve(static_cast<std::size_t>(all->GetElementsNo()) + count);
    }
    auto& engine = qEngine_resources::instance();
    const std::size_t count = m_items.size();
    engine.reserve_items(count);
    // One pass over the rows: each item is made when its row comes, or before it when a value names
    // it, so that the items come while the rows' bytes go (a large project's load would otherwise
    // hold every item beside its file's bytes).
    m_made.assign(count, false);
    const Image_ids ids(m_items, std::move(id_slots));
    std::size_t rows_read = 0;
    // The place of an id in the image's list (Dense_ids::none: not the image's). An image item of
    // type id 0 stands for its type's own item, which has that id as well.
    const auto place_of = [&](std::uint32_t hi, std::uint32_t lo) {
        return is_dense ? dense.find(hi, lo) : ids.find(hi, lo);
    };
    // The item of an id at its place: the kernel's when the image lists none, else made now if its row
    // is still to come (the places before the row being read hold their items, and so does its own).
    const auto item_at = [&](std::uint32_t at, std::uint32_t hi, std::uint32_t lo) -> qItem* {
        if (at == Dense_ids::none)
            return engine.get_qitem(hi, lo);
        qItem* item = m_items.item(at);
        return item ? item : make_ahead(at, rows_read + 1);
    };
    const Item_resolver resolve = [&](std::uint32_t hi, std::uint32_t lo) {
        return item_at(place_of(hi, lo), hi, lo);
    };
    // An owner whose row is still to come is not made for the rows of the items it owns: a file may
    // list all of those first, and the owners with their collections would then be held beside the
    // rows still to read. The link waits for the owner's row instead, noted by the owner's place, in
    // room that goes back to the system with the last note. An owner that is made already, or that is
    // the kernel's, owns the item at once; so does an owner named by the link noted just before, as
    // one that owns a run of rows (the project its activities): made once, it costs less than a note
    // for each of them.
    Owner_notes owners_to_come(count);
    std::uint32_t last_noted = Dense_ids::none;
    // The owner type and member last found to own a collection: the notes of a file mostly ask the same.
    const qType* owning_type = nullptr;
    std::uint32_t owning_member = 0;
    const auto own = [&](std::uint32_t hi, std::uint32_t lo, std::uint32_t no) -> bool {
        const std::uint32_t at = place_of(hi, lo);
        if (at != Dense_ids::none && lo != 0 && at != last_noted && !m_items.item(at)) {
            // Refused as at once when no item of the owner's type has a collection of that member.
            const qType* type = m_listed_types[m_items.type_of(at)].type;
            if (type != owning_type || no != owning_member) {
                const qMember* m = type->get_member(static_cast<int>(no));
                if (!m || m->kind != member_collection || !engine.get_qtype(m->value_type))
                    return false;
                owning_type = type;
                owning_member = no;
            }
            owners_to_come.add({at, static_cast<std::uint32_t>(rows_read), no});
            last_noted = at;
            return true;
        }
        qItem* owner = item_at(at, hi, lo);
        qCollection* c = owner ? owner->get_collection(static_cast<int>(no)) : nullptr;
        if (!c)
            return false;
        m_items.item(rows_read)->set_owner_collection(c);
        return true;
    };
    for (; rows_read < count; ++rows_read) {
        const std::size_t i = rows_read;
        if ((i & 0xFFF) == 0xFFF) {
            informer->keep_progress_shown();
            if (spend)
                give_back_item_bytes(image, i);
        }
        qItem* item = m_items.item(i);
        if (!item)
            item = make_item(i);
        read_item_values(item_bytes(image, i), item, resolve, own);
        for (Owner_notes::Note link; owners_to_come.take(static_cast<std::uint32_t>(i), link);) {
            qCollection* c = item->get_collection(static_cast<int>(link.member));
            VQ_ASSERT(c, "an owner's collection checked when its link was noted");
            m_items.item(link.owned_at)->set_owner_collection(c);
        }
    }
    // Every place has its row, and each link waited for a row after its own.
    VQ_ASSERT(owners_to_come.empty(), "an owner link left without its owner's row");
    if (spend) {
        // The rows are read: what is left of their bytes, and the list of where each begins, go now
        // rather than with the image, before the rest of the open takes its room.
        std::vector<std::uint8_t>().swap(image.packed);
        std::vector<std::uint32_t>().swap(image.packed_at);
        // A large project's values have filled the pools: the room left untaken in their last chunks
        // goes back, rather than stay resident beside the project for as long as it is open.
        qItem::give_back_untaken_pooled_room();
    }
}

// The archive of `origin`'s types and items. Without `with_items`, the types, contents and presentations
// only. `ids` and `own_types`, when given, receive the ids of the items in the order they are written and
// the codes of the types whose own items are among them.
Archive_image build_image(int origin, const std::string& kind, bool with_items = true,
                          std::vector<std::uint64_t>* ids = nullptr,
                          std::vector<std::uint32_t>* own_types = nullptr) {
    auto& engine = qEngine_resources::instance();
    Archive_image image;
    image.kind = kind;
    // A type's own item is stored under instance number 0.
    struct Stored {
        qItem* item;
        std::uint32_t hi, lo;
    };
    auto order = std::make_shared<std::vector<Stored>>();
    for (qType* type : engine.get_types()) {
        qCollection* all = type->GetQAllItemCollection();
        std::vector<qItem*> mine;
        const bool own_type = type->origin() == origin;
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (all->GetAt(i)->origin() == origin) {
                mine.push_back(all->GetAt(i));
                if (!with_items)
                    break; // one tells that the type is stored
            }
        if (!own_type && mine.empty())
            continue;
        if (own_type && own_types)
            own_types->push_back(type->get_type_code());
        // Types are stored with their members, so a file reads back without the repository that
        // defined them.
        image.types.push_back({type->get_type_code(), type->GetName(), type->GetTypeFlags(),
                               type->GetInstanceId(), type->encode_members()});
        if (own_type && with_items)
            order->push_back({type->GetTypeQItem(), type->get_type_code(), 0});
        if (with_items)
            for (qItem* item : mine)
                order->push_back({item, item->get_id_hi(), item->get_id_lo()});
    }
    if (ids) {
        ids->reserve(order->size());
        for (const Stored& at : *order)
            ids->push_back((std::uint64_t(at.hi) << 32) | at.lo);
    }
    // Each item is encoded as the file takes it: the save holds no encoded copy of the project.
    image.item_source.count = order->size();
    image.item_source.fill = [order](std::size_t i, kernel::storage::Item_record& record) {
        if ((i & 0xFFF) == 0xFFF)
            informer->keep_progress_shown();
        const Stored& at = (*order)[i];
        record.id_hi = at.hi;
        record.id_lo = at.lo;
        encode_item(at.item, record.properties);
    };
    kernel::presentation_storage::export_presentations(origin, image);
    return image;
}

// A folder as one path, however it was written (links, "..", a closing separator).
std::string sound_folder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        p = fs::path(folder).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The user's changes to a repository (see set_repository_edits_folders) put over its image as read: each
// changed item takes the place of the installed one of its id. Items the installed repository no
// longer has stay out, so that nothing of the user's can stop the repository from opening. Answers
// why the changes could not be read (then the image stays as installed), else the empty text.
std::string read_edits_over(const std::string& edits, Archive_image& image) {
    std::error_code ec;
    if (edits.empty() || !fs::exists(edits, ec))
        return std::string();
    Archive_image over;
    const auto r = read_archive(edits, over);
    if (r.status != Read_status::ok)
        return edits + ": the changes to the repository cannot be read (" + r.error + ")";
    std::unordered_map<std::uint64_t, std::size_t> at;
    at.reserve(image.items.size());
    for (std::size_t i = 0; i < image.items.size(); ++i)
        at.emplace((std::uint64_t(image.items[i].id_hi) << 32) | image.items[i].id_lo, i);
    for (auto& it : over.items)
        if (const auto found = at.find((std::uint64_t(it.id_hi) << 32) | it.id_lo); found != at.end())
            image.items[found->second].properties = std::move(it.properties);
    return std::string();
}

} // namespace

int qarta_archive::read(CVQSuperDoc* doc, const std::string& path, const std::string& repository_folder,
                        int) {
    m_impl->repository_folder = repository_folder;
    return read_file(doc, path, false);
}

int qarta_archive::convert_and_read(CVQSuperDoc* doc, const std::string& path,
                                    const std::string& repository_folder, int) {
    m_impl->repository_folder = repository_folder;
    return read_file(doc, path, true);
}

int qarta_archive::read_zipped(CVQSuperDoc* doc, const std::string& path, bool convert) {
    File_lock zip_lock;
    switch (lock_file(path, zip_lock)) {
    case Read_status::ok:
        break;
    case Read_status::locked:
        return fail(result_locked, path + ": the file is in use by another process");
    default:
        return fail(result_refused, path + ": cannot be read");
    }
    Unpacked_folder unpacked;
    if (!unpacked.make())
        return fail(result_refused, path + ": no folder to unpack into");
    const std::string folder = unpacked.path();
    std::vector<std::string> files;
    std::string error;
    std::error_code ec;
    // A refused zip leaves no repository of its own loaded: their files go with the folder.
    const std::size_t repositories_before = m_repositories.size();
    const auto give_up = [&](int code, std::string why) {
        for (std::size_t i = m_repositories.size(); i > repositories_before; --i) {
            qEngine_resources::instance().unload(static_cast<int>(i));
            presentation_library.unload(static_cast<int>(i));
        }
        m_repositories.resize(std::min(m_repositories.size(), repositories_before));
        unpacked.remove();
        return fail(code, std::move(why));
    };
    if (!extract_zip(path, folder, files, error))
        return give_up(result_refused, error);
    std::string project;
    for (const auto& f : files) {
        const std::string ext = lower_extension(f);
        if (ext == ".qvp" || ext == ".qvt") {
            if (!project.empty())
                return give_up(result_refused, path + ": more than one project in the zip");
            project = f;
        }
    }
    if (project.empty())
        return give_up(result_refused, path + ": no project in the zip");
    // Repositories that travel with the project, unless one of that name is loaded already.
    for (const auto& f : files) {
        if (lower_extension(f) != ".qvr")
            continue;
        const auto name = fs::path(f).filename();
        const bool loaded = std::any_of(m_repositories.begin(), m_repositories.end(),
                                        [&](const std::string& r) { return fs::path(r).filename() == name; });
        if (!loaded && open_repository(nullptr, f, "") != result_loaded)
            return give_up(result_refused, m_last_error);
    }
    const int code = read_file(doc, project, convert);
    if (code != result_loaded && code != result_converted)
        return give_up(code, m_last_error);
    m_impl->zip_path = path;
    m_impl->zip_lock = std::move(zip_lock);
    m_impl->unpacked = std::move(unpacked);
    return code;
}

std::string qarta_archive::opened_file() const {
    return m_impl->zip_path.empty() ? m_document_path : m_impl->zip_path;
}

int qarta_archive::read_file(CVQSuperDoc* doc, const std::string& named, bool convert) {
    m_last_error.clear();
    // Opened through a link, the project is the file the link leads to: that file is locked, and the
    // save in place writes it, not a new file over the link.
    const std::string path = win32::save_files::link_target(named);
    std::error_code ec;
    if (m_nDocumentState & doc_loaded) {
        const auto wanted = fs::weakly_canonical(path, ec);
        if ((!m_document_path.empty() && fs::weakly_canonical(m_document_path, ec) == wanted) ||
            (!m_impl->zip_path.empty() && fs::weakly_canonical(m_impl->zip_path, ec) == wanted))
            return result_nothing_to_do;
    }
    if (lower_extension(path) == ".qvpzip") {
        if (m_nDocumentState & doc_loaded)
            close_document(doc);
        return read_zipped(doc, path, convert);
    }
    try {
        Archive_image image;
        File_lock lock;
        // A template read for a new project is only read: others may make projects from it meanwhile,
        // and the new project never writes back to it.
        const bool from_template = (m_nDocumentState & doc_from_template) != 0;
        const auto r =
            read_archive(path, image, from_template ? Lock_mode::none : Lock_mode::exclusive, &lock, true);
        switch (r.status) {
        case Read_status::ok:
            break;
        case Read_status::locked:
            return fail(result_locked, r.error);
        case Read_status::foreign:
            return fail(result_not_handled, r.error);
        case Read_status::missing:
        case Read_status::damaged:
        case Read_status::io_error:
            return fail(result_refused, r.error);
        }
        // The repositories the project is bound to: the archive's own content, read here and written
        // by every save. A file written before they were noted names none.
        std::vector<Bound_repository> bound;
        for (auto c = image.contents.begin(); c != image.contents.end();) {
            if (c->id != bound_repositories_content_id) {
                ++c;
                continue;
            }
            if (c->tag != bound_repositories_content_tag || c->version > bound_repositories_version)
                return fail(result_refused, path + ": content " + c->tag + " version " +
                                                std::to_string(c->version) +
                                                " is not one this program reads");
            try {
                bound = decode_bound_repositories(c->data);
            } catch (const format_error& e) {
                return fail(result_refused, path + ": " + e.what());
            }
            c = image.contents.erase(c);
        }
        // Contents: newer than this program refuses; older ones need a conversion.
        bool converted = false;
        std::vector<std::pair<const Content_descriptor*, Content_record*>> known;
        std::vector<Content_record> foreign;
        for (auto& c : image.contents) {
            const Content_descriptor* d = Content_archive::find(c.id);
            if (!d || d->tag != c.tag) {
                foreign.push_back(c);
                continue;
            }
            if (c.version > d->version) {
                // The document says what a file of a newer program means to its user.
                const std::string detail = path + ": content " + c.tag + " version " +
                                           std::to_string(c.version) + " is newer than this program's " +
                                           std::to_string(d->version);
                return fail(result_refused,
                            doc != nullptr ? doc->GetCheckDocumentFailedMessage(
                                                    CVQSuperDoc::check_system_files_older, vq_string(detail))
                                                 .str()
                                           : detail);
            }
            if (c.version < d->version) {
                if (!convert && !(m_nStartupFlags & startup_allow_upgrade))
                    return fail(result_needs_conversion, path + ": content " + c.tag +
                                                             " needs conversion from version " +
                                                             std::to_string(c.version));
                if (!d->convert || !d->convert(c.version, c.data))
                    return fail(result_conversion_failed,
                                path + ": content " + c.tag + " cannot be converted");
                c.version = d->version;
                converted = true;
            }
            known.emplace_back(d, &c);
        }
        if (m_nDocumentState & doc_loaded)
            close_document(doc);
        m_impl->forget_rows();
        // The bound repositories come in before the project's items, which may be of their types. Those
        // loaded for a project that then fails to open go with it.
        struct Opened_for_project {
            qarta_archive& archive;
            std::size_t before;
            bool kept = false;
            ~Opened_for_project() {
                if (kept)
                    return;
                for (std::size_t i = archive.m_repositories.size(); i > before; --i) {
                    qEngine_resources::instance().unload(static_cast<int>(i));
                    presentation_library.unload(static_cast<int>(i));
                }
                archive.m_repositories.resize(std::min(archive.m_repositories.size(), before));
            }
        } opened{*this, m_repositories.size()};
        std::string missing;
        for (const Bound_repository& b : bound) {
            const bool loaded =
                std::any_of(m_repositories.begin(), m_repositories.end(),
                            [&](const std::string& r) { return fs::path(r).filename() == fs::path(b.name); });
            if (loaded)
                continue;
            // Looked for in the repository folder, where it was loaded from, then beside the project.
            std::vector<std::string> places;
            if (!m_impl->repository_folder.empty())
                places.push_back((fs::path(m_impl->repository_folder) / b.name).string());
            if (!b.path.empty())
                places.push_back(b.path);
            places.push_back((fs::path(path).parent_path() / b.name).string());
            bool found = false;
            for (const std::string& place : places) {
                if (!fs::is_regular_file(place, ec))
                    continue;
                if (const int code = open_repository(nullptr, place, ""); code != result_loaded)
                    return fail(code == result_server_exception ? code : result_refused,
                                path + ": the repository " + b.name + " it uses: " + m_last_error);
                found = true;
                break;
            }
            // Its types are stored with the project, which opens without it; the user hears which.
            if (!found)
                missing += (missing.empty() ? "" : ", ") + b.name;
        }
        Image_load load(image, 0, false, true);
        // What the contents' readers change from here on differs from the file.
        struct Unsaved_record {
            Impl& impl;
            bool kept = false;
            ~Unsaved_record() {
                if (!kept)
                    impl.forget_rows();
            }
        } record{*m_impl};
        if (!from_template)
            kernel::unsaved::start();
        for (const auto& [d, c] : known) {
            std::string error;
            if (d->read && !d->read(doc, c->data, error))
                return fail(result_refused, path + ": content " + c->tag + ": " + error);
        }
        load.keep();
        // The rows' index is made before the presentations come in, from the load's own list, which
        // goes with it.
        if (!from_template) {
            auto& rows = m_impl->rows;
            rows = {};
            const std::vector<std::uint64_t> ids = load.take_ids();
            rows.count = static_cast<std::int64_t>(ids.size());
            rows.valid = rows.index_by_id(ids, image.rowids);
            std::vector<std::int64_t>().swap(image.rowids);
            // The types whose own items the file holds.
            for (const std::uint64_t id : ids)
                if (static_cast<std::uint32_t>(id) == 0)
                    rows.types.push_back(static_cast<std::uint32_t>(id >> 32));
        }
        // Damaged presentation records are refused one by one; the project opens without them.
        presentation_library.unload(0);
        kernel::presentation_storage::import_presentations(image, 0, path);
        record.kept = !from_template;
        m_impl->document_lock = std::move(lock);
        m_impl->foreign_contents = std::move(foreign);
        m_document_path = from_template ? std::string() : path;
        m_nDocumentState = (m_nDocumentState | doc_loaded) & ~doc_closed;
        ++m_stamp;
        opened.kept = true;
        m_last_error =
            missing.empty() ? std::string() : path + ": the repositories it uses were not found: " + missing;
        return converted ? result_converted : result_loaded;
    } catch (const format_error& e) {
        return fail(result_refused, path + ": damaged archive (" + e.what() + ")");
    } catch (const std::exception& e) {
        return fail(result_server_exception, path + ": " + e.what());
    }
}

std::string qarta_archive::save_target_of(const std::string& path) const {
    return !path.empty() ? path : !m_impl->zip_path.empty() ? m_impl->zip_path : m_document_path;
}

int qarta_archive::claim_save_target(const std::string& target, Save_place& place, Save_target& claim) {
    std::error_code ec;
    const auto wanted = fs::weakly_canonical(target, ec);
    // The same file is the very one opened and locked, not only one of the same name: another program
    // may have put a file of its own in its place, which another process may hold open.
    place.same_zip = !m_impl->zip_path.empty() && fs::weakly_canonical(m_impl->zip_path, ec) == wanted &&
                     m_impl->zip_lock.is_file_at(target);
    place.same_file =
        place.same_zip || (!m_document_path.empty() && fs::weakly_canonical(m_document_path, ec) == wanted &&
                           m_impl->document_lock.is_file_at(target));
    if (place.same_file)
        return result_loaded;
    // Another file is this save's alone from here until the new file is in place.
    std::string why;
    switch (claim.claim(target, why)) {
    case Read_status::ok:
        return result_loaded;
    case Read_status::locked:
        return fail(result_locked, target + ": the file is in use by another process");
    default:
        return fail(result_refused, std::move(why));
    }
}

void qarta_archive::add_contents(CVQSuperDoc* doc, Archive_image& image) const {
    {
        std::lock_guard lock(contents_mutex());
        for (const auto& [id, d] : contents())
            if (d.write)
                image.contents.push_back({d.id, d.tag, d.version, d.write(doc)});
    }
    for (const auto& c : m_impl->foreign_contents)
        image.contents.push_back(c);
    std::vector<std::string> bound;
    for (const std::string& r : m_repositories)
        if (std::find(m_impl->temporary_repositories.begin(), m_impl->temporary_repositories.end(), r) ==
            m_impl->temporary_repositories.end())
            bound.push_back(r);
    image.contents.push_back({bound_repositories_content_id, bound_repositories_content_tag,
                              bound_repositories_version, encode_bound_repositories(bound)});
}

bool qarta_archive::Impl::Rows::index_by_id(const std::vector<std::uint64_t>& ids,
                                            const std::vector<std::int64_t>& rowids) {
    if (!rowids.empty() && rowids.size() != ids.size())
        return false;
    at = kernel::Row_index(ids, rowids);
    return true;
}

bool qarta_archive::Impl::Rows::note_changes(const std::vector<std::uint64_t>& noted,
                                             kernel::storage::Row_changes& changes,
                                             std::vector<qType*>& grown) const {
    auto& engine = qEngine_resources::instance();
    for (const std::uint64_t id : noted) {
        const auto hi = static_cast<std::uint32_t>(id >> 32), lo = static_cast<std::uint32_t>(id);
        qItem* item = nullptr;
        if (lo == 0) {
            if (qType* type = engine.get_qtype(hi); type && type->origin() == 0)
                item = type->GetTypeQItem();
        } else if (qItem* found = engine.get_qitem(hi, lo);
                   found && !found->is_deleted() && found->origin() == 0) {
            item = found;
        }
        const std::int64_t row = at.find(id);
        if (item && row != kernel::Row_index::none) {
            changes.replaced.push_back({row, hi, lo, {}});
            encode_item(item, changes.replaced.back().properties);
        } else if (item) {
            // A type's own record always has its row.
            if (lo == 0)
                return false;
            if (std::find(grown.begin(), grown.end(), item->get_type()) == grown.end())
                grown.push_back(item->get_type());
        } else if (row != kernel::Row_index::none) {
            changes.deleted.push_back({row, hi, lo, {}});
        }
    }
    return true;
}

bool qarta_archive::Impl::Rows::note_new_items(const std::vector<qType*>& grown,
                                               kernel::storage::Row_changes& changes) const {
    // New items go after the rows, in the order of their type's items: the file must list each type's
    // items in that order, as a whole save writes them, or the whole project is written.
    for (qType* type : grown) {
        qCollection* all = type->GetQAllItemCollection();
        std::int64_t last = 0;
        bool past_rows = false;
        for (int i = 0; i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            if (item->origin() != 0)
                continue;
            if (const std::int64_t row = at.find(item->GetId()); row != kernel::Row_index::none) {
                if (past_rows || row < last)
                    return false;
                last = row;
                continue;
            }
            past_rows = true;
            changes.added.push_back({item->get_id_hi(), item->get_id_lo(), {}});
            encode_item(item, changes.added.back().properties);
        }
    }
    return true;
}

void qarta_archive::Impl::Rows::apply(const kernel::storage::Row_changes& changes,
                                      const std::vector<std::int64_t>& added_rowids) {
    for (const auto& row : changes.deleted)
        at.set((std::uint64_t(row.id_hi) << 32) | row.id_lo, kernel::Row_index::none);
    for (std::size_t i = 0; i < changes.added.size(); ++i)
        at.set((std::uint64_t(changes.added[i].id_hi) << 32) | changes.added[i].id_lo, added_rowids[i]);
    count +=
        static_cast<std::int64_t>(changes.added.size()) - static_cast<std::int64_t>(changes.deleted.size());
}

bool qarta_archive::save_changed_rows(CVQSuperDoc* doc, const std::string& file) {
    auto& rows = m_impl->rows;
    // The types whose own items have rows must be the file's.
    std::vector<std::uint32_t> own_types;
    for (qType* type : qEngine_resources::instance().get_types())
        if (type->origin() == 0)
            own_types.push_back(type->get_type_code());
    std::vector<std::uint32_t> file_types = rows.types;
    std::sort(own_types.begin(), own_types.end());
    std::sort(file_types.begin(), file_types.end());
    if (own_types != file_types)
        return false;
    const std::vector<std::uint64_t> noted = kernel::unsaved::take();
    // Past this many, a fresh file is written sooner than the rows are found and replaced.
    if (noted.size() > static_cast<std::size_t>(rows.count / 2))
        return false;
    kernel::storage::Row_changes changes;
    std::vector<qType*> grown;
    if (!rows.note_changes(noted, changes, grown) || !rows.note_new_items(grown, changes))
        return false;
    Archive_image image = build_image(0, kind_of(file), false);
    add_contents(doc, image);
    std::vector<std::int64_t> added_rowids;
    std::string error;
    bool replaced = false;
    if (!kernel::storage::update_archive(file, image, rows.count, changes, added_rowids, error,
                                         m_impl->document_lock, &replaced)) {
        if (replaced)
            throw Changed_elsewhere();
        return false;
    }
    rows.apply(changes, added_rowids);
    return true;
}

std::optional<int> qarta_archive::save_in_place(CVQSuperDoc* doc, const std::string& target) {
    auto& rows = m_impl->rows;
    try {
        if (save_changed_rows(doc, target)) {
            ++m_stamp;
            return result_loaded;
        }
    } catch (const Changed_elsewhere&) {
        if (!m_impl->document_lock.is_file_at(target) && is_locked_elsewhere(target)) {
            rows.valid = false;
            return fail(result_locked, target + ": the file is in use by another process");
        }
    } catch (const std::exception&) {
    }
    rows.valid = false;
    return std::nullopt;
}

int qarta_archive::write_zipped(const std::string& target, const Archive_image& image, bool copy,
                                const Save_place& place, const Save_target* claimed) {
    std::error_code ec;
    std::string error;
    // The project and the repositories it uses, side by side in one zip.
    const fs::path folder =
        fs::path(target).parent_path().empty() ? fs::path(".") : fs::path(target).parent_path();
    std::string project = (folder / (fs::path(target).stem().string() + ".qvp")).string();
    // The inner project is a private file beside the zip, gone once the zip is written.
    std::string inner;
    if (!win32::save_files::make_beside(project, "zipping", inner))
        return fail(result_refused, "cannot create a file beside " + project + ": " + std::strerror(errno));
    if (!write_archive(inner, image, error)) {
        fs::remove(inner, ec);
        win32::save_files::forget_beside(inner);
        return fail(result_refused, error);
    }
    std::vector<Zip_entry> entries{{fs::path(project).filename().string(), inner}};
    for (const auto& repo : m_repositories)
        entries.push_back({fs::path(repo).filename().string(), repo});
    // A zip saved under a new name is the project's file from now on, locked as the old one was.
    File_lock new_zip_lock;
    const bool ok = write_zip(target, entries, error,
                              place.same_zip ? &m_impl->zip_lock
                              : copy         ? nullptr
                                             : &new_zip_lock,
                              claimed);
    fs::remove(inner, ec);
    win32::save_files::forget_beside(inner);
    if (!ok)
        return fail(result_refused, error);
    if (!place.same_zip && !copy) {
        m_impl->zip_lock = std::move(new_zip_lock);
        m_impl->zip_path = target;
    }
    return result_loaded;
}

int qarta_archive::save_whole(CVQSuperDoc* doc, const std::string& target, bool copy, bool zipped,
                              const Save_place& place, const Save_target* claimed) {
    std::vector<std::uint64_t> written_ids;
    std::vector<std::uint32_t> written_types;
    const bool keeps_rows = !copy && !zipped;
    Archive_image image = build_image(0, kind_of(target), true, keeps_rows ? &written_ids : nullptr,
                                      keeps_rows ? &written_types : nullptr);
    add_contents(doc, image);
    if (zipped) {
        if (const int written = write_zipped(target, image, copy, place, claimed); written != result_loaded)
            return written;
    } else if (std::string error;
               !write_archive(target, image, error, copy ? nullptr : &m_impl->document_lock, claimed)) {
        return fail(result_refused, error);
    }
    if (keeps_rows && !place.same_file && !m_impl->zip_path.empty()) {
        // A zipped project saved as a plain file lives in that file now: the zip is let go, and so is the
        // copy unpacked from it.
        m_impl->zip_lock.release();
        m_impl->zip_path.clear();
        m_impl->drop_unpacked(m_repositories, m_process_ending);
    }
    if (keeps_rows) {
        m_document_path = target;
        m_impl->keep_rows(std::move(written_ids), {}, std::move(written_types));
    }
    ++m_stamp;
    return result_loaded;
}

int qarta_archive::save(CVQSuperDoc* doc, const std::string& path, int mode) {
    m_last_error.clear();
    const std::string target = save_target_of(path);
    if (target.empty())
        return fail(result_refused, "qarta_archive::save - no file name");
    if (m_nDocumentState & doc_saving)
        return fail(result_refused, "qarta_archive::save - a save is already running");
    if (std::string why = win32::save_files::refusal(target); !why.empty())
        return fail(result_refused, std::move(why));
    if (std::string why = win32::save_files::read_only_refusal(target); !why.empty())
        return fail(result_refused, std::move(why));
    Save_place place;
    Save_target claim;
    if (const int claimed = claim_save_target(target, place, claim); claimed != result_loaded)
        return claimed;
    // The document and the calling thread say a save runs until it returns, however it returns.
    struct Saving {
        qarta_archive& a;
        qThread* t = Qarta_server::get_current_calling_thread();
        int run_mode = t ? t->m_nRunMode : 0;
        explicit Saving(qarta_archive& a) : a(a) {
            a.m_nDocumentState |= doc_saving;
            if (t)
                t->m_nRunMode = qThread::run_saving;
        }
        ~Saving() {
            a.m_nDocumentState &= ~doc_saving;
            if (t)
                t->m_nRunMode = run_mode;
        }
    } saving(*this);
    const bool copy = (mode & save_copy) != 0;
    // The file written is the file named: the zipped mode only chooses the names the commands offer.
    const bool zipped = lower_extension(target) == ".qvpzip";
    // The open file itself, unchanged but for the items noted since it was read or written: only their
    // rows are written, in one transaction. Whatever keeps that from working leaves the file as it was,
    // and the whole project is written instead, beside it and renamed over it; unless the file in its
    // place now is another program's, held open by another process.
    if (!copy && !zipped && place.same_file && m_impl->rows.valid && !kernel::unsaved::lost())
        if (const std::optional<int> done = save_in_place(doc, target))
            return *done;
    try {
        return save_whole(doc, target, copy, zipped, place, place.same_file ? nullptr : &claim);
    } catch (const std::exception& e) {
        return fail(result_refused, target + ": " + e.what());
    }
}

void qarta_archive::close_document(CVQSuperDoc*) {
    m_impl->forget_rows();
    if (!m_process_ending) {
        qEngine_resources::instance().unload(0);
        presentation_library.unload(0);
    }
    m_impl->document_lock.release();
    m_impl->zip_lock.release();
    m_impl->zip_path.clear();
    // Repositories that came in the zip stay loaded, and their files with them, until they are closed
    // or the process ends.
    m_impl->drop_unpacked(m_repositories, m_process_ending);
    m_impl->foreign_contents.clear();
    m_document_path.clear();
    m_nDocumentState = (m_nDocumentState & ~doc_loaded) | doc_closed;
}

const std::vector<qarta_archive::Type_conflict>& qarta_archive::type_conflicts(int origin) const {
    static const std::vector<Type_conflict> none;
    if (origin <= 0 || static_cast<std::size_t>(origin) > m_type_conflicts.size())
        return none;
    return m_type_conflicts[static_cast<std::size_t>(origin) - 1];
}

void qarta_archive::attach_document(CVQSuperDoc*) {
    m_impl->forget_rows();
    m_document_path.clear();
    m_nDocumentState = (m_nDocumentState & ~doc_closed) | doc_loaded;
}

void qarta_archive::mark_temporary_repository(const std::string& path) {
    if (const int origin = find_repository(path); origin > 0) {
        const std::string& loaded = m_repositories[static_cast<std::size_t>(origin) - 1];
        if (std::find(m_impl->temporary_repositories.begin(), m_impl->temporary_repositories.end(), loaded) ==
            m_impl->temporary_repositories.end())
            m_impl->temporary_repositories.push_back(loaded);
    }
}

void qarta_archive::close_repositories() {
    m_impl->temporary_repositories.clear();
    for (std::size_t i = m_repositories.size(); i > 0; --i) {
        qEngine_resources::instance().unload(static_cast<int>(i));
        presentation_library.unload(static_cast<int>(i));
    }
    m_repositories.clear();
    m_type_conflicts.clear();
    // Gone before any build took them.
    g_aRepositories4UIBuild.clear();
    g_aRepositories4BuildGrid.clear();
    for (auto& folder : m_impl->kept_unpacked)
        folder.remove();
    m_impl->kept_unpacked.clear();
}

void qarta_archive::set_process_ending(bool on) noexcept {
    m_process_ending = on;
    // Nothing reads the repositories' files once the process ends.
    if (on) {
        for (auto& folder : m_impl->kept_unpacked)
            folder.remove();
        m_impl->kept_unpacked.clear();
    }
}

int qarta_archive::remove_files_of_ended_runs() {
    return win32::save_files::remove_files_of_ended_saves() + remove_ended_unpacked_folders();
}

int qarta_archive::open_repository(qThread*, const std::string& file, const std::string& folder, int) {
    m_last_error.clear();
    fs::path p(file);
    if (p.is_relative() && !folder.empty())
        p = fs::path(folder) / p;
    const std::string path = p.string();
    if (find_repository(path))
        return result_nothing_to_do;
    const std::string edits = repository_edits_path(path);
    std::string edits_error;
    // With the user's changes over it first; should those not fit the installed repository (one of a
    // later version, say), the repository opens as installed and the changes file stays for the user.
    for (const bool with_edits : {true, false}) {
        if (!with_edits && edits_error.empty())
            break;
        try {
            Archive_image image;
            const auto r = read_archive(path, image);
            if (r.status == Read_status::foreign)
                return fail(result_not_handled, r.error);
            if (r.status != Read_status::ok)
                return fail(result_refused, r.error);
            if (with_edits)
                edits_error = read_edits_over(edits, image);
            const int origin = static_cast<int>(m_repositories.size()) + 1;
            // Types the kernel holds already under another name: the repository's definition adds to
            // the type, which keeps its name.
            std::vector<Type_conflict> conflicts;
            for (const auto& t : image.types)
                if (const qType* existing = qEngine_resources::instance().get_qtype(t.code);
                    existing != nullptr && existing->GetName() != t.name)
                    conflicts.push_back({t.name, existing->GetName(), existing->origin()});
            Image_load load(image, origin);
            m_repositories.push_back(path);
            m_type_conflicts.resize(m_repositories.size());
            m_type_conflicts.back() = std::move(conflicts);
            g_aRepositories4UIBuild.push_back(path);
            g_aRepositories4BuildGrid.push_back(path);
            load.keep();
            kernel::presentation_storage::import_presentations(image, origin, path);
            m_last_error = edits_error;
            return result_loaded;
        } catch (const format_error& e) {
            if (!with_edits || edits.empty() || !fs::exists(edits))
                return fail(result_refused, path + ": damaged repository (" + e.what() + ")");
            edits_error = edits + ": the changes do not fit the repository (" + e.what() + ")";
        } catch (const std::exception& e) {
            return fail(result_server_exception, path + ": " + e.what());
        }
    }
    return fail(result_refused, path + ": " + edits_error);
}

long qarta_archive::refresh_items(const Archive_image& image, const std::vector<std::uint64_t>& keep) {
    m_last_error.clear();
    const std::unordered_set<std::uint64_t> kept(keep.begin(), keep.end());
    Archive_image wanted;
    wanted.kind = image.kind;
    wanted.types = image.types;
    for (const auto& it : image.items)
        if (it.id_lo != 0 && !kept.count((std::uint64_t(it.id_hi) << 32) | it.id_lo))
            wanted.items.push_back(it);
    try {
        Image_load load(wanted, 0, true);
        load.keep();
        load.announce_changes();
    } catch (const std::exception& e) {
        m_last_error = std::string("qarta_archive::refresh_items - ") + e.what();
        return -1;
    }
    ++m_stamp;
    return static_cast<long>(wanted.items.size());
}

int qarta_archive::save_repository(int origin, const std::string& path) {
    m_last_error.clear();
    try {
        Archive_image image = build_image(origin, "repository");
        // A repository file carries the registered contents as a project file does.
        {
            std::lock_guard lock(contents_mutex());
            for (const auto& [id, d] : contents())
                if (d.write)
                    image.contents.push_back({d.id, d.tag, d.version, d.write(nullptr)});
        }
        std::string error;
        if (!write_archive(path, image, error))
            return fail(result_refused, error);
        return result_loaded;
    } catch (const std::exception& e) {
        return fail(result_refused, path + ": " + e.what());
    }
}

void qarta_archive::set_repository_edits_folders(const std::string& installed_folder,
                                                 const std::string& edits_folder) {
    m_installed_folder = installed_folder.empty() ? std::string() : sound_folder(installed_folder);
    m_edits_folder = edits_folder;
}

std::string qarta_archive::repository_edits_path(const std::string& path) const {
    if (m_installed_folder.empty() || m_edits_folder.empty() || path.empty())
        return std::string();
    const fs::path file(path);
    if (sound_folder(file.parent_path().string()) != m_installed_folder)
        return std::string();
    return (fs::path(m_edits_folder) / file.filename()).string();
}

int qarta_archive::save_repository_items(int origin, const std::vector<std::uint64_t>& ids) {
    m_last_error.clear();
    if (origin <= 0 || static_cast<std::size_t>(origin) > m_repositories.size())
        return fail(result_refused, "no repository of origin " + std::to_string(origin));
    const std::string& path = m_repositories[static_cast<std::size_t>(origin) - 1];
    const std::string edits = repository_edits_path(path);
    if (edits.empty())
        return save_repository(origin, path);
    try {
        Archive_image now = build_image(origin, "repository");
        Archive_image kept;
        kept.kind = "repository";
        // The changes stored before stay, but for the items stored again now.
        std::error_code ec;
        if (fs::exists(edits, ec)) {
            Archive_image before;
            const auto r = read_archive(edits, before);
            if (r.status != Read_status::ok)
                return fail(result_refused, edits + ": " + r.error);
            const std::unordered_set<std::uint64_t> again(ids.begin(), ids.end());
            for (auto& it : before.items)
                if (!again.count((std::uint64_t(it.id_hi) << 32) | it.id_lo))
                    kept.items.push_back(std::move(it));
        }
        const std::unordered_set<std::uint64_t> wanted(ids.begin(), ids.end());
        kernel::storage::Item_record record;
        for (std::size_t i = 0; i < now.item_source.count; ++i) {
            now.item_source.fill(i, record);
            if (wanted.count((std::uint64_t(record.id_hi) << 32) | record.id_lo))
                kept.items.push_back(record);
        }
        // The types travel along, so the file reads as a repository of its own.
        kept.types = std::move(now.types);
        fs::create_directories(fs::path(edits).parent_path(), ec);
        std::string error;
        if (!write_archive(edits, kept, error))
            return fail(result_refused, error);
        return result_loaded;
    } catch (const std::exception& e) {
        return fail(result_refused, edits + ": " + e.what());
    }
}

// ---------------------------------------------------------------------------------------------------

void Qarta_archive_auto_save_timer::setup(CVQSuperDoc* doc, const std::string& name, int mode,
                                          std::uint32_t interval_ms, std::uint64_t now) {
    m_pDocument = doc;
    m_strName = name;
    m_nMode = mode;
    m_nInterval = interval_ms;
    m_nDue = now + interval_ms;
    m_bPending = true;
}

void Qarta_archive_save_gate::check_state() const {
    VQ_ASSERT(m_nSaved >= 0 && m_nSaved <= m_nRequested, "more saves finished than were asked for");
    VQ_ASSERT(m_nState == state_idle || m_nState == state_wanted || m_nState == state_saving,
              "a save gate in a state it does not have");
}

void Qarta_archive_save_gate::request() {
    Sync_list_lock_guard guard(m_lock);
    check_state();
    ++m_nRequested;
}

void Qarta_archive_save_gate::document_saved() {
    Sync_list_lock_guard guard(m_lock);
    check_state();
    if (m_nSaved < m_nRequested)
        ++m_nSaved;
}

bool Qarta_archive_save_gate::is_save_outstanding() const {
    Sync_list_lock_guard guard(m_lock);
    check_state();
    return m_nSaved < m_nRequested;
}

Qarta_archive_auto_save_timer qarta_archive_auto_save_timer;
Qarta_archive_save_gate qarta_archive_save_gate;

std::vector<std::string> g_aRepositories4UIBuild;
std::vector<std::string> g_aRepositories4BuildGrid;
CVQSuperDoc* g_pDocument2Save = nullptr;
CVQSuperDoc* g_pDocument2SaveAs = nullptr;
CVQSuperDoc* g_pDocument2Close = nullptr;
int g_nDocument2CloseOptions = 0;
CVQSuperDoc* g_pDocument2Reload = nullptr;
std::string g_strDocument2ReloadOverwritePath;
bool g_bDocument2ReloadOverwriteBackup = false;
