#include "document/script_commands.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/build_commands.h"
#include "document/build_output.h"

#include "controls/CFontManager.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Document_debugger.h"
#include "script_ide/Script_module_window.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_app.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"
#include "vqkernel/source_search.h"
#include "vqkernel/ui_storage.h"

#include <mutex>

namespace {

using kernel::script::Value;

void show_search_results(const std::string& title, const std::string& text) {
    vqdoc::ShowBuildOutput(title, text);
}

HWND main_window() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// The program's settings object: the font lists are made from the font manager on first use, so a
// project that never asks for them never lists the fonts.
class Script_settings : public kernel::script::Name_table {
public:
    Script_settings() : Name_table("Settings") {
        // The tool a palette chose for the drawings and its template; the drawings read them at each
        // press (0: each drawing keeps the tool it has).
        auto graphics = kernel::script::make_ref<kernel::script::Name_table>("GraphicsSettings");
        graphics->set_value("SelectedToolId", Value::from_long(0));
        graphics->set_value("SelectedToolTemplateId", Value::from_long(0));
        set_value("Graphics", Value::from_object(graphics.get()));
    }

    bool get_member(kernel::script::Script_machine& m, const kernel::script::Member_name& name,
                    Value& out) override {
        if (is_font_list(name))
            std::call_once(m_fonts_listed, [this] { list_fonts(); });
        // A sensor over a setting hears when a script sets it again.
        kernel::record_kernel_record_read(setting_record(name));
        return Name_table::get_member(m, name, out);
    }
    bool set_member(kernel::script::Script_machine& m, const kernel::script::Member_name& name,
                    const Value& v) override {
        // A model keeps settings of its own here (its palette, its colour order): a setting a script
        // names the first time is made; the font lists stay the program's.
        if (is_font_list(name))
            return false;
        if (!Name_table::set_member(m, name, v)) {
            if (Name_table::has_member(name))
                return false;
            set_value(name.text, v);
        }
        kernel::kernel_record_changed(setting_record(name));
        return true;
    }
    bool has_member(const kernel::script::Member_name& name) const override {
        return is_font_list(name) || Name_table::has_member(name);
    }

private:
    // Each setting is a kernel record of its own, keyed below the kernel's fixed records.
    static int setting_record(const kernel::script::Member_name& name) {
        constexpr int first_setting_record = -1000;
        return first_setting_record - name.id;
    }
    static bool is_font_list(const kernel::script::Member_name& name) {
        static const int names = kernel::script::member_name("FontNames").id;
        static const int scripts = kernel::script::member_name("FontScripts").id;
        return name.id == names || name.id == scripts;
    }
    void list_fonts() {
        using kernel::script::make_ref;
        using kernel::script::Name_table;
        using kernel::script::Script_list;
        CFontManager local(false);
        const CFontManager& manager = CFontManager::ProgramOr(local);
        auto fonts = make_ref<Script_list>();
        for (const auto& font : manager.GetFonts()) {
            auto entry = make_ref<Name_table>("FontName");
            entry->set_value("Value", Value::from_text(font->GetFace()));
            entry->set_value("CharSet", Value::from_long(font->GetCharSet()));
            entry->set_value("ScriptName", Value::from_text(font->GetScript()));
            fonts->push_back(Value::from_object(entry.get()));
        }
        auto scripts = make_ref<Script_list>();
        for (const auto& [charset, script] : manager.GetCharsetMap()) {
            auto entry = make_ref<Name_table>("FontScript");
            entry->set_value("ScriptName", Value::from_text(script.str()));
            entry->set_value("CharSet", Value::from_long(charset));
            scripts->push_back(Value::from_object(entry.get()));
        }
        set_value("FontNames", Value::from_object(fonts.get()));
        set_value("FontScripts", Value::from_object(scripts.get()));
    }

    std::once_flag m_fonts_listed;
};

} // namespace

