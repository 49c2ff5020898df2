// Which of its document's windows a frame is, as its caption says after the document's title.
#pragma once

#include "mfc/afx_string.h"

class CFrameWnd;

// 0 while the frame is its document's only window (or has none), else 1, 2... in the order of the
// document's views.
int AfxGetFrameWindowNumber(const CFrameWnd* frame);
void AfxSetFrameWindowNumber(CFrameWnd* frame, int number);
// The document's title as the frame shows it: "Progetto:2" in the document's second window.
CString AfxFrameDocumentTitle(const CFrameWnd* frame, const CString& documentTitle);
