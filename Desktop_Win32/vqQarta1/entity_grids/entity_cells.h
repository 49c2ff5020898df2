// The cells of entity grids: each shows a value of its row's kernel item and writes a change back
// through a destination statement that reads the new value from UserInput. List cells choose from a
// collection, check cells toggle, date cells edit a date, palette cells pick a colour and tree cells
// show a node with its expansion mark.
#pragma once

#include "entity_grids/Cell_drop_down.h"

#include "vqgrid/CVQGraphObject.h"
#include "vqgrid/grid_items.h"

#include "vqcore/vq_date.h"
#include "vqkernel/qItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class qItem;
struct CNodeViewInfo;

// The expressions of a bound cell: sensor 0 (value), the destination, sensor 2 (state) and sensor 1
// (icon). A state that evaluates to non-zero makes the cell read-only.
class Entity_cell_binding {
public:
    virtual ~Entity_cell_binding();
    // The destination defaults to the value expression assigned, when that names a member.
    void SetExpressions(const std::string& value, const std::string& destination = {});
    void SetValueExpression(const std::string& value);
    void SetDestExpression(const std::string& destination) { m_dest = destination; }
    void SetStateExpression(const std::string& state) { m_state = state; }
    void SetIconExpression(const std::string& icon) { m_icon = icon; }
    const std::string& GetValueExpression() const noexcept { return m_value; }
    const std::string& GetDestExpression() const noexcept { return m_dest; }
    const std::string& GetStateExpression() const noexcept { return m_state; }
    const std::string& GetLastError() const noexcept { return m_error; }

protected:
    variant ReadValue(qItem* row);
    bool ReadStateLocked(qItem* row);
    // Writes the value through the destination; false (with the error kept) when it fails.
    bool WriteValue(qItem* row, const variant& input);

    std::string m_value;
    std::string m_dest;
    std::string m_state;
    std::string m_icon;
    std::string m_error;
};

class CDateGridItem;
class CPaletteGridItem;

// The drop-down buttons of date and palette cells: a combo-box button at the right edge of the cell,
// pushed while its drop-down runs and inactive when the cell is disabled or its grid is not enabled.

// The drop-down button of a date cell: a click opens the date drop-down under the cell.
class CVQDateComboBoxOb : public CVQGraphObject {
public:
    explicit CVQDateComboBoxOb(CVQGridItem* parent) : CVQGraphObject(parent, 0, 0, 0, 16, 16) {}
    std::unique_ptr<CVQGraphObject> Clone() const override;
    void Draw(CDC* pDC, const RECT& cell) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    // Keeps the button at the right edge of a cell of the given size.
    void FitToCell(const RECT& cell);
    // Runs the date drop-down for the cell; false when the cell is hidden, disabled or no date cell.
    bool DropDown();
    bool IsDroppedDown() const noexcept { return m_bDroppedDown; }
    // Whether the cell lets its drop-down close with the answer (1 accept, 0 cancel).
    bool CanCloseDropDown(int accept);

private:
    bool m_bDroppedDown = false;
};

// The drop-down button of a palette cell.
class CVQPaletteComboBoxOb : public CVQGraphObject {
public:
    explicit CVQPaletteComboBoxOb(CVQGridItem* parent) : CVQGraphObject(parent, 0, 0, 0, 16, 16) {}
    std::unique_ptr<CVQGraphObject> Clone() const override;
    void Draw(CDC* pDC, const RECT& cell) override;
    void FitToCell(const RECT& cell);
    // Runs the palette drop-down for the cell with the data expression's text and the palette's
    // modes; false when the cell is hidden, disabled, refuses to start or has no document.
    bool DropDown(const std::string& text, bool userPalette, bool lock, bool localMode);
    // A click in the button: the position is not needed.
    bool DropDownAt(int, int, int, bool userPalette, bool lock, bool localMode);
    bool IsDroppedDown() const noexcept { return m_bDroppedDown; }
    // The cell's own list of colours marks the button while it is open.
    void SetDroppedDown(bool on) noexcept { m_bDroppedDown = on; }
    bool CanCloseDropDown(int accept);

private:
    bool m_bDroppedDown = false;
};

