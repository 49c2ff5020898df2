#include "document/COperationStatistics.h"

#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <cstring>

using CTypeRecentOperations = COperationStatistics::CTypeRecentOperations;

namespace {

// Operations of the model for Activity: 9001 adaptive, 9002 always shown (Flags 0x200), 9003 a
// submenu holding 9004; 9010 belongs to another owner type.
class Operation_statistics : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({});
        add_op(9001, "Activity", 1);
        add_op(9002, "Activity", 1, 0x200);
        add_op(9003, "Activity", 30);
        add_op(9004, "Activity", 1, 0, 9003);
        add_op(9010, "Resource", 1);
        m_stats.SetSettings(1, -1, -1, -1, -1);
    }
    void add_op(long id, const char* owner, long kind, long flags = 0, long upper = 0) {
        qType* type = qEngine_resources::instance().get_qtype("UserOperation");
        qItem* op = qEngine_resources::instance().create_item(m_doc->GetCallingThread(), type);
        op->setQLong("Id", id);
        op->setQString("OwnerType", vq_string(owner));
        op->setQLong("KindKey", kind);
        op->setQLong("Flags", flags);
        op->setQLong("UpperOperationId", upper);
    }
    // The document's statistics, keeping 20 records, with one use of operation 9001.
    COperationStatistics& document_statistics_with_one_use() {
        COperationStatistics& stats = m_doc->GetOperationStatistics();
        stats.SetSettings(1, -1, 20, -1, -1);
        stats.RecordOperation(9001, true, false);
        return stats;
    }
    SOperationStat stat(long id) {
        SOperationStat s;
        m_stats.GetOperationStat(id, s);
        return s;
    }
    void run(long id, int times, bool executed = true) {
        for (int i = 0; i < times; ++i)
            m_stats.RecordOperation(id, executed, false);
    }

    CRureVevDoc* m_doc = nullptr;
    COperationStatistics m_stats;
};

TEST_F(Operation_statistics, NewRecordsAndTheOverflowTest) {
    EXPECT_EQ(stat(9001), (SOperationStat{4, 0, 0}));
    EXPECT_EQ(stat(9002), (SOperationStat{1, 0, 0})) << "Flags 0x200: always shown";
    SOperationStat s;
    EXPECT_FALSE(m_stats.GetOperationStat(4242, s)) << "an id the model does not know";
    EXPECT_EQ(s, (SOperationStat{4, 0, 0}));

    EXPECT_TRUE(m_stats.IsOperationEnabled(9001)) << "adaptive, not yet promoted";
    EXPECT_FALSE(m_stats.IsOperationEnabled(9002));
    EXPECT_TRUE(m_stats.IsOperationEnabled(4242)) << "unknown: treated as mode 2";
    m_stats.SetSettings(0, -1, -1, -1, -1);
    EXPECT_FALSE(m_stats.IsOperationEnabled(9001)) << "disabled: nothing goes to the overflow part";
}

TEST(Operation_statistics_more_section, OnlyOperationsNeitherShownByTheUserNorAutomaticallyGoThere) {
    COperationStatistics stats;
    EXPECT_FALSE(stats.IsOperationInMoreSection(1)) << "empty statistics hold nothing back";
    const struct {
        std::int32_t state;
        bool held_back;
    } cases[] = {{SOperationStat::mode_always_shown, false},
                 {SOperationStat::mode_always_hidden, true},
                 {SOperationStat::mode_adaptive, true},
                 {SOperationStat::mode_adaptive | SOperationStat::promoted, false},
                 {SOperationStat::mode_always_shown | SOperationStat::expired, false}};
    for (const auto& c : cases) {
        stats.PutOperationStat(7, SOperationStat{c.state, 0, 0});
        EXPECT_EQ(stats.IsOperationInMoreSection(7), c.held_back) << c.state;
    }
    EXPECT_TRUE(stats.IsOperationInMoreSection(8)) << "no record counts as 2";
}

TEST_F(Operation_statistics, PromotionExpiryAndPromotionAgain) {
    run(9001, 2);
    EXPECT_EQ(stat(9001), (SOperationStat{4, 0, 2}));
    run(9001, 1);
    EXPECT_EQ(stat(9001), (SOperationStat{4 | 0x10, 50, 0})) << "promoted at the threshold";
    EXPECT_FALSE(m_stats.IsOperationEnabled(9001));
    run(9001, 1);
    EXPECT_EQ(stat(9001).life, 51);
    run(9001, 51, false);
    EXPECT_EQ(stat(9001), (SOperationStat{4 | 0x20, 0, 0})) << "expired";
    EXPECT_TRUE(m_stats.IsOperationEnabled(9001));
    run(9001, 1, false);
    EXPECT_EQ(stat(9001).uses, 0) << "never below 0";
    run(9001, 3);
    EXPECT_EQ(stat(9001), (SOperationStat{4 | 0x10, 50, 0})) << "promoted again, expiry cleared";
}

