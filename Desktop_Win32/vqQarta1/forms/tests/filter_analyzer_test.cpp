// The filter analyzer's trees: conditions joined by AND and OR, element paths, aggregates over nested
// collections, literals and expressions on the item, groups, and malformed text.
#include "forms_fixture.h"

#include "forms/CFilterAnalyzer.h"

#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace formstest;
using CAggregateInfo = CFilterAnalyzer::CAggregateInfo;
using CConditionInfo = CFilterAnalyzer::CConditionInfo;
using CNodeInfo = CFilterAnalyzer::CNodeInfo;
using CRelationInfo = CFilterAnalyzer::CRelationInfo;
using CSubFilterInfo = CFilterAnalyzer::CSubFilterInfo;

class Filters : public Planning_forms {
public:
    std::unique_ptr<CSubFilterInfo> analyze(const std::string& text) {
        return CFilterAnalyzer().Analyze(text, project, project_type->get_member_no("Activities"));
    }
};

TEST_F(Filters, ConditionsJoinedByAndWithElementPaths) {
    CFilterAnalyzer analyzer;
    auto root = analyzer.Analyze("element.Progress > 100 AND element.Code < 5", project,
                                 project_type->get_member_no("Activities"));
    ASSERT_NE(analyzer.GetElementType(), nullptr);
    EXPECT_EQ(analyzer.GetElementType()->GetName(), "Activity");
    ASSERT_TRUE(root->condition);
    const CConditionInfo& first = *root->condition;
    EXPECT_EQ(first.operator_text, ">");
    ASSERT_TRUE(first.left && first.left->relation);
    EXPECT_EQ(first.left->type_name, "Activity");
    EXPECT_EQ(first.left->relation->kind, CRelationInfo::kind_property);
    EXPECT_EQ(first.left->relation->name, "Progress");
    EXPECT_EQ(first.left->owner, &first);
    ASSERT_TRUE(first.right && first.right->has_value);
    EXPECT_EQ(kernel::script::to_long(first.right->value), 100);
    ASSERT_TRUE(root->next);
    EXPECT_EQ(root->next->text, "AND");
    EXPECT_EQ(root->next->before, root.get());
    const CSubFilterInfo& second = *root->next->after;
    EXPECT_EQ(second.previous, root->next.get());
    ASSERT_TRUE(second.condition);
    EXPECT_EQ(second.condition->left->relation->name, "Code");
    EXPECT_EQ(second.condition->operator_text, "<");
}

TEST_F(Filters, AggregatesOverNestedCollections) {
    struct Case {
        const char* text;
        int function;
        int has_argument;
        const char* name;
        const char* op;
        double right;
    } const cases[] = {
        {"element.Assignments.COUNT() > 3", CAggregateInfo::fn_count, 1, "Assignment", ">", 3},
        {"element.Assignments.SUM(element.Units) >= 10.5", CAggregateInfo::fn_sum, 1, "Units", ">=", 10.5},
        {"element.Assignments.max(element.Units) <> 2", CAggregateInfo::fn_max, 1, "Units", "<>", 2},
        {"element.Assignments.MEDIAN = 1", 0, 0, "Assignment", "=", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto root = analyze(c.text);
        ASSERT_TRUE(root->condition && root->condition->left && root->condition->left->relation);
        const CRelationInfo& step = *root->condition->left->relation;
        EXPECT_EQ(step.kind, CRelationInfo::kind_collection);
        EXPECT_EQ(step.name, "Assignments");
        ASSERT_TRUE(step.aggregate);
        EXPECT_EQ(step.aggregate->function, c.function);
        EXPECT_EQ(step.aggregate->has_argument, c.has_argument);
        EXPECT_EQ(step.aggregate->name, c.name);
        {
            EXPECT_EQ(root->condition->operator_text, c.op);
            ASSERT_TRUE(root->condition->right && root->condition->right->has_value);
            EXPECT_DOUBLE_EQ(kernel::script::to_double(root->condition->right->value), c.right);
        }
    }
}

TEST_F(Filters, GroupsReturnToTheirParentChain) {
    auto root = analyze("(element.Name = 1 OR element.Code = 2) AND element.Progress = 3");
    EXPECT_FALSE(root->condition);
    ASSERT_TRUE(root->sub_group);
    const CSubFilterInfo& group = *root->sub_group;
    EXPECT_EQ(group.parent, root.get());
    ASSERT_TRUE(group.condition && group.next);
    EXPECT_EQ(group.next->text, "OR");
    EXPECT_EQ(group.next->after->parent, root.get());
    EXPECT_EQ(group.next->after->condition->left->relation->name, "Code");
    ASSERT_TRUE(root->next);
    EXPECT_EQ(root->next->text, "AND");
    EXPECT_EQ(root->next->after->condition->left->relation->name, "Progress");
}

TEST_F(Filters, LiteralsKeepTheirValueAndExpressionsAreEvaluatedOnTheItem) {
    struct Case {
        const char* text;
        kernel::script::Value expected;
    } const cases[] = {
        {"element.Name = \"Clearing\"", kernel::script::Value::from_text("\"Clearing\"")},
        {"element.Progress = -7", kernel::script::Value::from_long(-7)},
        {"element.Progress = 0x1F", kernel::script::Value::from_long(31)},
        {"element.Progress = 0.1", kernel::script::Value::from_number(0.1)},
        {"element.Progress = 123456789.123", kernel::script::Value::from_number(123456789.123)},
        {"element.Name = self.Name", kernel::script::Value::from_text("Ring road")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto root = analyze(c.text);
        ASSERT_TRUE(root->condition && root->condition->right);
        const CNodeInfo& right = *root->condition->right;
        ASSERT_TRUE(right.has_value);
        EXPECT_EQ(right.value.type(), c.expected.type());
        if (c.expected.type() == kernel::script::Vt::text)
            EXPECT_EQ(kernel::script::to_text(right.value), kernel::script::to_text(c.expected));
        else
            EXPECT_EQ(kernel::script::to_double(right.value), kernel::script::to_double(c.expected))
                << "full double precision";
    }
    // A value on the left, and an unterminated string where the right one should be.
    auto root = analyze("5 < element.Progress");
    ASSERT_TRUE(root->condition && root->condition->left && root->condition->right);
    EXPECT_EQ(kernel::script::to_long(root->condition->left->value), 5);
    EXPECT_EQ(root->condition->right->relation->name, "Progress");
    root = analyze("element.Name = \"open");
    ASSERT_TRUE(root->condition);
    EXPECT_FALSE(root->condition->right);
}

TEST_F(Filters, MalformedTextGivesAnIncompleteTreeWithoutFailing) {
    std::string deep(100000, '(');
    std::string chain = "element.Progress = 1";
    for (int i = 0; i < 20000; ++i)
        chain += " AND element.Progress = 1";
    for (const std::string& text :
         {std::string("(((("), std::string("element."), std::string(")"),
          std::string("element.Assignments.SUM("), std::string("element.Nothing.Else = 1"),
          std::string("element.Calendar.Name = 1"), std::string("AND OR ) ( = <"),
          std::string("element.Progress ="), std::string(""), deep, chain}) {
        auto root = analyze(text);
        ASSERT_NE(root, nullptr);
    }
    auto root = analyze("element.Missing = 1");
    ASSERT_TRUE(root->condition && root->condition->left->relation);
    EXPECT_EQ(root->condition->left->relation->kind, 0) << "an unknown property leaves the step incomplete";
    auto none = CFilterAnalyzer().Analyze("element.Progress = 1", project, 999);
    EXPECT_TRUE(none->condition) << "without an element type the path stays unresolved";
}

} // namespace