// The dialogs that drop down under date and palette cells live above the grids; the program installs
// them here. An opener runs its dialog modal and answers true when the user accepted, with the value.
// Without an opener, a date cell opens its text for editing and a palette cell lists its colours.
using Date_drop_down_opener = bool (*)(CDateGridItem& cell, vq_date& date);
using Color_drop_down_opener = bool (*)(CPaletteGridItem& cell, COLORREF& color);
void set_date_drop_down_opener(Date_drop_down_opener opener);
void set_color_drop_down_opener(Color_drop_down_opener opener);
// A list cell's choices drop down in a grid tool when the program installs its opener: it runs the tool
// modal over the entries, with `current` in front, and answers true with the entry chosen. Without it,
// and for entries with colour swatches, the cell lists them in its own drop-down.
class CListGridItem;
using List_drop_down_opener = bool (*)(CListGridItem& cell, const std::vector<Cell_drop_down::Entry>& entries,
                                       int current, int& chosen);
void set_list_drop_down_opener(List_drop_down_opener opener);

// ---- List cells

class CListGridItem : public CVQTextGridItem {
public:
    CListGridItem(CWnd* grid, const RECT& rect, const std::string& text = {});
    ~CListGridItem() override;
    const char* GetClassName() const noexcept override { return "CListGridItem"; }

    void EnableChoice(bool on);
    bool IsChoiceEnabled() const noexcept { return m_bChoice; }
    // The button shows and the drop-down opens only when the choice is enabled and there is something
    // to choose from: a value cell of a plain member edits its text and offers no empty list.
    bool OffersChoice() const { return m_bChoice && HasChoiceSource(); }
    // The icon size in pixels: the low byte of the value.
    void SetIconSize(long size) noexcept { m_nIconSize = static_cast<int>(size & 0xFF); }
    int GetIconSize() const noexcept { return m_nIconSize; }
    // Bit 2 of the second option byte: the list option a column's flag 0x80 gives.
    void SetOption2(bool on) noexcept {
        m_nOptions2 = static_cast<unsigned char>(on ? (m_nOptions2 | 2U) : (m_nOptions2 & ~2U));
    }
    bool GetOption2() const noexcept { return (m_nOptions2 & 2U) != 0; }
    void SetComboSize(long width, long height) noexcept;
    // The size asked for the drop-down; 0 leaves a side to the drop-down.
    SIZE GetComboSize() const noexcept {
        return SIZE{static_cast<LONG>(m_nComboWidth), static_cast<LONG>(m_nComboHeight)};
    }
    bool OpenDropDown();
    void CloseDropDown();
    bool IsDroppedDown() const noexcept { return m_dropDown.IsOpen() || m_bToolOpen; }
    Cell_drop_down& GetDropDown() noexcept { return m_dropDown; }
    // The cell's button: the graphic object a grid tool dropped down under the cell belongs to.
    CVQComboBoxOb& GetDropDownButton() noexcept { return m_button; }

    // A grid tool under the cell asks whether it may close with the answer, then tells how it ended
    // (the OK or Cancel answer, by the mouse or the keyboard) and that it closed.
    virtual bool CanCloseDropDown(bool) { return true; }
    // The element the listed choice at `index` offers; null for a value, the empty choice and any entry
    // that is no element.
    virtual qItem* GetChoiceItem(int index) const {
        (void)index;
        return nullptr;
    }
    virtual void OnDropDownAccepted(bool) {}
    virtual void OnDropDownCancelled(bool) {}
    virtual void OnDropDownClosed() {}

    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    void SetFocus(bool on) override;

protected:
    virtual bool HasChoiceSource() const { return true; }
    // What the drop-down lists, and which entry is current.
    virtual std::vector<Cell_drop_down::Entry> GetChoiceEntries(int& current);
    virtual void OnChoice(int index);
    RECT GetTextRect() const override;
    RECT GetButtonRect() const;

private:
    CVQComboBoxOb m_button;
    Cell_drop_down m_dropDown;
    bool m_bChoice = true;
    unsigned char m_nOptions2 = 0;
    int m_nIconSize = 0;
    bool m_bToolOpen = false;
    long m_nComboWidth = 0;
    long m_nComboHeight = 0;
};

