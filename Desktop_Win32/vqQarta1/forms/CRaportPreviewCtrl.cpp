#include "forms/CRaportPreviewCtrl.h"

#include "forms/Report_helper_source.h"
#include "forms/Report_print_dialogs.h"
#include "forms/Whole_window_repaint.h"

#include "controls/control_window.h"
#include "mfc/afx_stddlg.h"
#include "print/Page_renderer.h"
#include "print/Report_engine.h"
#include "vqcore/variant.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

using Report_settings = CRaportPreviewCtrl::Report_settings;

using Report_print_job = CRaportPreviewCtrl::Report_print_job;

namespace {

iSensor_id g_commandSensors[6];

void on_command_sensor(CFitClient* client, long id, long, long, void*) {
    if (auto* preview = dynamic_cast<CRaportPreviewCtrl*>(client); preview != nullptr)
        preview->OnCommandSensor(id);
}

LONG himetric_to_pixels(long himetric, int dpi) {
    return ::MulDiv(static_cast<int>(himetric), dpi, 2540);
}

bool ask_print_setup(Report_print_job& job) {
    if (job.file_printing) {
        CFilePrintingDlg files;
        files.m_endLine = job.line_ending_text.c_str();
        files.m_endPage = job.page_ending_text.c_str();
        if (files.DoModal() != IDOK)
            return false;
        job.file = static_cast<const char*>(files.m_file);
        job.line_ending_text = static_cast<const char*>(files.m_endLine);
        job.page_ending_text = static_cast<const char*>(files.m_endPage);
        return true;
    }
    CPrintDialog dialog(FALSE, 0x14000C);
    dialog.m_pd.nMinPage = 1;
    dialog.m_pd.nMaxPage = 0xFFFF;
    if (dialog.DoModal() != IDOK)
        return false;
    job.copies = std::max(1, dialog.GetCopies());
    job.file = win32::last_print_setup().pdf_path;
    job.printer = win32::last_print_setup().printer;
    return true;
}

void tell_with_message_box(HWND owner, const std::string& text, bool failed) {
    ::MessageBoxA(owner, text.c_str(), "Stampa", MB_OK | (failed ? MB_ICONSTOP : MB_ICONINFORMATION));
}

std::string pages_text(int pages) {
    return std::to_string(pages) + (pages == 1 ? " pagina" : " pagine");
}

bool ask_properties(Report_settings& settings, bool& file_printing) {
    CSetPropertiesDlg dialog;
    dialog.m_text1 = settings.texts[0].c_str();
    dialog.m_text2 = settings.texts[1].c_str();
    dialog.m_text3 = settings.texts[2].c_str();
    dialog.m_textPrinting = settings.text_printing ? 1 : 0;
    dialog.m_printingToFile = file_printing ? 1 : 0;
    dialog.m_firstPage = std::to_string(settings.first_page + 1).c_str();
    const bool open_ended = settings.last_page < 0;
    dialog.m_rangeEnd =
        open_ended ? CSetPropertiesDlg::range_end_of_report : CSetPropertiesDlg::range_to_page;
    dialog.m_lastPage =
        std::to_string(open_ended ? settings.first_page + 10 : settings.last_page + 1).c_str();
    if (dialog.DoModal() != IDOK)
        return false;
    settings.texts[0] = static_cast<const char*>(dialog.m_text1);
    settings.texts[1] = static_cast<const char*>(dialog.m_text2);
    settings.texts[2] = static_cast<const char*>(dialog.m_text3);
    settings.text_printing = dialog.m_textPrinting != 0;
    file_printing = dialog.m_printingToFile != 0;
    settings.first_page = std::atoi(dialog.m_firstPage) - 1;
    settings.last_page =
        dialog.m_rangeEnd == CSetPropertiesDlg::range_to_page ? std::atoi(dialog.m_lastPage) - 1 : -1;
    return true;
}

bool ask_page_number(int& page_number) {
    CPageNoSelectDlg dialog;
    dialog.m_pageNumber = page_number;
    if (dialog.DoModal() != IDOK)
        return false;
    page_number = dialog.m_pageNumber;
    return true;
}

void register_preview_class() {
    controls::register_control_class(CRaportPreviewCtrl::class_name, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_WINDOW + 1);
}

// The window class is there from start-up, for a preview made by its class name.
[[maybe_unused]] const bool preview_class_registered = (register_preview_class(), true);

} // namespace

