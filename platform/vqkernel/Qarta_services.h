// The registry of the program's background services: the threads that run beside the user interface
// announce themselves here, hear the program's requests to reset or to close, and say when they end, so
// that closing can wait for them before the documents they may still read go away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Qarta_services {
public:
    enum class Request { reset, close };
    // Called on the requesting thread, outside the registry's lock; it should only signal its service.
    using Request_handler = std::function<void(Request)>;
    // Longest name kept; longer names are cut.
    static constexpr std::size_t max_name_length = 127;

    static Qarta_services& instance();

    Qarta_services() = default;
    Qarta_services(const Qarta_services&) = delete;
    Qarta_services& operator=(const Qarta_services&) = delete;

    // A running service announces itself; false (and nothing changed) when the name is taken.
    bool register_service(std::string_view name, Request_handler handler);
    // The service has ended: whoever waits for the shutdown is told.
    void unregister_service(std::string_view name);
    bool is_registered(std::string_view name) const;
    std::size_t running_services() const;

    // Every registered service is asked to drop its work (a project closes) or to end (the program ends).
    // A reset marks every running service as owing an answer first.
    void request_services_reset();
    void request_services_close();
    // The service has dropped the work it held when the reset was asked.
    void responded(std::string_view name);
    // True when no running service still owes an answer to a reset.
    bool has_services_responded() const;
    // True once every service has answered the last reset (or ended); false at the bound.
    bool wait_for_services_reset(std::chrono::milliseconds bound = std::chrono::seconds(5));
    // True once every service has ended; false when some still run when the bound is reached, so a
    // service that hangs cannot keep the program from closing.
    bool wait_for_services_shutdown(std::chrono::milliseconds bound = std::chrono::seconds(5));

private:
    struct Service {
        std::string name;
        Request_handler handler;
        bool reset_pending = false;
    };
    void broadcast(Request request);

    mutable std::mutex m_lock;
    std::condition_variable m_ended; // a service ended or answered a reset
    std::vector<Service> m_services;
};

// The program's one registry. It is made on first use, so a service made before it (a worker kept in
// a global) can still leave it when the program ends.
extern Qarta_services& qarta_services;
