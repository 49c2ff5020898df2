#include "script_ide/Script_module_window.h"

#include "script_ide/error_reporters.h"
#include "script_ide/window_handler.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_ast.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* module_type_name = "s_Module";
constexpr int status_height = 20;
constexpr int source_id = 1;

bool is_module(const qItem* item) {
    return item && !item->is_deleted() && item->get_type() && item->get_type()->GetName() == module_type_name;
}

qItem* find_module_item(const std::string& name) {
    qType* type = qEngine_resources::instance().get_qtype(module_type_name);
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); is_module(item) && item->getQString("Name").str() == name)
            return item;
    return nullptr;
}

} // namespace

Script_module_window::Script_module_window(Qvm_interpreter& interpreter,
                                           kernel::script::Script_debugger* hooks)
    : m_interpreter(interpreter) {
    m_source.hooks = hooks;
    m_source.editor().SetInterpreter(&m_interpreter);
    m_source.viewer().SetSyntaxColoring(true);
    m_source.key_hook = [this](UINT key, bool ctrl) {
        if (ctrl && key == 'S') {
            save();
            return true;
        }
        if (!ctrl && key == VK_F5) {
            run_routine_at_caret();
            return true;
        }
        return false;
    };
    m_source.text_changed = [this] { refresh_title(); };
    m_source.breakpoints_changed = [this] { ::InvalidateRect(m_source.hwnd(), nullptr, FALSE); };
    ask = [this](const std::string& text) {
        return ::MessageBoxA(m_hWnd, text.c_str(), "Modulo script", MB_YESNOCANCEL | MB_ICONQUESTION);
    };
}

Script_module_window::~Script_module_window() {
    destroy_window_object(m_hWnd);
}

bool Script_module_window::is_window() const {
    return m_hWnd && ::IsWindow(m_hWnd);
}

bool Script_module_window::create(HWND owner) {
    if (is_window())
        return true;
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, window_class, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &Script_module_window::proc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = window_class;
        if (!::RegisterClassA(&wc))
            return false;
    }
    m_hWnd = ::CreateWindowExA(0, window_class, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 120, 120, 640, 480,
                               owner, nullptr, nullptr, nullptr);
    if (!m_hWnd)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!m_source.Create(m_hWnd, source_id, RECT{0, 0, client.right, client.bottom - status_height})) {
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        return false;
    }
    m_hStatus = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 4,
                                  client.bottom - status_height + 3, client.right - 8, status_height - 4,
                                  m_hWnd, nullptr, nullptr, nullptr);
    layout();
    return true;
}

void Script_module_window::layout() {
    if (!is_window())
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int text_bottom = std::max<int>(client.bottom - status_height, 0);
    if (m_source.hwnd())
        ::MoveWindow(m_source.hwnd(), 0, 0, client.right, text_bottom, TRUE);
    if (m_hStatus)
        ::MoveWindow(m_hStatus, 4, text_bottom + 3, std::max<int>(client.right - 8, 0), status_height - 4,
                     TRUE);
}

bool Script_module_window::open(qItem* module, HWND owner) {
    if (!is_module(module))
        return false;
    const std::string name = module->getQString("Name").str();
    if (name != m_strName) {
        if (is_modified() && !close())
            return false;
        m_strName = name;
        m_strSaved = module->getQString("Source").str();
        CBasicEditor& editor = m_source.editor();
        editor.clear_module_id();
        editor.set_module_name(m_strName.c_str());
        editor.load_text_with_item(m_strSaved.c_str(), kernel::script::Value(), "", 0, m_strName.c_str());
        m_lastSave = {};
    }
    if (!create(owner))
        return false;
    refresh_title();
    show_status("F9 punto di interruzione, Ctrl+S salva e compila, F5 esegue la routine del cursore");
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
    ::SetFocus(m_source.hwnd());
    m_source.Invalidate(true);
    return true;
}

void Script_module_window::go_to_line(int line) {
    if (line > 0)
        m_source.editor().go_to_line(line);
    if (m_source.hwnd()) {
        ::SetFocus(m_source.hwnd());
        m_source.Invalidate(false);
    }
}

bool Script_module_window::is_modified() const {
    return !m_strName.empty() &&
           const_cast<Script_source_view&>(m_source).editor().get_text().str() != m_strSaved;
}

