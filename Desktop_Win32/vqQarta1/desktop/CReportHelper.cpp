#include "desktop/CReportHelper.h"

#include "win32/win32_gdi.h"

#include <cstring>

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
    report_loaded = 0;
    if (!report.IsEmpty() && database != nullptr)
        database->Reset();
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

void CReportGraphicInterface::draw_cell(HDC dc, long x, long y, long width, long height, long,
                                        long, float, float) {
    CReportGraphicInterface& self = instance();
    if (dc == nullptr)
        return;
    self.drawing = true;
    const int left = static_cast<int>(x), top = static_cast<int>(y);
    const int right = static_cast<int>(x + width), bottom = static_cast<int>(y + height);
    const int mid_x = static_cast<int>(x + width / 2), mid_y = static_cast<int>(y + height / 2);
    ::MoveToEx(dc, left, top, nullptr);
    ::LineTo(dc, right, bottom);
    ::Ellipse(dc, left, top, mid_x, mid_y);
    ::Ellipse(dc, mid_x, mid_y, right, bottom);
    ::ExtTextOut(dc, left, top, 0, nullptr, missing_text, static_cast<UINT>(std::strlen(missing_text)),
                 nullptr);
    self.drawing = false;
}
