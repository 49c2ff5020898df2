#include "controls/Combo_box_presenter.h"

#include "controls/font_table.h"

#include "entity_grids/CFitDlgControl.h"

#include "vqcore/lex_auto.h"
#include "vqcore/variant_compare.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

namespace controls {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool starts_with_word(std::string_view s, std::string_view word) {
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i])
            return false;
    return true;
}

Combo_box_presenter::Column_entry make_entry(std::string_view text) {
    Combo_box_presenter::Column_entry entry;
    text = trimmed(text);
    if (starts_with_word(text, "key") && trimmed(text.substr(3)).starts_with(':')) {
        entry.role = Combo_box_presenter::Column_entry::key;
        text = trimmed(text.substr(3));
        text = trimmed(text.substr(1));
    }
    entry.text = std::string(text);
    return entry;
}

} // namespace

std::optional<std::string> combo_key_column(std::string_view columns_source) {
    for (const Combo_box_presenter::Column_entry& entry :
         Combo_box_presenter::parse_columns_source(columns_source))
        if (entry.role == Combo_box_presenter::Column_entry::key)
            return entry.text;
    return std::nullopt;
}

} // namespace controls

std::vector<Combo_box_presenter::Column_entry>
Combo_box_presenter::parse_columns_source(std::string_view text) {
    std::vector<Combo_box_presenter::Column_entry> entries;
    std::size_t start = 0;
    bool in_string = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"')
            in_string = !in_string;
        if (i == text.size() || (text[i] == ';' && !in_string)) {
            Combo_box_presenter::Column_entry entry = controls::make_entry(text.substr(start, i - start));
            if (!entry.text.empty() || entry.role == Combo_box_presenter::Column_entry::key)
                entries.push_back(std::move(entry));
            start = i + 1;
        }
    }
    return entries;
}

namespace {

using kernel::script::Value;

Value self_of(qItem* item) {
    return item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value();
}

// The value of `text` on every item; items that disagree give an empty value. False when it failed.
// Two answers of one expression on different items agree: the same item or kernel collection, lists
// of the same elements, or equal values of one type.
bool same_value(const Value& a, const Value& b) {
    kernel::script::Script_object* x = a.object();
    kernel::script::Script_object* y = b.object();
    if (x != nullptr || y != nullptr) {
        if (x == nullptr || y == nullptr)
            return false;
        if (x == y)
            return true;
        if (qItem* item = kernel::binding::object_item(x); item != nullptr)
            return item == kernel::binding::object_item(y);
        const qCollection* cx = kernel::binding::find_object_collection(x);
        const qCollection* cy = kernel::binding::find_object_collection(y);
        if (cx != nullptr || cy != nullptr)
            return cx == cy;
        if (!x->is_collection() || !y->is_collection() || x->size() != y->size())
            return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!same_value(x->at(i), y->at(i)))
                return false;
        return true;
    }
    const variant first = kernel::binding::to_variant(a);
    const variant next = kernel::binding::to_variant(b);
    return next.GetType() == first.GetType() && variant_eq_variant(&first, &next);
}

bool evaluate_on(const std::string& text, const std::vector<qItem*>& items, Value& out) {
    out = Value();
    if (text.empty())
        return false;
    Qarta_vm_commander vm;
    try {
        if (items.empty()) {
            out = vm.evaluate_ui(text, Value());
            return true;
        }
        out = vm.evaluate_ui(text, self_of(items.front()));
        for (std::size_t i = 1; i < items.size(); ++i)
            if (!same_value(out, vm.evaluate_ui(text, self_of(items[i])))) {
                out = Value();
                return true;
            }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool names_identifier(std::string_view text, std::string_view name) {
    Lex_auto lex(text);
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            return false;
        const std::string_view word = lex.lexem_string();
        if (code == vqcore::lex::identifier && word.size() == name.size() &&
            std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
    }
}

// Runs a statement on `self` with the variables bound for it; the commander puts them back.
bool execute_on(const std::string& statement, qItem* self, const Value& user_input,
                const Value* choice = nullptr, const Value* target = nullptr) {
    Qarta_vm_commander vm;
    vm.set_value("UserInput", user_input);
    if (choice != nullptr)
        vm.set_value("choice", *choice);
    if (target != nullptr)
        vm.set_value("Target", *target);
    try {
        Value out;
        vm.execute_ui(out, statement, self_of(self));
    } catch (const std::exception&) {
        // The interpreter has reported the error; what ran so far stays.
        return false;
    }
    return true;
}

// The property a data expression reads, when it is a plain path ("self.Resource", "Resource").
std::string property_name(const std::string& text) {
    Lex_auto lex(text);
    std::string last;
    bool expect_name = true;
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            return expect_name ? std::string() : last;
        if (expect_name && code == vqcore::lex::identifier) {
            last = lex.lexem_string();
            expect_name = false;
        } else if (!expect_name && lex.lexem_string() == std::string_view(".")) {
            expect_name = true;
        } else {
            return std::string();
        }
    }
}

// The names of a plain path ("self.Project.Calendar" gives Project, Calendar); empty for anything else.
std::vector<std::string> path_names(const std::string& text) {
    Lex_auto lex(text);
    std::vector<std::string> names;
    bool expect_name = true;
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            return expect_name ? std::vector<std::string>() : names;
        if (expect_name && code == vqcore::lex::identifier) {
            std::string name(lex.lexem_string());
            if (!(names.empty() && kernel::fold_name(name) == "self"))
                names.push_back(std::move(name));
            expect_name = false;
        } else if (!expect_name && lex.lexem_string() == std::string_view(".")) {
            expect_name = true;
        } else {
            return {};
        }
    }
}

} // namespace

