// The dialog definitions of the repository and the controls builder: what each kind builds, the order
// and links of the created controls, presentation data, scaling, splitter geometry, and malformed
// definitions that leave out only what is wrong.
#include "document_test_support.h"
#include "forms_fixture.h"

#include "charts/CEntityDrawingCtrl.h"
#include "charts/CMouseZoomer.h"
#include "charts/CTimeAxisDrawingCtrl.h"
#include "charts/CVorelDrawingCtrl.h"
#include "desktop/CReportEditorCtrl.h"

#include "controls/CBasicButton.h"
#include "document/CRureVevDoc.h"
#include "document/document_data_part.h"
#include "forms/CDynControlsBuilder.h"
#include "forms/CDynSplitterCtrl.h"
#include "forms/CFormGridControl.h"
#include "forms/COleControl.h"
#include "forms/CPictureControl.h"
#include "forms/CRaportPreviewCtrl.h"
#include "forms/CVQGroupFrameCtrl.h"
#include "forms/CVQStatic.h"
#include "forms/CVQWebViewCtrl.h"
#include "forms/Combo_box_ctrl.h"
#include "sheet_grids/Spreadsheet_control.h"

#include "controls/CFitColorControll.h"
#include "controls/CPaletteCombo.h"
#include "controls/CPaletteControl.h"
#include "controls/CVQEditBoxCtrl.h"
#include "controls/CVQEditTextCtrl.h"
#include "controls/Color_combo_ctrl.h"
#include "controls/Date_combo_ctrl.h"
#include "controls/qCombo_box.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "figura/ui_settings.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CBasicEditor.h"
#include "sheet_grids/CSpreadsheetGrid.h"
#include "sheet_grids/Data_grid.h"
#include "vqcore/update_request.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <typeinfo>

using Sheet_create_info = CDynControlsBuilder::Sheet_create_info;

namespace {

using namespace formstest;

CDialogDef parse(const std::vector<std::string>& lines, std::vector<std::string>* errors = nullptr) {
    CDialogDef def;
    std::vector<std::string> e;
    EXPECT_TRUE(kernel::ui_source::parse_dialog(lines, 1, def, e)) << (e.empty() ? "" : e.front());
    if (errors != nullptr)
        *errors = e;
    return def;
}

TEST(DialogSource, MalformedDefinitionsFailTheCompilationWithTheirLine) {
    struct Case {
        const char* name;
        const char* source;
        const char* message;
    } const cases[] = {
        {"unknown kind", "dialog 5 \"X\"\n  control dial 1 at 0 0 10 10\nend\n",
         "t.qvrs:2: unknown control kind 'dial'"},
        {"no place", "dialog 5 \"X\"\n  control edit 1 data \"self.Name\"\nend\n",
         "t.qvrs:2: control 1 has no 'at"},
        {"text where a number goes", "dialog 5 \"X\"\n  control edit 1 at 0 \"0\" 10 10\nend\n",
         "t.qvrs:2: y must be a number"},
        {"anchor beyond 100 per cent",
         "dialog 5 \"X\"\n  control edit 1 at 0 0 9 9 anchor left 0 150 0\nend\n",
         "t.qvrs:2: anchor percent out of range"},
        {"unknown keyword", "dialog 5 \"X\"\n  control edit 1 at 0 0 9 9 colour red\nend\n",
         "t.qvrs:2: unknown keyword 'colour'"},
        {"unterminated text", "dialog 5 \"X\"\n  control static 1 \"Name at 0 0 9 9\nend\n",
         "t.qvrs:2: unterminated text"},
        {"dialog without a name", "dialog 5\nend\n", "t.qvrs:1: dialog <id>"},
        {"icon without its id", "dialog 5 \"X\" icon\nend\n", "t.qvrs:1: 'icon' needs"},
        {"a button description short of its six words",
         "dialog 5 \"X\"\n  control button 1 at 0 0 9 9 buttoninfo 16 0 0\nend\n",
         "t.qvrs:2: 'buttoninfo' needs"},
        {"dialog not closed", "dialog 5 \"X\"\n  control edit 1 at 0 0 9 9\n",
         "t.qvrs:1: 'dialog' not closed"},
        {"page of a missing dialog", "page \"P\" dialog 7\n", "t.qvrs:1: page \"P\" names dialog 7"},
        {"dialog twice", "dialog 5 \"X\"\nend\ndialog 5 \"Y\"\nend\n", "t.qvrs:3: dialog 5 defined twice"},
    };
    for (const Case& c : cases) {
        qEngine_resources::instance().unload(0, true);
        std::vector<std::string> errors;
        EXPECT_FALSE(kernel::repository::compile({{"t.qvrs", c.source}}, 3, errors)) << c.name;
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors.front().rfind(c.message, 0), 0u) << c.name << ": " << errors.front();
        EXPECT_EQ(qEngine_resources::instance().get_qtype(kernel::ui_source::dialog_type_name), nullptr)
            << c.name << ": nothing stays in the kernel";
    }
    qEngine_resources::instance().unload(0, true);
}

TEST(DialogSource, ControlLinesReadEveryField) {
    const CDialogDef def = parse({
        "dialog 42 \"Sheet\" type tl_Project size 300 0 design 320 240 arrange const 30 context -3 icon 2104",
        "  page \"_ppPageInitCode = \\\"x\\\"\"",
        "  gridtype 3 flags 0x10 server",
        "  control spreadsheet 7 \"Acts\" at 1 2 30 40 data \"self.Activities\" action \"a\" state \"1\" pp "
        "\"_ppMenuContext = 4\""
        " style 0x1800 link 9 parent 3 name \"S\" datatype 0x4080005B gridtype 3 number -2 anchor right -10 "
        "100 0",
    });
    EXPECT_EQ(def.id, 42);
    EXPECT_EQ(def.name, "Sheet");
    EXPECT_EQ(def.entity_type, "tl_Project");
    EXPECT_EQ(def.width, 300);
    EXPECT_EQ(def.design_height, 240);
    EXPECT_TRUE(def.arrange);
    EXPECT_EQ(def.const_area_height, 30);
    EXPECT_EQ(def.context_number, -3) << "the page's context number, negative ones too";
    EXPECT_EQ(def.icon_id, 2104);
    EXPECT_EQ(def.page_code, "_ppPageInitCode = \"x\"\n");
    ASSERT_EQ(def.controls.size(), 1u);
    const CControlDef& c = def.controls[0];
    EXPECT_EQ(c.kind, 104);
    EXPECT_EQ(c.id, 7);
    EXPECT_EQ(c.text, "Acts");
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}), (std::vector<int>{1, 2, 30, 40}));
    EXPECT_EQ(c.data_expression, "self.Activities");
    EXPECT_EQ(c.action_code, "a");
    EXPECT_EQ(c.state_expression, "1");
    EXPECT_EQ(c.presentation, "_ppMenuContext = 4");
    EXPECT_EQ(c.style, 0x1800u);
    EXPECT_EQ(c.link_target, 9);
    EXPECT_EQ(c.parent_id, 3);
    EXPECT_EQ(def.GetControl(7), &c);
    EXPECT_EQ(def.GetControl(3), nullptr);
    EXPECT_EQ(c.name, "S");
    EXPECT_EQ(c.data_type, 0x4080005Bu);
    EXPECT_EQ(c.presentation_number, -2);
    ASSERT_TRUE(c.grid_type);
    EXPECT_TRUE(c.grid_type->server_mode);
    EXPECT_EQ(c.grid_type->grid_flags, 0x10u);
    EXPECT_TRUE(c.right.set);
    EXPECT_EQ(c.right.offset, -10);
    EXPECT_EQ(c.right.percent, 100);
    EXPECT_FALSE(c.left.set);
}

