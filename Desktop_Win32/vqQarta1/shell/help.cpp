#include "shell/help.h"

#include "vqcore/informer.h"
#include "win32/win32_help.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <filesystem>

namespace shell {
using Window_help_topic = shell::Help_service::Window_help_topic;
}

namespace shell {
namespace {

// How long the desktop's opener is given to say that it found nothing to show a page with.
constexpr DWORD kOpenerAnswerMs = 1500;
constexpr DWORD kOpenerPollMs = 50;

// The page of a topic: help exported as HTML keeps one page per topic in a folder named like the help
// file, "<name>/<topic>.htm" or ".html". Without such a page the help file itself is opened.
std::string topic_page(const std::string& file, int topic) {
    if (topic == -1)
        return file;
    std::filesystem::path base(file);
    const std::filesystem::path folder = base.parent_path() / base.stem();
    for (const char* ext : {".htm", ".html"}) {
        const std::filesystem::path page = folder / (std::to_string(topic) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec))
            return page.string();
    }
    return file;
}

} // namespace

bool Help_service::shown_in_own_window(const std::string& page) const {
    // The program's window lays out HTML; a compiled help file is for a viewer of its own.
    const std::string ext = std::filesystem::path(page).extension().string();
    return (ext == ".htm" || ext == ".html") && m_ownViewer && m_ownViewer(page);
}

Help_service::Help_service() : m_ownViewer(win32::show_help_window) {}

Help_service::~Help_service() {
    // The viewer outlives the application on purpose; only our handle goes.
    if (m_hHelpViewer != nullptr)
        ::CloseHandle(m_hHelpViewer);
}

void Help_service::CloseHelpViewer() {
    if (m_hHelpViewer == nullptr)
        return;
    ::TerminateProcess(m_hHelpViewer, 1);
    ::CloseHandle(m_hHelpViewer);
    m_hHelpViewer = nullptr;
}

bool Help_service::StartHelpViewer(const vq_string& file, int topic) {
    std::error_code ec;
    if (file.IsEmpty() || !std::filesystem::exists(std::filesystem::path(file.str()), ec)) {
        informer->MessageBoxA(file.IsEmpty()
                                  ? "La guida non è installata."
                                  : ("File della guida non trovato: \"" + file.str() + "\"").c_str(),
                              0);
        return false;
    }
    std::vector<std::string> argv = m_opener;
    std::string page = topic_page(file.str(), topic);
    // A page whose name starts with '-' would read as an option of the opener.
    if (!page.empty() && page[0] == '-')
        page = "./" + page;
    argv.push_back(page);
    HANDLE process = win32::detail::spawn_process(argv);
    const std::string opener = m_opener.empty() ? std::string() : m_opener.front();
    if (process == nullptr) {
        if (shown_in_own_window(page))
            return true;
        informer->MessageBoxA(("La guida non si può mostrare: il programma \"" + opener +
                               "\" che apre le pagine del desktop non c'è.\nLa guida è in \"" + page + "\"")
                                  .c_str(),
                              0);
        return false;
    }
    // The desktop's opener hands the page to the browser and ends; an opener that ends with an error
    // found nothing to show it with, and the user is told where the page is.
    DWORD code = STILL_ACTIVE;
    for (DWORD waited = 0; waited < kOpenerAnswerMs; waited += kOpenerPollMs) {
        if (::WaitForSingleObject(process, kOpenerPollMs) == WAIT_OBJECT_0)
            break;
    }
    ::GetExitCodeProcess(process, &code);
    if (code != STILL_ACTIVE && code != 0) {
        ::CloseHandle(process);
        if (shown_in_own_window(page))
            return true;
        informer->MessageBoxA(("La guida non si può mostrare: \"" + opener +
                               "\" non ha trovato un programma " + "per aprirla (codice " +
                               std::to_string(code) + ").\nLa guida è in \"" + page + "\"")
                                  .c_str(),
                              0);
        return false;
    }
    m_hHelpViewer = process;
    return true;
}

