// Scripts that changed what the pages of a project show ask for them to be made again: at once, or at
// the document's next idle pass once no script runs any more.
#pragma once

class CVQSuperDoc;

// Leaves the request for the document's next idle pass: mode 1 makes the page tabs again, mode 2
// refreshes the whole interface, any other mode only clears an earlier request. A later request
// replaces an earlier one; mode 0 and a null document leave nothing.
void request_interface_refresh(CVQSuperDoc* document, int mode);

// The active page of the property explorer of each window of the document, made again.
void reload_explorer_pages(CVQSuperDoc& document);

// The page tabs of every sheet bar of the main frame, then the explorers' pages (reload_explorer_pages).
void refresh_all_page_tabs(CVQSuperDoc& document);

// The scripts' system.RefreshUserInterface(mode): mode 0 refreshes the interface of the calling
// thread's project at once, any other mode is left as a request for its next idle pass. Also lets the
// document's idle pass carry out the page-tab requests.
void install_page_refresh();
