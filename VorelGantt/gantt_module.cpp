// The plug-in module: its application object, the sensor ids it exports, and its registration objects,
// made when the program loads the module; each registers one creator when the program activates its
// plug-ins, in the order they are made.
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/Rows_separating_shape.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/internal_scroll.h"

#include "vqcore/qvm_plugin.h"

#include <afxwin.h>

// The module's application: a regular module's, adding nothing to the framework's.
class CVorelGanttApp : public CWinApp {
public:
    CVorelGanttApp() : CWinApp(nullptr) {}

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CVorelGanttApp, CWinApp)
END_MESSAGE_MAP()

VORELGANTT_EXPORT CVorelGanttApp theApp;

VORELGANTT_EXPORT iSensor_id EGS_LOG_START_X_1 = vorel_gantt::exported_sensor_id(10300);
VORELGANTT_EXPORT iSensor_id EGS_LOG_START_Y_1 = vorel_gantt::exported_sensor_id(10301);
VORELGANTT_EXPORT iSensor_id EGS_LOG_SIZE_X_1 = vorel_gantt::exported_sensor_id(10302);
VORELGANTT_EXPORT iSensor_id EGS_LOG_SIZE_Y_1 = vorel_gantt::exported_sensor_id(10303);

namespace {

// The row separator's and the self-scrolling content's sensors are known by name from the start,
// whatever makes the shape or the chart.
class Rows_separating_sensors_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        (void)Rows_separating_shape::sensor_class();
        (void)IInternalScrollFit::sensor_class();
        (void)CGanttChart::sensor_class();
        return 0;
    }
};

class create_gantt_grid_item_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_grid_item(5, &vorel_gantt::create_gantt_grid_item);
        return 0;
    }
};

class create_gantt_grid_item_2_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_grid_item(7, &vorel_gantt::create_gantt_grid_item_2);
        return 0;
    }
};

class create_gantt_grid_item_3_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_grid_item(13, &vorel_gantt::create_gantt_grid_item_3);
        return 0;
    }
};

class create_vorel_gantt_draw_manager_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_draw_manager();
        return 0;
    }
};

class create_vorel_gantt_task_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_task();
        return 0;
    }
};

class create_vorel_gantt_link_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_link();
        return 0;
    }
};

class create_gantt_page_RegisterHelper : public Qvm_plugin {
public:
    int activate() override {
        vorel_gantt::register_gantt_page();
        return 0;
    }
};

Rows_separating_sensors_RegisterHelper rows_separating_sensors_registration;
create_gantt_grid_item_RegisterHelper create_gantt_grid_item_registration;
create_gantt_grid_item_2_RegisterHelper create_gantt_grid_item_2_registration;
create_gantt_grid_item_3_RegisterHelper create_gantt_grid_item_3_registration;
create_vorel_gantt_draw_manager_RegisterHelper create_vorel_gantt_draw_manager_registration;
create_vorel_gantt_task_RegisterHelper create_vorel_gantt_task_registration;
create_vorel_gantt_link_RegisterHelper create_vorel_gantt_link_registration;
create_gantt_page_RegisterHelper create_gantt_page_registration;

} // namespace
