#include "entity_grids/CGridHandler.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"

namespace {

// The grid's entity factory over a collection port; null for anything else.
CEntityItemFactory* entity_factory(void* object) {
    auto* grid = static_cast<CFitEntityGrid*>(object);
    CEntityItemFactory* factory = grid != nullptr ? grid->GetEntityFactory() : nullptr;
    if (factory == nullptr || dynamic_cast<CVQCollectionDocPort*>(factory->GetDocPort()) == nullptr)
        return nullptr;
    return factory;
}

int get_collection(variant&, const std::vector<variant>&, int& status, void*& object) {
    if (entity_factory(object) == nullptr)
        return 2;
    object = static_cast<CFitEntityGrid*>(object)->GetCollection();
    status = 1;
    return 1;
}

int get_filter(variant& result, const std::vector<variant>&, int& status, void*& object) {
    CEntityItemFactory* f = entity_factory(object);
    if (f == nullptr)
        return 2;
    result = variant(f->GetCollectionPort()->GetFilter(f->GetContext()).c_str());
    status = 1;
    return 1;
}

int set_filter(variant&, const std::vector<variant>& args, int& status, void*& object) {
    CEntityItemFactory* f = entity_factory(object);
    if (f == nullptr || args.size() != 1 || args[0].GetType() != variant::vt_string)
        return 2;
    f->GetCollectionPort()->SetFilter(f->GetContext(), 1, args[0].GetString().str());
    f->InvalidateView();
    static_cast<CFitEntityGrid*>(object)->RereadRows(-1, 1, 1);
    status = 1;
    return 1;
}

int set_user_sort(variant&, const std::vector<variant>& args, int& status, void*& object) {
    CEntityItemFactory* f = entity_factory(object);
    // The direction value is required: a call without it fails instead of reading past the arguments.
    if (f == nullptr || args.empty())
        return 2;
    const int ascending = args[0].ToLong() == 0 ? 1 : 0;
    std::vector<std::string> columns;
    columns.reserve(args.size() - 1);
    for (std::size_t i = 1; i < args.size(); ++i)
        columns.push_back(args[i].ToString().str());
    f->GetCollectionPort()->SetUserOrder(f->GetContext(), 1, ascending, &columns);
    f->InvalidateView();
    static_cast<CFitEntityGrid*>(object)->RereadRows(-1, 1, 1);
    status = 1;
    return 1;
}

// Registered before the program starts.
[[maybe_unused]] const CGridHandler& registered_at_start = CGridHandler::instance();

class Entity_grid_object : public kernel::script::Script_object {
public:
    explicit Entity_grid_object(CFitEntityGrid* grid) : m_handle(grid->get_fit_handle()) {}
    std::string type_name() const override { return "CFitEntityGrid"; }
    bool has_member(const kernel::script::Member_name& name) const override {
        return CGridHandler::instance().FindCommand(std::string(name.text)) != nullptr;
    }
    bool get_member(kernel::script::Script_machine& m, const kernel::script::Member_name& name,
                    kernel::script::Value& out) override {
        return call_member(m, name, {}, out);
    }
    bool call_member(kernel::script::Script_machine&, const kernel::script::Member_name& name,
                     kernel::script::Args args, kernel::script::Value& out) override {
        const std::string command(name.text);
        if (CGridHandler::instance().FindCommand(command) == nullptr)
            return false;
        std::vector<variant> values;
        values.reserve(args.size());
        for (const kernel::script::Value& a : args)
            values.push_back(kernel::binding::to_variant(a));
        auto* grid = dynamic_cast<CFitEntityGrid*>(CFitFace::from_fit_handle(m_handle));
        variant result;
        int status = 0;
        void* object = grid;
        if (CGridHandler::instance().Invoke(command, grid, values, result, status, object) != 1)
            throw_basic_exeption(kernel::script::err_generic, "CFitEntityGrid." + command + " failed");
        if (command == "GetCollection")
            out = object != nullptr ? kernel::script::Value::from_object(kernel::binding::collection_object(
                                          static_cast<qCollection*>(object)))
                                    : kernel::script::Value::null();
        else
            out = kernel::binding::to_value(result);
        return true;
    }

private:
    kernel::handle_t m_handle;
};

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

int CGridHandler::Invoke(const std::string& name, CFitEntityGrid* grid, const std::vector<variant>& args,
                         variant& result, int& status, void*& object) const {
    const Method m = FindCommand(name);
    if (m == nullptr || grid == nullptr)
        return 2;
    object = grid;
    return m(result, args, status, object);
}

kernel::script::Ref<kernel::script::Script_object> entity_grid_object(CFitEntityGrid* grid) {
    if (grid == nullptr)
        return {};
    return kernel::script::Ref<kernel::script::Script_object>(new Entity_grid_object(grid));
}
