// Reads one item-valued property, by its name, of many items in turn, as a pass over a collection
// does (a project's links, their ends). Where an item's type stores the property as an item, the
// value is read in place by its number, found once per type: no variant is made, no reference counted
// up and down. Elsewhere (a property of any value, a type without it) it goes through the item's
// properties by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class qItem;
class qThread;
class qType;

namespace kernel {

class Item_reference_reader {
public:
    explicit Item_reference_reader(std::string_view name) : m_name(name) {}

    // The item the property of `item` holds; null when it holds none or `item` is null.
    qItem* read(qThread* thread, const qItem* item);
    // The property's number where `type` stores it as an item; -1 where it is read by name.
    static int stored_item_no(const qType& type, std::string_view name) noexcept;

private:
    std::string m_name;
    const qType* m_type = nullptr; // of the last item read, with the member set it had
    std::uint32_t m_member_set = 0;
    int m_no = -1;
};

} // namespace kernel