int Report_preview_source::write_pdf(const std::string& path, const std::vector<int>& pages,
                                     std::string& error) {
    SIZE paper{};
    if (!get_page_size(paper) || pages.empty()) {
        error = "no page to print";
        return 0;
    }
    // No margins: the source draws from the paper's corner. The file streams, one page at a time.
    print::Page_renderer renderer(paper, RECT{0, 0, 0, 0});
    if (!renderer.StreamPdf(path)) {
        error = "the file \"" + path + "\" cannot be written";
        return 0;
    }
    for (int page : pages) {
        HDC dc = renderer.BeginPage();
        if (dc == nullptr)
            break;
        draw_page(dc, page);
        if (!renderer.EndPage())
            break;
    }
    if (renderer.GetPageCount() != static_cast<int>(pages.size()) || !renderer.FinishPdf()) {
        error = "the file \"" + path + "\" cannot be written";
        return 0;
    }
    return renderer.GetPageCount();
}

bool CRaportPreviewCtrl::print_to_file_or_queue(const Report_print_job& job, Report_preview_source& source,
                                                const std::vector<int>& pages, const Print_teller& tell) {
    std::string error;
    if (job.printer.empty()) {
        // A file holds every copy asked for.
        const int written = source.write_pdf(job.file, pages, error);
        if (written == 0) {
            tell("La stampa non è riuscita: " + error + ".", true);
            return false;
        }
        const bool no_queue = print::printer_queues().empty();
        tell(std::string(no_queue ? "Nessuna stampante: " : "") + pages_text(written) +
                 (written == 1 ? " scritta" : " scritte") + " in \"" + job.file + "\".",
             false);
        return true;
    }
    // The queue takes one copy of the pages as a PDF file written for it and removed once sent, and
    // makes the copies itself.
    std::vector<int> once;
    std::set<int> seen;
    for (int page : pages)
        if (seen.insert(page).second)
            once.push_back(page);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    std::string spool = (ec ? std::filesystem::path("/tmp") : folder).string() + "/vq-report-XXXXXX";
    const int fd = ::mkstemp(spool.data());
    if (fd < 0) {
        tell("La stampa non è riuscita: non si può scrivere il file per la stampante.", true);
        return false;
    }
    ::close(fd);
    const int written = source.write_pdf(spool, once, error);
    const bool sent = written > 0 && print::send_to_queue(job.printer, spool, print_document_name,
                                                          std::max(1, job.copies), error);
    std::filesystem::remove(spool, ec);
    if (!sent) {
        tell("La stampa non è riuscita: " + error + ".", true);
        return false;
    }
    tell(pages_text(written) + (written == 1 ? " mandata" : " mandate") + " alla stampante \"" + job.printer +
             "\".",
         false);
    return true;
}

bool CRaportPreviewCtrl::print_text_to_file(const Report_print_job& job, Report_preview_source& source,
                                            const std::vector<int>& pages, CCrtPaper& paper,
                                            const Print_teller& tell) {
    paper.SetFilePrinting(job.file, job.line_ending, job.page_ending);
    // A file has no resolution of its own: the characters keep their cells.
    bool printed = paper.BeginJob(1.0, 1.0);
    std::string error = paper.GetError();
    std::vector<Report_mark> marks;
    for (std::size_t i = 0; printed && i < pages.size(); ++i) {
        marks.clear();
        if (!source.get_page_marks(pages[i], marks)) {
            error = "the report cannot be written as text";
            printed = false;
        } else if (!paper.PrintPage(marks)) {
            error = "the file \"" + job.file + "\" cannot be written";
            printed = false;
        }
    }
    if (printed && !paper.EndJob()) {
        error = paper.GetError();
        printed = false;
    }
    paper.ResetFilePrinting();
    if (!printed) {
        if (tell)
            tell("La stampa non è riuscita: " + error + ".", true);
        return false;
    }
    if (tell)
        tell(pages_text(static_cast<int>(pages.size())) + (pages.size() == 1 ? " scritta" : " scritte") +
                 " in \"" + job.file + "\".",
             false);
    return true;
}

