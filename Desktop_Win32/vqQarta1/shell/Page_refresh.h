// Scripts that changed what the pages of a project show ask for them to be made again: at once, or at
// the document's next idle pass once no script runs any more.
#pragma once

class CVQSuperDoc;

// Leaves the request for the document's next idle pass: kind 1 makes the page tabs again, kind 2
// refreshes the whole interface, any other kind only clears an earlier request. A later request
// replaces an earlier one; kind 0 and a null document leave nothing.
void request_page_refresh(CVQSuperDoc* document, int kind);

// The page tabs of every sheet bar of the main frame, then the page of the explorer of each window of
// the document, made again from their pages.
void refresh_all_page_tabs(CVQSuperDoc& document);

// The scripts' system.RefreshUserInterface(mode): mode 0 refreshes the interface of the calling
// thread's project at once, any other mode is left as a request for its next idle pass. Also lets the
// document's idle pass carry out the page-tab requests.
void install_page_refresh();
