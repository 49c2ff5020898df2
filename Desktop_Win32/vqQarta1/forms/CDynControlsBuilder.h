// The dynamic-controls builder: turns a dialog definition of the user-interface storage into live,
// data-bound controls inside a host window, keeps them, lays them out by their anchors, links them to
// their data servers and destroys them with the host. The control factory (CreateControl) and its
// builders are members of it.
#pragma once

#include "figura/CVQDragNDropTool.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CColorManager;
class CEntityDrawingCtrl;
class CEntityListGridItem;
class CFitDlgControl;
class CFitServer;
class CFormGridControl;
class CVQGrid;
class CVQSuperDoc;
class qItem;
class CWnd;
class qType;

// A created control: its window object (owned by the builder), the definition id and the name scripts
// find it by.
struct SCtrlInfo {
    std::unique_ptr<CWnd> window;
    CFitDlgControl* control = nullptr; // the data-bound part, when the window has one
    int id = -1;
    std::string name;
    bool owned = true;
};

// A spreadsheet grid made on a form: the builder lists it. The folder of the spreadsheet grids registers
// its makers at start-up; the window is null (and the error says why) when none was made.
struct Grid_control {
    std::unique_ptr<CWnd> window;
    CFitDlgControl* control = nullptr;
    std::string error;
};
using Grid_control_maker = std::function<Grid_control(CWnd* host, const RECT& rect, const CControlDef& def,
                                                      CVQSuperDoc* document, qType* entity_type)>;

// A control's rectangle computed from its definition.
struct Calculated_position {
    int id = 0;
    RECT rect{};
};
using Calculated_positions = std::vector<Calculated_position>; // sorted by id

class CDynControlsBuilder {
public:
    // What the spreadsheet builder hands the spreadsheet control before its window exists: the creation
    // settings the presentation variables give, and a copy of the grid type definition's flags.
    struct Sheet_create_info {
        std::uint32_t grid_flags = 0;
        int word = 1;
        std::string preset_expression;
        std::string new_element_action;
        std::string f4_action;
        std::string row_dblclick_action;
        std::string header_dblclick_action;
        std::string row_select_action;
        std::string row_choice_action;
        std::string multi_select;
        std::string delete_element_action;
        std::string texts[3]; // the second: the commands expression
        int number = 0;
        int second_number = 10000;
        bool flags[2] = {false, false};
        bool server_mode = false;
        std::string combo_filter;
        bool flag = true;
        std::string drop_files_action;
        long menu_context = 0;
        // The builder's one-shot request that the next sheet forces its presentation's settings flag
        // on (the control takes and clears it); none: the sheet keeps its own.
        std::uint8_t* settings_flag_request = nullptr;
    };
    // What the builder sets on the spreadsheet control itself, beside the record: the form's
    // drag-and-drop scripts, the definition's grid type (0: none) and whether the page sits on a
    // property sheet with the sheet option.
    struct Sheet_settings {
        Drag_drop_expressions drag_drop;
        std::int32_t grid_type_id = 0;
        bool on_property_sheet = false;
        int data_entry_mode = 0; // style flag 0x1000: 2, else 0x800: 1, else 0
    };
    // The spreadsheet control's maker, which the folder of the spreadsheet grids registers at start-up.
    using Spreadsheet_maker = std::function<Grid_control(CWnd* host, const RECT& rect, const CControlDef& def,
                                                         CVQSuperDoc* document, const Sheet_create_info& info,
                                                         const Sheet_settings& settings)>;
    static void SetSpreadsheetMaker(Spreadsheet_maker maker);

    // Default style of created children: WS_CHILD | WS_VISIBLE | WS_TABSTOP.
    static constexpr DWORD default_child_style = 0x50010000;
    // Kind 2 builds an entity grid for these data type codes, a spreadsheet for any other.
    static bool IsEntityGridDataType(std::uint32_t code);

    CDynControlsBuilder();
    ~CDynControlsBuilder();
    CDynControlsBuilder(const CDynControlsBuilder&) = delete;
    CDynControlsBuilder& operator=(const CDynControlsBuilder&) = delete;

