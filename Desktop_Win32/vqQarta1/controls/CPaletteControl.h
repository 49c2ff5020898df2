// The data-bound colour palette of forms and of the grids' palette drop-down: a swatch box with the
// primary and secondary colour, a column of grey tones and the colour manager's palette in groups of
// cells with arrows to page through them. A left click picks the primary colour, a right click the
// secondary one; each pick reaches its destination statement as the bound value UserInput. In
// drop-down mode a pick (or Enter, or Space) ends the drop-down instead.
#pragma once

#include "controls/CColorManager.h"
#include "entity_grids/CFitDlgControl.h"

#include "mfc/afx_wnd.h"

#include <cstddef>
#include <string>

class CPaletteGridItem;

class CPaletteControl : public CWnd, public CFitDlgControl, public Color_manager_client {
public:
    // The top cell of the grey column: no colour at all (assigned like any colour).
    static constexpr COLORREF no_color_value = 0x10000000;
    // Outside the palette: picking it assigns nothing.
    static constexpr COLORREF empty_value = CColorManager::no_color;
    // Selection keys: a grey cell's colour with this bit, or a palette index plus one without it.
    static constexpr UINT key_grey = 0x80000000u;
    enum : unsigned {
        flag_locked = 0x2,
        flag_drop_down = 0x4,
        flag_local_mode = 0x8,
        flag_primary_used = 0x10,
        flag_secondary_used = 0x20,
        flag_left_pressed = 0x100,
        flag_right_pressed = 0x200,
        flag_primary_near = 0x400,
        flag_secondary_near = 0x800,
    };
    enum : int {
        zone_none = 0,
        zone_swatch = 1,
        zone_filler = 2,
        zone_grey = 3,
        zone_colors = 4,
        zone_left_arrow = 5,
        zone_right_arrow = 6,
        zone_outside = 7
    };
    enum : int { result_accepted = 1, result_cancelled = 2 };
    enum : long { sensor_primary = 0, sensor_secondary = 1 };

    explicit CPaletteControl(iSensor_class* sensor_class = nullptr, CColorManager* manager = nullptr);
    ~CPaletteControl() override;
    static iSensor_class& sensor_class();

    void SetColorManager(CColorManager* manager);
    CColorManager* GetColorManager() const { return m_manager; }
    // The manager is going away: no palette from now on.
    void ColorManagerGone() { m_manager = nullptr; }
    void DetachColorManager() override { ColorManagerGone(); }
    HWND GetPaletteHwnd() const override { return m_hWnd; }
    HWND GetControlHwnd() const override { return m_hWnd; }

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // A window a dialog subclassed from its template.
    void InitSubclassed();

    // The data expression and the action code each hold the primary's and the secondary's part,
    // separated by a line end or a semicolon.
    void SetDefinition(const std::string& data_expression, const std::string& action_code);
    // A form's palette: the document whose interpreter runs its statements, then its definition.
    void Setup(CVQSuperDoc* document, const std::string& action_code, const std::string& data_expression);
    // The two parts of a definition text: the lexemes before the first line break or separator, and
    // those after it up to the next one. Separators inside strings do not count.
    static void SplitDefinition(const std::string& text, std::string& first, std::string& second);
    // Whether the text names the identifier USERINPUT, in any letter case, outside strings; false for
    // a text that does not lex.
    static bool NamesUserInput(const std::string& text);
    void StartDropDown(const std::string& data_expression);
    // The grid's palette cell the control drops down for and observes (not owned; null when the
    // palette stands on its own, as on a form).
    void SetPaletteItem(CPaletteGridItem* item) noexcept { m_paletteItem = item; }
    CPaletteGridItem* GetPaletteItem() const noexcept { return m_paletteItem; }
    // Ends a drop-down with the result (sent to the parent as WM_CLOSE); nothing outside one.
    void EndDropDown(int result);

    // At least 1 pixel each: the layout divides by them.
    void SetCellSize(int width, int height);
    void GetCellSize(int& width, int& height) const {
        width = m_cellWidth;
        height = m_cellHeight;
    }
    // The item's "Width" and "Height", at least 10 each; nothing for no item.
    void SetCellSizeFromItem(qItem* item);
    // The window size that shows the whole palette.
    SIZE GetNeededSize();
    void SetSize(int cx, int cy);

    void SetUserPaletteMode(int mode) { m_localPaletteMode = mode == 1 ? 1 : 0; }
    void LockPaletteMode() { m_flags |= flag_locked; }
    void UnlockPaletteMode() { m_flags &= ~unsigned{flag_locked}; }
    bool IsPaletteModeLocked() const { return (m_flags & flag_locked) != 0; }
    void EnableLocalMode() { m_flags |= flag_local_mode; }
    void DisableLocalMode() { m_flags &= ~unsigned{flag_local_mode}; }
    unsigned GetPaletteFlags() const { return m_flags; }

