#include "forms/Document_page_set.h"

#include "document/CRureVevDoc.h"
#include "forms/Page_collection.h"

namespace {

// The project document forwards the page sets it is asked for to the collection, from its outermost
// level and with no visited set.
void collect_for_document(qItem* item, CPagesSet& set, h_target* context) {
    collect_item_pages(item, set, context);
}
const bool document_collection_registered = (CRureVevDoc::SetPageCollection(&collect_for_document), true);

} // namespace

void fill_item_pages(CVQSuperDoc* document, qItem* item, CPagesSet& set, h_target* context) {
    (void)document_collection_registered;
    if (auto* project_document = dynamic_cast<CRureVevDoc*>(document))
        project_document->FillPagesSet(item, set, context);
    else
        collect_item_pages(item, set, context);
}
