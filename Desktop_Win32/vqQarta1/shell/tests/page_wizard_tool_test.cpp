// The page designer's wizard: a click asks for a type and lays its properties out as labels and data
// controls in columns on the designed page.
#include "shell/CPageWizardTool.h"

#include "document/CRureVevDoc.h"
#include "forms/CTypeSelectingDlg.h"

#include "mfc/afx_app.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include "mfc/tests/modal_dialog_app.h"
#include "vqcore/variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Page_wizard_property = CPageWizardTool::Page_wizard_property;

using Page_design_area = CPageWizardTool::Page_design_area;

namespace {

using Wizard_dialog_app = testapp::Modal_dialog_app<>;

// A designer's area over a page definition made in the test.
class Wizard_test_area : public Page_design_area {
public:
    CRureVevDoc* GetDocument() override { return document; }
    bool GetPageId(long& id) override {
        id = page_id;
        return designs_page;
    }
    qItem* GetPageDefinition() override { return definition; }
    RECT GetPageRect() override { return RECT{0, 10, 500, static_cast<LONG>(10 + page_height)}; }
    bool GetFirstTabOrder(long& order) override {
        order = first_tab;
        return first_tab > 0;
    }
    void RefreshAll() override { calls.push_back("refresh"); }
    void UpdateGlobal() override { calls.push_back("update"); }

    CRureVevDoc* document = nullptr;
    qItem* definition = nullptr;
    long page_id = 4711;
    bool designs_page = true;
    long page_height = 250;
    long first_tab = 0;
    std::vector<std::string> calls;
};

class Page_wizard : public ::testing::Test {
protected:
    static constexpr int origin = 9;
    void SetUp() override {
        m_thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_thread);
        qEngine_resources& engine = qEngine_resources::instance();
        qType* control = engine.create_type(0x40489101, "WizardControl", origin);
        for (const char* p : {"Name", "Text", "DataExpression", "ActionCode", "PageCode", "ControlName",
                              "SourceData", "DestData"})
            control->add_property(p, variant::vt_string);
        for (const char* p : {"Kind", "PId", "x", "y", "cx", "cy", "TabOrder"})
            control->add_property(p, variant::vt_long);
        control->add_property("ReadOnly", variant::vt_bool);
        qType* page = engine.create_type(0x40489102, "WizardPage", origin);
        page->add_collection("Controls", control->get_type_code());
        m_entity = engine.create_type(0x40489103, "Cantiere", origin);
        m_entity->add_property("Nome", variant::vt_string);
        m_entity->add_property("Inizio", variant::vt_date);
        m_entity->add_property("Allegato", variant::vt_memory); // no control shows it
        m_entity->add_operation("Calcola", "1");
        m_entity->add_property("Chiuso", variant::vt_bool);
        m_area.definition = engine.create_item(m_thread, page, 0, origin);
        ASSERT_NE(m_area.definition, nullptr);
        m_tool.SetTypeChooser([this](CRureVevDoc*) { return m_chosen; });
    }
    void TearDown() override {
        qEngine_resources::instance().unload(origin);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(m_thread);
    }
    qCollection* controls() const { return m_area.definition->get_collection("Controls"); }
    struct Placed {
        std::string name;
        long x, y, cx, cy, tab;
    };
    std::vector<Placed> placed() const {
        std::vector<Placed> out;
        for (int i = 0; i < controls()->GetElementsNo(); ++i) {
            qItem* c = controls()->GetAt(i);
            std::string name = c->getQString("ControlName").c_str();
            if (name.empty())
                name = c->getQString("Name").c_str();
            out.push_back(Placed{name, c->getQLong("x"), c->getQLong("y"), c->getQLong("cx"),
                                 c->getQLong("cy"), c->getQLong("TabOrder")});
            EXPECT_EQ(c->getQLong("PId"), m_area.page_id) << name;
        }
        return out;
    }
    // n properties of the tall kind, all laid out.
    std::vector<Page_wizard_property> tall_properties(int n) const {
        std::vector<Page_wizard_property> out;
        for (int i = 0; i < n; ++i)
            out.push_back(Page_wizard_property{m_entity->get_member(0), Page_wizard_property::tall_kind,
                                               Page_wizard_property::flag_laid_out});
        return out;
    }

    qThread* m_thread = nullptr;
    qType* m_entity = nullptr;
    qType* m_chosen = nullptr;
    Wizard_test_area m_area;
    CPageWizardTool m_tool;
};

