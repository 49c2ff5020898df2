// The tree beside a Gantt page's bars: its rows (the project's activities, grouped under the item a
// member of theirs names), the columns that show a text of each row, the lines and buttons of the
// tree, the expand state kept on the project, and the rows' selection and keyboard.
//
// Rows are made for every node the source yields and kept by their item, so a rebuild after a change
// of the data reuses the rows of the items that stay (with their selection) and a collapse only hides
// rows. Row heights and tops are hundredths of a millimetre; the chart's shape manager turns them into
// pixels (96 dots an inch without one).
#pragma once

#include "VorelGantt/gantt_row_order.h"
#include "VorelGantt/gantt_settings_text.h"
#include "VorelGantt/internal_scroll.h"

#include "vqcore/vq_array.h"
#include "vqcore/vq_map_binary_tree.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_handles.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_types.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CGanttChart;
class CGanttTaskDo;
class CShapeManager;
class CVQDocItem;
class CEntityDocItem;
class Doc_item;
class CVQDocPort;
class CSuperDocPort;
class CGanttRowPresentation;
class CGanttRowStyleWatch;
class CMultiIcon;
class uIcon;
class qCollection;
class qItem;
class variant;
class vq_memory;

namespace vorel_gantt {

class CGanttTree;
class CGanttTreeColumn;

// Rounded both ways, so that a length in pixels comes back as it went.
inline long himetric_to_px(long himetric) noexcept {
    const long long v = static_cast<long long>(himetric) * 96;
    return static_cast<long>((v + (v >= 0 ? 1270 : -1270)) / 2540);
}
inline long px_to_himetric(long px) noexcept {
    const long long v = static_cast<long long>(px) * 2540;
    return static_cast<long>((v + (v >= 0 ? 48 : -48)) / 96);
}

// Branch states of a node: 0 without children, 2 expanded, 4 collapsed.
enum Branch_state : int { leaf = 0, expanded = 2, collapsed = 4 };

// A node of the tree's source: an item (by its checked handle), its depth and whether it has children.
struct Tree_node {
    kernel::handle_t item = 0;
    int level = 0; // top nodes are level 1, so the virtual root stays under them
    bool has_children = false;
    std::vector<kernel::handle_t> guests; // the activities whose bars are drawn in this row
    CFitServer* server = nullptr;         // the port's node for the item (a tree bound to a port)
    int branch_state = 0;                 // the port's branch state, as the tree counts it
};

// The member of an activity naming the activity in whose row its bar is drawn (no row of its own).
inline constexpr const char* line_member = "Line";

// The items of a project the tree shows, in pre-order: the items a member of the activities names
// (their group), each followed by its activities, then the activities without a group. Without a
// group member every activity is a top node. An activity whose "Line" names another activity of the
// collection that has a row of its own is no node: it is a guest of that activity's node, whose row
// carries its bar. The branch states are kept by item.
class Gantt_tree_source {
public:
    void set(qCollection* activities, std::string group_member);
    qCollection* activities() const;
    // Reads the nodes again when the data changed since the last read; true when it did.
    bool refresh();
    const std::vector<Tree_node>& nodes() const noexcept { return m_nodes; }
    int state(kernel::handle_t item) const;
    void set_state(kernel::handle_t item, int state);
    // The states in the nodes' order, and back (a shorter list leaves the rest collapsed to 0 ... the
    // nodes without a state of the list take "expanded"; a longer one has its surplus ignored).
    std::vector<std::int32_t> states() const;
    void set_states(const std::vector<std::int32_t>& states);

private:
    kernel::handle_t m_collection = 0;
    std::string m_group;
    std::uint64_t m_stamp = ~std::uint64_t{0};
    std::vector<Tree_node> m_nodes;
    std::unordered_map<kernel::handle_t, int> m_states;
};

// "RowsExpandState": a count N and N states, each a little-endian 32-bit number. A block whose count
// is negative or promises more states than it holds reads as no list.
vq_memory write_expand_blob(const std::vector<std::int32_t>& states);
bool read_expand_blob(const unsigned char* data, std::size_t size, std::vector<std::int32_t>& out);

// A port's expansion (CNodeViewInfo) as the tree counts branch states.
int port_branch_state(int expansion);

// First fit of spans on lines: a span goes on the first line whose last end, less one, is not past its
// start (a span may start one unit before the end of the one it follows). Answers the span's line;
// `ends` holds each line's last end.
int PlaceOnLine(std::vector<std::int64_t>& ends, std::int64_t start, std::int64_t end);

// A key the rows are ordered by: a member of the row's item, or (expression) an expression over it.
struct Sort_key {
    std::string name;
    bool expression = false;
    bool ascending = true;
};
// "Name;1;*self.Start - self.End;0": up to three keys, each a name (an expression after a star) and a
// number, non-zero for ascending. An empty name ends the list.
std::vector<Sort_key> parse_sort_keys(const std::string& text);

// The font in pixels at 96 dots an inch.
HFONT create_gantt_font(const Gantt_font& font, int escapement = 0);

// One row of the tree: a data client of the item it stands for, reading its task sources, bar
// lines, scripts and look through the sensors of its class, and holding the task shapes the chart
// draws on its band (source one, source two and the summary, by list number 1, 2 and 3).
class CGanttTreeRow : public CFitServer {
public:
    // The sensors of a row, bound to the row template's expressions.
    enum Sensor : long {
        source_one = 100,
        source_one_kind = 101,
        source_one_expression = 102,
        source_two = 150,
        source_two_kind = 151,
        source_two_expression = 152,
        summary_item = 180,
        summary_kind = 181,
        summary_switch = 182,
        presentation_sensor = 200,
        pack_sensor = 210,
        row_value_sensor = 220,
        bar_lines_sensor = 221,
        icon_sensor = 222,
        number_sensor = 223,
        cell_text_sensor = 252,
        shape_port_sensor = 320,
        read_once_sensor = 330,
        double_click_sensor = 350,
        source_two_rebuild = 360,
    };
    // Long data a row's server answers: its long, its data item (200082), its entity item.
    enum : long { data_long = 200080, data_item = 200082, data_entity_item = 200087 };
    // The request whose answer is the row's visibility, one byte.
    static constexpr unsigned long visibility_code = 306182844UL;
    // The kernel's change flags a task source's handler tells apart.
    enum : long { change_whole = 1, item_joined = 0x100, item_left = 0x200, rebuild_flag = 0x800 };
    enum Shape_list : long { list_one = 1, list_two = 2, list_summary = 3 };
    static iSensor_class& sensor_class();