// The builder's host put inside a property sheet for as long as this lives; the sheet's first option bit
// is the one the builder copies to its controls.
class Sheet_above {
public:
    Sheet_above(CWnd* host, bool option)
        : m_host(host->GetSafeHwnd()), m_sheet(Multi_tab_ctrl_info{}, FALSE, FALSE) {
        m_frame = make_host(800, 600);
        EXPECT_TRUE(m_sheet.Create(CWnd::FromHandle(m_frame), "Pagine", 0x7001, WS_CHILD | WS_VISIBLE));
        m_style = ::GetWindowLongPtrA(m_host, GWL_STYLE);
        ::SetWindowLongPtrA(m_host, GWL_STYLE, (m_style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
        ::SetParent(m_host, m_sheet.GetSafeHwnd());
        SetOption(option);
    }
    ~Sheet_above() {
        ::SetParent(m_host, nullptr);
        ::SetWindowLongPtrA(m_host, GWL_STYLE, m_style);
        m_sheet.DestroyWindow();
        ::DestroyWindow(m_frame);
    }
    Sheet_above(const Sheet_above&) = delete;
    Sheet_above& operator=(const Sheet_above&) = delete;
    void SetOption(bool on) { m_sheet.SetTabOptions(1, on ? 1 : 0); }

private:
    HWND m_host;
    HWND m_frame = nullptr;
    LONG_PTR m_style = 0;
    CVQPropertySheet m_sheet;
};

class Builder : public Planning_forms_with_builder {
protected:
    void SetUp() override {
        Planning_forms_with_builder::SetUp();
        // As in the program, the form's scripts run in its document's interpreter.
        builder.SetDocument(&document);
    }
    // A form of one sheet over the project's activities, built; its sheet control, or null when the
    // form does not build.
    Spreadsheet_control* build_activities_sheet() {
        if (!builder.Build(parse({
                "dialog 1 \"T\" type tl_Project",
                R"x(  control spreadsheet 1 at 0 0 300 200 data "self.Activities" name "Sheet")x",
            })))
            return nullptr;
        return dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Sheet"));
    }
    CVQSuperDoc document;
};

TEST_F(Builder, EachKindBuildsItsControl) {
    struct Case {
        const char* line;
        const std::type_info& type;
    } const cases[] = {
        {"control static 1 \"Name\" at 0 0 80 20", typeid(CVQStatic)},
        {"control fontsample 1 at 0 0 80 20", typeid(CVQStatic)},
        {"control edit 1 at 0 0 80 20 data \"self.Name\"", typeid(CVQEditBoxCtrl)},
        {"control check 1 \"Done\" at 0 0 80 20", typeid(CBasicButton)},
        {"control radio 1 \"One\" at 0 0 80 20", typeid(CBasicButton)},
        {"control button 1 \"Go\" at 0 0 80 20", typeid(CBasicButton)},
        {"control spin 1 at 0 0 80 20", typeid(CBasicButton)},
        {"control frame 1 \"Box\" at 0 0 80 20", typeid(CVQGroupFrameCtrl)},
        {"control vsplit 1 at 0 0 10 20 style 0x20", typeid(CDynSplitterCtrl)},
        {"control hsplit 1 at 0 0 10 20 style 0x20", typeid(CDynSplitterCtrl)},
        {"control entitygrid 1 at 0 0 200 100 data \"self.Activities\"", typeid(CFormGridControl)},
        {"control spreadsheet 1 at 0 0 200 100 data \"self.Activities\"", typeid(Spreadsheet_control)},
        {"control grid 1 at 0 0 200 100 data \"self.Activities\" datatype 0x4080005C",
         typeid(CFormGridControl)},
        {"control 10 1 at 0 0 200 100", typeid(CRaportPreviewCtrl)},
        {"control 11 1 at 0 0 200 100 data \"self.Name\"", typeid(CVQWebViewCtrl)},
        {"control 18 1 at 0 0 80 20 data \"self.Name\"", typeid(COleControl)},
        {"control picture 1 at 0 0 80 20 data \"self.Name\"", typeid(CPictureControl)},
        {"control datecombo 1 at 0 0 80 20 data \"self.Start\"", typeid(Date_combo_ctrl)},
        {"control colorcombo 1 at 0 0 80 20 data \"self.Colour\"", typeid(Color_combo_ctrl)},
        {"control colorcontrol 1 at 0 0 120 40 data \"self.Colour\"", typeid(CFitColorControll)},
        {"control palette 1 at 0 0 200 100 data \"self.Colour\"", typeid(CPaletteControl)},
        {"control stringcombo 1 at 0 0 120 20", typeid(Combo_box_sys)},
        {"control combo 1 at 0 0 120 20 data \"self.Name\"", typeid(Combo_box_ctrl)},
        {"control itemcombo 1 at 0 0 120 20 data \"self.Resources\"", typeid(qCombo_box)},
        {"control sheetview 1 at 0 0 200 100 data \"self.Activities\"", typeid(CSpreadsheetGrid)},
        {"control xygrid 1 at 0 0 200 100 action \"Forms gauge\"", typeid(CVQXYEntityGridControl)},
        {"control drawing 1 at 0 0 200 100", typeid(CEntityDrawingCtrl)},
        {"control tldrawing 1 at 0 0 200 100", typeid(CVorelDrawingCtrl)},
        {"control timeaxis 1 at 0 0 200 40", typeid(CTimeAxisDrawingCtrl)},
        {"control zoomer 1 at 0 0 100 100", typeid(CMouseZoomer)},
        {"control reporteditor 1 at 0 0 200 100 action \"Forms gauge\"", typeid(CReportEditorCtrl)},
    };
    Xy_grid_templates::instance().Register({"Forms gauge", {100}, {20}, {}});
    for (const Case& c : cases) {
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(parse({"dialog 1 \"T\" type tl_Project", c.line})));
        ASSERT_EQ(builder.GetControlCount(), 1) << c.line;
        CWnd* w = builder.GetControl(0);
        EXPECT_EQ(typeid(*w), c.type) << c.line;
        EXPECT_NE(w->GetSafeHwnd(), nullptr) << c.line;
        EXPECT_EQ(::GetParent(w->GetSafeHwnd()), host) << c.line;
        EXPECT_EQ(::GetDlgCtrlID(w->GetSafeHwnd()), 1) << c.line;
        EXPECT_TRUE(builder.GetBuildErrors().empty()) << c.line << ": " << builder.GetBuildErrors().front();
    }
}

TEST_F(Builder, AnXYGridTakesItsTemplateModeAndDragExpressionsButIsNoDataBoundControl) {
    Xy_grid_templates::instance().Register({"Forms gauge", {100}, {20}, {}});
    struct Case {
        const char* what;
        const char* line;
        bool listed;
        int ui_mode;
        const char* can_drop;
        const char* error; // "" for none
    } const cases[] = {
        {"browsing",
         "control xygrid 4 at 0 0 200 100 action \"Forms gauge\" pp \"_ppCanDropItem = \\\"1\\\"\"", true, 3,
         "1", ""},
        {"with the interface server", "control xygrid 4 at 0 0 200 100 action \"Forms gauge\" style 0x200",
         true, 2, "", ""},
        {"a template nobody made", "control xygrid 4 at 0 0 200 100 action \"Nope\"", true, 3, "",
         "no XY template is named \"Nope\""},
        {"no template named", "control xygrid 4 at 0 0 200 100", false, 0, "",
         "needs the name of its template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(parse({"dialog 1 \"T\" type tl_Project", c.line})));
        ASSERT_EQ(builder.GetControlCount(), c.listed ? 1 : 0);
        const auto& errors = builder.GetBuildErrors();
        EXPECT_EQ(errors.empty(), c.error[0] == '\0');
        if (!errors.empty()) {
            EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        }
        if (!c.listed)
            continue;
        EXPECT_EQ(builder.GetControlInfo(0)->control, nullptr) << "its template carries its bindings";
        EXPECT_EQ(CFitDlgControl::FindControl(4), nullptr);
        auto* grid = dynamic_cast<CVQXYEntityGridControl*>(builder.GetControl(0));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetUIMode(), c.ui_mode);
        EXPECT_EQ(grid->GetDragDropExpressions().can_drop, c.can_drop);
    }
}

// A button's description reaches the button: the default mark, its tab stop, command, action mode,
// dialog result and the target and drop-down expressions; a button without one keeps its defaults.
TEST_F(Builder, AButtonTakesTheDescriptionItsDefinitionGives) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control button 81 \"Go\" at 0 0 80 20 name \"Described\" buttoninfo 16 0 2 0 7 0x02010002 "
        "\"self\" \"\\\"Menu\\\"\"",
        "  control button 82 \"Plain\" at 0 20 80 20 name \"Plain\"",
    })));
    auto* described = dynamic_cast<CBasicButton*>(builder.FindFitControlByName("Described"));
    auto* plain = dynamic_cast<CBasicButton*>(builder.FindFitControlByName("Plain"));
    ASSERT_TRUE(described && plain);
    EXPECT_TRUE(described->IsDefault());
    EXPECT_NE(described->GetButtonStyle() & CPushButton::style_tab_stop, 0u);
    EXPECT_NE(::GetWindowLongA(described->GetControlHwnd(), GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(described->GetButtonStyle() & CPushButton::style_layout_mask, 0x1u) << "layout 2";
    EXPECT_EQ(described->GetCommandId(), 7);
    EXPECT_EQ(described->GetActionMode(), CBasicButton::action_set_data);
    EXPECT_EQ(described->GetDialogResult(), CBasicButton::result_cancel);
    EXPECT_EQ(described->GetTargetExpression(), "self");
    EXPECT_EQ(described->GetDropDownExpression(), "\"Menu\"");
    EXPECT_FALSE(plain->IsDefault());
    EXPECT_EQ(plain->GetButtonStyle(), 0u);
    builder.DestroyControls();
}

TEST_F(Builder, TheCommonStepAppliesEachDefinitionsOwnSettings) {
    const Sheet_above sheet(builder.GetHostWindow(), true);
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control edit 71 at 0 0 80 20 data \"self.Name\" name \"Hiding\" pp "
        "\"_ppAutoHide = 1\\n_ppLockContextMenu = 1\\n_ppHelpTopicIdExpr = \\\"7\\\"\"",
        "  control edit 72 at 0 20 80 20 data \"self.Name\" name \"Shown\" pp \"_ppAutoHide = 0\"",
        "  control edit 73 at 0 40 80 20 data \"self.Name\" name \"Plain\" pp \"_ppLockContextMenu = 0\"",
    })));
    CFitDlgControl* hiding = builder.FindFitControlByName("Hiding");
    CFitDlgControl* shown = builder.FindFitControlByName("Shown");
    CFitDlgControl* plain = builder.FindFitControlByName("Plain");
    ASSERT_TRUE(hiding && shown && plain);
    EXPECT_EQ(CFitDlgControl::FindControl(71), hiding) << "every built control is found by its id";
    EXPECT_EQ(CFitDlgControl::FindControl(73), plain);
    EXPECT_TRUE(hiding->GetFlags() & CFitDlgControl::flag_auto_hide);
    EXPECT_FALSE(shown->GetFlags() & CFitDlgControl::flag_auto_hide) << "0 clears what the one before set";
    EXPECT_EQ(hiding->GetContextMenuLock(), 4);
    EXPECT_EQ(plain->GetContextMenuLock(), 0) << "0 leaves the lock as constructed";
    std::string popup;
    EXPECT_EQ(hiding->GetHelpTopicId(popup), 7);
    EXPECT_EQ(shown->GetHelpTopicId(popup), 0);
    for (CFitDlgControl* c : {hiding, shown, plain})
        EXPECT_TRUE(c->GetFlags() & CFitDlgControl::flag_on_property_sheet) << "the sheet option is copied";
    // The creation parameters describe each built window again, in its parent's client coordinates.
    for (CFitDlgControl* c : {hiding, shown, plain}) {
        const HWND hwnd = c->GetControlHwnd();
        ASSERT_NE(hwnd, nullptr);
        RECT at{};
        ::GetWindowRect(hwnd, &at);
        ::MapWindowPoints(nullptr, ::GetAncestor(hwnd, GA_PARENT), reinterpret_cast<POINT*>(&at), 2);
        const RECT& made = c->GetCreateRect();
        EXPECT_EQ(made.left, at.left);
        EXPECT_EQ(made.top, at.top);
        EXPECT_EQ(made.right, at.right);
        EXPECT_EQ(made.bottom, at.bottom);
        EXPECT_EQ(c->GetCreateId(), static_cast<UINT>(c->GetControlId()));
        EXPECT_EQ(c->GetCreateStyle(), static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)));
        ASSERT_NE(c->GetCreateParent(), nullptr);
        EXPECT_EQ(c->GetCreateParent()->GetSafeHwnd(), ::GetAncestor(hwnd, GA_PARENT));
    }
    EXPECT_NE(hiding->GetCreateRect().top, shown->GetCreateRect().top);
    builder.DestroyControls();
    EXPECT_EQ(CFitDlgControl::FindControl(71), nullptr) << "a destroyed control leaves the registry";
}

