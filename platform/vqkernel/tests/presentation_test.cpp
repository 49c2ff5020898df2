// Component arrays, header components, preset walks and the repository iteration of the presentation
// library.
#include "vqkernel/presentation/Color_intervals.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/word_pairs.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"

#include "vqkernel/kernel_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Elements of a test array: column templates keyed by a number.
struct Element {
    std::uint16_t type;
    std::int32_t key;
    std::uint16_t flags;
    const char* name;
};

constexpr std::uint16_t A = Presentation_component::flag_active;
constexpr std::uint16_t D = Presentation_component::flag_default;
constexpr std::uint16_t O = Presentation_component::flag_owned;

struct Test_array {
    explicit Test_array(std::initializer_list<Element> elements) {
        for (const auto& e : elements) {
            auto* c = new Column_templates_definition(e.key);
            c->type_id = e.type;
            c->flags = e.flags;
            c->preset_name = e.name;
            storage.append(c);
        }
    }
    ~Test_array() {
        for (int i = 0; i < storage.get_count(); ++i)
            delete storage.get_at(i);
    }
    Component_array<Column_templates_definition> array() {
        return Component_array<Column_templates_definition>(storage);
    }
    Column_templates_definition* at(int i) { return array().get_at(i); }
    Component_content_array storage;
};

TEST(Source_descriptor, EqualityIgnoresSizeOwnerAndTrailingBytes) {
    struct Case {
        const char* name;
        void (*change)(Source_descriptor&);
        bool equal;
    };
    const Case cases[] = {
        {"size word", [](Source_descriptor& d) { d.size = 40; }, true},
        {"owner flag", [](Source_descriptor& d) { d.owner_flag = 1; }, true},
        {"reserved byte", [](Source_descriptor& d) { d.reserved_byte = 7; }, true},
        {"trailing bytes", [](Source_descriptor& d) { d.reserved_tail[1] = 7; }, true},
        {"version", [](Source_descriptor& d) { d.version = 2; }, false},
        {"flags", [](Source_descriptor& d) { d.flags = Source_descriptor::flag_recursive_tree; }, false},
        {"type id", [](Source_descriptor& d) { d.type_id = 2; }, false},
        {"attribute index", [](Source_descriptor& d) { d.attribute_index = 1; }, false},
        {"reserved word", [](Source_descriptor& d) { d.reserved_word = 1; }, false},
    };
    for (const auto& c : cases) {
        Source_descriptor a, b;
        a.type_id = b.type_id = 1;
        c.change(b);
        EXPECT_EQ(a == b, c.equal) << c.name;
    }
    const Source_descriptor fresh;
    EXPECT_EQ(fresh.size, 16);
    EXPECT_EQ(fresh.version, 1);
}

