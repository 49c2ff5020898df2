// The report preview's dialogs, answered as a user would: the report properties with their page-range
// checks, printing to a file with its endings, and going to a page.
#include "forms/CRaportPreviewCtrl.h"
#include "forms/Report_helper_source.h"
#include "forms/Report_print_dialogs.h"
#include "forms_fixture.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Report_settings = CRaportPreviewCtrl::Report_settings;

using Report_print_job = CRaportPreviewCtrl::Report_print_job;

namespace {

std::string png_path(const char* name) {
    const char* out = std::getenv("VQ_PNG_OUT");
    return ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / name).string();
}

class Pages : public Report_preview_source {
public:
    explicit Pages(int count) : m_count(count) {}
    bool get_page_size(SIZE& himetric) const override {
        himetric = SIZE{21000, 29700};
        return true;
    }
    int get_page_count() const override { return m_count; }
    int get_current_page() const override { return m_current; }
    void set_current_page(int p) override { m_current = p; }
    void draw_page(HDC, int) override {}

private:
    int m_count;
    int m_current = 0;
};

// What the user does once the dialog of the caption is up; it runs from a timer of the dialog's loop.
std::function<void(HWND)> g_user;
const char* g_caption = nullptr;

void CALLBACK act(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dlg = ::FindWindowA(nullptr, g_caption);
    if (dlg == nullptr)
        return;
    ::KillTimer(nullptr, id);
    g_user(dlg);
}

void when_shown(const char* caption, std::function<void(HWND)> user) {
    g_caption = caption;
    g_user = std::move(user);
    ::SetTimer(nullptr, 0, 1, act);
}

std::string text_of(HWND dlg, int id) {
    char buf[64] = {};
    ::GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

void click(HWND dlg, int id) {
    HWND button = ::GetDlgItem(dlg, id);
    const bool radio = id == CSetPropertiesDlg::IDC_END_OF_REPORT || id == CSetPropertiesDlg::IDC_TO_PAGE;
    ::SendMessageA(
        button, BM_SETCHECK,
        radio || ::SendMessageA(button, BM_GETCHECK, 0, 0) != BST_CHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

class ReportDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        parent.Attach(::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                        nullptr, nullptr, nullptr));
        ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 10));
        auto source = std::make_unique<Pages>(30);
        pages = source.get();
        preview.SetReportSource(std::move(source));
        win32::set_standard_dialog_hook([this](const char* kind, HWND box) {
            if (std::string(kind) != "message")
                return;
            char text[128] = {};
            for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
                ::GetWindowTextA(c, text, sizeof text);
                if (std::string(text).find("page") != std::string::npos)
                    messages.emplace_back(text);
            }
            ::EndDialog(box, IDOK);
        });
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        preview.DestroyWindow();
        ::DestroyWindow(parent.Detach());
    }
    CWnd parent;
    CRaportPreviewCtrl preview;
    Pages* pages = nullptr;
    std::vector<std::string> messages;
};

