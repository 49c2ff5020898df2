#include "vqkernel/Qarta_services.h"

#include <algorithm>

Qarta_services& Qarta_services::instance() {
    static Qarta_services services;
    return services;
}

Qarta_services& qarta_services = Qarta_services::instance();

namespace {
std::string_view services_kept_name(std::string_view name) {
    return name.substr(0, Qarta_services::max_name_length);
}
} // namespace

bool Qarta_services::register_service(std::string_view name, Request_handler handler) {
    name = services_kept_name(name);
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::any_of(m_services.begin(), m_services.end(), [&](const Service& s) { return s.name == name; }))
        return false;
    m_services.push_back(Service{std::string(name), std::move(handler)});
    return true;
}

void Qarta_services::unregister_service(std::string_view name) {
    name = services_kept_name(name);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::erase_if(m_services, [&](const Service& s) { return s.name == name; });
    }
    m_ended.notify_all();
}

bool Qarta_services::is_registered(std::string_view name) const {
    name = services_kept_name(name);
    std::lock_guard<std::mutex> lock(m_lock);
    return std::any_of(m_services.begin(), m_services.end(),
                       [&](const Service& s) { return s.name == name; });
}

std::size_t Qarta_services::running_services() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_services.size();
}

void Qarta_services::broadcast(Request request) {
    // The handlers run without the lock: a service may end, and leave the registry, while it is told.
    std::vector<Request_handler> handlers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Service& s : m_services)
            if (s.handler)
                handlers.push_back(s.handler);
    }
    for (const Request_handler& h : handlers)
        h(request);
}

void Qarta_services::request_services_reset() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (Service& s : m_services)
            s.reset_pending = true;
    }
    broadcast(Request::reset);
}

void Qarta_services::responded(std::string_view name) {
    name = services_kept_name(name);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (Service& s : m_services)
            if (s.name == name)
                s.reset_pending = false;
    }
    m_ended.notify_all();
}

bool Qarta_services::has_services_responded() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::none_of(m_services.begin(), m_services.end(),
                        [](const Service& s) { return s.reset_pending; });
}

bool Qarta_services::wait_for_services_reset(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_ended.wait_for(lock, bound, [this] {
        return std::none_of(m_services.begin(), m_services.end(),
                            [](const Service& s) { return s.reset_pending; });
    });
}

void Qarta_services::request_services_close() {
    broadcast(Request::close);
}

bool Qarta_services::wait_for_services_shutdown(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_ended.wait_for(lock, bound, [this] { return m_services.empty(); });
}