std::string Script_module_window::title() const {
    return "Modulo " + m_strName + (is_modified() ? " *" : "");
}

void Script_module_window::refresh_title() {
    if (is_window())
        ::SetWindowTextA(m_hWnd, title().c_str());
}

void Script_module_window::show_status(const std::string& text) {
    if (m_hStatus)
        ::SetWindowTextA(m_hStatus, text.c_str());
}

Script_module_window::Save_result Script_module_window::save() {
    Save_result r;
    // Looked up by name each time: the item may have gone with its repository since the window opened.
    qItem* item = find_module_item(m_strName);
    if (!item) {
        r.message = "Il modulo non è più nel progetto";
        show_status(r.message);
        return m_lastSave = r;
    }
    const std::string text = m_source.editor().get_text().str();
    // The text goes into the module item first, so that nothing typed is lost whatever follows.
    qThread* thread = Qarta_server::get_current_calling_thread();
    r.saved = item->setQString("Source", text.c_str());
    if (r.saved && thread && thread->has_open_transaction())
        thread->commit_transaction();
    if (!r.saved) {
        r.message = "Impossibile scrivere il testo del modulo";
        show_status(r.message);
        return m_lastSave = r;
    }
    m_strSaved = text;

    const CBasicEditor::Compile_result compiled =
        m_source.editor().compile_module(m_interpreter.machine().ns(), m_strName);
    r.compiled = compiled.ok;
    r.line = compiled.line;
    if (!compiled.ok)
        r.message = compiled.message;

    // A repository module is stored with its repository: in the user's changes to it when the program's
    // own installed repository, else in its file. A module of the project goes with the project.
    if (const int origin = item->origin(); origin > 0) {
        qarta_archive& archive = qarta_archive::instance();
        const auto& files = archive.repositories();
        if (static_cast<std::size_t>(origin) <= files.size()) {
            r.stored = archive.save_repository_items(origin, {item->GetId()}) == qarta_archive::result_loaded;
            if (!r.stored) {
                const std::string why = "Impossibile salvare il repository: " + archive.last_error();
                r.message = r.message.empty() ? why : r.message + "; " + why;
                CToFileReporter().report_text(why.c_str());
            }
        }
    }
    refresh_title();
    std::string said;
    if (!r.compiled)
        said = "Riga " + std::to_string(r.line) + ": " + r.message;
    else if (!r.message.empty())
        said = r.message;
    else
        said = "Salvato e compilato senza errori";
    show_status(said);
    if (report) {
        report(m_strName, r.compiled && r.message.empty(), r.compiled ? 0 : r.line, said);
        keep_keyboard();
    }
    m_source.Invalidate(false);
    return m_lastSave = r;
}

std::string Script_module_window::routine_at_line(int line) const {
    kernel::script::Script_namespace& ns = m_interpreter.machine().ns();
    const int module = ns.find_module(m_strName);
    if (module <= 0)
        return {};
    for (const kernel::script::Routine* r : ns.routines())
        if (r && r->module == module && r->owner.empty() && r->line <= line &&
            line <= std::max(r->end_line, r->line))
            return r->name;
    return {};
}

