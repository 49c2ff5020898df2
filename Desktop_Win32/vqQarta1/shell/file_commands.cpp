#include "shell/file_commands.h"

#include "controls/Open_file_dialog.h"

#include "shell/CRureVevApp.h"
#include "shell/app_open.h"
#include "shell/app_startup.h"
#include "shell/instances.h"
#include "shell/start_sheet.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_stddlg.h"
#include "vqcore/informer.h"
#include "vqcore/variant.h"
#include "vqkernel/CVQDoc.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "win32/file_dialog_folder.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr std::int32_t identity_content_id = 11;
constexpr std::int32_t identity_content_version = 1;
constexpr const char* identity_content_tag = "DIDN";
// A start-up text longer than this is not accepted from a file.
constexpr std::uint32_t max_startup_text = 1u << 20;

std::mutex& identities_mutex() {
    static std::mutex m;
    return m;
}

std::map<const CDocument*, Document_identity>& identities() {
    static std::map<const CDocument*, Document_identity> map;
    return map;
}

CString resource_text(UINT nID) {
    CString text;
    AfxLoadString(nID, text);
    return text;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// GUID, then the start-up text with its length, little-endian.
std::vector<std::uint8_t> write_identity(CVQSuperDoc* doc) {
    const Document_identity identity = [&] {
        std::lock_guard lock(identities_mutex());
        const auto it = identities().find(doc);
        return it != identities().end() ? it->second : Document_identity{};
    }();
    std::vector<std::uint8_t> out;
    put_u32(out, identity.guid.Data1);
    put_u32(out, std::uint32_t(identity.guid.Data2) | std::uint32_t(identity.guid.Data3) << 16);
    out.insert(out.end(), std::begin(identity.guid.Data4), std::end(identity.guid.Data4));
    put_u32(out, static_cast<std::uint32_t>(identity.template_startup_text.size()));
    out.insert(out.end(), identity.template_startup_text.begin(), identity.template_startup_text.end());
    return out;
}

bool read_identity(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    if (data.size() < 20) {
        error = "document identity: the record is too short";
        return false;
    }
    Document_identity identity;
    identity.guid.Data1 = get_u32(data.data());
    const std::uint32_t words = get_u32(data.data() + 4);
    identity.guid.Data2 = static_cast<WORD>(words & 0xFFFF);
    identity.guid.Data3 = static_cast<WORD>(words >> 16);
    std::memcpy(identity.guid.Data4, data.data() + 8, 8);
    const std::uint32_t length = get_u32(data.data() + 16);
    if (length > max_startup_text || length != data.size() - 20) {
        error = "document identity: the start-up text's length does not match the record";
        return false;
    }
    identity.template_startup_text.assign(reinterpret_cast<const char*>(data.data() + 20), length);
    std::lock_guard lock(identities_mutex());
    identities()[doc] = std::move(identity);
    return true;
}

// The test that makes OpenDocumentFile hand the file to another instance. A blank project made here
// holds the kernel as one read from a file does.
bool opening_goes_to_new_instance(CRureVevApp& app) {
    const qarta_archive& arc = qarta_archive::instance();
    return (arc.m_nStartupFlags & qarta_archive::startup_kernel_started) != 0 &&
           (shell::detail::project_in_kernel(app) ||
            (arc.m_nStartupFlags & qarta_archive::startup_restarting) != 0);
}

CDocument* open_path(CRureVevApp& app, const std::string& path) {
    return app.OpenDocumentFile(path.c_str());
}

const struct Identity_registration {
    Identity_registration() { register_document_identity_content(); }
} identity_registration;

} // namespace

// ---- The start sheet
// ---------------------------------------------------------------------------------------

INT_PTR run_start_sheet(CRureVevApp& app, int nFirstPage) {
    // Quiet runs have nobody to answer the sheet.
    if (app.GetQuietMode())
        return IDCANCEL;
    // The blank project heads the new page and is chosen there by default: without it a new user has
    // no way to make a project when no template is installed.
    CStartSheet sheet(Multi_tab_ctrl_info{}, start_page_new | start_page_open_project | start_page_recent,
                      true);
    // Without a display nobody can choose: once the sheet is up it is drawn over the main window, and
    // its first choice (a new project) is taken.
    if (shell::detail::running_headless())
        sheet.SetFirstIdleAction([&app](CStartSheet& shown) {
            const std::string png = shell::detail::picture_path("vqQARTA1-start-sheet.png");
            CWnd* main = app.m_pMainWnd;
            HWND around =
                main != nullptr && main->GetSafeHwnd() != nullptr ? main->GetSafeHwnd() : shown.GetSafeHwnd();
            // The picture only when one is asked for.
            if (!png.empty()) {
                if (win32::save_screen_png(png.c_str(), around))
                    std::printf("The start sheet is drawn in %s\n", png.c_str());
                else
                    std::fprintf(stderr, "The start sheet could not be written to %s\n", png.c_str());
                std::fflush(stdout);
            }
            shown.TakeFirstChoice();
        });
    const INT_PTR result = sheet.DoModal(nFirstPage);
    if (result != IDCANCEL && result != -1) {
        sheet.Hide();
        carry_out_start_sheet_choice(app, sheet);
    }
    return result;
}

