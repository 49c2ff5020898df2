// What the collection tool of a time-location or XY chart does whatever its kind: the chart's rows
// become elements in data units, kept in a dense pool, an element index ordered by the rows' item keys
// and the quad index through which the draw area draws and hit-tests. The tool follows the rows that
// appear, disappear or move, and rebuilds the chart for the deferred update commands it is sent.
#pragma once

#include "charts/Chart_element_pool.h"
#include "charts/Quad_unit_converters.h"
#include "charts/Shape_property_record.h"

#include "charts/XY_knob.h"
#include "presentation/Presentation_contract.h"

#include "figura/CDrawArea.h"
#include "figura/CTool.h"
#include "vqcore/ptr_list.h"
#include "vqcore/update_request.h"
#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/script_value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Update commands a chart tool answers.
namespace chart_update {
enum : std::uint32_t {
    refresh_columns = 0x5001,   // 20481
    refresh_full = 0x5002,      // 20482
    refresh_presenter = 0x1010, // 4112
    refresh_all_views = 0x101F, // 4127
};
}

// The calling thread's assistance targets (the chart tools attached to it, the last attached first):
// the refresh of all views asks each of them for its presentation.
Ptr_list<User_assistance_interface*>& chart_assistance_targets();

struct Row_placer;
class CTimeLocShapeManager;

