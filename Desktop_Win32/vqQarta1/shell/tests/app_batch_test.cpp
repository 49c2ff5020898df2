// The unattended switches on the opened project, in their fixed order.
#include "document/CRureVevDoc.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/app_open.h"

#include "qvm_os/app_state.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> steps;

class Batch_doc : public CRureVevDoc {
public:
    Batch_doc() { m_bAutoDelete = FALSE; }
    bool BuildProject(int) override {
        steps.push_back("build");
        return true;
    }
    bool CompileUIData() override {
        steps.push_back("interface");
        return true;
    }
    Qvm_interpreter* GetBasicInterpreter() override {
        steps.push_back("script");
        return CRureVevDoc::GetBasicInterpreter();
    }
    BOOL DoSave(LPCTSTR name, BOOL) override {
        steps.push_back(std::string("save as ") + (name ? name : "(ask)"));
        return TRUE;
    }
    BOOL DoFileSave() override {
        steps.push_back("save");
        return TRUE;
    }
    void SetDebugMode(bool on) override {
        steps.push_back(on ? "debug" : "no debug");
        CRureVevDoc::SetDebugMode(on);
    }
};

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        steps.clear();
        tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CRureVevDoc), RUNTIME_CLASS(CRureVevChildFrame),
                                     RUNTIME_CLASS(CRureVevView));
        app.AddDocTemplate(tmpl);
        doc = new Batch_doc;
        tmpl->AddDocument(doc);
    }
    void TearDown() override {
        tmpl->RemoveDocument(doc);
        delete doc;
        global_app_state.set_state(Global_app_state::closing, false);
    }
    CRureVevApp app;
    CMultiDocTemplate* tmpl = nullptr;
    Batch_doc* doc = nullptr;
};

} // namespace

TEST_F(Batch, SwitchesRunInTheirFixedOrderAndQuitLast) {
    CVQCommandLineInfo cmd;
    cmd.m_bQuit = cmd.m_bDebug = cmd.m_bSaveAs = cmd.m_bSave = true;
    cmd.m_strTarget = "out.qvp";
    cmd.m_bPre = true;
    cmd.m_strPreCode = "y = 2";
    cmd.m_bEval = true;
    cmd.m_strCode = "x = 1";
    cmd.m_bBuildUI = cmd.m_bBuild = true;
    EXPECT_FALSE(app.RunStartupActions(cmd)); // "q": the program ends
    // "b" rebuilds the project's modules in the kernel, before the interface; the interface's rebuild
    // refreshes what is on screen through the interpreter (the palette's colours three times, the
    // application icon once), then "e" and "pre" run.
    EXPECT_EQ(steps, (std::vector<std::string>{"interface", "script", "script", "script", "script", "script",
                                               "script", "save as out.qvp", "debug"}));
    EXPECT_EQ(kernel::script::Build_state::instance().state(), kernel::script::Build_state::built);
    EXPECT_TRUE(global_app_state.is_closing());
    EXPECT_EQ(app.GetStartupExitCode(), 0);
}

// A script that fails makes the run fail, and the save asked for after it does not run: the project is
// not what the run was to make of it.
TEST_F(Batch, AFailingScriptMakesTheRunFailAndTheSaveAfterItNotRun) {
    CVQCommandLineInfo cmd;
    cmd.m_bSave = true;
    cmd.m_bEval = true;
    cmd.m_strCode = "this is ( not a script";
    EXPECT_TRUE(app.RunStartupActions(cmd));
    EXPECT_EQ(steps, (std::vector<std::string>{"script"}));
    EXPECT_NE(app.GetStartupExitCode(), 0);
}

TEST_F(Batch, PrecompileBuildsAndReleaseDateTakesOnlyADate) {
    vq_date::SetCurrentFormat(0);
    struct Case {
        const char* what;
        const char* date;
        bool set;
        bool fails;
    } cases[] = {
        {"a date", nullptr, true, false},
        {"no date clears it", "", false, false},
        {"not a date", "the day after", false, true},
    };
    const vq_date today = vq_date::Now().GetDatePart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        doc->SetReleaeDate(vq_date(2000, 1, 1));
        CVQCommandLineInfo cmd;
        cmd.m_bPrecompile = cmd.m_bReleaseDate = cmd.m_bScan = true;
        cmd.m_strReleaseDate = c.date ? c.date : today.GetFormattedDate().str().c_str();
        EXPECT_TRUE(app.RunStartupActions(cmd));
        EXPECT_EQ(steps, std::vector<std::string>{"build"});
        EXPECT_EQ(doc->GetDeveloperState(), 1);
        EXPECT_EQ(doc->GetReleaseDate(), c.fails ? vq_date(2000, 1, 1) : c.set ? today : vq_date());
        EXPECT_EQ(app.GetStartupExitCode() != 0, c.fails);
    }
}

TEST_F(Batch, WithoutAProjectNothingIsDoneAndQuitStillEndsTheRun) {
    tmpl->RemoveDocument(doc);
    CVQCommandLineInfo cmd;
    cmd.m_bSave = true;
    EXPECT_TRUE(app.RunStartupActions(cmd));
    EXPECT_FALSE(global_app_state.is_closing());
    cmd.m_bQuit = true;
    EXPECT_FALSE(app.RunStartupActions(cmd)) << "\"q\" ends the run even with nothing to work on";
    EXPECT_TRUE(global_app_state.is_closing());
    EXPECT_TRUE(steps.empty());
    tmpl->AddDocument(doc);
}

TEST(Batch_save_name, GetsTheProjectExtensionWhenItHasNone) {
    struct Case {
        const char* name;
        bool zipped;
        const char* saved;
    };
    const Case cases[] = {
        {"out", false, "out.qvp"},    {"out", true, "out.qvpzip"},   {"dir.v2/out", false, "dir.v2/out.qvp"},
        {"out.qvp", true, "out.qvp"}, {"out.qvt", false, "out.qvt"}, {"", false, ""}, // the save dialog asks
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::detail::batch_save_name(c.name, c.zipped), c.saved) << c.name;
}