    // A row bound to its server with the expressions of the row template; the template 0 makes the
    // tree's virtual root, bound to nothing. `item` is the kernel item the row stands for (by handle).
    CGanttTreeRow(iSensor_class* derived, CGanttTree& tree, CFitServer* server, long template_id,
                  kernel::handle_t item = 0);
    CGanttTreeRow(CGanttTree& tree, kernel::handle_t item) : CGanttTreeRow(nullptr, tree, nullptr, 0, item) {}
    ~CGanttTreeRow() override;
    CGanttTreeRow(const CGanttTreeRow&) = delete;
    CGanttTreeRow& operator=(const CGanttTreeRow&) = delete;

    CGanttTree& tree() const noexcept { return m_tree; }
    kernel::handle_t item() const noexcept { return m_item; }
    qItem* Item() const;
    bool IsGroup() const noexcept { return m_has_children; }

    // ---- the row's item, through its server
    int Get(long code, long value, void* arg, void** out, long stamp) override;
    CVQDocItem* GetServerDocItem() const;
    Doc_item* GetDataItem();
    CEntityDocItem* GetEntityItem();
    long GetDataLong();
    CEntityDocItem* GetEntityDocItem() const;
    std::string GetIconExpressionValue();
    long GetNumberValue();
    CGanttTreeRow* GetParentRow() const;
    void CollectChildren(vq_array<CGanttTreeRow*>& out) const;
    long IndexOfChild(const CGanttTreeRow* row) const;
    bool IsSelected() const noexcept { return selected; }
    void SetSelected(bool on) noexcept { selected = on; }
    bool AreShapesSelected() const noexcept { return shapes_selected; }
    // Evaluates a script on the row's item ("self"); flags 32 an expression, 16 a statement. Script
    // errors reach the caller.
    variant Evaluate(const std::string& text, long flags);

    // ---- the row's own operations
    virtual void InitRow(long index);
    virtual long GetRowHeight() const noexcept; // hundredths of a millimetre; 0 hidden
    virtual void OnRowHook1(long) {}
    virtual CShapeManager* GetShapeManager() const;
    virtual void OnRowHook2() {}
    virtual void DrawTree(HDC dc);
    virtual void CreateSourceShapes(const variant& source, long kind, const std::string& text, long list);
    virtual void OnRowValue(const variant&) {}
    virtual void OnRowHook3(long) {}

    // ---- task shapes and bar lines
    CGanttTaskDo* CreateTaskShape(qItem* item, long kind, const std::string& text, long flag, long list);
    void UpdateSummaryShape();
    void UpdateBarLines();
    void PlaceOnLine(std::vector<std::int64_t>& ends, CGanttTaskDo* shape, long lines_before);
    void DropShape(CGanttTaskDo* shape, long position);
    void DropShapeList(long list);
    vq_array<CGanttTaskDo*>& GetShapeList(long list) noexcept;
    CGanttTaskDo* GetShape(long position) const;
    void ShowShapes(bool show);
    void ShowShapeList(bool show, long list);
    long SelectShapes(bool select, bool notify);
    bool HasSummaryBar() const;
    void ScanShapePort();
    // Reads the row's values of the keys (when it has a data item); an empty key ends them.
    void UpdateSortValues(const std::vector<Sort_key>& keys);
    void RunDoubleClickScript();
    // The tree's press over the row: its button opens or closes it, its number selects its shapes,
    // elsewhere the row is selected (ctrl or a selected row adds, shift extends).
    void OnClick(unsigned flags, POINT p);
    void GetCellText(std::string& out, const CGanttTreeColumn* column);
    // The handlers of the row's sensors (id, stage, change flags, subject).
    void OnTaskSourceChanged(long source_sensor, long stage, long flags, void* subject);
    // The handlers of the row's sensors, as the kernel calls them (id, stage, change flags, subject).
    void OnSourceOneSensor(long id, long stage, long flags, void* subject);
    void OnSourceTwoSensor(long id, long stage, long flags, void* subject);
    void OnSourceTwoRebuild(long id, long stage, long flags, void* subject);
    void OnRedrawSensor(long id, long stage, long flags, void* subject);
    void OnSummarySensor(long id, long stage, long flags, void* subject);
    void OnBarLinesChanged(long id, long stage, long flags, void* subject);
    void OnShapePortChanged(long id, long stage, long flags, void* subject);
    void Redraw();

