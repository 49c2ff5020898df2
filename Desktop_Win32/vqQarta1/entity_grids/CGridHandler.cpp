#include "entity_grids/CGridHandler.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"

namespace {

CEntityItemFactory* entity_factory(CGridHandler::Call& call) {
    if (call.grid == nullptr || call.grid->GetDocPort() == nullptr)
        return nullptr;
    return call.grid->GetEntityFactory();
}

int get_collection(CGridHandler::Call& call) {
    if (entity_factory(call) == nullptr)
        return 2;
    call.result_collection = call.grid->GetCollection();
    call.status = 1;
    return 1;
}

int get_filter(CGridHandler::Call& call) {
    CEntityItemFactory* f = entity_factory(call);
    if (f == nullptr)
        return 2;
    call.result = variant(f->GetFilter().c_str());
    call.status = 1;
    return 1;
}

int set_filter(CGridHandler::Call& call) {
    CEntityItemFactory* f = entity_factory(call);
    if (f == nullptr || call.args.size() != 1 || call.args[0].GetType() != variant::vt_string)
        return 2;
    f->SetFilter(call.args[0].GetString().str());
    call.grid->RereadRows(-1, 1, 1);
    call.status = 1;
    return 1;
}

int set_user_sort(CGridHandler::Call& call) {
    CEntityItemFactory* f = entity_factory(call);
    // The direction value is required; a call without it fails instead of reading past the arguments.
    if (f == nullptr || call.args.empty())
        return 2;
    const bool ascending = call.args[0].ToLong() == 0;
    std::vector<std::string> columns;
    columns.reserve(call.args.size() - 1);
    for (std::size_t i = 1; i < call.args.size(); ++i)
        columns.push_back(call.args[i].ToString().str());
    f->SetUserOrder(ascending, columns);
    call.grid->RereadRows(-1, 1, 1);
    call.status = 1;
    return 1;
}

} // namespace

CGridHandler& CGridHandler::instance() {
    static CGridHandler* handler = [] {
        auto* h = new CGridHandler();
        h->m_commands = {{"GetCollection", &get_collection},
                         {"GetFilter", &get_filter},
                         {"SetFilter", &set_filter},
                         {"SetUserSort", &set_user_sort}};
        return h;
    }();
    return *handler;
}

CGridHandler::Method CGridHandler::FindCommand(const std::string& name) const {
    for (const auto& [n, m] : m_commands)
        if (n == name)
            return m;
    return nullptr;
}

int CGridHandler::Invoke(const std::string& name, Call& call) const {
    Method m = FindCommand(name);
    return m ? m(call) : 2;
}
