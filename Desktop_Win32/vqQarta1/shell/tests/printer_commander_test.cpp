// The printer commander: found by the graphics library once the plug-ins are active, the application's
// printer behind its settings operations, and calls handed to the user-interface thread.
#include "shell/User_assistance_center.h"
#include "shell/printer_commander.h"
#include "start_sheet_test_support.h"

#include "qvm_os/qvm_tss.h"
#include "vqcore/update_request.h"
#include "vqkernel/qThread.h"

#include <gtest/gtest.h>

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
        EXPECT_TRUE(centre.idle_step());
        EXPECT_EQ(target.calls, (std::vector<std::pair<long, long>>{{7, 9}}));
        record->kernel_thread = previous;
        Qarta_server::instance().free_qthread(thread);
    }
    ASSERT_EQ(User_assistance::User_assistance_center::instance(), nullptr);
    EXPECT_EQ(commander.post_ui_call(&target, 1, 2), 0);
    EXPECT_EQ(target.calls.size(), 1u);
}

} // namespace
