// The icon set: the elements of a collection of the shown item, or that one item alone, as a grid of
// cells, each an icon with its item's text beside it (list mode 0: small icons, flowing down and then
// into the next column) or under it (1 and 2: 32 or 48 pixel icons, flowing across and then into the
// next row). It paints a background colour and a picture of the document's under the cells. The
// keyboard moves the selection, a double click and a new selection run the control's scripts, and F3
// and Delete run its new-element and delete-element scripts.
// The control keeps a place for every element but builds cells only for those in view and the selected
// one, so a collection of many thousands costs little; it follows the collection as elements come and
// go through its data sensor. Labels are measured only where the layout needs them: the cells in view,
// and the few whose estimated width may make them the widest.
#pragma once

#include "forms/CContainerCtrl.h"

#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CIconSetCtrl;
class CIconSetEdit;
class qCollection;
class qItem;

// What the control's presentation gives it. The first seven are expressions the control watches.
struct Icon_set_settings {
    std::string list_mode;         // 0 list, 1 and 2 icon views (clamped); 0 without one
    std::string background;        // colour, with an alpha in bits 24-30; white without one
    std::string text_colour;       // colour of labels not selected; black without one
    std::string background_bitmap; // id of a bitmap of the document, painted under the cells
    std::string bitmap_x;          // offset of the bitmap from the top-left corner
    std::string bitmap_y;
    std::string bitmap_stretch_mode; // how the bitmap fits the client area (see figura/packed_picture.h)
    std::string on_key_down;         // runs with _nKey, _nKeyModifier, _nKeyRepeat; non-zero takes the key
    std::string new_element;         // F3
    std::string delete_element;      // Delete, on the selected element
    std::string item_choice;         // on the first selected element, when the selection changes
    std::string item_dbl_click;      // on the element double-clicked
    std::string label_change;        // on the selected element, with the edited label as UserInput (F2)
    std::string item_text;           // kept for callers; cells show their item's display text
    std::string item_icon;           // kept for callers; cells show their item's icon pattern
};

class CIconSetCtrl : public CContainerCtrl {
public:
    // A cell follows its item's text and icon: when the text changes, the control measures the label
    // again; when the icon changes, the cell is drawn again.
    class CIconSetItem : public CContainerItem {
    public:
        CIconSetItem(CIconSetCtrl* owner, qItem* item);
        ~CIconSetItem() override;
        CIconSetCtrl* GetIconSet() const noexcept { return m_iconSet; }
        CIconSetCtrl* GetOwner() const noexcept { return m_iconSet; }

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
        // Beside the icon in list mode, under it in the icon views. The icon views centre the label's
        // lines in the room under the icon, measured in `measure` (a picture of the label font) or, without
        // one, in a memory picture: no window is asked for its visible part to measure a text.
        RECT GetLabelRect() const;
        RECT GetLabelRect(HDC measure, const std::string& text) const;
        // The image id the item's icon pattern names; 0 for none.
        long GetIconId() const noexcept { return m_iconId; }
        // Whether the item's type gives an icon pattern; without one the cell shows no icon.
        bool HasIconPattern() const noexcept { return m_hasIconPattern; }
        // Reads the icon pattern again.
        void ResetIcon();

    private:
        class Item_watch;

        CIconSetCtrl* m_iconSet;
        std::unique_ptr<Item_watch> m_watch;
        long m_iconId = 0;
        bool m_hasIconPattern = false;
        int m_column = 0;
        int m_row = 0;
    };

    enum : DWORD {
        style_no_border = 0x200,
        style_row_flow = 0x400,
        style_entry_kind_1 = 0x800,
        style_entry_kind_2 = 0x1000,
        style_column_flow = 0x4000,
    };
    static constexpr const char* window_class = "CIconSetCtrl";
    // The data sensor's expression is the data expression; the others' come from the settings.
    enum : long {
        sensor_data = 1,
        sensor_list_mode = 2,
        sensor_background = 10,
        sensor_text_colour = 11,
        sensor_bitmap = 20,
        sensor_bitmap_x = 21,
        sensor_bitmap_y = 22,
        sensor_bitmap_stretch_mode = 23,
    };
    static iSensor_class& sensor_class();

    // A class derived with sensors of its own gives their class; null gives "CIconSetCtrl".
    explicit CIconSetCtrl(iSensor_class* sensorClass = nullptr);
    ~CIconSetCtrl() override;