class CFitListGridItem : public CListGridItem, public Entity_cell_binding {
public:
    CFitListGridItem(CWnd* grid, const RECT& rect, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CFitListGridItem"; }

    void SetCollectionExpression(const std::string& text) { m_collection = text; }
    // The item the collection expression runs on (the grid's data server, say); null: the row's item.
    void SetChoiceSource(qItem* item);
    const std::string& GetCollectionExpression() const noexcept { return m_collection; }
    // Offers an empty choice first.
    void SetAllowNone(bool allow, bool copyToSecond = false);
    // Statement run on the row after a choice (the chosen value in UserInput).
    void SetSelectAction(const std::string& text) { m_selectAction = text; }
    void SetRowItem(qItem* item) { SetServerItem(item); }
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    // The choices now (items as item variants, the empty choice as an empty variant).
    virtual std::vector<variant> GetChoices();
    // Writes a choice; false when the index is none of them or the write fails.
    bool Choose(int index);
    qItem* GetChoiceItem(int index) const override;

    void Update() override;
    bool IsDisabled() const override { return m_bStateLocked; }

protected:
    bool HasChoiceSource() const override { return !m_collection.empty(); }
    std::vector<Cell_drop_down::Entry> GetChoiceEntries(int& current) override;
    void OnChoice(int index) override;
    // A typed text chooses the choice that shows it (letter case aside).
    bool CommitText(const std::string& text) override;

    std::string m_collection;
    std::string m_selectAction;
    bool m_bAllowNone = false;
    bool m_bStateLocked = false;
    qItemPtr m_pChoiceSource;
    variant m_current;
    std::vector<variant> m_choices; // as last listed
};

class CEntityListGridItem : public CFitListGridItem {
public:
    // A rectangle hatched in the pattern the cell's value names, 1 to 6 (list cells of display type 8).
    class CPatternObject : public CVQGraphObject {
    public:
        CPatternObject(CVQGridItem* parent, int x, int y, int, int cx, int cy);
        std::unique_ptr<CVQGraphObject> Clone() const override;
        void SetDataValue(const variant& value) override;
        void Draw(CDC* pDC, const RECT& cell) override;
        // 0 shows no pattern; 1 to 6 the hatches.
        void SetPattern(int pattern);
        int GetPattern() const noexcept { return m_nPattern; }
        bool ShowsNone() const noexcept { return m_bNone; }

    private:
        int m_nPattern = 5;
        bool m_bNone = false;
    };

    // A horizontal line in the pen style the cell's value names (list cells of display type 12).
    class CCommonLine : public CVQGraphObject {
    public:
        CCommonLine(CVQGridItem* parent, int x, int y, int, int cx, int cy);
        std::unique_ptr<CVQGraphObject> Clone() const override;
        void SetDataValue(const variant& value) override;
        void Draw(CDC* pDC, const RECT& cell) override;
        unsigned GetLineStyle() const noexcept { return m_nStyle; }
        bool ShowsNone() const noexcept { return m_bNone; }

    private:
        unsigned m_nStyle = 0;
        bool m_bNone = false;
    };