    // ---- placed by the tree
    bool pin_mark = false;
    long visible_index = 0;
    bool summary_requested = false;
    long index = 0;
    long init_state = 0; // 1 placed, to be initialised at the next layout; 2 initialised
    int level = 0;
    std::uint32_t sibling_bits = 0; // bit k: the ancestor at depth k has a sibling further down
    int connector = 0;              // 3 the last child, 7 one with siblings below
    int branch_state = leaf;
    int tree_branch_state = leaf; // as the tree's own expand and collapse last set it
    std::string display_text;
    long top = 0; // hundredths of a millimetre from the tree's top (the first row's is the header's)
    int line_count = 1;
    long source_two_lines = 0;
    // The pack switch: the bars lie on as many lines as their overlaps need, else on one line (with a
    // second source's on a second). A bound row reads it from its sensor 210, a row of the page's own
    // source from the page (CGanttChart::Settings::rows_pack).
    bool packed = false;
    vq_array<CGanttTreeRow*> children{8, 0};
    bool selected = false;
    bool shapes_selected = false;
    bool fixed = false;
    bool shapes_shown = true;
    bool focused = false;
    variant sort_variants[3];
    bool empty_row = false;
    bool shown = true;
    std::vector<kernel::handle_t> guests; // activities whose bars this row carries beside its own
    CGanttTreeRow* parent = nullptr;
    std::unique_ptr<CGanttRowStyleWatch> style_watch; // the row style its item names, made when first asked
    // The activities the summary spans: those under the row at every depth, in row order.
    std::vector<kernel::handle_t> SummaryMembers() const;

    void SetConnectorState(std::uint32_t bits, bool last) noexcept {
        sibling_bits = bits;
        connector = last ? 3 : 7;
    }
    bool HasSiblingAtLevel(long k) const noexcept { return (sibling_bits >> level_bit(k)) & 1u; }
    void SetSiblingAtLevel(long k) noexcept { sibling_bits |= 1u << level_bit(k); }
    bool IsRowVisible() const noexcept;
    // The tree's layout of the row at its place in the list: a row new to it is initialised there, a
    // row laid out before only moves (its shapes with it).
    void LayoutRow(long at);
    // The row's place: its index (and, unless kept, its visible index) and its top after the row
    // before it; with `keep` its shapes follow it.
    void SetIndex(long at, bool keep);
    void SetVisibleIndex(long at) noexcept { visible_index = at; }
    long GetTop() const noexcept { return top; }
    long GetTopDP() const noexcept;
    long GetBottomDP() const noexcept;
    long GetHeightDP() const noexcept { return IsRowVisible() ? GetBottomDP() - GetTopDP() : 0; }
    // In the window's pixels (the tree's scroll included).
    RECT GetRowRect() const;
    RECT GetCellRect(int column) const;
    // The number the row-number column shows, less one: the row's place among the shown rows when the
    // chart scrolls with its own bars, else its place among all rows.
    long GetNumberIndex() const;
    RECT GetLevelCellRect(long k, bool square) const;
    RECT GetButtonRect() const;
    long GetIndent() const;
    // The description of a column's cell: the column's member, or its expression worked out for the
    // item. A value of line-separated fields ("coloured\nkind\ncolour\ntext") describes a coloured
    // text or a circle; any other value is the cell's text.
    std::string GetCellDescription(int column) const;
    struct CellDescription {
        std::string text;
        long colour = 0; // red in the low byte
        bool coloured = false;
        long kind = 0; // 0 a text, 1 a circle
        static CellDescription Read(const std::string& description);
    };

    // ---- drawing: the tree asks each shown row that meets the paint (mode 1 the last one drawn;
    // mode 16 clipped to the tree, without the tree's lines and buttons)
    enum : long { draw_last = 1, draw_clipped = 16 };
    void DrawRow(HDC dc, long mode, long reserved = 0);
    void DrawCellBackground(HDC dc, const Gantt_row_presentation& look, const RECT& r);
    void DrawCellText(HDC dc, long left, long top, long right, long bottom, int column,
                      const CellDescription& d);
    void DrawCellCircle(HDC dc, long left, long top, long right, long bottom, int column,
                        const CellDescription& d);
    // One-pixel segments of the level cell's connector (1 up, 2 towards the item, 4 down, 8 back),
    // down to the full cell's bottom when there is one.
    void DrawConnector(HDC dc, const RECT& cell, unsigned flags, HBRUSH brush, const RECT* full);
    // The pen of the row's presentation (or of the chart's default one), as the row grid draws it.
    void SelectGridPen(HDC dc, bool default_presentation);
    COLORREF GetBackColor();
    bool HasStyle();
    // The row's presentation id: its own sensor when bound, else the style its item names.
    long PresentationId();
    // The look of the row's presentation; a group row of the page's own source without a style has
    // the group band.
    Gantt_row_presentation PresentationLook(bool default_presentation = false);
    // "self.GetIconId()" on the row's item, as a whole number (0 when it gives none).
    long EvaluateIconId();
    // The glyph of an expand state, turned with a turned tree: the closed node's for a collapsed row,
    // the open node's for any other. Made once, kept while the plug-in is loaded.
    static const uIcon& GetButtonGlyph(bool rotated, int state);
    // The cursor the row sets over a point: the hand over its number (unless the tree shows its drag
    // cursor there), the arrow elsewhere.
    HCURSOR OnSetCursor(POINT p) const;
    // The height of a line of the row's text, in pixels.
    long GetLineHeightDP() const noexcept;
    // The column's band across the row (empty when the tree is turned); the first column whose band
    // holds the point, -1 for none.
    RECT GetColumnRect(int column) const;
    int ColumnAtPoint(POINT p) const;
    // The bar line of the row under a point (0 the first), never past the row's line count.
    long LineAtPoint(long x, long y) const;
    // The first bar of the row's own source whose rectangle holds the point; none.
    CGanttTaskDo* ShapeAtPoint(POINT p) const;

private:
    friend class CGanttTree;
    static constexpr unsigned level_bit(long k) noexcept {
        return static_cast<unsigned>(((k % 32) + 32) % 32);
    }
    long whole_number(long id);
    void release_shape(CGanttTaskDo* shape);
    CGanttTree& m_tree;
    kernel::handle_t m_item;
    bool m_has_children = false;
    std::uint32_t m_build = 0; // the tree's last build that yielded the row's item
    vq_array<CGanttTaskDo*> m_source_one{8, 0};
    vq_array<CGanttTaskDo*> m_source_two{8, 0};
    vq_array<CGanttTaskDo*> m_summary{8, 0};
};

// One column of the tree, bound to a column definition item: its caption, width, alignment, font,
// visibility and flags are the definition's values through the column's sensors; a width the user drags
// goes back through the definition's script. A change of any of them lays the columns out again.
class CGanttTreeColumn : public CFitClient {
public:
    enum Sensor : long {
        caption_sensor = 1,
        width_sensor = 3,
        align_sensor = 4,  // the header text's alignment: 0 left, 2 right, 6 centre
        commit_sensor = 6, // run with the dragged width in UserInput
        font_sensor = 7,   // "face;points;weight;italic"
        fixed_sensor = 8,  // non-zero: the column stays in place when the tree scrolls sideways
        watched_9 = 9,
        watched_12 = 12,
        hidden_sensor = 13,
        flags_sensor = 15, // "tree column;tree text;tree icons;tree lines"
    };
    enum : long { align_left = 0, align_right = 2, align_centre = 6 };
    static constexpr long min_drag_width = 500;
    static iSensor_class& sensor_class();

