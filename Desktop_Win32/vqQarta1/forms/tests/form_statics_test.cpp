// The static text and the group frame of forms: fixed and expression texts, alignment, font samples
// bound to a font item, the state's text colour, blank caption expressions, the line style, and a frame
// that paints around the controls over it.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"
#include "forms/CVQGroupFrameCtrl.h"
#include "forms/CVQStatic.h"

#include "figura/ui_settings.h"

#include <cstdlib>
#include <filesystem>
#include <strings.h>

using Font_spec = CVQStatic::Font_spec;

namespace {

using namespace formstest;

std::string png_path(const char* name) {
    const char* out = std::getenv("VQ_PNG_OUT");
    return ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / name).string();
}

// Whether any pixel of the window's client area differs from the button face.
bool paints_anything(HWND hwnd) {
    ::UpdateWindow(hwnd);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    HDC dc = ::GetDC(hwnd);
    bool found = false;
    for (int y = 0; y < client.bottom && !found; ++y)
        for (int x = 0; x < client.right && !found; ++x)
            found = (::GetPixel(dc, x, y) & 0xFFFFFF) != ::GetSysColor(COLOR_BTNFACE);
    ::ReleaseDC(hwnd, dc);
    return found;
}

class Statics : public Planning_forms_with_builder {
public:
    Statics() : Planning_forms_with_builder(400, 200) {}
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"fonts.qvrs", "type 0x40480FE0 FontName\n  property Value text\nend\n"
                               "type 0x40480FE1 FontSize\n  property Key long\nend\n"
                               "type 0x40480FE2 FontItem\n  property Bold bool\n  property Italic bool\n"
                               "  property Underline bool\n  property StrikeOut bool\n"
                               "  property FontColour long\n  property FontSizes item\n"
                               "  property FontNames item\nend\n"}};
    }
    CDialogDef dialog(const std::vector<std::string>& lines) {
        CDialogDef def;
        std::vector<std::string> errors;
        EXPECT_TRUE(kernel::ui_source::parse_dialog(lines, 1, def, errors));
        return def;
    }
    qItem* make_font(const char* face, long size, bool bold, bool italic, COLORREF colour) {
        auto& engine = qEngine_resources::instance();
        qItem* name = engine.create_item(thread, engine.get_qtype("FontName"));
        name->SetProperty(thread, "Value", variant(face));
        qItem* height = engine.create_item(thread, engine.get_qtype("FontSize"));
        height->SetProperty(thread, "Key", variant(size));
        qItem* font = engine.create_item(thread, engine.get_qtype("FontItem"));
        font->SetProperty(thread, "Bold", variant(bold));
        font->SetProperty(thread, "Italic", variant(italic));
        font->SetProperty(thread, "FontColour", variant(static_cast<long>(colour)));
        font->SetProperty(thread, "FontNames", variant(name));
        font->SetProperty(thread, "FontSizes", variant(height));
        thread->commit_transaction();
        return font;
    }
};

TEST_F(Statics, TextsAndAlignmentComeFromTheDefinition) {
    struct Case {
        const char* line;
        const char* shown;
        int alignment;
        DWORD style_bits;
    } const cases[] = {
        {"control static 1 \"Name\" at 0 0 120 20", "Name", CVQStatic::align_left, 0},
        {"control static 1 \"Name\" at 0 0 120 20 data \"self.Name\"", "Ring road", CVQStatic::align_left, 0},
        {"control static 1 \"R\" at 0 0 120 20 style 0x10", "R", CVQStatic::align_right, SS_RIGHT},
        {"control static 1 \"C\" at 0 0 120 20 style 0x08", "C", CVQStatic::align_centre, SS_CENTER},
        {"control static 1 \"Both\" at 0 0 120 20 style 0x18", "Both", CVQStatic::align_right, SS_RIGHT},
    };
    for (const Case& c : cases) {
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(dialog({"dialog 1 \"T\" type tl_Project", c.line})));
        auto* s = dynamic_cast<CVQStatic*>(builder.GetControl(0));
        ASSERT_NE(s, nullptr) << c.line;
        EXPECT_EQ(s->GetShownText(), c.shown) << c.line;
        EXPECT_EQ(s->GetAlignment(), c.alignment) << c.line;
        EXPECT_EQ(::GetWindowLongPtrA(s->GetSafeHwnd(), GWL_STYLE) & (SS_RIGHT | SS_CENTER),
                  static_cast<LONG_PTR>(c.style_bits))
            << c.line;
        EXPECT_STREQ(s->GetWindowClassName(), CVQStatic::standard_class);
    }
    // The expression's value is followed.
    builder.DestroyControls();
    ASSERT_TRUE(builder.Build(
        dialog({"dialog 1 \"T\" type tl_Project", "control static 1 at 0 0 120 20 data \"self.Name\""})));
    auto* s = dynamic_cast<CVQStatic*>(builder.GetControl(0));
    ASSERT_NE(s, nullptr);
    project->SetProperty(thread, "Name", variant("Bypass"));
    thread->commit_transaction();
    EXPECT_EQ(s->GetShownText(), "Bypass");
}