bool carry_out_start_sheet_choice(CRureVevApp& app, CStartSheet& sheet) {
    switch (sheet.GetLastActivatedPage()) {
    case start_page_new:
        app.NewFromSheetTemplate(sheet.GetNewPage());
        return true;
    case start_page_open_project:
        app.OpenFromSheetProject(sheet.GetProjectPage());
        return true;
    case start_page_open_archive:
        app.OpenFromSheetRepository(sheet.GetArchivePage());
        return true;
    case start_page_recent:
        app.OpenFromSheetRecent(sheet.GetRecentPage());
        return true;
    default:
        return false;
    }
}

// ---- Actions of the pages
// ----------------------------------------------------------------------------------

void CRureVevApp::NewFromSheetTemplate(const CNewDocPage& page) {
    if (page.selection == start_sheet_empty_template) {
        // This instance holds one project: with one loaded, the blank project opens in an instance of
        // its own, as a project from a template does.
        if (opening_goes_to_new_instance(*this))
            shell::start_new_instance(vq_string(), true);
        else
            OnFileNew();
        return;
    }
    if (page.selection == start_sheet_browse) {
        NewDocumentFromTemplate(std::string());
        return;
    }
    // An index that names no entry selects nothing.
    const std::string path = shell::detail::entry_full_path(page.entries, page.selection);
    if (!path.empty())
        NewDocumentFromTemplate(path);
}

void CRureVevApp::OpenFromSheetProject(const COpenDocPage& page) {
    if (page.selection == start_sheet_browse) {
        OpenProjectFile(std::string());
        return;
    }
    const std::string path = shell::detail::entry_full_path(page.entries, page.selection);
    if (!path.empty())
        open_path(*this, path);
}

void CRureVevApp::OpenFromSheetRepository(const COpenDocPage& page) {
    if (page.selection == start_sheet_browse) {
        OpenRepositoryFile(std::string());
        return;
    }
    const std::string path = shell::detail::entry_full_path(page.entries, page.selection);
    if (!path.empty())
        open_path(*this, path);
}

void CRureVevApp::OpenFromSheetRecent(const OpenRecentProjectPage& page) {
    if (page.selection == start_sheet_browse) {
        OpenProjectFile(std::string());
        return;
    }
    const std::string path = shell::detail::entry_full_path(page.entries, page.selection);
    if (path.empty())
        return;
    if (file_exists(path.c_str())) {
        open_path(*this, path);
        return;
    }
    CString text = resource_text(62869);
    if (text.IsEmpty())
        text = "Il file non puo'  essere aperto ";
    if (informer != nullptr)
        informer->MessageBoxA(text, 0);
}

// ---- New projects from templates
// ---------------------------------------------------------------------------

CDocument* CRureVevApp::NewDocumentFromTemplate(const std::string& path) {
    std::string chosen = path;
    if (chosen.empty() && !ask_file_name(File_kind::template_file, chosen))
        return nullptr;
    const bool handed_over = opening_goes_to_new_instance(*this);
    // Read as a template: shared with whoever else makes a project from it, never written back.
    qarta_archive& archive = qarta_archive::instance();
    if (!handed_over)
        archive.m_nDocumentState |= qarta_archive::doc_from_template;
    SetNewDocumentFlag(true);
    // The template's folder is not where the planner keeps projects: the file dialogs start where they
    // did before it was read.
    const std::string dialogs_folder = win32::last_file_folder();
    CDocument* doc = open_path(*this, chosen);
    win32::set_last_file_folder(dialogs_folder);
    SetNewDocumentFlag(false);
    if (handed_over)
        return nullptr;
    // A template that did not open leaves no mark: the next project opened would be taken for an
    // untitled one and its automatic save would ask for a name.
    if (doc == nullptr) {
        archive.m_nDocumentState &= ~qarta_archive::doc_from_template;
        return nullptr;
    }
    prepare_document_from_template(doc);
    return doc;
}

