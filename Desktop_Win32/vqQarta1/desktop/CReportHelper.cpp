#include "desktop/CReportHelper.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int locale_buffer = 40;

// A value of the user's locale; empty when it cannot be read.
std::string user_locale_text(LCTYPE type) {
    char buffer[locale_buffer] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, locale_buffer) <= 0)
        return {};
    buffer[locale_buffer - 1] = '\0';
    return buffer;
}

} // namespace

int locale_group_size(const char* grouping) {
    std::string digits;
    for (const char* p = grouping != nullptr ? grouping : ""; std::isdigit(static_cast<unsigned char>(*p));
         ++p)
        digits += *p;
    // Long runs of digits are no group size: they read as none.
    const int size = digits.size() > 4 ? 0 : std::atoi(digits.c_str());
    return size <= 0 ? 3 : size;
}

CReportHelper::CReportHelper() {
    reporter.SetReport(&report);
    reporter.SetPrinter(&printer);
    reporter.SetInterpreter(nullptr);
    printer.SetPaper(&dll_paper);
}

CReportHelper::~CReportHelper() = default;

int CReportHelper::draw_page(HDC target, int page) {
    if (paper == nullptr)
        return 0;
    paper->SetTarget(target, 0, 0);
    if (paper->GetPageState(page) != 1)
        return 0;
    return printer.RenderPage(target, page);
}

int CReportHelper::get_page_count() const {
    return paper != nullptr ? paper->GetPageCount() : 0;
}

void CReportHelper::set_paper(CCustomPaper* new_paper) {
    if (new_paper != paper) {
        paper = new_paper;
        paper_changed = 1;
    }
    if (paper != nullptr)
        paper->SetPreviewRange(preview_first, preview_last);
}

void CReportHelper::set_preview_range(int first, int last) noexcept {
    preview_first = first;
    preview_last = last;
}

void CReportHelper::SetCurrentPage(int page) {
    if (page < 0)
        page = 0;
    if (paper != nullptr && paper->GetPageState(page) == 1)
        current_page = page;
}

int CReportHelper::get_page_state(int page) const {
    return paper != nullptr ? paper->GetPageState(page) : -1;
}

void CReportHelper::set_database(CReportDatabase* db) {
    database = db;
    if (db == nullptr) {
        reporter.SetDatabase(nullptr);
        return;
    }
    db->SetReport(&report);
    reporter.SetDatabase(db);
    // Our report definitions carry no interpreter of their own: the database reads its rows itself.
    db->SetInterpreter(nullptr);
}

int CReportHelper::load_report(const char* path) {
    report_loaded = report.LoadReport(path, 0, nullptr, nullptr, 0, nullptr);
    return report_loaded;
}

void CReportHelper::set_report(const CReport& definition) {
    report = definition;
    report_loaded = 1;
}

int CReportHelper::run(const std::string& a, const std::string& b, const std::string& c) {
    arguments = {a, b, c};
    return database != nullptr ? database->Run(a, arguments, b, c) : 0;
}

void CReportHelper::reset() {
    texts[5] = default_texts[0];
    texts[6] = default_texts[1];
    report_loaded = 0;
    if (!report.IsEmpty() && database != nullptr)
        database->Reset();
}

