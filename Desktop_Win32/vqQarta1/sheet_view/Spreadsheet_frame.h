// The spreadsheet frame: a child window that shows one presentation of the repository over a collection
// of the project as a spreadsheet table. It opens the presentation (contract, resolver, data sheet and
// its presenter), paints the table through a back buffer, forwards keys, characters, presses and the
// wheel to it, keeps its scroll bars in ten-thousandths of the sheet and starts the delayed cell editor
// on its timer. Update requests queued for it are carried out batch by batch.
#pragma once

#include "sheet_view/Spreadsheet_table.h"

#include "mfc/afx_wnd.h"
#include "vqcore/update_request.h"

#include <memory>
#include <string>

class Data_set_table_presenter;
class Group_attributes_cache;
class Row_drag_image;
class qCollection;

class Spreadsheet_frame : public CWnd, public User_assistance_interface {
public:
    enum : UINT_PTR { editor_timer = 1101 };
    static constexpr int line_px = 17; // one arrow step of the bars and the wheel

    Spreadsheet_frame();
    ~Spreadsheet_frame() override;
    Spreadsheet_frame(const Spreadsheet_frame&) = delete;
    Spreadsheet_frame& operator=(const Spreadsheet_frame&) = delete;

    BOOL CreateFrame(CWnd* parent, const RECT& rect, UINT id);
    // Opens the named presentation over the collection; false, with the reason in last_error, when the
    // repository has no such presentation or it gives no sheet.
    bool open(qCollection* source, const std::string& presentation);
    void close();
    bool is_open() const noexcept { return m_table.is_attached(); }
    const std::string& last_error() const noexcept { return m_error; }
    Spreadsheet_table& table() noexcept { return m_table; }
    Data_set_table_presenter* table_presenter() const noexcept;
    // The group attributes the paint source colours group rows with; null while nothing is open.
    Group_attributes_cache* group_attributes() const noexcept;

    // A queued batch of update codes: renewals, refreshes and repaints, each once.
    long update_content(long code, Update_content_commands* commands) override;

    // Draws the whole client into a device context (what a paint shows).
    void draw(HDC dc);
    // The scroll bars follow the table.
    void update_bars();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    class Update_actions;
    void scroll(int bar, UINT code, UINT pos);
    void arm_editor_timer();
    bool run_incremental_search(std::int32_t column, char32_t seed);
    void run_tool_script(int what);
    void drag_row(std::int32_t row, POINT start);

    // The opened presentation: contract, resolver, the table's presenter and paint source.
    struct Open_sheet;
    Spreadsheet_table m_table;
    std::unique_ptr<Open_sheet> m_open;
    qCollection* m_collection = nullptr;
    std::string m_presentation;
    std::unique_ptr<Row_drag_image> m_drag_image;
    std::string m_error;
    bool m_timer = false;
};
