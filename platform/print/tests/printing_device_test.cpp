#include "print/CMFCPrintingDevice.h"
#include "print/Page_setup_dialog.h"

#include "figura/CGraphicsManager.h"
#include "figura/Printer_commander.h"
#include "mfc/afx_gdi.h"
#include "vqcore/vq_string.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

namespace {

int page_size_calls = 0;

class Test_commander : public Printer_commander {
public:
    void get_current_printer_settings(HGLOBAL& mode, HGLOBAL& names) override {
        mode = reinterpret_cast<HGLOBAL>(&page_size_calls);
        names = nullptr;
    }
    void update_current_printer_settings(PRINTDLG&) override {}
    bool GetPrinterDeviceDefaults(PRINTDLG& pd) override {
        pd.nCopies = 3;
        return true;
    }
    int DoPrintDialog(CPrintDialog*) override { return 1; }
    void CalculatePageSize(CDC* dc) override { page_size_calls += dc != nullptr; }
    CRect GetPhysicalPageOffsets() override { return CRect(); }
    HGLOBAL get_dev_mode() override { return nullptr; }
    HGLOBAL get_dev_names() override { return nullptr; }
    void SelectPrinter(HGLOBAL, HGLOBAL) override {}
    long monitor_printout(vq_string&, vq_string&, long) override { return 0; }
    long post_ui_call(User_assistance_interface*, long, long) override { return 0; }
};

TEST(PrintingDevice, DefaultPageAndOrientation) {
    CMFCPrintingDevice device;
    EXPECT_EQ(device.GetPageSize(), CSize(21000, 29700));
    EXPECT_EQ(device.GetPrintableRect(), CRect(1000, 1000, 20000, 28700));
    device.SetLandscape(true);
    EXPECT_EQ(device.GetPageSize(), CSize(29700, 21000));
    EXPECT_EQ(device.GetPrintableRect(), CRect(1000, 1000, 28700, 20000));
}

TEST(PrintingDevice, RefusedSizesAndMargins) {
    CMFCPrintingDevice device;
    EXPECT_FALSE(device.SetPaperSize(0, 100));
    EXPECT_FALSE(device.SetPaperSize(100, -1));
    EXPECT_EQ(device.GetPageSize(), CSize(21000, 29700));
    EXPECT_FALSE(device.SetMargins(CRect(-1, 0, 0, 0)));
    EXPECT_FALSE(device.SetMargins(CRect(10500, 0, 10500, 0)));
    EXPECT_TRUE(device.SetMargins(CRect(500, 600, 700, 800)));
    EXPECT_EQ(device.GetPrintableRect(), CRect(500, 600, 20300, 28900));
    // A paper smaller than its margins keeps no margins.
    EXPECT_TRUE(device.SetPaperSize(1000, 1000));
    EXPECT_EQ(device.GetPrintableRect(), CRect(0, 0, 1000, 1000));
}

TEST(PrintingDevice, WithoutCommanderNoSettings) {
    CMFCPrintingDevice device;
    ASSERT_EQ(device.GetPrinterCommander(), nullptr);
    HGLOBAL mode = reinterpret_cast<HGLOBAL>(1);
    HGLOBAL names = reinterpret_cast<HGLOBAL>(1);
    EXPECT_FALSE(device.GetPrinterSettings(mode, names));
    EXPECT_EQ(mode, nullptr);
    EXPECT_EQ(names, nullptr);
    PRINTDLG pd{};
    EXPECT_FALSE(device.GetPrinterDeviceDefaults(pd));
}

TEST(PrintingDevice, ThroughTheProgramsCommanderAndAPrinterContext) {
    Graph_resources::get_instance()->m_pGraphicsManager->add_custom_tool(
        Printer_commander::custom_tool_id, []() -> Custom_tool* { return new Test_commander; });
    CMFCPrintingDevice device;
    ASSERT_NE(device.GetPrinterCommander(), nullptr);
    EXPECT_EQ(device.GetPrinterCommander(), device.GetPrinterCommander());
    HGLOBAL mode = nullptr;
    HGLOBAL names = nullptr;
    EXPECT_TRUE(device.GetPrinterSettings(mode, names));
    EXPECT_NE(mode, nullptr);
    PRINTDLG pd{};
    EXPECT_TRUE(device.GetPrinterDeviceDefaults(pd));
    EXPECT_EQ(pd.nCopies, 3);

    const win32::Memory_dc memory{nullptr};
    HDC dc = memory.get();
    const int before = page_size_calls;
    const long width = GetDeviceCaps(dc, HORZSIZE) * 100L;
    const long height = GetDeviceCaps(dc, VERTSIZE) * 100L;
    EXPECT_EQ(device.UpdatePageSizeFromDC(dc), width > 0 && height > 0);
    EXPECT_EQ(page_size_calls, before + 1);
    if (width > 0 && height > 0) {
        EXPECT_EQ(device.GetPageSize(), CSize(width, height));
        EXPECT_EQ(device.IsLandscape(), width > height);
    }
    EXPECT_FALSE(device.UpdatePageSizeFromDC(nullptr));
}

// What File > Imposta pagina sets on the device, and what it refuses without changing anything.
TEST(PageSetup, SetsPaperOrientationAndScaleOrFitAndRefusesWhatIsOutOfRange) {
    struct Case {
        const char* name;
        print::Page_setup_values values;
        bool taken;
        CSize page; // as it lies
        int scale, fit;
    };
    const Case cases[] = {
        {"A4 portrait at full size", {0, false, false, 100, 1}, true, CSize(21000, 29700), 100, 0},
        {"A3 landscape at 70 per cent", {1, true, false, 70, 1}, true, CSize(42000, 29700), 70, 0},
        {"Letter fitted two pages wide", {3, false, true, 100, 2}, true, CSize(21590, 27940), 100, 2},
        {"a scale too small", {0, true, false, 5, 1}, false, CSize(21000, 29700), 100, 0},
        {"a scale too large", {0, true, false, 401, 1}, false, CSize(21000, 29700), 100, 0},
        {"no page to fit on", {0, true, true, 100, 0}, false, CSize(21000, 29700), 100, 0},
        {"a paper not offered", {9, true, false, 100, 1}, false, CSize(21000, 29700), 100, 0},
    };
    for (const Case& c : cases) {
        CMFCPrintingDevice device;
        EXPECT_EQ(print::apply_page_setup(c.values, device), c.taken) << c.name;
        EXPECT_EQ(device.GetPageSize().cx, c.page.cx) << c.name;
        EXPECT_EQ(device.GetPageSize().cy, c.page.cy) << c.name;
        EXPECT_EQ(device.GetScale(), c.scale) << c.name;
        EXPECT_EQ(device.GetFitPagesWide(), c.fit) << c.name;
        if (c.taken) {
            // The dialog opens on what the device is set to.
            const print::Page_setup_values back = print::page_setup_of(device);
            EXPECT_EQ(back.paper, c.values.paper) << c.name;
            EXPECT_EQ(back.landscape, c.values.landscape) << c.name;
            EXPECT_EQ(back.fit, c.values.fit) << c.name;
        }
    }
}

} // namespace
