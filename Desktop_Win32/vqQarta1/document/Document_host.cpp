#include "document/Document_host.h"

#include "vqkernel/fit_binding.h"

namespace {
Document_host* installed_host = nullptr;
} // namespace

void Document_host::install(Document_host* host) noexcept {
    installed_host = host;
}

Document_host* Document_host::get() noexcept {
    return installed_host;
}

std::unique_ptr<CFitServer> Document_host::make_type_folder_server(CRureVevDoc& /*document*/) {
    return nullptr;
}
