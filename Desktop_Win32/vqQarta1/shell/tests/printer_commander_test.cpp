// The printer commander: found by the graphics library once the plug-ins are active, the application's
// printer behind its settings operations, and calls handed to the user-interface thread.
#include "assistance/User_assistance_center.h"
#include "shell/printer_commander.h"
#include "start_sheet_test_support.h"

#include "document/CRureVevDoc.h"
#include "mfc/afx_gdi.h"
#include "print/CMFCPrintingDevice.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"
#include "vqkernel/qThread.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class Recording_target : public User_assistance_interface {
public:
    long perform_action(long action, long flag) override {
        calls.push_back({action, flag});
        return 0;
    }
    std::vector<std::pair<long, long>> calls;
};

TEST(Printer_commander_test, TheGraphicsLibraryFindsTheCommanderOnceActivated) {
    mfc_printer_commander_registration.activate();
    EXPECT_NE(dynamic_cast<Mfc_printer_commnader*>(GetPrinterCommander()), nullptr);
}

TEST(Printer_commander_test, SettingsAreTheApplicationsPrinter) {
    Sheet_test_app app;
    Mfc_printer_commnader commander;
    PRINTDLG pd{};
    EXPECT_FALSE(commander.GetPrinterDeviceDefaults(pd));

    int names = 0, mode = 0;
    commander.SelectPrinter(&names, &mode);
    EXPECT_EQ(commander.get_dev_names(), &names);
    EXPECT_EQ(commander.get_dev_mode(), &mode);
    ASSERT_TRUE(commander.GetPrinterDeviceDefaults(pd));
    EXPECT_EQ(pd.hDevNames, &names);
    EXPECT_EQ(pd.hDevMode, &mode);

    int other_names = 0, other_mode = 0;
    pd.hDevNames = &other_names;
    pd.hDevMode = &other_mode;
    commander.update_current_printer_settings(pd);
    HGLOBAL current_mode = nullptr, current_names = nullptr;
    commander.get_current_printer_settings(current_mode, current_names);
    EXPECT_EQ(current_names, &other_names);
    EXPECT_EQ(current_mode, &other_mode);
}

// An application that prints on a device of its own, as the program's does.
class Printing_app : public Sheet_test_app {
public:
    CMFCPrintingDevice* GetPrintingDevice(LPCTSTR) override { return &device; }
    CMFCPrintingDevice device;
};

// The page printouts are laid out on: the application's device as set, the paper of a printer context
// once the commander is asked to take it, and the same answer through a project document.
TEST(Printer_commander_test, ThePageIsTheApplicationsDeviceAndTakesThePaperOfAContext) {
    Printing_app app;
    Mfc_printer_commnader commander;
    CRureVevDoc* doc = new CRureVevDoc;
    CSize page;
    doc->GetPageSize(page);
    EXPECT_EQ(page, CSize(21000, 29700));
    app.device.SetLandscape(true);
    doc->GetPageSize(page);
    EXPECT_EQ(page, CSize(29700, 21000)) << "the document asks the application, not a copy";

    commander.CalculatePageSize(nullptr);
    doc->CalculatePageSize();
    EXPECT_EQ(app.GetPageSize(), CSize(29700, 21000)) << "without a context the page set-up's page stays";

    // A context whose paper lies in landscape, 1123 x 794 pixels at 96 dpi.
    app.device.SetLandscape(false);
    const win32_test::Offscreen surface{1123, 794};
    HDC dc = surface.dc();
    const long width = GetDeviceCaps(dc, HORZSIZE) * 100L;
    const long height = GetDeviceCaps(dc, VERTSIZE) * 100L;
    ASSERT_GT(width, height);
    commander.CalculatePageSize(CDC::FromHandle(dc));
    EXPECT_EQ(app.GetPageSize(), CSize(width, height));
    EXPECT_TRUE(app.device.IsLandscape());
    // The device asked to take a context hands it to the commander, and ends with the same page.
    app.device.SetLandscape(false);
    EXPECT_TRUE(app.device.UpdatePageSizeFromDC(dc));
    doc->GetPageSize(page);
    EXPECT_EQ(page, CSize(width, height));
    delete doc;
}

