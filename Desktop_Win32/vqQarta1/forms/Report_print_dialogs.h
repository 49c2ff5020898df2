// The report preview's small modal dialogs: the output file and line and page endings of printing to a
// file, the report properties (text printing and the preview page range), and the page to go to. The
// caller sets the members before DoModal and reads them after IDOK.
#pragma once

#include "mfc/afx_dialog.h"

class CVQSuperDoc;

// The hook a script's print request with a report range calls with its project, once the range is in
// the report scripts' globals: reports print from the preview's own commands, so it has nothing to do.
inline void print_document_report(CVQSuperDoc*) {}

class CFilePrintingDlg : public CDialog {
public:
    enum : UINT { IDD = 141, IDC_FILE = 1054, IDC_END_LINE = 1075, IDC_END_PAGE = 1076, IDC_BROWSE = 1184 };
    static constexpr const char* endings_key = "SOFTWARE\\Velquist\\PrintClient\\Ending strings\\Default";

    explicit CFilePrintingDlg(CWnd* pParent = nullptr);
    ~CFilePrintingDlg() override;

    CString m_file;
    CString m_endLine;
    CString m_endPage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Keeps the endings as the defaults of the next printing to a file.
    void OnOK() override;
};

class CSetPropertiesDlg : public CDialog {
public:
    enum : UINT {
        IDD = 133,
        IDC_TEXT_PRINTING = 1017,
        IDC_PRINTING_TO_FILE = 1052,
        IDC_FIRST_PAGE = 1081,
        IDC_END_OF_REPORT = 1082,
        IDC_TO_PAGE = 1083,
        IDC_LAST_PAGE = 1084
    };
    enum : int { range_end_of_report = 0, range_to_page = 1 };

    explicit CSetPropertiesDlg(CWnd* pParent = nullptr);
    ~CSetPropertiesDlg() override;

    // Report settings carried through unchanged.
    CString m_text1 = "1";
    CString m_text2 = "1";
    CString m_text3;
    int m_textPrinting = 0;
    int m_printingToFile = 0;
    CString m_firstPage;
    int m_rangeEnd = range_end_of_report;
    CString m_lastPage;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Refuses a first page below 1, and a last page before the first.
    void OnOK() override;

private:
    // "Printing to file" only with text printing; the last page only with "to page:".
    void ApplyEnabling();
};

class CPageNoSelectDlg : public CDialog {
public:
    enum : UINT { IDD = 131, IDC_PAGE_NUMBER = 1010 };

    explicit CPageNoSelectDlg(CWnd* pParent = nullptr);
    ~CPageNoSelectDlg() override;

    int m_pageNumber = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
