// The registry of background services: unique names, requests that reach every service, and a
// bounded wait for them to end.
#include "vqkernel/Qarta_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A service thread as the program runs them: it registers, waits for a request and ends on close.
class Registry_service {
public:
    Registry_service(Qarta_services& registry, std::string name)
        : m_registry(registry), m_name(std::move(name)) {
        std::atomic<bool> registered{false};
        m_thread = std::thread([this, &registered] {
            m_registry.register_service(m_name, [this](Qarta_services::Request r) {
                if (r == Qarta_services::Request::reset)
                    ++m_resets;
                else
                    m_close = true;
            });
            registered = true;
            while (!m_close)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_registry.unregister_service(m_name);
        });
        while (!registered)
            std::this_thread::yield();
    }
    ~Registry_service() {
        m_close = true;
        m_thread.join();
    }
    int resets() const { return m_resets; }

private:
    Qarta_services& m_registry;
    std::string m_name;
    std::atomic<bool> m_close{false};
    std::atomic<int> m_resets{0};
    std::thread m_thread;
};

TEST(Services_registry, NamesAreUniqueAndCutAtTheirLimit) {
    Qarta_services registry;
    EXPECT_TRUE(registry.register_service("Animator_thread::Run", {}));
    EXPECT_FALSE(registry.register_service("Animator_thread::Run", {})) << "a name is registered once";
    const std::string long_name(200, 'x');
    EXPECT_TRUE(registry.register_service(long_name, {}));
    EXPECT_TRUE(registry.is_registered(long_name.substr(0, Qarta_services::max_name_length)));
    EXPECT_FALSE(registry.register_service(long_name.substr(0, 127) + "y", {})) << "the same name once cut";
    EXPECT_EQ(registry.running_services(), 2u);
    registry.unregister_service(long_name);
    registry.unregister_service("Animator_thread::Run");
    EXPECT_EQ(registry.running_services(), 0u);
    EXPECT_TRUE(registry.wait_for_services_shutdown(std::chrono::milliseconds(0)))
        << "nothing runs, nothing to wait for";
}

TEST(Services_registry, CloseEndsEveryServiceAndTheWaitSeesThemGo) {
    Qarta_services registry;
    Registry_service a(registry, "Assistant_thread::Run");
    Registry_service b(registry, "Physics_sim_thread::main_loop");
    registry.request_services_reset();
    EXPECT_EQ(a.resets(), 1);
    EXPECT_EQ(b.resets(), 1);
    EXPECT_EQ(registry.running_services(), 2u) << "a reset ends nothing";

    registry.request_services_close();
    EXPECT_TRUE(registry.wait_for_services_shutdown(std::chrono::seconds(10)));
    EXPECT_EQ(registry.running_services(), 0u);
}

// A reset is owed an answer by every service running when it was asked: the wait ends with the last
// answer, at its bound without it, and a service that ends or comes later owes none.
TEST(Services_registry, AResetIsAnsweredByEveryServiceAndTheWaitEndsWithTheLast) {
    Qarta_services registry;
    registry.register_service("Assistant_thread::Run", {});
    registry.register_service("Animator_thread::Run", {});
    EXPECT_TRUE(registry.has_services_responded()) << "nothing asked yet";
    registry.request_services_reset();
    EXPECT_FALSE(registry.has_services_responded());
    registry.responded("Assistant_thread::Run");
    EXPECT_FALSE(registry.wait_for_services_reset(std::chrono::milliseconds(20)))
        << "the animator owes its answer";
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        registry.responded("Animator_thread::Run");
    });
    EXPECT_TRUE(registry.wait_for_services_reset(std::chrono::seconds(10)));
    late.join();
    EXPECT_TRUE(registry.has_services_responded());

    registry.request_services_reset();
    registry.unregister_service("Assistant_thread::Run");
    registry.register_service("Physics_sim_thread::main_loop", {});
    EXPECT_FALSE(registry.has_services_responded()) << "the animator still owes its answer";
    registry.unregister_service("Animator_thread::Run");
    EXPECT_TRUE(registry.has_services_responded()) << "an ended service owes nothing, a later one neither";
}

TEST(Services_registry, AServiceThatNeverEndsCannotHoldTheCloseForever) {
    Qarta_services registry;
    registry.register_service("Hung", [](Qarta_services::Request) {});
    registry.request_services_close();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(registry.wait_for_services_shutdown(std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

} // namespace