    CEntityListGridItem(void* sensorClass = nullptr, CWnd* grid = nullptr, long id = 0,
                        const RECT& rect = RECT{}, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CEntityListGridItem"; }
    long GetId() const noexcept { return m_nId; }

    // The value expression; the choice path is the member it names ("Calendar" for "self.Calendar").
    void SetDataExpression(const std::string& text);
    const std::string& GetChoicePath() const noexcept { return m_choicePath; }
    void SetIconExpression(const std::string& text) { Entity_cell_binding::SetIconExpression(text); }
    // The cell's expressions are evaluated on the server's item (none without a server).
    void SetEvaluator(CFitServer* server) {
        SetRowItem(server != nullptr ? server->GetServerItem() : nullptr);
    }
    void SetItemMode(long mode) noexcept { m_nItemMode = mode; }
    long GetItemMode() const noexcept { return m_nItemMode; }
    // Reference cells: a second edit of the chosen element's text (kept for the drop-down).
    void SetSecondEditOn(long on) noexcept { m_nSecondEdit = on; }
    long GetSecondEditOn() const noexcept { return m_nSecondEdit; }
    void SetComboContext(long context) noexcept { m_nComboContext = context; }
    void SetComboMainColumn(const std::string& text) { m_mainColumn = text; }
    // The columns the drop-down shows of each choice: names or expressions on it, split at ';' (a
    // leading "key:" is taken as the column's mark and passed over).
    void SetComboColumnsSource(const std::string& text) { m_comboColumns = text; }
    // The settings of a combo grid's list cell.
    enum : long {
        option_allow_none = 0x1, // the list offers "no element" first
        option_choice = 0x2,     // a collection gives the choices
        option_new_data = 0x4,   // the list ends with an entry that makes a new element
        option_type_filter = 0x8 // only elements of the accepted type are offered
    };
    void SetMainColumn(const std::string& text) { m_mainColumn = text; }
    const std::string& GetMainColumn() const noexcept { return m_mainColumn; }
    void SetColumnsSource(const std::string& text) { m_comboColumns = text; }
    const std::string& GetColumnsSource() const noexcept { return m_comboColumns; }
    void SetContext(long context) noexcept { m_nComboContext = context; }
    long GetContext() const noexcept { return m_nComboContext; }
    // The element focused when the list opens and the cell's value is none of the choices.
    void SetFocusItemExpression(const std::string& text) { m_focusItem = text; }
    void SetComboFocusItem(const std::string& text) { m_focusItem = text; }
    // The code that makes a new element (self: the row's item); the element it answers is chosen.
    void SetNewDataAction(const std::string& text) { m_newDataAction = text; }
    const std::string& GetNewDataAction() const noexcept { return m_newDataAction; }
    // The name of the type whose elements are offered; empty offers every element.
    void SetTypeAccepted(const std::string& text) { m_typeAccepted = text; }
    const std::string& GetTypeAccepted() const noexcept { return m_typeAccepted; }
    using CFitListGridItem::SetAllowNone;
    // Sets (on, with a non-zero value) or clears the allow-none option bit.
    void SetAllowNone(long value, bool on);
    bool IsNoneAllowed() const noexcept { return m_bAllowNone; }
    const std::string& GetIconExpression() const noexcept { return m_icon; }
    // The icon expression the cell was made with.
    const std::string& GetDefaultIconExpression() const noexcept { return m_defaultIcon; }
    // Recomputes the option bits from the kept texts.
    void UpdateOptions();
    long GetOptions() const noexcept { return m_nOptions; }
    // The choices, without the elements of other types when a type is accepted.
    std::vector<variant> GetChoices() override;
    // 1 to 20: how the value is drawn: 12 a line, 8 a pattern; the text types keep no object.
    void SetDisplayType(int type);
    int GetDisplayType() const noexcept { return m_nDisplayType; }
    CVQGraphObject* GetValueObject() const noexcept { return m_valueObject.get(); }
    // A cell of an extra header or footer row: it shows the value of its expression, edits the
    // expression itself, and hands an edited one to its entity factory. It offers no choices.
    void SetSpecialCell(bool on);
    bool IsSpecialCell() const noexcept { return m_bSpecial; }
    // What an incremental search opened on the cell compares: the value the cell shows.
    const std::string& GetSearchExpression() const noexcept { return GetValueExpression(); }
    void Update() override;
    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnLButtonDblClk(unsigned flags, POINT point) override;

protected:
    bool HasChoiceSource() const override { return !m_collection.empty() || !m_newDataAction.empty(); }
    bool CommitText(const std::string& text) override;
    std::vector<Cell_drop_down::Entry> GetChoiceEntries(int& current) override;
    void OnChoice(int index) override;

private:
    // Runs the new-data code and chooses the element it answers; false when it made none.
    bool ChooseNewElement();

    bool m_bSpecial = false;
    std::string m_focusItem;
    std::string m_newDataAction;
    std::string m_typeAccepted;
    std::string m_defaultIcon;
    long m_nOptions = 0;
    std::string m_comboColumns;
    long m_nId;
    std::string m_choicePath;
    std::string m_mainColumn;
    long m_nItemMode = 0;
    long m_nSecondEdit = 0;
    long m_nComboContext = 0;
    int m_nDisplayType = 0;
    std::unique_ptr<CVQGraphObject> m_valueObject;
};

// ---- Check cells

// A data-bound check box: the row item's value as checked or not, written back by a click or Space.
class CEntityCheckGridItem : public CVQColorGridItem, public Entity_cell_binding {
public:
    explicit CEntityCheckGridItem(void* sensorClass = nullptr);
    const char* GetClassName() const noexcept override { return "CEntityCheckGridItem"; }
    void SetRowItem(qItem* item) { SetServerItem(item); }
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    bool IsChecked() const noexcept { return m_bChecked; }
    // Writes the other state; false when the cell is locked or the write fails.
    bool Toggle();
    void SetTextColor(long color) noexcept { m_textColor = static_cast<COLORREF>(color); }
    COLORREF GetTextColor() const noexcept { return m_textColor; }