Script_module_window::Run_result Script_module_window::run_routine_at_caret() {
    Run_result out;
    if (is_modified() && !save().compiled) {
        out.message = "Il modulo non si compila: correggere prima l'errore.";
        show_status(out.message);
        return out;
    }
    const std::string text = m_source.editor().get_text().str();
    const int caret = std::clamp(m_source.editor().get_caret().position, 0, static_cast<int>(text.size()));
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + caret, '\n'));
    kernel::script::Script_namespace& ns = m_interpreter.machine().ns();
    const int module = ns.find_module(m_strName);
    const kernel::script::Routine* routine = nullptr;
    for (const kernel::script::Routine* r : ns.routines())
        if (r && module > 0 && r->module == module && r->owner.empty() && r->line <= line &&
            line <= std::max(r->end_line, r->line))
            routine = r;
    if (routine == nullptr) {
        out.message =
            "Il cursore non è in una routine del modulo: metterlo nella Sub o Function da eseguire.";
        show_status(out.message);
        return out;
    }
    out.routine = routine->name;
    if (!routine->params.empty()) {
        out.message = routine->name + " chiede dei parametri: si eseguono solo routine senza parametri.";
        show_status(out.message);
        return out;
    }
    out.ran = true;
    qThread* thread = Qarta_server::get_current_calling_thread();
    try {
        const kernel::script::Value self = run_self ? run_self() : kernel::script::Value();
        const kernel::script::Value value = m_interpreter.machine().call(*routine, self, {});
        out.ok = true;
        out.message = kernel::script::to_text(value);
        if (thread && thread->has_open_transaction())
            thread->commit_transaction();
    } catch (const basic_exeption& e) {
        out.line = e.line();
        out.message = e.what();
    } catch (const std::exception& e) {
        out.message = e.what();
    }
    const std::string said =
        out.ok ? "Eseguita " + out.routine + (out.message.empty() ? std::string() : ": " + out.message)
               : out.routine + (out.line > 0 ? ", riga " + std::to_string(out.line) : std::string()) + ": " +
                     out.message;
    show_status(said);
    if (report) {
        report(m_strName, out.ok, out.line, said);
        keep_keyboard();
    }
    return out;
}

void Script_module_window::keep_keyboard() {
    // The build output comes up beside the editor; the user goes on typing where the caret is.
    if (is_window() && m_source.hwnd()) {
        ::SetForegroundWindow(m_hWnd);
        ::SetFocus(m_source.hwnd());
    }
}

bool Script_module_window::is_module_window(HWND hwnd) {
    HWND root = hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
    char name[64] = {};
    return root != nullptr && ::GetClassNameA(root, name, sizeof name) > 0 &&
           std::strcmp(name, window_class) == 0;
}

bool Script_module_window::close() {
    if (is_modified()) {
        switch (ask ? ask("Salvare le modifiche al modulo " + m_strName + "?") : IDNO) {
        case IDYES:
            if (!save().saved)
                return false;
            break;
        case IDNO:
            break;
        default:
            return false;
        }
    }
    destroy_window_object(m_hWnd);
    m_hWnd = nullptr;
    m_hStatus = nullptr;
    // The editor shows the saved text again, so a later open starts from what the module holds.
    if (!m_strName.empty() && m_source.editor().get_text().str() != m_strSaved)
        m_source.editor().load_text_with_item(m_strSaved.c_str(), kernel::script::Value(), "", 0,
                                              m_strName.c_str());
    return true;
}

LRESULT CALLBACK Script_module_window::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return handled_by_window_object<Script_module_window, &Script_module_window::handle>(hwnd, msg, wp, lp);
}

LRESULT Script_module_window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        layout();
        return 0;
    case WM_SETFOCUS:
        if (m_source.hwnd())
            ::SetFocus(m_source.hwnd());
        return 0;
    case WM_CLOSE:
        close();
        return 0;
    default:
        return ::DefWindowProcA(m_hWnd, msg, wp, lp);
    }
}

// ---- the document's module windows

Script_module_windows::~Script_module_windows() {
    m_windows.clear();
}

std::vector<std::string> Script_module_windows::module_names() {
    std::vector<std::string> names;
    qType* type = qEngine_resources::instance().get_qtype(module_type_name);
    qCollection* all = type ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); is_module(item))
            if (std::string name = item->getQString("Name").str(); !name.empty())
                names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

Script_module_window* Script_module_windows::find(const std::string& name) const {
    for (const auto& w : m_windows)
        if (w->module_name() == name)
            return w.get();
    return nullptr;
}

Script_module_window* Script_module_windows::open(const std::string& name, int line, HWND owner) {
    qItem* item = find_module_item(name);
    if (!item)
        return nullptr;
    Script_module_window* window = find(name);
    if (!window) {
        m_windows.push_back(std::make_unique<Script_module_window>(m_interpreter, m_pHooks));
        window = m_windows.back().get();
        window->report = report;
        window->run_self = run_self;
        window->source().editor().set_document(document);
    }
    if (!window->open(item, owner))
        return nullptr;
    window->go_to_line(line);
    return window;
}

bool Script_module_windows::close_all() {
    for (const auto& w : m_windows)
        if (w->is_window() && !w->close())
            return false;
    return true;
}
