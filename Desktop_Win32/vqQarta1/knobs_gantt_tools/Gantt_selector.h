// The selector of a sheet's Gantt chart (custom tool 113): a bar picked in the chart selects the row
// it lies in (Ctrl: adds it to the rows selected), the chart's Ctrl+A selects every row of the sheet,
// and its Delete deletes the items of the selected rows through the script
// "UserSelection.forAll(element.delete)", as one undo step. The sheet is found through the chart's
// container: its host keeps the bars of the rows through the presentation's Gantt knob.
#pragma once

#include "figura/Gantt_row_keeper.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Data_spreadsheet_vorel_gantt_knob;
class Multiselection_container;
class qItem;
class tIndex_position;

class Gantt_selector final : public Gantt_shapes_selector {
public:
    static constexpr const char* delete_script = "UserSelection.forAll(element.delete)";

    // A bar picked selects the rows of its records, found by their stamps: a task's bar its row, a
    // bar drawn in another row the row under that one, a link both of its rows; a shape that stands
    // for an item of its own gives that item the focus. Ctrl (flag_add) adds to the selection while
    // the area's sheet holds it; otherwise the selection starts afresh. With the chart focused, the
    // first row found becomes the sheet's current row; else the sheet's rows are drawn again.
    bool select_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) override;
    bool unselect_shape(CGraphItemArea& area, CShape& shape, std::uint32_t flags) override;
    // Every shown row of the sheet that can be selected, and the rows right under each.
    void select_all(CGraphItemArea& area, std::uint32_t flags) override;
    long unselect_all(CGraphItemArea& area, std::uint32_t flags) override;
    long focus_area_item(CGraphItemArea& area, std::uint32_t flags) override;
    void clear_marks(CGraphItemArea& area) override { (void)area, clear_marks(); }
    bool delete_selected(CGraphItemArea& area) override;
    void mark_selection(CGraphItemArea& area, bool mark) override;
    bool select_group(CGraphItemArea& area, std::uint64_t key, std::uint32_t flags) override;
    bool select_link(CGraphItemArea& area, std::uint32_t link, std::uint32_t flags) override;

    // Rows picked one by one (by the sheet's knob): a row the selector selected carries the entry's
    // selected mark. Rows of kinds 2 and 3 are never selected. A row already marked counts as
    // selected; another one is given the focus in the selection of the area's sheet (none: no
    // container), added to it with flags bit 1, and marked. Unselecting takes the mark off a marked
    // row and the row out of the selection.
    static bool is_selectable_entry(const tIndex_position& entry) noexcept;
    static bool select_entry(const tIndex_position& entry, CGraphItemArea* area, std::uint8_t flags);
    static void unselect_entry(const tIndex_position& entry);
    // The container the selection of the area's sheet is kept for (null: no Gantt sheet behind it).
    static Multiselection_container* selection_container_of(CGraphItemArea* area) noexcept;

    // The marks of the rows the selector selected are taken off every row of the program's selection
    // (its focused row and the others).
    static void clear_marks();
    // Nothing stays selected: the marks go, the selection set is emptied, the focused item is cleared
    // and a pending activation called off; another container holding the selection is told.
    static void empty_selection(Multiselection_container* container);

    // The selection saved before a chart is made anew, one for the program: the document (the
    // repository the item came from) and key (the item's id) of every selected item, by key.
    struct Saved_item {
        std::uint32_t document = 0;
        std::uint64_t key = 0;
    };
    static const std::vector<Saved_item>& saved_items() noexcept;
    static void save_selected_items();
    // After the rebuild: the rows of the saved items are selected again (each saved item selects at
    // most one row, of an item with the same key and document), their bars marked; with nothing
    // saved, the sheet's rows are refreshed when their marks changed. False without a Gantt sheet
    // behind the area.
    static bool reselect_saved_items(CGraphItemArea& area);

    // The knob of the sheet the area's chart stands in (null: no Gantt sheet).
    static Data_spreadsheet_vorel_gantt_knob* knob_of(CGraphItemArea& area) noexcept;
    // The items of the selected rows of the knob's sheet, in sheet order.
    static std::vector<qItem*> selected_items(const Data_spreadsheet_vorel_gantt_knob& knob);
    // Scripts keep a chart's selection and put it back: the selection is saved, and later its rows
    // are selected again (rows of items since deleted are passed over). A request for after a
    // refresh saves the selection and marks the area, so that the sheet selects it again at its next
    // update. False without a Gantt sheet behind the area.
    bool keep_selection(CGraphItemArea& area);
    bool reapply_selection(CGraphItemArea& area);
    bool restore_selection_after_refresh(CGraphItemArea& area) override;

    // The last script error of a delete (empty when it ran).
    const std::string& last_error() const noexcept { return m_error; }

private:
    static void repaint(CGraphItemArea& area);
    // Steps shared by a bar and a link: the rows of the record's stamps are selected.
    bool select_rows_of_stamps(CGraphItemArea& area, std::uint32_t stamp, std::uint32_t row_stamp,
                               std::uint32_t end_stamp, std::uint32_t flags);
    std::string m_error;
};