void CRaportPreviewCtrl::ApplyDefaultReportSettings() {
    const auto read = [this](const char* name, variant& value) {
        try {
            return Evaluate(value, std::string("settings.DefaultReportSettings.") + name,
                            "CRaportPreviewCtrl::ApplyDefaultReportSettings", 32) == 1;
        } catch (const std::exception&) {
            return false; // a setting the model lacks
        }
    };
    variant text_mode;
    if (!read("TextMode", text_mode) || text_mode.IsEmpty())
        return;
    try {
        if (text_mode.ToDouble() == 0)
            return;
    } catch (const std::exception&) {
        return; // not a number
    }
    CTextConversion& conversion = m_crtPaper.GetTextConversion();
    const struct {
        const char* name;
        std::string* field;
    } fields[] = {{"CPI20", &conversion.cpi20},
                  {"CPI17", &conversion.cpi17},
                  {"CPI12", &conversion.cpi12},
                  {"CPI10", &conversion.cpi10},
                  {"CPI6", &conversion.cpi6},
                  {"CPI5", &conversion.cpi5},
                  {"Bold", &conversion.bold},
                  {"Italic", &conversion.italic},
                  {"Underline", &conversion.underline},
                  {"Strikeout", &conversion.strikeout},
                  {"PreviewFont", &conversion.preview_font},
                  {"PrinterFont", &conversion.printer_font},
                  {"GraphFontToPrint", &conversion.graph_font_to_print}};
    for (const auto& f : fields) {
        variant value;
        *f.field = read(f.name, value) && !value.IsEmpty() ? value.ToString().c_str() : "";
    }
    conversion.InitFonts();
}

BEGIN_MESSAGE_MAP(CRaportPreviewCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_KEYDOWN()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

iSensor_class& CRaportPreviewCtrl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 6, 1, "CRaportPreviewCtrl",
                           {{1, &g_commandSensors[0], 0x448, &on_command_sensor},
                            {2, &g_commandSensors[1], 0x448, &on_command_sensor},
                            {3, &g_commandSensors[2], 0x448, &on_command_sensor},
                            {4, &g_commandSensors[3], 0x448, &on_command_sensor},
                            {5, &g_commandSensors[4], 0x448, &on_command_sensor},
                            {6, &g_commandSensors[5], 0x448, &on_command_sensor}});
    return c;
}

CRaportPreviewCtrl::CRaportPreviewCtrl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &CRaportPreviewCtrl::sensor_class()),
      m_printSetup(ask_print_setup), m_propertiesEditor(ask_properties),
      m_pageNumberRequest(ask_page_number) {
    m_printTeller = [this](const std::string& text, bool failed) {
        tell_with_message_box(m_hWnd, text, failed);
    };
    m_printOutput = [this](const Report_print_job& job, Report_preview_source& source,
                           const std::vector<int>& pages) {
        if (job.file_printing)
            return print_text_to_file(job, source, pages, m_crtPaper, m_printTeller);
        return print_to_file_or_queue(job, source, pages, m_printTeller);
    };
    register_preview_class();
}

CRaportPreviewCtrl::~CRaportPreviewCtrl() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

void CRaportPreviewCtrl::SetReport(const std::string& data_expression, const std::string& template_name,
                                   CVQSuperDoc* owner_document, qItem* report_item) {
    m_dataExpression = data_expression;
    m_templateName = template_name;
    m_pOwnerDocument = owner_document;
    m_reportItem = report_item;
    m_commandsArmed = false;
    // The template of that name sets what the command sensors watch.
    qEngine_resources::instance().get_templates().SetSensorsExpression(template_name, *this);
}