TEST(Component_array, SearchesFromTheEnd) {
    enum Op { active, deflt, preset, next_preset };
    struct Case {
        const char* name;
        std::initializer_list<Element> elements;
        Op op;
        std::uint16_t type;
        std::int32_t key;
        const char* preset_name;
        int after;
        int expected;
    };
    const Case cases[] = {
        {"empty array: active", {}, active, 2, 0, "", 0, -1},
        {"empty array: default", {}, deflt, 2, 0, "", 0, -1},
        {"empty array: preset", {}, preset, 2, 0, "x", 0, -1},
        {"empty array: next preset", {}, next_preset, 2, 0, "", -1, -1},
        {"two actives of one key: the higher index",
         {{2, 5, A | O, ""}, {2, 5, A | O, ""}},
         active,
         2,
         5,
         "",
         0,
         1},
        {"active of another key is passed over", {{2, 5, A, ""}, {2, 6, A, ""}}, active, 2, 5, "", 0, 0},
        {"bit 15 makes another type", {{2 | 0x8000, 5, A, ""}}, active, 2, 5, "", 0, -1},
        {"bit 15 found under its own type", {{2 | 0x8000, 5, A, ""}}, active, 2 | 0x8000, 5, "", 0, 0},
        {"default ignores the active bit", {{2, 5, A | D, "d"}, {2, 5, 0, "p"}}, deflt, 2, 5, "", 0, 0},
        {"preset needs the active bit clear",
         {{2, 5, A, "x"}, {2, 5, 0, "x"}, {2, 5, A, "x"}},
         preset,
         2,
         5,
         "x",
         0,
         1},
        {"preset name compared whole", {{2, 5, 0, "xy"}}, preset, 2, 5, "x", 0, -1},
        {"next preset from -1", {{2, 5, 0, "a"}, {2, 5, 0, "b"}}, next_preset, 2, 5, "", -1, 0},
        {"next preset reaches the last element",
         {{2, 5, 0, "a"}, {2, 5, 0, "b"}},
         next_preset,
         2,
         5,
         "",
         0,
         1},
        {"next preset after the last", {{2, 5, 0, "a"}, {2, 5, 0, "b"}}, next_preset, 2, 5, "", 1, -1},
        {"one-element array lists its preset", {{2, 5, 0, "a"}}, next_preset, 2, 5, "", -1, 0},
        {"next preset skips actives and other keys",
         {{2, 5, A, ""}, {2, 6, 0, ""}, {2, 5, D, "d"}},
         next_preset,
         2,
         5,
         "",
         -1,
         2},
    };
    for (const auto& c : cases) {
        Test_array t(c.elements);
        Column_templates_definition* out = reinterpret_cast<Column_templates_definition*>(1);
        int got = -2;
        switch (c.op) {
        case active:
            got = t.array().find_active(c.type, c.key, &out);
            break;
        case deflt:
            got = t.array().find_default(c.type, c.key, &out);
            break;
        case preset:
            got = t.array().find_preset(c.type, c.key, vq_string(c.preset_name), &out);
            break;
        case next_preset:
            got = t.array().find_next_preset(c.after, c.type, c.key);
            out = got >= 0 ? t.at(got) : nullptr;
            break;
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(out, c.expected >= 0 ? t.at(c.expected) : nullptr) << c.name << ": out parameter";
    }
}

TEST(Component_array, PutReplacesInPlaceOrAppends) {
    Test_array t({{2, 5, A | O, ""}, {2, 6, A | O, ""}});
    Column_templates_definition* first = t.at(0);

    // The component already active: nothing changes, flags included.
    Column_templates_definition* old = nullptr;
    const std::uint16_t flags = first->flags;
    EXPECT_FALSE(t.array().put(first, &old));
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(first->flags, flags);

    auto* fresh = new Column_templates_definition(5);
    fresh->type_id = 2;
    EXPECT_TRUE(t.array().put(fresh, &old));
    EXPECT_EQ(old, first);
    EXPECT_EQ(t.at(0), fresh) << "the same index";
    EXPECT_EQ(fresh->flags, A | O);
    EXPECT_EQ(first->flags, A) << "the old one keeps its active bit and loses the owned bit";
    delete first;

    auto* other = new Column_templates_definition(7);
    other->type_id = 2;
    EXPECT_FALSE(t.array().put(other, &old));
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(t.array().get_count(), 3);
    EXPECT_EQ(t.at(2), other);
}

TEST(Component_array, EmptyArrayClonesNothingAndNamesBadIndexes) {
    Test_array t({});
    EXPECT_EQ(t.array().clone_default(2, 0), nullptr);
    EXPECT_EQ(t.array().clone_preset(2, 0, "x"), nullptr);
    EXPECT_STREQ(t.array().get_preset_name_at(0).c_str(), "BAAD INDEX");
    Test_array one({{2, 5, 0, "p"}});
    EXPECT_STREQ(one.array().get_preset_name_at(0).c_str(), "p");
    EXPECT_STREQ(one.array().get_preset_name_at(1).c_str(), "BAAD INDEX");
}

TEST(Component_array, SaveAsDefaultReplacesTheOldDefaultOfTheSameName) {
    Test_array t({{2, 5, D | O, "std"}, {2, 5, A | O, ""}});
    Column_templates_definition* active = t.at(1);
    EXPECT_TRUE(t.array().save_as_default(*active, "std"))
        << "the old default was a saved preset of that name";
    ASSERT_EQ(t.array().get_count(), 2);
    EXPECT_EQ(t.at(0), active);
    Column_templates_definition* saved = t.at(1);
    EXPECT_EQ(saved->flags, D | O);
    EXPECT_STREQ(saved->preset_name.c_str(), "std");
    EXPECT_EQ(t.array().find_default(2, 5), 1);

    // Another name: the old default keeps its place but loses its default bit.
    EXPECT_FALSE(t.array().save_as_default(*active, "other"));
    EXPECT_EQ(saved->flags, O);
    EXPECT_EQ(t.array().find_default(2, 5), 2);
}

TEST(Component_array, SavingAPresetAsDefaultUnderItsOwnNameKeepsItsContent) {
    Test_array t({{2, 5, O, "mine"}});
    t.at(0)->columns().insert_at(Column_definition(4, "Code", 80, 1), -1);
    EXPECT_TRUE(t.array().save_as_default(*t.at(0), "mine"));
    ASSERT_EQ(t.array().get_count(), 1);
    ASSERT_EQ(t.at(0)->columns().get_count(), 1);
    EXPECT_STREQ(t.at(0)->columns()[0].get_caption().c_str(), "Code");
    EXPECT_STREQ(t.at(0)->preset_name.c_str(), "mine");
}

TEST(Component_array, FlatCopyOfCollectorInstructionsDropsThePresetName) {
    Component_content_array storage;
    auto* instructions = new Auto_collector_instructions(3);
    Source_descriptor d;
    d.type_id = 0x40400220;
    instructions->set_source_descriptor(d);
    instructions->group_levels().push_back({"self.Location", Collector_sort_direction::ascending, ""});
    instructions->flags = D | O;
    instructions->preset_name = "AUTO 1078985248 0";
    storage.append(instructions);
    Component_array<Auto_collector_instructions> array(storage);

    // Descriptors that differ only in their owner flag name the same source.
    Source_descriptor owned = d;
    owned.owner_flag = 1;
    auto copy = array.clone_default(3, owned);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->preset_name.IsEmpty());
    EXPECT_EQ(copy->flags, A);
    EXPECT_TRUE(copy->same_instructions(*instructions));
    EXPECT_EQ(copy->get_size(), instructions->get_size() - instructions->preset_name.GetLength());

    Source_descriptor other = d;
    other.attribute_index = 1;
    EXPECT_EQ(array.clone_default(3, other), nullptr);
    delete instructions;
}