    explicit CGanttTreeColumn(iSensor_class* parent = nullptr);
    ~CGanttTreeColumn() override;
    CGanttTreeColumn(const CGanttTreeColumn&) = delete;
    CGanttTreeColumn& operator=(const CGanttTreeColumn&) = delete;

    // Binds the column to its definition item with the expressions of the template, and reads it.
    void Bind(qItem* definition, long template_id, long index);
    qItem* Definition() const;
    void ReadColumnSensors(bool initial);
    void ReadColumnFlags();
    void OnColumnChanged(long id, long stage, long flags, void* subject);
    void OnFlagsChanged(long id, long stage, long flags, void* subject);
    // Runs the definition's width script with the present width in UserInput.
    void CommitWidth();

    // In the window's pixels, the tree's horizontal scroll included.
    long PixelStart() const;
    long PixelEnd() const;
    void SetEdges(RECT& r) const;
    RECT HeaderRect() const;
    bool HitBorder(long x, long y) const;
    void MarkPixelsStale() noexcept { m_pixels_valid = false; }
    // The font of the column's cells, made when first asked for after a change.
    HFONT Font();

    CGanttTree* tree = nullptr;
    long index = 0;
    std::string caption;
    std::string expression; // the cell text: a member name, or an expression over the row's item
    long width = 2000;      // hundredths of a millimetre
    long alignment = align_left;
    Gantt_font font;
    bool has_font = false; // a definition without a font takes the header's
    // The cells' text colour its font gives ("face;points;weight;italic;colour"); the tree's without.
    bool has_font_colour = false;
    COLORREF font_colour = 0;
    bool hidden = false;
    bool fixed = false;
    // The row-number column: the rows' numbers on the tree's background, no caption, no order.
    bool row_number = false;
    bool tree_column = false, tree_text = false, tree_icons = false, tree_lines = false;
    long start = 0, end = 0; // from the tree's origin, hundredths of a millimetre

private:
    long pixel_edge(long himetric, long& cached) const;
    CFitServer m_server;
    win32::Font m_font;
    Gantt_font m_font_made;
    mutable long m_px_start = 0, m_px_end = 0;
    mutable bool m_pixels_valid = false;
};

class CGanttTree : public IInternalScrollFit {
public:
    // The tree's sensors, bound to the tree template's expressions over the project.
    enum Sensor : long {
        port_sensor = 100,         // the rows' document port
        row_template_sensor = 110, // the rows' sensor template
        header_sensor = 120,       // header height, hundredths of a millimetre
        column_port_sensor = 300,  // a port of the column definition items
        column_template_sensor = 301,
        delete_sensor = 302, // run by Delete
        f3_sensor = 322,     // run by F3
        mode_sensor = 310,   // 0: a row's task shapes mark its descendants; 20: pinned by row
        sort_sensor = 320,   // "name;1;*expression;0"
        row_number_sensor = 331,
        expand_item_sensor = 350,    // the item that keeps "RowsExpandState"
        expand_enabled_sensor = 360, // non-zero: the expand state is kept
        row_number_definition_sensor = 380,
        no_start_script_sensor = 390, // non-zero: the start script does not run
        start_script_sensor = 391,
    };
    // The handlers of the tree's sensors (id, stage, change flags, subject).
    void OnPortSensor(long id, long stage, long flags, void* subject);
    void OnRowTemplateSensor(long id, long stage, long flags, void* subject);
    void OnHeaderSensor(long id, long stage, long flags, void* subject);
    void OnColumnsSensor(long id, long stage, long flags, void* subject);
    void OnModeSensor(long id, long stage, long flags, void* subject);
    void OnSortSensor(long id, long stage, long flags, void* subject);
    void OnRedrawSensor(long id, long stage, long flags, void* subject);
    void OnExpandEnabledSensor(long id, long stage, long flags, void* subject);
    // Every command goes to the server's own handling but 0xC000, which the tree ignores.
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    static iSensor_class& sensor_class();
    // The tree is its own data client: its sensors (the scroll sensors of its base among them) are bound
    // to the project, which is "self" for its scripts.
    CFitServer* DataClient() noexcept { return this; }
    // Binds the tree's sensors to the project with the expressions of the template, and reads the
    // sensors only watched; then Init builds the rows and columns from them.
    void Bind(qItem* project, long template_id, iSensor_class* parent = nullptr);
    bool IsBound() const noexcept { return m_bound; }
    void Init();
    // Runs the start script (391) unless 390 is set; true when it ran.
    bool RunStartScript();
    // The rows' port (sensor 100): kept, counted, its automatic deletion off; a super port is pointed
    // at the tree and, when it is another one than before, goes back to its saved state.
    CVQDocPort* GetDocPort();
    long SensorNumber(long id);
    bool IsMode20();
    bool HidesSummaryChildren();
    // Sensor handlers (code 1 is the kernel's first reading, which changes nothing for 100, 110, 332).
    void OnPortChanged(long code, bool recreate);
    void OnHeaderChanged();
    void OnColumnsSensorChanged();
    void OnSortChanged();
    void OnModeChanged();
    // Units of the chart's draw area.
    // Units of the chart's draw area, through its shape manager (96 dots an inch without one).
    long ToDevice(long himetric) const noexcept;
    long ToHimetric(long px) const noexcept;
    long PointsToDevice(double points) const noexcept;
    long ScreenToDevice(long px96) const noexcept { return ToDevice(px96 * 2540 / 96); }
    long IconSize() const noexcept { return m_icon_size; }
    // Makes a row for an item (its port node as server, or none) with a template (0: the root).
    virtual CGanttTreeRow* CreateRow(CGanttTree& tree, CFitServer* server, long template_id,
                                     kernel::handle_t item);
    // Deletes every row (the root stays), empties the list and the item map.
    void DeleteAllRows();
    // The row at a list index; none outside the list.
    CGanttTreeRow* GetRow(long index) const;
    // Items read from the port at the last rebuild, and one for the root.
    long RowCounter() const noexcept { return m_row_counter; }
    bool HasRootItem() const noexcept { return m_has_root_item; }
    long HeaderHeightPixels() const noexcept { return m_header_px; }
    // The nearest row before it in the list with a lower level; none.
    CGanttTreeRow* FindParentRow(const CGanttTreeRow* row) const;
    // A row is going: its shapes leave the selection count.
    void OnRowGone(CGanttTreeRow* row);
    long ShapeSelectionCount() const noexcept { return m_shape_selection; }
    void ReportScriptError(const std::string& why);
    // Makes the task shape of an item for a row's source (list 1, 2 or 3); none by default, when the
    // chart draws the bars of the rows' items itself.
    std::function<std::unique_ptr<CGanttTaskDo>(CGanttTreeRow&, qItem*, long kind, const std::string& text,
                                                long flag, long list)>
        task_shape_maker;