vq_string Help_service::bundled_page(const vq_string& program_folder) {
    std::string folder = program_folder.str();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Beside the program in the build, under the shared data folder once installed.
    for (const std::string& candidate :
         {folder + "help/Vorel.html", folder + "../share/vqqarta1/help/Vorel.html", folder + "Vorel.chm"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return vq_string(std::filesystem::path(candidate).lexically_normal().string().c_str());
    }
    return vq_string();
}

void Help_service::OnHelpContents(const vq_string& repositories_path) {
    CloseHelpViewer();
    StartHelpViewer(bundled_page(repositories_path), -1);
}

void Help_service::WinHelp(DWORD_PTR data, UINT) {
    // Help on a menu command: its topic in the project's help, nothing without a project or a topic.
    if (!m_sources.has_project_document || !m_sources.has_project_document())
        return;
    const int topic = m_sources.menu_topic ? m_sources.menu_topic(static_cast<UINT>(data & 0xFFFF)) : 0;
    if (topic > 0)
        ShowHelpTopic(topic, POINT{0, 0}, vq_string());
}

void Help_service::ShowHelpTopic(int topic, POINT at, const vq_string& popup_file) {
    if (m_bShowTopicId)
        informer->MessageBoxA(("Help topic id: " + std::to_string(topic)).c_str(), 0);
    const vq_string file = m_sources.project_help_file ? m_sources.project_help_file() : vq_string();
    if (file.IsEmpty())
        return;
    CloseHelpViewer();
    if (popup_file.IsEmpty()) {
        StartHelpViewer(file, topic);
        return;
    }
    // The help engine shows the topic's short text from the popup file beside the help file.
    const HH_POPUP record = help_popup_record(topic, at);
    const std::string argument = file.str() + "::/" + popup_file.str();
    m_hPopup = ::HtmlHelpA(::GetDesktopWindow(), argument.c_str(), HH_DISPLAY_TEXT_POPUP,
                           reinterpret_cast<DWORD_PTR>(&record));
    if (m_hPopup == nullptr)
        StartHelpViewer(file, -1);
}

int Help_service::TopicOf(HWND start) const {
    for (HWND w = start; w != nullptr && m_sources.window_topic; w = ::GetParent(w)) {
        const Window_help_topic answer = m_sources.window_topic(w);
        if (answer.decided)
            return answer.topic;
    }
    return 0;
}

void Help_service::ShowContextHelp(const Help_info* info) {
    if (::GetKeyState(VK_SHIFT) < 0)
        return;
    HWND focus = ::GetFocus();
    HWND start = info != nullptr && info->hItemHandle != nullptr ? info->hItemHandle : focus;
    int topic = 0;
    vq_string popup;
    for (HWND w = start; w != nullptr && m_sources.window_topic; w = ::GetParent(w)) {
        const Window_help_topic answer = m_sources.window_topic(w);
        if (answer.decided) {
            topic = answer.topic;
            popup = answer.popup_file;
            break;
        }
    }
    POINT at{0, 0};
    if (info != nullptr) {
        at = info->MousePos;
    } else if (focus != nullptr) {
        RECT r{};
        ::GetWindowRect(focus, &r);
        at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    if (topic > 0) {
        ShowHelpTopic(topic, at, popup);
        return;
    }
    CloseHelpViewer();
    vq_string file =
        m_sources.current_document_help_file ? m_sources.current_document_help_file() : vq_string();
    std::error_code ec;
    if (file.IsEmpty() || !std::filesystem::is_regular_file(file.str(), ec))
        file = bundled_page(m_programFolder);
    StartHelpViewer(file, -1);
}

HWND find_process_main_window(DWORD process_id) {
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr;
         w = ::GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (::GetParent(w) == nullptr && owner == process_id)
            return w;
    }
    return nullptr;
}

HH_POPUP help_popup_record(int topic, POINT at) {
    HH_POPUP record;
    record.hinst = nullptr;
    record.idString = static_cast<UINT>(topic);
    record.pszText = nullptr;
    record.pt = at;
    record.clrForeground = RGB(0, 0, 0);
    record.clrBackground = RGB(250, 250, 200);
    record.rcMargins = RECT{2, 2, 2, 2};
    record.pszFont = "Arial 9";
    return record;
}

} // namespace shell
