#include "controls/CFitComboBox.h"

#include "win32/win32_controls.h"
#include "win32/win32_user.h"

void CFitComboBox::select_combo_data(std::vector<Combo_data_item>& items, long value) {
    for (Combo_data_item& item : items)
        item.selected = item.data == value;
}

void CFitComboBox::free_combo_data(std::vector<Combo_data_item>& items) {
    std::vector<Combo_data_item>().swap(items);
}

BEGIN_MESSAGE_MAP(CFitComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnKillFocusList)
ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
END_MESSAGE_MAP()

CFitComboBox::CFitComboBox() : CFitClient(1, -1) {}

CFitComboBox::~CFitComboBox() = default;

void CFitComboBox::SetControlInfo(const Fit_ctrl_info* info) {
    m_info = info;
    if (info == nullptr)
        return;
    m_flags = info->flags;
    SetDataIndex(info->data_index);
    if (GetSafeHwnd() != nullptr && (GetStyle() & (CBS_SIMPLE | CBS_DROPDOWN)) == 0)
        m_flags &= ~static_cast<unsigned long>(item_data_mode);
    CFitDataInfo data;
    if (GetSafeHwnd() != nullptr && GetDataInfo(data, info->data_index) != 0)
        EnableWindow(data.IsEnabled() ? TRUE : FALSE);
    if ((m_flags & reread_list) == 0)
        FillList();
    if (GetSafeHwnd() != nullptr)
        SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(info->max_length), 0);
    Run(2, 0, nullptr, 0);
}

void CFitComboBox::PreSubclassWindow() {
    CComboBox::PreSubclassWindow();
    Fit_ctrl_info_source* page = nullptr;
    const Fit_ctrl_info* info = Fit_ctrl_info_source::InfoOf(m_hWnd, page);
    if (info == nullptr)
        return;
    link(page->GetInfoServer(), 0, 0);
    SetControlInfo(info);
}

bool CFitComboBox::ReadLong(long index, long& out) const {
    variant v;
    CFitServer* server = Server();
    if (server == nullptr || server->GetVData(v, index) == 0)
        return false;
    out = v.ToLong();
    return true;
}

int CFitComboBox::FindData(long data) const {
    for (int i = 0; i < GetCount(); ++i)
        if (static_cast<long>(GetItemData(i)) == data)
            return i;
    return CB_ERR;
}

bool CFitComboBox::FillList() {
    if (m_info == nullptr || GetSafeHwnd() == nullptr)
        return false;
    if ((m_flags & list_from_server) == 0) {
        if ((m_flags & select_by_selection_index) == 0 || m_selectionIndex == 0)
            return true;
        long value = 0;
        const int at = ReadLong(m_selectionIndex, value) ? FindData(value) : CB_ERR;
        SetCurSel(at);
        return at != CB_ERR;
    }
    auto* source = dynamic_cast<Combo_data_source*>(Server());
    std::vector<Combo_data_item> items;
    if (source == nullptr || !source->GetComboData(m_info->data_index, items))
        return false;
    ResetContent();
    int last_selected = -1;
    for (const Combo_data_item& item : items) {
        const int at = AddString(item.text.c_str());
        SetItemData(at, static_cast<DWORD_PTR>(item.data));
        if (item.selected)
            last_selected = at;
    }
    long value = 0;
    int select = -1;
    if (m_selectionIndex != 0 && ReadLong(m_selectionIndex, value))
        select = FindData(value);
    if (select < 0)
        select = last_selected >= 0 ? last_selected : 0;
    SetCurSel(select);
    return true;
}

void CFitComboBox::SelectByValue() {
    if (m_info == nullptr || GetSafeHwnd() == nullptr)
        return;
    if ((m_flags & list_from_server) != 0 && (m_flags & reselect_after_reread) == 0)
        return;
    if ((m_flags & item_data_mode) != 0) {
        long value = 0;
        if (!ReadLong(m_info->data_index, value))
            return;
        if ((m_flags & value_is_index) != 0) {
            SetCurSel(static_cast<int>(value));
        } else if (const int at = FindData(value); at != CB_ERR) {
            SetCurSel(at);
        }
        return;
    }
    variant v;
    CFitServer* server = Server();
    if (server == nullptr || server->GetVData(v, m_info->data_index) == 0)
        return;
    const std::string text = v.ToString().c_str();
    SetCurSel(0);
    SetWindowText(text.c_str());
    const int at = FindStringExact(-1, text.c_str());
    SetCurSel(at);
    if (at == CB_ERR)
        SetWindowText(text.c_str()); // free text, no item selected
}

int CFitComboBox::OnRun(long code, long index, CFitFace* sender, long extra) {
    (void)extra;
    if (m_info == nullptr)
        return 0;
    if (index != 0 && index != m_info->data_index && index != m_selectionIndex)
        return 0;
    const long c = code & ~1L;
    if ((c & (2 | 0x800)) != 0) {
        m_busy = 10;
        if ((m_flags & reread_list) == 0) {
            SelectByValue();
        } else {
            FillList();
            if ((m_flags & reselect_after_reread) != 0)
                SelectByValue();
        }
        m_busy = 0;
    }
    if ((c & 0x400) != 0) {
        CFitDataInfo data;
        if (GetSafeHwnd() != nullptr && GetDataInfo(data, m_info->data_index) != 0)
            EnableWindow(data.IsEnabled() && !data.IsReadOnly() ? TRUE : FALSE);
    }
    if ((c & 0x2000) != 0 && (index != 0 || sender != nullptr) && GetSafeHwnd() != nullptr)
        SetFocus();
    return 1;
}

void CFitComboBox::CommitSelection() {
    CFitServer* server = Server();
    if (m_info == nullptr || server == nullptr || GetSafeHwnd() == nullptr)
        return;
    SetRunMask(~0L & ~2L); // the echo of the own write must not refresh the list
    const int sel = GetCurSel();
    if ((m_flags & item_data_mode) == 0) {
        CString text;
        if (sel != CB_ERR)
            GetLBText(sel, text);
        else
            GetWindowText(text);
        server->SetVData(variant(static_cast<const char*>(text)), m_info->data_index);
    } else if ((m_flags & value_is_index) != 0) {
        server->SetVData(variant(static_cast<long>(sel)), m_info->data_index);
    } else if (sel != CB_ERR) {
        const long data = static_cast<long>(GetItemData(sel));
        server->SetVData(variant(data), m_selectionIndex != 0 ? m_selectionIndex : m_info->data_index);
    }
    SetRunMask(~0L);
}

void CFitComboBox::OnSelChange() {
    if (m_busy == 0 && (m_flags & write_on_select) != 0)
        CommitSelection();
}

void CFitComboBox::OnKillFocusList() {
    if (m_busy == 0 && (m_flags & write_on_focus_loss) != 0)
        CommitSelection();
}

void CFitComboBox::OnDropDown() {
    if ((m_flags & refresh_on_drop_down) != 0)
        Run(0x800, 0, nullptr, 0);
}
