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
