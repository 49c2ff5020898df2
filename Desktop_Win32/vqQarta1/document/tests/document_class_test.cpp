// The project document as a whole: what its data-binding part answers, its report heading, and the
// commands it answers itself or passes on.
#include "document/document_data_part.h"
#include "document/operation_menus.h"
#include "script_ide/Document_debugger.h"

#include "document_test_support.h"

#include "controls/CColorManager.h"
#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"
#include "mfc/afx_cmdtarget.h"
#include "vqcore/vq_memory.h"
#include "vqframe/CSplashWnd.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"
#include "vqutil/xfile.h"
#include "win32/win32_kernel.h"

#include <cstring>
#include <vector>

namespace {

class Document_class : public Document_fixture {};

TEST_F(Document_class, DataPartAnswersTheDocumentAndNothingForTheReservedObject) {
    CRureVevDoc* doc = new_document();
    CFitClient* part = doc->GetDataServerPart();
    ASSERT_NE(part, nullptr) << "made with the document, before any load";
    EXPECT_EQ(part->SensorIdToIdx(1), 0) << "bound to the document's one sensor";

    long value = -1;
    ASSERT_EQ(part->GetLongData(value, Document_data_part::data_document), 1);
    EXPECT_EQ(Document_data_part::document_of(value), doc);
    value = -1;
    ASSERT_EQ(part->GetLongData(value, Document_data_part::data_reserved_object), 1);
    EXPECT_EQ(value, 0);
    // Any other id goes on to the linked server, and there is none yet.
    EXPECT_EQ(part->GetLongData(value, 7), 0);
    // A number that is no part's handle stands for no document.
    EXPECT_EQ(Document_data_part::document_of(12345), nullptr);
    EXPECT_EQ(Document_data_part::document_of(0), nullptr);
}

TEST_F(Document_class, ErrorReportHeadingNamesTheSessionStart) {
    // 30 December 2026 was a Wednesday; the pattern keeps two blanks after the comma and the date.
    const vq_string header = error_report_header(vq_date(2026, 12, 30, 6, 5));
    const std::string text = header.str();
    EXPECT_EQ(text.rfind("Error report (session started: ", 0), 0u) << text;
    EXPECT_NE(text.find(",  2026.12.30  06:05)"), std::string::npos) << text;
    EXPECT_EQ(text.back(), ')');
    // Formatting it leaves the program's current date format alone.
    const vq_string before = vq_date::GetCurrentFormat();
    (void)error_report_header(vq_date::Now());
    EXPECT_EQ(vq_date::GetCurrentFormat().str(), before.str());

    CRureVevDoc* doc = new_document();
    EXPECT_EQ(doc->GetErrorReportHeader().str().rfind("Error report (session started: ", 0), 0u);
}

TEST_F(Document_class, AboutGoesOnToTheApplicationAndTheMarkFollowsTheDocumentType) {
    CRureVevDoc* doc = new_document();
    // The document shows the wait cursor and takes it away, and leaves the command to the application.
    EXPECT_FALSE(doc->OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(m_app->m_nWaitCursorCount, 0);
    EXPECT_TRUE(doc->OnCmdMsg(ID_LOG_SETTINGS, CN_COMMAND, nullptr, nullptr));

    struct Probe : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        void SetCheck(int check) override { checked = check; }
        bool enabled = true;
        int checked = -1;
    };
    const std::uint32_t kept = m_archive.m_nDocumentType;
    struct Case {
        std::uint32_t type;
        bool on;
    };
    for (const Case& c :
         {Case{0, false}, Case{0x100000, true}, Case{0x0FFFFF, false}, Case{0x100010, true}}) {
        m_archive.m_nDocumentType = c.type;
        Probe p;
        p.m_nID = ID_DOCUMENT_TYPE_MARK;
        EXPECT_TRUE(doc->OnCmdMsg(ID_DOCUMENT_TYPE_MARK, CN_UPDATE_COMMAND_UI, &p, nullptr));
        EXPECT_EQ(p.enabled, c.on) << std::hex << c.type;
        EXPECT_EQ(p.checked, c.on ? 1 : 0) << std::hex << c.type;
    }
    m_archive.m_nDocumentType = kept;
}

TEST(Document_file_prompt, ChosenNamesGetTheFiltersExtension) {
    struct Case {
        const char* chosen;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/site", "*.qvp", "/p/site.qvp"},
        {"/p/site.qvt", "*.qvp", "/p/site.qvt"},
        {"/p.d/site", "*.qvp", "/p.d/site.qvp"},
        {"/p/site", "*.*", "/p/site"},
        {"/p/site", "*.qv?", "/p/site"},
        {"/p/site", "*", "/p/site"},
        {"", "*.qvp", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complete_file_name_extension(c.chosen, c.pattern), c.expected)
            << c.chosen << " " << c.pattern;
}

TEST_F(Document_class, FileCheckNeverTouchesWhatItChecks) {
    const std::string kept = path("projects/kept.qvp");
    write(kept, "the planner's work");
    EXPECT_TRUE(can_create_file(kept.c_str()));
    EXPECT_EQ(read(kept), "the planner's work");
    const std::string fresh = path("projects/fresh.qvp");
    EXPECT_TRUE(can_create_file(fresh.c_str()));
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "the probe leaves no empty file behind";
    EXPECT_FALSE(can_create_file(path("missing/x.qvp").c_str()));
    EXPECT_FALSE(can_create_file(""));
}

TEST_F(Document_class, RefreshReadsTheColoursUnlessTheInterfaceIsLocked) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    ASSERT_NE(doc->GetColorManager(), nullptr);
    EXPECT_EQ(doc->GetColorManager()->GetDocument(), doc)
        << "the set-up's refresh read the project's colours";
    doc->GetColorManager()->Attach(nullptr);
    doc->SetInterfaceLock(true);
    doc->RefreshUserInterface(0);
    EXPECT_EQ(doc->GetColorManager()->GetDocument(), nullptr) << "a locked interface refreshes nothing";
    doc->SetInterfaceLock(false);
    doc->RefreshUserInterface(0);
    EXPECT_EQ(doc->GetColorManager()->GetDocument(), doc);
    delete doc;
}

// The default repository's named palette and the two settings its "Colori" page sets: the palette is
// the colour items in the order of their OrderNo, and a script setting the sort kind or the palette
// mode is heard by the colour manager at the next idle pass.
TEST_F(Document_class, TheRepositorysPaletteAndItsSettingsReachTheColourManager) {
    // As the application does at its start: the "Settings" module lists the colour items with it.
    install_operation_menu_script_members(kernel::script::Script_machine::current().ns().system());
    CRureVevDoc* made = new_planning_project({"Dig"});
    const std::string file = path("projects/colours.qvp");
    ASSERT_TRUE(made->DoSave(file.c_str())) << made->GetLastErrorText();
    made->OnCloseDocument();
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();
    CColorManager* colours = doc->GetColorManager();
    ASSERT_NE(colours, nullptr);
    // Only the "Settings" module's statements: the others call on the main window's script members,
    // which this program has not got, and a module's failing statement stops those after it.
    qType* modules = qEngine_resources::instance().get_qtype("s_Module");
    ASSERT_NE(modules, nullptr);
    for (int i = modules->GetQAllItemCollection()->GetElementsNo() - 1; i >= 0; --i)
        if (qItem* m = modules->GetQAllItemCollection()->GetAt(i); m->getQString("Name").str() != "Settings")
            m->setQString("Source", vq_string(""));
    ASSERT_NE(doc->GetScriptDebugger(), nullptr);
    doc->GetScriptDebugger()->load_modules();
    doc->RefreshUserInterface(0);
    ASSERT_EQ(colours->GetColorCount(true), 10);
    EXPECT_EQ(colours->GetColorName(0, true), "Grigio cemento") << "the lowest OrderNo comes first";
    EXPECT_EQ(colours->GetColorName(1, true), "Rosso mattone");
    int hue = -1, saturation = -1, value = -1;
    ASSERT_TRUE(colours->GetColorHSV(2, true, hue, saturation, value));
    EXPECT_EQ(std::vector<int>({hue, saturation, value}), std::vector<int>({18, 225, 190}));
    EXPECT_EQ(colours->GetUserPaletteMode(), 0);
    EXPECT_EQ(colours->GetExpression(CColorManager::expr_mode), "settings.ColorPaletteMode");
    EXPECT_EQ(colours->GetSortKind(), 1);
    ASSERT_EQ(colours->GetColorCount(false), 420);
    ASSERT_TRUE(colours->GetColorHSV(1, false, hue, saturation, value));
    EXPECT_EQ(hue, 20) << "saturation first: the second entry is the next hue";

    const auto settle = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    struct Case {
        const char* script;
        int sort_kind, second_hue, palette_mode;
    };
    const Case cases[] = {
        {"settings.ColorSortingKind = 0", 0, 0, 0},  {"settings.ColorSortingKind = 3", 0, 0, 0},
        {"settings.ColorSortingKind = 2", 2, 20, 0}, {"settings.ColorPaletteMode = 1", 2, 20, 1},
        {"settings.ColorPaletteMode = 0", 2, 20, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_on_project(doc, c.script));
        settle();
        EXPECT_EQ(colours->GetSortKind(), c.sort_kind) << c.script;
        ASSERT_TRUE(colours->GetColorHSV(1, false, hue, saturation, value));
        EXPECT_EQ(hue, c.second_hue) << c.script;
        EXPECT_EQ(colours->GetUserPaletteMode(), c.palette_mode) << c.script;
    }
    delete doc;
}

TEST_F(Document_class, ForwardsKeepWhatTheyAreGivenAndAnswerTheLibraries) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    EXPECT_EQ(doc->GetGraphResources(), Graph_resources::get_instance());
    const vq_string formatting = xfile::m_sFormatingFile;
    xfile::m_sFormatingFile = vq_string("/etc/formats.txt");
    EXPECT_EQ(doc->GetFormattingFilePath().str(), "/etc/formats.txt");
    xfile::m_sFormatingFile = formatting;