BOOL CRaportPreviewCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(class_name, nullptr, style | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP, rect, parent, id,
                      nullptr))
        return FALSE;
    UpdateScrollBars(true);
    return TRUE;
}

void CRaportPreviewCtrl::SetReportSource(std::unique_ptr<Report_preview_source> source) {
    m_source = std::move(source);
    if (m_source) {
        m_source->set_file_printing(m_filePrinting);
        m_source->set_text_paper(m_currentPaper);
    }
    m_shown = false;
    UpdateScrollBars(true);
}

bool CRaportPreviewCtrl::LoadReport() {
    m_reportTried = true;
    m_reportError.clear();
    if (m_templateName.empty()) {
        m_reportError = "the preview names no report";
        return false;
    }
    CReport definition;
    if (!find_report_definition(m_templateName, definition, m_reportError))
        return false;
    std::vector<qItem*> rows;
    if (!m_dataExpression.empty()) {
        kernel::script::Value value;
        if (!EvaluateOn(GetEvaluatorItem(), value, m_dataExpression, 0x20)) {
            m_reportError = "the report's rows \"" + m_dataExpression + "\" cannot be read";
            return false;
        }
        rows = report_rows_of(value);
    }
    SetReportSource(std::make_unique<Report_helper_source>(definition, rows));
    return true;
}

bool CRaportPreviewCtrl::SetHelperFlag() {
    if (CReportHelper* helper = GetReportHelper())
        helper->set_preview_flag(1);
    return true;
}

void CRaportPreviewCtrl::repaint() {
    repaint_whole_window(*this);
}

void CRaportPreviewCtrl::PreviousPage() {
    if (m_source && m_source->get_current_page() > 0) {
        m_source->set_current_page(m_source->get_current_page() - 1);
        repaint();
    }
}

void CRaportPreviewCtrl::NextPage() {
    if (m_source && m_source->get_current_page() + 1 < m_source->get_page_count()) {
        m_source->set_current_page(m_source->get_current_page() + 1);
        repaint();
    }
}

void CRaportPreviewCtrl::RunCommand(long command) {
    switch (command) {
    case cmd_previous:
        PreviousPage();
        break;
    case cmd_next:
        NextPage();
        break;
    case cmd_zoom_100:
        SetZoom(100);
        break;
    case cmd_print:
        Print();
        break;
    case cmd_properties:
        EditProperties();
        break;
    default:
        break;
    }
}

void CRaportPreviewCtrl::OnCommandSensor(long id) {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (GetControlState() == state_hidden || !m_commandsArmed)
        return;
    RunCommand(id);
}

void CRaportPreviewCtrl::SetZoom(int zoom) {
    m_zoom = std::clamp(zoom, min_zoom, max_zoom);
    UpdateScrollBars(true);
}

void CRaportPreviewCtrl::ZoomIn() {
    if (m_zoom < 291)
        m_zoom += 10;
    UpdateScrollBars(true);
}

void CRaportPreviewCtrl::ZoomOut() {
    if (m_zoom >= 20)
        m_zoom -= 10;
    UpdateScrollBars(true);
}

SIZE CRaportPreviewCtrl::client_size() const {
    RECT r{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE CRaportPreviewCtrl::GetPageSizePixels() const {
    SIZE page{0, 0};
    if (!m_source || !m_source->get_page_size(page))
        return SIZE{0, 0};
    const win32::Window_dc dc(m_hWnd);
    const int dpi_x = dc ? ::GetDeviceCaps(dc.get(), LOGPIXELSX) : 96;
    const int dpi_y = dc ? ::GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
    return SIZE{himetric_to_pixels(page.cx * m_zoom / 100, dpi_x),
                himetric_to_pixels(page.cy * m_zoom / 100, dpi_y)};
}

void CRaportPreviewCtrl::UpdateScrollBars(bool repaint_now) {
    const SIZE page = GetPageSizePixels();
    const SIZE client = client_size();
    m_scrollX = std::clamp(m_scrollX, 0, std::max(0, static_cast<int>(page.cx - client.cx)));
    m_scrollY = std::clamp(m_scrollY, 0, std::max(0, static_cast<int>(page.cy - client.cy)));
    if (m_hWnd != nullptr) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMax = page.cx;
        si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.cx)));
        si.nPos = m_scrollX;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
        si.nMax = page.cy;
        si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.cy)));
        si.nPos = m_scrollY;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    }
    if (repaint_now)
        repaint();
}