class XY_chart_tool_base : public Shapes_collection_tool,
                           public Index_set_observer_interface,
                           public User_assistance_interface {
public:
    // What a row gives the element it makes: its kind (1 a chart shape, 2 an activity, 20-23 the chart's
    // bands), its depth and its item.
    struct Chart_row {
        std::uint8_t kind = 0;
        std::uint16_t depth = 0;
        qItem* item = nullptr;
    };

    // The element last made at each depth of a walk, by handle: a row's parent is the last element made
    // above its depth. It grows with the depth, so no depth is too deep.
    class Level_parent_table {
    public:
        void clear() noexcept {
            m_slots.clear();
            m_top = -1;
        }
        // Forgets the depths from the top down to `depth`; the parent left (0 for none).
        std::uint32_t parent_for(int depth) {
            while (m_top >= depth && m_top >= 0)
                m_slots[static_cast<std::size_t>(m_top--)] = 0;
            return m_top >= 0 ? m_slots[static_cast<std::size_t>(m_top)] : 0;
        }
        void set(int depth, std::uint32_t handle) {
            if (depth < 0)
                return;
            if (m_slots.size() <= static_cast<std::size_t>(depth))
                m_slots.resize(static_cast<std::size_t>(depth) + 1, 0);
            m_slots[static_cast<std::size_t>(depth)] = handle;
            m_top = depth;
        }
        int top() const noexcept { return m_top; }

    private:
        std::vector<std::uint32_t> m_slots;
        int m_top = -1;
    };

    // The chart kind of a data row: a chart shape when its type has a shape kind, else an item's own row.
    static Chart_row row_of(const Tree_data_item& row);

    // Scan state of one data change: elements made (by handle) and what the area must do after.
    struct Scan_context {
        std::vector<std::uint32_t> changed_figures;
        Shape_property_record properties;
        bool needs_update_area = false;
        bool needs_set_links = false;
        bool elements_appeared = false;
    };

    // The scan context is the tool's for as long as the scope lives (one data change).
    class Scan_scope {
    public:
        Scan_scope(XY_chart_tool_base& tool, Scan_context& context) noexcept : m_tool(tool) {
            m_tool.m_pScan = &context;
        }
        ~Scan_scope() { m_tool.m_pScan = nullptr; }
        Scan_scope(const Scan_scope&) = delete;
        Scan_scope& operator=(const Scan_scope&) = delete;

    private:
        XY_chart_tool_base& m_tool;
    };

    XY_chart_tool_base();
    ~XY_chart_tool_base() override;

    // ---- Shapes_collection_tool ----
    long collect_shapes(long) override;
    // The column editors of the chart's presentations: the small one over the presentation the shape
    // manager names, the full one over the contract's presentation, and the full one over the
    // presentation that collects the chart's successors. An editor that applies its edits brings a
    // refresh of the columns; the successors' editor brings none.
    void edit_chart_columns() override;
    void edit_presentation_columns() override;
    void edit_successor_columns() override;
    // The successors' collection instructions become the chart's, and the chart is collected again.
    void apply_successor_collector() override;
    void request_full_refresh() override;
    void set_shape_manager(CEntityShapeManager* pManager) override;
    void set_draw_area(CDrawArea* pArea) override;
    void register_shape(CShape* pShape) override;
    void attach_to_ui_thread() override;
    void detach_from_ui_thread() override;
    void rebuild_quad_index(long) override;
    // The element's shape; an activity's line is made here when first asked for.
    CShape* find_shape_by_item(const qItem* item) override;
    // The same by the item's type code and number, for callers that keep no item.
    CShape* find_shape_by_key(std::int32_t type, std::int32_t id);
    CShape* shape_of(Quad_element_info& element) override;
    bool draw_element(Quad_element_info& element, HDC dc, CDrawArea& area) override;
    void shapes_painted(CDrawArea& area) override;
    // Lines made on demand that are alive now.
    std::size_t made_line_count() const noexcept { return m_madeLines.size(); }
    Quad_element_info* make_element(const Quad_rect& rect, const Shape_info& info) override;
    Quad_element_info* element_of(std::uint32_t handle) override { return m_pool.element_of(handle); }
    void forget_draw_area(CDrawArea* pArea) override;

    // ---- deferred updates ----
    // Queues the command for this tool unless its pending request holds it, and wakes the UI thread.
    void queue_update(std::uint32_t code);
    using User_assistance_interface::update_content;
    long update_content(long code, Update_content_commands* commands) override;
    // The chart's contract and its presentation header as resolved so far; 1.
    long get_presentation_info(Presentation_info_record* record) override;
    // The chart follows its rows through its data changes: the worker's index notices are not needed.
    void on_index_set_changed(long, long) override {}

    // ---- data ----
    void data_changed(Container_info* info, Item_move_message* messages) override;
    // The rows the chart shows (the chart's data set; not owned). Null shows nothing.
    void set_row_source(Tree_data_index_set* rows) noexcept { m_pRows = rows; }
    Tree_data_index_set* row_source() const noexcept { return m_pRows; }

    // ---- the chart's presentation ----
    // The item whose member the shape manager names as its shapes source (the chart's data object).
    void set_server_item(qItem* item) noexcept { m_pServerItem = qItemPtr(item); }
    qItem* server_item() const noexcept { return m_pServerItem.get(); }
    // The presentation's source: the server item's collection that the manager's shapes-source names;
    // null without a manager, a server item or such a collection.
    qCollection* get_shapes_source() const;
    std::string get_presentation_name() const;
    std::string get_default_presentation_name() const;
    // Builds the chart over the presentation's active set: the contract and its knob, the rows collected
    // by the presentation, an element for every row, then the index, converter and selector given to
    // the area. Without a manager, a presentation or an active set nothing is shown.
    void build_chart_presentation(long);
    // The operations of the repository's "vorelTools" a build calls: the first while the presentation
    // has no settings yet (with its signature's text), the other at every build.
    enum : int { hook_prepare = 1, hook_before_collect = 8 };
    // Calls the operation of "vorelTools" with the source type's name, the presentation object, the
    // chart's own item and, for the first, the signature text; false when there is no such operation
    // or it failed.
    bool run_repository_hook(int operation, qType* source_type, qItem* server, const std::string& signature);
    // What makes the script "Presentation" object the hooks get, for the chart's contract and the tool
    // as the view to refresh (alive while `alive` is): the script types install it at start-up;
    // without it the hooks get no object.
    using Presentation_maker = std::function<kernel::script::Value(
        Presentation_contract* contract, User_assistance_interface* view, const std::weak_ptr<char>& alive)>;
    static void set_presentation_maker(Presentation_maker maker);
    // The chart's own item: the data server of the drawing's server when the manager names one, else
    // the item set with set_server_item.
    qItem* area_server_item() const;
    // The presentation's name, or its number written out.
    static std::string signature_text(const Presentation_signature& signature);
    Presentation_contract* contract() const noexcept { return m_contract.get(); }
    XY_knob_base* knob() const noexcept { return m_knob.get(); }
    // The knob of the tool's chart kind, new.
    virtual XY_knob_base* make_knob() = 0;
    // Where new items of the data set go (the presentation's collector); none places no new rows.
    void set_row_placer(Row_placer* placer) noexcept { m_pPlacer = placer; }
    // Called after each data change that brought elements into the chart (the chart's owner takes up
    // a focus that named an item the chart did not show yet).
    void set_elements_appeared(std::function<void()> callback) { m_elementsAppeared = std::move(callback); }
    // Custom tool id of the chart's selector (114 to 117).
    virtual long selector_tool_id() const = 0;

    // The element of the item takes its place again (its dates or locations changed); its shape follows.
    // False when the item has no element of its own that the index places.
    bool replace_item_element(const qItem* item);
    bool replace_item_element(const qItem* item, Shape_property_record& record);
    // The element leaves the quad index, takes the rectangle of its item as that kind and is placed again.
    void replace_element(Quad_element_info* e, std::int32_t kind, Shape_property_record& record);

    // ---- items a shape row depends on ----
    // Ids of the association containers: a shape's activity, figure position, link, ruler, multi-chart.
    enum : std::uint16_t {
        association_activity = 0xFFFF,
        association_figure_pos = 0xFFFE,
        association_ruler = 0xFFFD,
        association_multi_chart = 0xFFFC,
        association_activity_link = 0xFFFB,
    };
    // Asks the kernel to report moves of the items the chart's shape rows stand on, under the
    // presentation's source type, which becomes the tool's: only its containers' reports are followed.
    // Their changes leave the shape rows themselves unchanged.
    void register_association_containers(qType* source_type, const Shape_property_record& record);
    // Places anew the element of each shape whose associated item a message reports moved; true when
    // any was.
    bool update_associated_shapes(const Container_info* container, Item_move_message* messages,
                                  Shape_property_record& record);
    // The shape item an associated item stands under, by the container's id; null when a step of the
    // way is missing.
    static qItem* associated_shape(std::uint16_t container_id, const qItem* moved,
                                   const Shape_property_record& record);
    qType* source_type() const noexcept { return m_pSourceType; }

    // Drops every element and builds the chart again (flags 0x100: a full refresh).
    void rebuild(std::uint32_t flags);
    // Builds the quad index over the area's drawing and an element for every row.
    void build_chart();
    // The row's element, made, put into the element index and linked to its parent; the placement
    // status (5: none made).
    int make_row_element(const Chart_row& row, Shape_property_record& record, Level_parent_table& parents,
                         Quad_element_info*& out, std::int8_t& level);
    // Places an element by its status; all or nothing.
    void place_element(Quad_element_info& e, int status, int level);
    // Places a row's new element by its status as place_element does, but for a rectangle at a level
    // of its own (status 1), whose signs added before a failure stay in the index.
    void place_row_element(Quad_element_info& e, int status, int level);
    Quad_element_info* find_element(const qItem* item) const;
    Quad_element_info* find_element(const Element_key& key) const;
    // The item's element with the position of its key in the element index; null (and the position
    // cleared) when the chart has none for the item.
    Quad_element_info* find_element_entry(const qItem* item, tIndex_entry& position) const;
    // The row-change handler of a data change scan (kinds 1, 2, 4, 5).
    void entry_changed(tIndex_entry& position, int kind);
    void delete_element(Quad_element_info* e);
    void delete_unplaced_element(Quad_element_info* e);
    void delete_managed_element(Quad_element_info* e);

    void insert_into_element_index(const Quad_element_info& e);
    void remove_from_element_index(const Quad_element_info& e);

    // ---- state, for the area, the knob and checks ----
    Quad_index* quad_index() const noexcept { return m_pQuadIndex.get(); }
    const Chart_element_pool& pool() const noexcept { return m_pool; }
    const tIndex<Element_key>& item_index() const noexcept { return m_itemIndex; }
    const tIndex<Element_key>& aux_index() const noexcept { return m_auxIndex; }
    CEntityShapeManager* shape_manager() const noexcept { return m_pManager; }
    CDrawArea* draw_area() const noexcept { return m_pArea; }
    Scan_context* scan_context() const noexcept { return m_pScan; }
    int rebuild_count() const noexcept { return m_nRebuilds; }
    // The chart's presentation header with its source kind and descriptor, resolved over the contract.
    struct Chart_presentation {
        Presentation_header* header = nullptr;
        std::uint16_t source_kind = 0;
        const Source_descriptor* descriptor = nullptr;
        Source_descriptor descriptor_or_none() const {
            return descriptor ? *descriptor : Source_descriptor{};
        }
    };
    // None without a contract or a header.
    std::optional<Chart_presentation> resolve_chart_presentation();
    std::uint32_t last_rebuild_flags() const noexcept { return m_nLastRebuildFlags; }
    virtual Chart_converter_base& base_converter() = 0;
    virtual long collection_tool_id() const = 0;

protected:
    virtual int item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                          const Shape_property_record& record) const = 0;
    // Where an element goes when it is made: step S of the handler.
    void show_new_element(Quad_element_info& e);
    void compact(Quad_element_info* e);
    void delete_own_shape(Quad_element_info& e);
    // Notes that an element of an activity row has its line made on demand (shape_of); a value chart's
    // elements are painted as their pins (draw_value_pin); none for other kinds.
    void attach_element_shape(Quad_element_info& e, std::int32_t kind, const Shape_property_record& record);
    void draw_value_pin(const Quad_element_info& e, HDC dc);
    // The point of the element's pin at the value 0, in data units.
    POINT value_zero_of(const Quad_rect& r) const;
    static constexpr COLORREF value_pin_colour = 0x00C00000; // blue
    static constexpr int value_pin_half = 3;
    // The shapes the elements made, taken out of the manager and destroyed.
    void release_element_shapes();
    void drop_all_elements();
    void hand_index_to_area();
    Quad_element_info* place_row(const Chart_row& row, Level_parent_table& parents);

    CEntityShapeManager* m_pManager = nullptr;
    CDrawArea* m_pArea = nullptr;
    std::unique_ptr<Quad_index> m_pQuadIndex;
    tIndex<Element_key> m_itemIndex;
    tIndex<Element_key> m_auxIndex;
    Chart_element_pool m_pool;
    Tree_data_index_set* m_pRows = nullptr;
    Scan_context* m_pScan = nullptr;
    std::function<void()> m_elementsAppeared;
    ipointer<Presentation_contract> m_contract;
    ipointer<XY_knob_base> m_knob;
    qItemPtr m_pServerItem;
    Row_placer* m_pPlacer = nullptr;
    qType* m_pSourceType = nullptr;
    // While a build walks its rows: where their element keys wait to be indexed at once.
    std::vector<Element_key>* m_pDeferredKeys = nullptr;
    // Handles of the elements whose line was made on demand.
    std::vector<std::uint32_t> m_madeLines;
    // Where the lines not made were last painted, by the element's place among the handles: the ends in
    // logical units, the element's handle (0: nothing kept) and the colour, bit 24 for a milestone. What
    // is kept holds while the manager's mapping and the zoom stay.
    struct Painted_line {
        POINT start, end;
        std::uint32_t handle;
        std::uint32_t colour;
    };
    std::vector<Painted_line> m_painted;
    std::uint64_t m_nPaintedStamp = 0;
    float m_fPaintedZoom = 0.0f;
    void forget_painted(std::uint32_t handle) noexcept;
    // During one paint: the chart's manager and the numbers the lines are read by.
    CTimeLocShapeManager* m_pPaintManager = nullptr;
    std::unique_ptr<Shape_property_record> m_pPaintRecord;
    int m_nRebuilds = 0;
    std::uint32_t m_nLastRebuildFlags = 0;
    // Tells the presentation objects handed to scripts whether the tool still lives.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