TEST(Printer_commander_test, UiCallRunsInIdleTimeOrIsDroppedWithoutACentre) {
    Mfc_printer_commnader commander;
    Recording_target target;
    {
        // The centre's idle share runs for a user-interface thread with a kernel thread.
        Qarta_data_record* record = qarta_data.get();
        void* previous = record->kernel_thread;
        qThread* thread = Qarta_server::instance().allocate_qthread("printer test", 2, 0);
        record->kernel_thread = thread;
        User_assistance::User_assistance_center centre;
        EXPECT_EQ(commander.post_ui_call(&target, 7, 9), 0);
        EXPECT_TRUE(target.calls.empty()); // no waiting
        EXPECT_TRUE(centre.on_idle());
        EXPECT_EQ(target.calls, (std::vector<std::pair<long, long>>{{7, 9}}));
        record->kernel_thread = previous;
        Qarta_server::instance().free_qthread(thread);
    }
    ASSERT_EQ(User_assistance::User_assistance_center::instance(), nullptr);
    EXPECT_EQ(commander.post_ui_call(&target, 1, 2), 0);
    EXPECT_EQ(target.calls.size(), 1u);
}

// The printout file the monitor watches, in a folder of its own.
class Printout_monitor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "printout_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_file = (m_dir / "stampa.pdf").string();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
    std::string m_file;
};

// The job waits for the printout, copies it to the destination and deletes it; it answers why when it
// cannot. Looks come every interval (1 ms here); the time-out counts from the first look.
TEST_F(Printout_monitor, TheJobCopiesTheReleasedPrintoutOrSaysWhyNot) {
    const std::string copy = (m_dir / "copia.pdf").string();
    const std::string no_folder = (m_dir / "nessuna" / "copia.pdf").string();
    struct Case {
        const char* name;
        bool printed;
        std::string destination;
        long result;
        bool source_left;
    };
    const Case cases[] = {
        {"copied", true, copy, Printout_monitor_job::copied, false},
        {"the destination's folder is missing", true, no_folder, Printout_monitor_job::destination_not_made,
         false},
        {"the destination is the printout itself", true, m_file, Printout_monitor_job::copied, true},
        {"nothing printed in time", false, copy, Printout_monitor_job::timed_out, false},
    };
    const std::string pdf(1300, 'x'); // more than two blocks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_file);
        std::filesystem::remove(copy);
        if (c.printed)
            std::ofstream(m_file, std::ios::binary) << pdf;
        Printout_monitor_job job(vq_string(m_file.c_str()), vq_string(c.destination.c_str()), 50, 1);
        const auto start = std::chrono::steady_clock::now();
        while (!job.is_done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            job.animate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(job.is_done());
        EXPECT_EQ(job.state(), Printout_monitor_job::done);
        EXPECT_EQ(job.result(), c.result);
        EXPECT_EQ(std::filesystem::exists(m_file), c.source_left);
        if (c.result == Printout_monitor_job::copied && !c.source_left) {
            std::ifstream in(copy, std::ios::binary);
            const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(got, pdf);
        }
    }
}

TEST_F(Printout_monitor, TheCallerWaitsForTheAnimatorsAnswer) {
    Mfc_printer_commnader commander;
    vq_string file(m_file.c_str());
    vq_string copy((m_dir / "copia.pdf").string().c_str());
    // Without a centre nothing could ever carry the job: the answer comes at once, and is no copy.
    ASSERT_EQ(User_assistance::User_assistance_center::instance(), nullptr);
    EXPECT_EQ(commander.monitor_printout(file, copy, 60000), Printout_monitor_job::timed_out);

    User_assistance::User_assistance_center centre;
    std::ofstream(m_file) << "%PDF-1.4";
    EXPECT_EQ(commander.monitor_printout(file, copy, 60000), Printout_monitor_job::copied);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "copia.pdf"));
    EXPECT_TRUE(centre.animator_running());
    // An animator that cannot start leaves nobody to wait for.
    centre.stop_threads();
    User_assistance::fail_next_thread_start_for_test(true);
    EXPECT_EQ(commander.monitor_printout(file, copy, 60000), Printout_monitor_job::timed_out);
}

TEST_F(Printout_monitor, StoppingTheAnimatorEndsAJobStillWatching) {
    User_assistance::User_assistance_center centre;
    ASSERT_TRUE(centre.ensure_animator_thread());
    auto job =
        std::make_shared<Printout_monitor_job>(vq_string((m_dir / "never.pdf").string().c_str()),
                                               vq_string((m_dir / "copia.pdf").string().c_str()), 600000, 10);
    ASSERT_TRUE(centre.add_job(job));
    centre.stop_threads();
    EXPECT_TRUE(job->is_done());
    EXPECT_NE(job->state(), Printout_monitor_job::done) << "closed, not ended: nothing was copied";
    EXPECT_FALSE(centre.add_job(job)) << "no animator runs any more";
}

} // namespace