TEST_F(Builder, ChoiceControlsTakeTheirListsAndModes) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control itemcombo 1 at 0 0 120 20 data \"self.Resources\" name \"Resource\"",
        "  control stringcombo 2 at 0 20 120 20 name \"Values\"",
        "  control palette 3 at 0 40 200 100 name \"Locked\" pp "
        "\"_ppEnableLocalMode = 1\\n_ppUserPaletteMode = 1\\n_ppLockPaletteMode = 1\"",
        "  control palette 4 at 0 140 200 100 name \"Free\"",
    })));
    auto* items = dynamic_cast<qCombo_box*>(builder.FindControlByName("Resource"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetItemCount(), 2) << "the collection is read once the combo shows the form's item";
    EXPECT_EQ(items->GetItemText(0), "Excavator");
    EXPECT_EQ(items->GetItemText(1), "Paver");
    auto* values = dynamic_cast<Combo_box_sys*>(builder.FindControlByName("Values"));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetItemCount(), 0) << "a combo over plain values starts with no list";
    auto* locked = dynamic_cast<CPaletteControl*>(builder.FindControlByName("Locked"));
    auto* free = dynamic_cast<CPaletteControl*>(builder.FindControlByName("Free"));
    ASSERT_TRUE(locked && free);
    EXPECT_TRUE(locked->IsPaletteModeLocked());
    EXPECT_TRUE(locked->GetPaletteFlags() & CPaletteControl::flag_local_mode);
    EXPECT_FALSE(free->IsPaletteModeLocked());
    EXPECT_FALSE(free->GetPaletteFlags() & CPaletteControl::flag_local_mode);
    ASSERT_NE(locked->GetColorManager(), nullptr);
    EXPECT_EQ(locked->GetColorManager(), free->GetColorManager())
        << "the form's palettes share their colours";
    builder.DestroyControls();

    // A combo over a script-driven list takes its own presentation settings, never the one's before.
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control combo 1 at 0 0 120 20 data \"self.Name\" name \"Hatched\" pp \"_ppType = 8\"",
        "  control combo 2 at 0 20 120 20 data \"self.Name\" name \"Plain\"",
    })));
    auto* hatched = dynamic_cast<Combo_box_ctrl*>(builder.FindControlByName("Hatched"));
    auto* plain = dynamic_cast<Combo_box_ctrl*>(builder.FindControlByName("Plain"));
    ASSERT_TRUE(hatched && plain);
    EXPECT_EQ(hatched->Presenter().combo_type(), 8);
    EXPECT_EQ(plain->Presenter().combo_type(), 0);
}

// The palette combo takes its tip from the presentation data, only while palette combos show tips.
TEST_F(Builder, APaletteComboTakesItsTipWhereTheSettingsShowTips) {
    User_interface_settings& settings = User_interface_settings::instance();
    const bool before = settings.show_palette_combo_tooltip();
    CControlDef def;
    def.id = 5;
    def.data_expression = "self.Name";
    for (const bool shown : {true, false}) {
        settings.set_show_palette_combo_tooltip(shown);
        builder.EvaluatePresentationData("_ppTooltipExpr = \"self.Name\"", true);
        auto* combo = dynamic_cast<CPaletteCombo*>(builder.CreatePaletteComboGrid(RECT{0, 0, 120, 20}, def));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetTooltipExpression(), shown ? "self.Name" : "") << shown;
        builder.DestroyControls();
    }
    settings.set_show_palette_combo_tooltip(before);
}

TEST_F(Builder, TextEditorsTakeTheirOptionsAndPairInCreationOrder) {
    const int before = CDynControlsBuilder::GetEditorPairCounter();
    if (before % 2 == 1) // a pair left open elsewhere in the program takes the first editor
        GTEST_SKIP() << "an editor of another form waits for its partner";
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"\" type tl_Project",
        "  control texteditor 1 at 0 0 200 60 data \"self.Name\" editor 0x21 0x1 name \"Plain\" pp "
        "\"_ppSysCtrlKind = 2\\n_ppTokenCollection = \\\"self.Resources\\\"\\n_ppTokenComboFilter = "
        "\\\"Ex\\\""
        "\\n_ppTokenSelectAction = \\\"self.Name = g_sTokenString\\\"\\n_ppTokensInfoPath = "
        "\\\"tokens.txt\\\""
        "\\n_ppDefaultAction = \\\"self.Name = UserInput\\\"\"",
        "  control texteditor 2 at 0 60 200 60 data \"self.Name\" editor 0 0x10 name \"Left\" pp "
        "\"_ppSysCtrlKind = 4\"",
        "  control texteditor 3 at 0 120 200 60 data \"self.Name\" editor 0 0x10 name \"Right\"",
        "  control texteditor 4 at 0 180 200 60 data \"self.Name\" editor 0 0x10 name \"Waiting\"",
    })));
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    auto* plain = dynamic_cast<CVQEditTextCtrl*>(builder.FindControlByName("Plain"));
    auto* left = dynamic_cast<CVQEditTextCtrl*>(builder.FindControlByName("Left"));
    auto* right = dynamic_cast<CVQEditTextCtrl*>(builder.FindControlByName("Right"));
    auto* waiting = dynamic_cast<CVQEditTextCtrl*>(builder.FindControlByName("Waiting"));
    ASSERT_TRUE(plain && left && right && waiting);
    EXPECT_EQ(plain->GetDocumentName(), "Document.txt") << "a dialog without a name";
    EXPECT_TRUE(plain->GetAsciiEditor()->is_input_commit_suppressed());
    EXPECT_EQ(plain->GetAsciiEditor()->get_text().str(), "?") << "a console editor starts with its prompt";
    auto* plain_editor = dynamic_cast<CBasicEditor*>(plain->GetAsciiEditor());
    auto* left_editor = dynamic_cast<CBasicEditor*>(left->GetAsciiEditor());
    ASSERT_TRUE(plain_editor && left_editor) << "a form's editor is a script editor";
    EXPECT_EQ(plain_editor->GetInterpreter(), builder.GetDocument()->GetBasicInterpreter());
    EXPECT_EQ(plain_editor->GetEditorKind(), 1) << "system control kind 2";
    EXPECT_EQ(left_editor->GetEditorKind(), 2) << "kind 4 leaves the form editor's kind";
    EXPECT_EQ(plain_editor->GetTokensInfoPath().str(), "tokens.txt");
    EXPECT_EQ(plain->GetTokenCollection(), "self.Resources");
    EXPECT_EQ(plain->GetTokenComboFilter(), "Ex");
    EXPECT_EQ(plain->GetTokenSelectAction(), "self.Name = g_sTokenString");
    EXPECT_EQ(plain->GetDefaultAction(), "self.Name = UserInput");
    EXPECT_EQ(left->GetTokenCollection(), "") << "each editor reads its own settings";
    EXPECT_EQ(left->GetDefaultAction(), "");
    EXPECT_EQ(left_editor->get_workspace_name().str(), "ShowDifferencesPanel_1");
    EXPECT_TRUE(left_editor->get_line_numbers()) << "a differences panel numbers its lines";
    EXPECT_FALSE(plain_editor->get_line_numbers());
    EXPECT_EQ(plain->GetServerNotifyKind(), 2);
    EXPECT_EQ(left->GetServerNotifyKind(), 4);
    EXPECT_EQ(plain->GetDiffRole(), 0);
    EXPECT_EQ(left->GetDiffPartner(), right);
    EXPECT_EQ(right->GetDiffPartner(), left);
    EXPECT_EQ(left->GetDocumentName(), "ShowDifferencesPanel_1");
    EXPECT_EQ(right->GetDocumentName(), "ShowDifferencesPanel_2");
    EXPECT_EQ(waiting->GetDiffRole(), 1) << "the third starts a new pair";
    EXPECT_EQ(waiting->GetDiffPartner(), nullptr);
    EXPECT_EQ(CDynControlsBuilder::GetWaitingPairedEditor(), waiting);
    builder.DestroyControls();
    EXPECT_EQ(CDynControlsBuilder::GetWaitingPairedEditor(), nullptr)
        << "the waiting editor goes with its form";
    EXPECT_EQ(CDynControlsBuilder::GetEditorPairCounter(), 0) << "and the next paired editor starts a pair";
}

TEST_F(Builder, PicturesTakeTheirPresentationSettings) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control picture 1 at 0 0 80 20 pp \"_ppKeepProportions = 2\\n_ppCtrlFrames = 3\"",
        "  control picture 2 at 0 20 80 20",
        "  control 18 3 at 0 40 80 20",
    })));
    ASSERT_EQ(builder.GetControlCount(), 3) << "the OLE control is listed";
    EXPECT_EQ(builder.GetControlInfo(2)->control, nullptr) << "though it is no data-bound control";
    auto* framed = dynamic_cast<CPictureControl*>(builder.GetControl(0));
    auto* plain = dynamic_cast<CPictureControl*>(builder.GetControl(1));
    ASSERT_NE(framed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(framed->GetKeepProportions());
    EXPECT_EQ(framed->GetFrame(true), 3);
    EXPECT_EQ(framed->GetFrame(false), 0);
    EXPECT_TRUE(plain->GetKeepProportions()) << "without presentation text the control's defaults stay";
}

TEST_F(Builder, KindsThatBuildNothingAreReportedAndTheRestBuilds) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\"",
        "  control static 1 \"A\" at 0 0 80 20",
        "  control 61 3 at 0 40 80 20",
        "  control vsplit 4 at 0 60 10 20",
        "  control -1 5 at 0 80 10 20",
        "  control edit 6 at 0 100 80 20",
    })));
    ASSERT_EQ(builder.GetControlCount(), 2);
    EXPECT_EQ(builder.GetControlInfo(0)->id, 1);
    EXPECT_EQ(builder.GetControlInfo(1)->id, 6);
    ASSERT_EQ(builder.GetBuildErrors().size(), 1u);
    EXPECT_EQ(builder.GetBuildErrors()[0], "control 3 (line 3): kind 61 builds no control");
}

