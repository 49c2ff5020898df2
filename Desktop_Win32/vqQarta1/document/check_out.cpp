#include "document/check_out.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

namespace vqdoc {

std::string check_out_question(const qItem& item) {
    const qType* type = item.get_type();
    return (type != nullptr ? type->GetName() : std::string()) + " " + item.GetDisplayText().str() +
           " (id = " + std::to_string(item.get_id_lo()) +
           ") \nis read only. \nDo you want to check the item out?";
}

bool ask_check_out(CVQSuperDoc& doc, const qItem& item, const Check_out_dialog& dialog) {
    if (doc.IsFlagSet(check_out_apply_to_all))
        return doc.IsFlagSet(check_out_answer_yes);
    bool applyToAll = true;
    const int pressed = dialog ? dialog(check_out_question(item), applyToAll) : 0;
    if (applyToAll)
        doc.SetFlag(check_out_apply_to_all, true);
    constexpr int id_yes = 6;
    constexpr int id_no = 7;
    if (pressed == id_yes) {
        doc.SetFlag(check_out_answer_yes, true);
        return true;
    }
    if (pressed == id_no)
        doc.SetFlag(check_out_answer_yes, false);
    return false;
}

} // namespace vqdoc
