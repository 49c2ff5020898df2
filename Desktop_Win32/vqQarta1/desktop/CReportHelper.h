// What one report preview needs of the report engine, wired once: the report definition, the reporter
// that fills it from a database, the printer and the paper it renders on, and the paper the preview
// shows with its current page. The graphic-cell drawer of report pages lives here too.
#pragma once

#include "print/Report_engine.h"

#include <string>
#include <vector>

class CReportHelper {
public:
    CReportHelper();
    virtual ~CReportHelper();
    CReportHelper(const CReportHelper&) = delete;
    CReportHelper& operator=(const CReportHelper&) = delete;

    virtual int get_current_page() const { return current_page; }
    // Hands the target to the paper; when the paper has the page, the printer renders it there.
    virtual int draw_page(HDC target, int page);
    // The paper's pages; 0 without a paper.
    virtual int get_page_count() const;

    CCustomPaper* GetPaper() const noexcept { return paper; }
    // A different paper is taken and marked; every paper gets the preview range.
    void set_paper(CCustomPaper* new_paper);
    bool is_paper_changed() const noexcept { return paper_changed != 0; }
    void set_preview_range(int first, int last) noexcept;
    // Moves to a page the paper has (a negative page is page 0); any other keeps the current page.
    void SetCurrentPage(int page);
    // The paper's state of a page; -1 without a paper.
    int get_page_state(int page) const;
    void set_database(CReportDatabase* db);
    CReportDatabase* get_database() const noexcept { return database; }
    int load_report(const char* path);
    void set_report(const CReport& definition);
    const CReport& get_report() const noexcept { return report; }
    const CReporter& get_reporter() const noexcept { return reporter; }
    const CPrinter& get_printer() const noexcept { return printer; }
    int get_report_loaded() const noexcept { return report_loaded; }
    int run(const std::string& a, const std::string& b, const std::string& c);
    void reset();

    bool get_print_to_file() const noexcept { return print_to_file != 0; }
    void set_print_to_file(bool on) noexcept { print_to_file = on ? 1 : 0; }
    void set_preview_flag(unsigned char flag) noexcept { preview_flag = flag; }
    unsigned char get_preview_flag() const noexcept { return preview_flag; }

private:
    int current_page = 0;
    int paper_changed = 1;
    CCustomPaper* paper = nullptr;
    CReport report;
    CReporter reporter;
    CPrinter printer;
    CReportDatabase* database = nullptr;
    CDLLPaper dll_paper;
    int preview_first = 0;
    int preview_last = -1;
    int print_to_file = 0;
    unsigned char preview_flag = 0;
    int report_loaded = 0;
    std::vector<std::string> arguments = std::vector<std::string>(3);
};

// The custom cell drawer of report pages, installed for the whole run by the first report made. No chart
// registers a graphic for a report here, so every graphic cell shows the placeholder: a cross line, two
// ellipses and a note.
class CReportGraphicInterface {
public:
    static constexpr const char* missing_text = "Specified graphic doesn't exist";

    CReportGraphicInterface();
    ~CReportGraphicInterface();
    static CReportGraphicInterface& instance();
    static void draw_cell(HDC dc, long x, long y, long width, long height, long graphic_id, long extra,
                          float dx, float dy);
    bool is_drawing() const noexcept { return drawing; }

private:
    bool drawing = false;
};
