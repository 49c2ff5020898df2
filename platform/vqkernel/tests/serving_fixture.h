// A kernel test whose activity "A" is served by a data server, as the bound controls and charts read
// it; idle() runs the timers' idle passes that carry the sensors' changes to them.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"

class Serving_fixture : public Kernel_fixture {
protected:
    // Commits the activity "A" of `days` days and serves it.
    void serve_activity(long days = 3) {
        item = new_activity("A", days);
        thread->commit_transaction();
        server.SetServerItem(item);
    }
    void TearDown() override {
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    // Runs the idle passes until none is left.
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }

    qItem* item = nullptr;
    CFitServer server;
};
