// The planning model's operations on activities: durations counted over the working calendar (and the
// end that a typed duration gives), and links picked or typed, refused where they make no sense.
#include "document/planning_operations.h"
#include "document_test_support.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

namespace {

using kernel::script::Value;

vq_date day(int year, int month, int d) {
    return vq_date(year, month, d);
}

TEST(Work_week, CountsWorkingDaysAndFindsTheEndOfADuration) {
    planning::Work_week five_days;
    planning::Work_week with_holiday;
    // Friday 6 February 2026 off.
    with_holiday.holidays.emplace_back(planning::day_of(day(2026, 2, 6)), planning::day_of(day(2026, 2, 7)));
    planning::Work_week none;
    none.working_days = 0;
    struct Case {
        const char* name;
        const planning::Work_week& week;
        vq_date start;
        std::int32_t days;
        vq_date end; // what `days` working days from start end on; null for none
    };
    const Case cases[] = {
        {"a working week, Monday to Friday", five_days, day(2026, 2, 2), 5, day(2026, 2, 6)},
        {"one day ends on its start", five_days, day(2026, 2, 2), 1, day(2026, 2, 2)},
        {"over a weekend", five_days, day(2026, 3, 3), 4, day(2026, 3, 6)},
        {"a Saturday start works from Monday", five_days, day(2026, 6, 6), 2, day(2026, 6, 9)},
        {"two weekends", five_days, day(2026, 7, 7), 10, day(2026, 7, 20)},
        {"a holiday is passed over", with_holiday, day(2026, 2, 2), 5, day(2026, 2, 9)},
        {"no working day at all", none, day(2026, 2, 2), 3, vq_date()},
        {"no duration ends before its start: a milestone", five_days, day(2026, 2, 2), 0, day(2026, 2, 1)},
        {"a duration below none", five_days, day(2026, 2, 2), -1, vq_date()},
        {"no start", five_days, vq_date(), 3, vq_date()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planning::end_after_working_days(c.start, c.days, c.week).GetData(), c.end.GetData())
            << c.name;
        if (!c.end.IsNull()) {
            EXPECT_EQ(planning::working_days_between(c.start, c.end, c.week), c.days) << c.name;
        }
    }
    EXPECT_EQ(planning::working_days_between(day(2026, 2, 6), day(2026, 2, 2), five_days), 0)
        << "an end before the start";
}

class Planning_operations : public Planning_project_fixture {
protected:
    void SetUp() override {
        Planning_project_fixture::SetUp();
        planning::register_planning_operations();
        m_pDoc = new_planning_project({"Dig", "Pour", "Cure"});
    }
    // The expression's value on the item; the script's error text is thrown as it is.
    static Value evaluate(qItem* item, const std::string& text) {
        Qvm_expression code{text};
        return code.evaluate(kernel::script::Script_machine::current(), self_of(item));
    }
};

TEST_F(Planning_operations, DurationIsReadLikeAPropertyAndTypingOneMovesTheEnd) {
    qItem* dig = activity(0);
    ASSERT_NE(dig, nullptr);
    dig->SetProperty(m_pThread, "Start", variant(day(2026, 2, 2)));
    dig->SetProperty(m_pThread, "End", variant(day(2026, 2, 6)));
    // The model declares Duration as an operation; scripts read it as a member.
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration")), 5);
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration()")), 5);

    EXPECT_EQ(refusal(dig, "self.End = self.EndAfterWorkingDays(\"7\")"), "");
    variant end;
    ASSERT_TRUE(dig->GetProperty(m_pThread, "End", end));
    EXPECT_EQ(end.GetDate().GetData(), day(2026, 2, 10).GetData()) << "7 working days end on Tuesday";
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration")), 7);

    EXPECT_NE(refusal(dig, "self.End = self.EndAfterWorkingDays(\"five\")").find("numero intero"),
              std::string::npos);
    EXPECT_NE(refusal(dig, "self.End = self.EndAfterWorkingDays(\"100001\")").find("al massimo"),
              std::string::npos);
    ASSERT_TRUE(dig->GetProperty(m_pThread, "End", end));
    EXPECT_EQ(end.GetDate().GetData(), day(2026, 2, 10).GetData()) << "a refused duration moves nothing";
    EXPECT_EQ(refusal(dig, "self.End = self.EndAfterWorkingDays(\"0\")"), "");
    ASSERT_TRUE(dig->GetProperty(m_pThread, "End", end));
    EXPECT_EQ(end.GetDate().GetData(), day(2026, 2, 1).GetData()) << "no working day: a milestone";
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration")), 0);
    EXPECT_NE(refusal(activity(1), "self.End = self.EndAfterWorkingDays(\"3\")").find("inizio"),
              std::string::npos);
    EXPECT_TRUE(evaluate(activity(1), "self.Duration").is_nullish()) << "no dates, no duration";
}

TEST_F(Planning_operations, LinksArePickedAndSelfLinksLoopsAndUnknownNamesAreRefused) {
    qItem* dig = activity(0);
    qItem* pour = activity(1);
    qItem* cure = activity(2);
    // What the drop-down hands over: the chosen activity itself.
    auto pick = [&](qItem* successor, const std::string& name) {
        return refusal(successor, "dim a\n"
                                  "for each a in self.Project.Activities\n"
                                  "  if a.Name = \"" +
                                      name +
                                      "\" then\n"
                                      "    self.AddPredecessor(a)\n"
                                      "  end if\n"
                                      "next");
    };
    EXPECT_EQ(pick(pour, "Dig"), "");
    EXPECT_EQ(pick(cure, "Pour"), "");
    EXPECT_EQ(pick(cure, "Pour"), "") << "a link made again is no error and no second link";
    EXPECT_EQ(kernel::script::to_text(evaluate(cure, "self.Predecessors")), "Pour");
    EXPECT_EQ(planning::predecessors_of(pour), std::vector<qItem*>{dig});
    EXPECT_EQ(project_item()->get_collection("Links")->GetElementsNo(), 2);

    const std::string self_link = pick(dig, "Dig");
    EXPECT_NE(self_link.find("non può seguire se stessa"), std::string::npos) << self_link;
    const std::string loop = pick(dig, "Cure");
    EXPECT_NE(loop.find("ciclo"), std::string::npos) << loop;
    EXPECT_TRUE(planning::predecessors_of(dig).empty()) << "a refused link was made";

    // Typed: codes or names, any case; a name that matches no activity changes no link.
    const std::string unknown = refusal(cure, "self.SetPredecessors(\"dig, Nowhere\")");
    EXPECT_NE(unknown.find("\"Nowhere\""), std::string::npos) << unknown;
    EXPECT_EQ(planning::predecessors_of(cure), std::vector<qItem*>{pour}) << "the refused text changed links";
    EXPECT_EQ(refusal(cure, "self.SetPredecessors(\"dig; POUR\")"), "");
    EXPECT_EQ(planning::predecessors_of(cure), (std::vector<qItem*>{pour, dig}));
    EXPECT_NE(refusal(dig, "self.SetPredecessors(\"Cure\")").find("ciclo"), std::string::npos);
    EXPECT_EQ(refusal(cure, "self.SetPredecessors(\"\")"), "");
    EXPECT_TRUE(planning::predecessors_of(cure).empty()) << "an emptied text removes the links";
}

// An activity with many predecessors lists them in the order their links were made, and the loop test
// follows them all (the project's links are looked up by activity, many under one).
TEST_F(Planning_operations, ManyPredecessorsKeepTheOrderOfTheirLinksAndCloseNoLoop) {
    qItem* cure = activity(2);
    std::string script = "dim i";
    script += "\nfor i = 1 to 40\n  self.Activities.CreateNewElement(\"element.Name = \"\"A\" & i & "
              "\"\"\"\")\nnext";
    ASSERT_TRUE(run_on_project(m_pDoc, script));
    // The new ones first, from the last made up, then the first two.
    ASSERT_EQ(refusal(cure, "dim i\n"
                            "for i = self.Project.Activities.Count to 1 step -1\n"
                            "  if self.Project.Activities(i).Name <> \"Cure\" then\n"
                            "    self.AddPredecessor(self.Project.Activities(i))\n"
                            "  end if\n"
                            "next"),
              "");
    std::vector<qItem*> expected;
    std::string text;
    qCollection* activities = project_item()->get_collection("Activities");
    for (int i = activities->GetElementsNo() - 1; i >= 0; --i)
        if (activities->GetAt(i) != cure) {
            expected.push_back(activities->GetAt(i));
            text += (text.empty() ? "" : ", ") + activities->GetAt(i)->getQString("Name").str();
        }
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(planning::predecessors_of(cure), expected);
    EXPECT_EQ(kernel::script::to_text(evaluate(cure, "self.Predecessors")), text);
    for (qItem* before : {expected.front(), expected[20], expected.back()}) {
        const std::string loop = refusal(before, "self.SetPredecessors(\"Cure\")");
        EXPECT_NE(loop.find("ciclo"), std::string::npos) << loop;
    }
}

} // namespace