    void Update() override;
    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    std::string GetItemText() const override { return m_bChecked ? "1" : "0"; }
    // "1", "0", "true", "false", "yes", "no" (any letter case); other texts are refused.
    bool SetItemText(const std::string& text) override;
    bool IsDisabled() const override { return m_bStateLocked; }
    RECT GetBoxRect() const;

private:
    bool Write(bool checked);
    bool m_bChecked = false;
    bool m_bStateLocked = false;
    COLORREF m_textColor = 0;
};

// ---- Date cells: the date as "dd/mm/yyyy"; typed dates may also be "yyyy-mm-dd".

class CDateGridItem : public CVQTextGridItem {
public:
    CDateGridItem(CWnd* grid, const RECT& rect, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CDateGridItem"; }
    void SetDate(const vq_date& date);
    // The date the text shows; null when it shows none.
    vq_date GetDate() const;
    // The button opens the date for editing; accepting commits it.
    virtual bool CanCloseDropDown(bool) { return true; }
    virtual void OnDropDownAccept();
    virtual void OnDropDownCancel() {}
    bool DropDown();
    CVQDateComboBoxOb& GetDropDownButton() noexcept { return m_button; }

    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;

    static std::string FormatDate(const vq_date& date);
    // False for a text that is no date of the calendar.
    static bool ParseDate(const std::string& text, vq_date& out);

protected:
    RECT GetTextRect() const override;
    RECT GetButtonRect() const;

private:
    CVQDateComboBoxOb m_button;
};

class CEntityDateGridItem : public CDateGridItem, public Entity_cell_binding {
public:
    CEntityDateGridItem(void* sensorClass = nullptr, CWnd* grid = nullptr, const RECT& rect = RECT{},
                        const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CEntityDateGridItem"; }
    void SetRowItem(qItem* item) { SetServerItem(item); }
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    void SetDateOption2(bool on) noexcept { m_bOption2 = on; }
    void Update() override;
    bool IsDisabled() const override { return m_bStateLocked; }

protected:
    bool CommitText(const std::string& text) override;

private:
    bool m_bOption2 = false;
    bool m_bStateLocked = false;
};

// ---- Palette cells

class CPaletteGridItem : public CVQColorGridItem {
public:
    CPaletteGridItem(CWnd* grid, const RECT& rect, COLORREF color = 0);
    const char* GetClassName() const noexcept override { return "CPaletteGridItem"; }
    COLORREF GetColorValue() const noexcept { return m_value; }
    void SetColorValue(COLORREF color) noexcept { m_value = color; }
    // The colours the drop-down offers, with their names.
    static const std::vector<std::pair<COLORREF, const char*>>& StandardColors();

