// A report of the repository as the report preview shows and prints it: the engine's helper over the
// definition of the report item, its rows the items of the preview's data expression.
#pragma once

#include "forms/CRaportPreviewCtrl.h"

#include "desktop/CReportHelper.h"
#include "desktop/Item_report_database.h"

#include <string>
#include <vector>

class qItem;

namespace kernel::script {
class Value;
}

class Report_helper_source : public Report_preview_source {
public:
    Report_helper_source(const CReport& definition, const std::vector<qItem*>& rows);

    bool get_page_size(SIZE& himetric) const override;
    int get_page_count() const override { return m_helper.get_page_count(); }
    int get_current_page() const override { return m_helper.get_current_page(); }
    void set_current_page(int page) override { m_helper.SetCurrentPage(page); }
    // On the text paper while one is given, else on the report's own paper.
    void draw_page(HDC dc, int page) override;
    // Streams the pages as text and lines, one page composed at a time.
    int write_pdf(const std::string& path, const std::vector<int>& pages, std::string& error) override;
    std::string get_title() const override { return m_helper.get_report().GetTitle(); }
    void set_file_printing(bool on) override { m_helper.set_print_to_file(on); }
    void get_properties(Report_properties& properties) const override;
    void set_properties(const Report_properties& properties) override;
    CReportHelper* get_report_helper() override { return &m_helper; }
    bool get_page_marks(int page, std::vector<Report_mark>& marks) override;
    void set_text_paper(CCrtPaper* paper) override { m_textPaper = paper; }

    CReportHelper& helper() noexcept { return m_helper; }

private:
    CReportHelper m_helper;
    Item_report_database m_rows;
    CCustomPaper m_paper;
    CCrtPaper* m_textPaper = nullptr;
};

// The rows a report prints from a script value: the item it holds, or the items of its collection, in
// order; none for anything else.
std::vector<qItem*> report_rows_of(const kernel::script::Value& value);

// Writes the repository report `name` over `rows` into the PDF file `path`, every page, each row read
// once; answers the pages written, 0 with the reason.
int print_report_to_pdf(const std::string& name, const kernel::script::Value& rows, const std::string& path,
                        std::string& error);
