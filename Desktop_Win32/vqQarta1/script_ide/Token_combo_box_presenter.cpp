#include "script_ide/Token_combo_box_presenter.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

using kernel::script::Value;

Token_combo_box_presenter::Token_combo_box_presenter(Qvm_interpreter& interpreter, Value collection,
                                                     qItem* item)
    : m_interpreter(interpreter), m_collection(std::move(collection)), m_item(item) {}

bool Token_combo_box_presenter::prepare(Open_combo_request& request, LONG*) {
    kernel::script::Script_object* object = m_collection.object();
    if (m_collection.is_nullish() || object == nullptr)
        return false;
    request.presentation_kind = request_kind;
    request.source = kernel::binding::to_variant(m_collection);
    request.source_collection =
        object->is_collection() ? kernel::binding::object_collection(object) : nullptr;
    request.presentation_texts[1] = vq_string(m_comboFilter.c_str());
    // The popup remembers its layout under its own name, apart from the forms' combos.
    request.second_text = vq_string("Token_list");
    request.anchor_width = anchor_width;
    return true;
}

bool Token_combo_box_presenter::accept(Open_combo_request& request) {
    m_interpreter.SetValue(Value::from_text(request.result_text.c_str()), token_variable);
    if (m_selectAction.empty())
        return true;
    const Value previous_self = m_interpreter.GetSelfRef();
    m_interpreter.SetChoiceRef(kernel::binding::item_value(request.current_item));
    m_interpreter.SetSelfRef(kernel::binding::item_value(m_item));
    Value out;
    // A failing action has been reported by the interpreter; the token stays as the row gave it.
    const bool ok = m_interpreter.Evaluate(out, m_selectAction, VM_EXECUTE);
    m_interpreter.SetSelfRef(previous_self);
    m_interpreter.SetChoiceRef(Value());
    return ok;
}
