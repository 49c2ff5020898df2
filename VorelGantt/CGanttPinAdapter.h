// Where a shape pinned in a Gantt chart stands. The adapter places a pinned shape (a description
// fastened to a master item): along time its pin point comes from the master task's bar, across the
// rows from the bar line it belongs to; without a master task the shape stays in a row (its bar line)
// that the user may change, which the shape's own script records. The static helpers place the
// descriptions the draw manager lays out itself: their pin point on the master's bar (its middle, or
// the end the pin names: 17 its start, 19 its finish) or at their own date, and their box hung from it.
#pragma once

#include "figura/Pin_adapter.h"
#include "vqkernel/qItem.h"
#include "win32/win32_gdi.h"

#include <string>

class CGanttDrawManager;
class CGanttTaskDo;

class CGanttPinAdapter : public Pin_adapter {
public:
    enum : long { pin_none = 0, pin_middle = 1, pin_start = 17, pin_finish = 19 };
    // The script that records a row chosen for the shape, with the row's item as "Choice".
    static constexpr const char* bar_line_script = "self.Figure.SetPropertyBarLine(Choice)";
    static constexpr std::uint32_t item_reference_kind = 0x130000;

    CGanttPinAdapter() = default;
    ~CGanttPinAdapter() override;

    void Attach(Pined_rect_base* shape) override;
    long GetPinPointX() override;
    long GetPinPointY() override;
    POINT GetPinPoint() override;
    bool IsEnabled() override { return true; }
    bool IsShown() override;
    bool HasMasterShape() override;
    bool HasRow() override;
    kernel::handle_t GetRowAtPinPoint() override;
    kernel::handle_t GetBarLineRow() override { return m_bar_line_row; }
    void SetBarLineRow(kernel::handle_t row, bool apply) override;
    qItem* GetBarLineItem() override { return m_bar_line_item.get(); }
    void SetBarLineItem(qItem* item) override { m_bar_line_item = qItemPtr(item); }

    bool IsActive() const noexcept { return m_active; }
    CGanttTaskDo* master_shape() const noexcept;
    POINT last_pin_point() const noexcept { return m_last_pin; }
    // The error of the last row's script; empty when it ran through.
    const std::string& last_error() const noexcept { return m_error; }

    // `bar` is the master task's bar (null without one), `free_at` the coordinate along time of the
    // description's own date, `row_lo`/`row_hi` its row's extent across.
    static POINT GetPinPoint(const RECT* bar, long pin, long free_at, long row_lo, long row_hi,
                             bool across) noexcept;
    // The box of a description of w by h (along, across) hung from its pin point.
    static RECT box_at(POINT pin, long w, long h, bool across) noexcept;

private:
    CGanttDrawManager* manager() const noexcept;
    void drop_master() noexcept;
    void redraw_row(kernel::handle_t row) const;

    Pined_rect_base* m_shape = nullptr; // not owned
    bool m_active = false;
    kernel::handle_t m_master = 0;       // the master task's bar, by the task's item
    kernel::handle_t m_bar_line_row = 0; // the tree row, by its item
    qItemPtr m_bar_line_item;
    POINT m_last_pin{0, 0};
    std::string m_error;
};
