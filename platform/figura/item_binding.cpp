#include "figura/item_binding.h"

#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qEngine_resources.h"

bool bind_to_item(CFitClient& client, CFitServer& server, qItem* item, std::uint32_t template_key) {
    if (item == nullptr || server.GetServerItem() == item)
        return false;
    server.SetServerItem(item);
    qEngine_resources::instance().get_templates().SetSensorsExpression(static_cast<long>(template_key),
                                                                       client);
    client.link(&server, 0);
    return true;
}