    static constexpr const char* expand_state_property = "RowsExpandState";
    static constexpr long level_step_himetric = 502; // 19 pixels at 96 dpi
    static constexpr long min_column_width = 300;

    explicit CGanttTree(CGanttChart* chart = nullptr, long template_id = 0);
    ~CGanttTree() override;
    // The template of the tree's own sensors it was made with (0: none).
    long TemplateId() const noexcept { return m_template_id; }

    CGanttChart* chart() const noexcept { return m_chart; }

    // ---- data
    Gantt_tree_source& source() noexcept { return m_source; }
    // ---- columns
    // Where the columns come from: the column definition items in their order, and (when the tree has
    // a row-number column) that column's own definition item; every column reads its definition with
    // the expressions of the template.
    struct Column_sources {
        std::function<std::vector<qItem*>()> definitions;
        std::function<qItem*()> row_number_definition;
        long template_id = 0;
        bool row_numbers = false;
    };
    void SetColumnSources(Column_sources sources);
    // Columns given in one text, without definition items: "Code|Code|1500;Name|Name|4000" (caption,
    // member or expression, width); the first is the tree's.
    void SetColumns(const std::string& spec);
    // A row-number column before the others (of that width, hundredths of a millimetre), or none.
    void SetRowNumberColumn(bool on, long width = 800);
    bool HasRowNumberColumn() const noexcept { return m_row_numbers; }
    // Makes the columns again from their sources: a column whose definition item is still listed is
    // kept (with its values), one whose item went is deleted, new items get new columns.
    void RebuildColumns();
    // Makes the columns again when the kernel's data changed since they were made (a definition added
    // or gone); false when nothing changed.
    bool RefreshColumns();
    CGanttTreeColumn* CreateColumn();
    // The columns in their order left to right; the tree owns them.
    const vq_array<CGanttTreeColumn*>& Columns() const noexcept { return m_columns; }
    CGanttTreeColumn* GetColumn(long index) const;
    // Hidden columns take no room; the others lie side by side from the tree's origin.
    void LayoutColumns();
    RECT HeaderRect() const;
    long ColumnStart(long i) const;
    long ColumnEnd(long i) const;
    long LastVisibleColumn() const;
    long FirstDataColumn() const;
    // The first column with the tree-column flag (indentation, lines, buttons), or none.
    CGanttTreeColumn* TreeColumn() const;
    bool ShowsTreeIcons() const;
    bool ShowsTreeLines() const;
    RECT RowNumberColumnRect() const;
    // The first column whose end edge (across the header, 2 pixels either side) holds the point; -1.
    int BorderHitColumn(long x, long y) const;
    // The column whose header holds the point, the tree's scroll taken into account; none.
    CGanttTreeColumn* HeaderColumnAtPoint(POINT p) const;
    // The width of a column follows the mouse from (x0, y0) while the chart's window holds the capture
    // (never below 5 mm) until the left button comes up or Escape gives the old width back; then the
    // column's definition is told the width. Other keys wait; other messages are dispatched.
    void TrackColumnWidth(long index, long x0, long y0);
    // The time axis runs down the chart: the tree is turned by a quarter turn (its columns run up from
    // the tree's bottom).
    bool VerticalLayout() const noexcept { return m_vertical; }
    void SetVerticalLayout(bool vertical);
    long TotalColumnWidth() const noexcept { return m_total_width; }

    // ---- summary shapes: a group row shows a summary bar over its activities' span.
    void SetSummaryShapes(bool on);
    bool SummaryShapes() const noexcept { return m_summary_shapes; }