    // The external observer of the page's tab control and its channel, kept for the page; the builder
    // itself does not use them.
    void SetExternalObserver(CFitServer* observer, long channel) noexcept {
        m_externalObserver = observer;
        m_externalObserverChannel = channel;
    }
    CFitServer* GetExternalObserver() const noexcept { return m_externalObserver; }
    long GetExternalObserverChannel() const noexcept { return m_externalObserverChannel; }
    void SetHostWindow(CWnd* host) noexcept { m_host = host; }
    CWnd* GetHostWindow() const noexcept { return m_host; }
    void SetOwnerServer(CFitServer* server) noexcept { m_ownerServer = server; }
    CFitServer* GetOwnerServer() const noexcept { return m_ownerServer; }
    void SetDocument(CVQSuperDoc* document) noexcept { m_document = document; }
    // The document set, else the one the owner server answers for its form (request 142200); null
    // when there is neither.
    CVQSuperDoc* GetDocument() const;
    // Sheet option: a copy of the first option bit of the enclosing property sheet.
    void SetSheetOption(bool on) noexcept { m_sheetOption = on; }
    bool GetSheetOption() const noexcept { return m_sheetOption; }
    // The form works with the user-interface server: grids whose type says so do too.
    void SetWorksWithUIServer(bool on) noexcept { m_worksWithUIServer = on; }
    bool GetWorksWithUIServer() const noexcept { return m_worksWithUIServer; }
    // The window that shows the items the form's grids open (the explorer a page is shown in); every
    // entity grid built gets it as its navigation viewer.
    void SetNavigationViewer(HWND viewer) noexcept { m_navigationViewer = viewer; }
    HWND GetNavigationViewer() const noexcept { return m_navigationViewer; }

    // Builds the dialog of the id from the storage; false when there is no host or no definition.
    bool Build(long dialogId, qType* fallbackGridType = nullptr);
    // Build with the item's id as the dialog id; false for no item.
    bool BuildForItem(qItem* item, qType* fallbackGridType = nullptr);
    // A maker of the controls a caller builds itself (a run-time page's combo grids): it answers true
    // when it took the definition, whether or not a control was made.
    using Own_control_maker = std::function<bool(const CControlDef& def, const RECT& rect)>;
    // Builds a definition the caller holds (a generated page, a test); `own` is asked first for each
    // definition.
    bool Build(const CDialogDef& dialog, qType* fallbackGridType = nullptr,
               const Own_control_maker& own = {});
    // The factory: one control from its definition; null when the kind builds no data-bound control
    // (the reason is in the build errors when nothing was built).
    CFitDlgControl* CreateControl(const CControlDef& def, const Calculated_positions* positions,
                                  qType* fallbackGridType = nullptr);
    // The same at a place already worked out (a page making some of its controls itself).
    CFitDlgControl* CreateControlAt(const CControlDef& def, const RECT& rect,
                                    qType* fallbackGridType = nullptr);

    int GetControlCount() const noexcept { return static_cast<int>(m_controls.size()); }
    CWnd* GetControl(int i) const;
    const SCtrlInfo* GetControlInfo(int i) const;
    CWnd* FindControlById(int id) const;
    // The control named so by its definition; null for an empty or unknown name.
    CWnd* FindControlByName(const std::string& name) const;
    CFitDlgControl* FindFitControlByName(const std::string& name) const;
    // A window the host adds itself (id -1, no name); the builder neither owns nor links it.
    void AddWindow(CWnd* window);

    void NotifyPageFirstShow();
    void NotifyPageShowAgain();
    void NotifyPageHide(int arg);
    void NotifyPageHideAgain();
    void DestroyControls();

    // Runs the presentation text in the document's interpreter (reset first: every presentation
    // variable back to empty). Errors are kept in the build errors, never thrown.
    void EvaluatePresentationData(const std::string& text, bool reset);
    // A presentation variable as the last evaluation left it.
    std::string GetPresentationText(const char* name) const;
    long GetPresentationLong(const char* name) const;
    // Runs, once and without an item, the operation the dialog's entity type registers to prepare the
    // property the definition's data expression names (event 6); nothing without an interpreter, a
    // dialog entity type, such a property or such an operation. Script errors are swallowed.
    void RunPropertyInitOperation(const CControlDef& def);
    bool IsPresentationDefined(const char* name) const;

    // The steps of Build on their own: a definition's layout unless it shows nothing (kind -1, a bar
    // switched off), the dialog font on every child of the host, the font's cell (width, absolute
    // height; 1 by 1 without a font), a grid's interface mode (nothing for no grid).
    void RegisterLayoutIfShown(const CControlDef& def);
    void SetDefaultFontOnChildren();
    static SIZE GetDefaultFontCellSize();
    static void SetGridUIMode(CVQGrid* grid, int mode);
    // The first option bit of the nearest property sheet at or above the window; false without one.
    static bool FindSheetOption(CWnd* host);

