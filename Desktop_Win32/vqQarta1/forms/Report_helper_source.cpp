#include "forms/Report_helper_source.h"

#include <algorithm>

Report_helper_source::Report_helper_source(const CReport& definition, const std::vector<qItem*>& rows) {
    // The report's graphic cells draw through the program's cell drawer.
    CReportGraphicInterface::instance();
    m_helper.set_report(definition);
    m_rows.set_items(rows);
    m_helper.set_database(&m_rows);
    m_paper.SetReporter(&m_helper.get_reporter());
    m_helper.set_paper(&m_paper);
    m_helper.set_preview_flag(1);
}

bool Report_helper_source::get_page_size(SIZE& himetric) const {
    himetric = m_helper.get_report().GetPaper();
    return true;
}

int Report_helper_source::write_pdf(const std::string& path, const std::vector<int>& pages,
                                    std::string& error) {
    // The preview asks for whole runs of pages: one file holds the first run of them in order.
    if (pages.empty()) {
        error = "no page to print";
        return 0;
    }
    const bool in_order = std::is_sorted(pages.begin(), pages.end()) &&
                          std::adjacent_find(pages.begin(), pages.end()) == pages.end() &&
                          pages.back() - pages.front() + 1 == static_cast<int>(pages.size());
    if (in_order)
        return m_helper.get_printer().PrintPdf(path, pages.front(), pages.back(), error);
    return Report_preview_source::write_pdf(path, pages, error);
}
