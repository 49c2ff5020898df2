// What the script editor's token list (F8) shows and what a choice does: the host's token collection
// in an open-combo popup, filtered by the host's combo filter; the chosen token goes into the script
// variable "g_sTokenString", and the host's select action then runs with the choice bound as "choice".
#pragma once

#include "presentation/Open_combo_request.h"

#include "vqkernel/script_value.h"

#include <string>

class Qvm_interpreter;
class qItem;

class Token_combo_box_presenter : public Combo_presenter {
public:
    enum : LONG { request_kind = 528, anchor_width = 300 };
    static constexpr const char* token_variable = "g_sTokenString";

    // `collection` is the object the host's token collection named; `item` the item the editor
    // evaluates against (self of the select action), may be null.
    Token_combo_box_presenter(Qvm_interpreter& interpreter, kernel::script::Value collection, qItem* item);

    void set_select_action(std::string text) { m_selectAction = std::move(text); }
    void set_combo_filter(std::string text) { m_comboFilter = std::move(text); }

    // False when there is nothing to offer (no collection).
    bool prepare(Open_combo_request& request, LONG extra[2]) override;
    // The chosen row's text is the token; the select action may put another one in its place.
    bool accept(Open_combo_request& request) override;

private:
    Qvm_interpreter& m_interpreter;
    kernel::script::Value m_collection; // kept while the popup shows it
    qItem* m_item;
    std::string m_selectAction;
    std::string m_comboFilter;
};
