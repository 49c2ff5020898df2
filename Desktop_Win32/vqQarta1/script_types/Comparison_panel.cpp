#include "script_types/Comparison_panel.h"

#include "controls/CVQEditTextCtrl.h"
#include "controls/string_merge_tool.h"
#include "document/CRureVevDoc.h"
#include "forms/CUserDialog.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/saved_values.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <optional>
#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr const char* data_type_name = "ShowDiffPanelData";
constexpr const char* dialog_name = "ShowDiffPanelNew";

// Blocks of kinds 3 and 4 are one kind of change.
int change_kind(int state) {
    return state == 4 ? 3 : state;
}

// Changes made while it lives are applied but kept out of the project's undo steps: the comparison's
// own item is no part of the project.
class Unjournaled {
public:
    Unjournaled() : m_thread(Qarta_server::get_current_calling_thread()) {
        if (m_thread != nullptr) {
            m_was = m_thread->is_journaling();
            m_thread->set_journaling(false);
        }
    }
    ~Unjournaled() {
        if (m_thread != nullptr)
            m_thread->set_journaling(m_was);
    }
    Unjournaled(const Unjournaled&) = delete;
    Unjournaled& operator=(const Unjournaled&) = delete;

private:
    qThread* m_thread;
    bool m_was = false;
};

// The comparison window: it takes its data item with it when it closes.
class Comparison_dialog : public CDevUserDialog {
public:
    explicit Comparison_dialog(qItem* data) : m_data(data) {}
    ~Comparison_dialog() override {
        if (qItem* data = m_data.get(); data != nullptr && !data->is_deleted()) {
            const Unjournaled quiet;
            qEngine_resources::instance().delete_item(nullptr, data);
        }
    }

private:
    qItemPtr m_data;
};

CRureVevDoc* comparison_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

// An item, or a number naming one as scripts hold items in numbers.
qItem* comparison_item_argument(const Value& v) {
    return kernel::binding::answered_item(v);
}

// The property's text as the project file kept it at the last save, and its text now; nothing when
// the item was never saved or the file holds no value for it.
std::optional<std::pair<std::string, std::string>> saved_and_current(qItem* item, const std::string& property) {
    const qarta_archive& archive = qarta_archive::instance();
    if (item == nullptr || (archive.m_nDocumentState & qarta_archive::doc_loaded) == 0)
        return std::nullopt;
    const qType* type = item->get_type();
    if (type == nullptr || type->Lookup(property) != member_property)
        return std::nullopt;
    variant saved;
    if (!kernel::storage::read_saved_property(archive.document_path(), item->get_id_hi(), item->get_id_lo(),
                                              type->get_property_no(property), saved))
        return std::nullopt;
    variant now;
    item->GetProperty(nullptr, property.c_str(), now);
    return std::pair{std::string(now.ToString().c_str()), std::string(saved.ToString().c_str())};
}

// ShowDiffPanel(byItem, left, right, leftVersion, rightVersion, leftNavSet, rightNavSet): by item,
// `left` is the item and `right` the property compared with its saved value.
Value show_diff_panel(Script_machine&, Args args) {
    std::string left, right;
    if (kernel::script::to_bool(args[0])) {
        const auto texts = saved_and_current(comparison_item_argument(args[1]), kernel::script::to_text(args[2]));
        if (!texts)
            return Value::null();
        left = texts->first;
        right = texts->second;
    } else {
        left = kernel::script::to_text(args[1]);
        right = kernel::script::to_text(args[2]);
    }
    {
        std::string shown_left = left, shown_right = right;
        string_merge_tool tool;
        const DeltaDiff* diff = tool.prepare_versions_for_show_diff(shown_left, shown_right);
        bool identical = true;
        for (int state : diff->line_states)
            identical = identical && state == 0;
        if (identical) {
            AfxMessageBox("Two versions are identical.", MB_ICONINFORMATION);
            return Value::null();
        }
    }
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(data_type_name));
    if (type == nullptr)
        return Value::null();
    qItem* data = nullptr;
    {
        const Unjournaled quiet;
        // Of the repository that defines the type: the project's file never holds it.
        data = qEngine_resources::instance().create_item(nullptr, type, 0, type->origin());
        if (data == nullptr)
            return Value::null();
        data->setQString("LeftText", vq_string(left.c_str()));
        data->setQString("RightText", vq_string(right.c_str()));
        const auto text = [&](std::size_t i) {
            return args.size() > i && !args[i].is_nullish() ? kernel::script::to_text(args[i]) : std::string();
        };
        const auto number = [&](std::size_t i) {
            return args.size() > i && !args[i].is_nullish() ? kernel::script::to_long(args[i]) : 0L;
        };
        data->setQLong("LeftVersion", number(3));
        data->setQLong("RightVersion", number(4));
        data->setQString("LeftNavSet", vq_string(text(5).c_str()));
        data->setQString("RightNavSet", vq_string(text(6).c_str()));
    }
    auto* dialog = new Comparison_dialog(data);
    dialog->SetDocument(comparison_document());
    dialog->SetResizable(true);
    dialog->SetShowMaximized(true);
    // A dialog that cannot be made deletes itself, and its item with it.
    if (!dialog->CreateModeless(dialog_name, "Show differences", data, nullptr))
        return Value::null();
    // The panels mark their differences at once, and the item names its left panel for the walk.
    if (auto* left_panel =
            dynamic_cast<CVQEditTextCtrl*>(dialog->GetControlsBuilder().FindControlByName("LeftPanel"))) {
        const Unjournaled quiet;
        left_panel->GetDiffLineStates();
    }
    return Value::null();
}