TEST_F(Page_wizard, AClickLaysOutALabelAndADataControlPerPropertyWithConsecutiveTabOrders) {
    EXPECT_EQ(m_tool.GetToolId(), 61290);
    EXPECT_EQ(m_tool.GetMessageSource(), 253);
    m_chosen = m_entity;
    m_area.first_tab = 5;
    EXPECT_EQ(m_tool.OnLButtonDown(m_area, 0, POINT{30, 40}), 1);

    const std::vector<Placed> got = placed();
    // The memory property gets its label but no data control, and its row takes no room.
    const std::vector<Placed> want = {
        {"Nome", 7, 7, 100, 15, 5},       {"Nome", 114, 7, 100, 20, 6},    {"Inizio", 7, 27, 100, 15, 7},
        {"Inizio", 114, 27, 100, 20, 8},  {"Allegato", 7, 47, 100, 15, 9}, {"Chiuso", 7, 47, 100, 15, 10},
        {"Chiuso", 114, 47, 100, 20, 11},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].cx, want[i].cx);
        EXPECT_EQ(got[i].cy, want[i].cy);
        EXPECT_EQ(got[i].tab, want[i].tab);
    }
    qItem* check = controls()->GetAt(6);
    EXPECT_EQ(check->getQLong("Kind"), 3);
    EXPECT_EQ(std::string(check->getQString("SourceData").c_str()), "self.Chiuso");
    EXPECT_EQ(std::string(check->getQString("DestData").c_str()), "self.Chiuso=1;self.Chiuso=0");
    EXPECT_EQ(m_area.calls, (std::vector<std::string>{"refresh", "update"}));
}

TEST_F(Page_wizard, TallControlsFillAColumnAndTheNextStartsBesideIt) {
    // On a page 250 high, rows stand at 7, 107 and 207; the fourth would start at 307, past the page.
    EXPECT_EQ(m_tool.GenerateControls(m_area, tall_properties(4), m_area.page_id), 8);
    const std::vector<Placed> got = placed();
    ASSERT_EQ(got.size(), 8u);
    const long rows[][2] = {{7, 7}, {7, 107}, {7, 207}, {271, 7}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[2 * i].x, rows[i][0]);
        EXPECT_EQ(got[2 * i].y, rows[i][1]);
        EXPECT_EQ(got[2 * i + 1].x, rows[i][0] + 107);
        EXPECT_EQ(got[2 * i + 1].cy, 100);
        EXPECT_EQ(got[2 * i + 1].tab, 2 * i + 2) << "without an answer the tab orders start at 1";
    }
}

TEST_F(Page_wizard, NothingChangesWithoutATypeOrAPageAndUnmarkedPropertiesAreLeftOut) {
    struct Case {
        const char* name;
        bool chosen;
        bool designs_page;
    };
    for (const Case& c : {Case{"cancelled", false, true}, Case{"no page designed", true, false}}) {
        SCOPED_TRACE(c.name);
        m_chosen = c.chosen ? m_entity : nullptr;
        m_area.designs_page = c.designs_page;
        EXPECT_EQ(m_tool.OnLButtonDown(m_area, 0, POINT{}), 1) << "the click is consumed all the same";
        EXPECT_EQ(controls()->GetElementsNo(), 0);
        EXPECT_TRUE(m_area.calls.empty());
    }

    std::vector<Page_wizard_property> unmarked = tall_properties(2);
    unmarked[0].flags = 0;
    unmarked[1].flags = 0x2;
    EXPECT_EQ(m_tool.GenerateControls(m_area, unmarked, m_area.page_id), 0);
    EXPECT_EQ(controls()->GetElementsNo(), 0);
}

TEST_F(Page_wizard, WithoutAChooserOfItsOwnTheToolAsksThroughTheTypeSelectionDialog) {
    auto app = std::make_unique<Wizard_dialog_app>();
    CRureVevDoc document;
    m_area.document = &document;
    CPageWizardTool tool;
    const auto answer_with = [&](const char* line_text, UINT command) {
        app->inspect = [line_text, command](HWND dialog) {
            HWND list = ::GetDlgItem(dialog, CTypeSelectingDlg::list_id);
            const auto line = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(line_text));
            EXPECT_GE(line, 0) << line_text;
            ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
            ::SendMessageA(dialog, WM_COMMAND, command, 0);
        };
    };

    answer_with("Cantiere", IDCANCEL);
    EXPECT_EQ(tool.OnLButtonDown(m_area, 0, POINT{5, 5}), 1);
    EXPECT_EQ(controls()->GetElementsNo(), 0) << "a cancelled choice lays nothing out";

    answer_with("Cantiere", IDOK);
    EXPECT_EQ(tool.OnLButtonDown(m_area, 0, POINT{5, 5}), 1);
    EXPECT_EQ(tool.GetDocument(), &document);
    ASSERT_FALSE(placed().empty());
    EXPECT_EQ(placed().front().name, "Nome");
}

} // namespace
