#include "script_types/Presentation_columns.h"

#include "vqkernel/grid_type_def.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "vqkernel/ui_storage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PresentationColumns, RootTypeIdsAreNormalisedByTheirKindBits) {
    const struct {
        std::uint32_t id, expected;
        const char* what;
    } cases[] = {
        {0x40400101u, 0x40400101u, "bits 18 to 21 clear: as it is"},
        {0x00000000u, 0x00000000u, "no type"},
        {0x40480101u, 0x40400101u, "kind 2: bits 17 to 21 cleared"},
        {0xC04A0101u, 0x40400101u, "kind 2 with bits 17 and 31: both cleared"},
        {0x40440101u, 0u, "kind 1: refused"},
        {0x407C0101u, 0u, "kind 15: refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script_types::normalised_root_type_id(c.id), c.expected) << c.what;
}

// A grid type registered twice is one definition over one "GridType" item; a model without grid
// types registers nothing.
class Grid_type_registration : public Kernel_fixture {};

TEST_F(Grid_type_registration, ATypeIdGetsOneDefinitionOnce) {
    EXPECT_FALSE(script_types::register_grid_type(77)) << "no grid types in the model yet";
    qType* grid = qEngine_resources::instance().create_type(0x4048000B, "GridType");
    grid->add_property("GridName", variant::vt_string);
    grid->add_property("SpecialRows", variant::vt_long);
    CUIStorage::instance().Reset();
    Grid_definitions_helper& list = Grid_definitions_helper::instance();
    list.clear();
    ASSERT_TRUE(script_types::register_grid_type(78));
    ASSERT_TRUE(script_types::register_grid_type(77));
    ASSERT_TRUE(script_types::register_grid_type(77));
    ASSERT_TRUE(script_types::register_grid_type(90));
    ASSERT_TRUE(script_types::register_grid_type(80));
    EXPECT_EQ(grid->GetQAllItemCollection()->GetElementsNo(), 4) << "one item for each id";
    std::vector<std::int32_t> ids;
    for (const auto& d : list.definitions())
        ids.push_back(d->getID());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{77, 78, 80, 90})) << "the program's list keeps them by id";
    list.clear();
    const auto def = CUIStorage::instance().findGridTypeDef(77, "");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->getID(), 77);
    EXPECT_EQ(CUIStorage::instance().findGridTypeDef(77, "named"), nullptr) << "a name is another definition";
    CUIStorage::instance().Reset();
}

} // namespace
