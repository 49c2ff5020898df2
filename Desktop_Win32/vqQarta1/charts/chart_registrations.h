// The chart tools' registrations with the graphics manager.
#pragma once

#include "vqcore/qvm_plugin.h"

// The registrations of the four chart tools with the graphics manager, made when the plug-ins are
// activated. The program names this object so that it stays in the program.
class Chart_collection_tools__register_dynamic_helper : public Qvm_plugin {
public:
    int activate() override;
};
extern Chart_collection_tools__register_dynamic_helper chart_collection_tools_registration;