Combo_box_presenter::Combo_box_presenter(CFitDlgControl& owner) : m_owner(owner) {}

void Combo_box_presenter::set_expressions(const std::string& data, const std::string& action) {
    m_dataExpression = data;
    m_actionExpression = action;
    for (const Combo_box_presenter::Column_entry& entry : Combo_box_presenter::parse_columns_source(data))
        if (entry.role == Combo_box_presenter::Column_entry::key && !entry.text.empty()) {
            m_dataExpression = entry.text;
            break;
        }
}

void Combo_box_presenter::load_parameters() {
    Qarta_vm_access vm;
    const auto text = [&](const char* name, std::string& out) {
        const Value* v = vm.get_variable_ptr(name);
        out = v != nullptr && !v->is_nullish() ? kernel::binding::to_variant(*v).ToString().c_str() : "";
    };
    const auto number = [&](const char* name, long& out, long fallback) {
        const Value* v = vm.get_variable_ptr(name);
        out = v != nullptr && !v->is_nullish() ? kernel::binding::to_variant(*v).ToLong() : fallback;
    };
    text("_ppCollection", m_collectionExpression);
    text("_ppSelectAction", m_selectAction);
    number("_ppAllowNone", m_allowNone, none_by_property);
    text("_ppComboColumnsSource", m_columnsSource);
    number("_ppType", m_comboType, 0);
    text("_ppComboFocusItem", m_focusItemExpression);
    text("_ppComboFilter", m_comboFilter);
    text("_ppComboOptionsItemSource", m_optionsItemSource);
    text("_ppComboOrderExpr", m_orderExpression);
    text("_ppNewDataAction", m_newDataAction);
}

std::vector<qItem*> Combo_box_presenter::targets() const {
    void* out = nullptr;
    const int answer = m_owner.get_data_server(&out, 0, 0);
    if (answer == CFitClient::server_item && out != nullptr)
        return {static_cast<qItem*>(out)};
    auto* selection = answer == CFitClient::server_multi
                          ? dynamic_cast<Fit_selection_server*>(static_cast<CFitServer*>(out))
                          : nullptr;
    if (selection == nullptr)
        return {};
    std::vector<qItem*> items = selection->get_items();
    if ((m_owner.GetFlags() & CFitDlgControl::flag_action_on_item) != 0 && items.size() > 1)
        items.resize(1);
    return items;
}

qItem* Combo_box_presenter::single_target() const {
    const std::vector<qItem*> items = targets();
    return items.size() == 1 ? items.front() : nullptr;
}

Value Combo_box_presenter::current_value() const {
    Value value;
    evaluate_on(m_dataExpression, targets(), value);
    return value;
}

const qMember* Combo_box_presenter::bound_property(const qType*& owner) const {
    owner = nullptr;
    const std::vector<qItem*> items = targets();
    const qType* type = !items.empty() ? items.front()->get_type() : nullptr;
    if (type == nullptr)
        return nullptr;
    // A path of names from the target ("self.Project.Calendar", "Calendar"): each name but the last is
    // an item property of a known type, the last a property.
    const std::vector<std::string> names = path_names(m_dataExpression);
    if (names.empty())
        return nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const qMember* m = type->get_member(type->get_property_no(names[i]));
        if (m == nullptr || m->kind != member_property)
            return nullptr;
        if (i + 1 == names.size()) {
            owner = type;
            return m;
        }
        type =
            m->referenced_type != 0 ? qEngine_resources::instance().get_qtype(m->referenced_type) : nullptr;
        if (type == nullptr)
            return nullptr;
    }
    return nullptr;
}

bool Combo_box_presenter::choice_collection(Value& collection) {
    const std::vector<qItem*> items = targets();
    if (m_collectionExpression.empty()) {
        // The bound property's own choices, for the type that holds it.
        const qType* owner = nullptr;
        const qMember* property = bound_property(owner);
        if (property == nullptr || property->choice_source.empty())
            return false;
        {
            const Tree_data_collector_switch raised;
            // Several targets whose choices differ give no list.
            if (!evaluate_on(property->choice_source, items, collection))
                return false;
        }
        if (collection.object() == nullptr)
            return false;
        m_contextKey = owner->GetName() + "::" + property->name;
        return true;
    }
    {
        const Tree_data_collector_switch raised;
        if (!evaluate_on(m_collectionExpression, items, collection))
            return false;
    }
    if (collection.object() == nullptr)
        return false;
    const qType* type = !items.empty() ? items.front()->get_type() : nullptr;
    // Without a target type a number stands in, which no type name can be.
    m_contextKey =
        (type != nullptr ? type->GetName() : std::string("0")) + "__" + property_name(m_dataExpression);
    return true;
}

