// Shared by the document's tests: a program folder of the test's own with the real repositories, an
// application object whose message boxes are answered by the test, and a kernel thread.
#pragma once

#include "document/CRureVevDoc.h"

#include "document/CAppStartupSettings.h"
#include "shell/Application_document_host.h"

#include "mfc/afx_doc.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqcore/informer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_value.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// An application whose message boxes are recorded and answered from the queue; with nothing queued
// it answers 0, as the program does in quiet mode. A modal dialog goes to `inspect`.
template <class App> class Answering_app : public testapp::Modal_dialog_app<App> {
public:
    // The documents reach the application's windows and presets as after start-up.
    Answering_app() { install_document_host(); }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override {
        boxes.emplace_back(lpszPrompt != nullptr ? lpszPrompt : "");
        if (answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> boxes;
    std::deque<int> answers;
};

// The application as the document sees it.
class Doc_test_app : public Answering_app<CWinApp>, public CAppStartupSettings {
public:
    // The file prompt, answered by the test when it sets one (the name in, the chosen name out).
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override {
        if (prompt)
            return prompt(fileName, nIDSTitle, lFlags, bOpenFileDialog) ? TRUE : FALSE;
        return Answering_app<CWinApp>::DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog,
                                                        pTemplate);
    }
    std::function<bool(CString& name, UINT title, DWORD flags, BOOL open)> prompt;
};

// Message boxes of the user informer, recorded.
class Doc_test_informer : public Stderr_informer {
public:
    Doc_test_informer() : m_pPrevious(informer) { informer = this; }
    ~Doc_test_informer() override { informer = m_pPrevious; }
    Doc_test_informer(const Doc_test_informer&) = delete;
    Doc_test_informer& operator=(const Doc_test_informer&) = delete;
    long MessageBoxA(const char* text, long) override {
        boxes.emplace_back(text != nullptr ? text : "");
        return 1;
    }
    std::vector<std::string> boxes;

private:
    User_informer* m_pPrevious;
};

// From now on a Save dialog takes the file name and OK, and any other standard dialog is cancelled;
// win32::set_standard_dialog_hook(nullptr) ends it.
void answer_save_dialogs_with(const std::string& name);

class Document_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Environment entries the program folder's configuration gets besides the folders.
    virtual std::vector<std::pair<std::string, std::string>> environment() const { return {}; }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    static std::string read(const std::string& file);
    static void write(const std::string& file, const std::string& bytes);

    // A command's state as the document answers for it: enabled unless it says otherwise, and the
    // check (-1 while none was set).
    struct Command_state : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        void SetCheck(int check) override { checked = check; }
        bool enabled = true;
        int checked = -1;
    };
    // The document's answer for the command's state; a failure of the test when it does not route it.
    static Command_state probe(CRureVevDoc* doc, UINT id);

    CRureVevDoc* new_document();
    // A new project of the system repository with the planning model loaded and a project item
    // "Site A" whose activities the script makes.
    CRureVevDoc* new_planning_project(const std::vector<std::string>& activities);
    // Runs statements with self bound to the project item.
    bool run_on_project(CRureVevDoc* doc, const std::string& script);
    qItem* project_item() const;
    std::vector<std::string> activity_names() const;

    std::filesystem::path m_dir;
    std::unique_ptr<Doc_test_app> m_app;
    Doc_test_informer m_informer;
    CMultiDocTemplate* m_pTemplate = nullptr;
    qThread* m_pThread = nullptr;
    qarta_archive& m_archive = qarta_archive::instance();
    std::optional<std::string> m_savedConfigHome;
};

// A planning project a derived SetUp makes into m_pDoc, and lets go of before the document fixture's
// TearDown.
class Planning_project_fixture : public Document_fixture {
protected:
    void TearDown() override {
        delete m_pDoc;
        Document_fixture::TearDown();
    }
    qItem* activity(int i) const { return project_item()->get_collection("Activities")->GetAt(i); }
    static kernel::script::Value self_of(qItem* item) {
        return kernel::script::Value::from_object(kernel::binding::item_object(item));
    }
    // The statements' error text with self bound to the item, empty when they ran.
    static std::string refusal(qItem* item, const std::string& text);

    CRureVevDoc* m_pDoc = nullptr;
};

// A planning project of two activities, "Dig" and "Pour" (Pour done: Progress 100), with the
// default repository's operations and the menus built anew; TearDown lets go of the focus, the
// selection, the menus and the item communicators before the document fixture's own.
class Dig_and_pour_fixture : public Document_fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    CRureVevDoc* m_doc = nullptr;
    qItem* m_dig = nullptr;
    qItem* m_pour = nullptr;
};
