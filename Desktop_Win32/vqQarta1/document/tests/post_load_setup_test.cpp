// The set-up after a project is made or read: the programs a project runs each time it is opened from
// its file (carried in the project file), and the application type of the model.
#include "document_test_support.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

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

} // namespace
