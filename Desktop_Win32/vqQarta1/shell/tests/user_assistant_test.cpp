// The user assistant's keyboard filter, which sees every key press before the program while a lesson
// watches the keys.
#include "shell/CRureVevApp.h"
#include "assistance/User_assistant.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Key_filter : public ::testing::Test {
protected:
    void SetUp() override {
        assistant.set_right_key_handler([this](int key, unsigned, int) {
            right.push_back(key);
            return take_right;
        });
        assistant.set_bad_key_handler([this](int key, unsigned, int) {
            bad.push_back(key);
            return take_bad;
        });
    }
    void TearDown() override { assistant.set_keyboard_filter(0); }

    iUser_assistant assistant;
    std::vector<int> right, bad;
    bool take_right = true, take_bad = false;
};

TEST_F(Key_filter, WithoutAFilterNoKeyIsTakenAndNoHandlerRuns) {
    for (const int key : {0, int{'A'}, int{VK_RETURN}, 0xFF})
        EXPECT_FALSE(iUser_assistant::pretranslate_key_down(key, 0)) << key;
    EXPECT_TRUE(right.empty());
    EXPECT_TRUE(bad.empty());
}

TEST_F(Key_filter, KeysInTheRangeAreRightOthersAreCountedAsBad) {
    assistant.set_keyboard_filter('A', 'C');
    EXPECT_EQ(iUser_assistant::key_filter_assistant(), &assistant);
    struct Case {
        int key;
        bool taken;
    };
    for (const Case c :
         {Case{'A', true}, Case{'C', true}, Case{'@', false}, Case{'D', false}, Case{'B', true}})
        EXPECT_EQ(iUser_assistant::pretranslate_key_down(c.key, 0), c.taken) << c.key;
    EXPECT_EQ(right, (std::vector<int>{'A', 'C', 'B'}));
    EXPECT_EQ(bad, (std::vector<int>{'@', 'D'}));
    EXPECT_EQ(assistant.bad_keys(), 2);

    // The handlers decide: a bad key can be swallowed too, a right key let through.
    take_bad = true;
    take_right = false;
    EXPECT_TRUE(iUser_assistant::pretranslate_key_down('Z', 0));
    EXPECT_FALSE(iUser_assistant::pretranslate_key_down('A', 0));

    // Installing again starts the count afresh; a single key when no upper end is given.
    assistant.set_keyboard_filter(VK_RETURN);
    EXPECT_EQ(assistant.bad_keys(), 0);
    EXPECT_EQ(assistant.to_key(), VK_RETURN);
    take_right = true;
    EXPECT_TRUE(iUser_assistant::pretranslate_key_down(VK_RETURN, 0));
    EXPECT_EQ(iUser_assistant::pretranslate_key_down('A', 0), take_bad);
    EXPECT_EQ(assistant.bad_keys(), 1);

    assistant.set_keyboard_filter(0, 'Z');
    EXPECT_EQ(iUser_assistant::key_filter_assistant(), nullptr);
    EXPECT_FALSE(iUser_assistant::pretranslate_key_down(VK_RETURN, 0));
}

TEST_F(Key_filter, AnAssistantThatGoesTakesItsFilterWithIt) {
    {
        iUser_assistant lesson;
        lesson.set_keyboard_filter('A', 'Z');
        EXPECT_EQ(iUser_assistant::key_filter_assistant(), &lesson);
    }
    EXPECT_EQ(iUser_assistant::key_filter_assistant(), nullptr);
    EXPECT_FALSE(iUser_assistant::pretranslate_key_down('Q', 0));
    // Another assistant going leaves the installed filter alone.
    assistant.set_keyboard_filter('A', 'Z');
    { iUser_assistant other; }
    EXPECT_EQ(iUser_assistant::key_filter_assistant(), &assistant);
}

TEST_F(Key_filter, TheApplicationSwallowsAKeyTheFilterTakes) {
    CRureVevApp app;
    HWND hwnd =
        ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG key{hwnd, WM_KEYDOWN, 'B', 0, 0, {}};
    EXPECT_FALSE(app.PreTranslateMessage(&key));
    assistant.set_keyboard_filter('A', 'C');
    EXPECT_TRUE(app.PreTranslateMessage(&key));
    key.wParam = 'X';
    EXPECT_FALSE(app.PreTranslateMessage(&key)) << "a bad key the handler lets through goes on";
    EXPECT_EQ(right, (std::vector<int>{'B'}));
    EXPECT_EQ(bad, (std::vector<int>{'X'}));
    ::DestroyWindow(hwnd);
}

} // namespace