    virtual int BeginDropDown();
    // The document whose colours the drop-down offers; the plain cell has none.
    virtual CDocument* GetDocument() const { return nullptr; }
    // The palette's modes the cell opens its drop-down with.
    virtual bool IsUserPaletteMode() const { return false; }
    virtual bool IsPaletteLocked() const { return false; }
    virtual bool IsLocalMode() const { return false; }
    // The modes of the drop-down running now (the dialog reads them).
    struct Drop_down_modes {
        bool userPalette = false;
        bool lock = false;
        bool localMode = false;
        std::string text; // the data expression the palette starts with
    };
    void SetDropDownModes(const Drop_down_modes& modes) noexcept { m_modes = modes; }
    const Drop_down_modes& GetDropDownModes() const noexcept { return m_modes; }
    virtual bool CanCloseDropDown(bool) { return true; }
    virtual void OnDropDownAccept();
    virtual void OnDropDownCancel() {}
    virtual void SetPendingColor(COLORREF color) { m_pending = color; }
    COLORREF GetPendingColor() const noexcept { return m_pending; }
    bool DropDown();
    bool IsDroppedDown() const noexcept { return m_dropDown.IsOpen(); }
    Cell_drop_down& GetDropDown() noexcept { return m_dropDown; }
    CVQPaletteComboBoxOb& GetDropDownButton() noexcept { return m_button; }

    void Draw(CDC* pDC) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    void SetFocus(bool on) override;
    std::string GetItemText() const override;
    // "#RRGGBB"; other texts are refused.
    bool SetItemText(const std::string& text) override;

protected:
    // Where an accepted colour goes; the plain cell keeps it.
    virtual bool CommitColor(COLORREF color);
    RECT GetButtonRect() const;

private:
    CVQPaletteComboBoxOb m_button;
    Cell_drop_down m_dropDown;
    COLORREF m_value;
    COLORREF m_pending = 0;
    COLORREF m_atStart = 0;
    Drop_down_modes m_modes;
};

class CEntityPaletteGridItem : public CPaletteGridItem, public Entity_cell_binding {
public:
    CEntityPaletteGridItem(void* sensorClass = nullptr, CWnd* grid = nullptr, long id = 0,
                           const RECT& rect = RECT{}, COLORREF color = 0);
    const char* GetClassName() const noexcept override { return "CEntityPaletteGridItem"; }
    void SetRowItem(qItem* item) { SetServerItem(item); }
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    void SetLockPaletteMode(bool on) noexcept { m_bLockPalette = on; }
    void SetUserPaletteMode(bool on) noexcept { m_bUserPalette = on; }
    bool IsPaletteLocked() const override { return m_bLockPalette; }
    bool IsUserPaletteMode() const override { return m_bUserPalette; }
    void EnableLocalMode() noexcept { m_bLocalMode = true; }
    bool IsLocalMode() const override { return m_bLocalMode; }
    CDocument* GetDocument() const override { return GetColorSource(); }
    // The document the cell takes its colours from; without one, its factory's document.
    void SetColorSource(CDocument* source) noexcept { m_pColorSource = source; }
    CDocument* GetColorSource() const noexcept;
    void Update() override;
    bool IsDisabled() const override { return m_bStateLocked; }

protected:
    bool CommitColor(COLORREF color) override;

private:
    bool m_bLockPalette = false;
    bool m_bUserPalette = false;
    bool m_bLocalMode = false;
    bool m_bStateLocked = false;
    CDocument* m_pColorSource = nullptr;
};

// ---- Tree cells

class CVQTreeGridItem : public CVQTextGridItem {
public:
    // One more icon a tree cell draws beside its main icon, at an offset from it.
    struct SIconDescr {
        unsigned iconId = 0;
        int sizeCode = 0;
        int xOffset = 0;
        int yOffset = 0;
        unsigned char drawFlag = 0;
    };
    using Icon_list = std::vector<SIconDescr>;

    // The icons, expansion mark and branch lines of a tree cell; a click on the mark expands or
    // collapses the cell.
    class CVQTreeIconOb : public CVQGraphObject {
    public:
        // Bits of the tree word.
        enum : std::uint32_t { lines_mask = 0xFF, state_shift = 8, size_shift = 16, center_bit = 0x1000000 };
        explicit CVQTreeIconOb(CVQGridItem* parent, const RECT& rect = RECT{0, 0, 16, 16});
        std::unique_ptr<CVQGraphObject> Clone() const override;
        int GetObjectType() const override { return 3; }
        bool OnLButtonDown(unsigned flags, POINT point) override;

