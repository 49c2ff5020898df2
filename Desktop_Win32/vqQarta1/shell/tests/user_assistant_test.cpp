// The user assistant's keyboard filter, which sees every key press before the program while a lesson
// watches the keys.
#include "shell/CRureVevApp.h"
#include "assistance/User_assistant.h"

#include "vqkernel/script_machine.h"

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

TEST(AssistantType, CopiesShareTheNameAndKeepItWhenTheOtherGoes) {
    EXPECT_STREQ(it_user_assistant.name().c_str(), "UserAssistant");
    itUser_assistant other("Altro", 0, 0);
    {
        const itUser_assistant copy(it_user_assistant);
        EXPECT_EQ(copy.name().c_str(), it_user_assistant.name().c_str()) << "one text, not two";
        EXPECT_EQ(copy.argument(), 5);
        EXPECT_EQ(copy.option(), 1);
        other = copy;
    }
    EXPECT_EQ(other.name().c_str(), it_user_assistant.name().c_str());
    EXPECT_STREQ(other.name().c_str(), "UserAssistant") << "the copy that went left the name in place";
    EXPECT_STREQ(it_user_assistant.name().c_str(), "UserAssistant");
}

TEST(AssistantType, RegistersTheTypeUnderItsName) {
    kernel::script::Script_namespace ns;
    const itUser_assistant renamed("AssistenteProva", 5, 1);
    renamed.register_type(ns);
    EXPECT_NE(ns.find_type("AssistenteProva"), nullptr);
    EXPECT_EQ(ns.find_type("UserAssistant"), nullptr);
    register_assistance_script_types(ns);
    EXPECT_NE(ns.find_type("UserAssistant"), nullptr);
    EXPECT_NE(ns.find_type("UserGuide"), nullptr);
}

} // namespace