    // ---- rows
    // Reads the source again and makes the rows: the rows of items that stay are kept (unless
    // recreate), the others go, new items get new rows. Then flattens, draws the lines and numbers;
    // with redraw the chart paints again. A port's rows may start at an item of the port.
    void RebuildRows(bool recreate = false, bool redraw = false, Doc_item* start = nullptr);
    // Rebuilds only when the data changed since the last build.
    bool RefreshRows();
    void FlattenRows(CGanttTreeRow* row, long& position, bool skip_self, bool fix);
    // ---- the row list and the item map
    // A negative position or the end appends; inside the list the rows behind move one place; beyond
    // the end the list grows to it (the slots between stay empty).
    void InsertRow(CGanttTreeRow* row, long position);
    void MapRow(CGanttTreeRow* row, kernel::handle_t item);
    // The row at the index goes: out of the map, out of its parent's children, deleted, the gap closed.
    void DeleteRowAt(long index);
    // The rows of the set go, walking the list from its end.
    void DeleteRows(const std::unordered_set<CGanttTreeRow*>& rows);
    long VisibleRowCount() const;
    long HiddenRowCount() const;
    // A row for an item of the port, right after the row of the item the port places before it, among
    // that row's siblings; 0 (nothing done) when that item has no row. Answers 1.
    long InsertItemRow(Doc_item* item);
    // A row standing for no item, at the end.
    CGanttTreeRow* AppendNewRow();
    void ComputeTreeLines(CGanttTreeRow* row, std::uint32_t mask, int level, bool last);
    void RenumberRows();
    void UpdateContentHeight();
    // The row takes that many lines (at least one) and the rows below it move; false when it had them.
    bool SetRowLines(CGanttTreeRow* row, int lines);

    // ---- order
    // The keys the children of every row are ordered by; without keys they keep the source's order.
    void SetSortKeys(std::vector<Sort_key> keys);
    const std::vector<Sort_key>& SortKeys() const noexcept { return m_sort_keys; }
    // Copies of icons turned for a vertical tree, made on first use.
    Rotated_icons& RotatedIcons() noexcept { return m_rotated_icons; }
    // Reads the keys of a bound tree's sort text (an empty text leaves the keys as they were); true
    // when there are keys to sort by.
    bool ReadSortKeys();
    // Orders the children of every row by the keys (equal rows keep their order) and lays the rows
    // out again; false without keys (the rows are laid out all the same).
    bool ArrangeRows();
    // Orders the children of the row, and below it, of every row at least that deep.
    void SortChildren(CGanttTreeRow* row, int min_level);
    // The column the rows are ordered by (-1 none).
    int SortedColumn() const;
    const vq_array<CGanttTreeRow*>& Rows() const noexcept { return m_list; }
    // Changes whenever the rows are laid out in a list again, never to a number another tree's list had:
    // what is read from the list is kept while this stays.
    std::uint64_t RowsGeneration() const noexcept { return m_list_generation; }
    CGanttTreeRow* FindRow(kernel::handle_t item) const;
    CGanttTreeRow& Root() noexcept { return *m_root; }
    long RowsCreated() const noexcept { return m_created; }

    // ---- expand and collapse
    // A collapse hides the branch's rows and keeps them; an expand shows them again and makes rows
    // only for items that never had one. Without redraw the caller lays the rows out.
    void ShowChildren(CGanttTreeRow* row, bool redraw = true);
    void HideChildren(CGanttTreeRow* row, bool redraw = true);
    // Sets the branch state of the row's item and shows or hides its children when it changed.
    void SetExpandState(CGanttTreeRow* row, int state);
    // Sets the branch state of the row's item; the rows follow at the next idle pass (a bound tree's
    // port sensor reports then), or at once for the page's own source.
    void SetExpandStateAtIdle(CGanttTreeRow* row, int state);
    // The branches of the tree, or of the start row's subtree, to a depth (-1 all levels): mode 1 only
    // rows whose sensor 310 is set, mode 2 only those with 312, any other mode every branch.
    void ExpandBranches(CGanttTreeRow* start, int mode, int depth);
    // Collapses the branches at the first row's level (or at every level), deepest last-first.
    void CollapseBranches(CGanttTreeRow* start, int mode, bool all_levels);
    // The branch state of each item the tree's source yields, in its order, and back (a shorter list
    // sets the remaining items to 0, a longer one has its surplus ignored).
    std::vector<std::int32_t> ExpandStates();
    void ApplyExpandStates(const std::vector<std::int32_t>& states);
    // "RowsExpandState" of the item of sensor 350, kept while sensor 360 is set.
    bool SaveRowsExpandState();
    void LoadRowsExpandState();
    // The same list in the property's layout, and a list read from one.
    vq_memory ExpandStateBlob();
    void LoadRowsExpandState(const vq_memory* blob);

    // ---- geometry (pixels of the window)
    // The chart's layout gives the tree its place. At the first one after Init, a tree that would
    // reach past the chart's right edge asks the chart (its splitter script) for two thirds of it.
    void SetTreeRect(const RECT& r);
    const RECT& TreeRect() const noexcept { return m_rect; }
    long HeaderHeight() const noexcept { return m_header_px; }
    void SetHeaderHeight(long px) noexcept {
        m_header_px = px;
        m_header_himetric = px_to_himetric(px);
    }
    // The header in hundredths of a millimetre, as the tree's sensor gives it (a header set in pixels
    // comes back as it went).
    void SetHeaderHimetric(long himetric) noexcept;
    // The chart's general line height, and those of the lines of a row's first and second task
    // source (the general one unless the chart gives its own); whether a second source's line adds its
    // height to the line a row's texts are centred on.
    long LineHeight() const noexcept { return m_line_himetric; }
    void SetLineHeight(long himetric) noexcept { m_line_himetric = std::max(400L, himetric); }
    long SourceOneLineHeight() const noexcept;
    long SourceTwoLineHeight() const noexcept;
    bool SourceTwoLineCounts() const noexcept;
    // The page's pack switch, for the rows without a row template (none of their own).
    bool RowsPack() const noexcept;
    // Rows' total height in pixels.
    long ContentHeight() const noexcept { return m_content_px; }
    long VerticalOffset() const noexcept { return m_vscroll; }
    void SetVerticalOffset(long px) noexcept { m_vscroll = px; }
    long HorizontalOffset() const noexcept { return m_hscroll; }
    void SetHorizontalOffset(long px) noexcept { m_hscroll = px; }
    // The top of the rows' area (under the header).
    long RowsTop() const noexcept { return m_rect.top + m_header_px; }
    // The first row's top, counted like every row's top from the tree's top edge: the header's height.
    long FirstRowTop() const noexcept { return m_header_himetric; }
    long FirstRowTopDP() const noexcept { return ToDevice(m_header_himetric); }
    CGanttTreeRow* RowAtY(long y) const;
    // The column whose border the point is on (-1 none).
    int ColumnEdgeAt(POINT p) const { return BorderHitColumn(p.x, p.y); }

