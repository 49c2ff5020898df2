#include "shell/CEntityPropertySheet.h"

#include "document/Bar_layout_record.h"
#include "document/CRureVevDoc.h"

#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "vqframe/CVQMDIFrame.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CEntityPropertySheet, CVQBar)

std::map<long, bool> CEntityPropertySheet::s_visibilityOverrides;

namespace {

bool panel_mode() {
    return (GetUIMode() & 2) != 0;
}

// The first side of a docking style, in the order left, right, top, bottom; 0 for none.
DWORD first_side(DWORD style) {
    for (DWORD side :
         {DWORD(CBRS_ALIGN_LEFT), DWORD(CBRS_ALIGN_RIGHT), DWORD(CBRS_ALIGN_TOP), DWORD(CBRS_ALIGN_BOTTOM)})
        if ((style & side) != 0)
            return side;
    return 0;
}

CVQMDIFrame* main_frame() {
    return DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
}

} // namespace

std::uint32_t normalised_tab_options(std::uint32_t options) {
    if ((options & 0xC0) == 0)
        options |= 0xC0;
    if ((options & 0x0F) == 0)
        options |= 0x01;
    return options;
}

CEntityPropertySheet::CEntityPropertySheet(CRureVevDoc* document, std::uint64_t item_id)
    : m_pDocument(document), m_nItemId(item_id) {}

CEntityPropertySheet::~CEntityPropertySheet() = default;

void CEntityPropertySheet::SetVisibilityOverride(long key, bool visible) {
    s_visibilityOverrides[key] = visible;
}

void CEntityPropertySheet::ClearVisibilityOverrides() {
    s_visibilityOverrides.clear();
}

