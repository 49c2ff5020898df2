// The font manager's listing rules and the collections it fills, and the sorted system font names.
#include "controls/CFontManager.h"
#include "controls/font_table.h"

#include "vqkernel/dataset/table_spreadsheet.h"

#include "figura/ui_settings.h"
#include "vqcore/string_collate.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "vqutil/charset.h"
#include "win32/win32_user.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

LOGFONTA font(const char* face, BYTE charset) {
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    return lf;
}

TEST(FontManager, ListingRulesAndTheFirstScriptPerCharacterSet) {
    CFontManager m(false);
    struct Case {
        const char* name;
        const char* face;
        BYTE charset;
        const char* script;
        DWORD type;
        bool double_byte;
        bool taken;
    } const cases[] = {
        {"a TrueType face", "Sans", 0, "Western", TRUETYPE_FONTTYPE, false, true},
        {"the same face for another set", "Sans", 238, "Central European", TRUETYPE_FONTTYPE, false, true},
        {"a second script name for a known set", "Serif", 238, "CE", TRUETYPE_FONTTYPE, false, true},
        {"raster fonts are left out", "Fixedsys", 0, "Western", RASTER_FONTTYPE, false, false},
        {"the Mac character set is left out", "Chicago", 77, "Mac", TRUETYPE_FONTTYPE, false, false},
        {"vertical faces where double-byte support is on", "@Mincho", 128, "Japanese", TRUETYPE_FONTTYPE,
         true, false},
        {"vertical faces elsewhere", "@Mincho", 128, "Japanese", TRUETYPE_FONTTYPE, false, true},
        {"a device font without a script", "Printer", 2, "", DEVICE_FONTTYPE, false, true},
    };
    for (const Case& c : cases) {
        m.SetDoubleByteSystem(c.double_byte);
        EXPECT_EQ(m.AddEnumerated(font(c.face, c.charset), c.script, c.type), c.taken) << c.name;
    }
    ASSERT_EQ(m.GetFonts().size(), 5u);
    EXPECT_EQ(m.GetFonts()[0]->GetFontType(), 512u);
    EXPECT_EQ(m.GetFonts()[4]->GetFontType(), 0u);
    std::map<long, std::string> charsets;
    for (const auto& [charset, script] : m.GetCharsetMap())
        charsets.emplace(charset, script.str());
    EXPECT_EQ(charsets,
              (std::map<long, std::string>{{0, "Western"}, {128, "Japanese"}, {238, "Central European"}}));
    EXPECT_FALSE(m.GetScriptMap().find(vq_string("CE")).has_value());
    EXPECT_EQ(m.GetScriptMap().find(vq_string("Japanese")), 128);
}

TEST(FontManager, TheInstalledFamiliesAreListed) {
    CFontManager m;
    EXPECT_FALSE(m.GetFonts().empty());
    for (const auto& f : m.GetFonts())
        EXPECT_FALSE(f->GetFace().empty());
    // An entry fed to a manager that has not been looked at yet comes after the installed fonts.
    CFontManager fed;
    EXPECT_TRUE(fed.AddEnumerated(font("Fed face", 0), "Western", TRUETYPE_FONTTYPE));
    ASSERT_EQ(fed.GetFonts().size(), m.GetFonts().size() + 1);
    EXPECT_EQ(fed.GetFonts().back()->GetFace(), "Fed face");
    CFontManager cleared;
    cleared.Clear();
    EXPECT_TRUE(cleared.GetFonts().empty()) << "cleared before the fonts were listed";
    // The program's manager serves the documents while it lives; without it a local listing does.
    CFontManager::SetProgramManager(&m);
    CFontManager unused(false);
    EXPECT_EQ(&CFontManager::ProgramOr(unused), &m);
    EXPECT_TRUE(unused.GetFonts().empty());
    {
        CFontManager program(false);
        CFontManager::SetProgramManager(&program);
    }
    EXPECT_EQ(CFontManager::GetProgramManager(), nullptr) << "a manager that goes is no longer named";
    CFontManager local(false);
    EXPECT_EQ(&CFontManager::ProgramOr(local), &local);
    EXPECT_FALSE(local.GetFonts().empty());
    CFontManager control_owner(false);
    int a = 0;
    EXPECT_EQ(control_owner.RegisterFontControl(&a), 0);
    EXPECT_EQ(control_owner.RegisterFontControl(&a), 1);
    EXPECT_EQ(control_owner.GetFontControlCount(), 1);
}

