// The project's list of archives: one record per repository loaded, in origin order, named by the
// file; an origin already listed is not listed twice.
#include "document_test_support.h"

#include "document/archives_list.h"

#include <filesystem>

namespace {

class Archives_list : public Document_fixture {};

TEST_F(Archives_list, OneRecordPerRepositoryInOriginOrderAndNoneTwice) {
    ASSERT_NE(new_planning_project({"Scavo"}), nullptr);
    const std::vector<std::string>& loaded = m_archive.repositories();
    ASSERT_FALSE(loaded.empty()) << "the planning repository";

    CLoadRepositoryStruct_array list(1, 1);
    vqdoc::Archive_origins listed;
    EXPECT_EQ(vqdoc::prepare_archives_list(list, listed), static_cast<int>(loaded.size()));
    ASSERT_EQ(list.get_count(), static_cast<int>(loaded.size()));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(list[static_cast<int>(i)].name.str(), std::filesystem::path(loaded[i]).filename().string());
        EXPECT_TRUE(list[static_cast<int>(i)].date.IsNull()) << i;
        std::int32_t at = -1;
        ASSERT_TRUE(listed.lookup(static_cast<std::int32_t>(i + 1), at));
        EXPECT_EQ(at, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(vqdoc::prepare_archives_list(list, listed), 0) << "every origin is listed already";
    EXPECT_EQ(list.get_count(), static_cast<int>(loaded.size()));
}

} // namespace
