#include "shell/printer_commander.h"

#include "assistance/User_assistance_center.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_geometry.h"
#include "mfc/afx_stddlg.h"
#include "vqcore/update_request.h"
#include "vqframe/CVQApp.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace {

CWinApp* application() {
    return AfxGetApp();
}

// Printer handles are made and released by the print set-up that owns them; the application only
// refers to the current ones.
void adopt(CWinApp& app, HGLOBAL hDevNames, HGLOBAL hDevMode) {
    app.m_hDevMode = hDevMode;
    app.m_hDevNames = hDevNames;
}

} // namespace

Mfc_printer_commnader__Creator__register_dynamic_helper mfc_printer_commander_registration;

int Mfc_printer_commnader__Creator__register_dynamic_helper::activate() {
    Graph_resources::get_instance()->m_pGraphicsManager->add_custom_tool(Printer_commander::custom_tool_id,
                                                                         &Mfc_printer_commnader::create);
    return Qvm_plugin::activate();
}

Custom_tool* Mfc_printer_commnader::create() {
    return new (std::nothrow) Mfc_printer_commnader;
}

void Mfc_printer_commnader::get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) {
    hDevMode = nullptr;
    hDevNames = nullptr;
    if (CVQApp* app = CVQApp::GetVQApp())
        app->get_current_printer_settings(hDevMode, hDevNames);
    else if (CWinApp* plain = application()) {
        hDevMode = plain->m_hDevMode;
        hDevNames = plain->m_hDevNames;
    }
}

void Mfc_printer_commnader::update_current_printer_settings(PRINTDLG& settings) {
    if (CWinApp* app = application())
        adopt(*app, settings.hDevNames, settings.hDevMode);
}

bool Mfc_printer_commnader::GetPrinterDeviceDefaults(PRINTDLG& printDialog) {
    CWinApp* app = application();
    if (app == nullptr || app->m_hDevNames == nullptr)
        return false;
    printDialog.hDevMode = app->m_hDevMode;
    printDialog.hDevNames = app->m_hDevNames;
    return true;
}

int Mfc_printer_commnader::DoPrintDialog(CPrintDialog* pPrintDialog) {
    CWinApp* app = application();
    if (pPrintDialog == nullptr)
        return IDCANCEL;
    if (app != nullptr) {
        pPrintDialog->m_pd.hDevMode = app->m_hDevMode;
        pPrintDialog->m_pd.hDevNames = app->m_hDevNames;
    }
    const int result = static_cast<int>(pPrintDialog->DoModal());
    if (app != nullptr && result == IDOK)
        adopt(*app, pPrintDialog->m_pd.hDevNames, pPrintDialog->m_pd.hDevMode);
    return result;
}

void Mfc_printer_commnader::CalculatePageSize(CDC* pDC) {
    if (CVQApp* app = CVQApp::GetVQApp())
        app->CalculatePageSize(pDC);
}

CRect Mfc_printer_commnader::GetPhysicalPageOffsets() {
    return CRect(0, 0, 0, 0);
}

HGLOBAL Mfc_printer_commnader::get_dev_mode() {
    CWinApp* app = application();
    return app != nullptr ? app->m_hDevMode : nullptr;
}

HGLOBAL Mfc_printer_commnader::get_dev_names() {
    CWinApp* app = application();
    return app != nullptr ? app->m_hDevNames : nullptr;
}

void Mfc_printer_commnader::SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode) {
    if (CWinApp* app = application())
        adopt(*app, hDevNames, hDevMode);
}

Printout_monitor_job::Printout_monitor_job(const vq_string& file, const vq_string& title, long seconds,
                                           int interval_ms)
    : Animation_job(false), m_file(file.str()), m_title(title.str()),
      m_interval(std::max(1, interval_ms)), m_deadline(std::chrono::steady_clock::now() +
                 std::chrono::seconds(seconds > 0 ? seconds : default_seconds)) {}

void Printout_monitor_job::animate() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastLook < m_interval)
        return;
    m_lastLook = now;
    look();
}

bool Printout_monitor_job::look() {
    std::error_code ec;
    const std::uintmax_t size = m_file.empty() ? 0 : std::filesystem::file_size(m_file, ec);
    if (!ec && !m_file.empty()) {
        if (m_lastSize >= 0 && static_cast<std::uintmax_t>(m_lastSize) == size) {
            finish(1);
            return false;
        }
        m_lastSize = static_cast<std::intmax_t>(size);
    }
    if (std::chrono::steady_clock::now() >= m_deadline) {
        finish(0);
        return false;
    }
    return true;
}

long Mfc_printer_commnader::monitor_printout(vq_string& first, vq_string& second, long number) {
    using User_assistance::User_assistance_center;
    User_assistance_center* centre = User_assistance_center::instance();
    if (centre == nullptr || !centre->ensure_animator_thread())
        return 0;
    auto job = std::make_shared<Printout_monitor_job>(first, second, number);
    if (!centre->add_job(job))
        return 0;
    // The job always ends: by its result, its time limit, or the animator stopping. A bound beyond the
    // job's own keeps a lost job from holding the caller for ever.
    const long seconds = number > 0 ? number : Printout_monitor_job::default_seconds;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    while (!job->is_done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            job->close();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return job->result();
}

long Mfc_printer_commnader::post_ui_call(User_assistance_interface* target, long first, long second) {
    if (target == nullptr)
        return 0;
    User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance();
    if (centre == nullptr)
        return 0;
    centre->post_ui_message([target, first, second] { call_first_virtual(target, first, second); });
    return 0;
}

long call_first_virtual(User_assistance_interface* target, long first, long second) {
    return target != nullptr ? target->perform_action(first, second) : 0;
}