// The configured character set is the one listed; the classifying callbacks take entries by the same
// rules with the finer kinds.
TEST(FontManager, TheConfiguredCharacterSetAndTheClassifyingCallbacks) {
    const int saved = vqGetDefaultCharSet();
    if (!vqIsDefaultCharSetConfigured())
        EXPECT_EQ(CFontManager::ListingCharSet(), DEFAULT_CHARSET);
    vqSetDefaultCharSet(238);
    EXPECT_TRUE(User_interface_settings::instance().try_to_find_local_default_charset());
    EXPECT_EQ(CFontManager::ListingCharSet(), 238);
    vqSetDefaultCharSet(saved);

    const struct {
        DWORD type, kind;
    } kinds[] = {{TRUETYPE_FONTTYPE, CFontManager::kind_truetype},
                 {DEVICE_FONTTYPE, CFontManager::kind_device},
                 {0, CFontManager::kind_other},
                 {TRUETYPE_FONTTYPE | DEVICE_FONTTYPE, CFontManager::kind_truetype}};
    for (const auto& k : kinds)
        EXPECT_EQ(CFontManager::ClassifyFontType(k.type), k.kind) << k.type;

    CFontManager m(false);
    m.SetDoubleByteSystem(true);
    ENUMLOGFONTEXA entry{};
    entry.elfLogFont = font("@Mincho", 128);
    std::strncpy(reinterpret_cast<char*>(entry.elfScript), "Japanese", LF_FACESIZE - 1);
    const auto as_font = reinterpret_cast<const LOGFONTA*>(&entry);
    const auto param = reinterpret_cast<LPARAM>(&m);
    EXPECT_EQ(CFontManager::OnClassifiedFontEx(as_font, nullptr, TRUETYPE_FONTTYPE, param), 1);
    EXPECT_TRUE(m.GetFonts().empty()) << "a vertical face on a double-byte system";
    entry.elfLogFont = font("Mincho", 128);
    EXPECT_EQ(CFontManager::OnClassifiedFontEx(as_font, nullptr, TRUETYPE_FONTTYPE, param), 1);
    EXPECT_EQ(CFontManager::OnClassifiedFamily(as_font, nullptr, DEVICE_FONTTYPE, param), 1);
    EXPECT_EQ(CFontManager::OnClassifiedFamily(as_font, nullptr, RASTER_FONTTYPE, param), 1);
    ASSERT_EQ(m.GetFonts().size(), 2u);
    EXPECT_EQ(m.GetFonts()[0]->GetFontType(), 768u);
    EXPECT_EQ(m.GetFonts()[0]->GetScript(), "Japanese");
    EXPECT_EQ(m.GetFonts()[1]->GetFontType(), 1280u);
    EXPECT_EQ(m.GetFonts()[1]->GetScript(), "");
    EXPECT_EQ(m.GetCharsetMap().find(128).str(), "Japanese");

    // Over the screen's fonts every entry gets one of the three kinds.
    CFontManager screen(false);
    HDC dc = ::GetDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesEx(dc, &all, &CFontManager::OnClassifiedFontEx, reinterpret_cast<LPARAM>(&screen), 0);
    ::ReleaseDC(nullptr, dc);
    EXPECT_FALSE(screen.GetFonts().empty());
    for (const auto& f : screen.GetFonts())
        EXPECT_TRUE(f->GetFontType() == 256u || f->GetFontType() == 768u || f->GetFontType() == 1280u);
}

class FontCollectionsTest : public Kernel_fixture {};

