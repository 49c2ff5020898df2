// Scripts give values to the current histogram of the project's histogram manager through its
// handle, take them away, clear it and redraw the charts they marked; the histograms page's cost
// histogram shows the values its script gives.
#include "script_types/Script_types.h"
#include "script_types/System_object.h"

#include "document_test_support.h"

#include "histograms/Histogram_frame.h"
#include "presentation/Presentation_resolver.h"

#include "figura/CHistogramManager.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

constexpr const char* add_message = "system.AddValueToHistogram: nieprawidłowy uchwyt histogramu";
constexpr const char* remove_message = "system.RemoveValueFromHistogram: nieprawidłowy uchwyt histogramu";

class Histogram_values : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig", "Pour"});
        m_pThread->m_pDocument = m_doc;
        ASSERT_TRUE(script_types::install_system_object(Script_machine::current().ns()));
        manager = &m_doc->GetHistogramManager();
        by_time = manager->CreateHistogram(true);
        by_number = manager->CreateHistogram(false);
        ASSERT_TRUE(manager->SetCurrent(by_time));
    }
    void call(const char* name, std::vector<Value> args) {
        Value out;
        ASSERT_TRUE(Script_machine::current().ns().system().call_member(
            Script_machine::current(), member_name(name), Args(args.data(), args.size()), out))
            << name;
    }
    long handle(const CXHistogram* h) const { return manager->GetHandle(*h); }
    // A value over 5 to 12 January, for the series `index`.
    void add(long h, double value, long id, bool refresh = false, long index = 0) {
        call("AddValueToHistogram", {Value::from_long(h), Value::from_number(value), Value::from_long(index),
                                     Value::from_text("05/01/2026"), Value::from_text("12/01/2026"),
                                     Value::from_bool(refresh), Value::from_long(id)});
    }
    void remove(long h, double value, long id) {
        call("RemoveValueFromHistogram", {Value::from_long(h), Value::from_number(value), Value::from_long(0),
                                          Value::from_text("05/01/2026"), Value::from_text("12/01/2026"),
                                          Value::from_bool(false), Value::from_long(id)});
    }
    static double total(const CXHistogram& h) {
        double sum = 0;
        for (const SHistDataChange& c : h.GetData())
            sum += c.m_dValue;
        return sum;
    }
    static std::vector<long> ids(const CXHistogram& h) {
        return {h.GetValueIds().begin(), h.GetValueIds().end()};
    }

    CRureVevDoc* m_doc = nullptr;
    CHistogramManager* manager = nullptr;
    CXHistogram* by_time = nullptr;
    CXHistogram* by_number = nullptr;
};