// Kept out of line: inlined into the test, the compiler warns about the shared empty header it cannot
// rule out.
[[gnu::noinline]] void grow_to(dynamic_array<Expression_definition>& a, int n) {
    a.set_size(n);
}

TEST(Column_model, NewExpressionsAreZeroWithTheFifthWordMinusOne) {
    dynamic_array<Expression_definition> expressions(3);
    grow_to(expressions, 3);
    for (const auto& e : expressions) {
        std::uint32_t words[12];
        std::memcpy(words, &e, sizeof words);
        for (int w = 0; w < 12; ++w)
            EXPECT_EQ(words[w], w == 4 ? 0xFFFFFFFFu : 0u) << "word " << w;
    }
}

template <class Pairs> [[gnu::noinline]] void resize_pairs(Pairs& a, int n) {
    a.set_size(n);
}

// Pairs made again in the spare room of a block that once held other pairs are two zero words.
TEST(Column_model, PairsTheArrayMakesAreTwoZeroWordsAlsoInReusedRoom) {
    auto check = [](auto pairs) {
        resize_pairs(pairs, 4);
        for (auto& p : pairs)
            p.first = p.second = 7;
        resize_pairs(pairs, 1);
        resize_pairs(pairs, 4);
        EXPECT_EQ(pairs[0].first, 7) << "kept";
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(pairs[i].first, 0) << i;
            EXPECT_EQ(pairs[i].second, 0) << i;
        }
    };
    check(Word_pair_a_array(3));
    check(Word_pair_b_array(3));
}

TEST(Column_model, ColumnsCopyTheirExpressionsAndKeepOnePerSetAndId) {
    Column_definition c(1, "Start", 1800, 10);
    c.add_expression_set("self.Start", 0, 1);
    c.add_expression_set("self.Start = UserInput", 0, 2);
    c.add_expression_set("self.Begin", 0, 1, 10); // replaces
    c.add_expression_set("self.Start", 2, 1, 4);
    EXPECT_EQ(c.get_expressions_no(), 3);
    EXPECT_STREQ(c.get_expression_def(0, 1).c_str(), "self.Begin");
    EXPECT_STREQ(c.get_expression_def(1, 1).c_str(), "") << "no such set";
    EXPECT_EQ(c.get_max_expression_index(), 2);
    c.check_cell_types();
    EXPECT_NE(c.get_flags() & Column_definition::flag_mixed_cell_types, 0u)
        << "set 2 shows another cell type";

    Column_preset_definition preset;
    preset.add_column(c);
    preset.add_column(Column_definition(2, "End", 1800, 10));
    preset.add_column(Column_definition(3, "Name", 3000, 1));
    auto copy = clone_as(preset);
    copy->get_column(0)->add_expression_set("changed", 0, 1);
    EXPECT_STREQ(preset.get_column(0)->get_expression_def(0, 1).c_str(), "self.Begin") << "a deep copy";

    EXPECT_TRUE(preset.reorder_columns(2, 0));
    EXPECT_EQ(preset.get_column(0)->get_column_id(), 3);
    EXPECT_EQ(preset.get_column(1)->get_column_id(), 1);
    EXPECT_FALSE(preset.reorder_columns(0, 3));
    // The whole preset in the sheet's order: left margins, the others, right margins, each in its order.
    {
        Column_preset_definition zones;
        const std::uint32_t L = Column_definition::flag_left_margin, R = Column_definition::flag_right_margin;
        for (const auto& [id, flags] : {std::pair{1, R}, std::pair{2, 0u}, std::pair{3, L}, std::pair{4, R},
                                        std::pair{5, 0u}, std::pair{6, L}}) {
            Column_definition col(id, "C", 1000, 1);
            col.set_flags(flags);
            zones.add_column(col);
        }
        EXPECT_TRUE(zones.reorder_columns(0));
        std::vector<int> ids;
        for (const Column_definition& col : zones.columns())
            ids.push_back(col.get_column_id());
        EXPECT_EQ(ids, (std::vector<int>{3, 6, 2, 5, 1, 4}));
        EXPECT_EQ(zones.get_frozen_columns(), 2);
        EXPECT_EQ(zones.get_right_margin_first(), 4);
        EXPECT_EQ(zones.get_right_margin_last(), 5);
        EXPECT_FALSE(zones.reorder_columns(0)) << "in order already";
        Column_preset_definition plain;
        plain.add_column(Column_definition(1, "A", 1000, 1));
        plain.set_frozen_columns(1);
        EXPECT_FALSE(plain.reorder_columns(0));
        EXPECT_EQ(plain.get_frozen_columns(), 1) << "a count set by hand stays without margin columns";
    }
    preset.set_column_order_direction(1, -1);
    EXPECT_EQ(preset.get_column(1)->get_order_direction(), -1);
    preset.set_column_order_direction(2, 1);
    EXPECT_EQ(preset.get_column(1)->get_order_direction(), 0) << "one sorted column at a time";
    preset.get_column(0)->set_visibility(false);
    EXPECT_EQ(preset.get_visible_columns_count(), 2);
    EXPECT_EQ(preset.get_next_visible_column_starting_from(0), 1);
    EXPECT_EQ(preset.get_column(3), nullptr);
}

