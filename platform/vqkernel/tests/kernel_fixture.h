// A small kernel for the tests: an "Activity" type with a few typed properties and a collection of
// "Step" elements, and a kernel thread made current for the test's OS thread.
#pragma once

#include "kernel_thread.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

class Kernel_fixture : public ::testing::Test {
public:
    static constexpr std::uint32_t activity_code = 0x40400220;
    static constexpr std::uint32_t step_code = 0x40400221;

    void SetUp() override {
        thread = start_kernel_thread();
        make_types();
    }

    void make_types() {
        auto& engine = qEngine_resources::instance();
        step = engine.create_type(step_code, "Step");
        step_name = step->add_property("Name", variant::vt_string);
        activity = engine.create_type(activity_code, "Activity");
        name = activity->add_property("Name", variant::vt_string);
        duration = activity->add_property("Duration", variant::vt_long);
        start = activity->add_property("Start", variant::vt_date);
        cost = activity->add_property("Cost", variant::vt_number);
        any = activity->add_property("Anything");
        steps = activity->add_collection("Steps", step_code);
        activity->add_operation("Shift", "self.Start = self.Start + 60");
    }

    void TearDown() override {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    qItem* new_activity(const char* text, long days) {
        qItem* item = qEngine_resources::instance().create_item(thread, activity);
        item->set_property(thread, name, variant(text));
        item->set_property(thread, duration, variant(days));
        return item;
    }

    qThread* thread = nullptr;
    qType* activity = nullptr;
    qType* step = nullptr;
    int name = -1, duration = -1, start = -1, cost = -1, any = -1, steps = -1, step_name = -1;
};