TEST_F(Builder, DrawingControlsTakeTheFormsFlagsAndOnlyTheEntityDrawingIsLinkedByTheForm) {
    struct Case {
        const char* line;
        bool flag0, flag1;
        long blocked;
        bool detached;
        bool linked_by_form;
    } const cases[] = {
        {"control drawing 2 at 0 0 200 100", false, false, 0, false, false},
        // Clipboard locked and detached, the two options left as they are.
        {"control drawing 2 at 0 0 200 100 pp \"_ggcFlags = 12\"", false, false, 7, true, false},
        {"control drawing 2 at 0 0 200 100 pp \"_ggcFlags = 1\"", false, true, 0, false, false},
        {"control drawing 2 at 0 0 200 100 link 1", false, false, 0, false, true},
        {"control tldrawing 2 at 0 0 200 100 link 1 pp \"_ggcFlags = 4\"", false, false, 7, false, false},
        {"control timeaxis 2 at 0 0 200 40 link 1", false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(parse(
            {"dialog 1 \"T\" type tl_Project", "  control edit 1 at 0 0 80 20 data \"self.Name\"", c.line})));
        ASSERT_EQ(builder.GetControlCount(), 2);
        auto* drawing = dynamic_cast<CEntityDrawingCtrl*>(builder.GetControl(1));
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(builder.GetControlInfo(1)->control, drawing) << "a data-bound control";
        EXPECT_EQ(drawing->GetOption(false), c.flag0);
        EXPECT_EQ(drawing->GetOption(true), c.flag1);
        EXPECT_EQ(drawing->GetBlockedOperations(), c.blocked);
        EXPECT_EQ(drawing->IsDataEntryOff(), c.detached);
        EXPECT_EQ(drawing->IsLinkedByForm(), c.linked_by_form);
        EXPECT_EQ(drawing->GetDocument(), builder.GetDocument());
    }
}

TEST_F(Builder, TheZoomerAndTheReportEditorAreListedButAreNoDataBoundControls) {
    Xy_grid_templates::instance().Register({"Forms gauge", {100}, {20}, {}});
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control zoomer 2 at 0 0 100 100",
        "  control reporteditor 3 at 100 0 200 100 action \"Forms gauge\" style 0x200",
        "  control reporteditor 4 at 100 0 200 100",
    })));
    ASSERT_EQ(builder.GetControlCount(), 2);
    EXPECT_EQ(builder.GetControlInfo(0)->control, nullptr);
    EXPECT_EQ(builder.GetControlInfo(1)->control, nullptr);
    auto* zoomer = dynamic_cast<CMouseZoomer*>(builder.GetControl(0));
    ASSERT_NE(zoomer, nullptr);
    EXPECT_NE(zoomer->GetGraphMan(), nullptr) << "it follows the mouse over every drawing";
    auto* editor = dynamic_cast<CReportEditorCtrl*>(builder.GetControl(1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetUIMode(), 2);
    ASSERT_EQ(builder.GetBuildErrors().size(), 1u);
    EXPECT_NE(builder.GetBuildErrors()[0].find(
                  "control 4 (line 4): a report editor needs the name of its template"),
              std::string::npos)
        << builder.GetBuildErrors()[0];
}

TEST_F(Builder, AStoredDefinitionWithABadLineBuildsTheRest) {
    // A repository written by another program version: the item holds a line this one cannot read.
    auto& engine = qEngine_resources::instance();
    qItem* stored = engine.get_qitem(kernel::ui_source::dialog_type_code, 100);
    ASSERT_NE(stored, nullptr);
    stored->SetProperty(thread, "Source",
                        variant("dialog 100 \"Project\" type tl_Project\n"
                                "  control static 2 \"Name\" at 16 26 90 22\n"
                                "  control gauge 3 at 110 26 290 22\n"
                                "  control edit 4 at 110 56 150 22 data \"self.Name\" name \"EdtName\"\n"));
    CUIStorage::instance().Reset();
    const CDialogDef* def = CUIStorage::instance().GetDialogDef(100);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->errors.size(), 1u);
    EXPECT_NE(def->errors[0].find("unknown control kind 'gauge'"), std::string::npos) << def->errors[0];
    ASSERT_TRUE(builder.Build(100));
    ASSERT_EQ(builder.GetControlCount(), 2);
    EXPECT_NE(builder.FindControlByName("EdtName"), nullptr);
    ASSERT_FALSE(builder.GetBuildErrors().empty());
    EXPECT_NE(builder.GetBuildErrors()[0].find("gauge"), std::string::npos);
    EXPECT_FALSE(builder.Build(999)) << "a missing definition builds nothing";
}

TEST_F(Builder, ControlsKeepTheDefinitionOrderAndLinkToTheirTargets) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control edit 3 at 0 0 80 20 data \"self.Name\" link 2 name \"Third\"",
        "  control edit 2 at 0 20 80 20 data \"self.Name\" link 1 name \"Second\"",
        "  control edit 1 at 0 40 80 20 data \"self.Name\" name \"First\"",
        "  control edit 4 at 0 60 80 20 data \"self.Name\" link 4 name \"Self\"",
        "  control edit 5 at 0 80 80 20 data \"self.Name\" link 6 name \"RingA\"",
        "  control edit 6 at 0 100 80 20 data \"self.Name\" link 5 name \"RingB\"",
        "  control edit 7 at 0 120 80 20 data \"self.Name\" link 99 name \"Dangling\"",
    })));
    ASSERT_EQ(builder.GetControlCount(), 7);
    const int order[] = {3, 2, 1, 4, 5, 6, 7};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(builder.GetControlInfo(i)->id, order[i]);
    // A linked control shows what its target shows; every chain ends at the form's server.
    for (const char* name : {"Third", "Second", "First", "Self", "RingA", "RingB", "Dangling"}) {
        CFitDlgControl* control = builder.FindFitControlByName(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetServer(0), &server) << name;
        EXPECT_EQ(control->GetEvaluatorItem(), project) << name;
    }
    const auto depth = [&](const char* name) { return builder.FindFitControlByName(name)->GetLinkDepth(); };
    EXPECT_EQ(depth("Third"), 2) << "linked to a control that is itself linked";
    EXPECT_EQ(depth("Second"), 1);
    EXPECT_EQ(depth("First"), 0);
    EXPECT_EQ(depth("Self"), 0);
    EXPECT_EQ(depth("Dangling"), 0);
    // Every control knows the form's server: its item is Target while states are evaluated.
    for (const char* name : {"Third", "First", "Dangling"})
        EXPECT_EQ(builder.FindFitControlByName(name)->GetOwnerServer(), &server) << name;
    const auto& errors = builder.GetBuildErrors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("control 4 (line 5): links to itself"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("control 5 (line 6): its links run in a ring"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("control 6 (line 7): its links run in a ring"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("links to control 99, which was not built"), std::string::npos) << errors[3];
    EXPECT_EQ(builder.FindControlByName(""), nullptr);
    EXPECT_EQ(builder.FindControlByName("Nobody"), nullptr);
}

// Controls linked to a grid follow its focused row: without one they are disabled, or hidden when their
// presentation says so, and the Target of their state is the form's item.
TEST_F(Builder, ControlsLinkedToAGridFollowItsFocusedRow) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control entitygrid 1 at 0 0 300 120 data \"self.Activities\" name \"Acts\"",
        "  control edit 2 at 0 130 80 20 data \"self.Name\" link 1 name \"RowName\"",
        "  control edit 3 at 0 160 80 20 data \"self.Name\" link 2 name \"Deeper\"",
        "  control entitygrid 4 at 0 200 300 120 data \"self.Locations\" name \"Places\"",
        "  control edit 5 at 0 330 80 20 data \"self.Name\" link 4 name \"PlaceName\"",
        "  control edit 6 at 0 360 80 20 data \"self.Name\" link 4 name \"Hiding\" pp \"_ppAutoHide = 1\"",
    })));
    auto* grid = dynamic_cast<CFormGridControl*>(builder.FindControlById(1));
    ASSERT_NE(grid, nullptr);
    CFitDlgControl* row_name = builder.FindFitControlByName("RowName");
    CFitDlgControl* deeper = builder.FindFitControlByName("Deeper");
    EXPECT_EQ(row_name->GetLinkDepth(), 1);
    EXPECT_EQ(deeper->GetLinkDepth(), 2);
    EXPECT_EQ(row_name->GetServer(0), grid->GetLinkServer());

    const int header_rows = grid->GetGrid()->GetHeaderRowsNo();
    ASSERT_TRUE(
        grid->GetGrid()->SetFocusedItemFromPos(grid->GetGrid()->GetHeaderColumnsNo(), header_rows + 1));
    qItem* focused =
        grid->GetGrid()->GetFocusedItem() ? grid->GetGrid()->GetFocusedItem()->GetQItem() : nullptr;
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, activities->GetAt(1));
    EXPECT_EQ(row_name->GetEvaluatorItem(), focused);
    EXPECT_EQ(row_name->GetControlState(), CFitDlgControl::state_normal);
    EXPECT_EQ(deeper->GetEvaluatorItem(), focused)
        << "a control linked to a linked control shows the same row";

    // A grid without rows leaves its followers nothing to show: disabled, or hidden when they say so.
    EXPECT_EQ(builder.FindFitControlByName("PlaceName")->GetControlState(), CFitDlgControl::state_disabled);
    EXPECT_EQ(builder.FindFitControlByName("Hiding")->GetControlState(), CFitDlgControl::state_hidden);
}

TEST_F(Builder, PresentationVariablesAreResetBetweenControls) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control edit 1 at 0 0 80 20 data \"self.Name\" name \"Secret\" pp \"_ppPasswordEdit = 1\"",
        "  control edit 2 at 0 20 80 20 data \"self.Name\" name \"Plain\"",
        "  control edit 3 at 0 40 80 20 data \"self.Name\" name \"Broken\" pp \"_ppPasswordEdit = \"",
    })));
    EXPECT_TRUE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Secret"))->IsPasswordEdit());
    EXPECT_FALSE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Plain"))->IsPasswordEdit());
    EXPECT_FALSE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Broken"))->IsPasswordEdit());
    ASSERT_EQ(builder.GetBuildErrors().size(), 1u) << "the broken presentation text is reported, not thrown";
    EXPECT_EQ(builder.GetBuildErrors()[0].rfind("presentation data: ", 0), 0u);
}

TEST_F(Builder, TheSharedGridTypeIsNotChangedByABuild) {
    const CDialogDef def = parse({
        "dialog 1 \"T\" type tl_Project",
        "  gridtype 5 flags 0x30 server",
        "  control spreadsheet 1 at 0 0 200 100 data \"self.Activities\" gridtype 5 pp \"_ppMenuContext = "
        "7\"",
    });
    for (int build = 0; build < 2; ++build) {
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(def));
        const Sheet_create_info& info = builder.GetLastSheetCreateInfo();
        EXPECT_TRUE(info.server_mode) << "build " << build;
        EXPECT_EQ(info.grid_flags, 0x30u);
        EXPECT_EQ(info.menu_context, 7);
        EXPECT_EQ(info.second_number, 10000);
    }
    EXPECT_TRUE(def.controls[0].grid_type->server_mode);
}