    kernel::script::Value result;
    EXPECT_TRUE(doc->EvaluateForCommunicator(result, "2 + 3"));
    EXPECT_EQ(kernel::script::to_long(result), 5);
    EXPECT_FALSE(doc->EvaluateForCommunicator(result, "2 +"));
    // The data-binding part evaluates the same way for its clients.
    auto* part = dynamic_cast<Document_data_part*>(doc->GetDataServerPart());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->Evaluate(result, "4 * 2"));
    EXPECT_EQ(kernel::script::to_long(result), 8);
    // Without desktops there is no current desktop to show, and nothing breaks for asking; without the
    // frame application no data entry is logged in.
    doc->ShowCurrentDesktop();
    EXPECT_EQ(doc->LoginDataEntry(part, 1, FALSE), 0);
    EXPECT_EQ(doc->GetFocusedDocItemItem(), nullptr);
    // Without a project window there is no active page to tell of.
    EXPECT_FALSE(doc->GetActivePageInfo(1, result));
    EXPECT_FALSE(doc->GetActivePageInfo(9, result));

    // The grid's context: its target and three values, an index past them answering 0.
    qItem* dig = project_item()->get_collection("Activities")->GetAt(0);
    doc->SetGridContext(dig, 1, 2, 3);
    EXPECT_EQ(doc->GetGridContextTarget(), dig);
    EXPECT_EQ(doc->GetGridContextValue(2), 3);
    EXPECT_EQ(doc->GetGridContextValue(3), 0);
    CFitServer* communicator = doc->CreateItemCommunicator(dig);
    ASSERT_NE(communicator, nullptr);
    EXPECT_EQ(communicator, static_cast<CFitServer*>(CEntityDocItem::FindItemCommunicator(dig)));
    EXPECT_EQ(doc->CreateItemCommunicator(nullptr), nullptr);
    delete doc;
}