    // IInternalScroll: the tree scrolls its columns sideways; rows scroll with the chart.
    long DoScroll(long dx, long dy, bool absolute, long reserved) override;
    RECT GetWholeRect() const override;
    RECT GetVisibleRect() const override;
    HWND GetHwnd() const override;

    // ---- drawing
    // The rows that meet the clip, the header over them and the line towards the bars.
    void Draw(HDC dc, const RECT& clip);
    void DrawBorder(HDC dc, const Gantt_row_look& look, HPEN pen);
    // The extent of "By" in the selected font: its height (its width when the tree is turned), and
    // the other dimension.
    long TextHeight(HDC dc) const;
    long TextWidth(HDC dc) const;
    // The step of the rows' expand boxes and icons, and half of it less two.
    long IconUnit() const noexcept { return ScreenToDevice(19); }
    long IconHalf() const noexcept { return IconUnit() / 2 - 2; }
    bool ShowsSeparatorLines() const;
    // The tree less a pixel each side and less the header.
    RECT InnerRect() const;
    // A column's name as a spreadsheet gives it: 1 "A", 26 "Z", 27 "AA".
    static std::string ColumnLetters(long n);
    // The tree's icon of a name (an icon id, or an icon item's name) at 16 x 16 for the chart's
    // document, made on the first request and kept until FreeIcons (the tree's end).
    CMultiIcon* GetIcon(const vq_string& name);
    void FreeIcons();
    long IconCount() const noexcept { return m_icons.size(); }

    // ---- selection and keys
    // The row alone, or added to the selection, or (range) every row from the first selected one to it
    // (from it to the last one when it lies before); published, the page makes the rows' items the
    // document's selection. The row's shapes leave the chart's selection.
    void SelectRow(CGanttTreeRow* row, bool add, bool range = false, bool publish = true);
    // The rows' task shapes in the chart: the row's own toggled, or a range of rows selected.
    void ToggleRowShapes(CGanttTreeRow* row, bool add, bool range);
    // False when nothing was selected.
    bool ClearRowSelection();
    bool ResetShapeSelection(bool deselect_in_area);
    bool DeselectRowShapes(CGanttTreeRow* row);
    bool ClearAllSelection(bool deselect_in_area);
    void PublishSelection();
    long SelectedRowCount() const;
    // List indexes, -1 none.
    long FirstSelectedRow() const;
    long LastSelectedRow() const;
    long FirstShapeSelectedRow() const;
    long LastShapeSelectedRow() const;
    // From the position on, the next selected row; the position moves past it.
    CGanttTreeRow* NextSelectedRow(long& position) const;
    CGanttTreeRow* FirstSelected() const;
    std::vector<CGanttTreeRow*> SelectedRows() const;
    // The row whose rectangle holds the point (window pixels, or the tree's content with `content`).
    CGanttTreeRow* RowAtPoint(long x, long y, bool content) const;
    // The row across whose extent the coordinate lies (y in the horizontal layout, x in the vertical).
    CGanttTreeRow* RowAtPosition(long x, long y) const;
    long FocusedIndex() const noexcept { return m_focus; }
    bool Navigating() const noexcept { return m_navigating; }
    // Up, Down, Page Down and Page Up from the list index i (any other key: 0), and the same over shown
    // rows only (i itself when there is none that way). A page is the height the keys were given.
    long NextRowIndex(long i, unsigned key) const;
    long NextShownRowIndex(long i, unsigned key) const;
    long PageDownSize(long i) const;
    long PageUpSize(long i) const;
    void MoveFocus();
    // Keys the tree takes; scripts run through the runner with the row's item as "self".
    using Row_script_runner = std::function<bool(const std::string& script, qItem* item)>;
    void SetRowScripts(std::string on_delete, std::string on_f3, Row_script_runner runner);
    // The arrow and page keys move a focus mark while they are down (a page of `page_px` pixels); their
    // release selects the focused row alone. Left and Right close and open the first selected row.
    bool OnKeyDown(unsigned key, long page_px);
    bool OnKeyUp(unsigned key);
    // A press: on a row the row takes it (its button, its number, or the row's selection); below the
    // rows every selection is cleared. True when it hit a row.
    bool OnLButtonDown(unsigned flags, POINT p);
    bool OnLButtonDblClk(POINT p);
    // The drag cursor over a selected row that is not fixed (one document, or a stack for several).
    bool ShowDragCursor(const CGanttTreeRow* row) const;
    // No drag cursor over the row's number.
    bool DragCursorAt(const CGanttTreeRow* row, POINT p) const;
    // The drag cursor the tree shows over a point of the row; none.
    HCURSOR DragCursorFor(const CGanttTreeRow* row, POINT p) const;
    // A cursor of the plug-in's resources; none when they are not there.
    static HCURSOR OwnCursor(UINT number);

