// The combos as the form tests make them: a value combo with three entries, and an item combo over an
// activity's three steps, each on a popup form window of its own.
#pragma once

#include "controls/Combo_box_base.h"
#include "controls/qCombo_box.h"
#include "controls/tests/popup_input.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

class Value_combo_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr, nullptr));
        ASSERT_TRUE(combo.Create(0, RECT{10, 10, 40, 20}, &host, 7));
        for (const char* v : {"Scavi", "Getti", "Finiture"})
            combo.InsertItem(variant(v));
    }
    void TearDown() override {
        forget_popup_input();
        combo.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
    }
    CWnd host;
    Combo_box_sys combo;
};

// The end of a test of a combo linked to a server: the combo and its form closed, then unlinked.
template <class Combo> void close_linked_combo(Combo& combo, CWnd& host, CFitServer& server) {
    forget_popup_input();
    combo.DestroyWindow();
    host.DestroyWindow();
    win32::pump_messages();
    combo.link(nullptr, 0, 0);
    server.SetServerItem(nullptr);
}

// Empties the combo and clicks its face where a user would: with no entries there is no list to show.
template <class Combo> void click_emptied_face(Combo& combo) {
    combo.Clear();
    RECT face{};
    ::GetWindowRect(combo.m_hWnd, &face);
    win32::inject_click(face.left + 5, face.top + 5);
    win32::pump_messages();
}

// A kernel with an activity of one day, `holder`, whose steps are Scavi, Getti and Finiture.
class Steps_holder_fixture : public Kernel_fixture {
protected:
    // Makes the holder named `name` with its steps; nothing is committed yet. Answers its steps.
    qCollection* make_holder(const char* name) {
        holder = new_activity(name, 1);
        qCollection* c = holder->get_collection(steps);
        for (const char* n : {"Scavi", "Getti", "Finiture"})
            c->CreateNewElement(thread)->set_property(thread, step_name, variant(n));
        return c;
    }

    qItem* holder = nullptr;
};

class Item_combo_fixture : public Steps_holder_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        make_holder("Holder");
        thread->commit_transaction();
        server.SetServerItem(holder);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr, nullptr));
        combo.link(&server, 0, 0);
        ASSERT_TRUE(combo.Create(0, RECT{10, 10, 160, 30}, &host, 7));
    }
    void TearDown() override {
        close_linked_combo(combo, host, server);
        Kernel_fixture::TearDown();
    }
    CFitServer server;
    CWnd host;
    qCombo_box combo;
};