    // Picks: the selection follows the primary; outside drop-down mode the colour is written.
    void SetPrimaryColor(COLORREF color);
    void SetSecondaryColor(COLORREF color);
    COLORREF GetPrimaryValue();
    COLORREF GetSecondaryValue();
    COLORREF GetPrimaryColor() const { return m_primaryColor; }
    COLORREF GetSecondaryColor() const { return m_secondaryColor; }
    bool IsDropDownMode() const { return (m_flags & flag_drop_down) != 0; }
    int GetCloseResult() const { return m_closeResult; }
    bool HasFocus() const;

    // ---- Layout of the palette in force.
    int GetPaletteMode() const;
    int GetFirstVisibleGroup() const;
    void SetFirstVisibleGroup(int group);
    int GetGroupCount();
    int GetGroupColumns();
    int GetGroupRows();
    COLORREF GetColorAt(int index);
    int GetCellIndex(int group, int row, int column);
    // Cell 0 no colour, the last white, the others the manager's grey tones.
    COLORREF GetGreyCellColor(int cell);
    struct Zones {
        RECT swatch, filler, grey, left_arrow, right_arrow, colors;
    };
    Zones GetZones();
    // The zone under a client point; `relative` gets the point from the zone's top-left corner.
    int HitTest(POINT point, POINT* relative = nullptr, RECT* zone = nullptr);
    // The palette index under a point of the colour area (relative to it).
    int ColorIndexAt(POINT relative);
    int GreyCellAt(POINT relative);

    // ---- Selection keys.
    UINT GetSelectionKey() const { return m_selectionKey; }
    void SetSelectionKey(UINT key) { m_selectionKey = key; }
    UINT FindColorKey(COLORREF color);
    // The grey cell (answer true) or palette index (false) of a key.
    bool KeyToCell(UINT key, int& cell);
    COLORREF KeyToColor(UINT key);
    UINT MakeKey(int value, bool as_grey);
    // Moves the selection as a key does (repeat count for Left and Right); answers whether the key
    // was one of the palette's.
    bool OnPaletteKey(UINT vk, int repeat);

    // The colour's name under a client point, and its tool id (0 none).
    virtual std::string GetToolTipText(POINT point, UINT* tool_id);
    virtual bool WantsToolTips() const { return true; }
    // The tip's text, shared by every palette: at most this many characters, a longer name is cut.
    static constexpr std::size_t tip_text_size = 100;
    // The primary and secondary swatches inside the swatch box, in client coordinates.
    static RECT PrimarySwatchRect();
    static RECT SecondarySwatchRect();
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void on_data_server_changed(CFitServer* server, long a, long b) override;
    void OnStateChanged(int old_state) override;
    void OnSensorChanged(long sensor_id);
    // The sensor's value becomes the kept colour, with its nearness to the palette.
    void ReadPrimaryValue();
    void ReadSecondaryValue();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void DrawCell(HDC dc, COLORREF color, RECT rect, bool swatch);

private:
    void OnClick(POINT point, bool primary);
    void OnArrowRelease(POINT point);
    void Accept();
    void MoveSelection(UINT old_key, UINT new_key);
    RECT KeyRect(UINT key);
    void InvalidateSwatch();
    void ReadColorValue(const variant& value, unsigned near_bit, COLORREF& color);
    // Writes the colour through its destination: "destination= colour", or the destination as it
    // stands with the colour bound as UserInput when it names UserInput; without a destination
    // through the sensor's expression.
    void AssignColor(COLORREF color, const std::string& destination, bool destination_takes_input,
                     long sensor_id);
    // The grey cell of a grey colour (no colour, black, white and the tones between).
    int GreyCellOf(COLORREF color);
    void GetUserPaletteLayout(int& rows, int& columns);
    bool UsesNamedPalette() const { return GetPaletteMode() != 0; }

    COLORREF m_primaryColor = 0;
    COLORREF m_secondaryColor = 0x00FFFFFF;
    CColorManager* m_manager = nullptr;
    CPaletteGridItem* m_paletteItem = nullptr;
    int m_firstVisibleUser = 0;
    int m_firstVisibleStandard = 0;
    int m_localPaletteMode = 0;
    int m_cellWidth = 10;
    int m_cellHeight = 10;
    UINT m_selectionKey = 0;
    int m_closeResult = 0;
    unsigned m_flags = 0;
    std::string m_primaryDest;
    std::string m_secondaryDest;
    bool m_secondaryUsesUserInput = false;
    RECT m_pressedArrow{};
};
