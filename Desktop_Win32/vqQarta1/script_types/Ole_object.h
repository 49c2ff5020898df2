// The script type "OleObject": a script's handle on an automation object. A root item opens a session
// on a class key (one session per key in the process); every object a call returns becomes a child item
// of the item whose call returned it, so a session is a tree that closes as a whole.
#pragma once

#include "script_types/Automation.h"

#include "vqkernel/script_object.h"
#include "vqkernel/script_type_object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qThread;

namespace script_types {

class iOle_object : public kernel::script::Script_item {
public:
    // Result codes of the calls.
    enum Code : int {
        ok = 0,
        unknown_name = 1,
        no_session = 2,
        not_convertible = 3,
        read_failed = 4,
        put_failed = 5,
        call_failed = 6,
        failed_quietly = 7
    };
    static constexpr std::size_t max_name_length = 255;
    static constexpr std::size_t max_arguments = 254;

    explicit iOle_object(kernel::script::Ref<kernel::script::Script_type> type);
    ~iOle_object() override;

    // Connected to an object: open and holding its interface.
    bool is_open() const noexcept { return m_open && m_dispatch != nullptr; }
    // The item's open mark alone (a child made for a null object is open without an interface).
    bool is_open_flag() const noexcept { return m_open; }
    bool has_parent() const noexcept { return m_parent != nullptr; }
    bool is_root() const noexcept { return m_parent == nullptr; }
    iOle_object* parent() const noexcept { return m_parent; }
    iOle_object& root() noexcept;
    // What "OpenSession" answers for the item: its own number, never 0.
    std::int32_t number() noexcept;
    const std::shared_ptr<automation::Dispatch>& dispatch() const noexcept { return m_dispatch; }
    const std::string& class_key() const noexcept { return m_class_key; }
    std::uint32_t flags() const noexcept { return m_flags; }
    void set_flags(std::uint32_t bits, bool on) noexcept {
        m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
    }
    std::size_t child_count() const noexcept { return m_children.size(); }
    const iOle_object& child_at(std::size_t i) const noexcept { return *m_children[i]; }

    // Calls the member by name (":n" calls member number n) with the arguments in call order; a method
    // call first, then, with `flags` bit 2, a read of the property. The result lands in `target`.
    int invoke(const std::string& name, const std::vector<automation::Value>& args, unsigned flags,
               kernel::script::Value& target, std::string& error);
    int put_property(const std::string& name, const kernel::script::Value& value, std::string& error);
    // Reads a member without arguments: as a method first when `read_flags` has 1, then as a property.
    int get_member_value(const std::string& name, kernel::script::Value& target, unsigned read_flags,
                         std::string& error);
    // The message of a failed call: for an automation exception the text the session registry keeps for
    // its code, else the exception's description; the failure's own text otherwise (none for some).
    static std::string error_text(automation::Hresult hr, const automation::Exception_info& exception);
    // Ends the script's call: the message names the member; the user is shown it first.
    [[noreturn]] static void report_error(int code, const std::string& error, const std::string& name);

    // The child item holding the object a call of the member returned: found again for the same
    // object, else made.
    kernel::script::Ref<iOle_object> get_child(const std::shared_ptr<automation::Dispatch>& object,
                                               const std::string& member = std::string());

private:
    friend class ole_sessions_manager;
    // The item becomes a session's root on the object; a child leaves its parent's tree.
    void connect(std::shared_ptr<automation::Dispatch> object, const std::string& key);
    // Closes the item and its tree and empties it; children nothing else holds go.
    void close_tree();
    // Closes the children's trees and lets them go.
    void release_children();
    // The member's id (":n" names member n); no_session while the item is not open, unknown_name
    // when the object knows no such member.
    int member_id(const std::string& name, std::int32_t& id) const;
    // A successful call's result into the target: objects become child items; 3 when it cannot be.
    int take_result(const automation::Value& result, kernel::script::Value& target);

    bool m_open = false;
    std::shared_ptr<automation::Dispatch> m_dispatch;
    std::string m_class_key;
    std::vector<kernel::script::Ref<iOle_object>> m_children; // ordered by their objects' addresses
    // The item whose call returned this one. The parent holds its children counted and clears this
    // link when it closes or goes: a counted link back would keep a tree alive that no session holds.
    iOle_object* m_parent = nullptr;
    std::uint32_t m_flags = 0;
    std::int32_t m_number = 0;
};

// A script value as an automation value (a property put). A value of a kind that cannot travel gives
// false and says why: the call is refused.
bool variant_to_ole(const kernel::script::Value& v, automation::Value& out, std::string& why);
// The raw arguments of a variadic call ("get_property"): the member's name first, then the member's
// arguments, each made an automation value in call order. Answers the argument count (below 1 nothing
// is converted), or -1 with why when an argument cannot travel.
int script_arguments_to_ole(qThread* thread, kernel::script::Args raw, std::string& name,
                            std::vector<automation::Value>& out, std::string& why);
// An automation value (a call's result) as a script value; false when a kind cannot be converted.
// `owner` makes the child items of returned objects.
bool ole_to_variant(const automation::Value& a, kernel::script::Value& out, iOle_object& owner,
                    bool element = false);

// The type object of "OleObject": its items are always of the type it declared.
class itOle_object final : public cType {
public:
    itOle_object() : cType("OleObject", 0, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
extern itOle_object it_ole_object;

void register_ole_object_type(kernel::script::Script_namespace& ns);

} // namespace script_types
