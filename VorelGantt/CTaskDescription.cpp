#include "VorelGantt/CTaskDescription.h"

#include "figura/Vorel_resources.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/sensor_text.h"

#include "figura/CEntityDocItem.h"
#include "figura/CLogFont.h"
#include "figura/CMLShapeManager.h"
#include "figura/gantt_codes.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <cstdlib>

namespace vorel_gantt {

namespace {

std::uint8_t low_byte(long n) noexcept {
    return static_cast<std::uint8_t>(n & 0xFF);
}

Pos pos_of(std::uint8_t n) noexcept {
    switch (n) {
    case 0:
        return Pos::low;
    case 1:
        return Pos::mid;
    case 2:
        return Pos::high;
    default:
        return Pos::none;
    }
}

} // namespace

Description_settings Description_settings::parse(const std::string& text) {
    Description_settings s;
    const char* t = text.c_str();
    s.expression = ExtractStrSubValue(t, 0, ';').c_str();
    s.layout.h_anchor = low_byte(ExtractLongSubValue(t, 1, ';'));
    s.layout.v_anchor = low_byte(ExtractLongSubValue(t, 2, ';'));
    s.layout.alignment = low_byte(ExtractLongSubValue(t, 3, ';'));
    // The filter is an item named by its handle, looked up when used: a number that names no item
    // is no filter.
    const long filter = ExtractLongSubValue(t, 4, ';');
    s.filter = filter > 0 ? static_cast<std::uint32_t>(filter) : 0;
    s.task_flag = ExtractLongSubValue(t, 5, ';') != 0;
    s.layout.dx = ExtractLongSubValue(t, 6, ';');
    s.layout.dy = ExtractLongSubValue(t, 7, ';');
    s.layout.outside = ExtractLongSubValue(t, 8, ';') != 0;
    s.layout.kind = ExtractLongSubValue(t, 9, ';');
    s.layout.size1 = ExtractLongSubValue(t, 10, ';');
    s.layout.size2 = ExtractLongSubValue(t, 11, ';');
    s.layout.size3 = ExtractLongSubValue(t, 12, ';');
    return s;
}

Description_font Description_font::parse(const std::string& text) {
    // The library's font record reads the text; what it leaves out stays unset here (no face, size
    // or weight), so that the description keeps the program's own font for it.
    CLogFont record;
    record.lfFaceName[0] = '\0';
    record.SetPointSize(0);
    record.lfWeight = 0;
    record.lfItalic = 0;
    record.InitFromMultiValueString(text);
    Description_font f;
    f.face = record.lfFaceName;
    f.points = record.GetPointSize() / 100;
    f.weight = record.lfWeight;
    f.italic = record.lfItalic != 0;
    return f;
}

Anchor anchor_in_effect(const Description_layout& d, bool vertical) noexcept {
    const Pos h = pos_of(d.h_anchor), v = pos_of(d.v_anchor);
    if (!vertical)
        return Anchor{h, v};
    // A bar running down: its start edge is at the bottom, its end at the top; its top lies at the
    // left.
    const auto turn = [](Pos p) { return p == Pos::low ? Pos::high : p == Pos::high ? Pos::low : p; };
    return Anchor{v, turn(h)};
}

RECT place_box(const RECT& bar, const Description_layout& d, bool vertical, long w, long h) noexcept {
    const Anchor a = anchor_in_effect(d, vertical);
    RECT r{bar.left, bar.top, static_cast<LONG>(bar.left + w), static_cast<LONG>(bar.top + h)};
    const long width = bar.right - bar.left, height = bar.bottom - bar.top;
    if (!d.outside) {
        // Along each axis the box keeps to the anchored edge (offset inwards) or the middle.
        const auto inside = [](Pos p, LONG& at, long low, long high, long size, long offset) {
            if (p == Pos::low)
                at = low + offset;
            else if (p == Pos::high)
                at = high - size - offset;
            else if (p == Pos::mid)
                at = low + (high - low) / 2 - size / 2;
        };
        inside(a.x, r.left, bar.left, bar.right, w, d.dx);
        inside(a.y, r.top, bar.top, bar.bottom, h, d.dy);
        r.right = r.left + w;
        r.bottom = r.top + h;
        return r;
    }
    // Outside: the text alignment says which point of the box lies on the anchor (0 its left
    // edge, 1 its centre, 2 its right edge).
    const long point = d.alignment == 0 ? 0 : d.alignment == 1 ? w / 2 : d.alignment == 2 ? w : -1;
    const auto at_x = [&](long x) {
        if (point >= 0)
            r.left = x - point;
    };
    if (a.y == Pos::mid) {
        // Beside the bar, at the middle of its thickness.
        const long top = bar.top + height / 2 - h / 2 + d.dy;
        if (a.x == Pos::low) {
            r.left = bar.left - d.dx - w;
            r.top = top;
        } else if (a.x == Pos::high) {
            r.left = bar.right + d.dx;
            r.top = top;
        } else {
            // Centre-middle outside has no place of its own: the centre of the bar, offsets added.
            r.left = bar.left + width / 2 - w / 2 + d.dx;
            r.top = top;
        }
    } else if (a.y == Pos::low || a.y == Pos::high) {
        switch (a.x) {
        case Pos::low:
            at_x(bar.left - d.dx);
            break;
        case Pos::high:
            at_x(bar.right + d.dx);
            break;
        case Pos::mid:
            r.left = bar.left + width / 2 - w / 2 + d.dx;
            break;
        case Pos::none:
            break;
        }
        r.top = a.y == Pos::low ? bar.top - d.dy - h : bar.bottom + d.dy;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

UINT text_alignment_flags(const Description_layout& d, bool vertical) noexcept {
    UINT flags = d.alignment == 1 ? DT_CENTER : d.alignment == 2 ? DT_RIGHT : DT_LEFT;
    const Anchor a = anchor_in_effect(d, vertical);
    if (a.y == Pos::high)
        flags |= DT_BOTTOM;
    else if (a.y == Pos::mid)
        flags |= DT_VCENTER;
    return flags;
}

std::vector<long> parse_colours(const std::string& text) {
    std::vector<long> colours;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(':', from);
        if (to == std::string::npos)
            to = text.size();
        if (to > from)
            colours.push_back(std::atol(text.substr(from, to - from).c_str()));
        from = to + 1;
    }
    return colours;
}

Dot_run dot_run(long colours, long diameter, long gap, bool inside, long avail) noexcept {
    const long step = diameter + gap;
    if (colours <= 0 || step <= 0)
        return Dot_run{};
    Dot_run run{colours, colours * step};
    if (inside) {
        if (diameter != 0)
            avail -= avail % step;
        if (run.total >= avail) {
            run.total = std::max(0L, avail);
            run.count = run.total / step;
        }
    }
    return run;
}

} // namespace vorel_gantt

using namespace vorel_gantt;

iSensor_class& CGanttTaskDescriptionInfo::sensor_class() {
    static iSensor_class sensors(
        nullptr, 2, 0, "CGanttTaskDescriptionInfo",
        {
            {1, nullptr, 72, &sensor_calls<&CGanttTaskDescriptionInfo::OnSettingsChanged>},
            {2, nullptr, 72, &sensor_calls<&CGanttTaskDescriptionInfo::OnSettingsChanged>},
        });
    return sensors;
}

CGanttTaskDescriptionInfo::CGanttTaskDescriptionInfo(iSensor_class* pParent, CGanttDrawManager* owner,
                                                     qItem* item, const std::string& settings_expression,
                                                     const std::string& font_expression)
    : CFitClient(1, -1, 0, 0), m_owner(owner) {
    sensor_set_sensor_class(&sensor_class(), pParent);
    SensorSetExpression(1, settings_expression);
    SensorSetExpression(2, font_expression);
    // The item's communicator serves it, as it serves everything else that shows the item.
    link(item != nullptr && !item->is_deleted() ? CEntityDocItem::CreateItemCommunicator(item) : nullptr, 0);
    ReadSettings();
}

CGanttTaskDescriptionInfo::~CGanttTaskDescriptionInfo() {
    link(nullptr, 0);
}

void CGanttTaskDescriptionInfo::ReadSettings() {
    m_settings = Description_settings::parse(sensor_text(*this, 1));
    m_font = Description_font::parse(sensor_text(*this, 2));
}

void CGanttTaskDescriptionInfo::OnSettingsChanged(long, long, long, void*) {
    ReadSettings();
    if (m_owner)
        m_owner->RefreshTaskDescriptions();
}

POINT CGanttTaskDescriptionInfo::GetOffsetPx(const CEntityShapeManager& manager) const noexcept {
    return POINT{static_cast<LONG>(manager.convHimetric2DP(static_cast<double>(m_settings.layout.dx))),
                 static_cast<LONG>(manager.convHimetric2DP(static_cast<double>(m_settings.layout.dy)))};
}

bool CGanttTaskDescriptionInfo::HasSameLayout(const CGanttTaskDescriptionInfo& other) const noexcept {
    const Description_layout &a = m_settings.layout, &b = other.m_settings.layout;
    return a.outside == b.outside && a.h_anchor == b.h_anchor && a.v_anchor == b.v_anchor &&
           a.alignment == b.alignment;
}

bool CGanttTaskDescriptionInfo::IsInFilter(CGanttTaskDo& task) const {
    if ((bound_whole_number(task.sensor_value(9100)) != 0) != m_settings.task_flag)
        return false;
    qItem* filter = m_settings.filter ? qItem::from_handle(m_settings.filter) : nullptr;
    if (!filter || filter->is_deleted())
        return true; // no filter, or one that is gone: every task of the flag
    qItem* item = task.get_item() ? qItem::from_handle(task.get_item()) : nullptr;
    if (!item || item->is_deleted())
        return false;
    // The filter item is the interpreter's element while the filter runs; the element it had comes
    // back on every path.
    Qvm_interpreter interpreter;
    kernel::script::Value previous;
    interpreter.SetElementRef(kernel::script::Value::from_object(kernel::binding::item_object(filter)),
                              0x130000, &previous);
    bool taken = false;
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v =
            vm.evaluate_ui("self.IsInFilter_Online (element)",
                           kernel::script::Value::from_object(kernel::binding::item_object(item)));
        taken = bound_whole_number(kernel::binding::to_variant(v)) != 0;
    } catch (const basic_exeption&) {
        taken = false; // a filter that fails takes nothing
    }
    interpreter.SetElementRef(previous, 0x130000);
    return taken;
}