POINT CRaportPreviewCtrl::GetPageOrigin() const {
    const SIZE page = GetPageSizePixels();
    const SIZE client = client_size();
    return POINT{page.cx < client.cx ? (client.cx - page.cx) / 2 : -m_scrollX,
                 page.cy < client.cy ? (client.cy - page.cy) / 2 : -m_scrollY};
}

void CRaportPreviewCtrl::Scroll(int bar, int request, int thumb) {
    const SIZE client = client_size();
    int& pos = bar == SB_VERT ? m_scrollY : m_scrollX;
    const int page = bar == SB_VERT ? client.cy : client.cx;
    switch (request) {
    case SB_LINEUP:
        pos -= 10;
        break;
    case SB_LINEDOWN:
        pos += 10;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = thumb;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM: // SB_RIGHT on the horizontal bar
        if (bar == SB_VERT)
            pos = GetPageSizePixels().cy; // the clamping stops at the page's last screenful
        else
            pos += 10;
        break;
    default:
        break;
    }
    UpdateScrollBars(true);
}

std::vector<int> CRaportPreviewCtrl::ParseEndingCodes(const std::string& text) {
    std::vector<int> codes;
    long value = -1;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 0x10FFFF)
                value = 0x10FFFF;
        } else if (value >= 0) {
            codes.push_back(static_cast<int>(value));
            value = -1;
        }
    }
    if (value >= 0)
        codes.push_back(static_cast<int>(value));
    return codes;
}

bool CRaportPreviewCtrl::Print() {
    if (!m_source || !m_printOutput)
        return false;
    SIZE paper{};
    if (!m_source->get_page_size(paper))
        return false;
    Report_print_job job;
    job.file_printing = m_filePrinting;
    job.line_ending_text = m_lineEndings;
    job.page_ending_text = m_pageEndings;
    if (!m_printSetup || !m_printSetup(job))
        return false;
    // The endings chosen for a file stay for the next printing.
    if (job.file_printing)
        SetEndings(job.line_ending_text, job.page_ending_text);
    job.line_ending = ParseEndingCodes(m_lineEndings);
    job.page_ending = ParseEndingCodes(m_pageEndings);
    std::vector<int> pages;
    for (int copy = 0; copy < std::max(1, job.copies); ++copy)
        for (int page = 0; page < m_source->get_page_count(); ++page)
            pages.push_back(page);
    return m_printOutput(job, *m_source, pages);
}

bool CRaportPreviewCtrl::EditProperties() {
    Report_settings settings = m_settings;
    if (m_source)
        m_source->get_properties(settings);
    bool file_printing = m_filePrinting;
    if (!m_propertiesEditor || !m_propertiesEditor(settings, file_printing))
        return false;
    m_settings = settings;
    m_currentPaper = settings.text_printing ? &m_crtPaper : nullptr;
    if (m_source) {
        m_source->set_properties(settings);
        m_source->set_text_paper(m_currentPaper);
    }
    SetFilePrinting(file_printing);
    if (m_reportItem != nullptr)
        if (qThread* thread = Qarta_server::get_current_calling_thread()) {
            m_reportItem->SetProperty(thread, "TextMode", variant(settings.text_printing ? "1" : "0"));
            if (thread->has_open_transaction())
                thread->commit_transaction();
        }
    repaint();
    return true;
}

bool CRaportPreviewCtrl::GoToPage() {
    if (!m_source || !m_pageNumberRequest)
        return false;
    int number = m_source->get_current_page() + 1;
    if (!m_pageNumberRequest(number))
        return false;
    const int last = std::max(0, m_source->get_page_count() - 1);
    m_source->set_current_page(std::clamp(number - 1, 0, last));
    repaint();
    return true;
}

