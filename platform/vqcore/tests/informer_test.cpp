#include "vqcore/informer.h"

#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Recording_informer : public Stderr_informer {
public:
    long MessageBoxA(const char* text, long type) override {
        shown += text;
        return type == 4 ? 6 : 1;
    }
    long thread_message_box(const char* text, long) override {
        shown += std::string("thread:") + text;
        return 2;
    }
    std::string shown;
};

TEST(Informer, ReportsGoToTheInstalledInformerAndTheDefaultComesBack) {
    User_informer* standard = informer;
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(informer->MessageBoxA("default", 0), 1);

    Recording_informer mine;
    EXPECT_EQ(set_informer(&mine), standard);
    EXPECT_EQ(informer->MessageBoxA("Question", 4), 6);
    // The base's cross-thread box waits for the answer of the thread box.
    EXPECT_EQ(informer->show_message_box_in_different_thread("Worker", 0), 2);
    EXPECT_EQ(mine.shown, "Questionthread:Worker");

    EXPECT_EQ(set_informer(nullptr), &mine);
    EXPECT_EQ(informer, standard);
    vq_string user("u"), password("p");
    EXPECT_EQ(informer->show_login_msg_box(user, password), 5);
}

} // namespace