void CReportHelper::set_locale_formats() {
    // A name the locale does not give keeps the one the core library has.
    const auto name = [](LCTYPE type, auto set, int index) {
        const std::string text = user_locale_text(type);
        if (!text.empty())
            set(index, text.c_str());
    };
    // Sunday is day 0 of the core library and the seventh day of the locale.
    name(LOCALE_SDAYNAME7, &vq_date::SetDayName, 0);
    name(LOCALE_SABBREVDAYNAME7, &vq_date::SetAbbrevDayName, 0);
    for (int day = 1; day <= 6; ++day) {
        name(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day - 1), &vq_date::SetDayName, day);
        name(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + day - 1), &vq_date::SetAbbrevDayName, day);
    }
    for (int month = 0; month < 12; ++month) {
        name(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month), &vq_date::SetMonthName, month);
        name(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month), &vq_date::SetAbbrevMonthName, month);
    }
    const std::string am = user_locale_text(LOCALE_S1159), pm = user_locale_text(LOCALE_S2359);
    vq_date::SetAMPMSymbols(am.empty() ? nullptr : am.c_str(), pm.empty() ? nullptr : pm.c_str());

    const auto first_char = [](LCTYPE type) { return user_locale_text(type)[0]; };
    vq_number::SetCurrencyFormatChars(first_char(LOCALE_SMONTHOUSANDSEP), first_char(LOCALE_SMONDECIMALSEP),
                                      locale_group_size(user_locale_text(LOCALE_SMONGROUPING).c_str()),
                                      std::atoi(user_locale_text(LOCALE_ICURRDIGITS).c_str()));
    vq_number::SetNumberFormatChars(first_char(LOCALE_STHOUSAND), first_char(LOCALE_SDECIMAL),
                                    locale_group_size(user_locale_text(LOCALE_SGROUPING).c_str()),
                                    std::atoi(user_locale_text(LOCALE_IDIGITS).c_str()));
}

// ---- The further settings

void CReportHelper::set_words(unsigned long first, unsigned long second, unsigned long third) noexcept {
    words[0] = first;
    words[1] = second;
    words[2] = third;
}

void CReportHelper::get_words(unsigned long& first, unsigned long& second,
                              unsigned long& third) const noexcept {
    first = words[0];
    second = words[1];
    third = words[2];
}

vq_string CReportHelper::get_text(int index) const {
    return index >= 0 && index < text_count ? texts[index] : vq_string();
}

void CReportHelper::set_text(int index, const vq_string& text) {
    if (index >= 0 && index < text_count)
        texts[index] = text;
}

int CReportHelper::get_number(int index) const noexcept {
    return index >= 0 && index < number_count ? numbers[index] : 0;
}

void CReportHelper::set_number(int index, int value) noexcept {
    if (index >= 0 && index < number_count)
        numbers[index] = value;
}

vq_string CReportHelper::get_default_text(int which) const {
    return which == 0 || which == 1 ? default_texts[which] : vq_string();
}

void CReportHelper::set_default_text(int which, const vq_string& text) {
    if (which == 0 || which == 1)
        default_texts[which] = text;
}

// ---- CReportGraphicInterface

CReportGraphicInterface::CReportGraphicInterface() {
    CMfcDCPaper::SetCustomCellDrawer(&CReportGraphicInterface::draw_cell);
}

CReportGraphicInterface::~CReportGraphicInterface() {
    CMfcDCPaper::SetCustomCellDrawer(nullptr);
}

CReportGraphicInterface& CReportGraphicInterface::instance() {
    static CReportGraphicInterface drawer;
    return drawer;
}

void CReportGraphicInterface::register_graphic(long graphic_id, const CReportGraphicInfo& info) {
    graphics[graphic_id] = info;
}

void CReportGraphicInterface::unregister_graphic(long graphic_id) {
    graphics.erase(graphic_id);
}

const CReportGraphicInfo* CReportGraphicInterface::find_graphic(long graphic_id) const {
    const auto it = graphics.find(graphic_id);
    return it != graphics.end() ? &it->second : nullptr;
}