// Only a handle of this manager that names the current histogram reaches it; a handle of another
// manager says so, the add and the remove each in its own words.
TEST_F(Histogram_values, TheHandleMustNameTheCurrentHistogramOfThisManager) {
    const long good = handle(by_time);
    const long other_tag = good ^ (0x55L << 16);
    const struct {
        const char* what;
        long handle;
        bool remove;
        const char* box; // null: none
        double total;    // after one add of 4 (or an add of 4 and then the remove)
    } cases[] = {
        {"this manager, current histogram", good, false, nullptr, 4},
        {"another manager", other_tag, false, add_message, 0},
        {"another number", handle(by_number), false, nullptr, 0},
        {"remove, another manager", other_tag, true, remove_message, 4},
        {"remove, this histogram", good, true, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        by_time->Clear();
        m_app->boxes.clear();
        if (c.remove) {
            add(good, 4, 0);
            remove(c.handle, 4, 0);
        } else {
            add(c.handle, 4, 0);
        }
        EXPECT_EQ(total(*by_time), c.total);
        EXPECT_EQ(m_app->boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_TRUE(by_number->GetData().empty());
    }
    // Without a current histogram nothing happens, and nothing is said.
    manager->SetCurrentIndex(7);
    m_app->boxes.clear();
    by_time->Clear();
    add(good, 4, 0);
    call("ClearCurrentHistogram", {Value::from_long(good), Value::from_bool(true)});
    EXPECT_TRUE(by_time->GetData().empty());
    EXPECT_TRUE(m_app->boxes.empty());
    EXPECT_EQ(manager->GetRefreshList().get_count(), 0);
}

// A value given under an id is given once and taken away once; values without an id add up.
TEST_F(Histogram_values, ValueIdsKeepAValueFromBeingGivenOrTakenTwice) {
    const long h = handle(by_time);
    add(h, 3, 7);
    add(h, 3, 7);
    EXPECT_EQ(total(*by_time), 3) << "the second add with the same id is skipped";
    add(h, 2, 0);
    add(h, 2, 0);
    EXPECT_EQ(total(*by_time), 7) << "without an id both are added";
    add(h, 1, 5);
    EXPECT_EQ(ids(*by_time), (std::vector<long>{5, 7})) << "kept ascending";

    remove(h, 3, 9);
    EXPECT_EQ(total(*by_time), 8) << "an id never given takes nothing from the bars";
    remove(h, 3, 7);
    remove(h, 3, 7);
    EXPECT_EQ(total(*by_time), 5) << "the value of an id comes out once";
    EXPECT_EQ(ids(*by_time), (std::vector<long>{5}));
    add(h, 3, 7);
    EXPECT_EQ(total(*by_time), 8) << "once taken away, the id may be given again";
}

// The range operations take the dates on a histogram over time and the numbers on one over a range;
// a date that is none is refused.
TEST_F(Histogram_values, RangeOperationsTakeDatesOrNumbersByTheHistogramsAxis) {
    vq_date from, to;
    ASSERT_TRUE(from.ScanByFormat("05/01/2026"));
    ASSERT_TRUE(to.ScanByFormat("12/01/2026"));
    for (CXHistogram* h : {by_time, by_number}) {
        ASSERT_TRUE(manager->SetCurrent(h));
        const std::vector<Value> args = {
            Value::from_long(handle(h)),      Value::from_number(2.5),        Value::from_long(1),
            Value::from_date(from.GetData()), Value::from_date(to.GetData()), Value::from_number(100),
            Value::from_number(250),          Value::from_bool(false),        Value::from_long(0)};
        call("AddValueToHistogramRange", args);
        ASSERT_EQ(h->GetData().size(), 1u);
        const SHistDataChange& c = h->GetData().front();
        EXPECT_EQ(c.m_nIntervalKind, h->IsTimeHistogram() ? 0 : 1);
        EXPECT_EQ(c.m_dStart, h->IsTimeHistogram() ? from.GetData() : 100.0);
        EXPECT_EQ(c.m_dEnd, h->IsTimeHistogram() ? to.GetData() : 250.0);
        EXPECT_EQ(c.m_dValue, 2.5);
        EXPECT_EQ(c.m_nIndex, 1);
        EXPECT_EQ(c.m_nCount, 1);
        call("RemoveValueFromHistogramRange", args);
        EXPECT_TRUE(h->GetData().empty());
    }
    // A histogram over a range needs no dates; one over time refuses what is no date, and keeps what
    // it had.
    ASSERT_TRUE(manager->SetCurrent(by_number));
    call("AddValueToHistogramRange",
         {Value::from_long(handle(by_number)), Value::from_number(1), Value::from_long(0), Value(), Value(),
          Value::from_number(0), Value::from_number(10), Value::from_bool(false), Value::from_long(0)});
    EXPECT_EQ(by_number->GetData().size(), 1u);
    ASSERT_TRUE(manager->SetCurrent(by_time));
    EXPECT_THROW(
        call("AddValueToHistogram",
             {Value::from_long(handle(by_time)), Value::from_number(1), Value::from_long(0),
              Value::from_text("domani"), Value::from_date(0), Value::from_bool(false), Value::from_long(0)}),
        basic_exeption);
    EXPECT_TRUE(by_time->GetData().empty());
}

// Histograms marked for a redraw are listed once each, by id, and redrawn when a script asks or the
// document is idle; a clear
// empties the current histogram whatever the handle's number.
TEST_F(Histogram_values, MarkedChartsAreRedrawnOnceEachInIdOrder) {
    std::vector<long> redrawn;
    for (CXHistogram* h : {by_time, by_number})
        h->SetRedraw([&redrawn, h] { redrawn.push_back(h->GetHistogramId()); });
    ASSERT_TRUE(manager->SetCurrent(by_number));
    call("ClearCurrentHistogram", {Value::from_long(handle(by_time)), Value::from_bool(true)});
    ASSERT_TRUE(manager->SetCurrent(by_time));
    add(handle(by_time), 1, 0, true);
    add(handle(by_time), 1, 0, true);
    ASSERT_EQ(manager->GetRefreshList().get_count(), 2);
    EXPECT_EQ(manager->GetRefreshList()[0], by_time);
    EXPECT_EQ(manager->GetRefreshList()[1], by_number);
    call("RefreshHistogramCharts", {Value::from_long(0)});
    EXPECT_EQ(redrawn, (std::vector<long>{by_time->GetHistogramId(), by_number->GetHistogramId()}));
    EXPECT_EQ(manager->GetRefreshList().get_count(), 0);
    call("RefreshHistogramCharts", {Value::from_long(0)});
    EXPECT_EQ(redrawn.size(), 2u) << "nothing is left to redraw";
    // The document's idle time redraws what is marked, too.
    add(handle(by_time), 1, 0, true);
    m_doc->OnIdle();
    EXPECT_EQ(redrawn.size(), 3u);
    EXPECT_EQ(manager->GetRefreshList().get_count(), 0);
    call("ReturnZeroSixArguments", {});
}

// The histograms page's cost histogram runs its script: the critical activities' costs become its
// "Attività critiche" series, and a value a script adds later shows once the charts are redrawn.
TEST_F(Histogram_values, TheCostHistogramShowsWhatItsScriptGives) {
    ASSERT_TRUE(run_on_project(m_doc, "r = self.Resources.CreateNewElement(\"element.Name = \"\"Crew\"\"\")\n"
                                      "r.CostPerHour = 10\n"
                                      "for each a in self.Activities\n"
                                      "  a.Start = \"05/01/2026\"\n"
                                      "  a.End = \"09/01/2026\"\n"
                                      "  a.Critical = true\n"
                                      "  s = a.Assignments.CreateNewElement(\"element.Units = 1\")\n"
                                      "  s.Resource = r\n"
                                      "next"));
    // The model's set-up switches the desktops on through the shell's system.InitDesktop; here it does
    // nothing.
    m_doc->GetBasicInterpreter()->machine().ns().system().set_function(
        "InitDesktop", [](Script_machine&, Args) { return Value::null(); }, 4, 4);
    ASSERT_TRUE(m_doc->PrecompileBasicModules()) << m_doc->GetLastErrorText();
    histograms::Histogram_holder holder;
    histograms::Histogram_frame frame(&holder);
    frame.set_presentation("Costs", project_item());
    frame.compute({0, 0, 600, 160});
    ASSERT_EQ(frame.values_script_error(), "");
    const auto& series = frame.cost_engine().record.series;
    ASSERT_EQ(series.get_count(), 6) << "four series and the two group totals";
    EXPECT_EQ(series[3].label, "Attività critiche");
    const auto sum_of = [](const histograms::Histogram_series& s) {
        double sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(s.values.get_count()); ++i)
            sum += s.value(i);
        return sum;
    };
    // Two activities of five working days, one unit of a resource at 10 an hour, eight hours a day.
    double critical = sum_of(series[3]);
    EXPECT_NEAR(critical, 2 * 5 * 8 * 10, 1e-6);

    CXHistogram* fed = frame.values_histogram();
    ASSERT_NE(fed, nullptr);
    ASSERT_EQ(manager->GetCurrent(), fed);
    add(manager->GetHandle(*fed), 1000, 0, true, 3);
    call("RefreshHistogramCharts", {Value::from_long(0)});
    critical = sum_of(series[3]);
    EXPECT_NEAR(critical, 2 * 5 * 8 * 10 + 1000, 1e-6);

    // A script that fails leaves the series empty and says why in the status bar.
    Presentation_resolver(frame.contract())
        .get_general_settings()
        ->add_expression_def(vq_string("NoSuchHistogramScript(histogram)"), 0,
                             histograms::Histogram_frame::values_script_setting);
    frame.refresh(false);
    EXPECT_NE(frame.values_script_error(), "");
    EXPECT_EQ(m_doc->GetStatusText().rfind("Lo script dei valori dell'istogramma non è riuscito: ", 0), 0u)
        << m_doc->GetStatusText();
    critical = sum_of(series[3]);
    EXPECT_EQ(critical, 0);
}

// The site's cost histogram gives itself no name: the model's tools ("OnStartingNewPresentation" of
// its GuiTool) name it after its presentation when the first histogram shows it, through the
// "Presentation" object the histogram hands them; the time histogram keeps the name it gives itself.
TEST_F(Histogram_values, TheModelsToolsNameTheSiteCostHistogramWhenItIsFirstShown) {
    // A namespace of its own with the program's types, as the program starts.
    struct Own_namespace {
        Own_namespace() { Script_machine::current().set_namespace(std::make_shared<Script_namespace>()); }
        ~Own_namespace() {
            if (Value* v = Script_machine::current().global_slot("vorelTools", false))
                *v = Value();
            Script_machine::current().set_namespace(nullptr);
        }
    } own;
    ASSERT_TRUE(script_types::install_script_types());
    Script_machine::current().ns().system().set_function(
        "InitDesktop", [](Script_machine&, Args) { return Value::null(); }, 4, 4);
    ASSERT_TRUE(m_doc->PrecompileBasicModules()) << m_doc->GetLastErrorText();
    // The modules' start-up code makes the tools before the first expression runs.
    Value result;
    ASSERT_TRUE(m_doc->NoncontextEvaluate(result, "1")) << m_doc->GetLastErrorText();
    histograms::Histogram_holder holder;
    histograms::Histogram_frame frame(&holder);
    frame.set_presentation("Costs along the site", project_item());
    EXPECT_EQ(frame.hook_error(), "");
    frame.compute({0, 0, 600, 160});
    EXPECT_EQ(frame.cost_engine().record.name, "Costs along the site");
    histograms::Histogram_frame costs(&holder);
    costs.set_presentation("Costs", project_item());
    EXPECT_EQ(costs.hook_error(), "");
    costs.compute({0, 0, 600, 160});
    EXPECT_EQ(costs.cost_engine().record.name, "Costi (migliaia)");
}

} // namespace
