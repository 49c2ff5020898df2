// Numbers in scripts, in the items scripts set and in the default repository's expressions keep one
// form ("1.5") whatever locale the process runs under. The program's toolkit sets every locale category
// from the environment, so each case runs with the whole C library locale switched to the one named.
#include "default_repository_fixture.h"

#include "vqcore/variant.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <charconv>
#include <clocale>
#include <regex>
#include <set>
#include <string>

namespace {

using kernel::script::Value;

class Locale_numbers : public Default_repository_fixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "the locale " << GetParam()
                         << " is not generated on this machine: generate it (locale-gen) to run these cases";
        Default_repository_fixture::SetUp();
    }
    void TearDown() override {
        if (thread != nullptr)
            Default_repository_fixture::TearDown();
        std::setlocale(LC_ALL, m_saved.c_str());
    }

    qItem* new_item(const char* type) {
        auto& engine = qEngine_resources::instance();
        return engine.create_item(thread, engine.get_qtype(type));
    }
    // Runs the text with `self` bound to the item (none for null); fails the test on a script error.
    // Compiled code is kept by its text for the whole process: a comment naming the locale makes each
    // locale's case compile, and so read its numbers, itself.
    Value run(const std::string& text, qItem* self = nullptr, int flag = VM_EVALUATE) {
        Qvm_interpreter vm;
        if (self != nullptr)
            vm.SetSelfRef(Value::from_object(kernel::binding::item_object(self)));
        Value result;
        EXPECT_TRUE(vm.Evaluate(result, text + " ' " + GetParam(), 0, flag))
            << text << ": " << (vm.GetLastError() ? vm.GetLastError()->what() : "");
        return result;
    }
    double stored(qItem* item, const char* property) {
        variant v;
        EXPECT_TRUE(item->GetProperty(thread, property, v)) << property;
        return v.ToDouble();
    }

private:
    std::string m_saved;
};

TEST_P(Locale_numbers, ScriptLiteralsKeepTheirFraction) {
    const struct {
        const char* text;
        double number;
        const char* shown; // the value as text, as scripts join it to texts
    } cases[] = {
        {"1.5 * 2", 3, "3"},
        {"0.25 + 0.5", 0.75, "0.75"},
        {"12.5 / 5", 2.5, "2.5"},
        {"-0.125", -0.125, "-0.125"},
        {"1.5e2 + 0.5", 150.5, "150.5"},
        {"\"\" & 2.5", 0, "2.5"}, // a number joined to a text
        {"\"x\" & 1 / 8", 0, "x0.125"},
    };
    for (const auto& c : cases) {
        const Value v = run(c.text);
        if (v.type() != kernel::script::Vt::text) {
            EXPECT_DOUBLE_EQ(kernel::script::to_double(v), c.number) << c.text;
        }
        EXPECT_EQ(kernel::script::to_text(v), c.shown) << c.text;
    }
}

TEST_P(Locale_numbers, ValuesScriptsStoreKeepTheirFraction) {
    qItem* resource = new_item("Resource");
    qItem* activity = new_item("Activity");
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(activity, nullptr);
    const struct {
        qItem* item;
        const char* assignment;
        const char* property;
        double value;
    } cases[] = {
        {resource, "self.CostPerHour = 55.75", "CostPerHour", 55.75},
        {resource, "self.Capacity = 2.5", "Capacity", 2.5},
        {activity, "self.Progress = 12.5", "Progress", 12.5},
        {activity, "self.Progress = \"37.5\"", "Progress", 37.5},
        {resource, "self.Capacity = self.Capacity * 1.5", "Capacity", 3.75},
    };
    for (const auto& c : cases) {
        run(c.assignment, c.item, VM_EXECUTE);
        EXPECT_DOUBLE_EQ(stored(c.item, c.property), c.value) << c.assignment;
    }
    EXPECT_DOUBLE_EQ(kernel::script::to_double(run("self.Progress * 2", activity)), 75);
    EXPECT_EQ(kernel::script::to_text(run("\"\" & self.CostPerHour", resource)), "55.75");
    EXPECT_DOUBLE_EQ(variant("12.5").ToDouble(), 12.5) << "a stored text read as a number";
}

TEST_P(Locale_numbers, TheDefaultRepositorysDecimalsReadAsWritten) {
    // Every template field whose expression is a decimal literal: the progress line's width, the
    // report ruler's fields and the rest.
    qType* fields = qEngine_resources::instance().get_qtype("TemplateField");
    ASSERT_NE(fields, nullptr);
    const std::regex decimal("-?[0-9]+\\.[0-9]+");
    std::set<std::string> seen;
    qCollection* all = fields->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        const std::string expression = all->GetAt(i)->getQString("Expression").str();
        if (!std::regex_match(expression, decimal))
            continue;
        double written = 0;
        std::from_chars(expression.data(), expression.data() + expression.size(), written);
        EXPECT_DOUBLE_EQ(kernel::script::to_double(run(expression)), written) << expression;
        seen.insert(expression);
    }
    for (const char* named : {"1.5", "0.8", "0.55", "0.3"})
        EXPECT_TRUE(seen.count(named)) << named << " is no longer among the repository's decimals";
}

INSTANTIATE_TEST_SUITE_P(Locales, Locale_numbers,
                         ::testing::Values("C", "C.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