TEST_F(Builder, TheSpreadsheetControlGetsItsDragScriptsGridTypeAndAction) {
    const CDialogDef def = parse({
        "dialog 1 \"T\" type tl_Project",
        "  gridtype 5 flags 0x30",
        R"x(  control spreadsheet 1 at 0 0 200 100 data "self.Activities" gridtype 5 action "Go(self)" )x"
        R"x(name "Typed" pp "_ppCanDragItem = \"not self.Locked\"\n)x"
        R"x(_ppOnStartDragging = \"self.Name = \"\"Moving\"\"\"\n_ppOnCancelDragging = \"self.Name = )x"
        R"x(\"\"Stayed\"\"\"\n_ppCanDropItem = \"1\"\n_ppOnDropItem = \"2\"")x",
        "  control spreadsheet 2 \"Activities\" at 0 100 200 100 data \"self.Activities\" name \"Plain\"",
        "  control spreadsheet 3 at 0 200 200 100 data \"self.Activities\" style 0x1800 name \"Both\"",
        "  control spreadsheet 4 at 0 300 200 100 data \"self.Activities\" style 0x800 name \"Entry\"",
    });
    struct Case {
        bool sheet_option;
        std::uint32_t option_bits;
    };
    Sheet_above sheet(builder.GetHostWindow(), false);
    for (const Case c : {Case{false, Spreadsheet_control::option_outside_property_sheet}, Case{true, 0u}}) {
        builder.DestroyControls();
        sheet.SetOption(c.sheet_option);
        if (c.sheet_option)
            builder.RequestSheetSettingsFlag();
        ASSERT_TRUE(builder.Build(def));
        auto* typed = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Typed"));
        auto* plain = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Plain"));
        ASSERT_NE(typed, nullptr);
        ASSERT_NE(plain, nullptr);
        // The builder's request to force the settings flag goes to the first sheet built after it, once.
        EXPECT_EQ(typed->frame().get_parameters()->force_settings_flag, c.sheet_option);
        EXPECT_FALSE(plain->frame().get_parameters()->force_settings_flag);
        EXPECT_FALSE(builder.IsSheetSettingsFlagRequested());
        const Drag_drop_expressions& drag = typed->GetDragDropExpressions();
        EXPECT_EQ(drag.can_drag, "not self.Locked");
        EXPECT_EQ(drag.on_start_dragging, "self.Name = \"Moving\"");
        EXPECT_EQ(drag.on_cancel_dragging, "self.Name = \"Stayed\"");
        EXPECT_EQ(drag.can_drop, "1");
        EXPECT_EQ(drag.on_drop, "2");
        EXPECT_EQ(typed->GetGridTypeId(), 5);
        EXPECT_EQ(typed->GetActionText(), "Go(self)");
        EXPECT_EQ(typed->frame().action_code_text(), "Go(self)") << "the sheet's presentations get it";
        EXPECT_EQ(typed->GetOptionFlags(), c.option_bits) << "sheet option " << c.sheet_option;
        EXPECT_EQ(plain->GetGridTypeId(), 0) << "no grid type";
        EXPECT_TRUE(plain->GetActionText().empty());
        EXPECT_TRUE(plain->GetDragDropExpressions().can_drag.empty()) << "the scripts do not carry over";
        EXPECT_EQ(plain->GetDataEntryMode(), 0);
        EXPECT_EQ(plain->GetControlId(), 2);
        // The sheet's own window class, the definition's text and the form's style.
        char name[64] = {};
        ::GetClassNameA(plain->GetSafeHwnd(), name, sizeof name);
        EXPECT_STREQ(name, "SpreadsheetWndClass");
        ::GetWindowTextA(plain->GetSafeHwnd(), name, sizeof name);
        EXPECT_STREQ(name, "") << "the window has no text of its own";
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(plain->GetSafeHwnd(), GWL_STYLE)), 0x52011000u);
        EXPECT_EQ(CWnd::FromHandlePermanent(plain->GetSafeHwnd()), static_cast<CWnd*>(plain))
            << "the control takes the window's messages";
        auto* both = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Both"));
        auto* entry = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Entry"));
        ASSERT_TRUE(both && entry);
        EXPECT_EQ(both->GetDataEntryMode(), 2) << "0x1000 wins over 0x800";
        EXPECT_EQ(entry->GetDataEntryMode(), 1);
    }

    // The scripts run for the page's item: a locked project's rows stay, the start and cancel scripts act.
    auto* typed = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Typed"));
    auto* plain = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Plain"));
    ASSERT_EQ(typed->GetEvaluatorItem(), project);
    EXPECT_TRUE(typed->CanStartDrag());
    project->SetProperty(thread, "Locked", variant(true));
    EXPECT_FALSE(typed->CanStartDrag());
    EXPECT_TRUE(plain->CanStartDrag()) << "without a script every row may go";
    typed->GetDragDropExpressions().can_drag = "no such thing +";
    EXPECT_FALSE(typed->CanStartDrag()) << "a failing script keeps the rows";
    // The drag runs each of them for the control's item.
    ASSERT_EQ(typed->get_drag_source_item(), project);
    typed->run_drag_script(typed->drag_expression(IVQDragNdrop::Expression::on_start),
                           typed->get_drag_source_item());
    EXPECT_EQ(formstest::text_of(project, "Name"), "Moving");
    typed->run_drag_script(typed->drag_expression(IVQDragNdrop::Expression::on_cancel),
                           typed->get_drag_source_item());
    EXPECT_EQ(formstest::text_of(project, "Name"), "Stayed");
}

TEST_F(Builder, GridsShowTheCollectionOfTheFormsItem) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control entitygrid 1 at 0 0 300 120 data \"self.Activities\" name \"Acts\" pp "
        "\"_ppCanDragItem = \\\"not self.Locked\\\"\\n_ppOnDropItem = \\\"Drop(self)\\\"\\n"
        "_ppExtendedISearchEnabled = \\\"1\\\"\\n_ppISearch2ItemExpression = "
        "\\\"self.Code\\\"\\n_ppAllowUserSort = 0\"",
        "  control entitygrid 2 at 0 130 300 120 data \"self.Name\" name \"Wrong\"",
        "  control spreadsheet 3 at 0 260 300 120 data \"self.Activities\" name \"Sheet\" pp "
        "\"_ppMultiSelect = \\\"self.Activities.count > 1\\\"\n_ppActionOnRowChoice = \\\"Go(self)\\\"\n"
        "_ppActionOnDeleteElement = \\\"Drop(self)\\\"\"",
        "  control entitygrid 4 at 0 380 300 120 data \"self.Activities\" name \"Bare\"",
    })));
    auto* grid = dynamic_cast<CFormGridControl*>(builder.FindControlByName("Acts"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetBoundCollection(), activities);
    EXPECT_EQ(grid->GetGrid()->GetCollection(), activities);
    const Drag_drop_expressions& drag = grid->GetGrid()->GetDragDropExpressions();
    EXPECT_EQ(drag.can_drag, "not self.Locked");
    EXPECT_EQ(drag.on_drop, "Drop(self)");
    EXPECT_EQ(drag.on_start_dragging, "");
    EXPECT_EQ(grid->GetGrid()->GetExtendedISearchEnabled(), "1");
    EXPECT_EQ(grid->GetGrid()->GetISearch2ItemExpression(), "self.Code");
    auto* bare = dynamic_cast<CFormGridControl*>(builder.FindControlByName("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetGrid()->GetDragDropExpressions().can_drag, "") << "nothing carries over";
    EXPECT_EQ(bare->GetGrid()->GetISearch2ItemExpression(), "");
    EXPECT_FALSE(grid->GetFactory()->IsUserSortAllowed());
    EXPECT_TRUE(bare->GetFactory()->IsUserSortAllowed()) << "a form that does not say keeps sorting";
    auto* sheet = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetBoundCollection(), activities);
    EXPECT_EQ(sheet->PresentationName(), "Activities") << "the collection's own presentation";
    EXPECT_TRUE(sheet->frame().is_multi_select()) << "the form's multi-select expression holds for the item";
    // The row actions take the page's item, the bound collection's items and the form's action texts.
    EXPECT_EQ(sheet->bound_item(), project);
    std::vector<qItem*> bound;
    ASSERT_TRUE(sheet->bound_collection(bound));
    EXPECT_EQ(static_cast<int>(bound.size()), activities->GetElementsNo());
    EXPECT_EQ(sheet->event_expression("_ppActionOnRowChoice"), "Go(self)");
    EXPECT_EQ(sheet->event_expression("_ppActionOnRowSelect"), "");
    EXPECT_EQ(sheet->frame().get_parameters()->action_on_delete_element, "Drop(self)")
        << "the sheet's delete script, in its frame's parameters";
    EXPECT_EQ(sheet->frame().get_parameters()->action_on_new_element, "");
    auto* wrong = dynamic_cast<CFormGridControl*>(builder.FindControlByName("Wrong"));
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->GetFactory()->GetEntityType(), builder.GetDocument()->GetEntityType("EMPTY_TYPE"))
        << "data that names no collection, no type name and no fallback: the empty type";
    EXPECT_TRUE(builder.GetBuildErrors().empty());
    // A grid whose item no longer has the collection says why it shows nothing.
    grid->SetDataExpression("self.Nothing");
    std::string why;
    EXPECT_FALSE(grid->Rebind(&why));
    EXPECT_EQ(why, "'self.Nothing' names no collection of tl_Project");
    sheet->SetDataExpression("self.Nothing");
    why.clear();
    EXPECT_FALSE(sheet->Rebind(&why));
    EXPECT_EQ(why, "'self.Nothing' names no collection of tl_Project");
    EXPECT_EQ(sheet->GetBoundCollection(), nullptr);
}

// A grid whose focus follows the mouse moves its focus to the row under the pointer; another does not.
TEST_F(Builder, TheFocusOfAGridFollowsTheMouseWhereTheFormSaysSo) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control entitygrid 1 at 0 0 300 150 data \"self.Activities\" name \"Follows\" pp "
        "\"_ppFocusFollowsMouse = 1\"",
        "  control entitygrid 2 at 0 160 300 150 data \"self.Activities\" name \"Stays\"",
    })));
    for (const char* name : {"Follows", "Stays"}) {
        SCOPED_TRACE(name);
        auto* control = dynamic_cast<CFormGridControl*>(builder.FindControlByName(name));
        ASSERT_NE(control, nullptr);
        CFitEntityGrid* grid = control->GetGrid();
        RECT client{};
        ::GetClientRect(grid->GetSafeHwnd(), &client);
        POINT second{-1, -1};
        for (int y = 0; y < client.bottom && second.y < 0; ++y) {
            int col = -1, row = -1;
            if (grid->PosToItem(POINT{client.right / 2, y}, col, row) && grid->GridRowToDataRow(row) == 1)
                second = POINT{client.right / 2, y};
        }
        ASSERT_GE(second.y, 0) << "the second row is not in view";
        const long before = grid->GetFocusDataRow();
        ASSERT_NE(before, 1);
        ::SendMessageA(grid->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(second.x, second.y));
        EXPECT_EQ(grid->GetFocusDataRow(), before) << "a move with a button down is no hover";
        ::SendMessageA(grid->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(second.x, second.y));
        EXPECT_EQ(grid->GetFocusDataRow(), std::string(name) == "Follows" ? 1 : before);
    }
}

