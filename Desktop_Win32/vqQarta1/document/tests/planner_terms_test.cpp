// A calendar and an activity's resources in a planner's terms: the calendar's stored fields (a weekday
// bit mask, minutes after midnight, holidays as runs of days) read and written as check boxes, times
// and dated entries, and resources assigned with their units; every edit is one undo step, and what a
// planner gets wrong is refused with the field left as it was.
#include "document/assignment_operations.h"
#include "document/calendar_fields.h"
#include "document/planning_operations.h"
#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"

namespace {

using kernel::script::Value;

TEST(Calendar_fields, WeekdayCheckBoxesReadAndWriteTheStoredBitMask) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        const char* days; // the boxes checked, Monday to Sunday
        const char* text;
    };
    const Case cases[] = {
        {"Monday to Friday", 0x3E, "1111100", "Lun Mar Mer Gio Ven"},
        {"Monday to Saturday, as files keep it (126)", 126, "1111110", "Lun Mar Mer Gio Ven Sab"},
        {"every day", 0x7F, "1111111", "Lun Mar Mer Gio Ven Sab Dom"},
        {"Sunday alone is bit 0", 0x01, "0000001", "Dom"},
        {"none", 0, "0000000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string days;
        std::uint32_t rebuilt = 0;
        for (int day = 1; day <= 7; ++day) {
            days += planning::works_on(c.mask, day) ? '1' : '0';
            rebuilt = planning::with_day(rebuilt, day, planning::works_on(c.mask, day));
        }
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(rebuilt, c.mask) << "the boxes give the mask back";
        EXPECT_EQ(planning::working_days_text(c.mask), c.text);
        EXPECT_EQ(planning::parse_working_days(c.text), std::optional<std::uint32_t>(c.mask));
    }
    EXPECT_EQ(planning::with_day(0x3E, 6, true), 0x7Eu) << "Saturday checked";
    EXPECT_EQ(planning::with_day(0x3E, 1, false), 0x3Cu) << "Monday cleared";
    EXPECT_EQ(planning::with_day(0x13E, 7, true), 0x13Fu) << "bits above the week are kept";
    EXPECT_EQ(planning::with_day(0x3E, 8, true), 0x3Eu) << "no eighth day";
    EXPECT_FALSE(planning::works_on(0x7F, 0));
    EXPECT_EQ(planning::parse_working_days("lun-ven"), std::optional<std::uint32_t>(0x3E));
    EXPECT_EQ(planning::parse_working_days("Sab-Lun, mer"), std::optional<std::uint32_t>(0x4B))
        << "a run round the week's end";
    EXPECT_EQ(planning::parse_working_days("Lun Fri"), std::nullopt);
}

