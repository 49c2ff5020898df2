// Operations through which the kernel and the scripts reach the application: each passes the call on.
#include "document/CRureVevDoc.h"

#include "document/CAppStartupSettings.h"
#include "document/Document_host.h"
#include "document/context_operations.h"
#include "document/uiFocus_activator.h"

#include "desktop/Desktops.h"
#include "desktop/status_bar.h"

#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"
#include "figura/Printer_commander.h"
#include "figura/packed_picture.h"
#include "mfc/afx_frame.h"
#include "print/CMFCPrintingDevice.h"
#include "vqcore/informer.h"
#include "vqframe/CSplashWnd.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqutil/xfile.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_kernel.h"

#include <filesystem>

namespace {

// The kernel flag a splash picture request leaves, shown or not.
constexpr std::uint32_t flag_splash_shown = 0x20000;

// The running program's file, when no application object says otherwise.
std::string own_executable() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

CFrameWnd* main_frame() {
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}

} // namespace

vq_string CRureVevDoc::GetExecutablePath() const {
    if (CAppStartupSettings* settings = StartupSettings(); settings != nullptr) {
        vq_string path = settings->GetExecutablePath();
        if (!path.IsEmpty())
            return path;
    }
    return vq_string(own_executable());
}

vq_string CRureVevDoc::GetExecutableDirectory() const {
    const std::string exe = GetExecutablePath().str();
    return vq_string(std::filesystem::path(exe).parent_path().string());
}

vq_string CRureVevDoc::GetDefaultRepositoryPath() const {
    // The frame application's folder, which the start-up fills from the settings and scripts may move.
    if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && !app->GetDefaultRepositoryPath().IsEmpty())
        return app->GetDefaultRepositoryPath();
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr ? settings->GetDefaultRepositoryPath() : vq_string();
}

vq_string CRureVevDoc::GetUpgradeRepositoryPath() const {
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr ? settings->GetUpgradeRepositoryPath() : vq_string();
}

bool CRureVevDoc::GetReviveRequest() const {
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr && settings->GetReviveRequest();
}

bool CRureVevDoc::GetUpgradeRequest() const {
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr && settings->GetUpgradeRequest();
}

bool CRureVevDoc::IsWindowsModeSet() const {
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr && settings->GetWindowsMode();
}

bool CRureVevDoc::TakeChangeRepositoryRequest() {
    CAppStartupSettings* settings = StartupSettings();
    return settings != nullptr && settings->TakeChangeRepositoryFlag();
}

void CRureVevDoc::GetChangeRepositoryNames(vq_string& oldName, vq_string& newName) const {
    if (CAppStartupSettings* settings = StartupSettings(); settings != nullptr)
        settings->GetChangeRepositoryNames(oldName, newName);
}

vq_string CRureVevDoc::GetUserName() const {
    CVQApp* app = CVQApp::GetVQApp();
    return app != nullptr ? vq_string(app->GetCurrentUserName().str()) : vq_string();
}

vq_string CRureVevDoc::GetComputerName() const {
    CVQApp* app = CVQApp::GetVQApp();
    return app != nullptr ? vq_string(app->GetCurrentComputerName().str()) : vq_string();
}

void CRureVevDoc::SetQuietModeOn() {
    if (Document_host* host = Document_host::get())
        host->set_quiet_mode(true);
}

bool CRureVevDoc::RequestRunningInstance(const vq_string& firstLogin, const vq_string& secondLogin,
                                         const vq_string& databasePath) {
    Document_host* host = Document_host::get();
    return host != nullptr && host->request_running_instance(firstLogin, secondLogin, databasePath);
}

CMFCPrintingDevice* CRureVevDoc::GetPrintingDevice() const {
    Document_host* host = Document_host::get();
    return host != nullptr ? host->printing_device() : nullptr;
}

HGLOBAL CRureVevDoc::GetDevMode() const {
    CVQApp* app = CVQApp::GetVQApp();
    return app != nullptr ? app->GetDevMode() : nullptr;
}

HGLOBAL CRureVevDoc::GetDevNames() const {
    CVQApp* app = CVQApp::GetVQApp();
    return app != nullptr ? app->GetDevNames() : nullptr;
}

