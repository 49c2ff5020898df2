// The combo over kernel items: its data expression names a collection, and the drop-down lists the
// collection's items by their display text, optionally below a "<none>" row. Only a collection the
// expression gives as an object is taken; a number or a text never stands for one.
#pragma once

#include "controls/Combo_box_base.h"

#include "vqkernel/qItem.h"

#include <string>
#include <vector>

class qCombo_box : public Combo_box_base {
public:
    using Combo_box_base::Combo_box_base;

    // Evaluates the expression on the control's item and keeps the items of the collection it gives.
    // False, and the list as it was, when it gives no collection.
    bool SetSource(const std::string& expression);
    const std::string& GetSource() const { return m_source; }
    // Keeps the expression and reads it now and whenever the control's data server changes, so a form
    // can set it before the control is linked to the item it shows.
    void SetDataExpression(const std::string& expression);

    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    std::string GetItemText(int index) const override;
    variant GetItemValue(int index) const override;
    qItem* GetItem(int index) const;

protected:
    void NotifySelChange(int) override {}
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    std::string m_source;
    std::vector<qItemPtr> m_items;
};