        void SetIcon(unsigned icon) noexcept { m_nIcon = icon; }
        unsigned GetIcon() const noexcept { return m_nIcon; }
        void SetStateIcon(int icon) noexcept { m_nStateIcon = icon; }
        int GetStateIcon() const noexcept { return m_nStateIcon; }
        void SetExpandMark(int state) noexcept {
            m_nBits = (m_nBits & ~(0xFFU << state_shift)) |
                      ((static_cast<std::uint32_t>(state) & 0xFF) << state_shift);
        }
        int GetExpandMark() const noexcept { return static_cast<int>((m_nBits >> state_shift) & 0xFF); }
        void SetLevel(int level) noexcept { m_nLevel = level; }
        int GetLevel() const noexcept { return m_nLevel; }
        // The lines that join the node to its neighbours (1 up, 2 right, 4 down, 8 left); answers the
        // old tree word.
        std::uint32_t SetBranchLines(unsigned lines) noexcept {
            const std::uint32_t old = m_nBits;
            m_nBits = (m_nBits & ~lines_mask) | (lines & lines_mask);
            return old;
        }
        unsigned GetBranchLines() const noexcept { return m_nBits & lines_mask; }
        // The lines of the ancestors that pass this node on their way down: bit k for level k.
        void SetPassingLines(std::uint64_t lines) noexcept { m_nPassing = lines; }
        std::uint64_t GetPassingLines() const noexcept { return m_nPassing; }
        // The icon size code: 0 the standard 16 pixels, any other the side in pixels.
        void SetIconSize(int size) noexcept {
            m_nBits = (m_nBits & ~(0xFFU << size_shift)) |
                      ((static_cast<std::uint32_t>(size) & 0xFF) << size_shift);
        }
        int GetIconSize() const noexcept { return static_cast<int>((m_nBits >> size_shift) & 0xFF); }
        void SetCenterIcon(bool on) noexcept {
            m_nBits = on ? (m_nBits | center_bit) : (m_nBits & ~center_bit);
        }
        bool IsCenterIcon() const noexcept { return (m_nBits & center_bit) != 0; }
        std::uint32_t GetTreeBits() const noexcept { return m_nBits; }
        // The further icons; a clone shares them.
        void SetIconList(std::shared_ptr<Icon_list> list) noexcept { m_iconList = std::move(list); }
        const std::shared_ptr<Icon_list>& GetIconList() const noexcept { return m_iconList; }
        void SetDrawFlag(unsigned char flag) noexcept { m_nDrawFlag = flag; }
        unsigned char GetDrawFlag() const noexcept { return m_nDrawFlag; }
        // No main icon, no state icon, the list emptied.
        void ClearAllIcons();
        // The size in pixels of an entry's size code, or of the object's own without an entry.
        SIZE GetIconPixelSize(const SIconDescr* entry = nullptr) const noexcept;
        static SIZE IconDimension(int sizeCode) noexcept;

        void Draw(CDC* pDC, const RECT& cell) override;
        // The rectangle of the mark for a cell at `cell`.
        RECT GetMarkRect(const RECT& cell) const;
        int GetIndent() const noexcept { return (m_nLevel + 1) * static_cast<int>(GetIconPixelSize().cx); }
        // The lines to the node's neighbours and its ancestors' passing lines, in the halftone brush.
        void DrawBranchLines(HDC hdc, const RECT& cell) const;
        // The height of the lines that run sideways, from the cell's top: the middle of the cell with a
        // centred icon, else the middle of the first text line.
        int GetBranchMid(const RECT& cell, HDC hdc) const;

    private:
        unsigned m_nIcon = 0;
        int m_nStateIcon = 0;
        std::uint32_t m_nBits =
            0; // lines, expansion state (0 none, 2 collapsed, 4 expanded), size code, centre
        std::shared_ptr<Icon_list> m_iconList;
        unsigned char m_nDrawFlag = 0;
        int m_nLevel = 0;
        std::uint64_t m_nPassing = 0;

        // The main icon, the list's icons, or the state icon over the main icon's corner.
        void DrawIcons(HDC hdc, const RECT& cell) const;
        // The node's own slot: one icon size wide at its level.
        RECT GetSlotRect(const RECT& cell) const;
    };