TEST_F(ReportDialogs, PropertiesShowTheRangeAndRefuseABadOne) {
    std::string first, last;
    bool last_enabled = true, to_file_enabled = true, to_file_after_text = false;
    when_shown("Report properties", [&](HWND dlg) {
        first = text_of(dlg, CSetPropertiesDlg::IDC_FIRST_PAGE);
        last = text_of(dlg, CSetPropertiesDlg::IDC_LAST_PAGE);
        last_enabled = ::IsWindowEnabled(::GetDlgItem(dlg, CSetPropertiesDlg::IDC_LAST_PAGE));
        to_file_enabled = ::IsWindowEnabled(::GetDlgItem(dlg, CSetPropertiesDlg::IDC_PRINTING_TO_FILE));
        click(dlg, CSetPropertiesDlg::IDC_TEXT_PRINTING);
        to_file_after_text = ::IsWindowEnabled(::GetDlgItem(dlg, CSetPropertiesDlg::IDC_PRINTING_TO_FILE));
        click(dlg, CSetPropertiesDlg::IDC_TO_PAGE);
        win32::save_window_png(dlg, png_path("report_properties.png").c_str());
        // A first page of 0, then a last page before the first: each is refused and the dialog stays.
        ::SetDlgItemTextA(dlg, CSetPropertiesDlg::IDC_FIRST_PAGE, "0");
        ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        ::SetDlgItemTextA(dlg, CSetPropertiesDlg::IDC_FIRST_PAGE, "6");
        ::SetDlgItemTextA(dlg, CSetPropertiesDlg::IDC_LAST_PAGE, "5");
        ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        ::SetDlgItemTextA(dlg, CSetPropertiesDlg::IDC_FIRST_PAGE, "2");
        ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    preview.RunCommand(CRaportPreviewCtrl::cmd_properties);
    EXPECT_EQ(first, "1");
    EXPECT_EQ(last, "10") << "without an end \"to page:\" shows the first page's index + 10";
    EXPECT_FALSE(last_enabled) << "\"end of report\" is chosen";
    EXPECT_FALSE(to_file_enabled);
    EXPECT_TRUE(to_file_after_text) << "printing to a file goes with text printing";
    EXPECT_EQ(messages, (std::vector<std::string>{"First preview page must be >= 1",
                                                  "Last preview page must be greater than or equal first"}));
    const Report_settings& s = preview.GetReportSettings();
    EXPECT_TRUE(s.text_printing);
    EXPECT_EQ(s.first_page, 1);
    EXPECT_EQ(s.last_page, 4);

    // Shown again: the range it has now; a cancel changes nothing.
    when_shown("Report properties", [&](HWND dlg) {
        first = text_of(dlg, CSetPropertiesDlg::IDC_FIRST_PAGE);
        last = text_of(dlg, CSetPropertiesDlg::IDC_LAST_PAGE);
        click(dlg, CSetPropertiesDlg::IDC_END_OF_REPORT);
        ::SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(preview.EditProperties());
    EXPECT_EQ(first, "2");
    EXPECT_EQ(last, "5");
    EXPECT_EQ(preview.GetReportSettings().last_page, 4);
}

TEST_F(ReportDialogs, PrintingToAFileAsksForTheFileAndKeepsTheEndings) {
    preview.SetFilePrinting(true);
    Report_print_job printed;
    int jobs = 0;
    preview.SetPrintOutput([&](const Report_print_job& job, Report_preview_source&, const std::vector<int>&) {
        printed = job;
        ++jobs;
        return true;
    });
    std::string shown_line, shown_page;
    when_shown("Printing to file", [&](HWND dlg) {
        shown_line = text_of(dlg, CFilePrintingDlg::IDC_END_LINE);
        shown_page = text_of(dlg, CFilePrintingDlg::IDC_END_PAGE);
        ::SetDlgItemTextA(dlg, CFilePrintingDlg::IDC_FILE, "report.txt");
        ::SetDlgItemTextA(dlg, CFilePrintingDlg::IDC_END_LINE, "13,10");
        ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(preview.Print());
    EXPECT_EQ(shown_line, "10");
    EXPECT_EQ(shown_page, "10,10");
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(printed.file, "report.txt");
    EXPECT_EQ(printed.line_ending, (std::vector<int>{13, 10}));
    EXPECT_EQ(printed.page_ending, (std::vector<int>{10, 10}));
    EXPECT_EQ(preview.GetLineEndings(), "13,10") << "kept for the next printing";
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, CFilePrintingDlg::endings_key, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char value[32] = {};
    DWORD size = sizeof value - 1;
    EXPECT_EQ(::RegQueryValueExA(key, "EndLine", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "13,10");
    ::RegCloseKey(key);

    when_shown("Printing to file", [](HWND dlg) { ::SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(preview.Print()) << "a cancelled dialog prints nothing";
    EXPECT_EQ(jobs, 1);
}

TEST_F(ReportDialogs, GoToPageShowsTheNumberEnteredWithinTheReport) {
    struct Case {
        const char* entry; // null cancels
        int page;
    } const cases[] = {{"3", 2}, {"1", 0}, {"99", 29}, {"0", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        pages->set_current_page(4);
        std::string shown;
        when_shown("Page number select", [&](HWND dlg) {
            shown = text_of(dlg, CPageNoSelectDlg::IDC_PAGE_NUMBER);
            if (c.entry != nullptr)
                ::SetDlgItemTextA(dlg, CPageNoSelectDlg::IDC_PAGE_NUMBER, c.entry);
            ::SendMessageA(dlg, WM_COMMAND, c.entry != nullptr ? IDOK : IDCANCEL, 0);
        });
        const std::string name = c.entry != nullptr ? c.entry : "cancel";
        EXPECT_EQ(preview.GoToPage(), c.entry != nullptr) << name;
        EXPECT_EQ(shown, "5") << name;
        EXPECT_EQ(pages->get_current_page(), c.entry != nullptr ? c.page : 4) << name;
    }
}

TEST(ReportHelperSource, ThePreviewsChoiceOfPrintingToAFileIsKeptByTheReportsHelper) {
    CRaportPreviewCtrl preview;
    CReport definition;
    ASSERT_EQ(definition.SetDefinition("column \"Name\" Name 40\n"), 1);
    auto source = std::make_unique<Report_helper_source>(definition, std::vector<qItem*>{});
    Report_helper_source* report = source.get();
    EXPECT_EQ(report->helper().get_preview_flag(), 1);
    preview.SetFilePrinting(true);
    preview.SetReportSource(std::move(source));
    EXPECT_TRUE(report->helper().get_print_to_file()) << "a report given later takes the choice made";
    preview.SetFilePrinting(false);
    EXPECT_FALSE(report->helper().get_print_to_file());
}

// A report of the engine without rows: one page with its title and headings, the preview's source.
struct Engine_report {
    Engine_report() {
        EXPECT_EQ(definition.SetDefinition("title \"Rows\"\ncolumn \"Name\" Name 40\n"), 1);
        source = std::make_unique<Report_helper_source>(definition, std::vector<qItem*>{});
        report = source.get();
    }
    CReport definition;
    std::unique_ptr<Report_helper_source> source;
    Report_helper_source* report = nullptr;
};

TEST(ReportHelperSource, ThePropertiesComeFromTheReportsHelperAndGoBackToItWithThePaper) {
    CRaportPreviewCtrl preview;
    Engine_report e;
    CReportHelper& helper = e.report->helper();
    helper.SetPropertiesText1("left");
    helper.SetPropertiesText2("right");
    helper.set_preview_range(2, -1);
    preview.SetReportSource(std::move(e.source));
    EXPECT_EQ(preview.GetReportHelper(), &helper);
    Report_settings shown;
    bool answer = false;
    preview.SetPropertiesEditor([&](Report_settings& s, bool&) {
        shown = s;
        s.texts[0] = "new";
        s.text_printing = true;
        s.first_page = 0;
        s.last_page = 3;
        return answer;
    });
    EXPECT_FALSE(preview.EditProperties());
    EXPECT_EQ(shown.texts[0], "left");
    EXPECT_EQ(shown.texts[1], "right");
    EXPECT_EQ(shown.first_page, 2);
    EXPECT_EQ(shown.last_page, -1);
    EXPECT_FALSE(helper.IsTextPrinting()) << "a cancelled dialog changes nothing";
    EXPECT_EQ(preview.GetCurrentPaper(), nullptr);

    answer = true;
    ASSERT_TRUE(preview.EditProperties());
    EXPECT_STREQ(helper.GetPropertiesText1().c_str(), "new");
    EXPECT_TRUE(helper.IsTextPrinting());
    int first = -1, last = -1;
    helper.get_preview_range(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(helper.GetPaper()->GetPreviewLast(), 3) << "the paper takes the range";
    EXPECT_EQ(preview.GetCurrentPaper(), &preview.GetTextPaper()) << "text printing shows the text paper";
}

TEST(ReportHelperSource, TheTextPaperShowsThePageInCharacterCells) {
    CRaportPreviewCtrl preview;
    Engine_report e;
    Report_helper_source* report = e.report;
    preview.SetReportSource(std::move(e.source));
    std::vector<Report_mark> marks;
    ASSERT_TRUE(report->get_page_marks(0, marks));
    const std::vector<std::string> lines = preview.GetTextPaper().LayOut(marks);
    const auto holds = [&lines](const char* text) {
        return std::any_of(lines.begin(), lines.end(),
                           [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(holds("Rows"));
    EXPECT_TRUE(holds("Name"));
    EXPECT_FALSE(report->get_page_marks(1, marks)) << "a page past the report";

    // Drawn on the text paper, the title's cells are dark where the graphic paper drew its own.
    const win32::Window_dc screen{nullptr};
    const win32::Memory_bitmap page{screen.get(), 800, 1100};
    RECT all{0, 0, 800, 1100};
    ::FillRect(page.dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    report->set_text_paper(&preview.GetTextPaper());
    report->draw_page(page.dc(), 0);
    int dark = 0;
    for (int y = 0; y < 1100; y += 2)
        for (int x = 0; x < 800; x += 2)
            dark += (::GetPixel(page.dc(), x, y) & 0xFF) < 128;
    EXPECT_GT(dark, 20) << "the characters are drawn";
}

TEST_F(ReportDialogs, PrintingToAFileWritesTheReportAsTextWithTheEndingsChosen) {
    const auto dir = std::filesystem::temp_directory_path() / ("vq-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Engine_report e;
    preview.SetReportSource(std::move(e.source));
    preview.SetFilePrinting(true);
    std::string file = (dir / "report.txt").string();
    preview.SetPrintSetup([&](Report_print_job& job) {
        job.file = file;
        job.line_ending_text = "13,10";
        job.page_ending_text = "12";
        return true;
    });
    std::string told;
    bool failed = true;
    preview.SetPrintTeller([&](const std::string& text, bool f) {
        told = text;
        failed = f;
    });
    ASSERT_TRUE(preview.Print()) << told;
    EXPECT_FALSE(failed);
    std::ifstream in(file, std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(written.find("Rows"), std::string::npos);
    EXPECT_NE(written.find("\r\n"), std::string::npos);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\f') << "the page ends in its ending";
    EXPECT_NE(told.find("report.txt"), std::string::npos) << told;

    file = (dir / "none" / "report.txt").string();
    EXPECT_FALSE(preview.Print()) << "a paper that cannot begin prints nothing";
    EXPECT_TRUE(failed);
    EXPECT_NE(told.find("cannot be written"), std::string::npos) << told;

    preview.SetReportSource(std::make_unique<Pages>(2));
    file = (dir / "pages.txt").string();
    EXPECT_FALSE(preview.Print()) << "a report that only draws its pages has no text";
    EXPECT_FALSE(std::filesystem::exists(file));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A model whose template "PreviewCommands" sets two of the preview's command sensors.
class Preview_in_a_model : public formstest::Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"preview.qvrs",
                 std::string(formstest::sensor_template_types) +
                     "item SensorTemplate 1\n  Id = 917509921\n  Name = \"PreviewCommands\"\nend\n"
                     "item TemplateField 1 in SensorTemplate:1.Fields\n  Key = \"2\"\n"
                     "  Expression = \"self.Name\"\nend\n"
                     "item TemplateField 2 in SensorTemplate:1.Fields\n  Key = \"6\"\n"
                     "  Expression = \"self.Code\"\nend\n"}};
    }
};

TEST_F(Preview_in_a_model, TheTemplateTheDefinitionNamesSetsTheCommandSensors) {
    CRaportPreviewCtrl preview;
    preview.SetReport("self.Activities", "PreviewCommands", nullptr, nullptr);
    EXPECT_EQ(preview.SensorGetExpression(2), "self.Name");
    EXPECT_EQ(preview.SensorGetExpression(6), "self.Code");
    EXPECT_EQ(preview.SensorGetExpression(1), "") << "a sensor the template leaves";
    CRaportPreviewCtrl unnamed;
    unnamed.SetReport("", "NoSuchTemplate", nullptr, nullptr);
    EXPECT_EQ(unnamed.SensorGetExpression(2), "");
}

TEST_F(Preview_in_a_model, DefaultReportSettingsAskingForTextFillTheTextPapersConversion) {
    using namespace kernel::script;
    auto defaults = make_ref<Name_table>("DefaultReportSettings");
    auto settings = make_ref<Name_table>("Settings");
    settings->set_value("DefaultReportSettings", Value::from_object(defaults));
    Qarta_vm_commander vm;
    vm.machine().settings_root = settings;
    CRaportPreviewCtrl preview;
    const CTextConversion& conversion = preview.GetTextPaper().GetTextConversion();
    defaults->set_value("CPI10", Value::from_text("27,80"));
    defaults->set_value("Bold", Value::from_text("27,69"));
    defaults->set_value("PreviewFont", Value::from_text("Liberation Mono"));
    struct Case {
        const char* what;
        Value text_mode;
        const char* cpi10;
    } const cases[] = {
        {"no text mode: nothing read", Value::null(), ""},
        {"text mode 0: nothing read", Value::from_long(0), ""},
        {"a text is no number", Value::from_text("yes"), ""},
        {"text mode 1: the conversion is read", Value::from_long(1), "27,80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults->set_value("TextMode", c.text_mode);
        preview.ApplyDefaultReportSettings();
        EXPECT_EQ(conversion.cpi10, c.cpi10);
    }
    EXPECT_EQ(conversion.bold, "27,69");
    EXPECT_EQ(conversion.preview_font, "Liberation Mono");
    EXPECT_EQ(conversion.italic, "") << "a setting the model lacks";
    EXPECT_NE(conversion.GetPreviewFont(), nullptr) << "the fonts are made";
}

} // namespace
