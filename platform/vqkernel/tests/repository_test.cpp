#include "kernel_fixture.h"

#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The build puts the repositories beside the test program.
std::string program_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class Repository_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        qarta_archive::instance().close_document(nullptr);
        qarta_archive::instance().close_repositories();
        Kernel_fixture::SetUp();
    }
    void TearDown() override {
        qarta_archive::instance().close_repositories();
        Kernel_fixture::TearDown();
    }
    bool compile(const std::string& text, std::vector<std::string>& errors) {
        return kernel::repository::compile({{"t.qvrs", text}}, 9, errors);
    }
};

} // namespace

TEST_F(Repository_fixture, SourcesBuildTypesAndItemsInAnyOrder) {
    const char* text = R"(# items may come before their types
item Task 2 in Plan:1.Tasks
  Name = "Pour \"slab\""
  Start = date(2025-03-03 08:30)
  Cost = 12.50
  Budget = currency(99.99)
  Lag = span(-90)
  Done = true
  Next = @Task:3
  Count = 0x10
end
item Task 3
  Name = "Cure"
end
item Plan 1
  Tasks += Task:3
end
type 0x40480F01 Plan
  collection Tasks of Task
end
type 0x40480F02 Task flags 0x100
  property Name text
  property Start date
  property Cost number
  property Budget currency
  property Lag span
  property Done bool
  property Next item
  property Plan item of Plan
  property Count long
  operation Length = self.End - self.Start
  choices Plan = system.allInstances("Plan")
  attributes Plan 0x10
  key Length 0x20000
  presentation Count 1
end
)";
    std::vector<std::string> errors;
    ASSERT_TRUE(compile(text, errors)) << errors.front();
    auto& engine = qEngine_resources::instance();
    qType* task = engine.get_qtype("Task");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->origin(), 9);
    EXPECT_TRUE(task->IsTypeFlagSet(0x100));
    EXPECT_EQ(task->Lookup("Length"), member_operation);
    // An item property may name the type of its items; a plain one names none.
    EXPECT_EQ(task->get_member(task->get_member_no("Plan"))->referenced_type, 0x40480F01u);
    EXPECT_EQ(task->get_member(task->get_member_no("Next"))->referenced_type, 0u);
    // The member blob of an archive carries it.
    qType copy(0x40480F09, "TaskCopy");
    copy.decode_members(task->encode_members());
    EXPECT_EQ(copy.get_member(copy.get_member_no("Plan"))->referenced_type, 0x40480F01u);
    EXPECT_EQ(copy.get_member(copy.get_member_no("Next"))->referenced_type, 0u);
    // So do a property's choices and attributes and an operation's key.
    for (const qType* t : {static_cast<const qType*>(task), static_cast<const qType*>(&copy)}) {
        const qMember* plan = t->get_member(t->get_member_no("Plan"));
        EXPECT_EQ(plan->choice_source, "system.allInstances(\"Plan\")") << t->GetName();
        EXPECT_EQ(plan->attributes, kernel::attribute_offers_none) << t->GetName();
        ASSERT_NE(t->find_operation_by_key(kernel::operation_key_new_element), nullptr) << t->GetName();
        EXPECT_EQ(t->find_operation_by_key(kernel::operation_key_new_element)->name, "Length")
            << t->GetName();
        EXPECT_EQ(t->get_member(t->get_member_no("Next"))->attributes, 0u) << t->GetName();
        EXPECT_EQ(t->get_member(t->get_member_no("Count"))->presentation_type, 1) << t->GetName();
        EXPECT_EQ(t->get_member(t->get_member_no("Cost"))->presentation_type, 0) << t->GetName();
    }
    // A blob written before these were kept (no section after the referenced types) still reads.
    qType older(0x40480F0A, "TaskOlder");
    qType plain(0x40480F0B, "TaskPlain");
    plain.add_property("Name", variant::vt_string);
    plain.add_property("Plan", variant::vt_item);
    plain.set_referenced_type(1, 0x40480F01u);
    older.decode_members(plain.encode_members());
    EXPECT_EQ(older.get_member(1)->referenced_type, 0x40480F01u);
    // A presentation type alone travels too.
    qType shaded(0x40480F0C, "Shaded"), shaded_copy(0x40480F0D, "ShadedCopy");
    shaded.add_property("Colour", variant::vt_long);
    ASSERT_TRUE(shaded.set_presentation_type(0, 1));
    shaded_copy.decode_members(shaded.encode_members());
    EXPECT_EQ(shaded_copy.get_member(0)->presentation_type, 1);
    EXPECT_TRUE(older.get_member(1)->choice_source.empty());
    qItem* t2 = engine.get_qitem(0x40480F02, 2);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->getQString("Name").str(), "Pour \"slab\"");
    variant v;
    t2->GetProperty(nullptr, "Start", v);
    EXPECT_EQ(v.GetDate(), vq_date(2025, 3, 3, 8, 30));
    t2->GetProperty(nullptr, "Cost", v);
    EXPECT_EQ(v.GetNumber()->GetRaw(), 1250);
    t2->GetProperty(nullptr, "Budget", v);
    EXPECT_EQ(v.GetType(), variant::vt_currency);
    t2->GetProperty(nullptr, "Lag", v);
    EXPECT_EQ(v.GetSpan().GetData(), -90);
    EXPECT_EQ(t2->getQLong("Count"), 16);
    t2->GetProperty(nullptr, "Next", v);
    EXPECT_EQ(v.GetItem(), engine.get_qitem(0x40480F02, 3));
    qCollection* tasks = engine.get_qitem(0x40480F01, 1)->get_collection("Tasks");
    ASSERT_EQ(tasks->GetElementsNo(), 2);
    EXPECT_EQ(tasks->GetAt(0), t2);
    EXPECT_EQ(t2->get_owner_collection(), tasks);
    EXPECT_EQ(thread->open_changes(), 0u) << "compiling is not an undoable change";
}

