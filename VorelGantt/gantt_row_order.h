// The orders of the Gantt tree's rows and of a row's task shapes, the typed comparison of two sort
// values, and small routines the tree and its rows share (rotated icons, a line, an item's long data).
#pragma once

#include "vqcore/variant.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CFitClient;
class vq_number;
class vq_date;

namespace vorel_gantt {

struct Sort_key;

// a < b and a > b of two sort values by their kinds: numbers with numbers (a decimal on the left
// takes no boolean), texts by the collation, dates by their order, spans by their length; an empty
// right-hand value counts as 0 (a text or a date is never below it). A pair of kinds with no rule
// raises variant error 50; a value marked invalid is neither less nor greater than anything.
bool value_less(const variant& a, const variant& b);
bool value_greater(const variant& a, const variant& b);
bool value_less(long a, const variant& b);
bool value_greater(long a, const variant& b);
bool value_less(const variant& a, long b);
bool value_greater(const variant& a, long b);
bool value_less(const vq_number& a, const variant& b);
bool value_greater(const vq_number& a, const variant& b);
bool value_less(const vq_date& a, const variant& b);
bool value_greater(const vq_date& a, const variant& b);

// The keys the tree's rows are ordered by, up to three: a name and an ascending flag each; an empty
// name ends the list. The tree fills it from its sort setting before it sorts.
struct Sort_entry {
    std::string name;
    unsigned char ascending = 1;
};
void set_sort_specification(const std::vector<Sort_key>& keys);
const Sort_entry* sort_specification() noexcept; // three entries

// qsort comparators. compare_tree_rows takes two pointers to row pointers (CGanttTreeRow*) and
// orders them by their sort values under the keys above; compare_task_shapes takes two pointers to
// task shape pointers (CGanttTaskDo*): by start key, then end key, then by identity.
int compare_tree_rows(const void* p, const void* q);
int compare_task_shapes(const void* p, const void* q);

// A bitmap turned by 0, 90, 180 or 270 degrees; null for any other angle or an unreadable bitmap.
HBITMAP rotate_bitmap(HDC dc, HBITMAP source, int angle);

// Rotated copies of icons, made on first use and kept under the source icon.
class Rotated_icons {
public:
    Rotated_icons() = default;
    Rotated_icons(const Rotated_icons&) = delete;
    Rotated_icons& operator=(const Rotated_icons&) = delete;
    ~Rotated_icons() { destroy_rotated_icons(); }

    // The cached copy (whatever angle it was made for), else a new one; null when it cannot be made.
    HICON get_rotated_icon(HDC dc, HICON icon, int angle);
    void destroy_rotated_icons();
    std::size_t size() const noexcept { return m_icons.size(); }

private:
    // Buckets by the handle over 16: handles are 16-byte aligned.
    struct Handle_hash {
        std::size_t operator()(HICON icon) const noexcept {
            return reinterpret_cast<std::uintptr_t>(icon) / 16;
        }
    };
    std::unordered_map<HICON, HICON, Handle_hash> m_icons;
};

void draw_line(HDC dc, long x1, long y1, long x2, long y2);

// The object's document item handle (long data 200082), or 0 when it gives none.
long get_item_long_data(CFitClient* object);

} // namespace vorel_gantt