void CRureVevDoc::SetStatusText(const std::string& text) {
    CZadIvoruDoc::SetStatusText(text);
    if (CFrameWnd* frame = main_frame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->SetMessageText(text.c_str());
}

void CRureVevDoc::SetStatusTextId(UINT nID) {
    if (CFrameWnd* frame = main_frame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->SetMessageText(nID);
}

bool CRureVevDoc::IsEventHandlingIdle() const {
    return m_eventHandlers.IsEmpty() && (Qarta_server::instance().m_nState & 0x4) == 0;
}

bool CRureVevDoc::HasPendingEventHandlers() const noexcept {
    return !m_eventHandlers.IsEmpty() && (Qarta_server::instance().m_nState & 0x4) == 0;
}

void CRureVevDoc::StartProgress(const vq_string& text, int lower, int upper, int step) {
    start_progress(text, lower, upper, step);
}

void CRureVevDoc::StepProgress(int step, const vq_string& text) {
    step_progress(step, text);
}

void CRureVevDoc::EndProgress() {
    end_progress();
}

CView* CRureVevDoc::GetActiveProjectView() const {
    if (CFrameWnd* main = main_frame(); main != nullptr && main->GetSafeHwnd() != nullptr) {
        CFrameWnd* active = main->GetActiveFrame();
        CView* view = active != nullptr ? active->GetActiveView() : nullptr;
        if (view != nullptr && view->GetDocument() == this)
            return view;
    }
    return nullptr;
}

CView* CRureVevDoc::FindView(const vq_string& name) const {
    POSITION pos = GetFirstViewPosition();
    CView* first = pos != nullptr ? GetNextView(pos) : nullptr;
    Document_host* host = Document_host::get();
    if (first == nullptr || desktops::enabled() || host == nullptr)
        return first;
    pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* view = GetNextView(pos);
        if (host->view_has_name(view, name))
            return view;
    }
    return first;
}

qItem* CRureVevDoc::GetFocusedItem() const {
    h_target* focused = vqdoc::focus_activator.focused_object();
    if (auto* item = dynamic_cast<qItem*>(focused))
        return item;
    auto* docItem = dynamic_cast<Doc_item*>(focused);
    return docItem != nullptr ? docItem->GetQItem() : nullptr;
}

void CRureVevDoc::ShowSensorsLockedNotice() {
    informer->MessageBoxA("Invalidate all sensors locked", MB_OK);
}

CFitServer* CRureVevDoc::GetExplorerDataServer() const {
    Document_host* host = Document_host::get();
    CView* view = GetActiveProjectView();
    return host != nullptr && view != nullptr ? host->explorer_data_server(view) : nullptr;
}

CFitServer* CRureVevDoc::GetViewDataServer() const {
    // A project view's first link is its frame, whose first link is what the frame shows.
    auto* view = dynamic_cast<CFitServer*>(GetActiveProjectView());
    CFitServer* frame = view != nullptr ? view->GetServer(0) : nullptr;
    return frame != nullptr ? frame->GetServer(0) : nullptr;
}

qItem* CRureVevDoc::GetFocusedDocItemItem() const {
    auto* docItem = dynamic_cast<Doc_item*>(vqdoc::focus_activator.focused_object());
    return docItem != nullptr ? docItem->GetQItem() : nullptr;
}

void CRureVevDoc::SetDefaultRepositoryPath(const vq_string& path) {
    if (CVQApp* app = CVQApp::GetVQApp())
        app->SetDefaultRepositoryPath(path);
}

vq_string CRureVevDoc::GetFormattingFilePath() const {
    return xfile::m_sFormatingFile;
}

Graph_resources* CRureVevDoc::GetGraphResources() const {
    return Graph_resources::get_instance();
}

bool CRureVevDoc::EvaluateForCommunicator(kernel::script::Value& result, const std::string& text) {
    const bool evaluated = NoncontextEvaluate(result, text);
    if (evaluated)
        if (qItem* item = kernel::binding::object_item(result.object()))
            CEntityDocItem::CreateCommunicator(item);
    return evaluated;
}

void CRureVevDoc::SetGridContext(h_target* target, long first, long second, long third) {
    m_gridContext = target;
    m_gridContextValues[0] = first;
    m_gridContextValues[1] = second;
    m_gridContextValues[2] = third;
}

int CRureVevDoc::DoPrintDialog(CPrintDialog* pPrintDialog) {
    Printer_commander* commander = GetPrinterCommander();
    return commander != nullptr ? commander->DoPrintDialog(pPrintDialog) : IDCANCEL;
}

void CRureVevDoc::GetPageSize(CSize& size) const {
    CVQApp* app = CVQApp::GetVQApp();
    size = app != nullptr ? app->GetPageSize()
                          : CSize(CMFCPrintingDevice::a4_width, CMFCPrintingDevice::a4_height);
}

CFitServer* CRureVevDoc::GetTypeFolderServer() const {
    return m_pTypeFolders.get();
}

CFitServer* CRureVevDoc::FindTypeFolder(const vq_string& name) const {
    Document_host* host = Document_host::get();
    return host != nullptr && m_pTypeFolders != nullptr
               ? host->find_type_folder(m_pTypeFolders.get(), name.str())
               : nullptr;
}

void CRureVevDoc::CalculatePageSize() {
    if (CVQApp* app = CVQApp::GetVQApp())
        app->CalculatePageSize(nullptr);
}

bool CRureVevDoc::GetPrinterDeviceDefaults(PRINTDLG& printDialog) {
    Printer_commander* commander = GetPrinterCommander();
    return commander != nullptr && commander->GetPrinterDeviceDefaults(printDialog);
}

bool CRureVevDoc::GetActivePageInfo(int kind, kernel::script::Value& value) {
    return get_active_page_info(this, kind, value);
}

CFitServer* CRureVevDoc::CreateItemCommunicator(qItem* item) const {
    return CEntityDocItem::CreateItemCommunicator(item);
}

CFitGrid* CRureVevDoc::GetActiveXYGrid() const {
    Document_host* host = Document_host::get();
    CView* view = GetActiveProjectView();
    return host != nullptr && view != nullptr ? host->active_xy_grid(view) : nullptr;
}

void CRureVevDoc::EnableDeveloperPanel(bool on) {
    m_nDeveloperPanel = on ? 1 : 0;
    if (Document_host* host = Document_host::get())
        host->show_developer_panel(on);
}

bool CRureVevDoc::IsDeveloperPanelEnabled() const {
    return m_nDeveloperPanel >= 0 ? m_nDeveloperPanel != 0 : CZadIvoruDoc::IsDeveloperPanelEnabled();
}

HANDLE CRureVevDoc::OpenApplicationSemaphore(const char* name) const {
    return name != nullptr && *name != '\0' ? ::OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name) : nullptr;
}

