#include "document/Bar_layout_record.h"

#include "vqkernel/kernel_bytes.h"

#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>

namespace {

using kernel::storage::get_word;
using kernel::storage::put_word;

constexpr const char* toolbar_type_name = "s_Toolbar";
constexpr const char* page_type_name = "s_PageInstance";

// A property of the item by its number when the item is of the type the number was found in, else by
// its name.
variant property_of(const qItem* item, const qType* type, int no, const char* name) {
    if (type != nullptr && item->get_type() == type)
        return no >= 0 ? item->get_property(no) : variant();
    variant value;
    item->GetProperty(nullptr, name, value);
    return value;
}

// The pages of a toolbar item in the order its collection delivers them.
template <class Fn> void for_each_page(qItem* toolbar, const Toolbar_property_indexes& indexes, Fn fn) {
    qCollection* pages = nullptr;
    if (toolbar != nullptr)
        pages = indexes.toolbar_type != nullptr && toolbar->get_type() == indexes.toolbar_type
                    ? (indexes.pages >= 0 ? toolbar->get_collection(indexes.pages) : nullptr)
                    : toolbar->get_collection(page_type_name);
    if (pages == nullptr)
        return;
    for (int i = 0; i < pages->GetElementsNo(); ++i)
        if (qItem* page = pages->GetAt(i); page != nullptr && !page->is_deleted())
            fn(page->GetId(),
               static_cast<std::int32_t>(
                   property_of(page, indexes.page_type, indexes.z_order, "tbZOrder").ToLong()));
}

qCollection* all_toolbars() {
    qType* type = qEngine_resources::instance().get_qtype(toolbar_type_name);
    return type != nullptr ? type->GetQAllItemCollection() : nullptr;
}

} // namespace

Toolbar_property_indexes Toolbar_property_indexes::resolve() {
    qEngine_resources& engine = qEngine_resources::instance();
    Toolbar_property_indexes indexes;
    indexes.toolbar_type = engine.get_qtype(toolbar_type_name);
    indexes.page_type = engine.get_qtype(page_type_name);
    indexes.settings_type = engine.get_qtype("s_ToolbarSettings");
    if (indexes.toolbar_type != nullptr) {
        indexes.title = indexes.toolbar_type->get_property_no("Title");
        indexes.key = indexes.toolbar_type->get_property_no("Key");
        indexes.pages = indexes.toolbar_type->get_property_no(page_type_name);
    }
    if (indexes.page_type != nullptr)
        indexes.z_order = indexes.page_type->get_property_no("tbZOrder");
    return indexes;
}

Bar_layout_record Bar_layout_record::made_here() {
    Bar_layout_record r;
    r.visible = 1;
    r.toolbar_options = 1;
    r.float_caption = 1;
    return r;
}

void Bar_layout_record::insert_page(std::uint64_t page_id, std::int32_t z) {
    auto after =
        std::find_if(pages.rbegin(), pages.rend(), [z](const Layout_pair& p) { return p.z_order <= z; });
    pages.insert(after.base(), Layout_pair{page_id, z});
}

void Bar_layout_record::read_from(qItem* toolbar, const Toolbar_property_indexes& indexes) {
    id = toolbar->GetId();
    title = property_of(toolbar, indexes.toolbar_type, indexes.title, "Title").ToString();
    key = static_cast<std::int32_t>(property_of(toolbar, indexes.toolbar_type, indexes.key, "Key").ToLong());
    pages.clear();
    for_each_page(toolbar, indexes, [this](std::uint64_t page, std::int32_t z) { insert_page(page, z); });
}

namespace vqdoc {

std::vector<Bar_layout_record>& Toolbar_layout::records() {
    return m_source ? m_source() : m_records;
}

const std::vector<Bar_layout_record>& Toolbar_layout::records() const {
    return m_source ? m_source() : m_records;
}

const Bar_layout_record* Toolbar_layout::find(std::uint64_t id) const {
    const std::vector<Bar_layout_record>& all = records();
    const auto it = std::find_if(all.begin(), all.end(), [id](const auto& r) { return r.id == id; });
    return it != all.end() ? &*it : nullptr;
}

void Toolbar_layout::refresh(qItem* toolbar, const Toolbar_property_indexes& indexes) {
    std::vector<Bar_layout_record>& all = records();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.id == toolbar->GetId(); });
    if (it == all.end())
        return;
    Bar_layout_record& record = *it;
    record.title = property_of(toolbar, indexes.toolbar_type, indexes.title, "Title").ToString();
    record.key =
        static_cast<std::int32_t>(property_of(toolbar, indexes.toolbar_type, indexes.key, "Key").ToLong());
    std::vector<Layout_pair> pending = record.pages;
    for_each_page(toolbar, indexes, [&](std::uint64_t page, std::int32_t z) {
        const auto known = std::find_if(pending.begin(), pending.end(),
                                        [page](const Layout_pair& p) { return p.page_id == page; });
        if (known == pending.end()) {
            record.insert_page(page, z);
            return;
        }
        pending.erase(known);
        auto held = std::find_if(record.pages.begin(), record.pages.end(),
                                 [page](const Layout_pair& p) { return p.page_id == page; });
        if (held != record.pages.end() && held->z_order != z) {
            record.pages.erase(held);
            record.insert_page(page, z);
        }
    });
    // Pages that are gone.
    std::erase_if(record.pages, [&](const Layout_pair& p) {
        return std::any_of(pending.begin(), pending.end(),
                           [&](const Layout_pair& q) { return q.page_id == p.page_id; });
    });
}

