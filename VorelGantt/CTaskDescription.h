// Descriptions of the Gantt bars: a wrapped text, an image of the library, or a row of coloured dots,
// placed inside a bar or outside it at one of its edges.
//
// Which descriptions there are is data of the repository. The chart template ("GanttChart") names, in
// its field 9506, the type whose items are the chart's description settings (each item one
// description), and gives in 9507 and 9508 the expressions that read an item's settings and font. The
// draw manager keeps one `CGanttTaskDescriptionInfo` per item; each task bar makes a
// `CTaskDescription` of every setting whose filter takes it.
//
// The settings string holds thirteen fields separated by ";":
//   0 the description's expression, evaluated on the task's activity ("self.Name")
//   1 horizontal anchor on the bar (0 start edge, 1 centre, 2 end edge)
//   2 vertical anchor (0 top, 1 middle, 2 bottom)
//   3 text alignment (0 left, 1 centre, 2 right), also the point of an outside description that lies
//     on its anchor
//   4 filter item: the handle of an item the task must pass ("self.IsInFilter_Online (element)"), 0 none
//   5 the task flag (value 9100 of the task) the description asks for, 0 or not
//   6, 7 x and y offsets from the anchor, hundredths of a millimetre
//   8 outside the bar (0 inside)
//   9 kind (0 text, 1 image, 2 coloured dots)
//   10-12 size parameters by kind: text inside: box length and thickness as parts of the bar in
//     1/10000; image: clip length in 1/10000 of the bar (0 the whole bar), thickness (inside in
//     1/10000 of the bar, outside in hundredths of a millimetre); dots: diameter (hundredths of a
//     millimetre), longest run inside in 1/10000 of the bar, and 0 a run along time, else across it.
//
// The font string is "face;points;weight;italic": "Arial;8;700;0". Empty fields keep the program's
// small interface font.
#pragma once

#include "vqkernel/fit_binding.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class CEntityShapeManager;
class CGanttDrawManager;
class CGanttTaskDo;
class CVQImageBase;
class iSensor_class;
class qItem;

namespace vorel_gantt {

// Where a description stands on its bar and what it is.
struct Description_layout {
    std::uint8_t h_anchor = 0, v_anchor = 0, alignment = 0;
    long dx = 0, dy = 0; // offsets in pixels
    bool outside = false;
    long kind = 0;
    long size1 = 0, size2 = 0, size3 = 0;
};

// The settings string read into its fields.
struct Description_settings {
    std::string expression;
    Description_layout layout; // dx and dy in hundredths of a millimetre here
    std::uint32_t filter = 0;  // an item handle, 0 none
    bool task_flag = false;
    static Description_settings parse(const std::string& text);
};

// The font string read into a font record (height in points; 0 the program's own font).
struct Description_font {
    std::string face;
    long points = 0, weight = 0;
    bool italic = false;
    static Description_font parse(const std::string& text);
    bool operator==(const Description_font&) const = default;
};

// The anchor in effect: positions along x (start, centre, end) and y (top, middle, bottom); a bar
// running down (vertical) turns them.
enum class Pos : std::uint8_t { none, low, mid, high };
struct Anchor {
    Pos x = Pos::none, y = Pos::none;
};
Anchor anchor_in_effect(const Description_layout& d, bool vertical) noexcept;

// A box of w by h placed inside the bar, or outside it at its anchor.
RECT place_box(const RECT& bar, const Description_layout& d, bool vertical, long w, long h) noexcept;
// The DrawText alignment flags of a description.
UINT text_alignment_flags(const Description_layout& d, bool vertical) noexcept;
// The coloured dots' list from "colour:colour:...", each a decimal number; empty pieces skipped.
std::vector<long> parse_colours(const std::string& text);

// A run of dots: how many are drawn and how long the run is (pixels). `step` is the diameter and
// the gap; inside, `avail` bounds the run (a whole number of steps). A step of 0 draws none.
struct Dot_run {
    long count = 0, total = 0;
};
Dot_run dot_run(long colours, long diameter, long gap, bool inside, long avail) noexcept;

} // namespace vorel_gantt