void CRureVevDoc::ShowSplashPicture(const vq_memory& dib) {
    CAppStartupSettings* settings = StartupSettings();
    long width = 0;
    long height = 0;
    if (!(m_nOpenMode & open_mode_background) && settings != nullptr && settings->IsSplashEnabled() &&
        figura::packed_picture_size(dib, width, height) && width > 0 && height > 0) {
        CSplashWnd::HideSplashScreen();
        const win32::Window_dc screen(nullptr);
        HBITMAP bitmap =
            ::CreateCompatibleBitmap(screen.get(), static_cast<int>(width), static_cast<int>(height));
        {
            const win32::Memory_dc memory(screen.get());
            const win32::Selection selected(memory.get(), bitmap);
            const RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
            figura::paint_packed_picture(memory.get(), all, dib);
        }
        // The splash takes the bitmap over.
        CSplashWnd::EnableSplashScreen(bitmap, TRUE);
        CWnd* main = AfxGetMainWnd();
        CSplashWnd::ShowSplashScreen(main);
        if (main != nullptr && main->GetSafeHwnd() != nullptr)
            main->SetActiveWindow();
    }
    SetFlag(flag_splash_shown, true);
}

void CRureVevDoc::ShowCurrentDesktop() {
    if (Document_host* host = Document_host::get())
        host->show_current_desktop();
}

long CRureVevDoc::LoginDataEntry(CFitFace* object, long kind, BOOL quiet) {
    CVQApp* app = CVQApp::GetVQApp();
    CUIServer* server = app != nullptr ? app->GetUIServer() : nullptr;
    return server != nullptr ? server->LoginDataEntry(object, kind, quiet) : 0;
}
