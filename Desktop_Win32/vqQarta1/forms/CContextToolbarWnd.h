// The context toolbar: the user operations the model offers for the focused item and its context, as rows of
// small buttons with etched separators between their groups. A hidden group header hides what it heads; an
// operation without an icon, or not offered for the item, takes no room. A button shows its icon's
// picture; one whose icon has no picture shows its caption and is made as wide as the caption.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "figura/Common_wnd.h"
#include "figura/CursorItem.h"
#include "vqcore/dynamic_array.h"
#include "vqkernel/operations/Operation_id_to_item.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/operations/User_operation_info.h"

#include <memory>
#include <string>
#include <vector>

class CSubGroup;
class CToolbarButton;
class CToolsGroup;

namespace context_toolbar {

constexpr int button_size = 22;
constexpr int row_step = 25;
constexpr int button_gap = 3;
constexpr int separator_step = 6;

// Places the entries in a toolbar `width` wide: for each entry (-1 a separator, else the button's
// state: 2 hidden and -1 undetermined take no room) its top-left corner ({-1, -1} for none), and the
// separators' bars. Buttons are `button_size` wide unless `widths` gives an entry's width.
struct Layout {
    std::vector<POINT> positions;
    std::vector<RECT> separators;
};
Layout layout(const std::vector<int>& entries, int width, const std::vector<int>& widths = {});

// The width of a button showing `caption` in the font: the caption with a margin on each side, never
// narrower than a picture's button.
int caption_button_width(HDC dc, HFONT font, const std::string& caption);

} // namespace context_toolbar

class CContextToolbarWnd : public Common_wnd, public CFitDlgControl, public CCursorItemObserver {
public:
    enum : DWORD { style_etched = 0x200, style_raised = 0x400 };
    static constexpr const char* window_class = "ContextToolbarWnd";

    // The sensor whose change means the operations offered for the item changed: the toolbar is
    // rebuilt and its parent told.
    enum : long { sensor_operations = 1 };
    static iSensor_class& sensor_class();

    explicit CContextToolbarWnd(iSensor_class* sensor_class = nullptr);
    ~CContextToolbarWnd() override;
    void SetStyleEx(DWORD style) noexcept { m_styleEx = style; }
    DWORD GetStyleEx() const noexcept { return m_styleEx; }
    // The window of the given style (WS_CLIPCHILDREN added), its frame and background by the style
    // extension set before.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The parent hears that the toolbar was rebuilt and may lay it out again.
    static constexpr UINT owner_notify_message = 2024;

    // The buttons of the shown item's operations, made again; with notifyOwner the parent is told.
    // While a button is busy, or while the toolbar is inactive and the rebuild not forced, the
    // rebuild is only marked pending.
    void Rebuild(bool force = false, bool notifyOwner = true);
    // Hides every child window and deletes the groups (with their buttons) and the sub-groups.
    void Clear();
    // Places the shown buttons in rows, with the separators between their groups.
    void RecalcLayout();
    void SetActive(bool active) noexcept { m_active = active; }
    bool IsActive() const noexcept { return m_active; }
    bool IsRebuildPending() const noexcept { return m_rebuildPending; }
    // A button running its operation or evaluating its expressions: a rebuild waits until it is done,
    // and then comes through the message queue, never under the button.
    void BeginBusy() noexcept { ++m_busy; }
    void EndBusy();
    bool IsBusy() const noexcept { return m_busy > 0; }
    // Carries out a pending rebuild when the toolbar is active.
    void RefreshIfPending();
    bool HasVisibleButtons() const;
    bool IsRaised() const noexcept { return (m_styleEx & style_raised) != 0; }
    // The frame's width on each side, set by Create from the style: 4 raised, 3 etched, else 0.
    SIZE GetFrameMargins() const noexcept { return m_margins; }
    COLORREF GetBackground() const noexcept { return m_background; }
    // Paints the frame into `dc`, a picture of the whole window; the client area is left alone. The
    // compact interface mode fills the frame with the background and outlines it in the shadow colour.
    void PaintFrame(HDC dc);
    // For each group, 25 pixels for each place (button or separator) and 6 more.
    int GetTotalWidth() const;
    // The places of every group in order (null for a separator).
    int GetButtonCount() const;
    CToolbarButton* GetButton(int i) const;
    const std::vector<RECT>& GetSeparators() const noexcept { return m_separators; }
    int GetGroupCount() const noexcept { return static_cast<int>(m_groups.size()); }
    CToolsGroup* GetGroup(int i) const { return m_groups.at(static_cast<std::size_t>(i)).get(); }
    // A group's walk hands the toolbar the sub-group of each header it meets.
    void AddSubGroup(std::unique_ptr<CSubGroup> sub_group);
    int GetSubGroupCount() const noexcept { return static_cast<int>(m_subGroups.size()); }
    CSubGroup* GetSubGroup(int i) const { return m_subGroups.at(static_cast<std::size_t>(i)).get(); }
    // What the last rebuild collected: the records offered, and per id what each acts on; the
    // operation array is the execute context the buttons run in.
    TOperationArray& GetOperationArray() noexcept { return m_operationArray; }
    const dynamic_array<User_operation_info>& GetOperationList() const noexcept { return m_operationList; }
    Operation_id_to_item& GetOperationMap() noexcept { return m_targets; }

    // Follows the cursor item of the control's document from now on, and builds the buttons.
    void RefreshContent() override;
    // The cursor item moved: the buttons are built for what the focused item and its context offer
    // now, unless the keyboard focus is in a drop-down that a control opened (a combo's list, a date
    // popup), whose items are no new focused item for the toolbar.
    void OnCursorItemChanged() override;
    // The keyboard focus is in a captionless popup of this toolbar's window (a drop-down of a control).
    bool IsFocusInControlPopup() const;
    // The document's interface was invalidated: a rebuild left pending is carried out.
    void OnCursorItemRefresh() override { RefreshIfPending(); }
    // The operations of the "more" section show; the section is always offered in full, so this is
    // the cursor item's answer only when the section is held back.
    bool IsMoreSectionVisible() const;
    // A toolbar shown again builds its buttons for the item its page shows now.
    void Activate() override;
    HWND GetControlHwnd() const override { return m_hWnd; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPendingRebuild(WPARAM, LPARAM);
    // The frame around the client area.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_styleEx = 0;
    COLORREF m_background = 0;
    std::vector<std::unique_ptr<CToolsGroup>> m_groups;
    std::vector<RECT> m_separators;

    void PaintFrame();
    // The background of the style: the shadow colour for a raised toolbar, else the face colour.
    void ChooseBackground();

    SIZE m_margins{0, 0};
    std::vector<std::unique_ptr<CSubGroup>> m_subGroups;
    int m_busy = 0;
    bool m_rebuildPending = false;
    TOperationArray m_operationArray;
    dynamic_array<User_operation_info> m_operationList;
    Operation_id_to_item m_targets;
    bool m_active = true;
};
