#include "vqframe/CPagesSet.h"

#include "vqkernel/fit_binding.h"

#include <algorithm>
#include <utility>

CPageRedirection::~CPageRedirection() = default;

void CPagesSet::AddPageExt(const SPageRequestInfo& request) {
    m_requests.push_back(request);
    m_requests.back().server_handle = request.server != nullptr ? request.server->get_fit_handle() : 0;
}

CFitServer* CPagesSet::GetLiveServer(const SPageRequestInfo& request) noexcept {
    if (request.server == nullptr)
        return nullptr;
    CFitFace* face = CFitFace::from_fit_handle(request.server_handle);
    return face == static_cast<CFitFace*>(request.server) ? request.server : nullptr;
}

void CPagesSet::AddPage(std::uint64_t id, CFitServer* server, const std::string& text_1,
                        const std::string& text_2) {
    SPageRequestInfo request;
    request.id = id;
    request.server = server;
    request.text_1 = text_1;
    request.text_2 = text_2;
    AddPageExt(request);
}

void CPagesSet::AddPageRedirectionInfo(std::unique_ptr<CPageRedirection> redirection) {
    if (redirection != nullptr)
        m_redirections.push_back(std::move(redirection));
}

void CPagesSet::wwwSort() {
    std::stable_sort(
        m_requests.begin(), m_requests.end(),
        [](const SPageRequestInfo& a, const SPageRequestInfo& b) { return a.sort_value < b.sort_value; });
}

const SPageRequestInfo* CPagesSet::GetPtrAt(int i) const {
    return i >= 0 && i < GetCount() ? &m_requests[static_cast<std::size_t>(i)] : nullptr;
}

const SPageRequestInfo* CPagesSet::Find(std::uint64_t id) const {
    const auto it = std::find_if(m_requests.begin(), m_requests.end(),
                                 [id](const SPageRequestInfo& r) { return r.id == id; });
    return it != m_requests.end() ? &*it : nullptr;
}

void CPagesSet::RemoveAll() noexcept {
    m_requests.clear();
    m_redirections.clear();
    m_resetActive = false;
}
