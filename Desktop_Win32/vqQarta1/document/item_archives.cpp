#include "document/item_archives.h"

#include "document/CRureVevDoc.h"

#include "vqkernel/archive_codec.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

namespace {

using kernel::storage::Byte_reader;
using kernel::storage::Byte_writer;

// A word written first as 0 and filled in once what it counts is written.
class Patch {
public:
    explicit Patch(Byte_writer& w) : m_at(w.data().size()) { w.u32(0); }
    void set(std::vector<std::uint8_t>& out, std::uint32_t value) const {
        for (int i = 0; i < 4; ++i)
            out[m_at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::size_t at() const noexcept { return m_at; }

private:
    std::size_t m_at;
};

void write_id(Byte_writer& w, std::uint64_t id) {
    w.u32(static_cast<std::uint32_t>(id >> 32));
    w.u32(static_cast<std::uint32_t>(id));
}

std::uint64_t read_id(Byte_reader& r) {
    const std::uint64_t high = r.u32();
    return high << 32 | r.u32();
}

// Every entity type in code order: its name, its items and, per item, the values of its properties.
std::vector<std::uint8_t> write_all_items_response() {
    Byte_writer w;
    w.i32(item_request_all);
    std::vector<std::uint8_t> out;
    std::vector<std::pair<Patch, std::uint32_t>> patches;
    const Patch type_count(w);
    std::uint32_t types = 0;
    for (qType* type : qEngine_resources::instance().get_types()) {
        if (!type->IsTypeFlagSet(qType::flag_user_visible))
            continue;
        ++types;
        w.str(type->GetName());
        const Patch item_count(w);
        const Patch length(w);
        std::vector<int> properties;
        for (int no = 0; no < type->get_members_count(); ++no)
            if (const qMember* m = type->get_member(no); m != nullptr && m->kind == member_property)
                properties.push_back(no);
        w.u32(static_cast<std::uint32_t>(properties.size()));
        std::uint32_t items = 0;
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            if (item == nullptr || item->is_deleted())
                continue;
            ++items;
            for (int no : properties)
                kernel::storage::encode_value(w, item->get_property(no));
        }
        patches.emplace_back(item_count, items);
        patches.emplace_back(length, static_cast<std::uint32_t>(w.data().size() - length.at()));
    }
    patches.emplace_back(type_count, types);
    out = w.take();
    for (const auto& [patch, value] : patches)
        patch.set(out, value);
    return out;
}

// Table 1 with a "no value" mark per id, then table 3 with its ids, so that each count is followed by
// exactly the entries it counts. The items tables 2 and 3 name are looked up; nothing of them is
// written yet.
std::vector<std::uint8_t> write_id_items_response(const Item_id_tables& tables) {
    const qEngine_resources& engine = qEngine_resources::instance();
    const auto look_up = [&engine](std::uint64_t id) {
        return engine.get_qitem(static_cast<std::uint32_t>(id >> 32), static_cast<std::uint32_t>(id));
    };
    for (const auto& entry : tables.with_value)
        (void)look_up(entry.first);
    for (const auto& entry : tables.third)
        (void)look_up(entry.first);
    Byte_writer w;
    w.i32(item_request_by_ids);
    w.u32(static_cast<std::uint32_t>(tables.first.size()));
    for (const auto& [id, no_value] : tables.first) {
        write_id(w, id);
        w.u32(no_value ? 1 : 0);
    }
    w.u32(static_cast<std::uint32_t>(tables.third.size()));
    for (const auto& [id, no_value] : tables.third)
        write_id(w, id);
    return w.take();
}

// A table's count: 0 or below reads no entries; a table cannot claim more entries than the block holds.
std::uint32_t table_count(Byte_reader& r, std::size_t entry_size) {
    const std::int32_t n = r.i32();
    if (n <= 0)
        return 0;
    if (static_cast<std::size_t>(n) > r.left() / entry_size)
        r.fail("a table claims " + std::to_string(n) + " entries, more than the block holds");
    return static_cast<std::uint32_t>(n);
}

Item_id_tables read_id_tables(Byte_reader& r) {
    Item_id_tables t;
    for (std::uint32_t n = table_count(r, 8); n > 0; --n)
        t.first[read_id(r)] = true;
    for (std::uint32_t n = table_count(r, 12); n > 0; --n) {
        const std::uint64_t id = read_id(r);
        t.with_value[id] = r.i32();
    }
    for (std::uint32_t n = table_count(r, 8); n > 0; --n)
        t.third[read_id(r)] = true;
    r.expect_end();
    return t;
}

} // namespace

namespace {

std::optional<std::vector<std::uint8_t>> make_response(const std::uint8_t* block, std::size_t length) {
    Byte_reader r(block, length, "item archive request");
    switch (r.i32()) {
    case item_request_all:
        r.expect_end();
        return write_all_items_response();
    case item_request_value:
        r.i32();
        r.expect_end();
        return std::nullopt;
    case item_request_by_ids:
        return write_id_items_response(read_id_tables(r));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> apply_item_archive_request(CRureVevDoc*, const std::uint8_t* block,
                                                                    std::size_t length, std::string* error) {
    if (block == nullptr || length == 0)
        return std::nullopt;
    try {
        std::optional<std::vector<std::uint8_t>> response = make_response(block, length);
        // The receiving side reads the kind of what it got.
        if (response)
            (void)read_item_archive_response(response->data(), response->size());
        return response;
    } catch (const std::exception& e) {
        if (error != nullptr)
            *error = e.what();
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> apply_item_archive_request(CRureVevDoc* document,
                                                                    const std::vector<std::uint8_t>& block,
                                                                    std::string* error) {
    return apply_item_archive_request(document, block.data(), block.size(), error);
}

std::optional<std::vector<std::uint8_t>> request_all_items(CRureVevDoc* document) {
    return apply_item_archive_request(document, make_all_items_request());
}

std::optional<std::vector<std::uint8_t>> request_with_value(CRureVevDoc* document, std::int32_t value) {
    return apply_item_archive_request(document, make_value_request(value));
}

std::optional<std::vector<std::uint8_t>> request_items_by_ids(CRureVevDoc* document,
                                                              const Item_id_tables& tables) {
    return apply_item_archive_request(document, make_items_by_ids_request(tables));
}

std::int32_t read_item_archive_response(const std::uint8_t* block, std::size_t length, std::int32_t* value) {
    try {
        Byte_reader r(block, length, "item archive response");
        const std::int32_t kind = r.i32();
        if (kind == item_request_value && value != nullptr)
            *value = r.i32();
        return kind;
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<std::uint8_t> make_all_items_request() {
    Byte_writer w;
    w.i32(item_request_all);
    return w.take();
}

std::vector<std::uint8_t> make_value_request(std::int32_t value) {
    Byte_writer w;
    w.i32(item_request_value);
    w.i32(value);
    return w.take();
}

std::vector<std::uint8_t> make_items_by_ids_request(const Item_id_tables& tables) {
    Byte_writer w;
    w.i32(item_request_by_ids);
    w.u32(static_cast<std::uint32_t>(tables.first.size()));
    for (const auto& entry : tables.first)
        write_id(w, entry.first);
    w.u32(static_cast<std::uint32_t>(tables.with_value.size()));
    for (const auto& [id, value] : tables.with_value) {
        write_id(w, id);
        w.i32(value);
    }
    w.u32(static_cast<std::uint32_t>(tables.third.size()));
    for (const auto& entry : tables.third)
        write_id(w, entry.first);
    return w.take();
}