TEST_F(FontCollectionsTest, FacesWithQuotesArriveAsTheyAre) {
    auto& engine = qEngine_resources::instance();
    qType* font_type = engine.create_type(0x40400240, "FontName");
    const int value = font_type->add_property("Value", variant::vt_string);
    const int charset = font_type->add_property("CharSet", variant::vt_long);
    const int script = font_type->add_property("ScriptName", variant::vt_string);
    qType* script_type = engine.create_type(0x40400241, "FontScript");
    const int s_script = script_type->add_property("ScriptName", variant::vt_string);
    const int s_charset = script_type->add_property("CharSet", variant::vt_long);
    qType* settings = engine.create_type(0x40400242, "FontSettings");
    const int names_no = settings->add_collection("FontNames", 0x40400240);
    const int scripts_no = settings->add_collection("FontScripts", 0x40400241);
    qItem* owner = engine.create_item(thread, settings);
    qCollection* names = owner->get_collection(names_no);
    qCollection* scripts = owner->get_collection(scripts_no);
    names->CreateNewElement(thread);                 // emptied first
    qItem* kept = scripts->CreateNewElement(thread); // kept

    CFontManager m(false);
    const char* odd = "Odd\";self.Value=\"x";
    m.AddEnumerated(font(odd, 0), "Western", TRUETYPE_FONTTYPE);
    m.AddEnumerated(font("Sans", 238), "Central European", TRUETYPE_FONTTYPE);
    m.FillFontCollections(thread, names, scripts);
    thread->commit_transaction();
    ASSERT_EQ(names->GetElementsNo(), 2);
    EXPECT_EQ(std::string(names->GetAt(0)->get_property(value).ToString().c_str()), odd);
    EXPECT_EQ(names->GetAt(0)->get_property(charset).ToLong(), 0);
    EXPECT_EQ(std::string(names->GetAt(0)->get_property(script).ToString().c_str()), "Western");
    EXPECT_EQ(names->GetAt(1)->get_property(charset).ToLong(), 238);
    ASSERT_EQ(scripts->GetElementsNo(), 3);
    EXPECT_EQ(scripts->GetAt(0), kept);
    EXPECT_EQ(std::string(scripts->GetAt(2)->get_property(s_script).ToString().c_str()), "Central European");
    EXPECT_EQ(scripts->GetAt(2)->get_property(s_charset).ToLong(), 238);
}

TEST(SystemFontNames, SortedWhateverTheOrderReported) {
    std::vector<std::string> names;
    for (const char* n : {"Liberation Serif", "DejaVu Sans", "liberation mono", "Arial", "DejaVu Sans"})
        insert_font_name(names, n);
    ASSERT_EQ(names.size(), 5u);
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(string_collate_fun(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
    const auto& installed = system_font_names();
    EXPECT_FALSE(installed.empty());
    for (std::size_t i = 1; i < installed.size(); ++i)
        EXPECT_LE(string_collate_fun(installed[i - 1].c_str(), installed[i].c_str()), 0);
    for (const std::string& n : installed)
        EXPECT_NE(n.front(), '@');
    EXPECT_EQ(&system_font_names(), &installed); // listed once
}

TEST(FontTable, EachRequestMakesANewTableOverTheSameSortedFaces) {
    const auto& installed = system_font_names();
    ipointer<iTable_spreadsheet> first = BuildFontTable();
    ipointer<iTable_spreadsheet> second = BuildFontTable();
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(GetCurrentFontTable(), second.get());
    ASSERT_EQ(first->get_table_columns_count(), 1);
    EXPECT_EQ(first->find_column("pt_col_preset"), 0);
    ASSERT_EQ(first->get_table_rows_count(), static_cast<int>(installed.size()));
    ASSERT_EQ(second->get_table_rows_count(), first->get_table_rows_count());
    for (int r = 0; r < first->get_table_rows_count(); ++r) {
        EXPECT_EQ(std::string(first->get_value(0, r).ToString().c_str()),
                  installed[static_cast<std::size_t>(r)]);
        EXPECT_EQ(std::string(second->get_value(0, r).ToString().c_str()),
                  installed[static_cast<std::size_t>(r)]);
    }
    ReleaseCurrentFontTable();
    EXPECT_EQ(GetCurrentFontTable(), nullptr);
    // A sheet's FONT cell opens the same faces in the same one column.
    ASSERT_TRUE(IsFontListInstalled());
    ipointer<iTable_spreadsheet> cell_list = make_fixed_combo_list(18);
    ASSERT_NE(cell_list.get(), nullptr);
    EXPECT_EQ(cell_list->find_column("pt_col_preset"), 0);
    ASSERT_EQ(cell_list->get_table_rows_count(), static_cast<int>(installed.size()));
    EXPECT_EQ(std::string(cell_list->get_value(0, 0).ToString().c_str()), installed.front());
}

} // namespace
