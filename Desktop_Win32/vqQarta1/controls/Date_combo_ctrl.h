// The edit box of forms for dates: it shows the bound date, draws a drop button at its right end,
// opens the drop-down calendar from the button, Enter or Space, and writes the chosen or typed date
// back as UserInput. Kinds: date, date and time, time of day.
#pragma once

#include "controls/CVQEditBoxCtrl.h"

#include "vqcore/vq_date.h"

#include <memory>

class Calendar_ctrl;

class Date_combo_ctrl : public CVQEditBoxCtrl {
public:
    enum : int { kind_date = 1, kind_date_time = 2, kind_time = 3 };

    explicit Date_combo_ctrl(iSensor_class* sensor_class = nullptr);
    ~Date_combo_ctrl() override;

    void SetKind(int kind);
    int GetKind() const { return m_kind; }
    // The display format of the kind, passed explicitly wherever a date is formatted or read: the
    // program's shared format table is never changed for it.
    const std::string& GetFormat() const { return m_displayFormat; }
    void OpenCalendar();
    bool IsCalendarVisible() const;
    Calendar_ctrl* GetCalendar() const { return m_calendar.get(); }
    // The bound value as a date; the null date when it is none or the box is not visible.
    vq_date GetDate();
    // Writes the date (not while the box is disabled or hidden). Answers whether it ran.
    bool AssignDate(const vq_date& date);
    // The date typed text stands for: a date keeps the old value's time, a time the old value's day.
    // False when the text is no date.
    bool ParseTyped(const std::string& text, const vq_date& current, vq_date& out) const;
    RECT GetDropButtonRect() const;
    // Commits an edit in progress, then repaints.
    void CommitIfEditing() override;

protected:
    std::optional<kernel::script::Value> UserInputValue(const std::string& text) const override;
    // The destination, else the edit expression, else the source expression, by the user-input rule.
    std::string UserInputStatement() const override;
    // A typed text is read by the kind and written as a date.
    void ApplyUserInput() override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    bool IsDisabledOrHidden() const {
        return m_nControlState == state_disabled || m_nControlState == state_hidden;
    }

    int m_kind = kind_date;
    std::string m_displayFormat;
    std::unique_ptr<Calendar_ctrl> m_calendar;
};