    // The data expression gives a collection (one cell per element) or a single item (one cell as wide
    // as the control).
    void Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style,
               const Icon_set_settings& settings);
    // The same with the settings a form's presentation text gave the document's script variables
    // ("_ppListMode", "_ppBkgColorExpression", ...).
    virtual void Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style);
    static Icon_set_settings ReadPresentationSettings(CVQSuperDoc* document);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void RebuildItems();
    // Brings the places in line with the collection: places of elements that went are taken out with
    // their cells, elements that came get places. Only the places in view that show another element
    // are painted again (nothing but the bar for a change out of view); all of them when the cells'
    // size or the first line in view changed. Nothing before the first rebuild. True when anything
    // changed.
    bool FollowCollection();
    // The data changed: a single item, or data that is no longer the same kind, is rebuilt; a collection
    // is followed.
    void OnDataChanged();
    // The kernel reports the data's changes at idle time from now on.
    void DeferDataNotifications();
    void ArrangeItems();
    // Finds the widest label: the labels known, and those whose estimated width may be wider.
    void MeasureLabels();
    // The list mode expression's value changed: the view starts again at the first cell.
    void OnListModeChanged();
    // 0, 1 or 2: the list mode clamped.
    int GetListMode() const;
    long GetRawListMode() const noexcept { return m_listMode; }
    bool IsIconView() const noexcept { return m_listMode > 0; }
    bool IsSingleItem() const noexcept { return m_singleItem; }
    int GetLabelWidth() const noexcept { return m_labelWidth; }
    // How many labels were measured with the font since the control was made.
    long GetMeasuredLabelCount() const noexcept { return m_measuredLabels; }
    // How many elements' texts were read to estimate or measure their labels since then.
    long GetReadLabelCount() const noexcept { return m_readLabels; }
    const std::string& GetItemTextExpr() const noexcept { return m_settings.item_text; }
    const std::string& GetItemIconExpr() const noexcept { return m_settings.item_icon; }
    SIZE GetIconSize() const;
    SIZE GetCellSize() const;
    RECT GetItemRect(int column, int row) const;
    bool IsRowFlow() const;
    int GetVisibleRows() const;
    int GetVisibleColumns() const;
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFirstVisible() const noexcept { return m_firstVisible; }
    // The last row (column) fully in view; the first visible one when not even one fits.
    int GetLastVisibleRow() const;
    int GetLastVisibleColumn() const;
    void SetFirstColumn(int column);
    void SetFirstRow(int row);
    // One page back or forward on the flow's axis (PageUp, PageDown).
    void PageBack();
    void PageForward();
    // The cell at the grid place, built when it was not; null where there is no element.
    CIconSetItem* GetCellAt(int column, int row);
    // The cell of the element at the index, built when it was not.
    CIconSetItem* GetCell(int index);
    // The places whose cells are (partly) in view: [first, last).
    void GetPlacesInView(int& first, int& last) const;
    // A label as shown: in list mode with a space on each side.
    std::string LabelTextOf(const qItem* element) const;
    HFONT GetLabelFont() const noexcept { return m_font.get(); }
    COLORREF GetTextColour();
    // The collection the data gives now, or null (a single item, or no data).
    qCollection* GetCollection() const;
    const std::string& GetDataExpression() const noexcept { return m_dataExpression; }

    CIconSetItem* AddNewElement();
    CIconSetItem* DeleteElement(CIconSetItem* cell);
    // Opens the label editor over the cell's label; nothing without a label-change script.
    void BeginLabelEdit(CIconSetItem* cell);
    // The editor while it is open, else null.
    CIconSetEdit* GetLabelEditor() const;
    // Runs the label-change script on the selected cell's item with the text bound as UserInput.
    void CommitLabelChange(const std::string& text);
    // Runs the item-choice script on the selected cell's item.
    void RunItemChoice();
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
    // A page shown for the first time activates its controls next, and activation reads the
    // elements: the set is not read and measured twice.
    bool OnPageFirstShow(int reserved) override;
    void Activate() override;

    // Paints the background colour, the background bitmap and the cells.
    void DrawContent(HDC dc, const RECT& client);
    // The same, drawing only the cells that meet `area` and filling only it.
    void DrawContent(HDC dc, const RECT& client, const RECT& area);
    // The whole client area is painted again, erased first.
    void FullInvalidate();
    virtual void UpdateScrollBars();
    // Builds the cells in view; lets go those out of view but the selected one.
    void BuildCellsInView();
    void ReleaseCellsOutOfView();

