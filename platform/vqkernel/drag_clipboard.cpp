#include "vqkernel/drag_clipboard.h"

#include "vqkernel/archive_codec.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char drag_items_magic[4] = {'N', 'D', 'I', '1'};

struct Drag_clipboard {
    Clipboard_items_info items;
    Clipboard_dnd_contract contract;
    long options = 1;
};

Drag_clipboard& drag_clipboard() {
    static Drag_clipboard clipboard;
    return clipboard;
}

qItem* live_item(kernel::handle_t h) {
    qItem* item = qItem::from_handle(h);
    return item && !item->is_deleted() ? item : nullptr;
}

} // namespace

Clipboard_items_info Clipboard_items_info::of(const std::vector<Clipboard_item_record>& records) {
    Clipboard_items_info info;
    for (const Clipboard_item_record& r : records) {
        if (std::any_of(info.items.begin(), info.items.end(),
                        [&r](const Clipboard_item_record& in) { return in.handle == r.handle; }))
            continue;
        info.items.push_back({live_item(r.handle) ? 1u : 0u, r.type_key, r.handle});
    }
    return info;
}

void Clipboard_items_info::take_values() {
    values.assign(items.size(), {});
    for (std::size_t i = 0; i < items.size(); ++i) {
        const qItem* item = live_item(items[i].handle);
        if (!item)
            continue;
        const qType* type = item->get_type();
        values[i].type_name = type->GetName();
        for (int no = 0; no < type->get_members_count(); ++no)
            if (const qMember* member = type->get_member(no); member && member->kind == member_property)
                values[i].properties.emplace_back(member->name, item->get_property(no));
    }
}

std::vector<std::uint8_t> Clipboard_items_info::serialize() const {
    kernel::storage::Byte_writer w;
    for (char c : drag_items_magic)
        w.u8(static_cast<std::uint8_t>(c));
    w.u32(static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        w.u32(items[i].state);
        w.u32(items[i].type_key);
        w.u32(items[i].handle);
        static const Item_values none;
        const Item_values& v = i < values.size() ? values[i] : none;
        w.str(v.type_name);
        w.u32(static_cast<std::uint32_t>(v.properties.size()));
        for (const auto& [name, value] : v.properties) {
            w.str(name);
            kernel::storage::encode_value(w, value);
        }
    }
    return w.take();
}

bool Clipboard_items_info::read(const void* data, std::size_t size, Clipboard_items_info& out,
                                std::string* error) {
    out = Clipboard_items_info{};
    Clipboard_items_info read_in;
    try {
        kernel::storage::Byte_reader r(data, data ? size : 0, "dragged items");
        for (char c : drag_items_magic)
            if (r.u8() != static_cast<std::uint8_t>(c))
                r.fail("not a record of dragged items");
        // Each item takes at least its three words, an empty name and a property count.
        const std::uint32_t n = r.count(20);
        if (n > max_items)
            r.fail("too many items");
        read_in.items.resize(n);
        read_in.values.resize(n);
        // References to items of the sending process name nothing here.
        const kernel::storage::Item_resolver nothing = [](std::uint32_t, std::uint32_t) -> qItem* {
            return nullptr;
        };
        for (std::uint32_t i = 0; i < n; ++i) {
            Clipboard_item_record& rec = read_in.items[i];
            rec.state = r.u32();
            rec.type_key = r.u32();
            rec.handle = r.u32();
            Item_values& v = read_in.values[i];
            v.type_name = r.str();
            const std::uint32_t properties = r.count(5);
            if (properties > max_properties)
                r.fail("too many properties");
            v.properties.reserve(properties);
            for (std::uint32_t p = 0; p < properties; ++p) {
                std::string name = r.str();
                v.properties.emplace_back(std::move(name), kernel::storage::decode_value(r, nothing));
            }
        }
        r.expect_end();
    } catch (const kernel::storage::format_error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    out = std::move(read_in);
    return true;
}

void Clipboard_access_on_drag::put(qThread*, const Clipboard_dnd_contract& contract,
                                   const std::vector<Clipboard_item_record>& items) {
    Drag_clipboard& c = drag_clipboard();
    c.items = Clipboard_items_info::of(items);
    c.contract = contract;
    c.options = 1;
}

const Clipboard_items_info* Clipboard_access_on_drag::get() const {
    const Drag_clipboard& c = drag_clipboard();
    return c.items.empty() ? nullptr : &c.items;
}

void Clipboard_access_on_drag::update_clipboard_options(long options) {
    drag_clipboard().options = options;
}

long Clipboard_access_on_drag::clipboard_options() const {
    return drag_clipboard().options;
}

const Clipboard_dnd_contract& Clipboard_access_on_drag::contract() const {
    return drag_clipboard().contract;
}

void Clipboard_access_on_drag::on_before_drop_to_other_app() {
    drag_clipboard().items.take_values();
}

void Clipboard_access_on_drag::clear() {
    drag_clipboard() = Drag_clipboard{};
}

bool Clipboard_access_on_drag::can_paste(qThread*, Clipboard_drop_destination* destination, std::int32_t x,
                                         std::int32_t y, unsigned flags) const {
    const Clipboard_items_info* items = get();
    return destination && items && destination->can_paste_dragged(*items, x, y, flags);
}

bool Clipboard_access_on_drag::paste(Clipboard_drop_destination* destination, std::int32_t x, std::int32_t y,
                                     unsigned flags, const Clipboard_dnd_contract& contract) const {
    const Clipboard_items_info* items = get();
    return destination && items && destination->paste_dragged(*items, x, y, flags, contract);
}

bool Clipboard_access_on_drag::can_paste_remote(qThread*, Clipboard_drop_destination* destination,
                                                const std::vector<Clipboard_item_record>& items,
                                                std::int32_t x, std::int32_t y, unsigned flags) const {
    return destination && !items.empty() && destination->can_paste_from_other_app(items, x, y, flags);
}

bool Clipboard_access_on_drag::paste_on_drop_from_other_app(Clipboard_drop_destination* destination,
                                                            const Clipboard_items_info& items, std::int32_t x,
                                                            std::int32_t y, unsigned flags,
                                                            const Clipboard_dnd_contract&) const {
    return destination && !items.empty() && destination->paste_from_other_app(items, x, y, flags);
}
