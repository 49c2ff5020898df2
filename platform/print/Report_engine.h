// The report engine: a report definition (title, paper, columns), a database that gives its rows, a
// reporter that lays the rows out page by page, a printer that draws a page on its paper, and the
// papers a preview shows. A page is composed when it is drawn, so a report of any length holds one
// page in memory, on screen as in a PDF file.
//
//     CReport report;  report.SetDefinition(text);
//     CReporter reporter;  CPrinter printer;  CDLLPaper paper;
//     reporter.SetReport(&report);  reporter.SetPrinter(&printer);  printer.SetPaper(&paper);
//     reporter.SetDatabase(&rows);            // a CReportDatabase of the caller
//     printer.PrintPdf("out.pdf", 0, -1);     // or printer.RenderPage(dc, page)
#pragma once

#include "win32/win32_types.h"

#include <string>
#include <vector>

struct CReportColumn {
    std::string heading;
    std::string field; // the name the database knows the column's values by
    int width_mm = 30;
};

struct CReportGraphic {
    long id = 0;
    int width_mm = 20, height_mm = 10;
};

// A report definition, written as lines of a small text:
//     title "Activities list"
//     orientation landscape           (portrait unless said)
//     graphic 7 60 20                 (a graphic's cell under the title: its id, width, height in mm)
//     column "Code" Code 20           (heading, field, width in millimetres)
// Blank lines and lines starting with '#' are skipped.
class CReport {
public:
    static constexpr int max_columns = 64;
    static constexpr int min_width_mm = 5;
    static constexpr int max_width_mm = 400;

    // Takes a definition; answers 1 when it holds a column, else 0 and the definition is unchanged
    // (GetError says why).
    int SetDefinition(const std::string& text);
    // Reads a definition file (the other arguments are the engine's and not used here): 1 when
    // read, 0 when the file cannot be read or holds no sound definition.
    int LoadReport(const char* path, int, void*, void*, int, void*);

    const std::string& GetTitle() const noexcept { return m_title; }
    const std::vector<CReportColumn>& GetColumns() const noexcept { return m_columns; }
    // The graphic cells under the title of every page, side by side.
    const std::vector<CReportGraphic>& GetGraphics() const noexcept { return m_graphics; }
    // The columns are the count the engine keeps: a report without columns is empty.
    bool IsEmpty() const noexcept { return m_columns.empty(); }
    bool IsLandscape() const noexcept { return m_landscape; }
    // Paper in HIMETRIC (A4 in its orientation) and the margins around the printed area.
    SIZE GetPaper() const noexcept;
    static constexpr long margin_himetric = 1000;
    const std::string& GetError() const noexcept { return m_error; }

private:
    std::string m_title;
    std::vector<CReportColumn> m_columns;
    std::vector<CReportGraphic> m_graphics;
    bool m_landscape = false;
    std::string m_error;
};

// Where a report's rows come from.
class CReportDatabase {
public:
    virtual ~CReportDatabase();
    void SetReport(const CReport* report) noexcept { m_report = report; }
    const CReport* GetReport() const noexcept { return m_report; }
    void SetInterpreter(void* interpreter) noexcept { m_interpreter = interpreter; }
    void* GetInterpreter() const noexcept { return m_interpreter; }

    virtual int GetRowCount() = 0;
    // The text of a row's value for a column of the report (0 the first).
    virtual std::string GetField(int row, int column) = 0;
    // Runs the data source with the given arguments; answers what it made of them (0 nothing).
    virtual int Run(const std::string& a, const std::vector<std::string>& arguments, const std::string& b,
                    const std::string& c);
    // Forgets what a run made.
    virtual void Reset();

protected:
    const CReport* m_report = nullptr;
    void* m_interpreter = nullptr;
};

// One mark of a composed page, in logical units of 1/96 inch from the paper's top-left corner: a text
// (cut at `w` when it is not 0), a line from (x, y) to (x + w, y + h), a filled box, or the cell of a
// graphic (its id in `graphic`) that the custom cell drawer draws.
struct Report_mark {
    enum Kind { draw_text, draw_line, fill_box, graphic_cell } kind = draw_text;
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
    int font_px = 12;
    bool bold = false;
    COLORREF colour = 0;
    long graphic = 0;
};

class CPrinter;

// Lays a report's rows out on its paper: the title and the headings on every page, as many rows as
// fit below them, and the page's number at the foot.
class CReporter {
public:
    static constexpr int units_per_inch = 96;
    static constexpr int title_px = 18;
    static constexpr int text_px = 12;
    static constexpr int row_px = 18;

