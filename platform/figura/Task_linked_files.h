// The files linked to a task, shown as small page icons after the task's bar. Which files they are is
// an expression of the task's template, read with the task's item as "self": a text of file names
// separated by ";" (or one a line). A double click on an icon runs the template's action with the
// file's name in "UserInput".
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class CShape;
class iSensor_class;
class qItem;

// One linked file: its name as the selection gives it, the name shown for it (the part after the
// last folder), its place in the selection (from 1) and the flags the list was read with.
struct Linked_file_entry {
    vq_string path;
    vq_string title;
    std::uint32_t number = 0;
    std::uint32_t flags = 0;
};

class Task_linked_files {
public:
    static constexpr LONG icon_width = 9, icon_height = 11, icon_gap = 2;

    Task_linked_files(iSensor_class* pSensorClass, CShape* pOwner) noexcept
        : m_pSensorClass(pSensorClass), m_pOwner(pOwner) {}

    // Reads the files again: the expression on the item (none without either); an expression that fails
    // or gives no text leaves no files. `flags` is kept for the owner.
    void init(qItem* item, const std::string& expression, long flags);
    // The files' names in the selection's order.
    std::vector<std::string> files() const;
    const dynamic_array<Linked_file_entry>& entries() const noexcept { return m_files; }
    bool empty() const noexcept { return m_files.get_count() == 0; }
    CShape* owner() const noexcept { return m_pOwner; }
    iSensor_class* sensor_class() const noexcept { return m_pSensorClass; }

    // Where the icons stand: in a line after the bar's end along time (along x, or down y when the bar
    // runs down), centred across the bar; empty without files.
    RECT get_rect(const RECT& bar, bool horizontal) const noexcept;
    // The icon under the point: its number from 1, 0 none.
    long hit_test(POINT point, const RECT& bar, bool horizontal) const noexcept;
    void draw(HDC dc, const RECT& bar, bool horizontal) const;
    // A double click on icon `number` (from 1): the action runs on the item with the file's name in
    // "UserInput". False when there is no such icon, no action or it failed.
    bool on_dbl_click(qItem* item, const std::string& action, long number) const;

private:
    RECT icon_rect(const RECT& bar, bool horizontal, std::size_t index) const noexcept;

    iSensor_class* m_pSensorClass;
    CShape* m_pOwner;
    dynamic_array<Linked_file_entry> m_files;
    long m_nFlags = 0;
};
