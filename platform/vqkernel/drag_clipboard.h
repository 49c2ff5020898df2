// The drag clipboard: the items a drag carries while its button is held, apart from the clipboard the
// user copies to. A drop in this process pastes them from here; a drop in another running instance
// gets them in their binary form, each item with its type name and its property values, since the
// handles name items only in the process that made them.
#pragma once

#include "vqkernel/clipboard_items.h"
#include "vqkernel/kernel_handles.h"

#include "vqcore/variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class qItem;
class qThread;

// What the source of a drag says about it: its own selection goes on the drag clipboard (byte 0),
// and the alternative paste mode (byte 1).
struct Clipboard_dnd_contract {
    bool own_selection = false;
    bool alternative_paste = false;
};

// One item of a drag: three words, the state (1: the item lived when it was put), its type key and
// its handle.
struct Clipboard_item_record {
    std::uint32_t state = 0;
    std::uint32_t type_key = 0;
    std::uint32_t handle = 0;
    friend bool operator==(const Clipboard_item_record&, const Clipboard_item_record&) = default;
};

class Clipboard_items_info {
public:
    // An item's values as they travel: its type's name and its properties by name.
    struct Item_values {
        std::string type_name;
        std::vector<std::pair<std::string, variant>> properties;
    };

    std::vector<Clipboard_item_record> items;
    // Beside each record, once taken (take_values, or read from another instance); else empty.
    std::vector<Item_values> values;

    static constexpr std::uint32_t max_items = 100000;
    static constexpr std::uint32_t max_properties = 4096;

    bool empty() const noexcept { return items.empty(); }
    // The records given, in their order without repeats, each with state 1 when its item lives.
    static Clipboard_items_info of(const std::vector<Clipboard_item_record>& records);
    // The values of the items as they are now; an item gone since it was put keeps none.
    void take_values();
    // The binary form: "NDI1", the count, then per item its three words, its type name and its values
    // (item references by id: they name nothing in another process and read back empty).
    std::vector<std::uint8_t> serialize() const;
    // False, `out` empty and `error` told why, for a form cut short, with stray bytes, with more items
    // or properties than allowed, or of another kind.
    static bool read(const void* data, std::size_t size, Clipboard_items_info& out,
                     std::string* error = nullptr);
};

// Where dragged items may land: a paste destination that takes them at a client point.
class Clipboard_drop_destination : public Clipboard_paste_destination {
public:
    // Items of this process, on the drag clipboard.
    virtual bool can_paste_dragged(const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                                   unsigned flags) = 0;
    virtual bool paste_dragged(const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                               unsigned flags, const Clipboard_dnd_contract& contract) = 0;
    // Items of another instance: only the records to ask about, the values to paste.
    virtual bool can_paste_from_other_app(const std::vector<Clipboard_item_record>& items, std::int32_t x,
                                          std::int32_t y, unsigned flags) = 0;
    virtual bool paste_from_other_app(const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                                      unsigned flags) = 0;
};

// The accessor of the process's drag clipboard, made where it is used: it keeps nothing of its own.
// The clipboard lives on the user-interface thread.
class Clipboard_access_on_drag {
public:
    // A new content: the items given, for a drag of the contract; the options go back to 1.
    void put(qThread* thread, const Clipboard_dnd_contract& contract,
             const std::vector<Clipboard_item_record>& items);
    // What the clipboard holds; null when it holds no item.
    const Clipboard_items_info* get() const;
    // The options a drop takes (a drop with Ctrl down sets 0); 1 after each put.
    void update_clipboard_options(long options);
    long clipboard_options() const;
    const Clipboard_dnd_contract& contract() const;
    // The items are about to go to another instance: their values are taken as they are now.
    void on_before_drop_to_other_app();
    // Empties the clipboard.
    void clear();

    bool can_paste(qThread* thread, Clipboard_drop_destination* destination, std::int32_t x, std::int32_t y,
                   unsigned flags) const;
    bool paste(Clipboard_drop_destination* destination, std::int32_t x, std::int32_t y, unsigned flags,
               const Clipboard_dnd_contract& contract) const;
    // The receiving side of a drag from another instance.
    bool can_paste_remote(qThread* thread, Clipboard_drop_destination* destination,
                          const std::vector<Clipboard_item_record>& items, std::int32_t x, std::int32_t y,
                          unsigned flags) const;
    bool paste_on_drop_from_other_app(Clipboard_drop_destination* destination,
                                      const Clipboard_items_info& items, std::int32_t x, std::int32_t y,
                                      unsigned flags, const Clipboard_dnd_contract& contract) const;
};
