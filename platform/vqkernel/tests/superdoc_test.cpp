#include "archive_fixture.h"
#include "test_files.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/Data_service.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"

#include <filesystem>

// A project document as the program derives it; `agree` answers the conversion question.
class Superdoc_test_doc : public CVQSuperDoc {
    DECLARE_DYNCREATE(Superdoc_test_doc)
public:
    BOOL ConfirmConversion(LPCTSTR) override { return agree; }
    static inline BOOL agree = FALSE;
};
IMPLEMENT_DYNCREATE(Superdoc_test_doc, CVQSuperDoc)

namespace {

using kernel::script::Value;

struct Recorder : Data_service_listener {
    std::vector<std::string> events;
    void document_loaded(std::uint32_t stamp) override {
        events.push_back("loaded " + std::to_string(stamp));
    }
    void document_saved(qThread*) override { events.push_back("saved"); }
    void document_closing(qThread*) override { events.push_back("closing"); }
};

class Superdoc_fixture : public Closed_archive_fixture {
protected:
    void SetUp() override {
        Closed_archive_fixture::SetUp();
        ASSERT_EQ(qvm_data_service, &service);
        service.add_listener(&recorder);
        Superdoc_test_doc::agree = FALSE;
    }
    void TearDown() override {
        service.remove_listener(&recorder);
        archive.close_document(nullptr);
        Content_archive::unregister_content(78);
        Kernel_fixture::TearDown();
    }
    CVQSuperDoc* new_doc() {
        auto* doc = static_cast<CVQSuperDoc*>(templ.CreateNewDocument());
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // A saved project of two activities; the document is closed afterwards.
    std::string saved_project(const char* name) {
        CVQSuperDoc* doc = new_doc();
        EXPECT_TRUE(doc->OnNewDocument());
        new_activity("Dig", 7);
        new_activity("Pour", 3);
        const auto path = dir.file(name);
        EXPECT_TRUE(doc->DoSave(path.c_str())) << doc->GetLastErrorText();
        doc->OnCloseDocument();
        return path;
    }
    qItem* find_activity(const char* text) {
        qCollection* all = activity->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (all->GetAt(i)->getQString("Name").str() == text)
                return all->GetAt(i);
        return nullptr;
    }

    Data_service service;
    Recorder recorder;
    Temp_dir dir;
    CMultiDocTemplate templ{0, RUNTIME_CLASS(Superdoc_test_doc), nullptr, nullptr};
};

TEST_F(Superdoc_fixture, SavedProjectReopensIntoANewDocumentAndTellsTheDataService) {
    const auto path = saved_project("site.qvp");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"saved", "closing"}));
    EXPECT_EQ(qEngine_resources::instance().get_qtype("Activity"), nullptr) << "closing unloads the project";

    CVQSuperDoc* doc = new_doc();
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(doc->GetLastOpenResult(), qarta_archive::result_loaded);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(recorder.events.back(), "loaded " + std::to_string(archive.get_stamp()));
    EXPECT_EQ(thread->m_pDocument, doc);
    activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    ASSERT_NE(find_activity("Dig"), nullptr);
    EXPECT_EQ(find_activity("Dig")->get_property(duration).GetLong(), 7);
    // Opening the file that is open already is no failure.
    EXPECT_TRUE(doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc->GetLastOpenResult(), qarta_archive::result_nothing_to_do);
    doc->OnCloseDocument();
    EXPECT_EQ(thread->m_pDocument, nullptr);
}

TEST_F(Superdoc_fixture, FailedOpensReachTheDocumentWithTheirCode) {
    const auto good = saved_project("good.qvp");
    write_bytes(dir.file("foreign.qvp"), "[a file of some other program]");
    write_bytes(dir.file("short.qvp"), read_bytes(good).substr(0, 1000));
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"missing.qvp", qarta_archive::result_refused},
        {"foreign.qvp", qarta_archive::result_not_handled},
        {"short.qvp", qarta_archive::result_refused},
        {"", qarta_archive::result_refused},
    };
    for (const auto& c : cases) {
        CVQSuperDoc* doc = new_doc();
        const auto path = *c.file ? dir.file(c.file) : std::string();
        EXPECT_FALSE(doc->OnOpenDocument(path.c_str())) << c.file;
        EXPECT_EQ(doc->GetLastOpenResult(), c.code) << c.file;
        EXPECT_FALSE(doc->GetLastErrorText().empty()) << c.file;
        EXPECT_EQ(thread->m_pDocument, nullptr) << c.file;
        delete doc;
    }
    EXPECT_EQ(recorder.events.back(), "closing") << "no failed open is announced as loaded";
}