void CEntityPropertySheet::ApplyLayoutRecord(const Bar_layout_record& record, int flags) {
    if (m_pDocument == nullptr)
        return;
    m_nKey = record.key;
    m_pStatistics = m_pDocument->GetToolbarStatistics(m_nKey, true);
    CVQMDIFrame* frame = main_frame();
    const bool panels = panel_mode();

    bool visible = record.visible != 0;
    if (const auto it = s_visibilityOverrides.find(m_nKey); it != s_visibilityOverrides.end())
        visible = it->second;
    if ((flags & 1) != 0 && (record.toolbar_options & 0x100) == 0)
        visible = false;

    m_nSheetServerType = static_cast<int>(record.sheet_server_type);
    m_nToolbarOptions = record.toolbar_options;
    m_nTabOptions = normalised_tab_options(record.tab_options);
    m_nFloatCaption = record.float_caption;
    m_nMaximizeActivePage = record.dock_placement[7];
    SetTitle(record.title.c_str());

    if (record.docking_state == 0) {
        // Never placed by the user: a bar of the default size where the frame puts it.
        SetBarSizes(CSize(300, 200), CSize(300, 200), CSize(300, 200));
    } else {
        SetActivationKey(static_cast<signed char>(record.activation_key),
                         static_cast<BYTE>(record.activation_modifiers));
        const CSize horz(record.docked_sizes[0], record.docked_sizes[1]);
        const CSize vert(record.docked_sizes[2], record.docked_sizes[3]);
        const CSize floating(record.floating_size[0], record.floating_size[1]);
        SetBarSizes(floating, horz, vert);
        if (panels)
            SetLastFloatingSize(floating);
        SetDockedMaximum(CSize(record.docked_max_size[0], record.docked_max_size[1]));
        SetBarStyle((GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) |
                    (record.docking_state & (CBRS_ALIGN_ANY | CBRS_FLOATING)));

        const int position_in_row = record.dock_placement[0];
        if (!panels) {
            SetDockingStyle(record.docking_style);
        } else {
            const DWORD side = first_side(record.docking_style);
            if (side == 0) {
                SetBarStyleEx(VQBS_FLOATED_BY_USER, TRUE, 0);
                SetPinned((record.docking_style & VQ_DOCK_PINNED) != 0);
            }
            SetDockingStyle((record.docking_style & 1) | side);
            SetDockArea(position_in_row == 1 || position_in_row == 2 ? position_in_row : 1);
        }
        // The record keeps the floating corner as top, left.
        SetAbsoluteFloatingPosition(CPoint(record.floating_position[1], record.floating_position[0]));
        m_rcLastDocking = CRect(record.dock_placement[3], record.dock_placement[4], record.dock_placement[5],
                                record.dock_placement[6]);

        if (frame != nullptr && panels) {
            if ((GetBarStyleEx() & VQBS_FLOATED_BY_USER) != 0) {
                if (visible)
                    frame->PanelFloat(this, IsPinned() ? 4 : 1);
            } else if ((GetDockingStyle() & 1) != 0) {
                if (visible)
                    frame->PanelFloat(this, 3);
            } else if (visible) {
                frame->PanelDock(this, GetDockingStyle(), GetDockArea());
            } else {
                frame->PanelHide(this);
            }
        } else if (frame != nullptr) {
            if ((record.docking_state & CBRS_FLOATING) != 0) {
                frame->FloatControlBar(this, GetAbsoluteFloatingPosition(), CBRS_ALIGN_TOP, TRUE);
            } else if ((record.docking_state & CBRS_ALIGN_ANY) != 0) {
                const bool across = (record.docking_state & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
                const CSize extent = across ? horz : vert;
                CRect rect(CPoint(record.dock_placement[3], record.dock_placement[4]), extent);
                const int row = record.dock_placement[2];
                SetDockArea(row == 1 || row == 2 ? row : 1);
                if (position_in_row == 1 || position_in_row == 2)
                    SetDockArea(position_in_row);
                if (record.dock_placement[1] == -1 && row == -1 && position_in_row == -1) {
                    ClientToScreen(&rect);
                    frame->DockControlBar(this, 0, &rect);
                }
            }
        }
    }
    if (!panels && frame != nullptr)
        frame->ShowControlBar(this, visible, FALSE);
}

void CEntityPropertySheet::SaveLayoutRecord() {
    if (m_pDocument == nullptr)
        return;
    std::vector<Bar_layout_record>& records = m_pDocument->GetBarLayoutRecords();
    const auto held = std::find_if(records.begin(), records.end(),
                                   [this](const Bar_layout_record& r) { return r.id == m_nItemId; });
    if (held == records.end())
        return;
    Bar_layout_record record = *held;
    const bool panels = panel_mode();
    record.title = vq_string(static_cast<const char*>(GetTitle()));
    record.dock_placement[7] = m_nMaximizeActivePage;
    record.key = static_cast<std::int32_t>(m_nKey);
    record.id = m_nItemId;
    record.visible = (GetStyle() & WS_VISIBLE) != 0 ? 1 : 0;
    record.activation_key = static_cast<char>(GetActivationKey());
    record.activation_modifiers = GetActivationModifiers();
    CSize floating, horz, vert;
    GetBarSizes(floating, horz, vert);
    if (panels)
        floating = GetLastFloatingSize();
    record.docked_sizes[0] = horz.cx;
    record.docked_sizes[1] = horz.cy;
    record.docked_sizes[2] = vert.cx;
    record.docked_sizes[3] = vert.cy;
    record.floating_size[0] = floating.cx;
    record.floating_size[1] = floating.cy;
    record.docked_max_size[0] = GetDockedMaximum().cx;
    record.docked_max_size[1] = GetDockedMaximum().cy;
    record.float_caption = m_nFloatCaption;
    record.toolbar_options = m_nToolbarOptions;
    record.docking_state = GetBarStyle() & (CBRS_ALIGN_ANY | CBRS_FLOATING);
    record.floating_position[0] = GetAbsoluteFloatingPosition().y;
    record.floating_position[1] = GetAbsoluteFloatingPosition().x;
    int id = -1, row = -1, position = -1;
    if (!IsFloating() && m_pDockBar != nullptr) {
        id = ::GetDlgCtrlID(m_pDockBar->GetSafeHwnd());
        if (auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_pDockBar);
            dock != nullptr && !dock->GetBarPos(this, row, position))
            row = position = -1;
        if (panels)
            position = GetDockArea();
    }
    record.dock_placement[0] = position;
    record.dock_placement[1] = id;
    record.dock_placement[2] = row;
    record.tab_options = m_nTabOptions;
    if (panels) {
        DWORD style = GetDockingStyle();
        if (IsPinned())
            style |= VQ_DOCK_PINNED;
        if (IsFloating() && (GetStyle() & WS_VISIBLE) != 0)
            style |= 1;
        record.docking_style = style;
    }
    CRect docked;
    GetWindowRect(&docked);
    if (!IsFloating() && m_pDockSite != nullptr)
        m_pDockSite->ScreenToClient(&docked);
    record.dock_placement[3] = docked.left;
    record.dock_placement[4] = docked.top;
    record.dock_placement[5] = docked.right;
    record.dock_placement[6] = docked.bottom;
    m_pDocument->UpdateBarLayoutRecord(record);
}