// A grid's items are those of the collection its data names, else of the type its action names, else of
// the fallback type, else of the empty type; a grid linked to another control ignores its data for it.
TEST_F(Builder, AGridsEntityTypeComesFromItsDataItsActionOrTheFallback) {
    qType* const project_type = builder.GetDocument()->GetEntityType("tl_Project");
    qType* const empty = builder.GetDocument()->GetEntityType("EMPTY_TYPE");
    ASSERT_TRUE(project_type && empty);
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control entitygrid 1 at 0 0 300 100 data \"self.Activities\" action \"tl_Project\" name \"Data\"",
        "  control entitygrid 2 at 0 100 300 100 data \"self.Name\" action \"tl_Project\" name \"Action\"",
        "  control entitygrid 3 at 0 0 9 9 data \"self.Activities\" link 1 action \"tl_Project\" name \"L\"",
        "  control entitygrid 4 at 0 300 300 100 data \"self.Name\" action \"NoSuchType\" name \"Empty\"",
    })));
    const auto type_of = [this](const char* name) {
        auto* grid = dynamic_cast<CFormGridControl*>(builder.FindControlByName(name));
        return grid != nullptr ? grid->GetFactory()->GetEntityType() : nullptr;
    };
    EXPECT_EQ(type_of("Data"), activities->get_element_type());
    EXPECT_EQ(type_of("Action"), project_type);
    EXPECT_EQ(type_of("L"), project_type) << "a linked grid goes by its action";
    EXPECT_EQ(type_of("Empty"), empty);
    builder.DestroyControls();
    ASSERT_TRUE(builder.Build(
        parse({
            "dialog 1 \"T\" type tl_Project",
            "  control entitygrid 4 at 0 300 300 100 data \"self.Name\" action \"NoSuchType\" name \"Empty\"",
        }),
        project_type));
    EXPECT_EQ(type_of("Empty"), project_type) << "the fallback comes before the empty type";
}

// A double click on a row of the form's sheet runs its row script on the row's item; one on a column's
// header runs the header script on the form's item.
TEST_F(Builder, TheSheetsDoubleClickScriptsRunOnTheRowAndOnTheHeader) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        R"x(  control spreadsheet 1 at 0 0 300 200 data "self.Activities" name "Sheet" pp )x"
        R"x("_ppActionOnRowDblClick = \"self.Name = \"\"row\"\"\"\n)x"
        R"x(_ppActionOnHeaderDblClick = \"self.Name = \"\"header\"\"\"")x",
    })));
    auto* sheet = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName("Sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->frame().table().is_attached());
    const HWND w = sheet->GetSafeHwnd();
    const auto double_click = [&](POINT p) {
        const LPARAM at = MAKELPARAM(p.x, p.y);
        ::SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(w, WM_LBUTTONUP, 0, at);
        ::SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::SendMessageA(w, WM_LBUTTONUP, 0, at);
    };
    const Sheet_rect cell = sheet->frame().table().cell_rect(1, 1);
    ASSERT_LT(cell.left, cell.right) << "the second row is not in view";
    qItem* const row = sheet->frame().table_presenter()->item_at(1);
    ASSERT_NE(row, nullptr);
    double_click(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    EXPECT_EQ(formstest::text_of(row, "Name"), "row");
    EXPECT_NE(formstest::text_of(project, "Name"), "header");
    double_click(POINT{(cell.left + cell.right) / 2, 5});
    EXPECT_EQ(formstest::text_of(project, "Name"), "header");
}

// The controls that follow a form's sheet link to its published server: it serves the item of the row
// the user made active, once the sheet's announcement of the move is carried out; a hidden state hides
// the window and reaches the frame as the state sensor's raw value.
TEST_F(Builder, TheSheetPublishesTheActiveRowsItemAndTakesItsState) {
    auto* sheet = build_activities_sheet();
    builder.NotifyPageFirstShow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->frame().table().is_attached());
    EXPECT_EQ(sheet->GetLinkServer(), &sheet->published_server());
    const Sheet_rect cell = sheet->frame().table().cell_rect(1, 1);
    ASSERT_LT(cell.left, cell.right) << "the second row is not in view";
    qItem* const row = sheet->frame().table_presenter()->item_at(1);
    ASSERT_NE(row, nullptr);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    ::SendMessageA(sheet->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(sheet->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    std::unique_ptr<Update_content_commands> queued =
        thread_update_requests()->take(static_cast<User_assistance_interface*>(sheet));
    ASSERT_NE(queued, nullptr) << "the move is announced to the control";
    EXPECT_TRUE(queued->has_command(Spreadsheet_control::code_publish_item));
    sheet->update_content(0, queued.get());
    CFitServer* served = sheet->published_server().GetServer(0);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->GetServerItem(), row);

    struct Case {
        const char* state;
        int raw;
        bool visible;
    } const cases[] = {{"2", 2, false}, {"1", 1, true}, {"\"text\"", -1, true}};
    for (const Case& c : cases) {
        sheet->SetStateExpression(c.state);
        sheet->UpdateState(true);
        EXPECT_EQ(sheet->raw_state_value(), c.raw) << c.state;
        EXPECT_EQ(sheet->frame().control_state(), c.raw) << c.state;
        EXPECT_EQ(::IsWindowVisible(sheet->GetSafeHwnd()) != FALSE, c.visible) << c.state;
    }
}

// The control keeps the sheet's back buffer: the frame paints into it and copies it to the screen, the
// assistance engine reads it through the control (the frame offers none of its own), and a new size of
// the window has the next paint build it afresh at that size.
TEST_F(Builder, TheSheetPaintsThroughTheControlsBackBufferWhichANewSizeRenews) {
    auto* sheet = build_activities_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->frame().table().is_attached());
    const HWND w = sheet->GetSafeHwnd();
    EXPECT_EQ(static_cast<User_assistance_interface&>(sheet->frame()).get_capture_dc(), nullptr);
    const auto same_pixels = [&](std::initializer_list<POINT> points) {
        HDC back = sheet->get_capture_dc();
        HDC screen = ::GetDC(w);
        bool same = back != nullptr;
        for (const POINT p : points)
            same = same && ::GetPixel(back, p.x, p.y) != CLR_INVALID &&
                   ::GetPixel(back, p.x, p.y) == ::GetPixel(screen, p.x, p.y);
        ::ReleaseDC(w, screen);
        return same;
    };
    ::InvalidateRect(w, nullptr, FALSE);
    ::UpdateWindow(w);
    ASSERT_TRUE(sheet->back_buffer().is_valid());
    const Sheet_rect cell = sheet->frame().table().cell_rect(0, 1);
    EXPECT_TRUE(same_pixels({{cell.left + 1, cell.top + 1}, {5, 5}, {150, 100}, {295, 195}}))
        << "the screen shows the buffer";
    ::SetWindowPos(w, nullptr, 0, 0, 340, 260, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_FALSE(sheet->back_buffer().is_valid()) << "a new size marks it invalid";
    ::UpdateWindow(w);
    EXPECT_TRUE(sheet->back_buffer().is_valid());
    EXPECT_TRUE(same_pixels({{335, 255}, {320, 230}, {5, 5}})) << "built at the new size";
}

// The form's sheet takes every key its dialog would, but a Tab at its last column moves the focus on.
TEST_F(Builder, TheSheetKeepsItsKeysButATabThatLeavesIt) {
    auto* sheet = build_activities_sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->frame().table().is_attached());
    const HWND w = sheet->GetSafeHwnd();
    EXPECT_EQ(::SendMessageA(w, WM_GETDLGCODE, 0, 0), 0x1002087);
    MSG tab{w, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    const auto wants_tab = [&] {
        return (::SendMessageA(w, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTTAB) != 0;
    };
    ASSERT_FALSE(sheet->frame().is_at_column_end(false));
    EXPECT_TRUE(wants_tab());
    ::SendMessageA(w, WM_KEYDOWN, VK_END, 0);
    ASSERT_TRUE(sheet->frame().is_at_column_end(false)) << "End goes to the last column";
    EXPECT_FALSE(wants_tab());
}

// Only a sheet in selection mode (style 0x200) offers "Proprietà" on its rows, and only while the
// settings ask for it; choosing it shows the desktop's property bar.
TEST_F(Builder, ASheetInSelectionModeOffersThePropertiesOfItsSelection) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        R"x(  control spreadsheet 1 at 0 0 300 200 data "self.Activities" name "Plain")x",
        R"x(  control spreadsheet 2 at 0 210 300 200 data "self.Activities" name "Select" style 0x200)x",
    })));
    User_interface_settings& settings = User_interface_settings::instance();
    const bool was = settings.show_menu_properties_item();
    int shown = 0;
    Spreadsheet_frame::show_properties = [&] { ++shown; };
    const auto offers_properties = [&](const char* name) {
        auto* sheet = dynamic_cast<Spreadsheet_control*>(builder.FindControlByName(name));
        EXPECT_NE(sheet, nullptr) << name;
        if (sheet == nullptr || !sheet->frame().table().is_attached())
            return false;
        sheet->frame().set_menu_tracker([](HMENU, POINT, HWND) { return 0; });
        const Sheet_rect cell = sheet->frame().table().cell_rect(1, 0);
        ::SendMessageA(sheet->GetSafeHwnd(), WM_RBUTTONDOWN, MK_RBUTTON,
                       MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        const std::vector<Sheet_menu_entry>& menu = sheet->frame().last_menu();
        const bool offered = std::ranges::any_of(
            menu, [](const Sheet_menu_entry& e) { return e.id == Sheet_context_menu::cmd_properties; });
        if (offered)
            ::SendMessageA(sheet->GetSafeHwnd(), WM_COMMAND, Sheet_context_menu::cmd_properties, 0);
        return offered;
    };
    for (const bool on : {false, true}) {
        settings.set_show_menu_properties_item(on);
        EXPECT_FALSE(offers_properties("Plain")) << on;
        EXPECT_EQ(offers_properties("Select"), on);
    }
    EXPECT_EQ(shown, 1) << "the entry shows the bar";
    settings.set_show_menu_properties_item(was);
    Spreadsheet_frame::show_properties = nullptr;
}

