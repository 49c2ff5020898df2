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
    std::lock_guard<std::mutex> lock(m_lock);
    m_asked.clear();
    request_counter = 0;
    served = 0;
    previous_served = 0;
    word = 0;
}

void Browse_job_state::push_locked(Command command) {
    const std::uint8_t number = static_cast<std::uint8_t>(request_counter.load() + 1);
    m_asked.push_back(Asked{command, number, m_nextId++});
    request_counter = number;
}

void Browse_job_state::update_served_locked() noexcept {
    served = m_asked.empty() ? request_counter.load() : static_cast<std::uint8_t>(m_asked.front().number - 1);
}

void Browse_job_state::ask_refresh(std::shared_ptr<const Browse_snapshot> request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_request = std::move(request);
    push_locked(refresh);
}

void Browse_job_state::ask_show(std::shared_ptr<const Browse_snapshot> request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_request = std::move(request);
    push_locked(show);
}

void Browse_job_state::ask(Command command) {
    std::lock_guard<std::mutex> lock(m_lock);
    push_locked(command);
}

Browse_job_state::Asked Browse_job_state::next_command() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_asked.empty() || m_asked.front().command == show ? Asked{} : m_asked.front();
}

void Browse_job_state::command_served(const Asked& asked) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_asked.empty() || m_asked.front().id != asked.id)
        return;
    m_asked.pop_front();
    update_served_locked();
}

std::shared_ptr<const Browse_snapshot> Browse_job_state::take_request_for_show() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::erase_if(m_asked, [](const Asked& a) { return a.command == show || a.command == refresh; });
    update_served_locked();
    return m_request;
}
