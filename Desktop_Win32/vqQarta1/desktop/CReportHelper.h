// What one report preview needs of the report engine, wired once: the report definition, the reporter
// that fills it from a database, the printer and the paper it renders on, and the paper the preview
// shows with its current page. The graphic-cell drawer of report pages lives here too.
#pragma once

#include "print/Report_engine.h"
#include "vqcore/vq_string.h"

#include <map>
#include <string>
#include <vector>

class CReportHelper {
public:
    static constexpr int text_count = 14;
    static constexpr int number_count = 6;

    CReportHelper();
    virtual ~CReportHelper();
    CReportHelper(const CReportHelper&) = delete;
    CReportHelper& operator=(const CReportHelper&) = delete;

    // What the engine asks of the helper, in this order.
    virtual int get_first_number() const { return numbers[1]; }
    virtual int get_second_number() const { return numbers[2]; }
    virtual int get_current_page() const { return current_page; }
    virtual bool can_show_pages() const { return true; }
    virtual bool can_print_pages() const { return true; }
    virtual bool can_page_through() const { return true; }
    // Hands the target to the paper; when the paper has the page, the printer renders it there.
    virtual int draw_page(HDC target, int page);
    virtual bool can_draw_page(int /*page*/) const { return true; }
    // The paper's pages; 0 without a paper.
    virtual int get_page_count() const;
    virtual long dll_paper_call(long value) { return dll_paper.Call(value); }
    // The user's locale names of days, months and the day's halves, and its number and currency signs,
    // into the core library's formats.
    virtual void set_locale_formats();

    CCustomPaper* GetPaper() const noexcept { return paper; }
    // A different paper is taken and marked; every paper gets the preview range.
    void set_paper(CCustomPaper* new_paper);
    bool is_paper_changed() const noexcept { return paper_changed != 0; }
    void set_preview_range(int first, int last) noexcept;
    void get_preview_range(int& first, int& last) const noexcept {
        first = preview_first;
        last = preview_last;
    }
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
    const CDLLPaper& get_dll_paper() const noexcept { return dll_paper; }
    int get_report_loaded() const noexcept { return report_loaded; }
    int run(const std::string& a, const std::string& b, const std::string& c);
    // Puts the sixth and seventh texts back to their defaults and forgets the load; a report with
    // columns has its database forget its run too.
    void reset();

    bool get_print_to_file() const noexcept { return print_to_file != 0; }
    void set_print_to_file(bool on) noexcept { print_to_file = on ? 1 : 0; }
    void set_preview_flag(unsigned char flag) noexcept { preview_flag = flag; }
    unsigned char get_preview_flag() const noexcept { return preview_flag; }

    // ---- The further settings the engine keeps with a report (index from 0; others are ignored)
    void set_words(unsigned long first, unsigned long second, unsigned long third) noexcept;
    void get_words(unsigned long& first, unsigned long& second, unsigned long& third) const noexcept;
    vq_string get_text(int index) const;
    void set_text(int index, const vq_string& text);
    int get_number(int index) const noexcept;
    void set_number(int index, int value) noexcept;
    // The texts reset() gives the sixth and seventh texts (0 and 1).
    vq_string get_default_text(int which) const;
    void set_default_text(int which, const vq_string& text);
    // The report properties' "Text printing" is the first number.
    bool IsTextPrinting() const noexcept { return numbers[0] != 0; }
    void SetTextPrinting(bool on) noexcept { numbers[0] = on ? 1 : 0; }
    // The report properties' two texts are the sixth and seventh.
    vq_string GetPropertiesText1() const { return texts[5]; }
    vq_string GetPropertiesText2() const { return texts[6]; }
    void SetPropertiesText1(const vq_string& text) { texts[5] = text; }
    void SetPropertiesText2(const vq_string& text) { texts[6] = text; }

private:
    int current_page = 0;
    int paper_changed = 1;
    CCustomPaper* paper = nullptr;
    CReport report;
    CReporter reporter;
    CPrinter printer;
    CReportDatabase* database = nullptr;
    CDLLPaper dll_paper;
    unsigned long words[3] = {0, 0, 0};
    vq_string texts[text_count];
    int numbers[number_count] = {0, 0, 0, 0, -1, 1};
    unsigned char preview_flag = 0;
    vq_string default_texts[2];
    int preview_first = 0;
    int preview_last = -1;
    int print_to_file = 0;
    int report_loaded = 0;
    std::vector<std::string> arguments = std::vector<std::string>(3);
};

// The monetary or number group size from the locale's grouping text ("3;0" gives 3): its leading
// digits read as a number, 3 when that is 0 or less.
int locale_group_size(const char* grouping);

class CDrawArea;
class CGraphItemArea;
class CShapeManager;

// How a chart registered for report cells draws there.
struct CReportGraphicInfo {
    CShapeManager* shape_manager = nullptr;
    CGraphItemArea* window_area = nullptr;
    CDrawArea* draw_area = nullptr;
    bool enabled = true;
    bool fit_sheet = false;
    double zoom = 1.0;
    int origin_x = 0;
    int origin_y = 0;
};

// The custom cell drawer of report pages, installed for the whole run by the first report made. A chart
// registered under a cell's graphic number draws there (fitting its sheet to the cell when asked);
// any other number shows the placeholder: a cross line, two ellipses and a note.
class CReportGraphicInterface {
public:
    static constexpr const char* missing_text = "Specified graphic doesn't exist";

    CReportGraphicInterface();
    ~CReportGraphicInterface();
    static CReportGraphicInterface& instance();
    static void draw_cell(HDC dc, long x, long y, long width, long height, long graphic_id, long extra,
                          float dx, float dy);
    bool is_drawing() const noexcept { return drawing; }

    // The graphic cells a chart draws; a registered one that is not enabled stays empty.
    void register_graphic(long graphic_id, const CReportGraphicInfo& info);
    void unregister_graphic(long graphic_id);
    const CReportGraphicInfo* find_graphic(long graphic_id) const;

private:
    std::map<long, CReportGraphicInfo> graphics;
    bool drawing = false;
};