TEST_F(Repository_fixture, ErrorsNameFileAndLineAndLeaveNothing) {
    const std::string good_type = "type 0x40480F03 Thing\n  property Name text\n  property N long\nend\n";
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"unknown keyword", "stuff\n",
         "t.qvrs:1: 'type', 'item', 'presentation', 'dialog', 'page' or 'pages' expected"},
        {"pages of no server", good_type + "pages of \"\" for Thing\n",
         "t.qvrs:5: the server expression is empty"},
        {"pages for an unknown type", good_type + "pages of \"self.N\" for Nothing\n",
         "t.qvrs:5: pages of \"self.N\" are for unknown type 'Nothing'"},
        {"pages with an unknown keyword", good_type + "pages of \"self.N\" for Thing colour 3\n",
         "t.qvrs:5: unknown pages keyword 'colour'"},
        {"pages with an unquoted caption", good_type + "pages of \"self.N\" for Thing caption self.Name\n",
         "t.qvrs:5: caption takes a quoted expression"},
        {"unclosed block", "type 0x40480F04 X\n", "t.qvrs:1: block not closed"},
        {"bad code", "type 0x4048zz X\nend\n", "t.qvrs:1: bad type code"},
        {"unknown value type", "type 0x40480F04 X\n  property P colour\nend\n",
         "t.qvrs:2: unknown value type"},
        {"duplicate member", "type 0x40480F04 X\n  property P text\n  property p long\nend\n", "t.qvrs:3:"},
        {"unknown element type", "type 0x40480F04 X\n  collection C of Nothing\nend\n",
         "t.qvrs:2: unknown element"},
        {"unknown item type", "type 0x40480F04 X\n  property P item of Nothing\nend\n",
         "t.qvrs:2: unknown item type"},
        {"choices of no property", "type 0x40480F04 X\n  choices P = self\nend\n",
         "t.qvrs:2: 'P' is no property"},
        {"key of no operation", "type 0x40480F04 X\n  property P text\n  key P 0x20000\nend\n",
         "t.qvrs:3: 'P' is no operation"},
        {"unknown property", good_type + "item Thing 1\n  Colour = 3\nend\n",
         "t.qvrs:6: no property 'Colour'"},
        {"value does not fit", good_type + "item Thing 1\n  N = \"abc\"\nend\n",
         "t.qvrs:6: value does not fit"},
        {"bad date", good_type + "item Thing 1\n  Name = date(2025-13-01)\nend\n", "t.qvrs:6: bad date"},
        {"missing item", good_type + "item Thing 1\n  Name = @Thing:7\nend\n", "t.qvrs:6: no item Thing:7"},
        {"item twice", good_type + "item Thing 1\nend\nitem Thing 1\nend\n",
         "t.qvrs:7: item Thing:1 defined twice"},
        {"unterminated text", good_type + "item Thing 1\n  Name = \"abc\nend\n", "t.qvrs:6: unterminated"},
        {"number too big", good_type + "item Thing 1\n  N = 3000000000\nend\n", "t.qvrs:6: whole number out"},
    };
    // Malformed literals of every kind, each refused at its line.
    struct Literal {
        const char* text;
        const char* expected;
    } literals[] = {
        {"span(x)", "bad span"},
        {"span(1.5)", "bad span"},
        {"span(99999999999)", "span out of range"},
        {"span(-99999999999999999999999)", "span out of range"},
        {"currency(abc)", "bad number"},
        {"currency(1e3)", "bad number"},
        {"currency(99999999999999999)", "number out of range"},
        {"1.5e999", "bad number"},
        {"12.", "bad number"},
        {"-.5", "bad number"},
        {"1.2.3", "bad number"},
        {"999999999999999.99", "number out of range"},
        {"99999999999999999999.5", "number out of range"},
        {"date(2025-03-03x)", "bad date"},
        {"date(2025-3-3)", "bad date"},
        {"date(2025-03-03 8:00)", "bad date"},
        {"date(+025-03-03)", "bad date"},
        {"1e5", "bad value"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto& l : literals)
        all.push_back({l.text, good_type + "item Thing 1\n  N = " + l.text + "\nend\n",
                       std::string("t.qvrs:6: ") + l.expected});
    for (const auto& c : all) {
        std::vector<std::string> errors;
        EXPECT_FALSE(compile(c.text, errors)) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << c.name << ": " << errors[0];
        EXPECT_EQ(qEngine_resources::instance().get_qtype("Thing"), nullptr) << c.name;
        EXPECT_EQ(qEngine_resources::instance().get_qtype("X"), nullptr) << c.name;
    }
}