TEST_F(Superdoc_fixture, OlderContentsAreConvertedOnlyWhenTheDocumentAgrees) {
    Content_descriptor d{78,
                         "SDOC",
                         1,
                         [](CVQSuperDoc*) { return std::vector<std::uint8_t>{1}; },
                         [](CVQSuperDoc*, const std::vector<std::uint8_t>&, std::string&) { return true; },
                         [](std::int32_t, std::vector<std::uint8_t>&) { return true; }};
    ASSERT_TRUE(Content_archive::register_content(d));
    const auto path = saved_project("old.qvp");
    d.version = 2;
    ASSERT_TRUE(Content_archive::register_content(d));

    struct Case {
        BOOL agree;
        BOOL opened;
        int code;
    } cases[] = {{FALSE, FALSE, qarta_archive::result_needs_conversion},
                 {TRUE, TRUE, qarta_archive::result_converted}};
    for (const auto& c : cases) {
        Superdoc_test_doc::agree = c.agree;
        CVQSuperDoc* doc = new_doc();
        EXPECT_EQ(doc->OnOpenDocument(path.c_str()), c.opened);
        EXPECT_EQ(doc->GetLastOpenResult(), c.code);
        if (c.opened) {
            EXPECT_TRUE(doc->IsModified()) << "a converted project differs from its file";
        }
        doc->OnCloseDocument();
    }
}

TEST_F(Superdoc_fixture, ModifiedFollowsKernelChangesSavesAndUndo) {
    CVQSuperDoc* doc = new_doc();
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_FALSE(doc->IsModified());
    qItem* a = new_activity("Dig", 7);
    EXPECT_TRUE(doc->IsModified()) << "open transaction";
    thread->commit_transaction();
    EXPECT_TRUE(doc->IsModified()) << "committed but unsaved";
    const auto path = dir.file("mod.qvp");
    ASSERT_TRUE(doc->DoSave(path.c_str()));
    EXPECT_FALSE(thread->has_open_transaction());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetLastSaveResult(), qarta_archive::result_loaded);
    a->set_property(thread, duration, variant(9L));
    thread->commit_transaction();
    ASSERT_TRUE(doc->DoSave(path.c_str()));
    ASSERT_TRUE(thread->undo());
    EXPECT_TRUE(doc->IsModified()) << "undone after the save";
    ASSERT_TRUE(thread->redo());
    EXPECT_FALSE(doc->IsModified()) << "back where it was saved";
    doc->SetModifiedFlag();
    EXPECT_TRUE(doc->IsModified());

    // A failed save reports its code and keeps the document modified.
    const auto bad = dir.file("no-such-folder/mod.qvp");
    EXPECT_FALSE(doc->OnSaveDocument(bad.c_str()));
    EXPECT_EQ(doc->GetLastSaveResult(), qarta_archive::result_refused);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(bad));
    doc->OnCloseDocument();
}

TEST_F(Superdoc_fixture, InterpreterEvaluatesAgainstTheProjectItems) {
    const auto path = saved_project("script.qvp");
    CVQSuperDoc* doc = new_doc();
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    activity = qEngine_resources::instance().get_qtype("Activity");
    qItem* dig = find_activity("Dig");
    ASSERT_NE(dig, nullptr);
    Qvm_interpreter* vm = doc->GetBasicInterpreter();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(doc->GetBasicInterpreter(), vm) << "one interpreter per document";
    vm->SetSelfRef(Value::from_object(kernel::binding::item_object(dig)));

    Value result;
    ASSERT_TRUE(vm->Evaluate(result, "self.Duration * 2 + 1", VM_EVALUATE));
    EXPECT_EQ(kernel::script::to_long(result), 15);
    ASSERT_TRUE(vm->Evaluate(result, "self.Duration = self.Duration + 5", VM_EXECUTE));
    EXPECT_EQ(dig->get_property(duration).GetLong(), 12);
    EXPECT_TRUE(doc->IsModified()) << "a script change is a change of the project";
    EXPECT_FALSE(vm->Evaluate(result, "self.NoSuchProperty +", VM_EVALUATE));
    EXPECT_NE(vm->GetLastError(), nullptr);
    // Without an item bound, self names nothing.
    EXPECT_TRUE(doc->NoncontextEvaluate(result, "6 * 7"));
    EXPECT_EQ(kernel::script::to_long(result), 42);
    EXPECT_FALSE(doc->NoncontextEvaluate(result, "self.Duration"));
    EXPECT_FALSE(doc->GetLastErrorText().empty());
    EXPECT_EQ(kernel::binding::object_item(vm->GetSelfRef().object()), dig) << "the binding is put back";
    doc->OnCloseDocument();
}