TEST_F(Builder, DataGridsTakeTheirCollectionTypeAndDataEntryMode) {
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  gridtype 5 flags 0x30",
        "  control 100 1 at 0 0 300 120 data \"self.Activities\" gridtype 5 name \"Both\" style 0x1800",
        "  control 100 2 at 0 130 300 120 data \"self.Activities\" name \"Entry\" style 0x800",
        "  control 100 3 at 0 260 300 120 name \"Plain\"",
    })));
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    struct Case {
        const char* name;
        long mode;
        bool typed;
        bool grid_type;
    } const cases[] = {{"Both", 2, true, true}, {"Entry", 1, true, false}, {"Plain", 0, false, false}};
    for (const Case& k : cases) {
        auto* grid = dynamic_cast<Data_grid*>(builder.FindControlByName(k.name));
        ASSERT_NE(grid, nullptr) << k.name;
        EXPECT_TRUE(::IsWindow(grid->GetSafeHwnd())) << k.name;
        EXPECT_EQ(grid->GetDataEntryMode(), k.mode) << k.name;
        // A grid whose data names no collection shows the empty type.
        EXPECT_EQ(grid->m_pEntityType, k.typed ? activities->get_element_type()
                                               : builder.GetDocument()->GetEntityType("EMPTY_TYPE"))
            << k.name;
        EXPECT_EQ(grid->m_pGridTypeDef != nullptr, k.grid_type) << k.name;
        EXPECT_EQ(grid->get_tag_string(), k.typed ? "self.Activities" : "") << k.name;
    }
}

TEST_F(Builder, DesignUnitsScaleWithTheScreen) {
    struct Case {
        int dpi, design, pixels;
    } const cases[] = {{96, -10, -10}, {120, -10, -12}, {120, 75, 94}, {144, 11, 17}, {96, 75, 75}};
    for (const Case& c : cases) {
        CDynControlsBuilder::SetScreenDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(CDynControlsBuilder::ScaleX(c.design), c.pixels) << c.dpi << " " << c.design;
        EXPECT_EQ(CDynControlsBuilder::ScaleY(c.design), c.pixels) << c.dpi << " " << c.design;
    }
    // A rectangle scales by the horizontal factor across and the vertical one down.
    CDynControlsBuilder::SetScreenDpiForTesting(120, 144);
    RECT r{-10, 11, 75, 75};
    CDynControlsBuilder::ScaleToScreenDpi(r);
    EXPECT_EQ(r.left, -12);
    EXPECT_EQ(r.top, 17);
    EXPECT_EQ(r.right, 94);
    EXPECT_EQ(r.bottom, 113);
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
}

TEST_F(Builder, AnchorsPlaceControlsByTheHostAndByEachOther) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\"",
        "  control edit 1 at 10 10 100 20 anchor right -10 100 0",
        "  control edit 2 at 10 40 100 20 anchor left 0 50 0 anchor right 0 100 0",
        "  control edit 3 at 0 0 100 20 anchor top 5 100 1 anchor left 0 0 1",
        "  control edit 4 at 0 0 60 20 anchor left -65 100 0 anchor right -5 100 0 anchor top -25 100 0"
        " anchor bottom -5 100 0",
    })));
    const Calculated_positions p = builder.CalculatePositions(400, 300);
    ASSERT_EQ(p.size(), 4u);
    const RECT expected[] = {{10, 10, 390, 30}, {200, 40, 400, 60}, {10, 35, 110, 55}, {335, 275, 395, 295}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].id, i + 1);
        EXPECT_EQ(p[i].rect.left, expected[i].left) << i;
        EXPECT_EQ(p[i].rect.top, expected[i].top) << i;
        EXPECT_EQ(p[i].rect.right, expected[i].right) << i;
        EXPECT_EQ(p[i].rect.bottom, expected[i].bottom) << i;
    }
}

TEST(SplitterGeometry, BarsCollapseToTheirCentreLine) {
    struct Case {
        RECT design;
        bool vertical, thin;
        RECT bar;
    } const cases[] = {
        {{10, 0, 30, 100}, true, false, {18, 0, 22, 100}},
        {{10, 0, 30, 100}, true, true, {19, 0, 21, 100}},
        {{0, 40, 200, 60}, false, false, {0, 48, 200, 52}},
        {{0, 40, 200, 61}, false, true, {0, 49, 200, 51}},
    };
    for (const Case& c : cases) {
        const RECT r = CDynSplitterCtrl::BarRect(c.design, c.vertical, c.thin);
        EXPECT_EQ(r.left, c.bar.left);
        EXPECT_EQ(r.top, c.bar.top);
        EXPECT_EQ(r.right, c.bar.right);
        EXPECT_EQ(r.bottom, c.bar.bottom);
    }
}

TEST_F(Builder, ASplitterMovesTheControlsAnchoredToIt) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    CWnd* host_wnd = builder.GetHostWindow();
    ::MoveWindow(host_wnd->GetSafeHwnd(), 0, 0, 400, 200, FALSE);
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\"",
        "  control vsplit 9 at 190 0 20 200 style 0x20 anchor left 0 50 0",
        "  control edit 1 at 0 0 100 20 anchor left 0 0 0 anchor right 0 0 9",
        "  control edit 2 at 0 30 100 20 anchor left 0 100 9 anchor right 0 100 0",
    })));
    auto* bar = dynamic_cast<CDynSplitterCtrl*>(builder.FindControlById(9));
    ASSERT_NE(bar, nullptr);
    bar->MoveTo(50);
    EXPECT_EQ(bar->PositionFromPoint(0, 5), 50) << "the bar's left edge at the middle of the host";
    EXPECT_EQ(bar->PositionFromPoint(-300, 5), 0) << "points beyond the host are clamped to it";
    RECT client{};
    ::GetClientRect(host_wnd->GetSafeHwnd(), &client);
    ASSERT_EQ(client.right, 400);
    const auto width_of = [](CWnd* w) {
        RECT r{};
        ::GetWindowRect(w->GetSafeHwnd(), &r);
        return r.right - r.left;
    };
    struct Case {
        int position, left_width, right_left;
    } const cases[] = {{50, 200, 204}, {25, 100, 104}, {75, 300, 304}};
    for (const Case& c : cases) {
        bar->MoveTo(c.position);
        EXPECT_EQ(bar->ReadPosition(), c.position);
        EXPECT_EQ(width_of(builder.FindControlById(1)), c.left_width) << c.position;
        RECT r{};
        ::GetWindowRect(builder.FindControlById(2)->GetSafeHwnd(), &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(host_wnd->GetSafeHwnd(), &p);
        EXPECT_EQ(p.x, c.right_left) << c.position;
    }
}

RECT rect_in_host(CWnd* control, HWND host) {
    RECT r{};
    ::GetWindowRect(control->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(Builder, ASplitterBarLiesOnItsAnchorLineAndSpansItsHostAlongIt) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    ::MoveWindow(host, 0, 0, 400, 200, FALSE);
    struct Case {
        const char* line;
        RECT bar;
    } const cases[] = {
        {"control vsplit 9 at 190 0 20 50 style 0x20 anchor left 0 50 0", {198, 0, 202, 200}},
        {"control vsplit 9 at 190 0 20 50 style 0x60 anchor left 0 50 0", {199, 0, 201, 200}},
        // No near anchor: the bar stands on its design rectangle's centre line.
        {"control vsplit 9 at 10 20 20 50 style 0x20", {18, 0, 22, 200}},
        // A horizontal bar's ends without a reference go to the host's sides, whatever their offsets.
        {"control hsplit 9 at 30 40 100 20 style 0x20 anchor left 10 0 0", {0, 48, 400, 52}},
        {"control hsplit 9 at 0 0 100 4 style 0x1A0 anchor top -22 100 0", {0, 176, 400, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(parse({"dialog 1 \"T\"", std::string("  ") + c.line})));
        CWnd* bar = builder.FindControlById(9);
        ASSERT_NE(bar, nullptr);
        const RECT r = rect_in_host(bar, host);
        EXPECT_EQ(r.left, c.bar.left);
        EXPECT_EQ(r.top, c.bar.top);
        EXPECT_EQ(r.right, c.bar.right);
        EXPECT_EQ(r.bottom, c.bar.bottom);
    }
    builder.DestroyControls();
    EXPECT_TRUE(builder.Build(parse({"dialog 1 \"T\"", "  control vsplit 9 at 190 0 20 50"})));
    EXPECT_EQ(builder.GetControlCount(), 0) << "a bar without style bit 0x20 builds nothing";
    EXPECT_EQ(builder.GetLayoutEntry(9), nullptr) << "nor does it enter the layout";
}

TEST_F(Builder, DraggingASplitterMovesItOrRunsItsActionWithThePosition) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    CVQSuperDoc doc;
    builder.SetDocument(&doc);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    ::MoveWindow(host, 0, 0, 400, 200, FALSE);
    struct Case {
        const char* action;   // empty: none
        int bar_left;         // where the bar stands after the drag
        const char* property; // what the project holds after it
        const char* value;
    } const cases[] = {
        {"", 300, "Name", "Ring road"},
        {" action \"self.ProjectDirectionKey\"", 198, "ProjectDirectionKey", "75"},
        {" action \"self.Name = \\\"at \\\" & userInput\"", 198, "Name", "at 75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        project->SetProperty(thread, "Name", variant("Ring road"));
        project->SetProperty(thread, "ProjectDirectionKey", variant(0L));
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(parse(
            {"dialog 1 \"T\" type tl_Project",
             std::string("  control vsplit 9 at 190 0 20 200 style 0x20 anchor left 0 50 0") + c.action})));
        auto* bar = dynamic_cast<CDynSplitterCtrl*>(builder.FindControlById(9));
        ASSERT_NE(bar, nullptr);
        const HWND w = bar->GetSafeHwnd();
        EXPECT_EQ(::SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), HTCLIENT), TRUE);
        ::SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
        EXPECT_TRUE(bar->IsDragging());
        // Three quarters across the host.
        ::SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300 - 198, 5));
        ::SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(300 - 198, 5));
        EXPECT_FALSE(bar->IsDragging());
        EXPECT_EQ(rect_in_host(bar, host).left, c.bar_left);
        EXPECT_EQ(formstest::text_of(project, c.property), c.value);
    }
    // The capture going elsewhere ends the drag: the mouse moves nothing afterwards.
    auto* bar = dynamic_cast<CDynSplitterCtrl*>(builder.FindControlById(9));
    const HWND w = bar->GetSafeHwnd();
    ::SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
    ::SendMessageA(w, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(host));
    EXPECT_FALSE(bar->IsDragging());
    project->SetProperty(thread, "Name", variant("Ring road"));
    ::SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(formstest::text_of(project, "Name"), "Ring road");
}

