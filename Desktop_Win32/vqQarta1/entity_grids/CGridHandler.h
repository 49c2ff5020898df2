// The script methods of entity grids: a script addresses a grid as "CFitEntityGrid" and calls
// "GetCollection", "GetFilter", "SetFilter" and "SetUserSort" through the grid handler. Each method
// answers 1 on success (status set to 1) and 2 on failure (nothing changed).
#pragma once

#include "vqkernel/fit_binding.h"

#include "vqcore/variant.h"

#include <string>
#include <vector>

class CFitEntityGrid;
class qCollection;

class CGridHandler : public CFitClient {
public:
    struct Call {
        CFitEntityGrid* grid = nullptr; // the object the method was called on
        std::vector<variant> args;
        variant result;
        int status = 0;
        // GetCollection: the grid's collection, the object the script receives.
        qCollection* result_collection = nullptr;
    };
    using Method = int (*)(Call& call);

    CGridHandler() : CFitClient(1, -1, 0, 0) {}
    // The one handler, registered at start-up with its four commands.
    static CGridHandler& instance();
    // The command registered under a name; null for none.
    Method FindCommand(const std::string& name) const;
    // Runs a command; 2 for an unknown name.
    int Invoke(const std::string& name, Call& call) const;
    const std::vector<std::pair<std::string, Method>>& GetCommands() const noexcept { return m_commands; }

private:
    std::vector<std::pair<std::string, Method>> m_commands;
};
