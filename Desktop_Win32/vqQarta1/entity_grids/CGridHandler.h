// The script methods of entity grids: a script holds a grid as an object of the class "CFitEntityGrid"
// and calls "GetCollection", "GetFilter", "SetFilter" and "SetUserSort" on it, which the grid handler
// carries (the program's class library lists them under "CGridHandler"). Each answers 1 on success
// (status set to 1) and 2 on failure (nothing changed).
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/script_object.h"

#include "vqcore/variant.h"

#include <string>
#include <utility>
#include <vector>

class CFitEntityGrid;

class CGridHandler : public CFitClient {
public:
    // A method: (result, arguments, out status, in/out object). The object is the grid the script called
    // the method on; a method may replace it with its result object (GetCollection: the collection).
    using Method = int (*)(variant& result, const std::vector<variant>& args, int& status, void*& object);

    CGridHandler() : CFitClient(1, -1, 0, 0) {}
    // The handler, with its methods registered in order (GetCollection, GetFilter, SetFilter,
    // SetUserSort) before the program starts.
    static CGridHandler& instance();
    const std::vector<std::pair<std::string, Method>>& GetCommands() const noexcept { return m_commands; }
    // The method of that name; null for none.
    Method FindCommand(const std::string& name) const;
    // Runs a method on the grid as a script would: 2 for an unknown name, no grid or a grid without its
    // collection port.
    int Invoke(const std::string& name, CFitEntityGrid* grid, const std::vector<variant>& args,
               variant& result, int& status, void*& object) const;

private:
    std::vector<std::pair<std::string, Method>> m_commands;
};

// The grid as a script object of the class "CFitEntityGrid": it holds the grid by a checked handle, so
// a grid that went answers every call with a failure.
kernel::script::Ref<kernel::script::Script_object> entity_grid_object(CFitEntityGrid* grid);
