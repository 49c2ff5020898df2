#include "print/Report_engine.h"

#include "display/pdf.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

constexpr long a4_short = 21000, a4_long = 29700;

// The words of a definition line: quoted texts ("" inside one is a quote) and runs without blanks.
bool split_words(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += line[i++];
            }
            if (!closed) {
                error = "a quoted text is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool whole_number(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    out = std::stoi(text);
    return true;
}

int mm_to_units(double mm) {
    return static_cast<int>(mm * CReporter::units_per_inch / 25.4 + 0.5);
}

int himetric_to_units(long himetric) {
    return static_cast<int>((static_cast<long long>(himetric) * CReporter::units_per_inch + 1270) / 2540);
}

std::atomic<Custom_cell_drawer> g_cell_drawer{nullptr};

} // namespace

// ---- CReport

int CReport::SetDefinition(const std::string& text) {
    std::string title;
    std::vector<CReportColumn> columns;
    std::vector<CReportGraphic> graphics;
    bool landscape = false;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> words;
    int number = 0;
    const auto fail = [&](const std::string& why) {
        m_error = "line " + std::to_string(number) + ": " + why;
        return 0;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string why;
        if (!split_words(line, words, why))
            return fail(why);
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "title" && words.size() == 2) {
            title = words[1];
        } else if (words[0] == "orientation" && words.size() == 2 &&
                   (words[1] == "portrait" || words[1] == "landscape")) {
            landscape = words[1] == "landscape";
        } else if (words[0] == "graphic" && words.size() == 4) {
            int id = 0, width = 0, height = 0;
            if (!whole_number(words[1], id) || !whole_number(words[2], width) ||
                !whole_number(words[3], height) || width < min_width_mm || width > max_width_mm ||
                height < min_width_mm || height > 100)
                return fail("a graphic is an id, a width and a height in millimetres (up to 100 high)");
            if (graphics.size() >= 8)
                return fail("more than 8 graphics");
            graphics.push_back({id, width, height});
        } else if (words[0] == "column" && words.size() == 4) {
            int width = 0;
            if (!whole_number(words[3], width) || width < min_width_mm || width > max_width_mm)
                return fail("a column's width is a number of millimetres from " +
                            std::to_string(min_width_mm) + " to " + std::to_string(max_width_mm));
            if (words[2].empty())
                return fail("a column names no field");
            if (columns.size() >= static_cast<std::size_t>(max_columns))
                return fail("more than " + std::to_string(max_columns) + " columns");
            columns.push_back({words[1], words[2], width});
        } else {
            return fail("not understood: " + line);
        }
    }
    if (columns.empty()) {
        m_error = "the report has no column";
        return 0;
    }
    m_title = std::move(title);
    m_columns = std::move(columns);
    m_graphics = std::move(graphics);
    m_landscape = landscape;
    m_error.clear();
    return 1;
}

int CReport::LoadReport(const char* path, int, void*, void*, int, void*) {
    if (path == nullptr || *path == 0) {
        m_error = "no report file given";
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_error = std::string("the report file \"") + path + "\" cannot be read";
        return 0;
    }
    // A definition is a few lines: anything far longer is not one.
    constexpr std::size_t longest = 1 << 20;
    std::string text(longest + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > longest) {
        m_error = std::string("the report file \"") + path + "\" is too long";
        return 0;
    }
    return SetDefinition(text);
}

SIZE CReport::GetPaper() const noexcept {
    return m_landscape ? SIZE{a4_long, a4_short} : SIZE{a4_short, a4_long};
}

// ---- CReportDatabase

CReportDatabase::~CReportDatabase() = default;

int CReportDatabase::Run(const std::string&, const std::vector<std::string>&, const std::string&,
                         const std::string&) {
    return 0;
}

void CReportDatabase::Reset() {}

// ---- CReporter

void CReporter::SetPrinter(CPrinter* printer) noexcept {
    m_printer = printer;
    if (printer != nullptr)
        printer->SetReporter(this);
}

