#include "script_types/Presentation_columns.h"
#include "script_types/Project_messages.h"

#include "column_editor/Column_editor.h"
#include "document/CRureVevDoc.h"
#include "presentation/Named_entry_list.h"
#include "presentation/Presentation_contract.h"
#include "sheet_grids/Presentation_editors.h"

#include "vqcore/informer.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/tree_definition.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"

#include "vqcore/vq_string.h"

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// The source kind of a presentation over a tree rooted at one item.

} // namespace

std::uint32_t normalised_root_type_id(std::uint32_t type_id) {
    const std::uint32_t kind = type_id & 0x3C0000u;
    if (kind == 0)
        return type_id;
    if (kind == 0x80000u)
        return type_id & 0x7FC1FFFFu;
    return 0;
}

qItem* presentation_root_item(Presentation_header& header, qItem* fallback) {
    auto* settings = header.get_component<General_spreadsheet_presentation_settings>(
        General_spreadsheet_presentation_settings::type, 0);
    const std::int32_t root_id = settings != nullptr ? settings->get_root_item_id() : 0;
    if (root_id == 0)
        return fallback;
    const std::uint32_t type_id =
        normalised_root_type_id(static_cast<std::uint32_t>(settings->get_root_item_type_id()));
    qEngine_resources& engine = qEngine_resources::instance();
    const qType* type = type_id != 0 ? find_sorted_type(engine.get_types(), type_id) : nullptr;
    if (type == nullptr)
        return nullptr;
    qItem* root = engine.get_qitem(Qarta_server::get_current_calling_thread(), type_id,
                                   static_cast<std::uint32_t>(root_id));
    return root != nullptr && !root->is_deleted() ? root : nullptr;
}

namespace {

const Auto_collector_instructions* first_active_instructions(Presentation_header& header) {
    header.fill_current_content_array_if_needed();
    const Component_content_array& current = *header.get_current_content_array();
    for (int i = 0; i < current.get_count(); ++i)
        if (const auto* found = dynamic_cast<const Auto_collector_instructions*>(current.get_at(i)))
            if (found->is_active())
                return found;
    return nullptr;
}

// EditPresentationColumns(name): the column editor over the named presentation, run modally. Nothing
// opens for a presentation the library does not have, or whose root item has gone.
Value edit_presentation_columns_call(Script_machine&, Args args) {
    const std::string name = kernel::script::to_text(args[0]);
    if (name.empty())
        return Value::null();
    Presentation_header* header =
        presentation_library.get_presentation(Presentation_signature_string(vq_string(name.c_str())));
    if (header == nullptr)
        return Value::null();
    CRureVevDoc* doc = calling_project_document();
    qItem* root = presentation_root_item(*header, doc != nullptr ? doc->GetProjectItem() : nullptr);
    if (root == nullptr)
        return Value::null();
    // The editor reads the presentation through a contract of its own over a tree rooted at the root
    // item, whose rows carry no type of their own. The presentation's rows are collected by the
    // instructions it files: without any for such a tree, by the first active ones it has.
    iTree_definition tree(nullptr);
    tree.set_root_item(root);
    Source_descriptor descriptor = tree.get_source_descriptor();
    int kind = tree.get_kind();
    if (header->get_component<Auto_collector_instructions>(static_cast<std::uint16_t>(kind), descriptor) ==
        nullptr)
        if (const Auto_collector_instructions* filed = first_active_instructions(*header)) {
            kind = filed->type_id;
            descriptor = filed->get_source_descriptor();
        }
    ipointer<Presentation_contract> contract;
    contract = new Presentation_contract();
    contract->set_knob_parameter_text(vq_string(name.c_str()));
    contract->set_source(variant(root));
    contract->set_source_kind(static_cast<std::uint16_t>(kind));
    contract->set_source_descriptor(descriptor);
    // The editor edits a tree over the root item, whatever instructions the contract finds for it: its
    // header cell lists the root's associations.
    edit_presentation_columns(contract.get(), header, &descriptor, iTree_definition::kind_tree);
    return Value::null();
}

} // namespace

bool register_grid_type(std::int32_t type_id) {
    CUIStorage& storage = CUIStorage::instance();
    if (storage.findGridTypeDef(type_id, std::string()) != nullptr)
        return true;
    auto& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype(std::string_view("GridType"));
    if (type == nullptr)
        return false;
    qItem* item = engine.create_item(Qarta_server::get_current_calling_thread(), type);
    if (item == nullptr)
        return false;
    item->setQLong("SpecialRows", type_id);
    std::shared_ptr<CGridTypeDef> def = CGridTypeDef::FromItem(item);
    if (def == nullptr)
        return false;
    storage.addGridTypeDef(def);
    Grid_definitions_helper::instance().insert(def);
    return true;
}

void install_presentation_columns(kernel::script::Name_table& system) {
    system.set_function("EditPresentationColumns", edit_presentation_columns_call, 1, 1);
    system.set_function(
        "RegisterGridType",
        [](Script_machine&, Args args) {
            register_grid_type(kernel::script::to_long(args[0]));
            return Value::null();
        },
        1, 1);
    // Obsolete: it says so, whatever it is given.
    system.set_function(
        "CompileVorelGanttColumns",
        [](Script_machine&, Args) {
            return Value::from_long(informer != nullptr ? static_cast<std::int32_t>(informer->MessageBoxA(
                                                              "system.CompileVorelGanttColumns\nis obsolete and unsupported.", 0))
                                                        : 0);
        },
        0, 3);
}

} // namespace script_types
