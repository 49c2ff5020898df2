// The item combo: its expression's collection becomes its rows (below "<none>" when on), a pick
// gives the item, and an expression that gives no collection (a number above all) leaves it as it
// was.
#include "controls/qCombo_box.h"

#include "controls/tests/combo_fixtures.h"
#include "controls/tests/popup_input.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ItemComboTest = Item_combo_fixture;

TEST_F(ItemComboTest, CollectionItemsBecomeRows) {
    ASSERT_TRUE(combo.SetSource("self.Steps"));
    ASSERT_EQ(combo.GetItemCount(), 3);
    EXPECT_EQ(combo.GetItemText(-1), "<none>");
    EXPECT_EQ(combo.GetItemText(0), "Scavi");
    EXPECT_EQ(combo.GetItemText(2), "Finiture");
    // The list's data part keeps the expression without ".asChoice" and the element type.
    EXPECT_EQ(combo.GetItemList()->GetTagString(), "self.Steps");
    EXPECT_EQ(combo.GetItemList()->GetElementType(), holder->get_collection(steps)->get_element_type());
    ASSERT_EQ(combo.GetItemList()->GetColumns().size(), 1U);
    EXPECT_EQ(combo.GetItemList()->GetColumns()[0].title, "name");
    EXPECT_EQ(combo.GetItemValue(1).GetItem(), holder->get_collection(steps)->GetAt(1));
    EXPECT_TRUE(combo.GetItemValue(-1).IsEmpty());
    EXPECT_FALSE(combo.BlocksDropDown());
}

TEST_F(ItemComboTest, NoCollectionLeavesTheListAsItWas) {
    ASSERT_TRUE(combo.SetSource("self.Steps"));
    struct Case {
        const char* name;
        const char* expression;
    } const cases[] = {
        {"a number is no collection", "140737488355328"},
        {"a text is no collection", "\"self.Steps\""},
        {"an item is no collection", "self"},
        {"a failing expression", "self.NoSuchThing"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(combo.SetSource(c.expression)) << c.name;
        EXPECT_EQ(combo.GetItemCount(), 3) << c.name;
        EXPECT_EQ(combo.GetSource(), "self.Steps") << c.name;
    }
}

} // namespace
