#include "print/CCrtPaper.h"

#include "vqcore/utf8.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::string encoded(const std::vector<int>& codes) {
    std::string out;
    for (int code : codes)
        utf8::append(out, static_cast<char32_t>(std::clamp(code, 0, 0x10FFFF)));
    return out;
}

// The characters of a UTF-8 text, each whole, so that a cell never holds half of one.
std::vector<std::string> characters_of(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t n = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 1;
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

void CTextConversion::InitFonts() {
    const char* face = preview_font.empty() ? "Liberation Mono" : preview_font.c_str();
    m_previewFont.reset(::CreateFont(-CReporter::text_px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face));
}

CCrtPaper::CCrtPaper(int dpi_x, int dpi_y, int cpi)
    : m_dpiX(std::max(1, dpi_x)), m_dpiY(std::max(1, dpi_y)), m_cpi(std::max(1, cpi)) {}

CCrtPaper::~CCrtPaper() {
    abandon_job();
}

CCrtPaper::Grid CCrtPaper::grid_of(const std::vector<Report_mark>& marks) const {
    constexpr int unit = CReporter::units_per_inch;
    const auto column_of = [this](int x) { return std::max(0, (x * m_cpi + unit / 2) / unit); };
    const auto row_of = [](int y) { return std::max(0, (y * lines_per_inch + unit / 2) / unit); };
    std::vector<std::vector<std::string>> grid;
    const auto put = [&grid](int row, int column, const std::string& character) {
        if (static_cast<int>(grid.size()) <= row)
            grid.resize(static_cast<std::size_t>(row) + 1);
        auto& line = grid[static_cast<std::size_t>(row)];
        if (static_cast<int>(line.size()) <= column)
            line.resize(static_cast<std::size_t>(column) + 1, " ");
        line[static_cast<std::size_t>(column)] = character;
    };
    // Rules first, so that a text laid over one shows.
    for (const Report_mark& m : marks)
        if (m.kind == Report_mark::draw_line && m.h == 0 && m.w != 0) {
            const int from = column_of(std::min(m.x, m.x + m.w)), to = column_of(std::max(m.x, m.x + m.w));
            for (int c = from; c < to; ++c)
                put(row_of(m.y), c, "-");
        }
    for (const Report_mark& m : marks) {
        if (m.kind != Report_mark::draw_text)
            continue;
        const int first = column_of(m.x);
        const int room = m.w > 0 ? std::max(0, column_of(m.x + m.w) - first) : -1;
        int column = first;
        for (const std::string& character : characters_of(m.text)) {
            if (room >= 0 && column - first >= room)
                break;
            put(row_of(m.y), column++, character);
        }
    }
    return grid;
}

std::vector<std::string> CCrtPaper::LayOut(const std::vector<Report_mark>& marks) const {
    Grid grid = grid_of(marks);
    std::vector<std::string> lines;
    lines.reserve(grid.size());
    for (auto& cells : grid) {
        while (!cells.empty() && cells.back() == " ")
            cells.pop_back();
        std::string line;
        for (const std::string& c : cells)
            line += c;
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void CCrtPaper::DrawPage(HDC dc, const std::vector<Report_mark>& marks) {
    if (m_conversion.GetPreviewFont() == nullptr)
        m_conversion.InitFonts();
    const HGDIOBJ old_font = ::SelectObject(dc, m_conversion.GetPreviewFont());
    const int old_mode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = ::SetTextColor(dc, RGB(0, 0, 0));
    constexpr int unit = CReporter::units_per_inch;
    const Grid grid = grid_of(marks);
    for (std::size_t row = 0; row < grid.size(); ++row)
        for (std::size_t column = 0; column < grid[row].size(); ++column) {
            const std::string& c = grid[row][column];
            if (c != " ")
                ::TextOut(dc, static_cast<int>(column) * unit / m_cpi,
                          static_cast<int>(row) * unit / lines_per_inch, c.c_str(),
                          static_cast<int>(c.size()));
        }
    ::SetTextColor(dc, old_colour);
    ::SetBkMode(dc, old_mode);
    ::SelectObject(dc, old_font);
}

void CCrtPaper::SetFilePrinting(const std::string& path, const std::vector<int>& line_ending,
                                const std::vector<int>& page_ending) {
    m_path = path;
    m_lineEnding = encoded(line_ending);
    m_pageEnding = encoded(page_ending);
}

void CCrtPaper::ResetFilePrinting() {
    abandon_job();
    m_path.clear();
    m_lineEnding.clear();
    m_pageEnding.clear();
}

bool CCrtPaper::BeginJob(double, double) {
    abandon_job();
    m_error.clear();
    if (m_path.empty()) {
        m_error = "no file to print into";
        return false;
    }
    m_partPath = m_path + ".part";
    m_out.open(m_partPath, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        m_error = "the file \"" + m_path + "\" cannot be written";
        m_partPath.clear();
        return false;
    }
    m_inJob = true;
    return true;
}

bool CCrtPaper::PrintPage(const std::vector<Report_mark>& marks) {
    if (!m_inJob)
        return false;
    for (const std::string& line : LayOut(marks))
        m_out << line << m_lineEnding;
    m_out << m_pageEnding;
    return static_cast<bool>(m_out);
}

bool CCrtPaper::EndJob() {
    if (!m_inJob)
        return false;
    m_inJob = false;
    m_out.close();
    std::error_code ec;
    if (m_out.fail() || (std::filesystem::rename(m_partPath, m_path, ec), ec)) {
        m_error = "the file \"" + m_path + "\" cannot be written";
        std::filesystem::remove(m_partPath, ec);
        m_partPath.clear();
        return false;
    }
    m_partPath.clear();
    return true;
}

void CCrtPaper::abandon_job() {
    if (!m_inJob)
        return;
    m_inJob = false;
    m_out.close();
    std::error_code ec;
    std::filesystem::remove(m_partPath, ec);
    m_partPath.clear();
}
