// What a data-bound combo box shows in its drop-down and what a choice does. The presenter reads the
// combo's parameters from the script machine, works out the choice collection and the current choice
// for the control's target items, fills the drop-down request, and, once the user has chosen, runs the
// select action with the chosen item bound as "choice" and the target as "Target".
#pragma once

#include "controls/Open_combo_request.h"
#include "vqkernel/script_value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CFitDlgControl;
class qItem;
class qType;
struct qMember;

class Combo_box_presenter : public Combo_presenter {
public:
    enum : LONG { request_kind = 0x210 };
    enum : unsigned {
        option_row_mode = 0x3, // the choice is a row of a table (the font list)
        option_always = 0x204,
        option_single_item = 0x8, // the source is one item, or a collection whose elements a choice makes
        option_offer_none = 0x40,
    };
    enum : long { type_font = 2 };
    // _ppAllowNone: offer the empty choice, follow the bound property, or never.
    enum : long { none_offered = 1, none_by_property = 0 };

    // One entry of a combo's columns source: entries are separated by ';' outside string literals. An
    // entry "key: <expression>" names the key column, whose value on a list element is what the combo's
    // data holds (the drop-down finds the current element by it); any other entry is a column shown.
    struct Column_entry {
        enum Role { column, key };
        Role role = column;
        std::string text;
    };
    static std::vector<Column_entry> parse_columns_source(std::string_view text);

    explicit Combo_box_presenter(CFitDlgControl& owner);

    // The data expression (a "key:" entry narrows it to that expression) and the definition's action.
    void set_expressions(const std::string& data, const std::string& action);
    // Takes the combo parameters that the definition's presentation code left in the script machine.
    void load_parameters();

    bool prepare(Open_combo_request& request, LONG extra[2]) override;
    // Commits the choice of an opened drop-down.
    bool accept(Open_combo_request& request) override;
    // Runs the new-data action with the text the user typed bound as UserInput.
    bool run_new_data_action(const std::string& text);

    // The items the combo acts on: its data server's item, or the selected items (only the first of
    // them when the control acts on one item).
    std::vector<qItem*> targets() const;
    qItem* single_target() const;
    // The data expression's value on the targets; several targets that disagree give an empty value.
    kernel::script::Value current_value() const;
    // The key the drop-down remembers its layout under: "<type>__<property>" for an explicit
    // collection, "<type>::<property>" for the property's own choices.
    const std::string& context_key() const { return m_contextKey; }

    const std::string& data_expression() const { return m_dataExpression; }
    const std::string& action_expression() const { return m_actionExpression; }
    long combo_type() const { return m_comboType; }
    const std::string& new_data_action() const { return m_newDataAction; }
    // The element the drop-down puts the focus on (the drop-down evaluates it).
    const std::string& focus_item_expression() const { return m_focusItemExpression; }

    void set_collection(std::string text) { m_collectionExpression = std::move(text); }
    void set_select_action(std::string text) { m_selectAction = std::move(text); }
    void set_allow_none(long mode) { m_allowNone = mode; }
    void set_columns_source(std::string text) { m_columnsSource = std::move(text); }
    void set_combo_type(long type) { m_comboType = type; }
    void set_new_data_action(std::string text) { m_newDataAction = std::move(text); }

    // Called after a choice was committed, so that the control shows the new value.
    std::function<void()> on_committed;

    // The property the data expression reads on the targets' type (a plain path), with the type that
    // holds it; null when it reads none.
    const qMember* bound_property(const qType*& owner) const;

private:
    bool choice_collection(kernel::script::Value& collection);
    qItem* find_by_key(const kernel::script::Value& collection, const std::string& key,
                       const kernel::script::Value& value) const;
    bool run_choice(const std::string& text, qItem* choice, bool as_is);

    CFitDlgControl& m_owner;
    std::string m_dataExpression;
    std::string m_actionExpression;
    long m_allowNone = none_by_property;
    std::string m_columnsSource;
    std::string m_comboFilter;
    std::string m_optionsItemSource;
    std::string m_orderExpression;
    long m_comboType = 0;
    std::string m_collectionExpression;
    std::string m_selectAction;
    std::string m_focusItemExpression;
    std::string m_newDataAction;
    std::string m_contextKey;
    kernel::script::Value m_collection; // kept while the drop-down shows it
};

namespace controls {

std::optional<std::string> combo_key_column(std::string_view columns_source);

} // namespace controls