// The sums of a group row go with their columns when the columns move: the collector's accumulator
// and the one the data set's rows show now, matched by column id; a column that went away shows no
// sum, columns that share an id keep theirs.
TEST(Column_model, AccumulatorsFollowTheirColumnsAfterAReorder) {
    Column_preset_definition preset;
    for (const int id : {1, 2, 3, 7, 7})
        preset.add_column(Column_definition(id, "C", 1000, 1));
    const auto definition_over = [](const std::vector<std::pair<int, int>>& column_ids) {
        auto d = std::make_shared<Data_accumulator_definition>();
        for (const auto& [column, id] : column_ids) {
            Data_accumulator_definition::Accumulator a;
            a.column = column | 0x10000; // a flag above the column stays
            a.column_id = id;
            d->add_accumulator(a);
        }
        return d;
    };
    // Column 0 (id 1) sums, column 2 (id 3) sums, id 9 names a column that is gone, id 7 two columns.
    const std::vector<std::pair<int, int>> before{{0, 1}, {2, 3}, {1, 9}, {3, 7}};
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->attach_to_set(set.get());
    const std::shared_ptr<Data_accumulator_definition> held = definition_over(before);
    collector->set_accumulator(std::make_shared<iData_accumulator>(held));
    set->get_active_index()->accumulated = std::make_shared<iData_accumulator>(definition_over(before));

    EXPECT_FALSE(preset.update_accumulator_display_infos_after_columns_changed(nullptr));
    ASSERT_TRUE(preset.reorder_columns(2, 0)); // ids 3, 1, 2, 7, 7
    EXPECT_TRUE(preset.update_accumulator_display_infos_after_columns_changed(collector.get()));
    for (const iData_accumulator* acc :
         {collector->get_accumulator(), set->get_active_index()->accumulated.get()}) {
        const Data_accumulator_definition* d = acc->get_definition();
        ASSERT_EQ(d->get_accumulators_count(), 4);
        EXPECT_EQ(d->get_accumulator(0).column, 1 | 0x10000) << "id 1 moved to column 1";
        EXPECT_EQ(d->get_accumulator(1).column, 0 | 0x10000) << "id 3 moved to column 0";
        EXPECT_EQ(d->get_accumulator(2).column, 0xFFFF | 0x10000) << "no column has id 9";
        EXPECT_EQ(d->get_accumulator(3).column, 3 | 0x10000) << "id 7 names two columns";
    }
    EXPECT_EQ(held->get_accumulator(0).column, 0 | 0x10000) << "a collection holding the old one keeps it";
    EXPECT_FALSE(preset.update_accumulator_display_infos_after_columns_changed(collector.get()))
        << "in step already";
}

// ---------------------------------------------------------------------------------------------------

class Library_fixture : public ::testing::Test {
protected:
    void SetUp() override { presentation_library.unload_all(); }
    void TearDown() override { presentation_library.unload_all(); }

    static Column_templates_definition* templates(std::int32_t key, std::uint16_t flags,
                                                  const char* name = "", std::int32_t marker = 0) {
        auto* c = new Column_templates_definition(key);
        c->flags = flags;
        c->preset_name = name;
        if (marker)
            c->columns().insert_at(Column_definition(marker, "", 10, 1), -1);
        return c;
    }
    static std::int32_t marker_of(const Column_templates_definition* c) {
        return c && c->columns().get_count() ? c->columns()[0].get_column_id() : 0;
    }
    static void add_base(Presentation_header* h, Presentation_component* c) {
        h->adopt_base_component(std::unique_ptr<Presentation_component>(c));
    }
};