namespace {

struct Page_frame {
    int left, top, right, bottom; // the printed area
    int graphics_top;             // the graphics' band under the title
    int rows_top;                 // the first row's top
    int rows_bottom;              // where rows end: the footer's band below
};

Page_frame frame_of(const CReport& report) {
    const SIZE paper = report.GetPaper();
    const int margin = himetric_to_units(CReport::margin_himetric);
    Page_frame f{};
    f.left = margin;
    f.top = margin;
    f.right = himetric_to_units(paper.cx) - margin;
    f.bottom = himetric_to_units(paper.cy) - margin;
    const int title_band = report.GetTitle().empty() ? 0 : CReporter::title_px + 10;
    int graphics_band = 0;
    for (const CReportGraphic& g : report.GetGraphics())
        graphics_band = std::max(graphics_band, mm_to_units(g.height_mm) + 8);
    f.graphics_top = f.top + title_band;
    f.rows_top = f.top + title_band + graphics_band + CReporter::row_px + 2;
    f.rows_bottom = f.bottom - CReporter::row_px - 4;
    return f;
}

} // namespace

int CReporter::GetRowsPerPage() const {
    if (m_report == nullptr)
        return 0;
    const Page_frame f = frame_of(*m_report);
    return std::max(1, (f.rows_bottom - f.rows_top) / row_px);
}

int CReporter::GetPageCount() const {
    if (m_report == nullptr || m_database == nullptr)
        return 0;
    const long long rows = std::max(0, m_database->GetRowCount());
    const int per_page = GetRowsPerPage();
    return static_cast<int>(std::max<long long>(1, (rows + per_page - 1) / per_page));
}

std::vector<Report_mark> CReporter::ComposePage(int page) const {
    std::vector<Report_mark> marks;
    const int pages = GetPageCount();
    if (page < 0 || page >= pages)
        return marks;
    const CReport& report = *m_report;
    const Page_frame f = frame_of(report);
    const int per_page = GetRowsPerPage();
    const int rows = std::max(0, m_database->GetRowCount());
    const int first = page * per_page;
    const int last = std::min(rows, first + per_page);
    const auto& columns = report.GetColumns();
    marks.reserve(static_cast<std::size_t>((last - first + 1) * static_cast<int>(columns.size()) + 8));

    int y = f.top;
    if (!report.GetTitle().empty()) {
        marks.push_back({Report_mark::draw_text, f.left, y, f.right - f.left, title_px, report.GetTitle(),
                         title_px, true, 0});
        y += title_px + 10;
    }
    if (!report.GetGraphics().empty()) {
        int gx = f.left, band = 0;
        for (const CReportGraphic& g : report.GetGraphics()) {
            const int w = std::min(mm_to_units(g.width_mm), std::max(0, f.right - gx));
            if (w > 0) {
                Report_mark cell{
                    Report_mark::graphic_cell, gx, y, w, mm_to_units(g.height_mm), {}, 0, false, 0};
                cell.graphic = g.id;
                marks.push_back(std::move(cell));
            }
            gx += mm_to_units(g.width_mm) + 8;
            band = std::max(band, mm_to_units(g.height_mm) + 8);
        }
        y += band;
    }
    // Column edges: as wide as defined, the last ones cut at the printed area's right edge.
    std::vector<int> lefts;
    int x = f.left;
    for (const CReportColumn& c : columns) {
        lefts.push_back(x);
        x += mm_to_units(c.width_mm);
    }
    const auto cell_width = [&](std::size_t i) {
        const int right = i + 1 < lefts.size() ? lefts[i + 1] : x;
        return std::max(0, std::min(right, f.right) - lefts[i] - 4);
    };
    const int table_right = std::min(x, f.right);
    marks.push_back(
        {Report_mark::fill_box, f.left, y, table_right - f.left, row_px, {}, 0, false, RGB(224, 224, 224)});
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (lefts[i] < f.right)
            marks.push_back({Report_mark::draw_text, lefts[i] + 2, y + (row_px - text_px) / 2, cell_width(i),
                             text_px, columns[i].heading, text_px, true, 0});
    y += row_px;
    marks.push_back({Report_mark::draw_line, f.left, y, table_right - f.left, 0, {}, 0, false, 0});
    y += 2;
    for (int row = first; row < last; ++row, y += row_px) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (lefts[i] >= f.right)
                break;
            std::string value = m_database->GetField(row, static_cast<int>(i));
            if (!value.empty())
                marks.push_back({Report_mark::draw_text, lefts[i] + 2, y + (row_px - text_px) / 2,
                                 cell_width(i), text_px, std::move(value), text_px, false, 0});
        }
    }
    marks.push_back({Report_mark::draw_line,
                     f.left,
                     f.rows_bottom + 2,
                     table_right - f.left,
                     0,
                     {},
                     0,
                     false,
                     RGB(160, 160, 160)});
    marks.push_back({Report_mark::draw_text, f.left, f.bottom - text_px, 0, text_px,
                     "Pagina " + std::to_string(page + 1) + " di " + std::to_string(pages), text_px, false,
                     RGB(64, 64, 64)});
    return marks;
}

