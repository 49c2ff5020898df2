#include "document_test_support.h"

#include "document/uiFocus_activator.h"

#include "qvm_os/app_state.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_dialogs.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The repositories are built beside the test program.
fs::path built_program_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

} // namespace

void answer_save_dialogs_with(const std::string& name) {
    win32::set_standard_dialog_hook([name](const char* kind, HWND dlg) {
        if (std::string(kind) == "save") {
            SetDlgItemTextA(dlg, 102, name.c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            EndDialog(dlg, IDCANCEL);
        }
    });
}

void Document_fixture::SetUp() {
    m_archive.close_document(nullptr);
    m_archive.close_repositories();
    m_archive.m_nStartupFlags = 0;
    m_archive.m_nDocumentState = 0;
    m_archive.m_nOptions = 0;
    global_app_state.set_state(Global_app_state::closing, false);
    qEngine_resources::instance().unload(0, true);
    m_pThread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(m_pThread);

    std::string tmpl = (fs::temp_directory_path() / "doc_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
    fs::create_directories(m_dir / "bin");
    fs::create_directories(m_dir / "projects");
    fs::create_directories(m_dir / "templates");
    // The per-user settings (the registry store among them) are the test's own: test processes that run
    // side by side write theirs elsewhere.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"))
        m_savedConfigHome = config;
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    for (const char* repository : {"system.qvr", "Vorel20.qvr"}) {
        ASSERT_TRUE(fs::exists(built_program_folder() / repository))
            << repository << " is built by the repository compiler (target vq_repositories)";
        fs::copy_file(built_program_folder() / repository, m_dir / "bin" / repository);
    }
    std::string xml = "<VQQartaEnvironment><section name=\"Default\"><set name=\"s\">";
    auto entries = environment();
    entries.emplace_back("Projects", path("projects"));
    entries.emplace_back("Templates", path("templates"));
    entries.emplace_back("Repositories", path("bin"));
    for (const auto& [k, v] : entries)
        xml += "<entry key=\"" + k + "\" value=\"" + v + "\"/>";
    xml += "</set></section></VQQartaEnvironment>";
    write(path("bin/qarta_config.xml"), xml);

    m_app = std::make_unique<Doc_test_app>();
    m_app->SetUserConfigFolder(vq_string(path("user") + "/"));
    m_app->InitEnvironment(vq_string(path("bin/vqQARTA1")));
    m_app->ReadPathSettings();
    m_pTemplate = new CMultiDocTemplate(0, RUNTIME_CLASS(CRureVevDoc), nullptr, nullptr);
    m_app->AddDocTemplate(m_pTemplate);
}

void Document_fixture::TearDown() {
    POSITION pos = m_pTemplate->GetFirstDocPosition();
    while (pos != nullptr)
        delete m_pTemplate->GetNextDoc(pos);
    m_app.reset();
    m_archive.close_document(nullptr);
    m_archive.close_repositories();
    m_archive.m_nStartupFlags = 0;
    m_archive.m_nDocumentState = 0;
    document_name_for_save_as = vq_string();
    qEngine_resources::instance().unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(m_pThread);
    if (m_savedConfigHome)
        ::setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
}

Document_fixture::Command_state Document_fixture::probe(CRureVevDoc* doc, UINT id) {
    Command_state p;
    p.m_nID = id;
    EXPECT_TRUE(doc->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &p, nullptr)) << id;
    return p;
}

std::string Document_fixture::read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Document_fixture::write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

CRureVevDoc* Document_fixture::new_document() {
    auto* doc = dynamic_cast<CRureVevDoc*>(m_pTemplate->CreateNewDocument());
    EXPECT_NE(doc, nullptr);
    return doc;
}

CRureVevDoc* Document_fixture::new_planning_project(const std::vector<std::string>& activities) {
    CRureVevDoc* doc = new_document();
    EXPECT_TRUE(doc->OnNewDocument()) << doc->GetLastErrorText();
    const int code = doc->LoadRepositoryDocument(path("bin/Vorel20.qvr"));
    EXPECT_TRUE(code == qarta_archive::result_loaded || code == qarta_archive::result_nothing_to_do)
        << doc->GetLastErrorText();
    qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    EXPECT_NE(project, nullptr);
    if (project == nullptr)
        return doc;
    qItem* made = qEngine_resources::instance().create_item(m_pThread, project);
    // As for a project the program makes: it is its items' context until the user goes elsewhere.
    focus_activator.set_context_doc_item(made);
    std::string script = "self.Name = \"Site A\"";
    for (const auto& name : activities)
        script += "\nself.Activities.CreateNewElement(\"element.Name = \"\"" + name + "\"\"\")";
    EXPECT_TRUE(run_on_project(doc, script));
    return doc;
}

bool Document_fixture::run_on_project(CRureVevDoc* doc, const std::string& script) {
    qItem* project = project_item();
    if (project == nullptr)
        return false;
    Qvm_interpreter* vm = doc->GetBasicInterpreter();
    vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(project)));
    kernel::script::Value result;
    const bool ok = vm->Evaluate(result, script, VM_EXECUTE);
    EXPECT_TRUE(ok) << (vm->GetLastError() ? vm->GetLastError()->text() : script);
    vm->SetSelfRef(kernel::script::Value());
    return ok;
}

qItem* Document_fixture::project_item() const {
    qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    if (project == nullptr || project->GetQAllItemCollection()->GetElementsNo() == 0)
        return nullptr;
    return project->GetQAllItemCollection()->GetAt(0);
}

std::vector<std::string> Document_fixture::activity_names() const {
    std::vector<std::string> names;
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    if (activity == nullptr)
        return names;
    qCollection* all = activity->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo(); ++i)
        names.push_back(all->GetAt(i)->getQString("Name").str());
    return names;
}

std::string Planning_project_fixture::refusal(qItem* item, const std::string& text) {
    try {
        Qvm_expression code{text};
        code.execute(kernel::script::Script_machine::current(), self_of(item));
        return {};
    } catch (const basic_exeption& e) {
        return e.text();
    }
}

void Dig_and_pour_fixture::SetUp() {
    Document_fixture::SetUp();
    m_doc = new_planning_project({"Dig", "Pour"});
    UOKernel::instance().InvalidateMenus();
    qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
    m_dig = all->GetAt(0);
    m_pour = all->GetAt(1);
    m_pour->setQLong("Progress", 100);
}

void Dig_and_pour_fixture::TearDown() {
    focus_activator.reset();
    iSelection_set::instance().clear();
    UOKernel::instance().InvalidateMenus();
    CVQDocItem::ReleaseItemCommunicators();
    Document_fixture::TearDown();
}