// A link's ends picked on the links page: each pick is checked with the other end, the link itself left
// out of the loop test; a refused pick leaves the link as it was.
TEST_F(Planning_operations, ALinksEndsArePickedAndRefusedWhereTheyMakeNoSense) {
    qItem* dig = activity(0);
    qItem* pour = activity(1);
    qItem* cure = activity(2);
    // What the drop-down hands over: the chosen activity itself.
    const auto choose = [&](qItem* self, const std::string& call, const std::string& name) {
        return refusal(self, "dim a\n"
                             "for each a in self.Project.Activities\n"
                             "  if a.Name = \"" +
                                 name + "\" then\n    self." + call + "(a)\n  end if\nnext");
    };
    ASSERT_EQ(choose(cure, "AddPredecessor", "Pour"), "");
    qItem* link = project_item()->get_collection("Links")->CreateNewElement(m_pThread);
    ASSERT_NE(link, nullptr);
    struct Case {
        const char* call;
        const char* chosen;
        const char* refused; // a piece of the reason, empty when the pick is taken
        qItem* predecessor;  // the link's ends afterwards
        qItem* successor;
    };
    const Case cases[] = {
        {"SetPredecessor", "Dig", "", dig, nullptr},
        {"SetSuccessor", "Dig", "se stessa", dig, nullptr},
        {"SetSuccessor", "Pour", "", dig, pour},
        {"SetPredecessor", "Cure", "ciclo", dig, pour}, // Pour already leads to Cure
        {"SetPredecessor", "Pour", "se stessa", dig, pour},
        {"SetSuccessor", "Cure", "", dig, cure},
    };
    const auto end = [&](const char* name) {
        variant v;
        link->GetProperty(m_pThread, name, v);
        return v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.chosen);
        const std::string why = choose(link, c.call, c.chosen);
        if (*c.refused)
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
        EXPECT_EQ(end("Predecessor"), c.predecessor);
        EXPECT_EQ(end("Successor"), c.successor);
    }
    EXPECT_EQ(link->getQString("Kind").str(), "FS") << "a picked link is finish to start";
}

