#include "shell/kernel_bridges.h"

#include "document/CRureVevDoc.h"
#include "vqkernel/qThread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "vqkernel/tests/kernel_fixture.h"

namespace {

TEST(Kernel_bridges, InstalledOnceAndAnswerEmptyOutsideTheirContext) {
    install_kernel_bridges();
    auto* const communicators = do_wyrzucenia_przelotka_do_qartaa;
    auto* const ui = do_wyrzucenia_przelotka_qkernel_qarta;
    ASSERT_NE(communicators, nullptr);
    ASSERT_NE(ui, nullptr);
    install_kernel_bridges();
    EXPECT_EQ(do_wyrzucenia_przelotka_do_qartaa, communicators);
    EXPECT_EQ(do_wyrzucenia_przelotka_qkernel_qarta, ui);

    // A plain window lies in no frame-library dialog.
    HWND plain = ::CreateWindowExA(0, "STATIC", "plain", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ui->get_page_signature(plain), "");
    EXPECT_EQ(ui->get_page_signature(nullptr), "");
    ::DestroyWindow(plain);

    // Without a project on the calling thread nothing happens.
    qThread* const saved = Qarta_server::get_current_calling_thread();
    Qarta_server::set_current_calling_thread(nullptr);
    EXPECT_EQ(ui->goto_item(nullptr, 0, 0, 0), 0);
    Qarta_server::set_current_calling_thread(saved);
    EXPECT_EQ(communicators->create_communicator(nullptr), nullptr);
}

using Kernel_bridges_popup = Kernel_fixture;

TEST_F(Kernel_bridges_popup, NoItemShowsNothingAndARunWithoutADisplayAnswersCancel) {
    install_kernel_bridges();
    auto* const ui = do_wyrzucenia_przelotka_qkernel_qarta;
    EXPECT_EQ(ui->popup_item(nullptr, {}, {}, {}, true, 0, -1, false, 0), 0);
    const bool saved = nobody_to_ask;
    nobody_to_ask = true;
    EXPECT_EQ(ui->popup_item(new_activity("A", 1), {}, {}, {}, true, 0, -1, false, 0), IDCANCEL);
    nobody_to_ask = saved;
}

} // namespace
