// The calendar that drops down under a date cell of an entity grid: modal, placed under the cell (above
// it when the main window has no room below), closed by a picked day, Enter, Escape or a double click.
// The cell may refuse to let it close with an answer; the key is then swallowed.
#pragma once

#include "mfc/afx_dialog.h"

#include "vqcore/vq_date.h"

#include <memory>

class CCalendarViewContainer;
class CVQDateComboBoxOb;

class CDateCmbDlg : public CDialog {
public:
    static constexpr UINT template_id = 266;
    static constexpr int calendar_id = 117;

    explicit CDateCmbDlg(CWnd* parent = nullptr);
    ~CDateCmbDlg() override;

    // The cell's rectangle in screen coordinates.
    void SetOwnerRect(const RECT& screen) noexcept { m_owner = screen; }
    const RECT& GetOwnerRect() const noexcept { return m_owner; }
    void SetDate(const vq_date& date);
    vq_date GetDate() const;
    CCalendarViewContainer* GetCalendar() const noexcept { return m_calendar.get(); }
    // 0 while open; 1 accepted, 2 cancelled.
    int GetAnswer() const noexcept { return m_answer; }

    // Where a drop-down of the size goes under the owner, inside the main window's rectangle.
    static POINT ComputePosition(const RECT& owner, SIZE size, const RECT& main);

    // Date cells of the entity grids drop this calendar down from now on.
    static void InstallCellOpener();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The date cell's button; it is asked whether the drop-down may close.
    CVQDateComboBoxOb* m_pOwner = nullptr;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnClose();
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool MayClose(int accept) const;
    // Ends with the answer when the owner lets it; false when it refused.
    bool TryEnd(int answer);

    std::unique_ptr<CCalendarViewContainer> m_calendar;
    vq_date m_date;
    RECT m_owner{};
    int m_width = 0, m_height = 0;
    int m_answer = 0;
};
