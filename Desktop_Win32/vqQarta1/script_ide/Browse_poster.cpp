#include "script_ide/Browse_poster.h"

namespace {
std::atomic<Browse_poster*> the_poster{nullptr};
} // namespace

void install_browse_poster(Browse_poster* poster) noexcept {
    the_poster.store(poster);
}

Browse_poster* browse_poster() noexcept {
    return the_poster.load();
}

void Browse_job_state::set_request(std::shared_ptr<const Browse_snapshot> request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_request = std::move(request);
}

void Browse_job_state::mark_done_for(const Browse_snapshot* request) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_request.get() == request)
        mark_done();
}

std::shared_ptr<const Browse_snapshot> Browse_job_state::request() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_request;
}

void Browse_job_state::set_best_name(std::string name) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bestName = std::move(name);
}

std::string Browse_job_state::best_name() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bestName;
}

void Browse_job_state::reset_counters() noexcept {
    command = no_command;
    request_counter = 0;
    served = 0;
    previous_served = 0;
    word = 0;
}
