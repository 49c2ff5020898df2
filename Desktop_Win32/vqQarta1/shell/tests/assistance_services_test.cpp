// The user assistance's threads run as services of the program's registry and end on its close request.
#include "assistance/User_assistance_center.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/dataset/data_set_worker.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Assistance_services, TheThreadsEndOnTheProgramsCloseRequest) {
    User_assistance::User_assistance_center centre;
    ASSERT_TRUE(centre.ensure_assistant_thread());
    ASSERT_TRUE(centre.ensure_animator_thread());
    EXPECT_TRUE(qarta_services.is_registered("Assistant_thread::Run"));
    EXPECT_TRUE(qarta_services.is_registered("Animator_thread::Run"));

    qarta_services.request_services_close();
    EXPECT_TRUE(qarta_services.wait_for_services_shutdown(std::chrono::seconds(10)));
    EXPECT_FALSE(qarta_services.is_registered("Animator_thread::Run"));
    EXPECT_FALSE(centre.ensure_animator_thread()) << "a closing centre starts nothing";

    // Once collected, the centre may run again.
    centre.stop_threads();
    EXPECT_TRUE(centre.ensure_animator_thread());
    EXPECT_TRUE(qarta_services.is_registered("Animator_thread::Run"));
    centre.stop_threads();
    EXPECT_FALSE(qarta_services.is_registered("Animator_thread::Run"));
    data_set_worker.stop(); // the close request ended it too, were it running
}

} // namespace
