// The about box with the product's texts and picture, its two buttons that hand a web page or a
// document to the desktop, and the start of the separate online-support program.
#pragma once

#include "mfc/afx_dialog.h"
#include "vqcore/vq_string.h"
#include "win32/gdi_scoped.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    CAboutDlg();
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnCheckUpdates();
    afx_msg void OnOpenSourceCredits();

    CString m_strVersion;       // 1265: title, version, "  build " and the build date
    CString m_strCopyright;     // 1300
    CString m_strCompany;       // 1298
    CString m_strFormerCompany; // 1299
    CWnd m_wndPicture;          // 1301

protected:
    DECLARE_MESSAGE_MAP()

private:
    win32::Bitmap m_hPicture;
};

namespace shell {

// The about box, run modally; `open_flag` is set while it runs.
void show_about_box(bool& open_flag);

// The texts of the about box's controls, by control id (1265, 1300, 1298, 1299).
vq_string about_box_text(int control_id);

// Starts "OnlineSupport.exe" of the program's folder (ending with a separator); without it the user is
// told so.
void start_online_support(const vq_string& program_folder);

} // namespace shell
