// The program's printer settings for the graphics library (custom tool 201), and the OLE message handler.
#pragma once

#include "figura/Printer_commander.h"
#include "mfc/afx_ole.h"
#include "mfc/afx_oledisp.h"
#include "vqcore/qvm_plugin.h"

class CWinApp;

// Forwards to the application's printer settings; hands work to the user-interface thread.
class Mfc_printer_commnader : public Printer_commander {
public:
    Mfc_printer_commnader() = default;

    void get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) override;
    // Adopts the dialog's handles as the application's printer.
    void update_current_printer_settings(PRINTDLG& settings) override;
    // The application's printer handles; true when it has a printer.
    bool GetPrinterDeviceDefaults(PRINTDLG& printDialog) override;
    // Runs the dialog on the application's printer and adopts what the user confirmed.
    int DoPrintDialog(CPrintDialog* pPrintDialog) override;
    void CalculatePageSize(CDC* pDC) override;
    // The unprintable margins of the printer, in device units; none for the document printer.
    CRect GetPhysicalPageOffsets() override;
    HGLOBAL get_dev_mode() override;
    HGLOBAL get_dev_names() override;
    // Makes the handles the application's printer.
    void SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode) override;
    // No printout monitor runs in this program: answers 0 at once rather than waiting for a job that
    // nobody carries out.
    long monitor_printout(vq_string& first, vq_string& second, long number) override;
    // Queued for the user-interface thread's idle time; the message is dropped when no assistance centre
    // reads it. Answers 0 without waiting.
    long post_ui_call(User_assistance_interface* target, long first, long second) override;

    static Custom_tool* create();
};

// Registers the creator with the graphics manager when the plug-ins are activated.
class Mfc_printer_commnader__Creator__register_dynamic_helper : public Qvm_plugin {
public:
    int activate() override;
};
// The registration object; start-up refers to it so that it is linked in.
extern Mfc_printer_commnader__Creator__register_dynamic_helper mfc_printer_commander_registration;

// The first operation of a target, called on the user-interface thread with the two words.
long call_first_virtual(User_assistance_interface* target, long first, long second);

// An automation-enabled OLE client item without behaviour of its own.
class COleMsgHandler : public COleClientItem {
    DECLARE_DYNCREATE(COleMsgHandler)
public:
    COleMsgHandler();
    ~COleMsgHandler() override;
    void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// {13FB208B-1C46-48E7-B2EE-09BC3762F386}
extern const IID IID_IOleMsgHandler;