    enum : int { state_leaf = 0, state_collapsed = 2, state_expanded = 4 };
    CVQTreeGridItem(CWnd* grid, const RECT& rect, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CVQTreeGridItem"; }
    void SetTreeOption(int bit, bool on) noexcept;
    int GetTreeOptions() const noexcept { return m_nOptions; }
    void SetTreeStyle(long style) noexcept { m_nStyle = style; }
    void SetLevel(int level) noexcept { m_icon.SetLevel(level); }
    int GetExpandState() const noexcept { return m_icon.GetExpandMark(); }
    CVQTreeIconOb& GetIconObject() noexcept { return m_icon; }

    void Draw(CDC* pDC) override;
    bool OnLButtonDown(unsigned flags, POINT point) override;
    bool OnKeyDown(unsigned key, unsigned flags) override;

protected:
    // The user asked for the other state (a click on the mark, + or -).
    virtual bool ToggleExpansion();
    virtual void SetShownState(int state) { m_icon.SetExpandMark(state); }
    RECT GetTextRect() const override;

private:
    CVQTreeIconOb m_icon;
    int m_nOptions = 0;
    long m_nStyle = 3;
};

class CFitTreeGridItem : public CVQTreeGridItem, public Entity_cell_binding {
public:
    CFitTreeGridItem(CWnd* grid = nullptr, const RECT& rect = RECT{}, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CFitTreeGridItem"; }
    // Changes the state only while the mark is set (the icon object sets it just before).
    void SetExpandState(int state);
    void SetMark(int mark) noexcept { m_nMark = mark; }
    bool WasExpandedByUser() const noexcept { return m_bUserExpanded; }
    void ClearUserExpansion() noexcept { m_bUserExpanded = false; }
    // Opens a closed node as a click on its mark does; true when the node is open afterwards.
    bool Expand();
    // The grid lays out the rows under the cell again.
    virtual void RefreshSubtree();
    // Shows the node as its tree port sees it: level, branch lines and expansion.
    void ApplyExpansionBits(const CNodeViewInfo& info);
    void SetRowItem(qItem* item) { SetServerItem(item); }
    qItem* GetRowItem() const noexcept { return GetServerItem(); }
    void Update() override;
    bool IsDisabled() const override { return m_bStateLocked; }

protected:
    bool ToggleExpansion() override;
    bool CommitText(const std::string& text) override;

private:
    int m_nMark = 0;
    bool m_bUserExpanded = false;
    bool m_bStateLocked = false;
};

class CEntityTreeGridItem : public CFitTreeGridItem {
public:
    CEntityTreeGridItem(void* sensorClass = nullptr, CWnd* grid = nullptr, long id = 0,
                        const RECT& rect = RECT{}, const std::string& text = {});
    const char* GetClassName() const noexcept override { return "CEntityTreeGridItem"; }
    void SetDataExpression(const std::string& text) { SetValueExpression(text); }
    void SetAllowNone(bool on) noexcept { m_bAllowNone = on; }
    void SetCenterObject(bool on) noexcept {
        m_bCenter = on;
        GetIconObject().SetCenterIcon(on);
    }
    void SetItemMode(long mode) noexcept { m_nItemMode = mode; }
    void SetTextColor(long color) noexcept { SetFontColor(static_cast<COLORREF>(color)); }
    void SetIconSize(long size) noexcept { GetIconObject().SetIconSize(static_cast<int>(size)); }
    void SetLeftMargin(long margin) noexcept { m_nLeftMargin = margin; }
    long GetLeftMargin() const noexcept { return m_nLeftMargin; }
    bool GetCenterObject() const noexcept { return m_bCenter; }
    long GetItemMode() const noexcept { return m_nItemMode; }
    bool IsNoneAllowed() const noexcept { return m_bAllowNone; }
    // Shows the row's item itself: its display text.
    void ShowRowItem(qItem* item);

private:
    bool m_bAllowNone = false;
    bool m_bCenter = false;
    long m_nItemMode = 0;
    long m_nLeftMargin = 0;
};
