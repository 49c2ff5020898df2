// A kernel test with one activity ("A", three days) committed and served by a data server, as the
// charts' bindings read it; idle() runs the timers' idle pass that delivers the sensors' changes.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"

class Served_activity : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        item = new_activity("A", 3);
        thread->commit_transaction();
        server.SetServerItem(item);
    }
    void TearDown() override {
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }

    qItem* item = nullptr;
    CFitServer server;
};
