// The entity grid's script classes in the program's class library: "CFitEntityGrid", the class of the
// grid objects scripts hold, and "CGridHandler", the grid handler's class, which lists the grid's
// methods (each runs the handler's method on the grid it is called on).
#include "shell/class_library.h"

#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CGridHandler.h"

#include <vector>

namespace {

const class_description* register_grid_classes() {
    g_pClassLibrary->register_command_class("CFitEntityGrid", 5);
    class_description* handler = g_pClassLibrary->register_command_class("CGridHandler", 6);
    for (const auto& [name, method] : CGridHandler::instance().GetCommands())
        if (system_command* slot = handler->register_system_command(name, 0))
            *slot = [command = name](CFitFace& target, Script_method_call& call) {
                auto* grid = dynamic_cast<CFitEntityGrid*>(&target);
                const std::vector<variant> args(call.args.begin(), call.args.end());
                int status = 0;
                void* object = grid;
                const int answer =
                    CGridHandler::instance().Invoke(command, grid, args, call.result, status, object);
                if (answer == 1)
                    call.result_kind = Script_method_call::kind_result;
                return answer == 1 ? Script_method_call::ran : Script_method_call::refused;
            };
    return handler;
}

[[maybe_unused]] const class_description* const grid_handler_class = register_grid_classes();

} // namespace
