#include "document/Bar_layout_record.h"

#include "document/Word_pair_c.h"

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

Bar_layout_record& Bar_layout_record::operator=(const Bar_layout_record& other) {
    if (this == &other)
        return *this;
    id = other.id;
    title = other.title;
    key = other.key;
    first_flag = other.first_flag;
    visible = other.visible;
    sheet_server_type = other.sheet_server_type;
    toolbar_options = other.toolbar_options;
    tab_options = other.tab_options;
    float_caption = other.float_caption;
    docking_state = other.docking_state;
    docking_style = other.docking_style;
    activation_key = other.activation_key;
    activation_modifiers = other.activation_modifiers;
    std::copy_n(other.docked_sizes, 4, docked_sizes);
    std::copy_n(other.floating_position, 2, floating_position);
    std::copy_n(other.floating_size, 2, floating_size);
    std::copy_n(other.docked_max_size, 2, docked_max_size);
    std::copy_n(other.dock_placement, 8, dock_placement);
    pages.set_size(0);
    for (const Layout_pair& pair : other.pages)
        pages.insert_at(pair, -1);
    return *this;
}

void Bar_layout_record::insert_page(std::uint64_t page_id, std::int32_t z) {
    int after = pages.get_count() - 1;
    while (after >= 0 && pages[after].z_order > z)
        --after;
    pages.insert_at(Layout_pair{page_id, z}, after + 1);
}

void Bar_layout_record::read_from(qItem* toolbar, const Toolbar_property_indexes& indexes) {
    id = toolbar->GetId();
    title = property_of(toolbar, indexes.toolbar_type, indexes.title, "Title").ToString();
    key = static_cast<std::int32_t>(property_of(toolbar, indexes.toolbar_type, indexes.key, "Key").ToLong());
    pages.set_size(0);
    for_each_page(toolbar, indexes, [this](std::uint64_t page, std::int32_t z) { insert_page(page, z); });
}

namespace vqdoc {

Bar_layout_records& Toolbar_layout::records() {
    return m_source ? m_source() : m_records;
}

const Bar_layout_records& Toolbar_layout::records() const {
    return m_source ? m_source() : m_records;
}

const Bar_layout_record* Toolbar_layout::find(std::uint64_t id) const {
    const Bar_layout_records& all = records();
    const int at = all.index_if([id](const Bar_layout_record& r) { return r.id == id; });
    return at >= 0 ? &all[at] : nullptr;
}

void Toolbar_layout::refresh(qItem* toolbar, const Toolbar_property_indexes& indexes) {
    Bar_layout_records& all = records();
    const std::uint64_t id = toolbar->GetId();
    const int at = all.index_if([id](const Bar_layout_record& r) { return r.id == id; });
    if (at < 0)
        return;
    Bar_layout_record& record = all[at];
    record.title = property_of(toolbar, indexes.toolbar_type, indexes.title, "Title").ToString();
    record.key =
        static_cast<std::int32_t>(property_of(toolbar, indexes.toolbar_type, indexes.key, "Key").ToLong());
    Layout_array<Layout_pair> pending = record.pages;
    for_each_page(toolbar, indexes, [&](std::uint64_t page, std::int32_t z) {
        auto same_page = [page](const Layout_pair& p) { return p.page_id == page; };
        const int known = pending.index_if(same_page);
        if (known < 0) {
            record.insert_page(page, z);
            return;
        }
        pending.remove_at(known);
        const int held = record.pages.index_if(same_page);
        if (held >= 0 && record.pages[held].z_order != z) {
            record.pages.remove_at(held);
            record.insert_page(page, z);
        }
    });
    // Pages that are gone.
    for (const Layout_pair& gone : pending) {
        const int held =
            record.pages.index_if([&](const Layout_pair& p) { return p.page_id == gone.page_id; });
        if (held >= 0)
            record.pages.remove_at(held);
    }
}

void Toolbar_layout::load() {
    qCollection* toolbars = all_toolbars();
    if (toolbars == nullptr)
        return;
    Layout_array<Word_pair_c> pending;
    for (const Bar_layout_record& r : records())
        pending.insert_at(Word_pair_c::of_id(r.id), -1);
    const Toolbar_property_indexes indexes = Toolbar_property_indexes::resolve();
    for (int i = 0; i < toolbars->GetElementsNo(); ++i) {
        qItem* toolbar = toolbars->GetAt(i);
        if (toolbar == nullptr || toolbar->is_deleted())
            continue;
        const Word_pair_c id = Word_pair_c::of_id(toolbar->GetId());
        if (const int at = pending.index_if([id](const Word_pair_c& p) { return p == id; }); at >= 0) {
            pending.remove_at(at);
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
        records().insert_at(record, -1);
    }
    for (const Word_pair_c& gone : pending)
        remove(gone.id());
    if (records().get_count() == 0) {
        Bar_layout_record fallback = Bar_layout_record::made_here();
        fallback.title = vq_string("Auto");
        fallback.key = 1;
        records().insert_at(fallback, -1);
    }
}

bool Toolbar_layout::update(const Bar_layout_record& record) {
    Bar_layout_records& all = records();
    const int at = all.index_if([&](const Bar_layout_record& r) { return r.id == record.id; });
    if (at < 0)
        return false;
    all[at] = record;
    return true;
}

bool Toolbar_layout::remove(std::uint64_t id) {
    Bar_layout_records& all = records();
    const int at = all.index_if([id](const Bar_layout_record& r) { return r.id == id; });
    if (at < 0)
        return false;
    all.remove_at(at);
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
    records().insert_at(record, -1);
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