void prepare_document_from_template(CDocument* pDoc) {
    qarta_archive::instance().m_nDocumentState |= qarta_archive::doc_from_template;
    if (pDoc == nullptr)
        return;
    if (auto* vqdoc = dynamic_cast<CVQDoc*>(pDoc))
        vqdoc->SetDirectlyPathName("");
    if (CDocTemplate* tmpl = pDoc->GetDocTemplate())
        tmpl->SetDefaultTitle(pDoc);
    Document_identity& identity = document_identity(pDoc);
    if (!identity.template_startup_text.empty())
        if (auto* super = dynamic_cast<CVQSuperDoc*>(pDoc))
            if (Qvm_interpreter* interpreter = super->GetBasicInterpreter()) {
                kernel::script::Value result;
                // A failing start-up script leaves the new project as it is; its error stays with the
                // interpreter.
                interpreter->Evaluate(result, identity.template_startup_text);
            }
    GUID fresh{};
    if (SUCCEEDED(CoCreateGuid(&fresh)))
        document_identity(pDoc).guid = fresh;
}

Document_identity& document_identity(const CDocument* pDoc) {
    std::lock_guard lock(identities_mutex());
    return identities()[pDoc];
}

void forget_document_identity(const CDocument* pDoc) {
    std::lock_guard lock(identities_mutex());
    identities().erase(pDoc);
}

bool register_document_identity_content() {
    Content_descriptor d;
    d.id = identity_content_id;
    d.tag = identity_content_tag;
    d.version = identity_content_version;
    d.write = write_identity;
    d.read = read_identity;
    return Content_archive::register_content_once(d);
}

// ---- File dialogs
// ------------------------------------------------------------------------------------------

bool ask_file_name(File_kind kind, std::string& chosen) {
    CRureVevApp* app = GetRureVevApp();
    if (app != nullptr && app->GetQuietMode())
        return false;
    CString filter;
    std::string folder;
    const char* extension = "qvp";
    switch (kind) {
    case File_kind::template_file:
        filter = resource_text(IDS_TEMPLATE_FILTER);
        extension = "qvt";
        if (app != nullptr)
            folder = app->GetDefaultTemplatePath().str();
        break;
    case File_kind::project_file:
        filter = project_file_filter(false);
        if (app != nullptr)
            folder = app->GetDefaultProjectPath().str();
        break;
    case File_kind::repository_file:
        filter = resource_text(IDS_REPOSITORY_FILTER);
        extension = "qvr";
        if (app != nullptr)
            folder = app->GetDefaultRepositoryPath().str();
        break;
    }
    CWnd* owner = app != nullptr ? app->m_pMainWnd : nullptr;
    Open_file_dialog dialog(extension, filter, "", folder.c_str(),
                            owner != nullptr ? owner->GetSafeHwnd() : nullptr, OFN_NOCHANGEDIR);
    if (dialog.run() != 1)
        return false;
    chosen = dialog.get_file_name();
    return !chosen.empty();
}

CDocument* CRureVevApp::OpenProjectFile(const std::string& path) {
    std::string chosen = path;
    if (chosen.empty() && !ask_file_name(File_kind::project_file, chosen))
        return nullptr;
    return open_path(*this, chosen);
}

CDocument* CRureVevApp::OpenRepositoryFile(const std::string& path) {
    std::string chosen = path;
    if (chosen.empty() && !ask_file_name(File_kind::repository_file, chosen))
        return nullptr;
    return open_path(*this, chosen);
}

// ---- History
// -----------------------------------------------------------------------------------------------

void run_history_command(CFitClient& client, long nDataId) {
    client.SetData(1, variant(nDataId));
}

bool is_history_command_enabled(CFitClient& client, long nDataId) {
    CFitDataInfo info;
    client.GetDataInfo(info, nDataId);
    return info.IsEnabled();
}

// ---- Document server
// ---------------------------------------------------------------------------------------

bool start_serving_document(CDocument*) {
    AfxMessageBox(
        "This is not server version.\nCompile project using 'Win32 Release WEB SERVER' configuration.",
        MB_ICONHAND);
    return false;
}

void stop_serving_document(CDocument*) {}

void document_server_idle() {}

bool file_exists(const char* path) {
    if (path == nullptr || *path == '\0')
        return false;
    std::FILE* f = std::fopen(win32::detail::native_path(path).c_str(), "rb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}