namespace {

// A chart that fits its sheet to the cell is laid out on a sheet of the cell's size in centimetres;
// one already on exactly that sheet is left as it is, so repeated pages do not lay it out again.
void fit_chart_to_cell(HDC dc, CShapeManager& chart, const RECT& cell) {
    const int dpi_x = ::GetDeviceCaps(dc, LOGPIXELSX), dpi_y = ::GetDeviceCaps(dc, LOGPIXELSY);
    if (dpi_x <= 0 || dpi_y <= 0)
        return;
    const double width_cm = (cell.right - cell.left) * 2.54 / dpi_x;
    const double height_cm = (cell.bottom - cell.top) * 2.54 / dpi_y;
    double now_width = 0.0, now_height = 0.0;
    if (chart.GetUserSheetSizeCm(now_width, now_height) && now_width == width_cm && now_height == height_cm)
        return;
    if (!chart.SetUserSheetSizeCm(width_cm, height_cm))
        return;
    if (CMultiLayerCalcManager* layers = chart.GetCalcManager())
        layers->ResetMultiLayerData();
    chart.UpdateAllAreas(1, 0, nullptr);
}

// A registered chart in its cell: its drawing from the origin on, at its zoom, clipped to the cell (its
// top edge a pixel higher, where a cell's frame line lies). The origin lands on the cell's top-left
// through the physical rectangle, so the window origin stays where the page has it.
void draw_registered_graphic(HDC dc, const CReportGraphicInfo& info, const RECT& cell, float dx, float dy) {
    if (info.fit_sheet && info.shape_manager != nullptr)
        fit_chart_to_cell(dc, *info.shape_manager, cell);
    CDrawArea* area = info.draw_area;
    if (area == nullptr)
        return;
    CGraphItemArea* window = info.window_area;
    if (window != nullptr) {
        window->SetPrinting(true);
        window->SetOutputDC(dc);
    }
    const POINT origin{static_cast<LONG>(info.origin_x + dx), static_cast<LONG>(info.origin_y + dy)};
    const float old_zoom = area->GetZoom();
    const RECT old_physical = area->GetPhysicalRect(), old_visible = area->GetPhysicalVisibleRect();
    const RECT old_logical = area->GetLogicalRect();
    const POINT old_top_left = area->GetLogTopLeft();
    area->SetZoom(static_cast<float>(info.zoom));
    area->SetPhysicalRect(cell, false);
    area->SetPhysicalVisibleRect(cell, false);
    area->SetLogicalRect(RECT{origin.x, origin.y, origin.x + 30000, origin.y + 30000});
    area->SetLogTopLeft(origin);
    const int saved = ::SaveDC(dc);
    {
        const win32::Region clip{::CreateRectRgn(cell.left, cell.top - 1, cell.right, cell.bottom)};
        ::ExtSelectClipRgn(dc, clip.get(), RGN_AND);
    }
    ::SetMapMode(dc, MM_TEXT);
    area->SetOutputDC(dc);
    area->Draw();
    area->SetOutputDC(nullptr);
    ::RestoreDC(dc, saved);
    area->SetZoom(old_zoom);
    area->SetPhysicalRect(old_physical, false);
    area->SetPhysicalVisibleRect(old_visible, false);
    area->SetLogicalRect(old_logical);
    area->SetLogTopLeft(old_top_left);
    if (window != nullptr) {
        window->SetOutputDC(nullptr);
        window->SetPrinting(false);
    }
}

} // namespace

void CReportGraphicInterface::draw_cell(HDC dc, long x, long y, long width, long height, long graphic_id,
                                        long, float dx, float dy) {
    CReportGraphicInterface& self = instance();
    if (dc == nullptr)
        return;
    const int left = static_cast<int>(x), top = static_cast<int>(y);
    const int right = static_cast<int>(x + width), bottom = static_cast<int>(y + height);
    if (const CReportGraphicInfo* info = self.find_graphic(graphic_id)) {
        if (!info->enabled)
            return;
        self.drawing = true;
        draw_registered_graphic(dc, *info, RECT{left, top, right, bottom}, dx, dy);
        self.drawing = false;
        return;
    }
    self.drawing = true;
    const int mid_x = static_cast<int>(x + width / 2), mid_y = static_cast<int>(y + height / 2);
    ::MoveToEx(dc, left, top, nullptr);
    ::LineTo(dc, right, bottom);
    ::Ellipse(dc, left, top, mid_x, mid_y);
    ::Ellipse(dc, mid_x, mid_y, right, bottom);
    ::ExtTextOut(dc, left, top, 0, nullptr, missing_text, static_cast<UINT>(std::strlen(missing_text)),
                 nullptr);
    self.drawing = false;
}
