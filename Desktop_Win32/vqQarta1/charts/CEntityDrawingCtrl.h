// The chart control forms place on their pages: a drawing control bound to kernel data through its
// sensors. They name the data object the chart shows, the template whose shape manager draws it, the
// manager's sharing id, the drawing's size, zoom, background, tools, scroll position and the script run
// on keys. The control publishes the selected item to the scripts, cuts, copies and pastes shapes,
// shows the shapes' tool tips and lets the user drag the item behind a shape with Ctrl held.
#pragma once

#include "charts/CDrawingControl.h"
#include "figura/IEntity_drawing_manager.h"
#include "figura/CVQDragNDropTool.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"

#include <string>

class CDocument;
class CEntityDocItem;
class CShape;
class qItem;

// A shape that stands for a kernel item: the entity drawing control selects, publishes, drags and drops
// through its item and shows its tips.
class IEntity_shape {
public:
    virtual ~IEntity_shape();
    virtual qItem* GetShapeItem() const = 0;
    // The tip at a logical point of the shape; empty for none.
    virtual std::string GetShapeToolTip(POINT logical) const {
        (void)logical;
        return std::string();
    }
};

class CEntityDrawingCtrl : public CDrawingControl, public Item_drop_site, public IDrawAreaObserver {
public:
    // Sensor ids of the class "CEntityDrawingCtrl".
    enum : long {
        EDC_DATA_OBJECT = 1,
        EDC_TEMPLATE = 2,
        EDC_MANAGER_ID = 4,
        EDC_KEY_ACTION = 60,
        EDC_PASTE_TARGET = 61,
        EDC_FLAG_75 = 75,
        EDC_WIDTH = 80,
        EDC_HEIGHT = 81,
        EDC_BACK_COLOR = 200,
        EDC_ENTRY_ITEM = 210,
        EDC_ZOOM = 220,
        EDC_FIT_WIDTH = 230,
        EDC_TOOL = 300,
        EDC_TOOL_TEMPLATE = 301,
        EDC_SCROLL_X = 302,
        EDC_SCROLL_Y = 303,
    };
    // The command of the "Proprietà" entry of the context menu.
    static constexpr UINT properties_command = 11000;
    static constexpr UINT properties_string_id = 16;
    // The "Print" entry of a drawing whose shapes stand for items (a report or diagram).
    static constexpr UINT print_command = 11001;
    static constexpr const char* default_tool_expression = "settings.Graphics.SelectedToolId";
    static constexpr const char* default_tool_template_expression =
        "settings.Graphics.SelectedToolTemplateId";
    // The script variable through which the selection reaches the sensors that watch it.
    static constexpr const char* selection_variable = "gSensoredSelectionItem";

    // The drag-and-drop scripts a form gives the control.
    using Drag_drop_expressions = ::Drag_drop_expressions;

    // A derived control names its own sensor class, whose parent is this one's.
    explicit CEntityDrawingCtrl(iSensor_class* sensor_class = nullptr);
    ~CEntityDrawingCtrl() override;

    static iSensor_class& sensor_class();

    // ---- settings the control factory gives ----
    // The template whose sensor expressions the control's sensors take when the drawing is made.
    void SetSensorsTemplate(const std::string& name) { m_sensorsTemplate = name; }
    void SetDataExpression(const std::string& name) { SetSensorsTemplate(name); }
    const std::string& GetSensorsTemplate() const { return m_sensorsTemplate; }
    // Kept for the form; the control does not read it.
    void SetSpareText(const std::string& text) { m_spareText = text; }
    void SetActionCode(const std::string& text) { SetSpareText(text); }
    const std::string& GetSpareText() const { return m_spareText; }
    // 0: the data entry always follows the draw area; 1: it follows the entry item (sensor 210) while
    // no shape is selected.
    void SetDataEntryMode(int mode) { m_dataEntryMode = mode; }
    int GetDataEntryMode() const { return m_dataEntryMode; }
    // The form links the control to its target itself; the draw area then sets up no links of its own.
    void SetLinkedByForm(bool on) { SetKeepLinks(on); }
    bool IsLinkedByForm() const { return GetKeepLinks(); }
    // While set, no drawing is made before the window is visible.
    void SetCreateWhenVisible(bool on) { m_createWhenVisible = on; }
    Drag_drop_expressions& GetDragDropExpressions() { return m_dragDrop; }

    // ---- what the derived controls replace ----
    // Repaints what is pending now.
    virtual void UpdateNow() { RepaintNow(); }
    virtual bool IsFitToWidth();
    virtual void FitZoomToWidth();
    // The shared manager of that id, else a new one of the template's manager type; created says which.
    virtual CShapeManager* CreateShapeManager(CVQSuperDoc* document, qItem* data_object,
                                              const std::string& template_name, long manager_id,
                                              bool& created);
    virtual void InitDrawingRect();
    virtual void DestroyDrawing();

