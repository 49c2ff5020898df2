// The question the kernel asks before a read-only item under version control is changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CVQSuperDoc;
class qItem;

namespace vqdoc {

// Document flags that remember the answer.
enum : std::uint32_t { check_out_apply_to_all = 0x2, check_out_answer_yes = 0x4 };

// The "Version control" dialog: shows the question with "Apply to all items" checked, answers the id of
// the button pressed (6 Yes, 7 No, anything else when closed) and whether the box was left checked.
using Check_out_dialog = std::function<int(const std::string& question, bool& applyToAll)>;

std::string check_out_question(const qItem& item);

// True to check the item out. A remembered answer is used without asking.
bool ask_check_out(CVQSuperDoc& doc, const qItem& item, const Check_out_dialog& dialog);

// Whether the item may change now. In a project connected to a developer database a repository's item
// is read only until this user holds it checked out: the document is asked (AskCheckOut) and, on yes,
// the item is checked out in the database. Taken by another user, it stays read only and the user is
// told who holds it.
bool check_out_before_change(qItem& item);
// Makes check_out_before_change the kernel's guard of item changes.
void install_check_out_guard();

} // namespace vqdoc
