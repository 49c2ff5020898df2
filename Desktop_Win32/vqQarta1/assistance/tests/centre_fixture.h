// A user-assistance centre for a test on the user-interface thread. The thread's idle share needs a
// kernel thread of its own: the thread's record holds one for the test and gets its previous one back.
#pragma once

#include "assistance/User_assistance_center.h"
#include "qvm_os/qvm_tss.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/qThread.h"

#include <gtest/gtest.h>

class Centre_fixture : public ::testing::Test {
protected:
    explicit Centre_fixture(const char* thread_name) : m_threadName(thread_name) {}
    void SetUp() override {
        record = qarta_data.get();
        previous = record->kernel_thread;
        thread = Qarta_server::instance().allocate_qthread(m_threadName, 2, 0);
        record->kernel_thread = thread;
    }
    void TearDown() override {
        centre.stop_threads();
        record->kernel_thread = previous;
        Qarta_server::instance().free_qthread(thread);
    }

    Qarta_data_record* record = nullptr;
    void* previous = nullptr;
    qThread* thread = nullptr;
    User_assistance::User_assistance_center centre;

private:
    const char* m_threadName;
};