    void SetReport(const CReport* report) noexcept { m_report = report; }
    void SetPrinter(CPrinter* printer) noexcept;
    void SetInterpreter(void* interpreter) noexcept { m_interpreter = interpreter; }
    void SetDatabase(CReportDatabase* database) noexcept { m_database = database; }
    const CReport* GetReport() const noexcept { return m_report; }
    CReportDatabase* GetDatabase() const noexcept { return m_database; }

    // Rows on one page (at least 1 with a report); 0 without a report.
    int GetRowsPerPage() const;
    // Pages of the report: at least one (the headings) with a report, 0 without a report or database.
    int GetPageCount() const;
    // The marks of a page (0 the first); none outside the pages.
    std::vector<Report_mark> ComposePage(int page) const;

private:
    const CReport* m_report = nullptr;
    CPrinter* m_printer = nullptr;
    void* m_interpreter = nullptr;
    CReportDatabase* m_database = nullptr;
};

// The device-context paper of the engine: draws a page's marks on a DC. Graphic cells go to the custom
// cell drawer installed process-wide.
class CDLLPaper {
public:
    // Draws the marks on a DC whose logical unit is 1/96 inch of the paper; answers 1. A PDF file shows
    // a graphic's cell as the drawer draws it on a picture of the cell.
    int RenderMarks(HDC dc, const std::vector<Report_mark>& marks) const;
    // The word an owner keeps with the paper (0 at first): takes the new one and answers it.
    long Call(long value) noexcept {
        m_user_word = value;
        return m_user_word;
    }
    long GetUserWord() const noexcept { return m_user_word; }

private:
    long m_user_word = 0;
};

// Draws the cell of a graphic the report engine cannot draw itself.
using Custom_cell_drawer = void (*)(HDC dc, long x, long y, long width, long height, long graphic_id,
                                    long extra, float dx, float dy);
class CMfcDCPaper {
public:
    // Null: graphic cells stay empty.
    static void SetCustomCellDrawer(Custom_cell_drawer drawer) noexcept;
    static Custom_cell_drawer GetCustomCellDrawer() noexcept;
};

// Renders the reporter's pages on its paper or into a PDF file.
class CPrinter {
public:
    void SetPaper(CDLLPaper* paper) noexcept { m_paper = paper; }
    CDLLPaper* GetPaper() const noexcept { return m_paper; }
    void SetReporter(const CReporter* reporter) noexcept { m_reporter = reporter; }

    // Draws one page on the DC through the paper; 0 without a paper, a reporter or such a page.
    int RenderPage(HDC dc, int page) const;
    // Writes the pages first..last (-1: to the end) into a PDF file, one page composed at a time, beside
    // the target and renamed over it. Answers the pages written; 0 (target untouched) on failure, with
    // the reason in `error`.
    int PrintPdf(const std::string& path, int first, int last, std::string& error) const;

private:
    CDLLPaper* m_paper = nullptr;
    const CReporter* m_reporter = nullptr;
};

// The paper a preview shows: the reporter's pages within the preview range, and the target the next
// page is drawn on.
class CCustomPaper {
public:
    explicit CCustomPaper(const CReporter* reporter = nullptr) noexcept : m_reporter(reporter) {}
    void SetReporter(const CReporter* reporter) noexcept { m_reporter = reporter; }
    // Pages first..last (last -1: to the end).
    void SetPreviewRange(int first, int last) noexcept;
    int GetPreviewFirst() const noexcept { return m_first; }
    int GetPreviewLast() const noexcept { return m_last; }
    // 1 for a page of the report inside the preview range, 0 for any other.
    int GetPageState(int page) const;
    int GetPageCount() const;
    void SetTarget(HDC target, int x, int y) noexcept;
    HDC GetTarget() const noexcept { return m_target; }

private:
    const CReporter* m_reporter;
    int m_first = 0;
    int m_last = -1;
    HDC m_target = nullptr;
};

// Whether a CUPS queue takes print jobs here, and sending a file to one.
namespace print {
// The queues of the local print service, the default first; none when there is no service.
std::vector<std::string> printer_queues();
// Sends a PDF file to a queue; false with the reason when the service refuses it.
bool send_to_queue(const std::string& queue, const std::string& pdf_path, const std::string& title,
                   int copies, std::string& error);
} // namespace print
