// The set-up after a project is made or read: the programs a project runs each time it is opened from
// its file (carried in the project file), the application type of the model, the build a load asks
// for, the document's own sensors and what the archive notes of the model.
#include "document_test_support.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <functional>
#include <string_view>

namespace {

using Texts = std::vector<std::string>;

class On_open_programs : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_archive.m_nOptions |= qarta_archive::option_on_open_programs;
    }
    // A saved project carrying the programs, closed again; answers its document.
    CRureVevDoc* saved_project(const Texts& programs) {
        CRureVevDoc* doc = new_document();
        EXPECT_TRUE(doc->OnNewDocument());
        doc->SetOnOpenDocPrograms(programs);
        EXPECT_TRUE(doc->IsModified()) << "new programs are a change of the project";
        EXPECT_TRUE(doc->DoSave(file().c_str())) << doc->GetLastErrorText();
        doc->OnCloseDocument();
        set_trace("");
        m_app->boxes.clear();
        return doc;
    }
    std::string file() const { return path("projects/site.qvp"); }
    // The programs below append to this global, so their order shows.
    void set_trace(const std::string& text) {
        Qvm_interpreter vm;
        vm.SetValue(kernel::script::Value::from_text(text), "trace");
    }
    std::string trace() const {
        Qvm_interpreter vm;
        return kernel::script::to_text(vm.GetValue("trace"));
    }
};

TEST_F(On_open_programs, SavedProgramsRunInOrderOnEveryOpenFromTheFile) {
    CRureVevDoc* doc = saved_project({"trace = trace + \"1\"", "", "trace = trace + \"2\""});
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str())) << doc->GetLastErrorText();
    EXPECT_EQ(trace(), "12");
    Texts kept;
    doc->GetOnOpenDocPrograms(kept);
    EXPECT_EQ(kept, (Texts{"trace = trace + \"1\"", "", "trace = trace + \"2\""}));
    EXPECT_FALSE(m_pThread->has_open_transaction()) << "committed after each program";
    EXPECT_FALSE(doc->IsModified());

    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str()));
    EXPECT_EQ(trace(), "1212");
}

TEST_F(On_open_programs, AFailingProgramIsReportedAndTheNextOneRuns) {
    CRureVevDoc* doc =
        saved_project({"trace = trace + \"a\"", "this is ( not a script", "trace = trace + \"c\""});
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str()));
    EXPECT_EQ(trace(), "ac");
    EXPECT_NE(doc->GetLastErrorText().find("On-open program 2 failed"), std::string::npos)
        << doc->GetLastErrorText();
    EXPECT_NE(informer->error_indicator(), 0);
    informer->clear_error_indicator();
    EXPECT_TRUE(m_app->boxes.empty()) << "the opening asks nothing";
}

TEST_F(On_open_programs, NewProjectsAndTheOptionOffRunNone) {
    CRureVevDoc* doc = saved_project({"trace = trace + \"x\""});
    // A new project starts without programs, whatever the document held before.
    ASSERT_TRUE(doc->OnNewDocument());
    Texts none;
    doc->GetOnOpenDocPrograms(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(trace(), "");
    doc->OnCloseDocument();

    m_archive.m_nOptions &= ~qarta_archive::option_on_open_programs;
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str()));
    EXPECT_EQ(trace(), "");
    Texts kept;
    doc->GetOnOpenDocPrograms(kept);
    EXPECT_EQ(kept, Texts{"trace = trace + \"x\""}) << "kept, only not run";
}

TEST_F(On_open_programs, AFileWithoutProgramsHasNone) {
    CRureVevDoc* doc = saved_project({});
    doc->LoadOnOpenDocPrograms({"trace = \"left over\""});
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str()));
    Texts kept;
    doc->GetOnOpenDocPrograms(kept);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(trace(), "");
}

