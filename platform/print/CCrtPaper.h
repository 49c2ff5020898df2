// The text paper of the report engine: a report's pages as lines of characters, for printers that
// take plain text and for text files, with the control sequences and faces of its text conversion.
#pragma once

#include "print/Report_engine.h"
#include "win32/gdi_scoped.h"

#include <fstream>
#include <string>
#include <vector>

// What turns report pages into text: the printer's control sequences for its pitches and styles, and
// the faces that show the text in a preview, print it, and print the pages' graphics.
class CTextConversion {
public:
    CTextConversion() = default;
    CTextConversion(const CTextConversion&) = delete;
    CTextConversion& operator=(const CTextConversion&) = delete;

    std::string cpi20, cpi17, cpi12, cpi10, cpi6, cpi5;
    std::string bold, italic, underline, strikeout;
    std::string preview_font, printer_font, graph_font_to_print;

    // Makes the preview's fixed-pitch font from its face (a fixed-pitch face of the system for none),
    // replacing the one made before.
    void InitFonts();
    HFONT GetPreviewFont() const noexcept { return m_previewFont.get(); }

private:
    win32::Font m_previewFont;
};

class CCrtPaper {
public:
    static constexpr int lines_per_inch = 6;

    // The printer's resolution and the pitch in characters per inch.
    CCrtPaper(int dpi_x, int dpi_y, int cpi);
    ~CCrtPaper();
    CCrtPaper(const CCrtPaper&) = delete;
    CCrtPaper& operator=(const CCrtPaper&) = delete;

    CTextConversion& GetTextConversion() noexcept { return m_conversion; }
    int GetCpi() const noexcept { return m_cpi; }
    int GetDpiX() const noexcept { return m_dpiX; }
    int GetDpiY() const noexcept { return m_dpiY; }

    // A page's texts placed on the character grid of the pitch, its ruled lines as dashes; the lines
    // lose their trailing blanks and the page its trailing empty lines.
    std::vector<std::string> LayOut(const std::vector<Report_mark>& marks) const;
    // Shows a page's characters each in its cell, on a DC whose logical unit is 1/96 inch of the
    // paper, in the preview font of the text conversion (made when there is none yet).
    void DrawPage(HDC dc, const std::vector<Report_mark>& marks);

    // Printing into a file, each ending a list of character codes (a code above 127 goes in UTF-8).
    void SetFilePrinting(const std::string& path, const std::vector<int>& line_ending,
                         const std::vector<int>& page_ending);
    void ResetFilePrinting();
    bool IsFilePrinting() const noexcept { return !m_path.empty(); }

    // Begins a job into the file: it is written beside it and renamed over it when the job ends, so a
    // failed job leaves the old file alone. The ratios are the printer's resolution over the screen's;
    // a character keeps its cell whatever they are. False (GetError says why) when there is no file
    // to print into or it cannot be made.
    bool BeginJob(double ratio_x, double ratio_y);
    // One page, its lines each with the line ending and then the page ending.
    bool PrintPage(const std::vector<Report_mark>& marks);
    // True when the file holds every page printed.
    bool EndJob();
    const std::string& GetError() const noexcept { return m_error; }

private:
    using Grid = std::vector<std::vector<std::string>>; // rows of cells, each one character
    Grid grid_of(const std::vector<Report_mark>& marks) const;
    void abandon_job();

    int m_dpiX, m_dpiY, m_cpi;
    CTextConversion m_conversion;
    std::string m_path;
    std::string m_lineEnding, m_pageEnding;
    std::string m_partPath;
    std::ofstream m_out;
    bool m_inJob = false;
    std::string m_error;
};