    void LinkDataEntry() override;
    bool CreateDrawArea() override;
    void ScrollTo(long x, long y) override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void OnKeyDownAction(UINT key, UINT repeat, UINT flags) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

    // ---- page life cycle ----
    void Activate() override;
    void Deactivate(bool keep_updating) override;
    void RequestStateUpdate() override;
    void ReleaseMouseCapture() override;
    void on_data_server_changed(CFitServer* server, long a, long b) override;

    // ---- sensors ----
    // A sensor's value as a number: integers, items and pointers their word, decimals and times
    // their integer part, text its leading number, anything else 0.
    long SensorNumber(long id);
    // The item a sensor gives; null for anything else.
    qItem* SensorItem(long id);
    // A sensor's value as a date (null when it gives none).
    vq_date SensorDate(long id);
    bool SensorHasExpression(long id) const;
    // The zoom a sensor gives: 1.0 outside [0.001, 1000].
    double SensorZoom(long id);
    // Scrolls to the scroll sensors' values where they have expressions.
    void ScrollFromSensors();

    // ---- the selection and the drop site ----
    // The item of the first selected shape's data object; null without one.
    qItem* GetSelectedItem() const;
    // Sets the scripts' selection variable to the selected item.
    void PublishSelection();
    void OnDrawAreaEvent(CDrawArea& area, long nEvent) override;
    // The item at a client point: the hit shape's item, else the entry item; null without a draw area.
    qItem* GetDropTarget(int x, int y);
    CVQSuperDoc* GetDropDocument() const { return GetDocument(); }
    qItem* GetDropItem();
    bool CanDrop(const CDragItemSet& items, POINT client) override;
    bool OnDrop(const CDragItemSet& items, POINT client) override;
    // The item a Ctrl-drag would carry from the client point: a hit shape's item the drag script
    // accepts; null otherwise.
    qItem* DraggableItemAt(POINT client);

    bool IsDrawingRequested() const { return m_drawingRequested; }

    // Shows the entity property sheet for the control (the "Proprietà" entry); the program installs
    // it. Without one the menu offers no such entry.
    using Properties_handler = void (*)(CEntityDrawingCtrl& control);
    static void SetPropertiesHandler(Properties_handler handler);
    // Gives the focus activator the item of the property explorer of the frame the window stands in;
    // false, changing nothing, without such an explorer. The program installs it.
    using Explorer_focus_handler = bool (*)(CWnd* window);
    static void SetExplorerFocusHandler(Explorer_focus_handler handler);
    bool CreateDrawingWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    // The shape's item, when its data object is a kernel item.
    static qItem* ShapeItem(const CShape* shape);

protected:
    void OnSetFocusMessage() override;
    void OnLButtonDownMessage(UINT flags, POINT point) override;
    void OnMouseMoveMessage(UINT flags, POINT point) override;
    void OnKeyDownMessage(UINT key, UINT repeat, UINT flags) override;
    bool FillContextMenu(CVQMenu& menu, POINT client) override;
public:
    // Prints the drawing's shapes at their size on screen on A4 paper into a PDF file (written beside,
    // then renamed over); false when there is no drawing or the file cannot be written.
    bool PrintToPdf(const std::string& path);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Runs one of the drag-and-drop scripts with the first item bound as the variable DragItem: a
    // question is read as a value, the others run as statements. Without a script, answer_when_empty.
    bool RunDragScript(const std::string& script, const CDragItemSet& items, bool answer_when_empty,
                       bool question);

private:
    static void on_data_object_changed(CFitClient* client, long id, long stage, long flags, void* subject);
    static void on_back_color_changed(CFitClient* client, long id, long stage, long flags, void* subject);
    static void on_zoom_changed(CFitClient* client, long id, long stage, long flags, void* subject);
    static void on_scroll_changed(CFitClient* client, long id, long stage, long flags, void* subject);
    void RebuildDrawing();
    // False when no drag started: the press is then the base's.
    bool StartItemDrag(qItem* item, CShape* shape, POINT client);

    std::string m_sensorsTemplate;
    std::string m_spareText;
    int m_dataEntryMode = 1;
    bool m_drawingRequested = false;
    // The data object the drawing was built for (compared only, never used as a pointer).
    const qItem* m_shownDataObject = nullptr;
    // What the draw area evaluates through: a client of the data object's communicator, so that the
    // chart's own item is the data object.
    CFitClient m_areaEvaluator;
    bool m_createWhenVisible = true;
    bool m_observing = false;
    Drag_drop_expressions m_dragDrop;
    // The tip of the last tool-tip request.
    mutable std::string m_tipText;
};
