#include "vqkernel/Data_service.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

TEST(DataService, FirstServiceIsTheKernelsAndListenersAreTold) {
    ASSERT_EQ(qvm_data_service, nullptr);
    {
        Data_service service;
        Data_service second;
        EXPECT_EQ(qvm_data_service, &service);
        struct Listener : Data_service_listener {
            Data_service* s = nullptr;
            std::vector<std::string> seen;
            bool leave_on_close = false;
            void document_loaded(std::uint32_t stamp) override {
                seen.push_back("loaded " + std::to_string(stamp));
            }
            void document_saved(qThread*) override { seen.push_back("saved"); }
            void document_closing(qThread*) override {
                seen.push_back("closing");
                if (leave_on_close)
                    s->remove_listener(this);
            }
        } a, b;
        a.s = b.s = &service;
        a.leave_on_close = true;
        service.add_listener(&a);
        service.add_listener(&b);
        service.add_listener(&a);
        service.on_document_file_loaded(7, 0);
        EXPECT_TRUE(service.is_document_open());
        service.on_document_saved(nullptr, 0);
        service.on_closing_document(nullptr, 0);
        service.on_closing_document(nullptr, 0);
        EXPECT_EQ(a.seen, (std::vector<std::string>{"loaded 7", "saved", "closing"}));
        EXPECT_EQ(b.seen, (std::vector<std::string>{"loaded 7", "saved", "closing", "closing"}));
        int sent = 0;
        service.queue_message([&] { ++sent; });
        EXPECT_TRUE(service.was_message_send(1, 1));
        EXPECT_FALSE(service.was_message_send(1, 1));
        EXPECT_EQ(sent, 1);
    }
    EXPECT_EQ(qvm_data_service, nullptr);
}

TEST(SaveGate, CountsRequestsAndSavesAndAutoSaveStaysPendingUntilDone) {
    Qarta_archive_save_gate gate;
    EXPECT_FALSE(gate.is_save_outstanding());
    gate.request();
    gate.request();
    gate.document_saved();
    EXPECT_TRUE(gate.is_save_outstanding());
    gate.document_saved();
    gate.document_saved(); // more saves than requests do not go negative
    EXPECT_FALSE(gate.is_save_outstanding());
    gate.request();
    EXPECT_TRUE(gate.is_save_outstanding());

    Qarta_archive_auto_save_timer timer;
    timer.setup(nullptr, "p.qvp", 0, 5000, 1000);
    EXPECT_FALSE(timer.is_due(5999));
    EXPECT_TRUE(timer.is_due(6000));
    // A due save that could not run is still due on the next pass.
    EXPECT_TRUE(timer.is_due(7000));
    timer.done();
    EXPECT_FALSE(timer.is_due(9000));
}

// Counters that say more saves finished than were asked for, or a state the gate does not have, stop the
// checking build at the gate's next step.
TEST(SaveGate, ABrokenCountOrStateStopsTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        long requested, saved, state;
        const char* why;
    } const cases[] = {
        {"one save more than asked for", 1, 2, Qarta_archive_save_gate::state_idle,
         "more saves finished than were asked for"},
        {"a negative count", 0, -1, Qarta_archive_save_gate::state_idle,
         "more saves finished than were asked for"},
        {"no such state", 1, 1, 3, "a save gate in a state it does not have"},
    };
    for (const Case& c : cases) {
        Qarta_archive_save_gate gate;
        gate.m_nRequested = c.requested;
        gate.m_nSaved = c.saved;
        gate.m_nState = c.state;
        EXPECT_DEATH(static_cast<void>(gate.is_save_outstanding()), c.why) << c.what;
        EXPECT_DEATH(gate.request(), c.why) << c.what;
        EXPECT_DEATH(gate.document_saved(), c.why) << c.what;
    }
#endif
}