TEST_F(Statics, AFontSampleWithoutDescriptionShowsOnlyItsBackground) {
    ASSERT_TRUE(builder.Build(
        dialog({"dialog 1 \"T\" type tl_Project", "control fontsample 1 \"Sample\" at 0 0 120 30",
                "control static 2 \"Sample\" at 0 40 120 30"})));
    auto* sample = dynamic_cast<CVQStatic*>(builder.GetControl(0));
    auto* plain = dynamic_cast<CVQStatic*>(builder.GetControl(1));
    ASSERT_TRUE(sample && plain);
    EXPECT_TRUE(sample->IsFontSampleKind());
    EXPECT_STREQ(sample->GetWindowClassName(), CVQStatic::own_class);
    EXPECT_FALSE(paints_anything(sample->GetSafeHwnd()));
    EXPECT_TRUE(paints_anything(plain->GetSafeHwnd())) << "the plain static draws its caption";
}

// A font sample's definition carries its font: the builder hands it over, and the sample draws in it.
TEST_F(Statics, AFontSampleDrawsInTheFontItsDefinitionDescribes) {
    ASSERT_TRUE(
        builder.Build(dialog({"dialog 1 \"T\" type tl_Project",
                              "control fontsample 1 \"Sample\" at 0 0 160 30 font 3 0xC80000 12 \"Courier\"",
                              "control static 2 \"Plain\" at 0 40 160 30"})));
    auto* sample = dynamic_cast<CVQStatic*>(builder.GetControl(0));
    auto* plain = dynamic_cast<CVQStatic*>(builder.GetControl(1));
    ASSERT_TRUE(sample && plain);
    ASSERT_TRUE(sample->HasFontDescription());
    EXPECT_FALSE(plain->HasFontDescription());
    EXPECT_TRUE(sample->IsBold());
    EXPECT_TRUE(sample->IsItalic());
    EXPECT_EQ(sample->GetSize(), 12);
    EXPECT_STREQ(sample->GetLogFont().lfFaceName, "Courier");
    EXPECT_EQ(sample->GetTextColour(), 0xC80000u);
    EXPECT_TRUE(paints_anything(sample->GetSafeHwnd()));
    char name[32] = {};
    ::GetClassNameA(plain->GetSafeHwnd(), name, sizeof name);
    EXPECT_EQ(strcasecmp(name, "STATIC"), 0)
        << "a plain text is the standard static, which draws it: " << name;
    ::GetClassNameA(sample->GetSafeHwnd(), name, sizeof name);
    EXPECT_STREQ(name, CVQStatic::own_class);

    CDialogDef bad;
    std::vector<std::string> errors;
    kernel::ui_source::parse_dialog({"dialog 1 \"T\" type tl_Project",
                                     "control fontsample 1 at 0 0 160 30 font 3 0xC80000 0 \"Courier\""},
                                    1, bad, errors);
    EXPECT_TRUE(bad.controls.empty()) << "a font of no height is refused";
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("font height"), std::string::npos) << errors.front();
}

