// The pages of an item as the tab controls ask for them: through the project document's page-set
// operation, which the forms give the page collection to.
#pragma once

class CPagesSet;
class CVQSuperDoc;
class h_target;
class qItem;

// The item's pages as its document gives them; the collection itself for a window of no project
// document.
void fill_item_pages(CVQSuperDoc* document, qItem* item, CPagesSet& set, h_target* context = nullptr);
