#include "vqkernel/script_type_object.h"

#include <algorithm>
#include <mutex>

namespace {

struct Type_list {
    std::mutex lock;
    std::vector<cType*> types;
};

// Never destroyed: type objects are static too, and one may go after the list would have.
Type_list& type_list() {
    static Type_list* const list = new Type_list;
    return *list;
}

} // namespace

cType::cType(const char* name, int count, int option) : m_name(name), m_count(count), m_option(option) {}

cType::~cType() {
    Type_list& list = type_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    list.types.erase(std::remove(list.types.begin(), list.types.end(), this), list.types.end());
}

int cType::activate() {
    enlist();
    return 1;
}

void cType::enlist() {
    Type_list& list = type_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    if (std::find(list.types.begin(), list.types.end(), this) == list.types.end())
        list.types.push_back(this);
}

void cType::register_type_extensions(kernel::script::Script_namespace&) {}

kernel::script::Ref<kernel::script::Script_item>
cType::new_item(kernel::script::Ref<kernel::script::Script_type> type) {
    if (!type)
        return {};
    return kernel::script::make_ref<kernel::script::Script_item>(std::move(type));
}

void cType::register_into(kernel::script::Script_namespace& ns) {
    register_type(ns);
    register_type_extensions(ns);
    register_type_members(ns);
}

std::vector<cType*> cType::activated() {
    Type_list& list = type_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    return list.types;
}

void cType::register_all(kernel::script::Script_namespace& ns) {
    const std::vector<cType*> types = activated();
    for (cType* t : types)
        t->register_type(ns);
    for (cType* t : types) {
        t->register_type_extensions(ns);
        t->register_type_members(ns);
    }
}