protected:
    std::unique_ptr<CContainerItem> MakeItem(int index) override;
    DWORD GetIconSetStyle() const noexcept { return m_style; }
    void SetIconSetStyle(DWORD style) noexcept { m_style = style; }
    void SetListMode(long mode) noexcept { m_listMode = mode; }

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
    // The collection of the shown item when the data expression names one ("self.<Collection>").
    qCollection* OwnCollection() const;
    // The elements the data gives now, in order: `reserve` has their count once it is known, then
    // `add` each one; `single` when the data gave one item rather than a collection.
    template <class Reserve, class Add> bool VisitData(Reserve&& reserve, Add&& add, bool& single) const;
    // The same into the elements' list (their labels not read yet).
    bool ReadElements(bool& single);
    long SensorLong(long id, long fallback) const;
    void DrawBackgroundBitmap(HDC dc, const RECT& client);
    void Scroll(int code, int position, int limit);
    bool RunOn(qItem* item, const std::string& script);
    void HandleKey(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The first visible column or row changed: the cells there are built, the bar and picture follow.
    void ShowFromFirstVisible();
    // The elements of the data, in the data's order, each with its label's width: measured, or while
    // it is not (-1) estimated from the widths of its characters. A set of many thousands takes 12
    // bytes an element: a measured width needs no estimate, so one word holds either.
    class Element_list {
    public:
        std::size_t size() const noexcept { return m_items.size(); }
        bool empty() const noexcept { return m_items.empty(); }
        void clear() noexcept {
            m_items.clear();
            m_widths.clear();
        }
        void reserve(std::size_t count) {
            m_items.reserve(count);
            m_widths.reserve(count);
        }
        void push_back(qItem* item) {
            m_items.emplace_back(item);
            m_widths.push_back(unmeasured(0));
        }
        // `count` elements taken out from `at` on; the items of `items` put in at `at`, not measured.
        void erase(std::size_t at, std::size_t count);
        void insert(std::size_t at, const qItem* const* items, std::size_t count);
        qItem* item(std::size_t i) const noexcept { return m_items[i].get(); }
        const qItemPtr& item_ptr(std::size_t i) const noexcept { return m_items[i]; }
        // The label's width as measured; -1 while it is not.
        int label_width(std::size_t i) const noexcept { return m_widths[i] >= 0 ? m_widths[i] : -1; }
        // The estimate of a label not measured (0 for one measured).
        int estimate(std::size_t i) const noexcept { return m_widths[i] < 0 ? -(m_widths[i] + 1) : 0; }
        void set_measured(std::size_t i, int width) noexcept { m_widths[i] = std::max(width, 0); }
        void set_unmeasured(std::size_t i, int estimate = 0) noexcept { m_widths[i] = unmeasured(estimate); }
        // The one word of the width, as kept labels copy it.
        int width_word(std::size_t i) const noexcept { return m_widths[i]; }
        void set_width_word(std::size_t i, int word) noexcept { m_widths[i] = word; }

    private:
        static int unmeasured(int estimate) noexcept { return -std::max(estimate, 0) - 1; }
        std::vector<qItemPtr> m_items;
        std::vector<int> m_widths; // the width measured, or -1 - the estimate
    };
    class Label_meter;

    // The element's label as shown, read for its width.
    std::string ReadLabel(std::size_t element);
    // The labels of a large set in list mode are kept after its rebuild while the kernel changes
    // nothing: a rebuild over the same elements in the same list mode, by this control or another (a
    // page built again), takes their widths instead of reading every label.
    struct Kept_labels;
    // This thread's; null once the thread is ending.
    static Kept_labels* KeptLabels() noexcept;
    bool TakeKeptLabels();
    void KeepLabels(std::pair<std::uint64_t, std::uint64_t> stamp) const;
    // The elements are let go: labels kept in them that still hold are copied for the next set.
    void LetGoKeptLabels() const;
    // Measures the element's label when it was not; false in the icon views, where labels do not size
    // the cells. A label wider than the widest widens every cell.
    bool MeasureLabel(std::size_t element);
    void Measure(Label_meter& meter, std::size_t element);
    // The widest of the labels measured, then of those whose estimate may be wider still.
    void FindWidestLabel(Label_meter& meter);
    // The cells' width changed after they were placed: places and scroll bar follow.
    void TakeLayoutChange();
    void PlaceCell(CIconSetItem* cell, int index) const;
    // Places the built cells from the place on; the first line in view stays within the lines.
    void PlaceCellsFrom(int from);
    // Marks for painting the places [from, to) that are in view, those past the last element too.
    void InvalidatePlaces(int from, int to);

    win32::Font m_font;
    DWORD m_style = 0;
    Icon_set_settings m_settings;
    std::string m_dataExpression;
    long m_listMode = 0;
    bool m_singleItem = false;
    int m_labelWidth = 0;
    // How far a measured label came out wider than its estimate, at most (negative: narrower).
    int m_estimateSlack = 0;
    int m_slackSamples = 0;
    bool m_layoutStale = false;
    long m_measuredLabels = 0;
    long m_readLabels = 0;
    int m_charWidths[128];                                 // -1 until measured
    std::unordered_map<std::string, int> m_wideCharWidths; // characters beyond ASCII
    int m_lineHeight = 0;
    int m_firstVisible = 0;
    int m_barPosition = 0; // the first visible line the scroll bar shows
    Element_list m_elements;
    std::unordered_map<std::string, int> m_textWidths; // label texts measured in the label font
    bool m_built = false; // rebuilt at least once: the data sensor then follows the collection
    int m_lastAdded = -1; // the place of the element the collection gained last
    std::unique_ptr<CIconSetEdit> m_labelEditor;
};