namespace vqdoc {

bool ShowDebugger(CRureVevDoc& doc) {
    Document_script_debugger* debugger = doc.GetScriptDebugger();
    return debugger && debugger->manager().Show(-1) == 1;
}

bool IsExceptionDebuggingOn(CRureVevDoc& doc) {
    Document_script_debugger* debugger = doc.GetScriptDebugger();
    return debugger && debugger->is_exception_debugging_on();
}

void ToggleExceptionDebugging(CRureVevDoc& doc) {
    if (Document_script_debugger* debugger = doc.GetScriptDebugger())
        debugger->set_exception_debugging(!debugger->is_exception_debugging_on());
}

std::string InitialSearchText() {
    std::string text = CEditViewer::get_last_selection_text().str();
    if (text.empty())
        text = Source_search_tool().GetLastSearchStr();
    return text;
}

std::string FindInBasicFiles(CRureVevDoc& doc, const Find_in_files_dialog& dialog) {
    Source_search_tool tool;
    Search_options options{};
    for (int i = 0; i < Source_search_tool::option_count; ++i)
        options[static_cast<std::size_t>(i)] = tool.GetOption(i);
    std::string text = InitialSearchText();
    if (!dialog || !dialog(text, options))
        return {};
    for (int i = 0; i < Source_search_tool::option_count; ++i)
        tool.SetOption(i, options[static_cast<std::size_t>(i)] ? 1 : 0);
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    tool.FindInFiles(text, vm ? &vm->machine().ns() : nullptr);
    Source_search_tool::set_results_sink(&show_search_results);
    tool.ShowSearchResults(0);
    return tool.results_text();
}

bool OpenScriptModule(CRureVevDoc& doc, const std::string& name, int line) {
    Document_script_debugger* debugger = doc.GetScriptDebugger();
    if (!debugger || name.empty())
        return false;
    Script_module_windows& windows = debugger->module_windows();
    // What a module window's save or run says goes into the build output, which comes up for an error
    // and follows along while it is open.
    if (!windows.report)
        windows.report = [](const std::string& module, bool ok, int, const std::string& text) {
            vqdoc::add_system_notification(ok ? User_informer_entry::message : User_informer_entry::error,
                                           "Modulo " + module + ": " + text);
            if (!ok || vqdoc::build_output_window() != nullptr)
                vqdoc::ShowBuildOutput(vqdoc::build_output_title,
                                       vqdoc::system_notifications_text(User_informer_entry::error |
                                                                        User_informer_entry::warning |
                                                                        User_informer_entry::message) +
                                           vqdoc::invariant_output());
        };
    // A routine run from its module works on the project, as the project's own scripts do.
    if (!windows.run_self)
        windows.run_self = [&doc] {
            qItem* project = doc.GetProjectItem();
            return project ? kernel::script::Value::from_object(kernel::binding::item_object(project))
                           : kernel::script::Value::null();
        };
    return windows.open(name, line, main_window()) != nullptr;
}

std::uint32_t ScriptSourcePage(std::uint32_t type_code) noexcept {
    switch (type_code) {
    case 0x4040020E:
        return 0x40400220;
    case 0x404002C1:
        return 0x40400235;
    case 0x40800201:
        return 0x4080021C;
    default:
        return 0;
    }
}

bool OpenModuleSource(CRureVevDoc& doc, const std::string& name, int line) {
    qItem* item = name.empty() ? nullptr : CDebuggerWnd::FindModuleItem(vq_string(name.c_str()));
    qType* type = item != nullptr ? item->get_type() : nullptr;
    const std::uint32_t page = type != nullptr ? ScriptSourcePage(type->get_type_code()) : 0;
    if (page == 0 || line <= 0 ||
        CUIStorage::instance().GetDialogDef(static_cast<std::int32_t>(page)) == nullptr)
        return OpenScriptModule(doc, name, line);
    doc.RequestGoToItem(CEntityDocItem::CreateItemCommunicator(item), false);
    doc.SetPendingScriptLocation(page, line);
    return true;
}

void InstallModuleSourceOpener() {
    if (CBasicEditor::open_source)
        return;
    CBasicEditor::open_source = [](CVQSuperDoc* document, const std::string& module, int line) {
        // The editor's own project, else the program's first (an editor that belongs to none).
        CRureVevDoc* doc = dynamic_cast<CRureVevDoc*>(document);
        if (doc == nullptr) {
            Document_host* host = Document_host::get();
            doc = host ? host->first_project_document() : nullptr;
        }
        return doc && OpenModuleSource(*doc, module, line);
    };
}

bool EditScriptModule(CRureVevDoc& doc, const Module_chooser& chooser) {
    if (!chooser || !doc.GetScriptDebugger())
        return false;
    const std::string name = chooser(Script_module_windows::module_names());
    return OpenScriptModule(doc, name, 0);
}

void BindScriptSettings(CRureVevDoc& doc) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    if (vm && !vm->GetSettingsRef())
        vm->SetSettingsRef(kernel::script::make_ref<Script_settings>());
}

