// The chart tools' registrations with the graphics manager.
#pragma once

#include "vqcore/qvm_plugin.h"

// One registration object per chart tool, built before the program starts; each registers its tool's
// creator with the graphics manager when the plug-ins are activated: the collection tools 1000
// (time-location), 1001 (value-value), 1002 (time-value) and 1003 (location-value), and the selectors
// of the same kinds, custom tools 114 to 117.
class Timeloc_collection_tool_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Timeloc_collection_tool_Creator_register_dynamic_helper
    Timeloc_collection_tool_Creator_register_dynamic_helper_object;
class Hi_hi_collection_tool_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Hi_hi_collection_tool_Creator_register_dynamic_helper
    Hi_hi_collection_tool_Creator_register_dynamic_helper_object;
class Time_hi_collection_tool_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Time_hi_collection_tool_Creator_register_dynamic_helper
    Time_hi_collection_tool_Creator_register_dynamic_helper_object;
class Loc_hi_collection_tool_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Loc_hi_collection_tool_Creator_register_dynamic_helper
    Loc_hi_collection_tool_Creator_register_dynamic_helper_object;
class Timeloc_selector_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Timeloc_selector_Creator_register_dynamic_helper
    Timeloc_selector_Creator_register_dynamic_helper_object;
class Hi_hi_selector_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Hi_hi_selector_Creator_register_dynamic_helper Hi_hi_selector_Creator_register_dynamic_helper_object;
class Time_hi_selector_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Time_hi_selector_Creator_register_dynamic_helper
    Time_hi_selector_Creator_register_dynamic_helper_object;
class Loc_hi_selector_Creator_register_dynamic_helper final : public Qvm_plugin {
public:
    int activate() override;
};
extern Loc_hi_selector_Creator_register_dynamic_helper Loc_hi_selector_Creator_register_dynamic_helper_object;