// ---- Papers

void CMfcDCPaper::SetCustomCellDrawer(Custom_cell_drawer drawer) noexcept {
    g_cell_drawer.store(drawer);
}

Custom_cell_drawer CMfcDCPaper::GetCustomCellDrawer() noexcept {
    return g_cell_drawer.load();
}

int CDLLPaper::RenderMarks(HDC dc, const std::vector<Report_mark>& marks) const {
    if (dc == nullptr)
        return 0;
    const win32::Font fonts[2] = {
        win32::Font(::CreateFont(-CReporter::text_px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")),
        win32::Font(::CreateFont(-CReporter::text_px, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"))};
    const win32::Font title(
        ::CreateFont(-CReporter::title_px, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    const win32::Saved_dc saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (const Report_mark& m : marks) {
        switch (m.kind) {
        case Report_mark::draw_text: {
            ::SelectObject(dc, m.font_px == CReporter::title_px ? title.get() : fonts[m.bold ? 1 : 0].get());
            ::SetTextColor(dc, m.colour);
            if (m.w > 0) {
                RECT cell{m.x, m.y, m.x + m.w, m.y + m.font_px + 6};
                ::ExtTextOut(dc, m.x, m.y, ETO_CLIPPED, &cell, m.text.c_str(),
                             static_cast<UINT>(m.text.size()), nullptr);
            } else {
                ::TextOut(dc, m.x, m.y, m.text.c_str(), static_cast<int>(m.text.size()));
            }
            break;
        }
        case Report_mark::draw_line: {
            const win32::Pen pen(::CreatePen(PS_SOLID, 1, m.colour));
            const win32::Selection selected(dc, pen.get());
            ::MoveToEx(dc, m.x, m.y, nullptr);
            ::LineTo(dc, m.x + m.w, m.y + m.h);
            break;
        }
        case Report_mark::fill_box: {
            win32::fill_solid(dc, RECT{m.x, m.y, m.x + m.w, m.y + m.h}, m.colour);
            break;
        }
        case Report_mark::graphic_cell:
            if (Custom_cell_drawer drawer = g_cell_drawer.load()) {
                ::SelectObject(dc, fonts[0].get());
                ::SetTextColor(dc, 0);
                drawer(dc, m.x, m.y, m.w, m.h, m.graphic, 0, 0.f, 0.f);
            }
            break;
        }
    }
    return 1;
}

namespace {

// A graphic's cell for a PDF page: the drawer draws it on a white picture of the cell, which goes in
// as filled boxes of its runs of equal colour, line by line (a cell is small and mostly white).
void add_graphic_picture(const Report_mark& m, std::vector<display::PdfMark>& out) {
    Custom_cell_drawer drawer = g_cell_drawer.load();
    if (drawer == nullptr || m.w <= 0 || m.h <= 0)
        return;
    const win32::Window_dc screen(nullptr);
    const win32::Memory_bitmap picture(screen.get(), m.w, m.h);
    HDC dc = picture.dc();
    RECT all{0, 0, m.w, m.h};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const win32::Font font(
        ::CreateFont(-CReporter::text_px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    const win32::Selection font_selected(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    drawer(dc, 0, 0, m.w, m.h, m.graphic, 0, 0.f, 0.f);
    for (int y = 0; y < m.h; ++y) {
        int x = 0;
        while (x < m.w) {
            const COLORREF c = ::GetPixel(dc, x, y);
            int end = x + 1;
            while (end < m.w && ::GetPixel(dc, end, y) == c)
                ++end;
            if (c != RGB(255, 255, 255)) {
                display::PdfMark box;
                box.kind = display::PdfMark::fill_box;
                box.x = m.x + x;
                box.y = m.y + y;
                box.w = end - x;
                box.h = 1;
                box.rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                out.push_back(std::move(box));
            }
            x = end;
        }
    }
}

} // namespace

int CPrinter::RenderPage(HDC dc, int page) const {
    if (m_paper == nullptr || m_reporter == nullptr || page < 0 || page >= m_reporter->GetPageCount())
        return 0;
    return m_paper->RenderMarks(dc, m_reporter->ComposePage(page));
}

int CPrinter::PrintPdf(const std::string& path, int first, int last, std::string& error) const {
    if (m_reporter == nullptr || m_reporter->GetReport() == nullptr || m_reporter->GetDatabase() == nullptr) {
        error = "no report to print";
        return 0;
    }
    const int pages = m_reporter->GetPageCount();
    first = std::max(0, first);
    last = last < 0 ? pages - 1 : std::min(last, pages - 1);
    if (first > last) {
        error = "the report has no page in the range asked for";
        return 0;
    }
    // The document's pixels are the layout's units: marks go in unchanged.
    const SIZE paper = m_reporter->GetReport()->GetPaper();
    display::PdfDocument pdf;
    if (!pdf.begin(path, paper.cx / 100.0, paper.cy / 100.0, CReporter::units_per_inch)) {
        error = "the file \"" + path + "\" cannot be written";
        return 0;
    }
    std::vector<display::PdfMark> marks;
    for (int page = first; page <= last; ++page) {
        marks.clear();
        for (Report_mark& m : m_reporter->ComposePage(page)) {
            if (m.kind == Report_mark::graphic_cell) {
                add_graphic_picture(m, marks);
                continue;
            }
            display::PdfMark out;
            out.kind = m.kind == Report_mark::draw_text   ? display::PdfMark::draw_text
                       : m.kind == Report_mark::draw_line ? display::PdfMark::draw_line
                                                          : display::PdfMark::fill_box;
            out.x = m.x;
            out.y = m.y;
            out.w = m.w;
            out.h = m.h;
            out.text = std::move(m.text);
            out.font_px = m.font_px;
            out.bold = m.bold;
            out.rgb = (GetRValue(m.colour) << 16) | (GetGValue(m.colour) << 8) | GetBValue(m.colour);
            marks.push_back(std::move(out));
        }
        if (!pdf.add_page(marks)) {
            error = "the file \"" + path + "\" cannot be written";
            return 0;
        }
    }
    if (!pdf.finish()) {
        error = "the file \"" + path + "\" cannot be written";
        return 0;
    }
    return last - first + 1;
}

void CCustomPaper::SetPreviewRange(int first, int last) noexcept {
    m_first = std::max(0, first);
    m_last = last;
}

int CCustomPaper::GetPageCount() const {
    const int pages = m_reporter != nullptr ? m_reporter->GetPageCount() : 0;
    const int last = m_last < 0 ? pages - 1 : std::min(m_last, pages - 1);
    return std::max(0, last - m_first + 1);
}

int CCustomPaper::GetPageState(int page) const {
    const int pages = m_reporter != nullptr ? m_reporter->GetPageCount() : 0;
    const int last = m_last < 0 ? pages - 1 : std::min(m_last, pages - 1);
    return page >= m_first && page <= last ? 1 : 0;
}

void CCustomPaper::SetTarget(HDC target, int, int) noexcept {
    m_target = target;
}
