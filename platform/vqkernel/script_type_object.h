// The type objects of the program's script types. Each script type has one static type object; the
// plug-in service links it when it is made and activates it at start-up, which enters it into the
// kernel's list of types. The kernel then has every listed object declare its type, and afterwards its
// members, in each namespace it fills: a member may name any of the types as argument or result.
#pragma once

#include "vqcore/qvm_plugin.h"
#include "vqcore/vq_string.h"
#include "vqkernel/script_object.h"

#include <vector>

class cType : public Qvm_plugin {
public:
    // `count` is one above the highest event id the type raises (0 for a type without events); the
    // option is 1 for every type of the program.
    cType(const char* name, int count, int option);
    ~cType() override;
    cType(const cType&) = delete;
    cType& operator=(const cType&) = delete;

    const vq_string& name() const noexcept { return m_name; }
    int count() const noexcept { return m_count; }
    int option() const noexcept { return m_option; }

    // The kernel's: enters the object into the list of types that namespaces are filled with.
    int activate() override;
    // Enters the object into that list (once), as its activation does.
    void enlist();

    virtual void register_type(kernel::script::Script_namespace& ns) = 0;
    // Nothing by default.
    virtual void register_type_extensions(kernel::script::Script_namespace& ns);
    virtual void register_type_members(kernel::script::Script_namespace& ns) = 0;
    // An item of the namespace's `type` made from this object, its field slots cleared; null makes a
    // script's `new` of the type give nothing.
    virtual kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type);

    // This one object's type, extensions and members, into `ns`.
    void register_into(kernel::script::Script_namespace& ns);
    // Every activated type object's type first, then their extensions and members, in the order they
    // were activated. A type already in the namespace is kept (with the items scripts hold of it).
    static void register_all(kernel::script::Script_namespace& ns);
    // The activated type objects, in that order.
    static std::vector<cType*> activated();

private:
    vq_string m_name;
    int m_count;
    int m_option;
};