namespace {

// A sheet cell showing an activity's predecessors: what was delivered to it.
struct Predecessors_cell : CFitClient {
    std::vector<std::string> delivered;
};
void on_predecessors(CFitClient* client, long id, long, long, void*) {
    auto* cell = static_cast<Predecessors_cell*>(client);
    cell->delivered.push_back(cell->SensorGetValue(id).ToString().str());
}
iSensor_class predecessors_cell_class(nullptr, 1, 0, "TestPredecessorsCell",
                                      {{1, nullptr, 0x48, &on_predecessors}});

} // namespace

// The cell follows every change of a link's ends, of the links collection and of its predecessors'
// names, and no other change.
TEST_F(Planning_operations, ACellShowingPredecessorsFollowsTheLinksItReads) {
    qItem* dig = activity(0);
    qItem* pour = activity(1);
    qItem* cure = activity(2);
    ASSERT_EQ(refusal(pour, "self.SetPredecessors(\"Dig\")"), "");
    ASSERT_EQ(refusal(cure, "self.SetPredecessors(\"Pour\")"), "");
    qCollection* links = project_item()->get_collection("Links");
    ASSERT_EQ(links->GetElementsNo(), 2);
    qItem* dig_to_pour = planning::predecessors_of(pour).front() == dig ? links->GetAt(0) : nullptr;
    ASSERT_NE(dig_to_pour, nullptr);

    const auto idle = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    CFitServer server;
    server.SetServerItem(cure);
    Predecessors_cell cell;
    cell.link(&server, 0, 0);
    cell.sensor_set_sensor_class(&predecessors_cell_class);
    ASSERT_TRUE(cell.SensorSetExpression(1, "self.Predecessors"));
    idle();
    ASSERT_EQ(cell.delivered, std::vector<std::string>{"Pour"});

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected; // delivered at the next idle pass
    } steps[] = {
        {"another link's successor becomes this activity",
         [&] { dig_to_pour->SetProperty(m_pThread, "Successor", variant(cure)); },
         {"Dig, Pour"}},
        {"a predecessor is renamed",
         [&] { pour->SetProperty(m_pThread, "Name", variant("Pour2")); },
         {"Dig, Pour2"}},
        {"an activity that is no predecessor is renamed",
         [&] { cure->SetProperty(m_pThread, "Name", variant("Cure2")); },
         {}},
        {"a link is removed",
         [&] { EXPECT_EQ(refusal(cure, "self.SetPredecessors(\"Dig\")"), ""); },
         {"Dig"}},
        {"a link is added elsewhere",
         [&] { EXPECT_EQ(refusal(pour, "self.SetPredecessors(\"Dig\")"), ""); },
         {}},
    };
    for (Step& step : steps) {
        cell.delivered.clear();
        step.change();
        idle();
        EXPECT_EQ(cell.delivered, step.expected) << step.what;
    }
    cell.sensor_set_sensor_class(nullptr);
    server.SetServerItem(nullptr);
}