TEST_F(Library_fixture, HeadersOfOneSignatureAreWalkedTowardLowerRanks) {
    const Presentation_signature_string sig("Activities");
    // Loaded out of order: the index orders them by rank, the project last.
    for (int origin : {2, 0, 1, 3})
        ASSERT_NE(presentation_library.create_presentation(sig, origin), nullptr);
    presentation_library.create_presentation(Presentation_signature_string("Resources"), 1);
    presentation_library.create_presentation(Presentation_signature_id(7), 2);
    EXPECT_EQ(presentation_library.check_order(), "");
    EXPECT_EQ(presentation_library.create_presentation(sig, 2),
              presentation_library.find_presentation(sig, 2))
        << "one header per signature and repository";

    Presentation_header* top = presentation_library.get_presentation(sig);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get_origin(), 0) << "the project ranks highest";

    Repository_presentations_iterator it;
    ASSERT_TRUE(presentation_library.init_iterator_for_base_repositories_iteration(it, top));
    ASSERT_TRUE(it.is_valid());
    std::vector<int> walked;
    for (Presentation_header* h = it.get_current(); h; h = it.next())
        walked.push_back(h->get_origin());
    EXPECT_EQ(walked, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(it.m_nState, Repository_presentations_iterator::state_ended);
    EXPECT_EQ(it.next(), nullptr) << "ended stays ended";
    EXPECT_EQ(it.get_current(), nullptr);
    it.rewind();
    EXPECT_EQ(it.get_current()->get_origin(), 3);

    // The lowest rank has no base repositories.
    Repository_presentations_iterator none;
    ASSERT_TRUE(presentation_library.init_iterator_for_base_repositories_iteration(
        none, presentation_library.find_presentation(sig, 1)));
    EXPECT_FALSE(none.is_valid());

    presentation_library.unload(3);
    EXPECT_EQ(presentation_library.find_presentation(sig, 3), nullptr);
    EXPECT_EQ(presentation_library.check_order(), "");
    EXPECT_EQ(presentation_library.get_presentation(Presentation_signature_id(8)), nullptr);
    EXPECT_EQ(presentation_library.get_presentation(Presentation_signature_id(7))->get_origin(), 2);
}

