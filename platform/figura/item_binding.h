// Binding a drawn object to the kernel item it shows.
#pragma once

#include <cstdint>

class CFitClient;
class CFitServer;
class qItem;

// Binds a client to `item` through `server` once the item changes: the client takes the sensor
// expressions of its template and links to the server. True when it bound anew.
bool bind_to_item(CFitClient& client, CFitServer& server, qItem* item, std::uint32_t template_key);
