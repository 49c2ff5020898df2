#include "document/check_out.h"

#include "document/CRureVevDoc.h"
#include "document/database_commands.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/change_guard.h"
#include "vqkernel/database/project_database.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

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

bool check_out_before_change(qItem& item) {
    if (item.origin() <= 0 || (qarta_archive::instance().m_nDatabaseMode & qarta_archive::db_developer) == 0)
        return true;
    qThread* thread = Qarta_server::get_current_calling_thread();
    auto* doc = thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
    Database_session* session = doc != nullptr ? Database_session::of(*doc) : nullptr;
    if (session == nullptr || session->database() == nullptr)
        return true;
    const std::uint64_t id = item.GetId();
    if (session->holds_checked_out(id))
        return true;
    // A change made while the question is open (idle work) is not asked about again.
    static thread_local bool asking = false;
    if (asking)
        return false;
    asking = true;
    const bool yes = doc->AskCheckOut(item);
    asking = false;
    if (!yes)
        return false;
    std::string holder, error;
    if (session->database()->check_out(item.get_id_hi(), item.get_id_lo(), holder, error)) {
        session->add_checked_out(id);
        return true;
    }
    doc->ShowMessageBox(error.empty()
                            ? "L'elemento è preso in carico da " + holder + ": resta in sola lettura."
                            : "L'elemento non può essere preso in carico: " + error,
                        0x30);
    return false;
}

void install_check_out_guard() {
    kernel::set_change_guard(&check_out_before_change);
}

} // namespace vqdoc