TEST_F(Statics, FontsComeFromTheDescriptionOrFromTheBoundFontItem) {
    CVQStatic described;
    const Font_spec spec{Font_spec::bold | Font_spec::italic, RGB(0, 0, 200), 12, "Courier"};
    described.SetFontSampleKind(true);
    described.SetFontDescription(&spec);
    ASSERT_TRUE(described.Create("Sample", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 40}, CWnd::FromHandle(host),
                                 3, true));
    described.SetTextExpression(""); // as the factory does: the caption is the text
    EXPECT_EQ(described.GetLogFont().lfWeight, 800) << "bold is 800, not 700";
    EXPECT_EQ(described.GetLogFont().lfItalic, 1);
    EXPECT_STREQ(described.GetLogFont().lfFaceName, "Courier");
    EXPECT_EQ(described.GetTextColour(), RGB(0, 0, 200));
    EXPECT_TRUE(paints_anything(described.GetSafeHwnd())) << "with a description it draws its text";

    // Its text "self" on a font item: the sample line names the item's font and draws in its colour.
    qItem* font = make_font("Arial", 10, true, false, RGB(200, 0, 0));
    CFitServer shows_font;
    shows_font.SetServerItem(font);
    CVQStatic sample;
    sample.SetFontSampleKind(true);
    sample.SetFontDescription(&spec);
    ASSERT_TRUE(
        sample.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 50, 300, 90}, CWnd::FromHandle(host), 4, true));
    sample.link(&shows_font, 0, 0);
    sample.SetTextExpression("self");
    ::InvalidateRect(sample.GetSafeHwnd(), nullptr, TRUE);
    ::UpdateWindow(sample.GetSafeHwnd());
    EXPECT_TRUE(sample.IsFontSampleBound());
    EXPECT_EQ(sample.GetShownText(), "FontFace: Arial\nHeight: 10, Bold");
    EXPECT_EQ(sample.GetTextColour(), RGB(200, 0, 0));
    EXPECT_EQ(sample.GetLogFont().lfWeight, 800);
    EXPECT_EQ(sample.GetLogFont().lfItalic, 0) << "the item's parts win over the description";
    EXPECT_TRUE(win32::save_window_png(sample.GetSafeHwnd(), png_path("font_sample.png").c_str()));

    // A disabled control draws grey whatever its colour expression says.
    sample.SetStateExpression("1");
    EXPECT_EQ(sample.GetTextColour(), ::GetSysColor(COLOR_GRAYTEXT));
    sample.link(nullptr, 0);
    shows_font.SetServerItem(nullptr);
}

TEST_F(Statics, FrameCaptionsIgnoreBlankExpressionsAndTheLineStyleTrails) {
    ASSERT_TRUE(builder.Build(
        dialog({"dialog 1 \"T\" type tl_Project", "control frame 1 \"Fixed\" at 0 0 200 100 data \"   \"",
                "control frame 2 \"Fixed\" at 0 100 200 80 data \"  self.Name \"",
                "control frame 3 \"Line\" at 0 180 200 20 style 0x200"})));
    auto* blank = dynamic_cast<CVQGroupFrameCtrl*>(builder.GetControl(0));
    auto* bound = dynamic_cast<CVQGroupFrameCtrl*>(builder.GetControl(1));
    auto* line = dynamic_cast<CVQGroupFrameCtrl*>(builder.GetControl(2));
    ASSERT_TRUE(blank && bound && line);
    EXPECT_FALSE(blank->HasCaptionExpression());
    EXPECT_EQ(blank->GetCaption(), "Fixed");
    EXPECT_EQ(blank->GetCaptionX(), 9);
    EXPECT_EQ(bound->GetCaption(), "Ring road");
    EXPECT_TRUE(line->IsLineStyle());
    EXPECT_EQ(line->GetCaption(), "Line ");
    EXPECT_EQ(line->GetCaptionX(), 0);
}