    // ---- cursors
    // The plug-in's own cursors: dragging one selected row, dragging several.
    // The plug-in's own cursors: dragging one selected row, dragging several, and the pointing hand over
    // a row's number.
    enum : UINT { drag_one_cursor = 1004, drag_many_cursor = 1005, hand_cursor = 1006 };
    // The cursor over a point of the window: the split cursor over a column's border, the arrow over the
    // header; over a row the row's (in a tree with row numbers the hand over a row's number and the drag
    // cursor over a selected row: one document for one selected row, a stack for several; else the
    // arrow). Null when the point lies outside the tree.
    HCURSOR CursorAt(POINT p) const;
    // Shows that cursor; false outside the tree.
    bool UpdateCursor(POINT p) const;

    // ---- presentations
    // The expression over a row's item that names its row style (a style item or its number; empty or
    // 0, none). Each row watches it from the first time it is asked for its style.
    void SetRowStyleExpression(std::string expression);
    long RowStyleId(CGanttTreeRow& row);
    // The chart's presentation of the row's style; null for a row that names none (or without a chart).
    CGanttRowPresentation* PresentationOf(CGanttTreeRow& row);

    // Notified when the rows' shape or selection changed (the chart repaints and publishes).
    std::function<void()> on_changed;

private:
    // Where a walk over the branches from the row (null: the first) starts: the port and its node when
    // the tree is bound to one; false when there is nothing to walk.
    bool branch_walk_start(CGanttTreeRow* start, CSuperDocPort*& port, Doc_item*& first);
    // The steps of drawing: the rows that meet the clip, each drawing itself, then the header over them.
    void draw_rows(HDC dc, const RECT& area);
    void draw_header(HDC dc, const Gantt_row_look& look, HPEN grid_pen, HFONT font);
    CGanttTreeRow* make_row(kernel::handle_t item, CFitServer* server);
    // The row's node in the tree's super port; none for the page's own source or a node of another port.
    Doc_item* port_node(const CGanttTreeRow* row) const;
    void redraw_after_expand(bool lines);
    bool expand_state_kept();
    qItem* expand_state_holder();
    void delete_row(CGanttTreeRow* row);
    void set_subtree_shown(CGanttTreeRow* row, bool shown);
    void after_shape_change();
    void lay_out_list();
    Sort_key column_key(int column) const;

    CGanttChart* m_chart;
    CFitServer m_project_server; // the project, as the tree's server
    bool m_bound = false;
    long m_row_counter = 0;
    bool m_has_root_item = false;
    CFitServer m_selection_link{1, -1, 0, 0, 0}; // linked to the selected rows
    std::string m_script_text;
    void bind_column_sources();
    // The Delete or F3 script: the tree's sensor when bound, else the page's.
    const std::string& RowScript(long sensor, const std::string& page_script);
    // Runs the Delete or F3 script for a row's item: a bound tree's own over the project with the item
    // as "element", else the page's through its runner. False when it failed (or there is none).
    bool RunRowScript(long sensor, const std::string& page_script, qItem* item);
    long m_row_template = 0;
    long m_icon_size = 0;
    bool m_width_fit_pending = false;
    long m_shape_selection = 0;
    h_ptr m_port;
    kernel::handle_t m_last_port = 0;
    std::vector<Tree_node> m_port_nodes;
    std::vector<kernel::handle_t> m_column_port_items;
    const std::vector<Tree_node>& read_nodes(Doc_item* start);
    CSuperDocPort* super_port() const;
    Gantt_tree_source m_source;
    vq_array<CGanttTreeColumn*> m_columns{8, 0};                   // shown, in order
    std::vector<std::unique_ptr<CGanttTreeColumn>> m_column_store; // owns m_columns
    struct Spec_column {
        std::string caption, expression;
        long width = 2000;
    };
    std::vector<Spec_column> m_spec_columns; // the columns of SetColumns
    Column_sources m_column_sources;
    bool m_row_numbers = false;
    long m_row_number_width = 800;
    bool m_vertical = false;
    bool m_summary_shapes = false;
    std::uint64_t m_columns_stamp = 0;
    std::vector<Sort_key> m_sort_keys;
    long m_template_id = 0;
    Rotated_icons m_rotated_icons; // destroyed with the tree
    long m_total_width = 0;
    std::unique_ptr<CGanttTreeRow> m_root;
    std::vector<std::unique_ptr<CGanttTreeRow>> m_rows; // owned, any order
    vq_array<CGanttTreeRow*> m_list{500, 0};            // pre-order
    std::uint64_t m_list_generation = 0;
    void list_changed() noexcept;
    vq_map_binary_tree<kernel::handle_t, CGanttTreeRow*> m_map{7};
    vq_map_binary_tree<vq_string, CMultiIcon*> m_icons{7}; // owns its icons
    long m_created = 0;
    std::uint32_t m_build = 0;
    std::vector<CGanttTreeRow*> m_by_node; // the row of each node of the last build
    RECT m_rect{0, 0, 0, 0};
    long m_header_px = 22;
    long m_header_himetric = px_to_himetric(22);
    long m_line_himetric = 500;
    long m_content_px = 0;
    long m_vscroll = 0, m_hscroll = 0;
    long m_focus = -1;
    bool m_navigating = false;
    unsigned m_navigation_key = 0;
    long m_page_px = 0;
    void set_focus_mark(long index);
    std::string m_row_style;
    std::string m_on_delete, m_on_f3;
    Row_script_runner m_runner;
};

} // namespace vorel_gantt

using vorel_gantt::CGanttTree;
using vorel_gantt::CGanttTreeColumn;
using vorel_gantt::CGanttTreeRow;
using vorel_gantt::Gantt_font;
using vorel_gantt::Gantt_row_presentation;
