// A time-location control on a window over a small kernel: the control's own item (the page's) names
// the project the chart shows in its "Project" and holds the bound view date in its untyped "Anything";
// the project's "Start" opens the chart's range.
#pragma once

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/test_host.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

template <class Control> class Time_location_fixture : public Kernel_fixture {
protected:
    static constexpr int client_width = 300;
    static constexpr int client_height = 200;

    void SetUp() override {
        Kernel_fixture::SetUp();
        project_of = activity->add_property("Project", variant::vt_item);
        project = new_activity("Project", 30);
        project->set_property(thread, start, variant(chart_start));
        project->set_property(thread, cost, variant(vq_number(12000)));
        page = new_activity("Page", 30);
        page->set_property(thread, project_of, variant(project));
        page->set_property(thread, any, variant(vq_date(2026, 3, 11)));
        thread->commit_transaction();
        server.SetServerItem(page);
        host = make_host();
        control = std::make_unique<Control>();
        control->link(&server, 0, 0);
        control->SetDocument(&document);
    }
    void TearDown() override {
        if (control->GetSafeHwnd() != nullptr)
            control->DestroyWindow();
        control.reset();
        ::DestroyWindow(host);
        win32::pump_messages();
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }

    // Gives the sensors their expressions, makes the window and its drawing.
    bool make_drawing(std::initializer_list<std::pair<long, const char*>> expressions,
                      int width = client_width, int height = client_height) {
        control->SensorSetExpression(Control::EDC_DATA_OBJECT, "self.Project");
        for (const auto& [id, text] : expressions)
            control->SensorSetExpression(id, text);
        if (!control->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, CWnd::FromHandle(host), 7))
            return false;
        const bool made = control->CreateDrawArea();
        win32::pump_messages();
        idle();
        ::GetClientRect(control->GetSafeHwnd(), &client);
        return made;
    }

    // Delivers the sensors' changes, as the idle pass does.
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    void set_page_property(int no, const variant& value) {
        page->set_property(thread, no, value);
        thread->commit_transaction();
        idle();
    }
    void set_bound_date(vq_date date) {
        page->set_property(thread, any, variant(date));
        thread->commit_transaction();
        idle();
    }
    vq_date bound_date() const { return page->get_property(any).GetDate(); }
    vq_date script_date(const char* name) {
        return kernel::binding::to_variant(document.GetBasicInterpreter()->GetValue(name)).GetDate();
    }
    long left_edge() const { return control->GetDrawArea()->GetLogTopLeft().x; }
    // The date at a logical x of a drawing and the x of a date, by its manager's conversions (the
    // control's own drawing without an area named).
    static vq_date date_at(const CDrawArea* area, long x) {
        vq_date date;
        double location = 0.0;
        EXPECT_TRUE(Draw2TimeLoc(area, x, x, date, location));
        return date;
    }
    static long x_of(const CDrawArea* area, vq_date date) {
        long x = 0, y = 0;
        EXPECT_TRUE(TimeLoc2Draw(area, date, 0.0, x, y));
        return x;
    }
    vq_date date_at(long x) const { return date_at(control->GetDrawArea(), x); }
    long x_of(vq_date date) const { return x_of(control->GetDrawArea(), date); }

    static HWND make_host() { return wtest::make_test_host("VQTimeLocationTestHost", "chart", 900, 300); }

    const vq_date chart_start = vq_date(2026, 3, 1);
    qItem* project = nullptr;
    qItem* page = nullptr;
    int project_of = -1;
    RECT client{0, 0, 0, 0};
    CFitServer server;
    CVQSuperDoc document;
    HWND host = nullptr;
    std::unique_ptr<Control> control;
};
