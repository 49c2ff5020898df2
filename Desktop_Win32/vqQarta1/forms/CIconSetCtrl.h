// The icon set: the elements of a collection of the shown item as a grid of cells, each an icon with
// its item's text beside it (list mode 0: small icons, flowing down and then into the next column) or
// under it (1 and 2: 32 or 48 pixel icons, flowing across and then into the next row). The keyboard
// moves the selection, a double click and a new selection run the control's scripts, and F3 and
// Delete run its new-element and delete-element scripts.
// The control keeps a place for every element but builds cells only for those in view and the selected
// one, so a collection of many thousands costs little; it follows the collection as elements come and
// go through its data sensor.
#pragma once

#include "forms/CContainerCtrl.h"

#include "vqkernel/qItem.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CIconSetCtrl;
class CIconSetEdit;
class qCollection;
class qItem;

// A cell follows its item's text: when the text changes, the control measures the label again.
class CIconSetItem : public CContainerItem {
public:
    CIconSetItem(CIconSetCtrl* owner, qItem* item);
    ~CIconSetItem() override;
    CIconSetCtrl* GetIconSet() const noexcept { return m_iconSet; }

    int GetColumn() const noexcept { return m_column; }
    int GetRow() const noexcept { return m_row; }
    void SetPosition(int column, int row) noexcept {
        m_column = column;
        m_row = row;
    }
    RECT GetRect() const override;
    void Draw(CDC* dc, bool asDragImage) override;
    vq_string GetText() const override;
    // The text as shown: in list mode with a space on each side.
    std::string GetLabelText() const;
    // Beside the icon in list mode, under it in the icon views.
    RECT GetLabelRect() const;

private:
    class Text_watch;

    CIconSetCtrl* m_iconSet;
    std::unique_ptr<Text_watch> m_textWatch;
    int m_column = 0;
    int m_row = 0;
};

// What the control's presentation gives it.
struct Icon_set_settings {
    long list_mode = 0;
    std::string background;       // colour expression; white without one
    std::string text_colour;      // colour expression; black without one
    std::string on_key_down;      // runs with _nKey, _nKeyModifier, _nKeyRepeat; non-zero takes the key
    std::string new_element;      // F3
    std::string delete_element;   // Delete, on the selected element
    std::string item_choice;      // on the first selected element, when the selection changes
    std::string item_dbl_click;   // on the element double-clicked
    std::string label_change;     // on the selected element, with the edited label as UserInput (F2)
};

class CIconSetCtrl : public CContainerCtrl {
public:
    enum : DWORD {
        style_no_border = 0x200,
        style_row_flow = 0x400,
        style_entry_kind_1 = 0x800,
        style_entry_kind_2 = 0x1000,
        style_column_flow = 0x4000,
    };
    static constexpr const char* window_class = "CIconSetCtrl";
    // The data sensor: its expression is the data expression.
    enum : long { sensor_data = 1 };
    static iSensor_class& sensor_class();

    CIconSetCtrl();
    ~CIconSetCtrl() override;

    // The data expression names a collection of the shown item ("self.<Collection>").
    void Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style,
               const Icon_set_settings& settings);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void RebuildItems();
    // Brings the places in line with the collection: places of elements that went are taken out with
    // their cells, elements that came get places. Nothing before the first rebuild. True when
    // anything changed.
    bool FollowCollection();
    void ArrangeItems();
    void MeasureLabels();
    void SetListMode(long mode);
    // 0, 1 or 2: the list mode clamped.
    int GetListMode() const;
    long GetRawListMode() const noexcept { return m_settings.list_mode; }
    SIZE GetIconSize() const;
    SIZE GetCellSize() const;
    RECT GetItemRect(int column, int row) const;
    bool IsRowFlow() const;
    int GetVisibleRows() const;
    int GetVisibleColumns() const;
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFirstVisible() const noexcept { return m_firstVisible; }
    void SetFirstColumn(int column);
    void SetFirstRow(int row);
    // The cell at the grid place, built when it was not; null where there is no element.
    CIconSetItem* GetCellAt(int column, int row);
    // The cell of the element at the index, built when it was not.
    CIconSetItem* GetCell(int index);
    // The places whose cells are (partly) in view: [first, last).
    void GetPlacesInView(int& first, int& last) const;
    // A label as shown: in list mode with a space on each side.
    std::string LabelTextOf(const qItem* element) const;
    HFONT GetLabelFont() const noexcept { return m_font; }
    COLORREF GetTextColour();
    const std::string& GetDataExpression() const noexcept { return m_dataExpression; }

    CIconSetItem* AddNewElement();
    CIconSetItem* DeleteElement(CIconSetItem* cell);
    // Opens the label editor over the cell's label; nothing without a label-change script.
    void BeginLabelEdit(CIconSetItem* cell);
    // The editor while it is open, else null.
    CIconSetEdit* GetLabelEditor() const;
    // Runs the label-change script on the selected cell's item with the text bound as UserInput.
    void CommitLabelChange(const std::string& text);
    // The cell's item has a new text: its label is measured again, the cells laid out again when the
    // widest label changed, and the control repainted.
    void OnCellTextChanged(CIconSetItem* cell);

    // Overrides of the container.
    void RemoveAllItems() override;
    void OnItemActivated(CContainerItem* item) override;
    COLORREF GetBackgroundColor() const override;
    void OnSelectionChanged(bool delayed, int delay) override;
    vq_string GetItemText(int index) const override;
    void RefreshContent() override { RebuildItems(); }
    void Activate() override;

    // Paints the background and the cells.
    void DrawContent(HDC dc, const RECT& client);
    void UpdateScrollBars();
    // Builds the cells in view; lets go those out of view but the selected one.
    void BuildCellsInView();
    void ReleaseCellsOutOfView();

protected:
    std::unique_ptr<CContainerItem> MakeItem(int index) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    qCollection* BoundCollection() const;
    long ColourOf(const std::string& expression, long fallback) const;
    void Scroll(int code, int position, int limit);
    bool RunOn(qItem* item, const std::string& script);
    void HandleKey(UINT nChar, UINT nRepCnt, UINT nFlags);
    void FullInvalidate();
    // The first visible column or row changed: the cells there are built, the bar and picture follow.
    void ShowFromFirstVisible();
    int LabelWidthOf(const qItem* element);
    int MeasureText(HDC dc, const std::string& text);
    void TakeWidestLabel();
    void PlaceCell(CIconSetItem* cell, int index) const;

    // One element of the collection, in the collection's order, with its label's measured width.
    struct Element {
        qItemPtr item;
        int label_width = 0;
    };

    HFONT m_font = nullptr;
    DWORD m_style = 0;
    Icon_set_settings m_settings;
    std::string m_dataExpression;
    int m_labelWidth = 0;
    int m_lineHeight = 0;
    int m_firstVisible = 0;
    std::vector<Element> m_elements;
    std::unordered_map<std::string, int> m_textWidths; // label texts measured in the label font
    bool m_built = false; // rebuilt at least once: the data sensor then follows the collection
    int m_lastAdded = -1; // the place of the element the collection gained last
    std::unique_ptr<CIconSetEdit> m_labelEditor;
};