TEST_F(Operation_statistics, AlwaysShownStaysShownAndAClearedModeBecomesAdaptive) {
    run(9002, 10, false);
    EXPECT_FALSE(m_stats.IsOperationEnabled(9002));
    m_stats.PutOperationStat(9001, {0, 0, 1});
    run(9001, 1, false);
    EXPECT_EQ(stat(9001), (SOperationStat{4, 0, 0}));
}

TEST_F(Operation_statistics, SubmenuCountsOncePerRecordingAndSiblingsArePassedOver) {
    const std::uint32_t activity = qEngine_resources::instance().get_qtype("Activity")->get_type_code();
    m_stats.SetLastOfferedOperations({{9001, activity, 0},
                                      {9004, activity, 0},
                                      {9002, activity, 1}, // not admitted: not passed over
                                      {9010, 0, 0}});
    run(9001, 2);
    m_stats.OnOperationExecuted(9004);
    EXPECT_EQ(stat(9004).uses, 1);
    EXPECT_EQ(stat(9003).uses, 1) << "the submenu counts once";
    EXPECT_EQ(stat(9001).uses, 1) << "the offered sibling was passed over";
    EXPECT_EQ(stat(9002), (SOperationStat{1, 0, 0}));
    m_stats.RecordOperation(9004, false, false);
    EXPECT_EQ(stat(9003).uses, 2) << "a passed-over entry still counts for its submenu";

    m_stats.SetOperationExecuteMode(0);
    m_stats.OnOperationExecuted(9004);
    EXPECT_EQ(stat(9004).uses, 0) << "mode 0 records nothing";
}

TEST_F(Operation_statistics, RecentListsHoldFiveLatestFirst) {
    CTypeRecentOperations recent(1);
    for (long id : {1, 2, 3, 4, 5, 6, 3})
        recent.AddOperation(id);
    EXPECT_EQ(recent.GetIds(), (std::vector<long>{3, 6, 5, 4, 2}));
    run(9001, 1);
    const std::uint32_t activity = qEngine_resources::instance().get_qtype("Activity")->get_type_code();
    EXPECT_TRUE(m_stats.IsRecentOperation(activity, 9001));
}