void BindScriptData(CRureVevDoc& doc) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    if (vm == nullptr)
        return;
    qItem* item = nullptr;
    if (kernel::script::Script_object* bound = vm->GetDataRef()) {
        item = kernel::binding::object_item(bound);
        if (item != nullptr && item->is_deleted())
            item = nullptr;
    }
    qType* type = qEngine_resources::instance().get_qtype(std::string_view("ScriptData"));
    if (item == nullptr && type == nullptr)
        return;
    // Of the repository that defines the type, and kept out of the undo steps: the project's file
    // never holds it.
    qThread* thread = Qarta_server::get_current_calling_thread();
    const bool journaling = thread != nullptr && thread->is_journaling();
    if (thread != nullptr)
        thread->set_journaling(false);
    if (item == nullptr) {
        item = qEngine_resources::instance().create_item(nullptr, type, 0, type->origin());
        if (item != nullptr)
            vm->SetDataRef(kernel::binding::item_object(item));
    }
    // The data item knows its project: what the scripts read through it (the bare desktop's items)
    // starts there.
    if (item != nullptr && item->get_type() != nullptr && item->get_type()->get_property_no("Project") >= 0)
        item->SetProperty(thread, "Project", variant(doc.GetProjectItem()), false);
    if (thread != nullptr)
        thread->set_journaling(journaling);
}

int LoadFontLists(CRureVevDoc& doc) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    if (!vm)
        return 0;
    qCollection* lists[2] = {nullptr, nullptr};
    const char* const texts[2] = {"settings.FontNames", "settings.FontScripts"};
    for (int i = 0; i < 2; ++i) {
        Value result;
        if (vm->Evaluate(result, texts[i], VM_EVALUATE, 1))
            lists[i] = kernel::binding::object_collection(result.object());
    }
    if (!lists[0] && !lists[1])
        return 0;
    CFontManager local(false);
    const CFontManager& manager = CFontManager::ProgramOr(local);
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (lists[0])
        manager.FillFontCollections(thread, lists[0], lists[1]);
    else
        manager.FillFontCollections(thread, lists[1], nullptr);
    if (thread && thread->has_open_transaction())
        thread->commit_transaction();
    return (lists[0] ? 1 : 0) + (lists[1] ? 1 : 0);
}

} // namespace vqdoc

// ---- Find in project files

const std::array<int, 7> CFindInFilesDlg::option_controls = {IDC_MATCH_CASE, IDC_MODULES,   IDC_INVARIANTS,
                                                             IDC_INTERFACE,  IDC_TEMPLATES, IDC_ONLY_LOCAL,
                                                             IDC_WHOLE_WORD};

CFindInFilesDlg::CFindInFilesDlg(CWnd* parent) : CVQDialog(IDD, parent) {}

BOOL CFindInFilesDlg::OnInitDialog() {
    CVQDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT, m_strText.c_str());
    for (std::size_t i = 0; i < option_controls.size(); ++i)
        ::SendMessageA(::GetDlgItem(m_hWnd, option_controls[i]), BM_SETCHECK,
                       m_options[i] ? BST_CHECKED : BST_UNCHECKED, 0);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TEXT);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    return FALSE;
}

void CFindInFilesDlg::OnOK() {
    CString text;
    GetDlgItemText(IDC_TEXT, text);
    m_strText = static_cast<const char*>(text);
    for (std::size_t i = 0; i < option_controls.size(); ++i)
        m_options[i] =
            ::SendMessageA(::GetDlgItem(m_hWnd, option_controls[i]), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1
                                                                                                       : 0;
    EndDialog(IDOK);
}

// ---- Module choice

Module_choice_dialog::Module_choice_dialog(std::vector<std::string> names, CWnd* parent)
    : CVQDialog(IDD, parent), m_names(std::move(names)) {}

BOOL Module_choice_dialog::OnInitDialog() {
    CVQDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_MODULES);
    for (const std::string& name : m_names)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (!m_names.empty())
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    ::SetFocus(list);
    return FALSE;
}

void Module_choice_dialog::OnOK() {
    const auto at = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_MODULES), LB_GETCURSEL, 0, 0);
    m_strChosen = at >= 0 && static_cast<std::size_t>(at) < m_names.size()
                      ? m_names[static_cast<std::size_t>(at)]
                      : std::string();
    EndDialog(IDOK);
}

BOOL Module_choice_dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A double click on a module takes it.
    if (LOWORD(wParam) == IDC_MODULES && HIWORD(wParam) == LBN_DBLCLK) {
        OnOK();
        return TRUE;
    }
    return CVQDialog::OnCommand(wParam, lParam);
}
