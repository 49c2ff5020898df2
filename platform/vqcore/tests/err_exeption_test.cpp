// Error descriptions come from the lent word dictionary while it is lent, and from the error itself
// otherwise.
#include "vqcore/err_exeption.h"
#include "vqcore/vq_exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Error_descriptions : public ::testing::Test {
protected:
    void TearDown() override { err_exeption::SetErrDescrSource(nullptr); }
};

TEST_F(Error_descriptions, TheLentDictionaryDescribesTheNumbersItHasWordsFor) {
    Word_dictionary words;
    words.SetText(52, "Divisione per zero");
    words.SetText(50, "");
    struct Case {
        const char* name;
        const Err_descr_source* source;
        int code;
        const char* expected;
    } const cases[] = {
        {"no source", nullptr, 52, "own 52"},
        {"a word for the number", &words, 52, "Divisione per zero"},
        {"no word for the number", &words, 7, "own 7"},
        {"an empty word is no word", &words, 50, "own 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err_exeption::SetErrDescrSource(c.source);
        const vq_exception error(c.code, "own " + std::to_string(c.code));
        EXPECT_EQ(err_exeption::GetDescription(error), c.expected);
    }
}

TEST_F(Error_descriptions, OnlyTheOwnerOfTheSourceTakesItBack) {
    auto first = std::make_unique<Word_dictionary>();
    Word_dictionary second;
    first->SetText(9, "first");
    err_exeption::SetErrDescrSource(first.get());
    err_exeption::ResetErrDescrSource(&second); // another document going leaves the active one's
    EXPECT_EQ(err_exeption::GetErrDescrSource(), first.get());
    err_exeption::ResetErrDescrSource(first.get());
    first.reset();
    EXPECT_EQ(err_exeption::GetErrDescrSource(), nullptr);
    std::string text = "kept";
    EXPECT_FALSE(err_exeption::FindDescription(9, text));
    EXPECT_EQ(text, "kept");
}

} // namespace