TEST_F(Operation_statistics, BlobRoundTrip) {
    m_stats.SetSettings(1, 0, 40, 7, 2);
    run(9001, 2);
    run(9002, 1);
    const std::vector<std::uint8_t> blob = m_stats.Save();
    ASSERT_EQ(blob.size(), (7u + 4u * m_stats.GetRecordCount()) * 4u);
    // Words in order: version, enabled, option flag, life, threshold, option number, count.
    const std::int32_t head[] = {1, 1, 0, 40, 2, 7};
    EXPECT_EQ(std::memcmp(blob.data(), head, sizeof head), 0);

    COperationStatistics loaded;
    ASSERT_TRUE(loaded.Load(blob.data(), blob.size()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.GetSetting(i), m_stats.GetSetting(i)) << "setting " << i;
    SOperationStat s;
    ASSERT_TRUE(loaded.GetOperationStat(9001, s));
    EXPECT_EQ(s, stat(9001));
    EXPECT_EQ(loaded.Save(), blob);
}

// The version word is written as 1 and read past unlooked-at: a blob with another one loads whole.
TEST_F(Operation_statistics, TheVersionWordIsReadPastUnlookedAt) {
    m_stats.SetSettings(1, 0, 40, 7, 2);
    run(9001, 2);
    const std::vector<std::uint8_t> blob = m_stats.Save();
    std::vector<std::uint8_t> other_version = blob;
    const std::int32_t seven = 7;
    std::memcpy(other_version.data(), &seven, 4);
    COperationStatistics held;
    held.PutOperationStat(42, SOperationStat{2, 1, 5});
    std::string error;
    ASSERT_TRUE(held.Load(other_version.data(), other_version.size(), &error)) << error;
    EXPECT_EQ(held.Save(), blob) << "the settings and records read, the old record gone";
}

TEST_F(Operation_statistics, DocumentKeepsThemInAMemoryProperty) {
    COperationStatistics& stats = document_statistics_with_one_use();
    const std::vector<std::uint8_t> saved = stats.Save();
    qItem* holder = qEngine_resources::instance().create_item(
        m_doc->GetCallingThread(), qEngine_resources::instance().get_qtype("Bitmap"));
    ASSERT_TRUE(m_doc->SaveOperationStatistics(holder, "Image"));
    stats.Clear();
    stats.SetSettings(0, -1, 1, -1, -1);
    ASSERT_TRUE(m_doc->LoadOperationStatistics(holder, "Image"));
    EXPECT_EQ(stats.Save(), saved);

    // A damaged value leaves the statistics as they are.
    variant damaged(vq_memory(saved.data(), saved.size() - 4));
    ASSERT_TRUE(holder->SetProperty(m_doc->GetCallingThread(), "Image", damaged));
    stats.RecordOperation(9002, true, false);
    const std::vector<std::uint8_t> now = stats.Save();
    std::string error;
    EXPECT_FALSE(m_doc->LoadOperationStatistics(holder, "Image", &error));
    EXPECT_NE(error.find("COperationStatistics::Load"), std::string::npos) << error;
    EXPECT_EQ(stats.Save(), now);
}

// Scripts keep the statistics in an item's memory property through the system object; a property that
// holds anything else is left alone, and a damaged block is a script error that changes nothing.
TEST_F(Operation_statistics, ScriptsSaveAndLoadThemThroughTheSystemObject) {
    CRureVevDoc::InstallStatisticsScriptOperations();
    COperationStatistics& stats = document_statistics_with_one_use();
    const std::vector<std::uint8_t> saved = stats.Save();
    qItem* holder = qEngine_resources::instance().create_item(
        m_doc->GetCallingThread(), qEngine_resources::instance().get_qtype("Bitmap"));
    ASSERT_TRUE(holder->SetProperty(m_doc->GetCallingThread(), "Image", variant(vq_memory())));
    ASSERT_TRUE(holder->SetProperty(m_doc->GetCallingThread(), "Name", variant("keep")));
    Qvm_interpreter* vm = m_doc->GetBasicInterpreter();
    vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(holder)));
    kernel::script::Value result;
    ASSERT_TRUE(vm->Evaluate(result, "system.SaveOperationStatistics(self, \"Image\")", VM_EXECUTE));
    ASSERT_TRUE(vm->Evaluate(result, "system.SaveOperationStatistics(self, \"Name\")", VM_EXECUTE));
    EXPECT_EQ(holder->getQString("Name").str(), "keep") << "only a memory property takes the statistics";
    stats.Clear();
    ASSERT_TRUE(vm->Evaluate(result, "system.LoadOperationStatistics(self, \"Image\")", VM_EXECUTE));
    EXPECT_EQ(stats.Save(), saved);

    ASSERT_TRUE(holder->SetProperty(m_doc->GetCallingThread(), "Image",
                                    variant(vq_memory(saved.data(), saved.size() - 4))));
    stats.RecordOperation(9002, true, false);
    const std::vector<std::uint8_t> now = stats.Save();
    EXPECT_FALSE(vm->Evaluate(result, "system.LoadOperationStatistics(self, \"Image\")", VM_EXECUTE));
    EXPECT_EQ(stats.Save(), now);
    vm->SetSelfRef(kernel::script::Value());
}

TEST_F(Operation_statistics, DamagedBlobsAreRefusedWhole) {
    m_stats.SetSettings(1, 1, 50, 5, 3);
    run(9001, 2);
    const std::vector<std::uint8_t> good = m_stats.Save();
    COperationStatistics other;
    other.SetSettings(1, -1, 33, -1, -1);
    other.PutOperationStat(1, {2, 0, 0});
    const std::vector<std::uint8_t> before = other.Save();

    auto with_word = [&](std::size_t word, std::int32_t value) {
        std::vector<std::uint8_t> b = good;
        std::memcpy(b.data() + word * 4, &value, 4);
        return b;
    };
    auto cut = [&](std::size_t bytes) { return std::vector<std::uint8_t>(good.begin(), good.end() - bytes); };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> blob;
    };
    const Case cases[] = {
        {"count larger than the records", with_word(6, 1000)},
        {"count that overflows", with_word(6, 0x7FFFFFFF)},
        {"negative count", with_word(6, -1)},
        {"last record cut short", cut(3)},
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
        {"bytes after the records",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(other.Load(c.blob.data(), c.blob.size(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(other.Save(), before) << c.what << ": nothing applied";
    }
    EXPECT_TRUE(other.Load(nullptr, 0)) << "an empty value loads nothing";
    EXPECT_EQ(other.Save(), before);
}

} // namespace
