#include "forms/property_control_definition.h"

#include "vqcore/variant.h"
#include "vqkernel/qType.h"

#include <algorithm>

bool choose_property_control_kind(const qType& type, int memberNo, Property_control_choice& out) {
    const qMember* m = type.get_member(memberNo);
    if (m == nullptr || (m->kind != member_property && m->kind != member_collection))
        return false;
    out = Property_control_choice{};
    out.source = "self." + m->name;
    out.destination = out.source;
    if (m->kind == member_collection) {
        out.kind = 2;
        return true;
    }
    switch (m->value_type & variant::type_mask) {
    case variant::vt_memory:
        return false;
    case variant::vt_item:
        out.kind = 1;
        out.destination.clear();
        out.read_only = true;
        break;
    case variant::vt_bool:
        out.kind = 3;
        break;
    case variant::vt_date:
        out.kind = 15;
        break;
    default:
        out.kind = 1;
        break;
    }
    return true;
}

CControlDef* add_property_control_definition(CDialogDef& dialog, const qType& type, int memberNo) {
    Property_control_choice choice;
    if (!choose_property_control_kind(type, memberNo, choice))
        return nullptr;
    CControlDef def;
    std::int32_t id = 0;
    for (const CControlDef& c : dialog.controls)
        id = std::max(id, c.id);
    def.id = id + 1;
    // The factory's edit box always writes back: a read-only value is shown as text instead.
    def.kind = static_cast<std::int16_t>(choice.read_only ? 0 : choice.kind);
    def.x = 10;
    def.y = 10;
    def.width = 100;
    def.height = choice.kind == 2 ? 100 : 20;
    def.name = type.get_member(memberNo)->name;
    def.data_expression = choice.source;
    // A check box writes one of its two states; the others write through their data expression.
    if (choice.kind == 3 || choice.kind == 4)
        def.action_code = choice.destination + "=1;" + choice.destination + "=0";
    dialog.controls.push_back(std::move(def));
    return &dialog.controls.back();
}
