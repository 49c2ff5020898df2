// The report preview of run-time forms: one page of a laid-out report, zoomed from 10 to 300 per cent
// and scrolled, with page navigation and printing. The report is laid out and drawn by its source; the
// control supplies the window, the scaling, the scrolling, the print job and the commands, which reach
// it as changes of its six command sensors.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "figura/Common_wnd.h"
#include "print/CCrtPaper.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CReportHelper;
class CVQSuperDoc;
class qItem;

// What the report properties set: the output and the pages the preview shows.
struct Report_properties {
    std::array<std::string, 3> texts{"1", "1", ""}; // carried through the properties unchanged
    bool text_printing = false;                     // the text paper instead of the graphic one
    int first_page = 0;
    int last_page = -1; // -1: to the end of the report
};

// What the preview needs of a laid-out report.
class Report_preview_source {
public:
    virtual ~Report_preview_source() = default;
    // The page in HIMETRIC; false without a paper.
    virtual bool get_page_size(SIZE& himetric) const = 0;
    virtual int get_page_count() const = 0;
    virtual int get_current_page() const = 0;
    virtual void set_current_page(int page) = 0;
    // Draws a page into a context whose logical unit is one pixel of the page at 100 per cent.
    virtual void draw_page(HDC dc, int page) = 0;
    // Writes the pages, in the order given, into a PDF file (beside, then renamed over); answers the
    // pages written, 0 with the reason on failure. By default each page goes in as a picture.
    virtual int write_pdf(const std::string& path, const std::vector<int>& pages, std::string& error);
    // What a print job of the source is called.
    virtual std::string get_title() const { return {}; }
    // The preview's choice of printing into a file, for a source that keeps it with its report.
    virtual void set_file_printing(bool /*on*/) {}
    // The report properties a source keeps with its report; one that keeps none leaves them as given.
    virtual void get_properties(Report_properties& /*properties*/) const {}
    virtual void set_properties(const Report_properties& /*properties*/) {}
    // The report engine's helper behind the pages; null for a source without one.
    virtual CReportHelper* get_report_helper() { return nullptr; }
    // The marks a page is made of, for the text paper; false for a source that only draws its pages.
    virtual bool get_page_marks(int /*page*/, std::vector<Report_mark>& /*marks*/) { return false; }
    // The paper the pages are drawn on: the text paper, or null for the report's own graphic paper.
    virtual void set_text_paper(CCrtPaper* /*paper*/) {}
};

class CRaportPreviewCtrl : public Common_wnd, public CFitDlgControl {
public:
    using Report_settings = Report_properties;

    // One print job, as the print set-up chose it.
    struct Report_print_job {
        std::string file;    // where the pages go
        std::string printer; // the print queue; empty: the file
        int copies = 1;
        bool file_printing = false; // text printing into a file with the endings below
        // The endings as the user writes them; a file-printing set-up may change them.
        std::string line_ending_text;
        std::string page_ending_text;
        std::vector<int> line_ending; // character codes, kept apart ("13,10" is 13 then 10)
        std::vector<int> page_ending;
    };

    static constexpr const char* class_name = "VQRaportPreviewCtrl";
    // What the spooler calls a printout of the preview.
    static constexpr const char* print_document_name = "Velquist Report";
    static constexpr int min_zoom = 10;
    static constexpr int max_zoom = 300;
    enum Command : long {
        cmd_previous = 1,
        cmd_next = 2,
        cmd_zoom_100 = 3,
        cmd_print = 4,
        cmd_none = 5,
        cmd_properties = 6
    };
    // Asks for the print set-up (the printer, or in file-printing mode the file and endings); false
    // cancels.
    using Print_setup = std::function<bool(Report_print_job& job)>;
    // Shows the report properties for editing; false cancels.
    using Properties_editor = std::function<bool(Report_settings& settings, bool& file_printing)>;
    // Asks for a page number (1 is the first page); false cancels.
    using Page_number_request = std::function<bool(int& page_number)>;
    // Prints the pages of a job; false when the output could not begin.
    using Print_output = std::function<bool(const Report_print_job& job, Report_preview_source& source,
                                            const std::vector<int>& pages)>;
    // Tells the user how a printout went.
    using Print_teller = std::function<void(const std::string& text, bool failed)>;

    explicit CRaportPreviewCtrl(iSensor_class* derived = nullptr);
    ~CRaportPreviewCtrl() override;
    static iSensor_class& sensor_class();

    void SetReport(const std::string& data_expression, const std::string& template_name,
                   CVQSuperDoc* owner_document, qItem* report_item);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetReportSource(std::unique_ptr<Report_preview_source> source);
    Report_preview_source* GetReportSource() const { return m_source.get(); }
    // The engine's helper of the report shown; null before a report is laid out.
    CReportHelper* GetReportHelper() const { return m_source ? m_source->get_report_helper() : nullptr; }
    // Sets the helper's flag; true.
    bool SetHelperFlag();