void Toolbar_layout::load() {
    qCollection* toolbars = all_toolbars();
    if (toolbars == nullptr)
        return;
    std::vector<std::uint64_t> pending;
    for (const auto& r : records())
        pending.push_back(r.id);
    const Toolbar_property_indexes indexes = Toolbar_property_indexes::resolve();
    for (int i = 0; i < toolbars->GetElementsNo(); ++i) {
        qItem* toolbar = toolbars->GetAt(i);
        if (toolbar == nullptr || toolbar->is_deleted())
            continue;
        if (const auto it = std::find(pending.begin(), pending.end(), toolbar->GetId());
            it != pending.end()) {
            pending.erase(it);
            refresh(toolbar, indexes);
            continue;
        }
        Bar_layout_record record = Bar_layout_record::made_here();
        record.read_from(toolbar, indexes);
        // A toolbar the repository marks as not visible comes up hidden until it is asked for; one that
        // says nothing comes up shown.
        if (const int no = toolbar->get_type()->get_property_no("Visible"); no >= 0) {
            if (const variant& shown = toolbar->get_property(no); !shown.IsEmpty())
                record.visible = shown.ToLong() != 0 ? 1 : 0;
        }
        records().push_back(std::move(record));
    }
    for (std::uint64_t gone : pending)
        remove(gone);
    if (records().empty()) {
        Bar_layout_record fallback = Bar_layout_record::made_here();
        fallback.title = vq_string("Auto");
        fallback.key = 1;
        records().push_back(std::move(fallback));
    }
}

bool Toolbar_layout::update(const Bar_layout_record& record) {
    std::vector<Bar_layout_record>& all = records();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.id == record.id; });
    if (it == all.end())
        return false;
    *it = record;
    return true;
}

bool Toolbar_layout::remove(std::uint64_t id) {
    std::vector<Bar_layout_record>& all = records();
    auto it = std::find_if(all.begin(), all.end(), [id](const auto& r) { return r.id == id; });
    if (it == all.end())
        return false;
    all.erase(it);
    return true;
}

bool Toolbar_layout::model_has_toolbars() {
    return all_toolbars() != nullptr;
}

qItem* Toolbar_layout::create_toolbar(qThread* thread) {
    qCollection* toolbars = all_toolbars();
    qItem* toolbar = toolbars != nullptr ? toolbars->CreateNewElement(thread) : nullptr;
    if (toolbar == nullptr)
        return nullptr;
    Bar_layout_record record = Bar_layout_record::made_here();
    record.read_from(toolbar, Toolbar_property_indexes::resolve());
    records().push_back(std::move(record));
    return toolbar;
}

// ---------------------------------------------------------------------------------------------------

namespace {

bool refuse(std::string* error, const char* text) {
    if (error != nullptr)
        *error = std::string("Toolbar_statistics::load - ") + text;
    return false;
}

} // namespace

SToolbarStatistics* Toolbar_statistics::get(std::int32_t key, bool create) {
    if (const auto it = m_records.find(key); it != m_records.end())
        return it->second.record.get();
    if (!create)
        return nullptr;
    auto record = std::make_unique<SToolbarStatistics>();
    record->key = key;
    return m_records.emplace(key, Held{std::move(record), ++m_made}).first->second.record.get();
}

std::vector<std::uint8_t> Toolbar_statistics::save() const {
    constexpr std::uint32_t buckets = 17;
    const auto bucket = [](std::int32_t key) { return (static_cast<std::uint32_t>(key) >> 4) % buckets; };
    std::vector<const Held*> order;
    for (const auto& [key, held] : m_records)
        order.push_back(&held);
    std::sort(order.begin(), order.end(), [&](const Held* a, const Held* b) {
        const std::uint32_t ba = bucket(a->record->key);
        const std::uint32_t bb = bucket(b->record->key);
        return ba != bb ? ba < bb : a->made > b->made;
    });
    std::vector<std::uint8_t> out;
    put_word(out, blob_version);
    put_word(out, static_cast<std::int32_t>(m_records.size()));
    for (const Held* held : order) {
        put_word(out, held->record->key);
        held->record->Serialize(out, blob_version);
    }
    return out;
}

bool Toolbar_statistics::load(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (size == 0)
        return true;
    if (data == nullptr || size < 8)
        return refuse(error, "the statistics are cut short");
    const std::int32_t version = get_word(data);
    if (version < blob_version || version > newest_version)
        return refuse(error, "unknown statistics version");
    const std::int32_t count = get_word(data + 4);
    // Every entry takes at least its key and its record's settings: a count beyond that is damage.
    constexpr std::size_t smallest_entry = 4 + 20;
    if (count < 0 || static_cast<std::size_t>(count) > (size - 8) / smallest_entry)
        return refuse(error, "the entry count does not fit the statistics' length");
    // Read whole into fresh records; only a complete read touches what is held.
    std::map<std::int32_t, SToolbarStatistics> read;
    std::size_t at = 8;
    for (std::int32_t i = 0; i < count; ++i) {
        if (size - at < 4)
            return refuse(error, "an entry is cut short");
        SToolbarStatistics record;
        record.key = get_word(data + at);
        at += 4;
        const std::size_t used = record.Deserialize(data + at, size - at, version);
        if (used == 0)
            return refuse(error, "an entry is damaged");
        at += used;
        read[record.key] = std::move(record);
    }
    if (at != size)
        return refuse(error, "bytes follow the last entry");
    for (auto& [key, record] : read)
        *get(key, true) = std::move(record);
    return true;
}

} // namespace vqdoc