    // Lays the controls out again for the host's client size.
    void Relayout();
    // The layout record of a control (its anchors in pixels); null when it has none.
    struct Layout_entry {
        int id = 0;
        int kind = -1;
        RECT design{}; // scaled design rectangle
        // Arranged by the form itself: the design rectangle keeps its share of the form's design size.
        bool arranged = false;
        CControlAnchor left, right, top, bottom; // offsets scaled
    };
    Layout_entry* GetLayoutEntry(int id);
    const std::vector<Layout_entry>& GetLayout() const noexcept { return m_layout; }
    // How the host's controls are placed: 33 for a form arranged by itself, 2 for one whose controls
    // follow their anchors (bit 1: the form keeps its definition's size), 0 before a build; a host may
    // set its own mode after the build (a generated page: 65).
    enum : int { arrange_mode_arranged = 33, arrange_mode_anchored = 2, arrange_mode_generated = 65 };
    int GetArrangeMode() const noexcept { return m_arrangeMode; }
    void SetArrangeMode(int mode) noexcept { m_arrangeMode = mode; }
    // Rectangles of every laid-out control for a host of the size. The layout never measures a host
    // smaller than the constant area: a window below it clips the controls rather than squeezing them.
    Calculated_positions CalculatePositions(int width, int height) const;
    // The constant area (scaled) of the form being laid out by its anchors; 0 by 0 for none and for a
    // form arranged by itself.
    void SetConstArea(int width, int height) noexcept { m_constArea = SIZE{width, height}; }
    SIZE GetConstArea() const noexcept { return m_constArea; }

    // Messages of definitions that were left out or failed in part ("control 7: ...").
    const std::vector<std::string>& GetBuildErrors() const noexcept { return m_errors; }
    void AddBuildError(std::string message) { m_errors.push_back(std::move(message)); }
    // The last spreadsheet creation record (what the spreadsheet view takes when it exists).
    const Sheet_create_info& GetLastSheetCreateInfo() const noexcept { return m_lastSheetInfo; }
    // The next spreadsheet built forces the settings flag of its presentation on, once.
    void RequestSheetSettingsFlag() noexcept { m_sheetSettingsFlagRequest = 1; }
    bool IsSheetSettingsFlagRequested() const noexcept { return m_sheetSettingsFlagRequest != 0; }

    // Design units (pixels at 96 dpi) to screen pixels, halves rounded up.
    static int ScaleX(int v);
    static int ScaleY(int v);
    // A rectangle of design units to screen pixels: left and right by the horizontal factor, top and
    // bottom by the vertical one.
    static void ScaleToScreenDpi(RECT& rect);
    static void SetScreenDpiForTesting(int dpiX, int dpiY);