TEST_F(Superdoc_fixture, DeferredRequestsRunAtIdleAndNeverOutliveTheDocument) {
    CVQSuperDoc* doc = new_doc();
    ASSERT_TRUE(doc->OnNewDocument());
    qItem* a = new_activity("Dig", 7);
    const auto path = dir.file("idle.qvp");
    ASSERT_TRUE(doc->DoSave(path.c_str()));

    a->set_property(thread, duration, variant(8L));
    doc->RequestSave();
    EXPECT_TRUE(qarta_archive_save_gate.is_save_outstanding());
    EXPECT_TRUE(doc->ProcessDeferred(0));
    EXPECT_EQ(g_pDocument2Save, nullptr);
    EXPECT_FALSE(qarta_archive_save_gate.is_save_outstanding());
    EXPECT_FALSE(doc->IsModified());

    doc->ArmAutoSave(1000, 5000);
    a->set_property(thread, duration, variant(9L));
    const auto before = archive.get_stamp();
    EXPECT_TRUE(doc->ProcessDeferred(5999));
    EXPECT_EQ(archive.get_stamp(), before) << "not due yet";
    EXPECT_TRUE(doc->ProcessDeferred(6000));
    EXPECT_GT(archive.get_stamp(), before);
    EXPECT_FALSE(qarta_archive_auto_save_timer.m_bPending);
    EXPECT_FALSE(doc->IsModified());

    // A document destroyed with requests still pending leaves no global naming it.
    doc->RequestReload();
    doc->RequestClose(1);
    doc->ArmAutoSave(10, 0);
    doc->OnCloseDocument();
    EXPECT_EQ(g_pDocument2Close, nullptr);
    EXPECT_EQ(g_pDocument2Reload, nullptr);
    EXPECT_EQ(qarta_archive_auto_save_timer.m_pDocument, nullptr);

    // A requested close at idle closes and deletes the document.
    CVQSuperDoc* other = new_doc();
    ASSERT_TRUE(other->OnOpenDocument(path.c_str()));
    other->RequestClose();
    EXPECT_FALSE(other->ProcessDeferred(0));
    EXPECT_EQ(templ.GetFirstDocPosition(), nullptr);
}

TEST_F(Superdoc_fixture, MissingSubsystemsAnswerNotAvailable) {
    CVQSuperDoc* doc = new_doc();
    struct Case {
        const char* what;
        bool (*call)(CVQSuperDoc*);
    } cases[] = {
        {"db", [](CVQSuperDoc* d) { return d->CanConnectToDB(); }},
        {"login", [](CVQSuperDoc* d) { return d->LoginDB("u", "p"); }},
        {"shortcut", [](CVQSuperDoc* d) { return d->ShortcutIsDefined("F5"); }},
        {"page", [](CVQSuperDoc* d) { return d->GetPageInstance("General"); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(doc)) << c.what;
        EXPECT_NE(doc->GetLastErrorText().find("not available"), std::string::npos) << c.what;
    }
    delete doc;
}

// The build over the project's module items: the first build and a full one compile every module, a
// later one the modules whose text changed; the calls of every module are checked each time.
TEST_F(Superdoc_fixture, ABuildCompilesEveryModuleFirstThenTheChangedOnes) {
    auto& engine = qEngine_resources::instance();
    qType* modules = engine.create_type(0x404002C1, "s_Module");
    const int module_name = modules->add_property("Name", variant::vt_string);
    const int source = modules->add_property("Source", variant::vt_string);
    auto add = [&](const char* name, const char* text) {
        qItem* m = engine.create_item(thread, modules);
        m->set_property(thread, module_name, variant(name));
        m->set_property(thread, source, variant(text));
        return m;
    };
    qItem* lib = add("BuildLib", "function Total(n)\n  return n\nend function\n");
    add("BuildUse", "function Use()\n  return Total(1)\nend function\n");
    CVQSuperDoc* doc = new_doc();
    ASSERT_TRUE(doc->BuildProject(0)) << doc->GetLastErrorText();
    EXPECT_NE(doc->GetBuildReport().find("Compilati 2 moduli su 2"), std::string::npos)
        << doc->GetBuildReport();
    EXPECT_EQ(doc->GetBuildState(), 1);
    // The library renamed its routine: only it is compiled, and the caller that broke is named.
    lib->set_property(thread, source, variant("function Sum(n)\n  return n\nend function\n"));
    EXPECT_FALSE(doc->BuildProject(0));
    EXPECT_NE(doc->GetBuildReport().find("Compilati 1 moduli su 1"), std::string::npos)
        << doc->GetBuildReport();
    EXPECT_NE(doc->GetLastErrorText().find("BuildUse(2): link error: Total"), std::string::npos)
        << doc->GetLastErrorText();
    EXPECT_EQ(doc->GetBuildState(), 2);
    EXPECT_TRUE(doc->AreMissingSymbolsReported());
    // A failed build is done whole the next time.
    lib->set_property(thread, source, variant("function Total(n)\n  return n\nend function\n"));
    EXPECT_TRUE(doc->BuildProject(0));
    EXPECT_NE(doc->GetBuildReport().find("Compilati 2 moduli su 2"), std::string::npos)
        << doc->GetBuildReport();
    EXPECT_FALSE(doc->AreMissingSymbolsReported());
    delete doc;
}

} // namespace
