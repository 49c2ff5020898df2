// A data-bound list: the elements of a collection as a column of rows, each with an icon, a text and a
// height computed by script expressions, under an optional header row. The list keeps no copy of the
// data: it makes row objects only for the rows that fit in its window, from a given element on, and
// more as scrolling reaches them.
#pragma once

#include "forms/CContainerCtrl.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <memory>
#include <string>
#include <vector>

class CVQListBox;
class qItem;

class CVQListBoxItem : public CContainerItem {
public:
    enum : long { sensor_text = 1, sensor_icon = 2, sensor_height = 3, sensor_order = 4 };
    static constexpr int default_height = 20;
    static constexpr COLORREF default_background = 0xFFFFFF;
    static constexpr const char* order_expression = "orginalTreeElement.Order";

    CVQListBoxItem(CVQListBox* owner, qItem* element, bool header = false);
    ~CVQListBoxItem() override;
    static iSensor_class& sensor_class();

    qItem* GetElement() const { return GetServerItem(); }
    // The row's expressions: its text, its icon id and its height (the order's is fixed).
    void SetExpressions(const std::string& text, const std::string& icon, const std::string& height);
    bool IsHeader() const noexcept { return m_header; }
    int GetTop() const noexcept { return m_top; }
    void SetTop(int top) noexcept { m_top = top; }
    int GetHeight() const noexcept { return m_height; }
    void SetHeight(int height) noexcept { m_height = height; }
    COLORREF GetBackground() const noexcept { return m_background; }
    void SetBackground(COLORREF colour) noexcept { m_background = colour; }
    // The height its expression gives; the default height when there is none or it gives no number.
    int HeightFromExpression();
    long GetIconId();
    const std::string& GetIconExpression() const noexcept { return m_iconExpression; }

    RECT GetRect() const override;
    void Draw(CDC* dc, bool asDragImage) override;
    vq_string GetText() const override;
    // The row meets the area under the header.
    virtual bool IsVisible() const;

private:
    class Watch;
    CVQListBox* m_list;
    std::unique_ptr<Watch> m_watch;
    std::string m_iconExpression;
    int m_top = 0;
    int m_height = default_height;
    COLORREF m_background = default_background;
    bool m_header;
};

class CVQListBox : public CContainerCtrl {
public:
    static constexpr const char* window_class = "VQListBox";
    static constexpr int header_height = 30;
    static constexpr int line_step = 20;
    static constexpr int icon_width = 20;
    static constexpr int icon_height = 16;
    enum : long { sensor_collection = 100, sensor_look_1 = 101, sensor_look_2 = 102 };
    // Data-server codes: a changed collection refills and repaints; the second only refills.
    enum : long { run_changed = 0xC000, run_refill = 0x10000013 };

    // A null sensor class gives the list's own; the word is kept, the switch turns on rows' context
    // menus.
    explicit CVQListBox(iSensor_class* sensorClass = nullptr, DWORD kept = 0, int contextMenu = 0);
    ~CVQListBox() override;
    static iSensor_class& sensor_class();

    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL);

    // The collection the expression gives on the server's item; the rows' expressions are the fields
    // "ItemText", "ItemIcon" and "ItemHeight" of the named template, a header row's "HeaderText" and
    // "HeaderHeight". Then the rows from the first element.
    virtual void Bind(CFitServer* server, const std::string& templateName, const std::string& collection);
    virtual void PaintRows(CDC* dc);
    // Appends the row below the others; whether there is room for another.
    virtual bool AddRow(std::unique_ptr<CVQListBoxItem> row);
    // The rows again, from the element (the first one for null).
    virtual void Refill(qItem* start);
    virtual void UpdateScrollBar(int flag);
    virtual void Reserved() {}
    virtual void SetScrollPos(int position);
    virtual int GetVisibleHeight() const;
    virtual int GetLineStep() const { return line_step; }
    virtual int GetRowsHeight() const { return m_rowsHeight; }

    int OnRun(long code, long index, CFitFace* sender, long extra) override;

    int GetScrollPos() const noexcept { return m_scroll; }
    int GetRowCount() const { return GetItemCount(); }
    CVQListBoxItem* GetRow(int index) const;
    CVQListBoxItem* GetHeader() const noexcept { return m_header.get(); }
    int GetHeaderBottom() const { return m_header ? m_header->GetHeight() : 0; }
    // The elements the collection sensor gives now.
    std::vector<qItem*> GetElements();
    HFONT GetRowFont() const noexcept { return m_font.get(); }
    const std::string& GetTextExpression() const noexcept { return m_textExpression; }
    // The word given to the constructor; nothing in the list reads it.
    DWORD GetKeptWord() const noexcept { return m_kept; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CVQListBoxItem> MakeRow(qItem* element);
    // Rows for the elements after the last one made, until the rows reach `bottom` or the elements end.
    void ExtendRows(int bottom);
    int SelectedRow() const { return GetFirstSelectedIndex(); }
    void SelectRow(int index);
    void ScrollToRow(int index);
    int FirstVisibleRow() const;
    int LastVisibleRow() const;

    win32::Font m_font;
    DWORD m_kept;
    std::unique_ptr<CVQListBoxItem> m_header;
    std::string m_textExpression;
    std::string m_iconExpression;
    std::string m_heightExpression;
    bool m_fillAll = false;
    int m_rowsHeight = 0;
    int m_scroll = 0;
    bool m_contextMenu;
    qItem* m_lastElement = nullptr; // the element of the last row made, to go on from
};