TEST_F(Document_class, DeveloperPanelAndSemaphoresAnswerAsTheProjectSetThem) {
    CRureVevDoc* doc = new_document();
    doc->SetDeveloperState(0);
    EXPECT_FALSE(doc->IsDeveloperPanelEnabled()) << "until the project says, the developer state decides";
    doc->EnableDeveloperPanel(true);
    EXPECT_TRUE(doc->IsDeveloperPanelEnabled());
    doc->SetDeveloperState(2);
    doc->EnableDeveloperPanel(false);
    EXPECT_FALSE(doc->IsDeveloperPanelEnabled());

    HANDLE made = ::CreateSemaphoreA(nullptr, 0, 1, "vq_doc_test_semaphore");
    ASSERT_NE(made, nullptr);
    HANDLE opened = doc->OpenApplicationSemaphore("vq_doc_test_semaphore");
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(doc->OpenApplicationSemaphore("vq_doc_test_no_such_semaphore"), nullptr);
    EXPECT_EQ(doc->OpenApplicationSemaphore(""), nullptr);
    if (opened != nullptr)
        ::CloseHandle(opened);
    ::CloseHandle(made);
    delete doc;
}

TEST_F(Document_class, SplashPictureShowsOnlyAWholePictureOfAProjectInFront) {
    // A packed 2 x 2 picture of 24 bits: the header, then two rows of 6 bytes padded to 8.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::vector<unsigned char> bytes(sizeof header + 16, 0x80);
    std::memcpy(bytes.data(), &header, sizeof header);
    const vq_memory picture(bytes.data(), bytes.size());
    const vq_memory torn(bytes.data(), sizeof header + 3);
    struct Case {
        const char* name;
        const vq_memory* dib;
        int open_mode;
        bool shown;
    };
    const Case cases[] = {
        {"a whole picture", &picture, 0, true},
        {"a project opened in the background", &picture, CRureVevDoc::open_mode_background, false},
        {"a torn picture", &torn, 0, false},
    };
    for (const Case& c : cases) {
        CRureVevDoc* doc = new_document();
        doc->SetOpenMode(c.open_mode);
        doc->ShowSplashPicture(*c.dib);
        EXPECT_EQ(CSplashWnd::IsSplashVisible() != FALSE, c.shown) << c.name;
        EXPECT_TRUE(doc->IsFlagSet(0x20000)) << c.name << ": the request is marked whatever it showed";
        CSplashWnd::HideSplashScreen();
        delete doc;
    }
}

} // namespace
