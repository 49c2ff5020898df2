#include "win32/file_dialog_folder.h"
#include "win32/tests/ctl_fixture.h"
#include "win32/tests/list_box_lines.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ctltest::ControlTest;

// Answers standard dialogs by kind; each answer gets the dialog and may type, click or end it.
class StdDlgTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        dir_ = fs::temp_directory_path() / ("vq_stddlg_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "plan.vq") << "x";
        std::ofstream(dir_ / "notes.txt") << "y";
        win32::set_standard_dialog_hook([this](const char* kind, HWND dlg) {
            seen_.push_back(kind);
            auto it = answers_.find(kind);
            if (it != answers_.end() && !it->second.empty()) {
                auto f = it->second.front();
                it->second.erase(it->second.begin());
                f(dlg);
            } else {
                EndDialog(dlg, IDCANCEL); // never wait for a person
            }
        });
    }
    void TearDown() override {
        win32::set_standard_dialog_hook(nullptr);
        ControlTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void answer(const std::string& kind, std::function<void(HWND)> f) {
        answers_[kind].push_back(std::move(f));
    }
    static void press(HWND dlg, int id) {
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    }
    // A request for one plan file, answered into file.
    OPENFILENAMEA plan_file_request(char (&file)[MAX_PATH]) const {
        OPENFILENAMEA o{};
        o.lStructSize = sizeof o;
        o.hwndOwner = parent_;
        o.lpstrFilter = "Plans\0*.vq\0";
        o.lpstrFile = file;
        o.nMaxFile = sizeof file;
        return o;
    }
    fs::path dir_;
    std::map<std::string, std::vector<std::function<void(HWND)>>> answers_;
    std::vector<std::string> seen_;
};

TEST_F(StdDlgTest, MessageBoxButtonSetsAndKeys) {
    struct Case {
        UINT type;
        std::vector<UINT> keys; // injected once the box is up
        int expect;
    } cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_OK, {VK_ESCAPE}, IDOK},                             // a lone OK closes on Escape
        {MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE}, IDNO},        // no Cancel: Escape answers No
        {MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},                // arrows move between the buttons
        {MB_YESNO, {'N'}, IDNO},                                // a mnemonic presses its button
        {MB_ABORTRETRYIGNORE, {VK_ESCAPE, VK_RETURN}, IDABORT}, // nothing to say No: Escape waits
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL | MB_ICONERROR, {VK_TAB, VK_RETURN}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING, {VK_RIGHT, VK_RIGHT, VK_SPACE}, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, {VK_RETURN}, IDRETRY},
        {MB_CANCELTRYCONTINUE, {VK_END, 'C'}, IDCONTINUE},
    };
    for (const Case& c : cases) {
        bool owner_enabled = true;
        answer("message", [&c, &owner_enabled, this](HWND) {
            owner_enabled = IsWindowEnabled(parent_) != FALSE; // the box is modal to its owner
            for (UINT k : c.keys) {
                if (k == 'C')
                    win32::inject_key(VK_MENU, true);
                win32::inject_key(k, true);
                win32::inject_key(k, false);
                if (k == 'C')
                    win32::inject_key(VK_MENU, false);
            }
        });
        EXPECT_EQ(MessageBoxA(parent_, "Delete the selected task?", "Planner", c.type), c.expect) << c.type;
        EXPECT_FALSE(owner_enabled) << c.type;
        EXPECT_TRUE(IsWindowEnabled(parent_)) << c.type;
    }
}