TEST_F(Repository_fixture, DefaultRepositoriesAreBuiltAndOpen) {
    qEngine_resources::instance().unload(0, true); // the model brings its own "Activity"
    auto& archive = qarta_archive::instance();
    ASSERT_EQ(archive.open_repository(thread, "system.qvr", program_folder()), qarta_archive::result_loaded)
        << archive.last_error();
    ASSERT_EQ(
        archive.open_repository(thread, "Vorel20.qvr", program_folder(), qarta_archive::repository_default),
        qarta_archive::result_loaded)
        << archive.last_error();
    auto& engine = qEngine_resources::instance();
    for (const char* name : {"tl_Project", "Activity", "Resource", "Calendar", "Link", "Location",
                             "UserOperation", "UserOperationStatus", "s_Toolbar", "s_TypeFolder", "PageType",
                             "EMPTY_TYPE", "Shape_gr", "ActivityShape", "Bitmap", "GridType"})
        EXPECT_NE(engine.get_qtype(name), nullptr) << name;
    qType* activity_type = engine.get_qtype("Activity");
    for (const char* member : {"Start", "End", "StartLocation", "EndLocation"})
        EXPECT_EQ(activity_type->Lookup(member), member_property) << member;
    qType* calendar = engine.get_qtype("Calendar");
    ASSERT_GE(calendar->GetQAllItemCollection()->GetElementsNo(), 1);
    EXPECT_EQ(calendar->GetQAllItemCollection()->GetAt(0)->getQString("Name").str(), "Standard");
    // A project built on the model.
    qType* project = engine.get_qtype("tl_Project");
    qItem* p = engine.create_item(thread, project);
    qItem* a = p->get_collection("Activities")->CreateNewElement(thread);
    ASSERT_NE(a, nullptr);
    a->SetProperty(thread, "Start", variant(vq_date(2025, 5, 5, 8, 0)));
    a->SetProperty(thread, "Calendar", variant(calendar->GetQAllItemCollection()->GetAt(0)));
    EXPECT_EQ(a->get_owner_collection(), p->get_collection("Activities"));
}

TEST_F(Repository_fixture, DecimalLiteralsReadExactly) {
    struct Case {
        const char* literal;
        std::int64_t hundredths;
    } cases[] = {
        {"12.50", 1250},
        {"-0.5", -50},
        {"1.005", 101},
        {"-1.005", -101},
        {"0.004", 0},
        {"currency(12)", 1200},
        {"currency(-3.25)", -325},
        {"922337203685477.58", vq_number::max_raw},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const std::string text = std::string("type 0x40480F03 Thing\n  property C any\nend\n"
                                             "item Thing 1\n  C = ") +
                                 c.literal + "\nend\n";
        ASSERT_TRUE(compile(text, errors)) << c.literal << ": " << errors.front();
        variant v;
        qEngine_resources::instance().get_qitem(0x40480F03, 1)->GetProperty(nullptr, "C", v);
        ASSERT_NE(v.GetNumber(), nullptr) << c.literal;
        EXPECT_EQ(v.GetNumber()->GetRaw(), c.hundredths) << c.literal;
        qEngine_resources::instance().unload(9);
    }
}
