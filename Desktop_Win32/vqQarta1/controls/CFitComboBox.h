// A standard combo box of a property page bound to one data value of the page's server: the selected
// item's text, a whole number held as item data, or the selection index. Its list is fixed or comes
// from the server.
#pragma once

#include "controls/CFitTextEdit.h"

#include "mfc/afx_controls.h"

#include <string>
#include <vector>

class CFitComboBox : public CComboBox, public CFitClient {
public:
    // One entry of a list the server supplies: its text, its item data and whether it is the one
    // selected.
    struct Combo_data_item {
        std::string text;
        long data = 0;
        bool selected = false;
    };
    // A server that supplies a combo box's list for a data index (a typed query, no addresses in
    // numbers).
    class Combo_data_source {
    public:
        virtual ~Combo_data_source() = default;
        virtual bool GetComboData(long index, std::vector<Combo_data_item>& out) = 0;
    };
    // Marks the item whose data equals `value` as the selected one and clears the others.
    static void select_combo_data(std::vector<Combo_data_item>& items, long value);
    // Drops every item and gives the list's memory back.
    static void free_combo_data(std::vector<Combo_data_item>& items);

    enum : unsigned long {
        write_on_select = 0x0001,
        write_on_focus_loss = 0x0002,
        refresh_on_drop_down = 0x0100,
        value_is_index = 0x0200,
        select_by_selection_index = 0x0400,
        item_data_mode = 0x1000,
        list_from_server = 0x2000,
        reread_list = 0x4000,
        reselect_after_reread = 0x8000,
    };

    CFitComboBox();
    ~CFitComboBox() override;

    // Keeps the record; the flags are copied, so the page's record is never changed.
    void SetControlInfo(const Fit_ctrl_info* info);
    void SetSelectionDataIndex(long index) { m_selectionIndex = index; }
    unsigned long GetFlags() const { return m_flags; }
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    // Taken over by its page: asks the page for its record and binds to the page's server.
    void PreSubclassWindow() override;
    void CommitSelection();
    bool FillList();
    void SelectByValue();

protected:
    afx_msg void OnSelChange();
    afx_msg void OnKillFocusList();
    afx_msg void OnDropDown();
    DECLARE_MESSAGE_MAP()

private:
    CFitServer* Server() const { return GetServer(GetDataServerSlot()); }
    bool ReadLong(long index, long& out) const;
    int FindData(long data) const;

    const Fit_ctrl_info* m_info = nullptr;
    unsigned long m_flags = 0;
    int m_busy = 0;
    long m_selectionIndex = 0;
};
