#include "forms/Report_helper_source.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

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

void Report_helper_source::draw_page(HDC dc, int page) {
    if (m_textPaper == nullptr) {
        m_helper.draw_page(dc, page);
        return;
    }
    if (m_helper.get_page_state(page) == 1)
        m_textPaper->DrawPage(dc, m_helper.get_reporter().ComposePage(page));
}

bool Report_helper_source::get_page_marks(int page, std::vector<Report_mark>& marks) {
    if (page < 0 || page >= m_helper.get_reporter().GetPageCount())
        return false;
    marks = m_helper.get_reporter().ComposePage(page);
    return true;
}

void Report_helper_source::get_properties(Report_properties& properties) const {
    properties.texts[0] = m_helper.GetPropertiesText1().c_str();
    properties.texts[1] = m_helper.GetPropertiesText2().c_str();
    properties.text_printing = m_helper.IsTextPrinting();
    m_helper.get_preview_range(properties.first_page, properties.last_page);
}

void Report_helper_source::set_properties(const Report_properties& properties) {
    m_helper.SetPropertiesText1(vq_string(properties.texts[0].c_str()));
    m_helper.SetPropertiesText2(vq_string(properties.texts[1].c_str()));
    m_helper.SetTextPrinting(properties.text_printing);
    m_helper.set_preview_range(properties.first_page, properties.last_page);
    m_helper.set_paper(&m_paper); // the paper takes the new range
    // The current page stays when the new range holds it, else the range's first page shows.
    if (m_paper.GetPageState(m_helper.get_current_page()) != 1)
        m_helper.SetCurrentPage(std::max(0, properties.first_page));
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
    // Text pages go in as they are drawn, one at a time.
    if (in_order && m_textPaper == nullptr)
        return m_helper.get_printer().PrintPdf(path, pages.front(), pages.back(), error);
    return Report_preview_source::write_pdf(path, pages, error);
}

std::vector<qItem*> report_rows_of(const kernel::script::Value& value) {
    std::vector<qItem*> rows;
    kernel::script::Script_object* object = value.object();
    if (object == nullptr)
        return rows;
    if (qItem* item = kernel::binding::object_item(object)) {
        rows.push_back(item);
    } else if (qCollection* collection = kernel::binding::object_collection(object)) {
        rows.reserve(static_cast<std::size_t>(std::max(0, collection->GetElementsNo())));
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (qItem* element = collection->GetAt(i))
                rows.push_back(element);
    } else if (object->is_collection()) {
        for (std::size_t i = 0; i < object->size(); ++i)
            if (qItem* element = kernel::binding::object_item(object->at(i).object()))
                rows.push_back(element);
    }
    return rows;
}

int print_report_to_pdf(const std::string& name, const kernel::script::Value& rows, const std::string& path,
                        std::string& error) {
    CReport definition;
    if (!find_report_definition(name, definition, error))
        return 0;
    Report_helper_source source(definition, report_rows_of(rows));
    const int pages = source.get_page_count();
    if (pages <= 0) {
        error = "the report \"" + name + "\" has no page";
        return 0;
    }
    return source.helper().get_printer().PrintPdf(path, 0, pages - 1, error);
}