TEST_F(StdDlgTest, OpenListsFiltersAndChecksExistence) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = parent_;
    o.lpstrFilter = "Plans (*.vq)\0*.vq\0All files (*.*)\0*.*\0";
    o.nFilterIndex = 1;
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    const std::string initial = dir_.string();
    o.lpstrInitialDir = initial.c_str();
    o.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    std::vector<std::string> listed;
    answer("open", [&](HWND dlg) {
        listed = ctltest::list_box_lines(GetDlgItem(dlg, 101));
        SetDlgItemTextA(dlg, 102, "missing.vq");
        press(dlg, IDOK); // refused with a message, the dialog stays
        SetDlgItemTextA(dlg, 102, "plan.vq");
        press(dlg, IDOK);
    });
    answer("message", [](HWND dlg) { press(dlg, IDOK); });
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(listed, (std::vector<std::string>{"[sub]", "plan.vq"}));
    EXPECT_EQ(fs::path(file), dir_ / "plan.vq");
    EXPECT_STREQ(file + o.nFileOffset, "plan.vq");
    EXPECT_STREQ(file + o.nFileExtension, "vq");
    EXPECT_EQ(seen_, (std::vector<std::string>{"open", "message"}));

    // Cancel leaves the caller's buffer as it was and reports no error.
    std::strcpy(file, "keep");
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_STREQ(file, "keep");
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A buffer too small is an error the caller can see, with the size it needs.
    char tiny[8] = "";
    o.lpstrFile = tiny;
    o.nMaxFile = sizeof tiny;
    answer("open", [&](HWND dlg) {
        SetDlgItemTextA(dlg, 102, "plan.vq");
        press(dlg, IDOK);
    });
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD need;
    std::memcpy(&need, tiny, 2);
    EXPECT_EQ(need, (dir_ / "plan.vq").string().size() + 1);
}

TEST_F(StdDlgTest, SaveAddsExtensionAndAsksBeforeReplacing) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA o = plan_file_request(file);
    o.lpstrDefExt = "vq";
    const std::string initial = dir_.string();
    o.lpstrInitialDir = initial.c_str();
    o.Flags = OFN_OVERWRITEPROMPT;
    // "plan" becomes plan.vq, which exists: the first answer is No, then the name changes.
    answer("save", [&](HWND dlg) {
        SetDlgItemTextA(dlg, 102, "plan");
        press(dlg, IDOK);
        SetDlgItemTextA(dlg, 102, "fresh");
        press(dlg, IDOK);
    });
    answer("message", [](HWND dlg) { press(dlg, IDNO); });
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_EQ(fs::path(file), dir_ / "fresh.vq");
    EXPECT_EQ(seen_, (std::vector<std::string>{"save", "message"}));
    // Yes to replacing returns the existing name.
    answer("save", [&](HWND dlg) {
        SetDlgItemTextA(dlg, 102, "plan.vq");
        press(dlg, IDOK);
    });
    answer("message", [](HWND dlg) { press(dlg, IDYES); });
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_EQ(fs::path(file), dir_ / "plan.vq");
}

