// The document's colours for the palette controls: the named palette read from a collection of colour
// items through script expressions, and a generated grid of hue, saturation and value steps sorted in
// one of three orders. The palette controls register with it and are repainted when anything changes.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_value.h"
#include "win32/win32_types.h"

#include <string>
#include <vector>

class CEntityDocItem;
class CVQSuperDoc;

// What the manager needs of a palette control: its window, to repaint it, and a way to tell it that
// the manager is going away.
class Color_manager_client {
public:
    virtual ~Color_manager_client() = default;
    virtual void DetachColorManager() = 0;
    virtual HWND GetPaletteHwnd() const = 0;
};

class CColorManager : public CFitServer {
public:
    struct SColorInfo {
        short hue = 0;
        short saturation = 0;
        short value = 0;
        std::string name;
    };

    enum : int { axis_hue = 0, axis_saturation = 1, axis_value = 2 };
    static constexpr COLORREF no_color = 0x20000000;

    CColorManager();
    ~CColorManager() override;

    static iSensor_class& sensor_class();

    // Links to the application's server (the application object's when none is given), keeps the
    // document and reads the settings.
    void Attach(CVQSuperDoc* document, CFitServer* application_server = nullptr);
    void Initialize();
    CVQSuperDoc* GetDocument() const { return m_document; }

    int GetColorCount(bool named);
    void EnsureColors(bool named);
    int GetPrimaryStepCount();
    int GetLargerStepCount();
    int GetSmallerStepCount();
    std::string GetColorName(int index, bool named) const;
    COLORREF GetColorRGB(int index, bool named);
    bool GetColorHSV(int index, bool named, int& hue, int& saturation, int& value) const;
    // The entry nearest in hue, value and saturation (the first of equals), -1 for an empty list;
    // rgb_distance gets the smallest RGB distance over all entries.
    int FindNearestColor(int hue, int value, int saturation, bool named, double* rgb_distance) const;
    static COLORREF GetGreyShade(int position, int count);

    // ---- What the palette control asks, by palette mode (0 the generated grid, else the named
    // palette).
    int GetUserPaletteMode() const { return m_paletteMode; }
    // The grid's groups (one per step of the sort axis), each of columns (the larger of the other two
    // axes) by rows (the smaller).
    int GetGroupCount() { return GetPrimaryStepCount(); }
    int GetGroupColumns() { return GetLargerStepCount(); }
    int GetGroupRows() { return GetSmallerStepCount(); }
    // The colour of an entry; the empty value (no_color) outside the palette.
    COLORREF GetColorAt(int index, int mode) { return GetColorRGB(index, mode != 0); }
    // The step size whose smallest sufficient multiple brings `offset` to 0 or above is the smallest;
    // answers 3, 2 or 1 for C, B or A (ties in that order), 0 when no step can.
    static int ChooseStepAxis(int a, int b, int c, int offset, int& count);

    int GetPaletteMode() const { return m_paletteMode; }
    int SetPaletteMode(int mode);
    int GetSortKind() const { return m_sortKind; }
    // The value of the sort-kind setting: 0, 1 and 2 choose the primary axis, others keep it.
    void ApplySortKind(const variant& value);
    void ApplyPaletteMode(const variant& value);

    int RegisterPaletteControl(Color_manager_client* control);
    void UnregisterPaletteControl(Color_manager_client* control);
    int GetPaletteControlCount() const { return static_cast<int>(m_controls.size()); }
    void CompactPaletteControls();
    void RepaintPaletteControls();

    void LoadPalette();
    void RefreshPalette();
    void ReloadColor(int index);
    // Writes the colour to the index-th colour item; the name reaches the script as a bound value.
    bool SetColor(int index, int hue, int value, int saturation, const std::string& name);
    // The data server standing for the index-th colour item of the last load; null outside the palette.
    CEntityDocItem* GetItemCommunicator(int index) const;
    void ClearColorsCollection();

    const std::vector<SColorInfo>& GetList(bool named) const { return named ? m_palette : m_grid; }
    // Read by the grid's comparators; every sort of a manager sets it to ascending first.
    static inline bool sort_ascending = true;
    const std::string& GetExpression(int which) const { return m_expressions[which]; }
    enum : int { expr_collection, expr_hue, expr_saturation, expr_value, expr_name, expr_mode, expr_count };

private:
    bool RunScript(kernel::script::Value& result, qItem* self, const std::string& text, int flags,
                   const kernel::script::Value* user_input = nullptr);
    std::vector<qItem*> ReadCollectionItems();
    SColorInfo ReadColor(CEntityDocItem* communicator);
    qItem* GetColorItem(int index) const;
    void BuildGrid();
    void SortGrid();
    int AxisSteps(int axis) const { return m_steps[axis]; }
    int SecondaryAxis() const;
    int LargerAxis() const;

    CVQSuperDoc* m_document = nullptr;
    std::vector<Color_manager_client*> m_controls;
    std::vector<qItemPtr> m_items;
    std::string m_expressions[expr_count];
    int m_sortKind = axis_saturation;
    int m_max[3] = {240, 200, 200};
    int m_min[3] = {0, 80, 80};
    int m_steps[3] = {12, 7, 5};
    int m_paletteMode = 0;
    unsigned m_state = 0; // bit 0 palette loaded, bit 1 grid built
    std::vector<SColorInfo> m_palette;
    std::vector<SColorInfo> m_grid;
};