TEST_F(On_open_programs, ApplicationTypeIsTheAppTypeItemsValue) {
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->GetApplicationType(), 0) << "a model without the item";

    qType* type = qEngine_resources::instance().create_type(0x40400231, "AppType");
    ASSERT_NE(type, nullptr);
    type->add_property("Name", variant::vt_string);
    type->add_property("Caption", variant::vt_string);
    const int value = type->add_property("Kind");
    ASSERT_EQ(value, 2);
    struct Case {
        const char* what;
        variant stored;
        long expected;
    };
    const Case cases[] = {{"a whole number", variant(7L), 7},
                          {"a text holding one", variant("12"), 12},
                          {"a text of no number", variant("none"), 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(type->GetTypeQItem()->set_property(m_pThread, value, c.stored)) << c.what;
        doc->PostLoadSetup(1);
        EXPECT_EQ(doc->GetApplicationType(), c.expected) << c.what;
    }
}

TEST(On_open_programs_content, DamagedDataIsRefusedAndLeavesTheListAlone) {
    using namespace kernel::storage;
    const std::vector<std::uint8_t> good = encode_on_open_programs({"a = 1", ""});
    Texts read;
    std::string error;
    ASSERT_TRUE(decode_on_open_programs(good, read, error)) << error;
    EXPECT_EQ(read, (Texts{"a = 1", ""}));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<std::uint8_t> huge_count = good;
    huge_count[3] = 0x7F;
    const Case cases[] = {{"truncated", truncated},
                          {"trailing bytes", trailing},
                          {"count past the data", huge_count},
                          {"empty", {}}};
    for (const Case& c : cases) {
        Texts kept{"kept"};
        EXPECT_FALSE(decode_on_open_programs(c.data, kept, error)) << c.what;
        EXPECT_EQ(kept, Texts{"kept"}) << c.what;
    }
}

class Post_load_setup : public Document_fixture {
protected:
    std::string file() const { return path("projects/loaded.qvp"); }
    // A new project, changed by `fill` and saved; the document stays open on it.
    CRureVevDoc* saved_project(const std::function<void(CRureVevDoc*)>& fill = {}) {
        CRureVevDoc* doc = new_document();
        EXPECT_TRUE(doc->OnNewDocument());
        if (fill)
            fill(doc);
        EXPECT_TRUE(doc->DoSave(file().c_str())) << doc->GetLastErrorText();
        return doc;
    }
    qItem* new_item(const char* type_name) {
        qType* type = qEngine_resources::instance().get_qtype(std::string_view(type_name));
        return type != nullptr ? qEngine_resources::instance().create_item(m_pThread, type) : nullptr;
    }
};

// Made new or read from its file, a project asks for a full build with the marks the full-build switch
// reads, starts with nothing kept per item and leaves the thread's run mode as it found it; only a
// project read from its file is marked so.
TEST_F(Post_load_setup, ALoadAsksForAFullBuildAndStartsWithNothingKeptPerItem) {
    CRureVevDoc* doc = saved_project();
    doc->OnCloseDocument();
    struct Case {
        const char* what;
        bool from_file;
    };
    for (const Case& c : {Case{"a new project", false}, Case{"a project read from its file", true}}) {
        doc->SetFullBuild(false);
        doc->SetFullBuildCompanion(false);
        doc->SetFullBuildSecondCompanion(false);
        doc->SetLoadedMark(0, false);
        doc->SetLoadedMark(1, false);
        doc->SetItemCacheValue(3, 42, variant(7L));
        ASSERT_NE(doc->FindItemCacheValue(3, 42), nullptr);
        m_pThread->m_nRunMode = 5;
        ASSERT_TRUE(c.from_file ? doc->OnOpenDocument(file().c_str()) : doc->OnNewDocument())
            << c.what << ": " << doc->GetLastErrorText();
        EXPECT_TRUE(doc->IsFullBuild()) << c.what;
        EXPECT_TRUE(doc->IsFullBuildCompanion()) << c.what;
        EXPECT_TRUE(doc->IsFullBuildSecondCompanion()) << c.what;
        EXPECT_TRUE(doc->IsNextBuildFull()) << c.what;
        EXPECT_TRUE(doc->IsLoadedMarkSet(0) && doc->IsLoadedMarkSet(1)) << c.what;
        EXPECT_EQ(doc->FindItemCacheValue(3, 42), nullptr) << c.what;
        EXPECT_EQ(doc->GetItemCacheTablesUsed(), 0u) << c.what;
        EXPECT_EQ(m_pThread->m_nRunMode, 5) << c.what;
        EXPECT_EQ(doc->IsFlagSet(0x4000000), c.from_file) << c.what;
        doc->OnCloseDocument();
    }
}