    void PreviousPage();
    void NextPage();
    void RunCommand(long command);
    int GetZoom() const { return m_zoom; }
    void SetZoom(int zoom);
    void ZoomIn();
    void ZoomOut();
    POINT GetScroll() const { return POINT{m_scrollX, m_scrollY}; }
    // The page in device pixels at the current zoom; 0 x 0 without a paper.
    SIZE GetPageSizePixels() const;
    // Clamps the scroll position to the page and sets the scroll bars.
    void UpdateScrollBars(bool repaint);
    // Where the page's top-left corner lands in the client area.
    POINT GetPageOrigin() const;
    void Scroll(int bar, int request, int thumb);

    // Printing: every page, once per copy, through the output; false when nothing was printed.
    bool Print();
    void SetPrintSetup(Print_setup setup) { m_printSetup = std::move(setup); }
    void SetPrintOutput(Print_output output) { m_printOutput = std::move(output); }
    void SetPrintTeller(Print_teller teller) { m_printTeller = std::move(teller); }
    // The output the preview prints through unless told otherwise: one copy of the pages into the job's
    // PDF file, or through a PDF file to the job's print queue with its copies; the teller hears how
    // it went.
    static bool print_to_file_or_queue(const Report_print_job& job, Report_preview_source& source,
                                       const std::vector<int>& pages, const Print_teller& tell);
    // Printing into a file in file-printing mode: the pages, in the order given, as text on the text
    // paper with the job's endings; false when the paper declines the job or the file is not written.
    static bool print_text_to_file(const Report_print_job& job, Report_preview_source& source,
                                   const std::vector<int>& pages, CCrtPaper& paper, const Print_teller& tell);
    // The report the template name names, its rows the items of the data expression on the page's
    // item; false with GetReportError saying why.
    bool LoadReport();
    const std::string& GetReportError() const { return m_reportError; }
    bool IsFilePrinting() const { return m_filePrinting; }
    void SetFilePrinting(bool on) {
        m_filePrinting = on;
        if (m_source)
            m_source->set_file_printing(on);
    }
    const std::string& GetLineEndings() const { return m_lineEndings; }
    const std::string& GetPageEndings() const { return m_pageEndings; }
    void SetEndings(const std::string& line, const std::string& page) {
        m_lineEndings = line;
        m_pageEndings = page;
    }
    // The report properties dialog: on OK the settings and the paper change, and the report item's
    // "TextMode" follows the text-printing choice. False when cancelled.
    bool EditProperties();
    void SetPropertiesEditor(Properties_editor editor) { m_propertiesEditor = std::move(editor); }
    const Report_settings& GetReportSettings() const { return m_settings; }
    // The text paper, and the paper in use: the text paper while "Text printing" is chosen, else null
    // for the report's own graphic paper.
    CCrtPaper& GetTextPaper() noexcept { return m_crtPaper; }
    CCrtPaper* GetCurrentPaper() const noexcept { return m_currentPaper; }
    // The text paper's conversion from the settings' default report settings, when they ask for text.
    void ApplyDefaultReportSettings();
    // Asks for a page number and shows that page (kept within the report). False when cancelled.
    bool GoToPage();
    void SetPageNumberRequest(Page_number_request request) { m_pageNumberRequest = std::move(request); }
    // The character codes of an ending text: each run of digits is one code; "13,10" is 13 then 10.
    static std::vector<int> ParseEndingCodes(const std::string& text);

    const std::string& GetDataExpression() const { return m_dataExpression; }
    void SetDataExpression(const std::string& e) { m_dataExpression = e; }
    const std::string& GetTemplateName() const { return m_templateName; }
    // The form's document, kept as the document itself rather than a number.
    CVQSuperDoc* GetOwnerValue() const { return m_pOwnerDocument; }
    void SetOwnerValue(CVQSuperDoc* document) { m_pOwnerDocument = document; }
    long GetFlag() const { return m_flag; }
    void SetFlag(long flag) { m_flag = flag; }
    HWND GetControlHwnd() const override { return m_hWnd; }
    // A command sensor changed.
    void OnCommandSensor(long id);
    // The whole view into a context of the client's size.
    void PaintView(HDC dc, const RECT& client);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    SIZE client_size() const;
    void repaint();

    std::unique_ptr<Report_preview_source> m_source;
    CCrtPaper m_crtPaper{300, 300, 10};
    CCrtPaper* m_currentPaper = nullptr;
    std::string m_pageEndings = "10,10";
    std::string m_lineEndings = "10";
    int m_zoom = 100;
    std::string m_dataExpression;
    std::string m_templateName;
    CVQSuperDoc* m_pOwnerDocument = nullptr;
    bool m_shown = false;
    // Set by the first paint, which reads the command sensors: the values they take before it (their
    // set-up by the template) are where they start, not presses.
    bool m_commandsArmed = false;
    long m_flag = 1;
    qItem* m_reportItem = nullptr;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_filePrinting = false;
    Print_setup m_printSetup;
    Print_output m_printOutput;
    Print_teller m_printTeller;
    std::string m_reportError;
    bool m_reportTried = false;
    Report_settings m_settings;
    Properties_editor m_propertiesEditor;
    Page_number_request m_pageNumberRequest;
};