TEST_F(Library_fixture, NamesThatCollateEqualAreOneSignature) {
    // A collation that ignores case, as a start-up may install.
    const string_collate_function saved = string_collate_fun;
    string_collate_fun = [](const char* a, const char* b) { return strcasecmp(a, b); };
    presentation_library.create_presentation(Presentation_signature_string("ACTIVITIES"), 1);
    presentation_library.create_presentation(Presentation_signature_string("Activities"), 2);
    Presentation_header* top =
        presentation_library.get_presentation(Presentation_signature_string("activities"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get_origin(), 2);
    Repository_presentations_iterator it;
    presentation_library.init_iterator_for_base_repositories_iteration(it, top);
    ASSERT_NE(it.get_current(), nullptr);
    EXPECT_STREQ(it.get_current()->get_signature().get_name().c_str(), "ACTIVITIES");
    EXPECT_EQ(presentation_library.get_presentation(Presentation_signature_string("Activitie")), nullptr);
    presentation_library.unload_all();
    string_collate_fun = saved;
}

TEST_F(Library_fixture, AWalkCrossesLeavesOfTheIndex) {
    const Presentation_signature_id sig(42);
    constexpr int repositories = 1300; // several leaves of 512 entries
    for (int origin = 1; origin <= repositories; ++origin) {
        presentation_library.create_presentation(Presentation_signature_id(origin % 2 ? 41 : 43), origin);
        presentation_library.create_presentation(sig, origin);
    }
    ASSERT_EQ(presentation_library.check_order(), "");
    Repository_presentations_iterator it;
    presentation_library.init_iterator_for_base_repositories_iteration(
        it, presentation_library.get_presentation(sig));
    int expected = repositories - 1, count = 0;
    for (Presentation_header* h = it.get_current(); h; h = it.next(), --expected, ++count)
        ASSERT_EQ(h->get_origin(), expected);
    EXPECT_EQ(count, repositories - 1);
}

TEST_F(Library_fixture, APositionedWalkSurvivesHeadersCreatedAndUnloadedMeanwhile) {
    const Presentation_signature_id sig(42);
    for (int origin = 1; origin <= 10; ++origin)
        presentation_library.create_presentation(sig, origin);
    Repository_presentations_iterator it;
    ASSERT_TRUE(presentation_library.init_iterator_for_base_repositories_iteration(
        it, presentation_library.get_presentation(sig)));
    ASSERT_EQ(it.get_current()->get_origin(), 9);
    // Headers that sort before the walked ones fill the leaf and split it several times over.
    for (int origin = 11; origin <= 1500; ++origin)
        presentation_library.create_presentation(Presentation_signature_id(origin % 3 ? 40 : 41), origin);
    presentation_library.unload(1500);
    ASSERT_EQ(presentation_library.check_order(), "");
    std::vector<int> walked;
    for (Presentation_header* h = it.get_current(); h; h = it.next())
        walked.push_back(h->get_origin());
    EXPECT_EQ(walked, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    it.rewind();
    EXPECT_EQ(it.get_current()->get_origin(), 9);
    it.release();
    EXPECT_FALSE(it.is_valid());
    EXPECT_EQ(it.m_id_cursor.m_pIndex, nullptr);
    EXPECT_EQ(it.m_id_cursor.m_start.leaf(), nullptr);
}

TEST_F(Library_fixture, ReleasingAnIteratorWhileHoldingThreeOtherIndexesLeavesTheIndexFree) {
    presentation_library.create_presentation(Presentation_signature_id(1), 1);
    presentation_library.create_presentation(Presentation_signature_id(1), 2);
    auto run = [] {
        tIndex_lock_record others[3];
        qThread_lock_state me;
        std::vector<std::unique_ptr<tIndex_guard_base>> holds;
        for (auto& o : others)
            holds.push_back(std::make_unique<tIndex_guard_base>(&me, &o, 1));
        {
            Repository_presentations_iterator it;
            presentation_library.init_iterator_for_base_repositories_iteration(
                it, presentation_library.get_presentation(Presentation_signature_id(1)));
            EXPECT_TRUE(it.is_valid());
        }
        // A fourth index held shared is recorded, so taking it exclusively does not wait for itself.
        tIndex_lock_record& index = presentation_library.get_id_index().lock_record();
        tIndex_guard_base shared(&me, &index, 1);
        tIndex_guard_base exclusive(&me, &index, 2);
        return index.readers;
    };
    auto done = std::async(std::launch::async, run);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "deadlock";
    EXPECT_EQ(done.get(), 1);
    EXPECT_EQ(presentation_library.get_id_index().lock_record().readers, 0);
    EXPECT_EQ(presentation_library.get_id_index().lock_record().exclusive_holder, nullptr);
}

TEST_F(Library_fixture, GetComponentLooksInCurrentBaseThenRepositories) {
    const Presentation_signature_id sig(5);
    Presentation_header* repo1 = presentation_library.create_presentation(sig, 1);
    Presentation_header* repo2 = presentation_library.create_presentation(sig, 2);
    Presentation_header* own = presentation_library.create_presentation(sig, 0);
    constexpr std::uint16_t T = Column_templates_definition::type;

    // Nothing anywhere.
    EXPECT_EQ(own->get_component<Column_templates_definition>(T, 1), nullptr);
    EXPECT_NE(own->get_current_content_array(), nullptr) << "the first operation fills the current array";

    // Only an active one in a base repository: a copy becomes this header's active component.
    add_base(repo1, templates(1, A | O, "", 11));
    auto* got = own->get_component<Column_templates_definition>(T, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(marker_of(got), 11);
    EXPECT_EQ(got->flags, A | O);
    EXPECT_EQ(own->get_base_content_array().get_count(), 1) << "a saved type goes to the base array too";

    // A repository default wins over repository actives, but not over this header's active one.
    add_base(repo2, templates(2, D | O, "std", 22));
    add_base(repo1, templates(2, A | O, "", 12));
    got = own->get_component<Column_templates_definition>(T, 2);
    EXPECT_EQ(marker_of(got), 22);
    EXPECT_EQ(got->flags & D, 0);
    EXPECT_EQ(own->get_component<Column_templates_definition>(T, 2), got) << "in use already";

    // Own default and active: get keeps the active, activate_default replaces it.
    add_base(own, templates(3, A | O, "", 33));
    add_base(own, templates(3, D | O, "mine", 34));
    // The current array was filled before these arrived; only base actives that are put reach it.
    Presentation_header* fresh = presentation_library.create_presentation(sig, 7);
    add_base(fresh, templates(3, A | O, "", 71));
    add_base(fresh, templates(3, D | O, "d", 72));
    bool replaced = true;
    EXPECT_EQ(marker_of(fresh->get_component<Column_templates_definition>(T, 3, &replaced)), 71);
    EXPECT_FALSE(replaced) << "the active one in use: nothing replaced";
    std::unique_ptr<Column_templates_definition> old;
    auto* activated = fresh->activate_default<Column_templates_definition>(T, 3, &old);
    EXPECT_EQ(marker_of(activated), 72);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(marker_of(old.get()), 71) << "the replaced one is handed back";
    EXPECT_EQ(old->flags & O, 0);
    EXPECT_EQ(marker_of(fresh->get_component<Column_templates_definition>(T, 3)), 72);
}

TEST_F(Library_fixture, CollectorInstructionsSavedAsDefaultAndWalkedAsPresets) {
    Source_descriptor d;
    d.type_id = 0x40480106;
    auto instructions = [&](const char* sort) {
        auto c = std::make_unique<Auto_collector_instructions>(3);
        c->set_source_descriptor(d);
        c->sort_keys().push_back({sort, Collector_sort_direction::ascending});
        return c;
    };
    Presentation_header* repo = presentation_library.create_presentation(Presentation_signature_id(3), 1);
    Presentation_header* own = presentation_library.create_presentation(Presentation_signature_id(3), 0);
    auto mine = instructions("self.Start");
    EXPECT_FALSE(own->save_collector_instructions_as_default(*mine, "AUTO "));
    EXPECT_TRUE(own->save_collector_instructions_as_default(*mine, "AUTO "))
        << "replaces the one of that name";
    EXPECT_EQ(own->get_base_content_array().get_count(), 1);
    auto theirs = instructions("self.Code");
    repo->save_as_preset(*theirs, "By code");

    Collector_preset_iterator it(own, 3, d);
    std::vector<std::string> names;
    while (it.next())
        names.push_back(it.get_preset_name().str());
    EXPECT_EQ(names, (std::vector<std::string>{"AUTO ", "By code"}));

    bool replaced = true;
    Auto_collector_instructions* active =
        own->get_default_component<Auto_collector_instructions>(3, d, &replaced);
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(active->preset_name.IsEmpty()) << "activated from a flat copy";
    EXPECT_EQ(active->get_sort_keys()[0].expression, "self.Start");

    // By name: a repository's saved preset made active, then taken out and deleted.
    Auto_collector_instructions* by_code = activate_saved_instructions(own, 3, d, vq_string("By code"));
    ASSERT_NE(by_code, nullptr);
    EXPECT_EQ(by_code->get_sort_keys()[0].expression, "self.Code");
    EXPECT_EQ(own->find_current<Auto_collector_instructions>(3, d), by_code);
    EXPECT_EQ(activate_saved_instructions(own, 3, d, vq_string("None such")), nullptr);
    EXPECT_EQ(activate_saved_instructions(nullptr, 3, d, vq_string("By code")), nullptr);
    ASSERT_TRUE(remove_active_collector_instructions(own, by_code));
    EXPECT_EQ(own->find_current<Auto_collector_instructions>(3, d), nullptr);
    EXPECT_FALSE(by_code->flags & Presentation_component::flag_owned) << "the caller's now";
    delete by_code;
    EXPECT_FALSE(remove_saved_collector_preset(own, 3, d, vq_string("By code"))) << "the repository's";
    EXPECT_TRUE(remove_saved_collector_preset(repo, 3, d, vq_string("By code")));
    EXPECT_FALSE(remove_saved_collector_preset(repo, 3, d, vq_string("By code")));
}

TEST_F(Library_fixture, CurrentOnlyTypesStayInTheCurrentArrayAndAreNeverSaved) {
    Presentation_header* h = presentation_library.create_presentation(Presentation_signature_id(1), 0);
    auto* c = templates(1, 0);
    c->type_id = Column_templates_definition::type | Presentation_component::type_current_only;
    h->put_component(c);
    EXPECT_EQ(h->get_current_content_array()->get_count(), 1);
    EXPECT_EQ(h->get_base_content_array().get_count(), 0);
    EXPECT_FALSE(h->save_as_preset(*c, "p"));
    EXPECT_FALSE(h->save_as_default(*c, "p"));
    EXPECT_EQ(h->get_base_content_array().get_count(), 0);
    EXPECT_TRUE(h->remove_component(c));
    EXPECT_EQ(c->flags & O, 0);
    delete c;
}

TEST_F(Library_fixture, PutComponentReplacesInBothArraysAndDisposesTheOldOne) {
    Presentation_header* h = presentation_library.create_presentation(Presentation_signature_id(1), 0);
    add_base(h, templates(1, A | O, "", 1));
    h->fill_current_content_array_if_needed();
    ASSERT_EQ(h->get_current_content_array()->get_count(), 1);
    // Replaced in both arrays and deleted, since nobody asked for it.
    EXPECT_TRUE(h->put_component(templates(1, 0, "", 2)));
    EXPECT_EQ(marker_of(Component_array<Column_templates_definition>(h->get_base_content_array()).get_at(0)),
              2);
    EXPECT_EQ(h->get_base_content_array().get_count(), 1);

    // Presets and deletions through the header.
    auto* active = Component_array<Column_templates_definition>(h->get_base_content_array()).get_at(0);
    EXPECT_FALSE(h->save_as_preset(*active, "p1"));
    EXPECT_TRUE(h->save_as_preset(*active, "p1")) << "the saved preset of that name was replaced";
    EXPECT_EQ(h->get_base_content_array().get_count(), 2);
    EXPECT_TRUE(h->delete_preset<Column_templates_definition>(Column_templates_definition::type, 1, "p1"));
    EXPECT_FALSE(h->delete_preset<Column_templates_definition>(Column_templates_definition::type, 1, "p1"));
    EXPECT_EQ(h->get_base_content_array().get_count(), 1);
}

TEST_F(Library_fixture, PresetWalkListsOwnPresetsThenEachRepository) {
    const Presentation_signature_id sig(9);
    constexpr std::uint16_t T = Column_preset_definition::type;
    const Column_preset_key key{0, "Activities"};
    auto preset = [&](std::uint16_t flags, const char* name) {
        auto* c = new Column_preset_definition(key);
        c->flags = flags;
        c->preset_name = name;
        return c;
    };
    Presentation_header* repo1 = presentation_library.create_presentation(sig, 1);
    Presentation_header* repo2 = presentation_library.create_presentation(sig, 2);
    Presentation_header* own = presentation_library.create_presentation(sig, 0);

    {
        Column_preset_iterator it(own, T, key);
        EXPECT_STREQ(it.get_preset_name().c_str(), "?");
        EXPECT_FALSE(it.next());
        EXPECT_STREQ(it.get_preset_name().c_str(), "?!");
        EXPECT_FALSE(it.next());
    }

    add_base(own, preset(O, "own-a"));
    add_base(own, preset(A | O, ""));
    add_base(own, preset(O, "own-last")); // the last element is listed too
    add_base(repo1, preset(D | O, "repo1-default"));
    add_base(repo2, preset(A | O, ""));
    add_base(repo2, new Column_preset_definition(Column_preset_key{0, "Resources"}));
    add_base(repo1, preset(O, "repo1-last"));

    Column_preset_iterator it(own, T, key);
    std::vector<std::string> names;
    std::vector<int> states;
    while (it.next()) {
        names.push_back(it.get_preset_name().str());
        states.push_back(it.get_state());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"own-a", "own-last", "repo1-default", "repo1-last"}));
    EXPECT_EQ(states, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_STREQ(it.get_preset_name().c_str(), "?!");

    // Activating a repository's preset copies it into this header.
    Column_preset_definition* active = own->activate_preset<Column_preset_definition>(T, key, "repo1-last");
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->is_active());
    EXPECT_EQ(own->get_component<Column_preset_definition>(T, key), active);
    EXPECT_EQ(own->activate_preset<Column_preset_definition>(T, key, "missing"), nullptr);
}

} // namespace

