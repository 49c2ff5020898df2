#include "editor_fixture.h"

#include "script_ide/Ascii_editor_tool.h"
#include "script_ide/error_reporters.h"
#include "vqcore/activity_register.h"
#include "vqcore/err_exeption.h"
#include "vqkernel/script_error.h"
#include "win32/input_injection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A window whose messages an in-place edit reads; the test posts the user's input before the edit runs.
struct Host {
    Host() {
        hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 50, 50, 300, 120, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~Host() { DestroyWindow(hwnd); }
    void chars(const char* s) {
        for (; *s; ++s)
            PostMessageA(hwnd, WM_CHAR, static_cast<unsigned char>(*s), 1);
    }
    void key(UINT vk) { PostMessageA(hwnd, WM_KEYDOWN, vk, 1); }
    void click(int x, int y) { PostMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); }
    HWND hwnd = nullptr;
};

TEST(InPlaceTool, EndsByKeyOrClickWithTheRightText) {
    struct Case {
        const char* name;
        const char* new_text;
        bool tab_ends;
        std::vector<std::pair<char, UINT>> input; // a character, or 0 and a key
        bool click_outside;
        const char* result;
    } cases[] = {
        {"Enter keeps the typed text", "", false, {{'x', 0}, {'y', 0}, {0, VK_RETURN}}, false, "abcxy"},
        {"Escape gives the text back", "", false, {{'q', 0}, {0, VK_ESCAPE}}, false, "abc"},
        {"a new text starts modified", "new", false, {{0, VK_RETURN}}, false, "new"},
        {"a click outside ends and keeps", "", false, {{'z', 0}}, true, "abcz"},
        {"Tab ends only when allowed", "", true, {{0, VK_TAB}}, false, "abc"},
        {"otherwise Tab is typed", "", false, {{0, VK_TAB}, {0, VK_RETURN}}, false, "abc\t"},
    };
    for (const Case& c : cases) {
        Host host;
        for (const auto& [ch, vk] : c.input) {
            if (ch)
                host.chars(std::string(1, ch).c_str());
            else
                host.key(vk);
        }
        if (c.click_outside)
            host.click(290, 110);
        Ascii_editor_request request;
        request.window = host.hwnd;
        request.rect = RECT{10, 10, 150, 30};
        request.current_text = "abc";
        request.new_text = c.new_text;
        request.tab_ends_edit = c.tab_ends;
        Ascii_editor_tool tool;
        EXPECT_EQ(tool.run(request), 0) << c.name;
        EXPECT_EQ(request.result.str(), c.result) << c.name;
        EXPECT_EQ(request.running_editor, nullptr) << c.name;
        EXPECT_EQ(Ascii_editor::get_modified_editor(), nullptr) << c.name;
        // Drop what the edit left in the queue (characters made from posted keys).
        win32::pump_messages();
    }
}

TEST(InPlaceTool, CaretTimerTriesABoundedNumberOfIds) {
    Host host;
    EXPECT_EQ(Ascii_editor_tool::start_caret_timer(host.hwnd), UINT_PTR(1001));
    KillTimer(host.hwnd, 1001);
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(Ascii_editor_tool::start_caret_timer(gone), UINT_PTR(0)) << "a dead window gets no timer";
}

TEST(ErrorReporters, MessageAndLogNeverDropTheError) {
    const basic_exeption error(52, "Division by zero", "");
    EXPECT_EQ(CMsgBoxReporter::message_of(error, "Cell A1").str(), "Division by zero\n\nCell A1");
    // The active project's words describe the error while its dictionary is lent.
    Word_dictionary words;
    words.SetText(52, "Divisione per zero");
    err_exeption::SetErrDescrSource(&words);
    EXPECT_EQ(CMsgBoxReporter::message_of(error, "Cell A1").str(), "Divisione per zero\n\nCell A1");
    err_exeption::ResetErrDescrSource(&words);

    CToFileReporter file;
    file.set_output(nullptr, nullptr, 1);
    EXPECT_TRUE(file.file_name().IsEmpty());
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "script_ide_errors.log";
    std::filesystem::remove(log);
    Activity_register::set_registry_file_name(error_log_register, log.string().c_str());
    file.set_output("c:\\__vqz_errors.txt", nullptr, 1);
    file.report_error(basic_exeption(7, "Unknown member", "Amount2"), "self.Amount2 = 1", 0);
    file.report_text("Project could not be saved");
    Activity_register::set_registry_file_name(error_log_register, "");
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(all.str().find("Unknown member - Amount2 (self.Amount2 = 1)"), std::string::npos) << all.str();
    EXPECT_NE(all.str().find("Project could not be saved"), std::string::npos);
    std::filesystem::remove(log);
}

TEST(TextPools, LinesComeFromThePartPool) {
    Edit_text_buffer b;
    const long before = SEditTextPart__MemoryCache::instance()->in_use();
    for (int i = 0; i < 250; ++i)
        b.insert_char('\n', 1, 0, 0);
    EXPECT_EQ(SEditTextPart__MemoryCache::instance()->in_use(), before + 250);
    b.clear();
    EXPECT_EQ(SEditTextPart__MemoryCache::instance()->in_use(), before);
}

} // namespace
