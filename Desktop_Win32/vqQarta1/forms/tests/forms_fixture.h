// The default repository's planning model and pages, compiled from its sources, with a project of three
// activities and two resources, and a host window for forms.
#pragma once

#include "forms/CDynControlsBuilder.h"
#include "forms/modal_window.h"
#include "sheet_grids/Data_grid.h"

#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace formstest {

// Where a test writes a picture named `name`: the folder VQ_PNG_OUT names, else /tmp.
inline std::string png_path(const char* name) {
    const char* out = std::getenv("VQ_PNG_OUT");
    return std::string(out != nullptr ? out : "/tmp") + "/" + name;
}

// The repository types of sensor templates and their fields, for tests that bring templates of their own.
inline constexpr const char* sensor_template_types = "type 0x40480030 SensorTemplate\n"
                                                     "  property Name text\n  property Id long\n"
                                                     "  collection Fields of TemplateField\nend\n"
                                                     "type 0x40480031 TemplateField\n  property Key text\n"
                                                     "  property Expression text\nend\n";

// An application whose message boxes answer OK by themselves and keep their texts in `prompts`.
class Recording_app : public CWinApp {
public:
    int DoMessageBox(LPCTSTR prompt, UINT, UINT) override {
        prompts.emplace_back(prompt != nullptr ? prompt : "");
        return IDOK;
    }
    std::vector<std::string> prompts;
};

// An application of kind `App` that runs one step inside a modal loop's idle time. With no step left
// it ends the loop while `loop_open()` says one runs (no `loop_open`: always), so a step that failed
// half-way never leaves the loop waiting.
template <class App> class Idle_step_app : public App {
public:
    BOOL OnIdle(LONG lCount) override {
        if (step) {
            auto s = std::move(step);
            step = nullptr;
            s();
        } else if (!loop_open || loop_open()) {
            end_modal_window(-2);
        }
        return CWinApp::OnIdle(lCount);
    }
    std::function<void()> step;
    std::function<bool()> loop_open;
};

// Runs one step inside a modal loop's idle time and keeps the message boxes' texts.
class Modal_step_app : public Idle_step_app<Recording_app> {};

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string text_of(qItem* item, const char* property) {
    variant v;
    item->GetProperty(Qarta_server::get_current_calling_thread(), property, v);
    return v.ToString().str();
}

// The texts of a menu's items in order; a separator reads "-".
inline std::vector<std::string> menu_texts(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(text[0] != '\0' ? text : "-");
    }
    return out;
}

inline HWND make_host(int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "VQFormsTestHost";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "VQFormsTestHost", "form", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

// A dialog of the size (its design size too) holding one control, numbered 1, of the kind, size and name.
inline CDialogDef one_control_dialog(std::int32_t id, int width, int height, std::int16_t kind,
                                     std::uint16_t control_width, std::uint16_t control_height,
                                     const std::string& name) {
    CDialogDef dialog;
    dialog.id = id;
    dialog.width = dialog.design_width = width;
    dialog.height = dialog.design_height = height;
    CControlDef c;
    c.id = 1;
    c.kind = kind;
    c.width = control_width;
    c.height = control_height;
    c.name = name;
    dialog.controls.push_back(c);
    return dialog;
}

// The system's chart shape types the planning repository's project names, as a test without the system
// repository needs them.
inline constexpr const char* chart_shape_types = "type 0x40480001 EMPTY_TYPE\nend\n"
                                                 "type 0x4048000C Shape_gr\nend\n"
                                                 "type 0x40480060 Figure\nend\n"
                                                 "type 0x40480061 FigurePos\nend\n";

class Planning_forms : public ::testing::Test {
public:
    // Extra sources compiled with the repository's (dialogs of a test).
    virtual std::vector<kernel::repository::Source> extra_sources() { return {}; }

    void SetUp() override {
        // Forms show spreadsheet grids as the program does once they are installed at start-up.
        install_grid_control_makers();
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        CUIStorage::instance().Reset();
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        std::vector<kernel::repository::Source> sources;
        for (const char* file : {"10_calendars.qvrs", "20_planning.qvrs", "50_forms.qvrs"})
            sources.push_back({file, read_text(std::string(VQ_SOURCE_ROOT) + "/repository/Vorel20/" + file)});
        // The project's value charts hold the system's chart shapes, and grids of no type show the empty
        // type: a test that does not bring the system's types gets those, without members.
        bool with_system = false;
        for (auto& s : extra_sources()) {
            with_system = with_system || s.name == "10_system.qvrs";
            sources.push_back(std::move(s));
        }
        if (!with_system)
            sources.push_back({"chart_shapes.qvrs", chart_shape_types});
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(sources, 1, errors))
            << (errors.empty() ? "" : errors.front());
        project_type = engine.get_qtype("tl_Project");
        ASSERT_NE(project_type, nullptr);
        project = engine.create_item(thread, project_type);
        project->SetProperty(thread, "Name", variant("Ring road"));
        qItem* calendar = engine.get_qitem(engine.get_qtype("Calendar")->get_type_code(), 1);
        ASSERT_NE(calendar, nullptr);
        project->SetProperty(thread, "Calendar", variant(calendar));
        project->get_collection("Calendars")->add_element(thread, calendar);
        activities = project->get_collection("Activities");
        const char* names[] = {"Clearing", "Earthworks", "Drainage"};
        for (int i = 0; i < 3; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(names[i]));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(10 * (i + 1))).c_str()));
            a->SetProperty(thread, "Start", variant(vq_date(2025, 3, 3 + 7 * i)));
        }
        qCollection* resources = project->get_collection("Resources");
        for (const char* r : {"Excavator", "Paver"})
            resources->CreateNewElement(thread)->SetProperty(thread, "Name", variant(r));
        thread->commit_transaction();
    }

    void TearDown() override {
        if (host != nullptr)
            DestroyWindow(host);
        CVQDocItem::ReleaseItemCommunicators();
        CUIStorage::instance().Reset();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    CWnd* make_host_wnd(int w = 640, int h = 360) {
        host = make_host(w, h);
        return CWnd::FromHandle(host);
    }

    qThread* thread = nullptr;
    qType* project_type = nullptr;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    HWND host = nullptr;
};

// The planning forms with an application of kind `App` whose main window is an 800 x 600 host: a
// permanent object, since temporary ones go at idle time and modal loops run idle passes. The messages
// left at the end are dispatched before the application goes.
template <class App> class Planning_forms_with_app : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<App>();
        make_host_wnd(800, 600);
        main_wnd.Attach(host);
        app->m_pMainWnd = &main_wnd;
    }
    void TearDown() override {
        app->m_pMainWnd = nullptr;
        main_wnd.Detach();
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT)
                ::DispatchMessageA(&m);
        app.reset();
        Planning_forms::TearDown();
    }

    std::unique_ptr<App> app;
    CWnd main_wnd;
};

// The planning forms with a controls builder over a host window `width` x `height`, its owner server
// serving the project. The controls go at the end.
class Planning_forms_with_builder : public Planning_forms {
protected:
    explicit Planning_forms_with_builder(int width = 640, int height = 360)
        : m_width(width), m_height(height) {}
    void SetUp() override {
        Planning_forms::SetUp();
        server.SetServerItem(project);
        builder.SetHostWindow(make_host_wnd(m_width, m_height));
        builder.SetOwnerServer(&server);
    }
    void TearDown() override {
        builder.DestroyControls();
        server.SetServerItem(nullptr);
        Planning_forms::TearDown();
    }

    CFitServer server;
    CDynControlsBuilder builder;

private:
    int m_width;
    int m_height;
};

} // namespace formstest
