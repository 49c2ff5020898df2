// The combo over kernel items: its expression E names a collection, evaluated as E.asChoice; the list
// keeps the collection's element type and E itself, and shows the collection's items by their display
// text, optionally below a "<none>" row. Only a collection the expression gives as an object is taken;
// a number or a text never stands for one.
#pragma once

#include "controls/Combo_box_base.h"

#include "vqkernel/qItem.h"

#include <string>
#include <vector>

class qType;

// The item list: its data part holds the choice collection's element type, the expression and the
// display column; its rows are the items.
class qCombo_box_list : public Combo_box_list_base {
public:
    // Evaluation flags of the choice list.
    static constexpr int choice_flags = 0x110;
    struct Column {
        std::string title;
        std::string expression;
    };

    qCombo_box_list(CVQSuperDoc* document, Combo_box_base& owner);

    // Evaluates E + ".asChoice" for the combo's item and keeps the collection's items; false, and the
    // list as it was, when it gives no collection.
    bool SetSource(const std::string& expression) override;
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    bool BlocksDropDown() const override { return m_items.empty(); }
    variant GetItemValue(int index) const override;
    void FillRows() override;

    qItem* GetItem(int index) const;
    // The data part: the expression (E, without ".asChoice"), the element type and the columns.
    const std::string& GetTagString() const noexcept { return m_tag; }
    qType* GetElementType() const noexcept { return m_pElementType; }
    const std::vector<Column>& GetColumns() const noexcept { return m_columns; }
    // One column titled "name" over "self.GetDisplayText".
    void SetDisplayColumn();

private:
    std::string m_tag;
    qType* m_pElementType = nullptr;
    std::vector<Column> m_columns;
    std::vector<qItemPtr> m_items;
};

class qCombo_box : public Combo_box_base {
public:
    using Combo_box_base::Combo_box_base;

    // Hands the expression to the list (E.asChoice); false, and the list as it was, when it gives no
    // collection.
    bool SetSource(const std::string& expression);
    const std::string& GetSource() const { return m_source; }
    // Keeps the expression and reads it now and whenever the control's data server changes, so a form
    // can set it before the control is linked to the item it shows.
    void SetDataExpression(const std::string& expression);
    qItem* GetItem(int index) const;
    qCombo_box_list* GetItemList() const;

protected:
    std::unique_ptr<Combo_box_list_base> CreateList() override;
    void NotifySelChange(int) override {}
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    std::string m_source;
};