// One description setting: an item of the repository's description type, read through the chart's
// settings and font expressions. A change of either reads it again and has every task of the manager
// make its descriptions again.
class CGanttTaskDescriptionInfo : public CFitClient {
public:
    CGanttTaskDescriptionInfo(iSensor_class* pParent, CGanttDrawManager* owner, qItem* item,
                              const std::string& settings_expression, const std::string& font_expression);
    ~CGanttTaskDescriptionInfo() override;

    static iSensor_class& sensor_class();
    void ReadSettings();
    // Whether the description is the task's: its flag (9100) as asked, and the filter item's filter
    // when there is one (a filter that fails takes nothing).
    bool IsInFilter(CGanttTaskDo& task) const;

    // The offsets from the anchor in the manager's device pixels.
    POINT GetOffsetPx(const CEntityShapeManager& manager) const noexcept;
    // Yes when both stand at the same place of their bars: inside or outside alike, with the same
    // anchors and alignment.
    bool HasSameLayout(const CGanttTaskDescriptionInfo& other) const noexcept;

    const vorel_gantt::Description_settings& settings() const noexcept { return m_settings; }
    const vorel_gantt::Description_font& font() const noexcept { return m_font; }
    CGanttDrawManager* owner() const noexcept { return m_owner; }
    void OnSettingsChanged(long id, long stage, long flags, void* subject);

private:
    CGanttDrawManager* m_owner;
    vorel_gantt::Description_settings m_settings;
    vorel_gantt::Description_font m_font;
};

// One description of one task: its setting's values, copied when made, and its text, the setting's
// expression on the task's activity (a change repaints the task).
class CTaskDescription : public CFitClient {
public:
    CTaskDescription(iSensor_class* pParent, CGanttTaskDo* task, const CGanttTaskDescriptionInfo& info);
    ~CTaskDescription() override;

    static iSensor_class& sensor_class();

    const vorel_gantt::Description_layout& layout() const noexcept { return m_layout; }
    // The font's height in pixels (the program's own font when the setting names none).
    long pixel_height() const;
    std::string GetText();
    void Draw(HDC dc, bool vertical);
    // Where the description stands (pixels); false when it takes no room (an image the library
    // does not have, an unknown kind).
    // `bar` stands for the task's bar when given.
    bool GetBoundingRect(RECT& out, HDC dc, bool vertical, const RECT* bar = nullptr);
    void OnTextChanged(long id, long stage, long flags, void* subject);

private:
    win32::Font make_font(bool vertical) const;
    // The size of the description's text in its box (inside: the parts of the bar the size
    // parameters give).
    SIZE measure_text(HDC dc, const RECT& bar, const std::string& text, bool vertical) const;
    // The text's box as measured in the upright font, its sides swapped along a vertical bar.
    SIZE box_size(HDC dc, const RECT& bar, const std::string& text, bool vertical) const;
    void draw_text(HDC dc, const RECT& bar, bool vertical);
    void draw_dots(HDC dc, const RECT& bar, bool vertical);
    // The library's picture that the text names by its number; null when there is none.
    static CVQImageBase* description_image(const std::string& text);
    // Where the picture goes: outside with its thickness in hundredths of a millimetre, inside with a
    // part of the bar's; its length keeps the picture's proportions.
    RECT image_box(const RECT& bar, bool vertical, CVQImageBase& image, bool outside) const;
    void draw_image(HDC dc, const RECT& bar, bool vertical);
    vorel_gantt::Dot_run dots(const RECT& bar, bool vertical, bool inside) const;
    RECT bar_rect() const;

    CGanttTaskDo* m_task;
    vorel_gantt::Description_layout m_layout;
    vorel_gantt::Description_font m_font;
    std::string m_colour_text;
    std::vector<long> m_colours;
};
