// Kernel types: a 32-bit type code, a name, members (properties with their value type, operations,
// collections) and the type's own item and collection of all its items.
#pragma once

#include "vqkernel/folded_name.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class qItem;
class qCollection;
class qEngine_resources;
class variant;

// Bits of a type code.
namespace kernel {
constexpr std::uint32_t type_class_mask = 0x3C0000;
constexpr std::uint32_t type_class_repository = 0x80000; // repository item or collection
constexpr std::uint32_t type_class_script = 0xC0000;     // script item
constexpr std::uint32_t type_collection_bit = 0x80000000;
} // namespace kernel

// Member kinds as `qType::Lookup` answers them (0: no such member).
enum qMember_kind : int { member_none = 0, member_property = 1, member_operation = 2, member_collection = 3 };

struct qMember {
    std::string name;
    qMember_kind kind = member_none;
    // Property: the variant type code of its values (0: any). Collection: the element type code.
    std::uint32_t value_type = 0;
    // Operation: its script text; property: an optional description.
    std::string text;
    // Item property: the code of the entity type its items are of (0: not said).
    std::uint32_t referenced_type = 0;
    // Property: its attribute word; bit 4 (attribute_offers_none) lets a choice of its value be empty.
    std::uint32_t attributes = 0;
    // Property: the expression whose collection its value is chosen from, on an item of the type.
    std::string choice_source;
    // Operation: the key it is entered under in the type's table of operations (0: none).
    std::uint32_t operation_key = 0;
    // Property: how forms present its value (0: by its value type; 1: as a colour of the palette).
    std::uint16_t presentation_type = 0;
};

namespace kernel {
constexpr std::uint32_t attribute_offers_none = 0x10;
// The key of the operation that makes a new element in a choice from a collection of the type.
constexpr std::uint32_t operation_key_new_element = 0x20000;
} // namespace kernel

class qType {
public:
    // flag_database_type: the type's items live only in the shared database.
    enum : std::uint32_t { flag_user_visible = 0x100, flag_database_type = 0x200 };

    qType(std::uint32_t code, std::string name);
    ~qType();
    qType(const qType&) = delete;
    qType& operator=(const qType&) = delete;

    std::uint32_t get_type_code() const noexcept { return m_code; }
    const std::string& GetName() const noexcept { return m_name; }
    std::uint32_t type_class() const noexcept { return m_code & kernel::type_class_mask; }
    bool is_repository_class() const noexcept { return type_class() == kernel::type_class_repository; }
    bool is_script_class() const noexcept { return type_class() == kernel::type_class_script; }
    bool is_collection_type() const noexcept { return (m_code & kernel::type_collection_bit) != 0; }

    // Members are numbered in the order they are added; a name is unique within the type.
    // Adding an existing name answers the existing number when its kind matches, else -1.
    int add_property(std::string_view name, std::uint32_t value_type = 0);
    int add_operation(std::string_view name, std::string_view text);
    int add_collection(std::string_view name, std::uint32_t element_type);
    // The entity type the items of a property are of; false for a number that is no property.
    bool set_referenced_type(int no, std::uint32_t type_code);
    // A property's attribute word and its choice source; false for a number that is no property.
    bool set_property_attributes(int no, std::uint32_t attributes);
    bool set_choice_source(int no, std::string_view expression);
    bool set_presentation_type(int no, std::uint16_t presentation);
    // An operation's key in the table of operations; false for a number that is no operation.
    bool set_operation_key(int no, std::uint32_t key);
    // The operation entered under a key, or null.
    const qMember* find_operation_by_key(std::uint32_t key) const noexcept;

    // The member kind of a name, compared without regard to case.
    int Lookup(std::string_view name) const;
    // The member number of a property or collection name; -1 when the type has none.
    int get_property_no(std::string_view name) const;
    int get_member_no(std::string_view name) const;
    const qMember* get_member(int no) const noexcept {
        return static_cast<unsigned>(no) < m_members.size() ? &m_members[static_cast<std::size_t>(no)]
                                                            : nullptr;
    }
    int get_members_count() const noexcept { return static_cast<int>(m_members.size()); }
    // Names this type's member set to scripts (see `member_sets_changed`): never reused, and kept while
    // members are only added, so a member number found under it stays that member's.
    std::uint32_t member_set_id() const noexcept { return m_member_set; }

    std::uint32_t GetTypeFlags() const noexcept { return m_flags; }
    bool IsTypeFlagSet(std::uint32_t flag) const noexcept { return (m_flags & flag) == flag; }
    void SetTypeFlag(std::uint32_t flag, bool on = true) noexcept;

    // The next instance number new items of this type take; never lowered below the items alive.
    void SetInstanceId(std::uint32_t next) noexcept;
    std::uint32_t GetInstanceId() const noexcept { return m_next_instance; }
    std::uint32_t take_instance_id() noexcept;

    // The type's own item (instance 0), made on first use.
    qItem* GetTypeQItem();
    // All live items of the type, in creation order.
    qCollection* GetQAllItemCollection();

    // ---- What lists of types show of a type: 115000 its name, 170020 the number of its live items,
    // 200061 its icon modifier. Numbers are assigned under the variant's rules (a result of fixed type
    // keeps it); 0 for any other id.
    enum : long { data_name = 115000, data_item_count = 170020, data_icon_modifier = 200061 };
    int GetVData(variant& out, long id);
    // Nothing of a type is written through data: a count is no value to set (0).
    int SetVData(const variant& value, long id);
    // The modifier bits of the type's icon asked for by `mask` (-1: all): it comes from a repository,
    // its items live only in the shared database.
    enum : long { icon_mod_repository = 0x1, icon_mod_database = 0x2 };
    long GetIconMod(long mask) const noexcept;

    // Where the type came from: 0 the project, else the repository that defines it.
    int origin() const noexcept { return m_origin; }
    void set_origin(int origin) noexcept { m_origin = origin; }

    // The room the values of the item of the type that last took one take, in half cells (see
    // qItem::value_room): an item given its values one by one starts with that room, as the type's
    // items made in a row mostly set the same members. One item with many more moves the next one's
    // start only.
    std::uint32_t value_room() const noexcept { return m_value_room.load(std::memory_order_relaxed); }
    void note_values(std::uint32_t count) noexcept { m_value_room.store(count, std::memory_order_relaxed); }

    // Internal: member table as stored in archives.
    std::vector<std::uint8_t> encode_members() const;
    void decode_members(const std::vector<std::uint8_t>& blob);
    // Internal: drops the members from number `count` on (a load that failed added them).
    void truncate_members(int count);

private:
    friend class qEngine_resources; // renames types

    int add_member(std::string_view name, qMember_kind kind, std::uint32_t value_type, std::string_view text);

    std::uint32_t m_code;
    std::string m_name;
    std::uint32_t m_flags = 0;
    std::uint32_t m_next_instance = 1;
    int m_origin = 0;
    std::vector<qMember> m_members;
    std::uint32_t m_member_set;
    kernel::Folded_name_map<int> m_by_name; // member number by name, in any case
    std::unique_ptr<qCollection> m_all;
    qItem* m_type_item = nullptr; // counted
    std::atomic<std::uint32_t> m_value_room{0};
};