// The document's sensors take their expressions from the model's "DefaultVorelAppSettings": a field
// whose key is a sensor of the document sets it, others are left alone.
TEST_F(Post_load_setup, TheDocumentsSensorsTakeTheModelsTemplate) {
    CRureVevDoc* doc = saved_project([&](CRureVevDoc*) {
        qItem* tmpl = new_item("SensorTemplate");
        ASSERT_NE(tmpl, nullptr);
        ASSERT_TRUE(tmpl->SetProperty(m_pThread, "Name", variant("DefaultVorelAppSettings")));
        struct Field {
            const char* key;
            const char* expression;
        };
        for (const Field& f : {Field{"1", "settings.ApplicationProps"}, Field{"77", "1 + 1"}}) {
            qItem* field = tmpl->get_collection("Fields")->CreateNewElement(m_pThread);
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->SetProperty(m_pThread, "Key", variant(f.key)));
            ASSERT_TRUE(field->SetProperty(m_pThread, "Expression", variant(f.expression)));
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file().c_str())) << doc->GetLastErrorText();
    CFitClient* part = doc->GetDataServerPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->SensorGetExpression(1), "settings.ApplicationProps");
    EXPECT_LT(part->SensorIdToIdx(77), 0) << "no sensor of the document";
}

// Where the database asks for it, the archive notes whether the model holds system entities: set with
// one, cleared with none; a model without the type, or a database that does not ask, leaves it alone.
TEST_F(Post_load_setup, TheArchiveNotesWhetherTheModelHoldsSystemEntities) {
    struct Case {
        const char* what;
        bool asked;
        int items; // -1: the model has no such type
        bool before, after;
    };
    const Case cases[] = {
        {"one entity", true, 1, false, true},   {"none", true, 0, true, false},
        {"no such type", true, -1, true, true}, {"no such type, unset", true, -1, false, false},
        {"not asked", false, 1, false, false},  {"not asked, set", false, 0, true, true},
    };
    for (const Case& c : cases) {
        CRureVevDoc* doc = saved_project([&](CRureVevDoc*) {
            if (c.items < 0)
                return;
            qType* type = qEngine_resources::instance().create_type(0x40400777, "sysEntityType");
            ASSERT_NE(type, nullptr) << c.what;
            for (int i = 0; i < c.items; ++i)
                ASSERT_NE(qEngine_resources::instance().create_item(m_pThread, type), nullptr) << c.what;
        });
        ASSERT_FALSE(HasFatalFailure());
        doc->OnCloseDocument();
        m_archive.m_nDatabaseMode = c.asked ? std::uint32_t{qarta_archive::db_system_entities} : 0u;
        if (c.before)
            m_archive.m_nDocumentType |= qarta_archive::type_system_entities;
        else
            m_archive.m_nDocumentType &= ~qarta_archive::type_system_entities;
        ASSERT_TRUE(doc->OnOpenDocument(file().c_str())) << c.what << ": " << doc->GetLastErrorText();
        EXPECT_EQ(m_archive.IsDocTypeSet(qarta_archive::type_system_entities), c.after) << c.what;
        doc->OnCloseDocument();
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType &= ~qarta_archive::type_system_entities;
        qEngine_resources::instance().unload(0, true);
    }
}

} // namespace
