// A data-bound list: the elements of a collection of the bound item as a column of rows, each with an
// icon, a text and a height computed by script expressions, under an optional header row. Row objects are
// made only for the rows in view, and made again from the scroll position whenever it moves, so every element
// can be reached however long the collection is.
#pragma once

#include "figura/Common_wnd.h"
#include "vqkernel/fit_binding.h"

#include <string>
#include <vector>

class qCollection;
class qItem;

class CVQListBox : public Common_wnd, public CFitServer {
public:
    static constexpr const char* window_class = "VQListBox";
    static constexpr int default_row_height = 20;
    static constexpr int header_height = 30;
    static constexpr int line_step = 20;
    static constexpr int icon_width = 20;
    static constexpr int icon_height = 16;
    // Data-server codes: a changed collection refills and repaints; the second only refills.
    enum : long { run_changed = 0xC000, run_refill = 0x10000013 };

    struct Row {
        qItem* element = nullptr; // counted while the row exists
        int index = 0;            // position in the collection
        int top = 0;              // pixels from the top of all rows
        int height = default_row_height;
        std::string text;
        long icon = 0; // id in the icon manager, 0 for none
    };

    explicit CVQListBox(bool contextMenu = false);
    ~CVQListBox() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    // Shows the collection the expression gives on the server's item (a collection member's name will
    // do). The rows' expressions are the fields "ItemText", "ItemIcon" and "ItemHeight" of the named
    // template of the kernel's templates; a template with a "HeaderText" field has a header row, whose
    // text and height ("HeaderHeight") are evaluated on the server's item.
    void Bind(CFitServer* server, const std::string& templateName, const std::string& collection);
    // The same with the expressions given; an empty header text leaves the header out.
    void BindExpressions(CFitServer* server, const std::string& collection, const std::string& textExpression,
                         const std::string& heightExpression = {}, const std::string& headerText = {});

    // Reads the collection again and makes the rows in view.
    void Refill();
    void SetScrollPos(int pixels);
    int GetScrollPos() const noexcept { return m_scroll; }
    int GetRowsHeight() const noexcept { return m_rowsHeight; }
    int GetVisibleHeight() const;
    int GetElementCount() const noexcept { return static_cast<int>(m_heights.size()); }
    // The rows that exist now: those in view.
    const std::vector<Row>& GetRows() const noexcept { return m_rows; }
    // The selected element's position in the collection, -1 for none.
    int GetSelectedIndex() const noexcept { return m_selected; }
    void SelectIndex(int index);
    bool HasHeader() const noexcept { return m_hasHeader; }
    const std::string& GetHeaderText() const noexcept { return m_headerText; }
    // The header row's height, 0 without one.
    int GetHeaderHeight() const noexcept { return m_hasHeader ? m_headerHeight : 0; }

    int OnRun(long code, long index, CFitFace* sender, long extra) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    qCollection* BoundCollection() const;
    void ReleaseRows();
    void MakeRowsInView();
    void UpdateScrollBar();
    int RowTop(int index) const;
    void ScrollIntoView(int index);
    int EvaluateHeight(qItem* element) const;
    std::string EvaluateText(qItem* element) const;
    long EvaluateIcon(qItem* element) const;
    void Attach(CFitServer* server);
    // Evaluates a template's header expressions on the bound item.
    void ReadHeader();

    std::string m_collection;
    std::string m_textExpression;
    std::string m_heightExpression;
    std::string m_iconExpression;
    std::string m_headerText;
    std::string m_headerTextExpression;
    std::string m_headerHeightExpression;
    bool m_hasHeader = false;
    int m_headerHeight = header_height;
    bool m_contextMenu;
    std::vector<int> m_heights; // every element's height: the scroll range covers them all
    std::vector<Row> m_rows;
    int m_rowsHeight = 0;
    int m_scroll = 0;
    int m_selected = -1;
};