iSensor_class& CTaskDescription::sensor_class() {
    static iSensor_class sensors(nullptr, 1, 0, "CTaskDescription",
                                 {{1, nullptr, 8296, &sensor_calls<&CTaskDescription::OnTextChanged>}});
    return sensors;
}

CTaskDescription::CTaskDescription(iSensor_class* pParent, CGanttTaskDo* task,
                                   const CGanttTaskDescriptionInfo& info)
    : CFitClient(1, -1, 0, 0), m_task(task), m_layout(info.settings().layout), m_font(info.font()) {
    sensor_set_sensor_class(&sensor_class(), pParent);
    SensorSetExpression(1, info.settings().expression);
    // Offsets are kept in pixels.
    m_layout.dx = convHimetric2DP(info.settings().layout.dx);
    m_layout.dy = convHimetric2DP(info.settings().layout.dy);
    link(task->data_server(), 0);
}

CTaskDescription::~CTaskDescription() {
    link(nullptr, 0);
}

void CTaskDescription::OnTextChanged(long, long, long, void*) {
    // The text may reach anywhere beside the bar: the chart draws again.
    if (CGanttDrawManager* m = m_task ? dynamic_cast<CGanttDrawManager*>(m_task->GetShapeManager()) : nullptr)
        m->PutEvent(gantt_event::task_layer_invalidated, m_task);
}

