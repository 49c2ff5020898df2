#include "vqkernel/ports/CVQTypeDocPort.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <algorithm>

namespace {

constexpr const char* all_types_text = "All Types";

} // namespace

CVQTypeDocPort::CVQTypeDocPort(CDocument* document) : CVQDocPort(document) {}

CVQTypeDocPort::~CVQTypeDocPort() = default;

std::vector<qType*> CVQTypeDocPort::UserTypes() {
    std::vector<qType*> types;
    for (qType* type : qEngine_resources::instance().get_types())
        if (type != nullptr && !type->is_collection_type() && type->origin() > 0 &&
            !kernel::ui_source::is_storage_type(type->get_type_code()))
            types.push_back(type);
    return types;
}

qType* CVQTypeDocPort::TypeOf(Doc_item* row) {
    qItem* item = row != nullptr ? row->GetQItem() : nullptr;
    if (item == nullptr || item->get_type() == nullptr || item->get_type()->GetTypeQItem() != item)
        return nullptr;
    return item->get_type();
}

Doc_item* CVQTypeDocPort::row_of(qType* type) const {
    return type != nullptr ? CVQDocItem::GetItemCommunicator(type->GetTypeQItem()) : nullptr;
}

long CVQTypeDocPort::position_of(Doc_item* item) const {
    qType* type = TypeOf(item);
    if (type == nullptr)
        return -1;
    const std::vector<qType*> types = UserTypes();
    const auto at = std::find(types.begin(), types.end(), type);
    return at != types.end() ? static_cast<long>(at - types.begin()) : -1;
}

Doc_item* CVQTypeDocPort::ReadFirst() {
    return GetItemAtPosition(0);
}

Doc_item* CVQTypeDocPort::ReadLast() {
    return GetItemAtPosition(static_cast<long>(UserTypes().size()) - 1);
}

Doc_item* CVQTypeDocPort::ReadNext(Doc_item* current) {
    const long at = position_of(current);
    return at >= 0 ? GetItemAtPosition(at + 1) : nullptr;
}

Doc_item* CVQTypeDocPort::ReadPrev(Doc_item* current) {
    const long at = position_of(current);
    return at > 0 ? GetItemAtPosition(at - 1) : nullptr;
}

bool CVQTypeDocPort::IsValidItem(Doc_item* item) {
    return position_of(item) >= 0;
}

bool CVQTypeDocPort::GetItemsRange(long& first, long& last) {
    const auto count = static_cast<long>(UserTypes().size());
    if (count == 0)
        return false;
    first = 0;
    last = count - 1;
    return true;
}

long CVQTypeDocPort::GetItemPosition(Doc_item* item) {
    return position_of(item);
}

Doc_item* CVQTypeDocPort::GetItemAtPosition(long position) {
    const std::vector<qType*> types = UserTypes();
    return position >= 0 && position < static_cast<long>(types.size())
               ? row_of(types[static_cast<std::size_t>(position)])
               : nullptr;
}

int CVQTypeDocPort::GetPropertiesCount() const {
    return static_cast<int>(UserTypes().size()) + 1;
}

int CVQTypeDocPort::GetElementData(variant& out, long id, int element) {
    const std::vector<qType*> types = UserTypes();
    if (element <= 0 || element > static_cast<int>(types.size()))
        return 0;
    return types[static_cast<std::size_t>(element - 1)]->GetVData(out, id);
}

int CVQTypeDocPort::CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) {
    const unsigned long request = static_cast<unsigned long>(code) & ~1ul;
    if (request == request_label) {
        if (out == nullptr || *out == nullptr)
            return 0;
        variant name;
        if (id == 0)
            name = variant(all_types_text);
        else if (!GetElementData(name, qType::data_name, static_cast<int>(id)))
            return 0;
        *static_cast<vq_string*>(*out) = name.ToString();
        return 1;
    }
    if (request != Operations_menu::request_fill && request != Operations_menu::request_command)
        return CVQDocPort::CallServer(code, id, arg, out, stamp, a, b);
    if (out == nullptr || *out == nullptr)
        return 0;
    int& element = *static_cast<int*>(*out);
    const std::vector<qType*> types = UserTypes();
    if (element <= 0 || element > static_cast<int>(types.size()))
        return 1; // the port's own node offers nothing
    qType* type = types[static_cast<std::size_t>(element - 1)];
    element = -1;
    HMENU menu = arg != nullptr ? static_cast<Menu_request_record*>(arg)->menu : nullptr;
    return m_menu.Request(type->GetTypeQItem(), request, id, menu);
}