// A column's colour intervals as written: bounds that belong to their interval, open ends, colours as
// "#RRGGBB" or COLORREF numbers; a text with any fault names the part and keeps no interval.
TEST(Color_intervals, ReadTheDefinitionAndFindTheFirstIntervalHoldingANumber) {
    Color_intervals ci;
    ASSERT_TRUE(ci.parse(" ..-1 = #FF0000 ;0..9=65280\n 10 .. = #0000FF;; "));
    ASSERT_EQ(ci.intervals().size(), 3u);
    const std::pair<long, long> lookups[] = {{-2000000000L, 0xFF}, {-1, 0xFF},     {0, 65280},
                                             {9, 65280},           {10, 0xFF0000}, {2000000000L, 0xFF0000}};
    for (const auto& [number, colour] : lookups) {
        const Color_intervals::Interval* i = ci.get_interval(number);
        ASSERT_NE(i, nullptr) << number;
        EXPECT_EQ(static_cast<long>(i->colour), colour) << number;
    }
    ASSERT_TRUE(ci.parse("0..10 = 1; 5..6 = 2"));
    EXPECT_EQ(ci.get_interval(5)->colour, 1u);
    EXPECT_EQ(ci.get_interval(11), nullptr);
    ASSERT_TRUE(ci.parse(""));
    EXPECT_EQ(ci.get_interval(0), nullptr);

    const char* const faults[] = {"0..9",     "0-9 = 1",    "a..9 = 1",          "0..9x = 1",
                                  "9..0 = 1", "0..9 = #12", "0..9 = -1",         "0..9 = red",
                                  "0..9 =",   "1.5..2 = 1", "0..99999999999 = 1"};
    for (const char* text : faults) {
        ASSERT_TRUE(ci.parse("0..1 = 5"));
        std::string error;
        EXPECT_FALSE(ci.parse(text, &error)) << text;
        EXPECT_TRUE(ci.empty()) << text;
        EXPECT_NE(error.find("Color_intervals::parse - "), std::string::npos) << text;
    }
}