std::string CTaskDescription::GetText() {
    if (!m_task || !m_task->data_server()->GetServerItem())
        return {};
    return sensor_text(*this, 1);
}

long CTaskDescription::pixel_height() const {
    if (m_font.points <= 0)
        return 11; // the program's small interface font
    return ::MulDiv(static_cast<int>(m_font.points), 96, 72);
}

win32::Font CTaskDescription::make_font(bool vertical) const {
    LOGFONT lf{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (m_font.points > 0)
        lf.lfHeight = -pixel_height();
    if (!m_font.face.empty()) {
        const std::size_t n = std::min(m_font.face.size(), sizeof(lf.lfFaceName) - 1);
        std::copy_n(m_font.face.c_str(), n, lf.lfFaceName);
        lf.lfFaceName[n] = '\0';
    }
    if (m_font.weight > 0)
        lf.lfWeight = static_cast<LONG>(m_font.weight);
    lf.lfItalic = m_font.italic ? 1 : 0;
    lf.lfEscapement = lf.lfOrientation = vertical ? 2700 : 0;
    return win32::Font{::CreateFontIndirect(&lf)};
}

RECT CTaskDescription::bar_rect() const {
    RECT r = m_task ? m_task->GetRect() : RECT{0, 0, 0, 0};
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

SIZE CTaskDescription::measure_text(HDC dc, const RECT& bar, const std::string& text, bool vertical) const {
    long w = 100000, h = 100000;
    if (!m_layout.outside) {
        const long length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
        const long thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
        w = ::MulDiv(static_cast<int>(length), static_cast<int>(m_layout.size1), 10000);
        h = ::MulDiv(static_cast<int>(thickness), static_cast<int>(m_layout.size2), 10000);
    }
    RECT probe{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &probe,
               DT_LEFT | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL);
    return SIZE{static_cast<LONG>(std::min<long>(w, std::max<long>(0, probe.right - probe.left))),
                static_cast<LONG>(std::min<long>(h, std::max<long>(0, probe.bottom - probe.top)))};
}

vorel_gantt::Dot_run CTaskDescription::dots(const RECT& bar, bool vertical, bool inside) const {
    const long gap = convHimetric2DP(100); // a millimetre between dots
    const long d = convHimetric2DP(m_layout.size1);
    const bool column = (vertical && m_layout.size3 == 0) || (!vertical && m_layout.size3 != 0);
    const long extent = column ? bar.bottom - bar.top : bar.right - bar.left;
    const long avail = ::MulDiv(static_cast<int>(extent), static_cast<int>(m_layout.size2), 10000);
    return dot_run(static_cast<long>(m_colours.size()), d, gap, inside, avail);
}

bool CTaskDescription::GetBoundingRect(RECT& out, HDC dc, bool vertical, const RECT* given) {
    RECT bar = given ? *given : bar_rect();
    if (given) {
        if (bar.left > bar.right)
            std::swap(bar.left, bar.right);
        if (bar.top > bar.bottom)
            std::swap(bar.top, bar.bottom);
    }
    switch (m_layout.kind) {
    case 0: {
        const std::string text = GetText();
        if (text.empty())
            return false;
        const SIZE s = box_size(dc, bar, text, vertical);
        out = place_box(bar, m_layout, vertical, s.cx, s.cy);
        return true;
    }
    case 2: {
        const std::string text = GetText();
        if (text != m_colour_text) {
            m_colour_text = text;
            m_colours = parse_colours(text);
        }
        const Dot_run run = dots(bar, vertical, false);
        if (run.count == 0)
            return false;
        const long d = convHimetric2DP(m_layout.size1);
        const bool column = (vertical && m_layout.size3 == 0) || (!vertical && m_layout.size3 != 0);
        out = place_box(bar, m_layout, vertical, column ? d : run.total, column ? run.total : d);
        return true;
    }
    case 1: {
        // An outside picture's box; inside, the task's own bounds hold it.
        CVQImageBase* image = description_image(GetText());
        if (image == nullptr)
            return false;
        out = image_box(bar, vertical, *image, true);
        return true;
    }
    default:
        // Other kinds take no room.
        return false;
    }
}

CVQImageBase* CTaskDescription::description_image(const std::string& text) {
    CVQImageBase* image = Vorel_resources::instance().GetImage(std::atol(text.c_str()));
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    image->set_max_thumbnails_no(5);
    return image;
}

RECT CTaskDescription::image_box(const RECT& bar, bool vertical, CVQImageBase& image, bool outside) const {
    const long iw = image.GetWidth(), ih = image.GetHeight();
    // Outside the thickness is a length of its own, inside a part of the bar's thickness.
    const long bar_thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    const long thickness =
        outside ? convHimetric2DP(m_layout.size2)
                : ::MulDiv(static_cast<int>(bar_thickness), static_cast<int>(m_layout.size2), 10000);
    const long length = ::MulDiv(static_cast<int>(thickness), static_cast<int>(iw), static_cast<int>(ih));
    return place_box(bar, m_layout, vertical, vertical ? thickness : length, vertical ? length : thickness);
}

void CTaskDescription::draw_image(HDC dc, const RECT& bar, bool vertical) {
    CVQImageBase* image = description_image(GetText());
    if (image == nullptr)
        return;
    const RECT box = image_box(bar, vertical, *image, m_layout.outside);
    const auto draw = [&] {
        if (vertical)
            image->DrawRotated(dc, 0, nullptr, box, -90);
        else
            image->Draw(dc, 0, nullptr, box);
    };
    if (m_layout.outside) {
        draw();
        return;
    }
    // Inside, the picture is cut to its part of the bar's length (0: the whole bar) across the bar's
    // whole thickness, placed by the anchor without the offsets.
    const long along = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const long across = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    const long part = ::MulDiv(static_cast<int>(along),
                               static_cast<int>(m_layout.size1 != 0 ? m_layout.size1 : 10000), 10000);
    vorel_gantt::Description_layout unshifted = m_layout;
    unshifted.dx = unshifted.dy = 0;
    const RECT clip = place_box(bar, unshifted, vertical, vertical ? across : part, vertical ? part : across);
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    draw();
    ::RestoreDC(dc, saved);
}

void CTaskDescription::Draw(HDC dc, bool vertical) {
    const RECT bar = bar_rect();
    if (m_layout.kind == 0)
        draw_text(dc, bar, vertical);
    else if (m_layout.kind == 1)
        draw_image(dc, bar, vertical);
    else if (m_layout.kind == 2)
        draw_dots(dc, bar, vertical);
}

SIZE CTaskDescription::box_size(HDC dc, const RECT& bar, const std::string& text, bool vertical) const {
    SIZE s{};
    {
        const win32::Font font = make_font(false);
        const win32::Selection selected(dc, font.get());
        s = measure_text(dc, bar, text, vertical);
    }
    if (vertical)
        std::swap(s.cx, s.cy);
    return s;
}

void CTaskDescription::draw_text(HDC dc, const RECT& bar, bool vertical) {
    const std::string text = GetText();
    if (text.empty())
        return;
    const UINT align = text_alignment_flags(m_layout, vertical);
    const SIZE s = box_size(dc, bar, text, vertical);
    RECT box = place_box(bar, m_layout, vertical, s.cx, s.cy);
    const win32::Font font = make_font(vertical);
    const win32::Selection selected(dc, font.get());
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    if (vertical) {
        // Turned a quarter: the text runs down from the box's top right.
        ::TextOut(dc, box.right, box.top, text.c_str(), static_cast<int>(text.size()));
    } else {
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box,
                   align | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL |
                       (m_layout.outside ? DT_NOCLIP : DT_END_ELLIPSIS));
    }
    ::SetBkMode(dc, mode);
}

void CTaskDescription::draw_dots(HDC dc, const RECT& bar, bool vertical) {
    const std::string text = GetText();
    if (text != m_colour_text) {
        m_colour_text = text;
        m_colours = parse_colours(text);
    }
    const Dot_run run = dots(bar, vertical, !m_layout.outside);
    if (run.count <= 0)
        return;
    const long d = convHimetric2DP(m_layout.size1);
    const long step = d + convHimetric2DP(100);
    const bool column = (vertical && m_layout.size3 == 0) || (!vertical && m_layout.size3 != 0);
    const RECT box = place_box(bar, m_layout, vertical, column ? d : run.total, column ? run.total : d);
    const win32::Pen outline{::CreatePen(PS_SOLID, 1, RGB(0x32, 0x32, 0x32))};
    const win32::Selection pen(dc, outline.get());
    for (long i = 0; i < run.count; ++i) {
        const long n = column && vertical ? run.count - 1 - i : i;
        const win32::Brush dot{
            ::CreateSolidBrush(static_cast<COLORREF>(m_colours[static_cast<std::size_t>(n)]))};
        const win32::Selection brush(dc, dot.get());
        const long x = column ? box.left : box.left + i * step;
        const long y = column ? box.top + i * step : box.top;
        ::Ellipse(dc, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + d),
                  static_cast<int>(y + d));
    }
}
