#include "document/item_archives.h"

#include "document_test_support.h"

#include "vqkernel/kernel_bytes.h"

namespace {

using kernel::storage::Byte_reader;

class Item_archives : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig", "Pour"});
    }
    std::optional<std::vector<std::uint8_t>> apply(const std::vector<std::uint8_t>& block,
                                                   std::string* error = nullptr) {
        return apply_item_archive_request(m_doc, block.data(), block.size(), error);
    }
    CRureVevDoc* m_doc = nullptr;
};

TEST_F(Item_archives, AllItemsResponseCountsEveryTypeSection) {
    const auto response = apply(make_all_items_request());
    ASSERT_TRUE(response);
    EXPECT_EQ(read_item_archive_response(response->data(), response->size()), item_request_all);
    Byte_reader r(response->data(), response->size(), "test");
    r.i32();
    std::map<std::string, std::uint32_t> items;
    for (std::uint32_t types = r.u32(); types > 0; --types) {
        const std::string name = r.str();
        items[name] = r.u32();
        const std::uint32_t length = r.u32();
        ASSERT_GE(length, 8u);
        std::vector<std::uint8_t> skip(length - 4); // the rest of the section after its length word
        for (auto& b : skip)
            b = r.u8();
    }
    r.expect_end();
    EXPECT_EQ(items["Activity"], 2u);
    EXPECT_EQ(items["tl_Project"], 1u);
}

TEST_F(Item_archives, IdRequestAnsweredWithCountsThatMatchTheirEntries) {
    Item_id_tables tables;
    tables.first[0x4048010600000001ull] = true;
    tables.first[0x4048010600000002ull] = true;
    tables.with_value[7] = 5;
    tables.third[0x4048010800000001ull] = true;
    const auto response = apply(make_items_by_ids_request(tables));
    ASSERT_TRUE(response);
    Byte_reader r(response->data(), response->size(), "test");
    EXPECT_EQ(r.i32(), item_request_by_ids);
    ASSERT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.u32(), 0x40480106u);
    EXPECT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 1u) << "no value";
    r.u32(), r.u32(), r.u32();
    ASSERT_EQ(r.u32(), 1u);
    EXPECT_EQ(r.u32(), 0x40480108u);
    EXPECT_EQ(r.u32(), 1u);
    r.expect_end();
}

TEST_F(Item_archives, DamagedOrUnansweredRequestsGiveNoResponse) {
    auto claims = [](std::uint32_t count) {
        std::vector<std::uint8_t> b = {3, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
        b.resize(b.size() + 8, 0); // one id's worth of bytes
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        bool error;
    };
    const Case cases[] = {
        {"kind 2 has no response", make_value_request(9), false},
        {"unknown kind", {9, 0, 0, 0}, false},
        {"count beyond the block", claims(1000), true},
        {"count that would overflow", claims(0x7FFFFFFFu), true},
        {"tables cut short", claims(1), true}, // tables 2 and 3 are missing
        {"kind 1 with stray bytes", {1, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(apply(c.block, &error)) << c.what;
        EXPECT_EQ(!error.empty(), c.error) << c.what << ": " << error;
    }
    // A count of 0 or below reads no entries: the block's further words are the other tables' counts.
    const auto negative = apply(claims(0xFFFFFFFFu), nullptr);
    ASSERT_TRUE(negative);
    Byte_reader r(negative->data(), negative->size(), "response");
    EXPECT_EQ(r.i32(), item_request_by_ids);
    EXPECT_EQ(r.u32(), 0u) << "table 1 is empty";
    EXPECT_EQ(r.u32(), 0u) << "table 3 is empty";
    r.expect_end();
    EXPECT_FALSE(request_with_value(m_doc, 5)) << "kind 2 has no response";
    const auto all = request_all_items(m_doc);
    ASSERT_TRUE(all);
    EXPECT_EQ(read_item_archive_response(all->data(), all->size()), item_request_all);
    Item_id_tables tables;
    tables.first[0x1234] = true;
    const auto by_ids = request_items_by_ids(m_doc, tables);
    ASSERT_TRUE(by_ids);
    EXPECT_EQ(read_item_archive_response(by_ids->data(), by_ids->size()), item_request_by_ids);

    std::int32_t value = 0;
    const auto v = make_value_request(42);
    EXPECT_EQ(read_item_archive_response(v.data(), v.size(), &value), item_request_value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(read_item_archive_response(v.data(), 2), 0);
}

} // namespace