qItem* Combo_box_presenter::find_by_key(const Value& collection, const std::string& key,
                                        const Value& value) const {
    kernel::script::Script_object* list = collection.object();
    if (list == nullptr || !list->is_collection())
        return nullptr;
    const variant wanted = kernel::binding::to_variant(value);
    Qarta_vm_commander vm;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Value element = list->at(i);
        try {
            const variant v = kernel::binding::to_variant(vm.evaluate_ui(key, element));
            if (variant_eq_variant(&v, &wanted))
                return kernel::binding::to_variant(element).GetItem();
        } catch (const std::exception&) {
            // A key of another kind than the data (or one that fails) finds nothing.
            return nullptr;
        }
    }
    return nullptr;
}

bool Combo_box_presenter::prepare(Open_combo_request& request, LONG*) {
    request.current_item = nullptr;
    request.current_row = nullptr;
    request.expression_text = vq_string(m_dataExpression.c_str());
    if (m_comboType == type_font) {
        // The installed faces, a fresh table for this opening.
        request.table = BuildFontTable().get();
        request.table_preset = &request.table->get_column_preset();
        request.presentation_kind = request_kind;
        request.options |= option_row_mode;
        return true;
    }
    const Value current = current_value();
    const variant shown = kernel::binding::to_variant(current);
    // With a key column the current element is the one whose key equals the data's value.
    std::optional<std::string> key = controls::combo_key_column(m_columnsSource);
    if (key && key->empty())
        key = m_dataExpression;
    bool search = false;
    if (shown.GetType() == variant::vt_item) {
        if (!shown.IsFlagOn(variant::flag_invalid))
            request.current_item = shown.GetItem();
    } else if (!shown.IsEmpty()) {
        search = key.has_value();
    }
    request.presentation_texts[0] = vq_string(m_columnsSource.c_str());
    request.presentation_texts[1] = vq_string(m_comboFilter.c_str());
    request.presentation_texts[2] = vq_string(m_optionsItemSource.c_str());
    request.presentation_texts[3] = vq_string(m_orderExpression.c_str());

    Value collection;
    if (!choice_collection(collection))
        return false;
    m_collection = collection;
    request.source = kernel::binding::to_variant(collection);
    request.source_collection = kernel::binding::object_collection(collection.object());
    if (search)
        request.current_item = find_by_key(collection, *key, current);
    // The list lights the row of the element shown.
    request.current_row = request.current_item;

    request.presentation_kind = request_kind;
    request.options |= option_always;
    // One item, or a collection whose elements are made anew from the choice.
    const qCollection* kernel_collection = kernel::binding::find_object_collection(collection.object());
    const bool makes_elements =
        kernel_collection != nullptr && kernel_collection->get_element_type() != nullptr &&
        kernel_collection->get_element_type()->find_operation_by_key(kernel::operation_key_new_element) !=
            nullptr;
    if (!collection.object()->is_collection() || makes_elements)
        request.options |= option_single_item;
    if (m_allowNone == none_offered) {
        request.options |= option_offer_none;
    } else if (m_allowNone == none_by_property) {
        const qType* owner = nullptr;
        const qMember* property = bound_property(owner);
        if (property != nullptr && (property->attributes & kernel::attribute_offers_none) != 0)
            request.options |= option_offer_none;
    }
    request.second_text = vq_string(m_contextKey.c_str());
    return true;
}

bool Combo_box_presenter::run_choice(const std::string& text, qItem* choice, bool as_is) {
    std::string statement = text;
    if (!as_is)
        rewrite_userinput_keyword(statement);
    const Value chosen = self_of(choice);
    const Value target = self_of(single_target());
    std::vector<qItem*> items = targets();
    if (items.empty())
        items.push_back(nullptr);
    bool ok = true;
    for (qItem* item : items)
        ok = execute_on(statement, item, chosen, &chosen, &target) && ok;
    return ok;
}

bool Combo_box_presenter::accept(Open_combo_request& request) {
    if ((request.options & option_row_mode) != 0) {
        // A row of a table: its text is the new value.
        if (!m_dataExpression.empty()) {
            std::string statement = m_dataExpression;
            rewrite_userinput_keyword(statement);
            const Value chosen = Value::from_text(request.result_text.c_str());
            for (qItem* item : targets())
                execute_on(statement, item, chosen);
        }
    } else if (!m_selectAction.empty()) {
        run_choice(m_selectAction, request.current_item, true);
    } else {
        // The choice goes where the action (or else the data expression) names, unless the text uses
        // the choice itself.
        const std::string& text = !m_actionExpression.empty() ? m_actionExpression : m_dataExpression;
        run_choice(text, request.current_item, names_identifier(text, "choice"));
    }
    if (on_committed)
        on_committed();
    return true;
}

bool Combo_box_presenter::run_new_data_action(const std::string& text) {
    if (m_newDataAction.empty())
        return false;
    return execute_on(m_newDataAction, single_target(), Value::from_text(text));
}