TEST_F(Builder, ASplitterFollowsItsPositionExpressionOnceShown) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    CVQSuperDoc doc;
    builder.SetDocument(&doc);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    ::MoveWindow(host, 0, 0, 400, 200, FALSE);
    project->SetProperty(thread, "LengthUnit", variant("25"));
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control vsplit 9 at 190 0 20 200 style 0x20 data \"self.LengthUnit\" anchor left 0 50 0",
        "  control edit 1 at 0 0 100 20 anchor right 0 0 9",
    })));
    auto* bar = dynamic_cast<CDynSplitterCtrl*>(builder.FindControlById(9));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(rect_in_host(bar, host).left, 198) << "before its first showing the layout places it";
    builder.NotifyPageFirstShow();
    EXPECT_EQ(bar->ReadPosition(), 25);
    EXPECT_EQ(rect_in_host(bar, host).left, 100);
    EXPECT_EQ(rect_in_host(builder.FindControlById(1), host).right, 100) << "what is anchored to it follows";
}

TEST_F(Builder, TheRepositorysResetRunsBeforeEveryDefinitionEvenWithoutPresentationText) {
    CVQSuperDoc doc;
    builder.SetDocument(&doc);
    auto& ns = doc.GetBasicInterpreter()->machine().ns();
    ns.add_module("BuilderResetProbe", "sub _ppReset()\n  _ppPasswordEdit = 1\nend sub\n");
    {
        // The first evaluation after a module comes runs the start-up code of every module; modules an
        // earlier test of the program left may fail there without the program's system object.
        kernel::script::Value ignored;
        (void)doc.GetBasicInterpreter()->Evaluate(ignored, "0", VM_EXECUTE);
    }
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control edit 1 at 0 0 80 20 data \"self.Name\" name \"Reset\"",
        "  control edit 2 at 0 20 80 20 data \"self.Name\" name \"Own\" pp \"_ppPasswordEdit = 0\"",
        "  control edit 3 at 0 40 80 20 data \"self.Name\" name \"Again\"",
    })));
    ns.add_module("BuilderResetProbe", "");
    EXPECT_TRUE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Reset"))->IsPasswordEdit());
    EXPECT_FALSE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Own"))->IsPasswordEdit());
    EXPECT_TRUE(dynamic_cast<CVQEditBoxCtrl*>(builder.FindControlByName("Again"))->IsPasswordEdit())
        << "the reset runs again after a definition that set its own value";
    EXPECT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
}

// A form of a project: the builder's document is the program's own.
class Builder_in_project : public Document_fixture {};

TEST_F(Builder_in_project, AFormsGridAsksItsDocumentWhatItsOwnLinksDoNotAnswer) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    HWND host =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    CFitServer server;
    server.SetServerItem(project_item());
    CDynControlsBuilder builder;
    builder.SetHostWindow(CWnd::FromHandle(host));
    builder.SetOwnerServer(&server);
    builder.SetDocument(doc);
    ASSERT_TRUE(builder.Build(
        parse({"dialog 1 \"T\" type tl_Project",
               "  control entitygrid 1 at 0 0 300 120 data \"self.Activities\" name \"Acts\""})));
    auto* control = dynamic_cast<CFormGridControl*>(builder.FindControlByName("Acts"));
    ASSERT_NE(control, nullptr);
    CFitEntityGrid* grid = control->GetGrid();
    EXPECT_EQ(grid->GetOwnerServer(), doc->GetDataServerPart());
    EXPECT_EQ(grid->GetOwnerServerFlags(), CFitGrid::owner_serves_data);
    long handle = 0;
    ASSERT_EQ(grid->GetLongData(handle, Document_data_part::data_document), 1);
    EXPECT_EQ(Document_data_part::document_of(handle), doc) << "the form's server does not know the document";
    EXPECT_EQ(grid->GetCollection(), project_item()->get_collection("Activities"))
        << "the grid still lists what its own data names";
    grid->SetOwnerServer(nullptr, CFitGrid::owner_serves_data);
    EXPECT_EQ(grid->GetOwnerServerFlags(), 0);
    handle = 0;
    EXPECT_EQ(grid->GetLongData(handle, Document_data_part::data_document), 0)
        << "only the document answered";
    builder.DestroyControls();
    server.SetServerItem(nullptr);
    ::DestroyWindow(host);
}

TEST_F(Builder, AFormsDocumentComesFromItsServerOnlyAsADocumentsHandle) {
    // A server that answers the document request with a number that is no document's handle.
    class Answering : public CFitServer {
    public:
        int GetLongData(long& out, long id) override {
            if (id != 142200)
                return CFitServer::GetLongData(out, id);
            out = answer;
            return 1;
        }
        long answer = 0;
    } answering;
    builder.SetOwnerServer(&answering);
    builder.SetDocument(nullptr);
    for (const long answer : {0L, 12345L, static_cast<long>(server.get_fit_handle())}) {
        answering.answer = answer;
        EXPECT_EQ(builder.GetDocument(), nullptr) << answer;
    }
    CVQSuperDoc doc;
    builder.SetDocument(&doc);
    EXPECT_EQ(builder.GetDocument(), &doc) << "a document set wins";
    builder.SetOwnerServer(&server);
}

TEST_F(Builder, AnArrangedFormSharesItsDesignSizeOutAndIgnoresAnchors) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    ::MoveWindow(host, 0, 0, 400, 200, FALSE);
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" design 200 100 arrange",
        "  control edit 1 at 20 10 60 20 anchor right -5 100 0",
    })));
    const RECT r = rect_in_host(builder.FindControlById(1), host);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.bottom, 60);
    ::MoveWindow(host, 0, 0, 200, 100, FALSE);
    builder.Relayout();
    EXPECT_EQ(rect_in_host(builder.FindControlById(1), host).right, 80) << "and again as the form is resized";
}

TEST_F(Builder, AFormLaidOutByItsAnchorsNeverMeasuresItsHostBelowItsConstantArea) {
    CDynControlsBuilder::SetScreenDpiForTesting(120, 120);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    struct Case {
        const char* name;
        const char* head;
        int host_height;
        int bottom; // of the edit anchored 10 units above the host's bottom edge
    } const cases[] = {
        {"taller than the area: the host's own height", "dialog 1 \"T\" size 200 100 const 160", 300, 288},
        {"shorter: the area's height (200 px at 120 dpi)", "dialog 1 \"T\" size 200 100 const 160", 100, 188},
        {"no area", "dialog 1 \"T\" size 200 100", 100, 88},
        {"an arranged form has none", "dialog 1 \"T\" size 200 100 design 200 100 arrange const 160", 100,
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        builder.DestroyControls();
        ::MoveWindow(host, 0, 0, 250, 300, FALSE);
        ASSERT_TRUE(
            builder.Build(parse({c.head, "  control edit 1 at 10 10 100 20 anchor bottom -10 100 0"})));
        ::MoveWindow(host, 0, 0, 250, c.host_height, FALSE);
        builder.Relayout();
        const RECT r = rect_in_host(builder.FindControlById(1), host);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(builder.CalculatePositions(250, c.host_height).at(0).rect.bottom, c.bottom);
    }
    builder.DestroyControls();
    EXPECT_EQ(builder.GetConstArea().cy, 0) << "a builder emptied for another form forgets the area";
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
}

TEST_F(Builder, TheProjectPagesActivityIconsKeepTheirRoomOnAShortPage) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    const HWND host = builder.GetHostWindow()->GetSafeHwnd();
    ::MoveWindow(host, 0, 0, 420, 296, FALSE);
    ASSERT_TRUE(builder.Build(100));
    for (const int height : {296, 150}) {
        ::MoveWindow(host, 0, 0, 420, height, FALSE);
        builder.Relayout();
        const RECT icons = rect_in_host(builder.FindControlById(11), host);
        EXPECT_EQ(icons.top, 176);
        EXPECT_EQ(icons.bottom, std::max(height, 240) - 8)
            << "the icons are clipped, not squeezed to nothing";
    }
}

TEST_F(Builder, TheMagnifierPagesBarLiesBetweenTheChartAndTheMagnifierAtAnyHeight) {
    CDynControlsBuilder::SetScreenDpiForTesting(96, 96);
    const CDialogDef* page = CUIStorage::instance().GetDialogDef(9140);
    ASSERT_NE(page, nullptr);
    for (const CControlDef& c : page->controls)
        builder.RegisterLayoutIfShown(c);
    for (const int height : {320, 420}) {
        const Calculated_positions p = builder.CalculatePositions(600, height);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[1].rect.bottom, height - 164) << "the chart ends where the bar begins";
        EXPECT_EQ(p[3].rect.top, height - 164) << "the bar";
        EXPECT_EQ(p[3].rect.bottom, height - 160);
        EXPECT_EQ(p[3].rect.right, 600);
        EXPECT_EQ(p[2].rect.top, height - 160) << "the magnifier begins where the bar ends";
        EXPECT_EQ(p[2].rect.bottom, height);
    }
}

TEST_F(Builder, PageEventsReachEveryControl) {
    ASSERT_FALSE(builder.BuildForItem(nullptr));
    ASSERT_TRUE(builder.Build(parse({
        "dialog 1 \"T\" type tl_Project",
        "  control edit 1 at 0 0 80 20 data \"self.Name\"",
        "  control static 2 \"Nome\" at 0 20 80 20",
    })));
    builder.NotifyPageFirstShow();
    builder.NotifyPageHide(0);
    builder.NotifyPageHideAgain();
    for (int i = 0; i < builder.GetControlCount(); ++i)
        EXPECT_EQ(builder.GetControlInfo(i)->control->GetPhase(),
                  static_cast<unsigned>(CFitDlgControl::phase_hidden));
    builder.NotifyPageShowAgain();
    for (int i = 0; i < builder.GetControlCount(); ++i)
        EXPECT_EQ(builder.GetControlInfo(i)->control->GetPhase(),
                  static_cast<unsigned>(CFitDlgControl::phase_shown));
    const SIZE cell = CDynControlsBuilder::GetDefaultFontCellSize();
    EXPECT_GT(cell.cy, 0);
}

} // namespace