TEST_F(Statics, AFramePaintsAroundTheControlsOverIt) {
    CWnd* parent = CWnd::FromHandle(host);
    CVQGroupFrameCtrl frame;
    ASSERT_TRUE(frame.Create("", 0x50000007, RECT{10, 10, 210, 110}, parent, 1));
    // A sibling lies across the frame's left edge.
    HWND sibling = ::CreateWindowExA(0, "VQFormsTestHost", "", WS_CHILD | WS_VISIBLE, 0, 50, 60, 20, host,
                                     nullptr, nullptr, nullptr);
    // The classic look is etched whatever the flat bit says; the new look is flat with it.
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), face = ::GetSysColor(COLOR_BTNFACE);
    struct Look {
        int ui_mode;
        COLORREF inner_edge; // the second ring of the frame
    } const looks[] = {{1, light}, {1 | CVQGroupFrameCtrl::ui_flat, light}, {0x11, light}, {0x15, face}};
    const int mode = GetUIMode();
    for (const Look& look : looks) {
        SCOPED_TRACE(look.ui_mode);
        SetUIMode(look.ui_mode);
        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 100};
        HDC dc = page.dc();
        RECT all{0, 0, 200, 100};
        win32::fill_solid(dc, all, RGB(255, 0, 0));
        frame.PaintFrame(dc);
        EXPECT_EQ(::GetPixel(dc, 0, 80) & 0xFFFFFF, ::GetSysColor(COLOR_BTNSHADOW))
            << "the frame's left edge";
        EXPECT_EQ(::GetPixel(dc, 1, 80) & 0xFFFFFF, look.inner_edge);
        EXPECT_EQ(::GetPixel(dc, 0, 45) & 0xFFFFFF, RGB(255, 0, 0)) << "under the sibling nothing is painted";
        EXPECT_EQ(::GetPixel(dc, 40, 50) & 0xFFFFFF, RGB(255, 0, 0));
        EXPECT_EQ(::GetPixel(dc, 100, 3) & 0xFFFFFF, face) << "above the top line";
        EXPECT_EQ(::GetPixel(dc, 100, 6) & 0xFFFFFF, ::GetSysColor(COLOR_BTNSHADOW)) << "the top line";
        if (look.ui_mode == 1) {
            EXPECT_TRUE(win32::detail::save_dc_png(dc, png_path("group_frame.png").c_str()));
        }
    }
    SetUIMode(mode);
    ::DestroyWindow(sibling);
}

// The classic look draws the whole frame in the non-client phase, on the window DC, and lets the
// client paint only validate; the new look is drawn by the client paint and leaves the non-client
// phase empty. Either way a repaint of the form that reaches the frame draws it again.
TEST_F(Statics, EachLookPaintsTheFrameInItsOwnPhase) {
    CVQGroupFrameCtrl frame;
    const int mode = GetUIMode();
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const auto left_edge = [&] {
        HDC dc = ::GetWindowDC(frame.GetSafeHwnd());
        const COLORREF p = ::GetPixel(dc, 0, 60) & 0xFFFFFF;
        ::ReleaseDC(frame.GetSafeHwnd(), dc);
        return p;
    };
    const auto wipe = [&] {
        HDC dc = ::GetWindowDC(frame.GetSafeHwnd());
        win32::fill_solid(dc, RECT{0, 0, 200, 100}, RGB(255, 0, 0));
        ::ReleaseDC(frame.GetSafeHwnd(), dc);
    };
    for (const int look : {1, 0x11}) {
        SCOPED_TRACE(look);
        SetUIMode(look);
        ASSERT_TRUE(frame.Create("Box", 0x50000007, RECT{10, 10, 210, 110}, CWnd::FromHandle(host), 1));
        char text[16] = {};
        ::GetWindowTextA(frame.GetSafeHwnd(), text, sizeof text);
        EXPECT_STREQ(text, look == 1 ? "" : "Box") << "the window carries the caption in the new look only";
        EXPECT_TRUE(frame.IsKindOf(RUNTIME_CLASS(CButton))) << "a group box button";
        ::UpdateWindow(frame.GetSafeHwnd()); // the first paint after it shows

        wipe();
        ::SendMessageA(frame.GetSafeHwnd(), WM_NCPAINT, 1, 0);
        EXPECT_EQ(left_edge(), look == 1 ? shadow : RGB(255, 0, 0)) << "the non-client phase";
        wipe();
        ::InvalidateRect(frame.GetSafeHwnd(), nullptr, TRUE);
        ::UpdateWindow(frame.GetSafeHwnd());
        EXPECT_EQ(left_edge(), look == 1 ? RGB(255, 0, 0) : shadow) << "the client phase";

        // The form painted again whole, its frame phases with it: the frame comes back in either look.
        wipe();
        ::RedrawWindow(host, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(left_edge(), shadow) << "a whole repaint of the form";
        frame.DestroyWindow();
    }
    SetUIMode(mode);
}

} // namespace
