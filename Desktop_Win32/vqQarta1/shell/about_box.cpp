#include "shell/about_box.h"

#include "mfc/afx_resource.h"
#include "shell/product_texts.h"
#include "vqcore/informer.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"

#include <filesystem>

namespace mfc::detail {
// The framework's picture of a BITMAP resource (null when absent); the caller deletes it.
HBITMAP bitmap_resource(UINT id);
} // namespace mfc::detail

namespace {
constexpr UINT kPictureBitmap = 456;
constexpr UINT kCheckUpdatesButton = 1014;
constexpr UINT kCreditsButton = 63140;
constexpr UINT kDownloadPageString = 63090;
constexpr UINT kOnlineSupportMissingString = 63095;
constexpr UINT kCreditsFileString = 63141;

void shell_open(UINT string_id) {
    CString target;
    if (AfxLoadString(string_id, target) && !target.IsEmpty())
        ::ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}
} // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_COMMAND(kCheckUpdatesButton, OnCheckUpdates)
ON_COMMAND(kCreditsButton, OnOpenSourceCredits)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1265, m_strVersion);
    DDX_Text(pDX, 1300, m_strCopyright);
    DDX_Text(pDX, 1298, m_strCompany);
    DDX_Text(pDX, 1299, m_strFormerCompany);
    DDX_Control(pDX, 1301, m_wndPicture);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strVersion = shell::about_box_text(1265).c_str();
    m_strCopyright = shell::about_box_text(1300).c_str();
    m_strCompany = shell::about_box_text(1298).c_str();
    m_strFormerCompany = shell::about_box_text(1299).c_str();
    UpdateData(FALSE);
    if (!m_hPicture)
        m_hPicture.reset(mfc::detail::bitmap_resource(kPictureBitmap));
    if (m_hPicture && m_wndPicture.m_hWnd != nullptr)
        m_wndPicture.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hPicture.get()));
    return TRUE;
}

void CAboutDlg::OnCheckUpdates() {
    shell_open(kDownloadPageString);
}

void CAboutDlg::OnOpenSourceCredits() {
    shell_open(kCreditsFileString);
}

namespace shell {

void show_about_box(bool& open_flag) {
    open_flag = true;
    {
        CAboutDlg dlg;
        dlg.DoModal();
    }
    open_flag = false;
}

vq_string about_box_text(int control_id) {
    switch (control_id) {
    case 1265:
        return vq_string(get_product_info_text(3).str() + get_product_info_text(2).str() + "  build " +
                         get_product_info_text(9).str());
    case 1300:
        return get_product_info_text(6);
    case 1298:
        return get_product_info_text(4);
    case 1299:
        return get_product_info_text(5);
    default:
        return vq_string();
    }
}

void start_online_support(const vq_string& program_folder) {
    const std::string path = program_folder.str() + "OnlineSupport.exe";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        CString text;
        AfxLoadString(kOnlineSupportMissingString, text);
        informer->MessageBoxA(text, 0);
        return;
    }
    ::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace shell