    // ---- The builders (each appends its record).
    CFitDlgControl* CreateStatic(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateEditBox(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateButton(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateGroupFrame(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateSplitter(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateEntityGrid(const RECT& rect, const CControlDef& def, qType* fallbackGridType);
    CFitDlgControl* CreateSpreadsheet(const RECT& rect, const CControlDef& def);
    // Window controls: the OLE control is listed but answers null, as it is no data-bound control.
    CFitDlgControl* CreateWebView(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateOleControl(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateReportPreview(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreatePicture(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateIconSet(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateContextToolbar(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateDataGrid(const RECT& rect, const CControlDef& def, qType* fallbackGridType);
    // The makers of the data grid and the sheet view (an empty one forgets its maker).
    static void SetGridMakers(Grid_control_maker data_grid, Grid_control_maker sheet_view);
    // A spreadsheet grid showing what its data expression gives.
    CFitDlgControl* CreateSheetView(const RECT& rect, const CControlDef& def);
    // A split grid laid out from the XY template the action code names, over the data path the data
    // expression gives; listed, but null, as its template carries its bindings.
    CFitDlgControl* CreateXYEntityGrid(const RECT& rect, const CControlDef& def);
    // Edit boxes that drop down a calendar or a colour choice, and the colour control.
    CFitDlgControl* CreateDateCombo(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateColorCombo(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateColorControl(const RECT& rect, const CControlDef& def);
    // The text and script editor; editors whose options mark them as one side of a differences view
    // are paired in creation order.
    CFitDlgControl* CreateTextEditor(const RECT& rect, const CControlDef& def);
    static int GetEditorPairCounter();
    static CFitDlgControl* GetWaitingPairedEditor();
    // Choice controls: the combo box over a script-driven list, the palette, and the combo boxes over plain
    // values and over kernel items.
    CFitDlgControl* CreateComboBox(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreatePaletteControl(const RECT& rect, const CControlDef& def);
    // The palette combo: a grid host of one palette cell. No control kind builds it.
    CFitDlgControl* CreatePaletteComboGrid(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateStringCombo(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateItemCombo(const RECT& rect, const CControlDef& def);
    // The one-cell combo grids that run-time pages place for a reference and for a date. The entity
    // combo reads its presentation itself and reports an error in it ("Error in presentation data
    // (...)"), then is built all the same.
    CFitDlgControl* CreateEntityComboGrid(const RECT& rect, const CControlDef& def);
    void SetComboGridProperties(CEntityListGridItem* cell, const std::string& dataExpression);
    CFitDlgControl* CreateDateComboGrid(const RECT& rect, const CControlDef& def);
    // Controls that draw: the entity, time-location and time-axis drawing controls, and the mouse
    // zoomer and the report editor, which are listed but answer null, as their own set-up carries their
    // bindings.
    CFitDlgControl* CreateEntityDrawing(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateVorelDrawing(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateTimeAxisDrawing(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateMouseZoomer(const RECT& rect, const CControlDef& def);
    CFitDlgControl* CreateReportEditor(const RECT& rect, const CControlDef& def);
    // The element type of the collection a grid's data expression names on the form's item; null when
    // it names none.
    qType* GetExpressionEntityType(const std::string& expression) const;

private:
    // Finishes a drawing control (ApplyDrawingProperties) and lists it.
    CFitDlgControl* AttachDrawingControl(std::unique_ptr<CEntityDrawingCtrl> control, const RECT& rect,
                                         const CControlDef& def);
    // Gives a drawing control the form's flags, the document, its data and action, the drag-and-drop
    // scripts, and makes its window. The presentation text was evaluated by the factory already and is
    // not evaluated again.
    bool ApplyDrawingProperties(CEntityDrawingCtrl& control, CVQSuperDoc* document, const RECT& rect,
                                const std::string& presentation, const std::string& data_expression,
                                const std::string& action_code, CWnd* host, int id);
    static void ForgetPairedEditor(const CFitDlgControl* control);
    void Append(std::unique_ptr<CWnd> window, CFitDlgControl* control, int id, std::string name);
    CFitDlgControl* AppendGrid(const Grid_control_maker& maker, const RECT& rect, const CControlDef& def,
                               qType* entity_type);
    void ApplyCommonProperties(CFitDlgControl* control, const CControlDef& def);
    // The five drag-and-drop scripts of the current definition's presentation.
    void ReadDragDropExpressions(Drag_drop_expressions& drag) const;
    void RegisterControlLayout(const CControlDef& def);
    static void AnchorSplitterBar(Layout_entry& e, const CControlDef& def);
    void LinkControls(const std::vector<const CControlDef*>& defs);
    void Fail(const CControlDef& def, const std::string& message);
    qType* ResolveEntityType(const CControlDef& def, qType* fallback) const;
    // The entity grid's grid type (its shared layout, flags, context and interface mode) and the
    // settings its presentation variables give.
    void ApplyGridType(CFormGridControl& grid, const CControlDef& def);
    void ApplyEntityGridPresentation(CFormGridControl& grid);

    CFitServer* m_externalObserver = nullptr;
    long m_externalObserverChannel = 0;
    CWnd* m_host = nullptr;
    CFitServer* m_ownerServer = nullptr;
    CVQSuperDoc* m_document = nullptr;
    std::vector<SCtrlInfo> m_controls;
    std::vector<Layout_entry> m_layout;
    std::vector<std::string> m_errors;
    const CDialogDef* m_currentDialog = nullptr;
    // The design size (scaled) that arranged controls share out; 0 by 0 for none.
    SIZE m_arrangeDesign{0, 0};
    SIZE m_constArea{0, 0};
    int m_arrangeMode = 0;
    bool m_sheetOption = false;
    bool m_worksWithUIServer = false;
    HWND m_navigationViewer = nullptr;
    Sheet_create_info m_lastSheetInfo;
    std::uint8_t m_sheetSettingsFlagRequest = 0;
    // The colours the form's palettes offer, made with the first palette and kept until the builder
    // goes, after its controls.
    std::unique_ptr<CColorManager> m_colorManager;
};
