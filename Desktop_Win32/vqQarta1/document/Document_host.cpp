#include "document/Document_host.h"

namespace {
Document_host* installed_host = nullptr;
} // namespace

void Document_host::install(Document_host* host) noexcept {
    installed_host = host;
}

Document_host* Document_host::get() noexcept {
    return installed_host;
}
