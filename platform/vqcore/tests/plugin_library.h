// Tests that need a plug-in library's creators load it as the program does and activate only the
// registration objects it brought, leaving the test program's own registrations as they are.
#pragma once

#include "vqcore/qvm_plugin.h"

#include <string>

// False (see qvm_service.last_error()) when the library cannot be loaded from the program's folder.
inline bool load_and_activate_plugin_library(const std::string& name) {
    Qvm_plugin* tail = qvm_service.first();
    while (tail && tail->m_pNext)
        tail = tail->m_pNext;
    if (!qvm_service.load_plugin_library(name))
        return false;
    for (Qvm_plugin* p = tail ? tail->m_pNext : qvm_service.first(); p; p = p->m_pNext)
        if (!(p->m_nState & Qvm_plugin::plugin_active)) {
            p->activate();
            p->m_nState |= Qvm_plugin::plugin_active;
        }
    return true;
}