// A dialog whose caller names no folder starts in the folder of the last file opened or saved, else
// in the user's documents folder, else at home: never in the working folder the program started in.
TEST_F(StdDlgTest, OpenAndSaveStartInTheLastFilesFolderElseTheDocumentsFolder) {
    const fs::path home = dir_ / "home", config = dir_ / "config", work = dir_ / "work";
    fs::create_directories(home);
    fs::create_directories(config);
    fs::create_directories(work);
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = xdg ? xdg : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    // A file used in a folder that is gone since leaves no trace.
    win32::note_file_used((dir_ / "gone" / "old.vq").string());
    // Asks a dialog of each kind where it starts; a file name answered is chosen there.
    const auto starts_in = [&](bool save, const std::string& choose) {
        char file[MAX_PATH] = "";
        OPENFILENAMEA o = plan_file_request(file);
        std::string folder;
        answer(save ? "save" : "open", [&](HWND dlg) {
            char shown[MAX_PATH] = "";
            GetDlgItemTextA(dlg, 100, shown, sizeof shown);
            folder = shown;
            if (!choose.empty()) {
                SetDlgItemTextA(dlg, 102, choose.c_str());
                press(dlg, IDOK);
            } else {
                EndDialog(dlg, IDCANCEL);
            }
        });
        (save ? GetSaveFileNameA : GetOpenFileNameA)(&o);
        return fs::path(folder);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        bool save;
        std::string choose; // chosen once the dialog shows, else cancelled
        fs::path expected;
    };
    const Case cases[] = {
        {"no documents folder: home", [] {}, true, "", home},
        {"the documents folder of the desktop's user folders",
         [&] {
             fs::create_directories(home / "Carte");
             std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Carte\"\n";
         },
         false, "", home / "Carte"},
        {"a save elsewhere", [] {}, true, (dir_ / "sub" / "plan2.vq").string(), home / "Carte"},
        {"then where that file went", [] {}, false, "", dir_ / "sub"},
        {"a file opened otherwise moves it on", [&] { win32::note_file_used((dir_ / "plan.vq").string()); },
         true, "", dir_},
    };
    for (const Case& c : cases) {
        c.before();
        EXPECT_EQ(starts_in(c.save, c.choose), c.expected) << c.name;
    }
    fs::current_path(before);
    ::setenv("HOME", saved_home.c_str(), 1);
    if (xdg)
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StdDlgTest, FolderColourAndPrintSetup) {
    BROWSEINFOA bi{};
    bi.hwndOwner = parent_;
    char name[MAX_PATH];
    bi.pszDisplayName = name;
    const std::string start = dir_.string();
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    bi.lpfn = [](HWND dlg, UINT msg, LPARAM, LPARAM data) -> int {
        if (msg == BFFM_INITIALIZED)
            SendMessageA(dlg, BFFM_SETSELECTION, TRUE, data);
        return 0;
    };
    answer("folder", [&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 101);
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
        press(dlg, IDOK);
    });
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    ASSERT_TRUE(chosen);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(fs::path(path), dir_ / "sub");
    EXPECT_STREQ(name, "sub");
    ILFree(chosen);

    // The old style with a status line shows what the callback sends for each folder moved to; the
    // new style has no status line.
    bi.lpfn = [](HWND dlg, UINT msg, LPARAM selection, LPARAM data) -> int {
        if (msg == BFFM_INITIALIZED)
            SendMessageA(dlg, BFFM_SETSELECTION, TRUE, data);
        char at[MAX_PATH];
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the folder's list
        if (msg == BFFM_SELCHANGED && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(selection), at))
            SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(at));
        return 0;
    };
    for (const UINT flags : {UINT{BIF_STATUSTEXT}, UINT{BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE}}) {
        bi.ulFlags = flags;
        std::string status = "-";
        answer("folder", [&](HWND dlg) {
            HWND list = GetDlgItem(dlg, 101);
            SendMessageA(list, LB_SETCURSEL, 0, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
            if (HWND line = GetDlgItem(dlg, 104)) {
                char text[MAX_PATH] = {};
                GetWindowTextA(line, text, MAX_PATH);
                status = text;
            }
            press(dlg, IDCANCEL);
        });
        EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
        EXPECT_EQ(status, flags & BIF_NEWDIALOGSTYLE ? "-" : (dir_ / "sub").string()) << flags;
    }

    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = parent_;
    cc.rgbResult = RGB(1, 2, 3);
    cc.Flags = CC_RGBINIT;
    answer("color", [](HWND dlg) {
        SetDlgItemTextA(dlg, 301, "200"); // green
        press(dlg, IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 200, 3));
    answer("color", [](HWND dlg) {
        press(dlg, 200 + 9); // the red swatch
        press(dlg, IDCANCEL);
    });
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 200, 3));

    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = parent_;
    pd.Flags = PD_PRINTSETUP;
    const std::string pdf = (dir_ / "out").string();
    answer("print", [&](HWND dlg) {
        SetDlgItemTextA(dlg, 100, (dir_ / "nowhere" / "x.pdf").string().c_str());
        press(dlg, IDOK); // refused: no such folder
        SetDlgItemTextA(dlg, 100, pdf.c_str());
        CheckRadioButton(dlg, 101, 102, 102);
        press(dlg, IDOK);
    });
    answer("message", [](HWND dlg) { press(dlg, IDOK); });
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(win32::last_print_setup().pdf_path, pdf + ".pdf");
    EXPECT_TRUE(win32::last_print_setup().landscape);
}

} // namespace
