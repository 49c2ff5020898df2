// The plug-in's registration objects: made when the program loads the module, each registers one
// creator when the program activates its plug-ins, in this order.
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/Rows_separating_shape.h"
#include "VorelGantt/gantt_creators.h"

#include "vqcore/qvm_plugin.h"

namespace {

template <void (*Register)()> struct Registration : Qvm_plugin {
    int activate() override {
        Register();
        return 0;
    }
};

// The row separator's sensors are known by name from the start, though nothing makes the shape.
void build_rows_separating_sensors() {
    (void)Rows_separating_shape::sensor_class();
}
void register_kind_5() {
    vorel_gantt::register_grid_item(5);
}
void register_kind_7() {
    vorel_gantt::register_grid_item(7);
}
void register_kind_13() {
    vorel_gantt::register_grid_item(13);
}

Registration<&build_rows_separating_sensors> rows_separating_sensors_registration;
Registration<&register_kind_5> create_gantt_grid_item_registration;
Registration<&register_kind_7> create_gantt_grid_item_2_registration;
Registration<&register_kind_13> create_gantt_grid_item_3_registration;
Registration<&vorel_gantt::register_draw_manager> create_vorel_gantt_draw_manager_registration;
Registration<&vorel_gantt::register_task> create_vorel_gantt_task_registration;
Registration<&vorel_gantt::register_link> create_vorel_gantt_link_registration;
Registration<&vorel_gantt::register_gantt_page> create_gantt_page_registration;

} // namespace