BOOL CRaportPreviewCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CRaportPreviewCtrl::PaintView(HDC dc, const RECT& client) {
    // Reading the command sensors re-arms them for their next change.
    for (long id = 1; id <= 6; ++id)
        if (!SensorGetExpression(id).empty())
            SensorGetValue(id);
    m_commandsArmed = true;
    const HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    if (!m_source && !m_reportTried && !m_templateName.empty())
        LoadReport();
    SIZE paper{};
    if (!m_source || !m_source->get_page_size(paper)) {
        ::FillRect(dc, &client, shadow);
        if (!m_reportError.empty()) {
            RECT text = client;
            ::InflateRect(&text, -12, -12);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(255, 255, 255));
            const std::string shown = "Il report non si può mostrare: " + m_reportError + ".";
            ::DrawText(dc, shown.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
        }
        return;
    }
    m_shown = true;
    const int w = client.right - client.left, h = client.bottom - client.top;
    const win32::Memory_bitmap buffer(dc, std::max(1, w), std::max(1, h));
    HDC mem = buffer.dc();
    RECT all{0, 0, w, h};
    ::FillRect(mem, &all, shadow);
    const int zoom = std::max(1, m_zoom);
    ::SetMapMode(mem, MM_ANISOTROPIC);
    ::SetWindowExtEx(mem, 100, 100, nullptr);
    ::SetViewportExtEx(mem, zoom, zoom, nullptr);
    const POINT origin = GetPageOrigin();
    ::SetViewportOrgEx(mem, origin.x, origin.y, nullptr);
    const SIZE page = GetPageSizePixels();
    POINT corners[2] = {{origin.x, origin.y}, {origin.x + page.cx, origin.y + page.cy}};
    ::SetViewportOrgEx(mem, 0, 0, nullptr);
    ::DPtoLP(mem, corners, 2);
    ::SetViewportOrgEx(mem, origin.x, origin.y, nullptr);
    POINT sheet[2] = {{0, 0}, {corners[1].x - corners[0].x, corners[1].y - corners[0].y}};
    {
        const win32::Selection brush(mem, ::GetStockObject(WHITE_BRUSH));
        const win32::Selection pen(mem, ::GetStockObject(BLACK_PEN));
        ::Rectangle(mem, sheet[0].x, sheet[0].y, sheet[1].x, sheet[1].y);
    }
    m_source->draw_page(mem, m_source->get_current_page());
    ::SetViewportOrgEx(mem, 0, 0, nullptr);
    ::SetWindowExtEx(mem, 1, 1, nullptr);
    ::SetViewportExtEx(mem, 1, 1, nullptr);
    ::SetMapMode(mem, MM_TEXT);
    ::BitBlt(dc, client.left, client.top, w, h, mem, 0, 0, SRCCOPY);
}

void CRaportPreviewCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    PaintView(dc, client);
    ::EndPaint(m_hWnd, &ps);
}

void CRaportPreviewCtrl::OnLButtonDown(UINT, CPoint) {
    SetFocus();
    ZoomIn();
}

void CRaportPreviewCtrl::OnRButtonDown(UINT, CPoint) {
    ZoomOut();
}

void CRaportPreviewCtrl::OnContextMenu(CWnd*, CPoint) {
    // The preview has no menu, and its right button zooms out rather than asking the form for one.
}

void CRaportPreviewCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar == 0x5A || nChar == 0x7A)
        SetZoom(100);
    else if (nChar == 0x47 || nChar == 0x67)
        UpdateScrollBars(true);
    Default();
}

void CRaportPreviewCtrl::OnSize(UINT, int, int) {
    Default();
    UpdateScrollBars(true);
}

void CRaportPreviewCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(SB_VERT, static_cast<int>(nSBCode), static_cast<int>(nPos));
}

void CRaportPreviewCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(SB_HORZ, static_cast<int>(nSBCode), static_cast<int>(nPos));
}
