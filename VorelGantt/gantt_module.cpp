// The plug-in's registration objects: made when the program loads the module, each registers one
// creator when the program activates its plug-ins, in this order.
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/gantt_creators.h"

#include "vqcore/qvm_plugin.h"

namespace {

template <void (*Register)()> struct Registration : Qvm_plugin {
    int activate() override {
        Register();
        return 0;
    }
};

void register_kind_5() {
    vorel_gantt::register_grid_item(5);
}
void register_kind_7() {
    vorel_gantt::register_grid_item(7);
}
void register_kind_13() {
    vorel_gantt::register_grid_item(13);
}

Registration<&register_kind_5> create_gantt_grid_item_registration;
Registration<&register_kind_7> create_gantt_grid_item_2_registration;
Registration<&register_kind_13> create_gantt_grid_item_3_registration;
Registration<&vorel_gantt::register_draw_manager> create_vorel_gantt_draw_manager_registration;
Registration<&vorel_gantt::register_task> create_vorel_gantt_task_registration;
Registration<&vorel_gantt::register_link> create_vorel_gantt_link_registration;
Registration<&vorel_gantt::register_gantt_page> create_gantt_page_registration;

} // namespace