// The left panel of the comparison whose item is given, with its line states; null when the item
// names no panel that still stands.
CVQEditTextCtrl* panel_of(const Args& args, const DeltaDiff** states) {
    qItem* item = args.empty() ? nullptr : comparison_item_argument(args[0]);
    if (item == nullptr || item->get_type() == nullptr || item->get_type()->Lookup("DiffPanel") != member_property)
        return nullptr;
    CVQEditTextCtrl* panel = CVQEditTextCtrl::FromDiffPanel(item->getQLong("DiffPanel"));
    if (panel == nullptr)
        return nullptr;
    *states = panel->GetDiffLineStates();
    return *states != nullptr ? panel : nullptr;
}

void move_caret(CVQEditTextCtrl* panel, int line) {
    if (line >= 0)
        panel->OnRun(CVQEditTextCtrl::run_diff_go_to_line, line, nullptr, 0);
}

Value go_to_difference(Args args, bool forward) {
    const DeltaDiff* states = nullptr;
    if (CVQEditTextCtrl* panel = panel_of(args, &states)) {
        const int caret = panel->GetDiffCaretLine();
        move_caret(panel, forward ? next_difference_line(states->line_states, caret)
                                  : previous_difference_line(states->line_states, caret));
    }
    return Value::null();
}

} // namespace

int next_difference_line(const std::vector<int>& states, int caret) {
    const int n = static_cast<int>(states.size());
    int line = caret;
    if (caret >= 0 && caret < n && states[static_cast<std::size_t>(caret)] != 0) {
        const int kind = change_kind(states[static_cast<std::size_t>(caret)]);
        while (line < n && change_kind(states[static_cast<std::size_t>(line)]) == kind)
            ++line;
    }
    for (int i = std::max(line, 0); i < n; ++i)
        if (states[static_cast<std::size_t>(i)] != 0)
            return i;
    return caret;
}

int previous_difference_line(const std::vector<int>& states, int caret) {
    const int n = static_cast<int>(states.size());
    if (caret < 0 || n == 0)
        return caret;
    int line = std::min(caret, n - 1);
    if (caret < n && states[static_cast<std::size_t>(caret)] != 0) {
        const int kind = change_kind(states[static_cast<std::size_t>(caret)]);
        while (line >= 0 && change_kind(states[static_cast<std::size_t>(line)]) == kind)
            --line;
        if (line < 0)
            return caret;
    }
    while (line >= 0 && states[static_cast<std::size_t>(line)] == 0)
        --line;
    if (line < 0)
        return caret;
    while (line > 0 && states[static_cast<std::size_t>(line - 1)] != 0)
        --line;
    return line;
}

void install_comparison_panel(kernel::script::Name_table& system) {
    system.set_function("ShowDiffPanel", show_diff_panel, 3, 7);
    system.set_function(
        "GoToNextDifference", [](Script_machine&, Args args) { return go_to_difference(args, true); }, 1, 1);
    system.set_function(
        "GoToPreviousDifference", [](Script_machine&, Args args) { return go_to_difference(args, false); }, 1,
        1);
}

} // namespace script_types
