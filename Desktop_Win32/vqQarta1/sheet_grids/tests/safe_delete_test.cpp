// An object deleted through its base goes whole; a null pointer deletes nothing.
#include "sheet_grids/safe_delete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gone;

struct Base {
    virtual ~Base() { gone.emplace_back("base"); }
};
struct Derived : Base {
    ~Derived() override { gone.emplace_back("derived"); }
};

TEST(SafeDelete, DeletesThroughTheVirtualDestructorAndIgnoresNull) {
    gone.clear();
    safe_delete(static_cast<Base*>(nullptr));
    EXPECT_TRUE(gone.empty());
    Base* object = new Derived;
    safe_delete(object);
    EXPECT_EQ(gone, (std::vector<std::string>{"derived", "base"}));
}

} // namespace