TEST(Calendar_fields, HoursAreTimesOfDayOverTheStoredMinutes) {
    struct Case {
        const char* typed;
        std::optional<std::int32_t> minutes;
    };
    const Case cases[] = {
        {"08:00", 480}, {"8:00", 480},   {"8", 480},    {" 17:30 ", 1050}, {"8.30", 510},
        {"00:00", 0},   {"24:00", 1440}, {"24:01", {}}, {"8:60", {}},      {"8:5", {}},
        {"25", {}},     {"", {}},        {"otto", {}},  {"-1:00", {}},     {"123:00", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planning::parse_time_of_day(c.typed), c.minutes) << '"' << c.typed << '"';
    EXPECT_EQ(planning::time_of_day(480), "08:00");
    EXPECT_EQ(planning::time_of_day(1020), "17:00");
    EXPECT_EQ(planning::time_of_day(1440), "24:00");
    EXPECT_EQ(planning::time_of_day(-5), "");
    EXPECT_EQ(planning::time_of_day(1441), "");
}

TEST(Assignment_units, AreAPositiveNumberWithAPointOrAComma) {
    struct Case {
        const char* typed;
        std::optional<double> units;
    };
    const Case cases[] = {
        {"2", 2.0}, {"1.5", 1.5}, {"1,5", 1.5},  {" 3 ", 3.0}, {"0", {}},     {"-1", {}},
        {"", {}},   {"due", {}},  {"1.5.2", {}}, {"1e3", {}},  {"10001", {}}, {"10000", 10000.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planning::parse_units(c.typed), c.units) << '"' << c.typed << '"';
}

// A project of two activities over a calendar of its own, with two resources, and a second project
// whose resource no activity of the first may take.
class Planner_terms : public Planning_project_fixture {
protected:
    void SetUp() override {
        Planning_project_fixture::SetUp();
        planning::register_planning_operations();
        planning::register_assignment_operations();
        planning::register_calendar_operations();
        m_pDoc = new_planning_project({"Dig", "Pour"});
        ASSERT_TRUE(run_on_project(m_pDoc, "dim c, r\n"
                                           "c = self.Calendars.CreateNewElement()\n"
                                           "c.Name = \"Cantiere\"\n"
                                           "c.WorkdayStart = 480\n"
                                           "c.WorkdayEnd = 1020\n"
                                           "c.WorkingDays = 62\n"
                                           "self.Calendar = c\n"
                                           "r = self.Resources.CreateNewElement()\n"
                                           "r.Name = \"Gru\"\n"
                                           "r = self.Resources.CreateNewElement()\n"
                                           "r.Name = \"Squadra\""));
        m_pThread->commit_transaction();
    }
    qItem* project() const { return project_item(); }
    qItem* calendar() const { return project()->get_collection("Calendars")->GetAt(0); }
    qItem* resource(int i) const { return project()->get_collection("Resources")->GetAt(i); }
    static Value evaluate(qItem* item, const std::string& text) {
        Qvm_expression code{text};
        return code.evaluate(kernel::script::Script_machine::current(), self_of(item));
    }
    // The statements' error text on the item, empty when they ran; what they changed becomes one undo
    // step.
    std::string run(qItem* item, const std::string& text) {
        std::string error;
        try {
            Qvm_expression code{text};
            code.execute(kernel::script::Script_machine::current(), self_of(item));
        } catch (const basic_exeption& e) {
            error = e.text();
        }
        m_pThread->commit_transaction();
        return error;
    }
    std::string text(qItem* item, const std::string& expression) {
        return kernel::script::to_text(evaluate(item, expression));
    }
    long field(qItem* item, const char* name) const {
        variant v;
        item->GetProperty(m_pThread, name, v);
        if (v.GetType() == variant::vt_date)
            return v.GetDate().GetData();
        return v.IsEmpty() ? -1 : v.ToLong();
    }
};

TEST_F(Planner_terms, CheckBoxesAndTimesEditTheStoredFieldsAndUndoPutsThemBack) {
    qItem* c = calendar();
    EXPECT_EQ(text(c, "self.StartTime"), "08:00");
    EXPECT_EQ(text(c, "self.EndTime"), "17:00");
    EXPECT_TRUE(kernel::script::to_bool(evaluate(c, "self.WorksOn(1)")));
    EXPECT_FALSE(kernel::script::to_bool(evaluate(c, "self.WorksOn(6)")));

    EXPECT_EQ(run(c, "self.SetWorksOn(6, true)"), "");
    EXPECT_EQ(field(c, "WorkingDays"), 126) << "Saturday joins Monday to Friday";
    EXPECT_EQ(run(c, "self.SetStartTime(\"7:30\")"), "");
    EXPECT_EQ(field(c, "WorkdayStart"), 450);
    EXPECT_EQ(text(c, "self.WorkingDaysText"), "Lun Mar Mer Gio Ven Sab");

    struct Refused {
        const char* statement;
        const char* why; // a part of the message
    };
    const Refused refused[] = {
        {"self.SetStartTime(\"7:75\")", "orario"},
        {"self.SetEndTime(\"06:00\")", "dopo l'inizio"},
        {"self.SetStartTime(\"18:00\")", "prima della fine"},
        {"self.SetWorksOn(8, true)", "da 1 (lunedì) a 7"},
        {"self.SetWorkingDaysText(\"Lun Fri\")", "per nome"},
    };
    for (const Refused& r : refused)
        EXPECT_NE(run(c, r.statement).find(r.why), std::string::npos) << r.statement;
    EXPECT_EQ(field(c, "WorkdayStart"), 450) << "a refused time changes nothing";
    EXPECT_EQ(field(c, "WorkdayEnd"), 1020);
    EXPECT_EQ(field(c, "WorkingDays"), 126);

    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(field(c, "WorkdayStart"), 480) << "one undo, one edit";
    EXPECT_EQ(field(c, "WorkingDays"), 126);
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(field(c, "WorkingDays"), 62);
    EXPECT_EQ(text(c, "self.WorkingDaysText"), "Lun Mar Mer Gio Ven");
}

TEST_F(Planner_terms, AHolidayAddedOrRemovedMovesTheWorkAndUndoes) {
    qItem* c = calendar();
    qItem* dig = activity(0);
    // Monday 2 to Friday 13 February 2026: ten working days.
    ASSERT_EQ(run(dig, "self.Start = #2026-02-02#\nself.End = self.EndAfterWorkingDays(\"10\")"), "");
    const long end_before = field(dig, "End");
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration")), 10);

    EXPECT_EQ(run(c, "self.AddHoliday(#2026-02-04#, \"Patrono\")"), "");
    qCollection* holidays = c->get_collection("Holidays");
    ASSERT_EQ(holidays->GetElementsNo(), 1);
    qItem* h = holidays->GetAt(0);
    const long day = 24 * 60;
    EXPECT_EQ(text(h, "self.Name"), "Patrono");
    EXPECT_EQ(field(dig, "End"), end_before + 3 * day) << "ten working days now end on Monday 16";
    EXPECT_EQ(kernel::script::to_long(evaluate(dig, "self.Duration")), 10) << "the duration is kept";

    // The holiday runs on to Friday 6: its last day is the planner's, End the day after.
    EXPECT_EQ(run(h, "self.SetLastDay(#2026-02-06#)"), "");
    EXPECT_EQ(field(h, "End"), field(h, "Start") + 3 * day);
    EXPECT_EQ(field(dig, "End"), end_before + 5 * day) << "Wednesday to Friday off: Wednesday 18";
    EXPECT_NE(run(h, "self.SetLastDay(#2026-02-01#)").find("prima del primo"), std::string::npos);
    EXPECT_NE(run(h, "self.SetFirstDay(\"domani\")").find("non è una data"), std::string::npos);
    EXPECT_EQ(field(h, "End"), field(h, "Start") + 3 * day) << "refusals change nothing";

    EXPECT_EQ(run(c, "self.RemoveHoliday(self.Holidays.first)"), "");
    EXPECT_EQ(holidays->GetElementsNo(), 0);
    EXPECT_EQ(field(dig, "End"), end_before) << "the days off work again";
    ASSERT_TRUE(m_pThread->undo());
    ASSERT_EQ(holidays->GetElementsNo(), 1) << "undo brings the holiday back";
    EXPECT_EQ(field(dig, "End"), end_before + 5 * day) << "and the end with it";
    ASSERT_TRUE(m_pThread->undo());
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(holidays->GetElementsNo(), 0) << "undoing the addition takes it away";
    EXPECT_EQ(field(dig, "End"), end_before);
}

TEST_F(Planner_terms, TheMastersHolidaysShowReadOnlyAndStayOnTheMaster) {
    qItem* c = calendar();
    ASSERT_EQ(run(project(), "dim m\n"
                             "m = self.Calendars.CreateNewElement()\n"
                             "m.Name = \"Nazionale\"\n"
                             "m.AddHoliday(#2026-12-25#, \"Natale\")"),
              "");
    qItem* master = project()->get_collection("Calendars")->GetAt(1);
    EXPECT_EQ(text(c, "self.MasterHolidays"), "") << "no master, nothing shown";
    c->SetProperty(m_pThread, "MasterCalendarId", variant(static_cast<int>(master->get_id_lo())));
    EXPECT_EQ(planning::master_calendar_of(c), master);
    EXPECT_NE(text(c, "self.MasterHolidays").find("Natale"), std::string::npos);
    EXPECT_NE(run(c, "self.RemoveHoliday(self.MasterCalendar.Holidays.first)").find("altro calendario"),
              std::string::npos);
    EXPECT_EQ(master->get_collection("Holidays")->GetElementsNo(), 1) << "the master keeps its holiday";
    c->SetProperty(m_pThread, "MasterCalendarId", variant(static_cast<int>(c->get_id_lo())));
    EXPECT_EQ(planning::master_calendar_of(c), nullptr) << "a calendar is not its own master";
}

TEST_F(Planner_terms, AssignmentsAreAddedChangedAndRemovedOneUndoStepEach) {
    qItem* dig = activity(0);
    qCollection* assignments = dig->get_collection("Assignments");
    auto units = [&](int i) {
        return kernel::script::to_double(evaluate(assignments->GetAt(i), "self.Units"));
    };

    EXPECT_EQ(run(dig, "self.Assign(self.Project.Resources.first, \"2\")"), "");
    EXPECT_EQ(run(dig, "self.Assign(\"squadra\", 1)"), "") << "a resource by its name, any case";
    ASSERT_EQ(assignments->GetElementsNo(), 2);
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Gru (2), Squadra (1)");
    EXPECT_EQ(run(dig, "self.Assign(\"Gru\", \"1,5\")"), "");
    EXPECT_EQ(assignments->GetElementsNo(), 2) << "picked again, the resource keeps one assignment";
    EXPECT_DOUBLE_EQ(units(0), 1.5);
    EXPECT_EQ(run(assignments->GetAt(1), "self.SetUnits(\"3\")"), "");
    EXPECT_DOUBLE_EQ(units(1), 3.0);

    const struct {
        qItem* on;
        const char* statement;
        const char* why;
    } refused[] = {
        {dig, "self.Assign(\"Gru\", \"0\")", "maggiore di 0"},
        {dig, "self.Assign(\"Escavatore\", 1)", "non ha una risorsa"},
        {dig, "self.Assign(self, 1)", "Scegliere una risorsa"},
        {assignments->GetAt(1), "self.SetUnits(\"tre\")", "maggiore di 0"},
        {assignments->GetAt(1), "self.SetResource(\"Gru\")", "già assegnata"},
        {assignments->GetAt(1), "self.SetResource(null)", "Elimina"},
    };
    for (const auto& r : refused)
        EXPECT_NE(run(r.on, r.statement).find(r.why), std::string::npos) << r.statement;
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Gru (1.5), Squadra (3)") << "refusals change nothing";

    EXPECT_EQ(run(dig, "self.Unassign(self.Project.Resources.first)"), "");
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Squadra (3)");
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Gru (1.5), Squadra (3)") << "undo of the removal";
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Gru (1.5), Squadra (1)") << "undo of a change of units";
    ASSERT_TRUE(m_pThread->undo());
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(text(dig, "self.AssignedResources"), "Gru (2)") << "undo of an addition";
}

TEST_F(Planner_terms, AResourceOfAnotherProjectIsRefused) {
    qType* type = qEngine_resources::instance().get_qtype("tl_Project");
    qEngine_resources::instance().create_item(m_pThread, type);
    qItem* other = type->GetQAllItemCollection()->GetAt(1);
    ASSERT_NE(other, nullptr);
    qItem* foreign = other->get_collection("Resources")->CreateNewElement(m_pThread);
    foreign->SetProperty(m_pThread, "Name", variant("Gru"));
    m_pThread->commit_transaction();
    qItem* dig = activity(0);
    // The other project's resource reaches the operation as an item, as a picker hands it over; the
    // same name of this project's resource plays no part.
    Qvm_interpreter* vm = m_pDoc->GetBasicInterpreter();
    vm->SetSelfRef(self_of(dig));
    vm->SetUserInputVal(self_of(foreign));
    Value result;
    EXPECT_FALSE(vm->Evaluate(result, "self.Assign(UserInput, 1)", VM_EXECUTE));
    ASSERT_NE(vm->GetLastError(), nullptr);
    EXPECT_NE(vm->GetLastError()->text().find("altro progetto"), std::string::npos)
        << vm->GetLastError()->text();
    vm->SetSelfRef(Value());
    EXPECT_EQ(dig->get_collection("Assignments")->GetElementsNo(), 0);
}

} // namespace
