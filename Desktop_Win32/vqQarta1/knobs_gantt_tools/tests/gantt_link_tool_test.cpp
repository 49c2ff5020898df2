#include "knobs_gantt_tools/Gantt_link_tool.h"

#include "knobs_gantt_tools/Gantt_description_tools.h"

#include "figura/gantt_codes.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/tests/kernel_thread.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace type = gantt_link_type;

// Every row of the table of types after a relink: which end moved, the type before, the part of the
// bar let go on.
TEST(Gantt_link_tool, TheTypeAfterARelinkFollowsTheMovedEndsSideAndKeepsTheOthers) {
    struct Case {
        bool start_moved;
        long before;
        long on_start_half, on_finish_half;
    };
    const std::vector<Case> table = {
        {true, 1, 1, 3},  {true, 3, 1, 3},  {true, 2, 2, 4},  {true, 4, 2, 4},
        {false, 1, 1, 2}, {false, 2, 1, 2}, {false, 3, 3, 4}, {false, 4, 3, 4},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.start_moved ? "start" : "end") + " moved, type " +
                     std::to_string(c.before));
        EXPECT_EQ(Gantt_link_tool::relinked_type(c.start_moved, c.before, gantt_hit::start_link_zone),
                  c.on_start_half);
        EXPECT_EQ(Gantt_link_tool::relinked_type(c.start_moved, c.before, gantt_hit::end_link_zone),
                  c.on_finish_half);
        // Any other part of a bar leaves the type alone.
        for (const long hit : {0L, 1L, 17L, 19L, 34L, 35L})
            EXPECT_EQ(Gantt_link_tool::relinked_type(c.start_moved, c.before, hit), c.before);
    }
    // A type outside 1 to 4 stays what it is.
    for (const long outside : {0L, 5L, -1L})
        for (const bool start : {true, false})
            EXPECT_EQ(Gantt_link_tool::relinked_type(start, outside, gantt_hit::end_link_zone), outside);
    // The types are the sides the project's kinds name.
    EXPECT_EQ(type::of_kind("SS"), 1);
    EXPECT_EQ(type::of_kind("sf"), 2);
    EXPECT_EQ(type::of_kind("FS"), 3);
    EXPECT_EQ(type::of_kind("FF"), 4);
    EXPECT_EQ(type::of_kind("FX"), 0);
    EXPECT_EQ(type::of_kind("FSS"), 0);
    // Or by number; the fifth type has its number only.
    EXPECT_EQ(type::of_kind("3"), 3);
    EXPECT_EQ(type::of_kind("5"), 5);
    EXPECT_EQ(type::of_kind("6"), 0);
    EXPECT_EQ(type::of_kind("0"), 0);
    EXPECT_STREQ(type::kind_of(5), "");
    for (long t = 1; t <= 4; ++t)
        EXPECT_EQ(type::of_kind(type::kind_of(t)), t);
    EXPECT_STREQ(type::kind_of(7), "");
    EXPECT_EQ(gantt_hit::link_zone_of_end(17), 33);
    EXPECT_EQ(gantt_hit::link_zone_of_end(19), 36);
    EXPECT_EQ(gantt_hit::link_zone_of_end(1), 0);
}

TEST(Gantt_link_tool, TheStatementsAreMadeOfTheTemplatesTextAndTheProgramsOwnNumbers) {
    EXPECT_EQ(Gantt_link_tool::hit_statement("g_nLinkHit ", 33), "g_nLinkHit = 33");
    EXPECT_EQ(Gantt_link_tool::hit_statement("", 36), "");
    EXPECT_EQ(Gantt_link_tool::type_statement("self.Kind", 3), "self.Kind = \"FS\"");
    EXPECT_EQ(Gantt_link_tool::type_statement("self.Kind", 9), "");
    EXPECT_EQ(Gantt_link_tool::type_statement("", 1), "");
}

// The default repository's planning model and its link template, and a template whose end scripts
// refuse; a project with four activities.
class Gantt_link_scripts : public ::testing::Test {
public:
    void SetUp() override {
        thread = start_kernel_thread();
        auto& engine = qEngine_resources::instance();
        std::vector<kernel::repository::Source> sources;
        for (const char* file : {"system/10_system.qvrs", "Vorel20/10_calendars.qvrs",
                                 "Vorel20/20_planning.qvrs", "Vorel20/56_charts.qvrs"}) {
            std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/" + file);
            std::stringstream text;
            text << in.rdbuf();
            sources.push_back({file, text.str()});
        }
        sources.push_back({"refusing.qvrs", R"(
item SensorTemplate 70001
  Id = 786825218
  Name = "RefusingLink"
end
item TemplateField 70001 in SensorTemplate:70001.Fields
  Key = "CreateEndLink"
  Expression = "dim l\nl = self.Links.CreateNewElement()\nl.Predecessor = choice\nl.Kind = \"FS\"\nl\n"
end
item TemplateField 70002 in SensorTemplate:70001.Fields
  Key = "EndLink"
  Expression = "self.Successor = choice\nself.NoSuchMember = 1\n"
end
item TemplateField 70003 in SensorTemplate:70001.Fields
  Key = "RelinkEnd"
  Expression = "self.Successor = choice\nself.NoSuchMember = 1\n"
end
item TemplateField 70004 in SensorTemplate:70001.Fields
  Key = "CreateStartLink"
  Expression = "0"
end
item TemplateField 70005 in SensorTemplate:70001.Fields
  Key = "RelinkStart"
  Expression = "self.Predecessor = null\n"
end
)"});
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(sources, 9, errors))
            << (errors.empty() ? "" : errors.front());
        qType* project_type = engine.get_qtype("tl_Project");
        ASSERT_NE(project_type, nullptr);
        project = engine.create_item(thread, project_type);
        ASSERT_NE(project, nullptr);
        activities = project->get_collection("Activities");
        links = project->get_collection("Links");
        ASSERT_TRUE(activities && links);
        for (int i = 0; i < 4; ++i)
            a[i] = activities->CreateNewElement(thread);
        // An activity of a second project, as another window may show it.
        qItem* other_project = engine.create_item(thread, project_type);
        ASSERT_NE(other_project, nullptr);
        elsewhere = other_project->get_collection("Activities")->CreateNewElement(thread);
        ASSERT_NE(elsewhere, nullptr);
        thread->commit_transaction(0, 0, 0);
        thread->clear_undo_history();
    }
    void TearDown() override {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    qItem* end_of(qItem* link, const char* which) {
        variant v;
        return link->GetProperty(thread, which, v) ? v.GetItem() : nullptr;
    }
    int live_links() {
        int n = 0;
        for (int i = 0; i < links->GetElementsNo(); ++i)
            n += links->GetAt(i) && !links->GetAt(i)->is_deleted() ? 1 : 0;
        return n;
    }

    qThread* thread = nullptr;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    qCollection* links = nullptr;
    qItem* a[4] = {};
    qItem* elsewhere = nullptr;
};

TEST_F(Gantt_link_scripts, ALinkDrawnIsMadeByTheTemplatesScriptsWithTheSideItWasLetGoOnAsOneStep) {
    struct Case {
        bool from_start;
        long hit;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {false, gantt_hit::start_link_zone, "FS"},
        {false, gantt_hit::end_link_zone, "FF"},
        {true, gantt_hit::start_link_zone, "SS"},
        {true, gantt_hit::end_link_zone, "SF"},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string error;
        qItem* link = Gantt_link_tool::make_link(a[0], c.from_start, a[1], c.hit, &error);
        ASSERT_NE(link, nullptr) << error;
        ++made;
        EXPECT_EQ(end_of(link, "Predecessor"), a[0]);
        EXPECT_EQ(end_of(link, "Successor"), a[1]);
        EXPECT_EQ(link->getQString("Kind").str(), c.kind);
        EXPECT_EQ(live_links(), made);
        EXPECT_EQ(thread->undo_steps(), static_cast<std::size_t>(made)) << "one undo step a link";
        EXPECT_FALSE(thread->has_open_transaction());
    }
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(live_links(), made - 1) << "Ctrl+Z takes the last link back whole";
}

// Every way a new link or a relink can fail leaves the project as it was: no link, no half-made one,
// no undo step, the moved link on its old ends with its old kind.
TEST_F(Gantt_link_scripts, AFailedLinkOrRelinkLeavesNothingBehindAndTheOldEndsInPlace) {
    std::string error;
    qItem* kept = Gantt_link_tool::make_link(a[0], false, a[1], gantt_hit::start_link_zone, &error);
    ASSERT_NE(kept, nullptr) << error;
    const std::size_t steps = thread->undo_steps();
    struct Case {
        const char* name;
        std::function<bool()> attempt;
        bool says_why;
    };
    const std::vector<Case> cases = {
        {"let go on nothing",
         [&] {
             return Gantt_link_tool::make_link(a[2], false, nullptr, gantt_hit::start_link_zone) != nullptr;
         },
         false},
        {"let go on the bar itself",
         [&] {
             return Gantt_link_tool::make_link(a[2], false, a[2], gantt_hit::start_link_zone, &error) !=
                    nullptr;
         },
         true},
        {"linked so already",
         [&] {
             return Gantt_link_tool::make_link(a[0], false, a[1], gantt_hit::start_link_zone, &error) !=
                    nullptr;
         },
         true},
        {"let go on an activity of another project",
         [&] {
             return Gantt_link_tool::make_link(a[2], false, elsewhere, gantt_hit::start_link_zone, &error) !=
                    nullptr;
         },
         true},
        {"the end script refuses",
         [&] {
             return Gantt_link_tool::make_link(a[2], false, a[3], gantt_hit::start_link_zone, &error,
                                               "RefusingLink") != nullptr;
         },
         true},
        {"the create script makes no link",
         [&] {
             return Gantt_link_tool::make_link(a[2], true, a[3], gantt_hit::start_link_zone, &error,
                                               "RefusingLink") != nullptr;
         },
         true},
        {"the tool's own template refuses, before the named one",
         [&] {
             return Gantt_link_tool::make_link(
                        a[2], false, a[3], gantt_hit::start_link_zone, &error, Gantt_link_tool::link_template,
                        Gantt_link_tool::template_of(Gantt_link_tool::end_tool_id)) != nullptr;
         },
         true},
        {"a template without scripts",
         [&] {
             return Gantt_link_tool::make_link(a[2], false, a[3], gantt_hit::start_link_zone, &error,
                                               "NoSuchTemplate") != nullptr;
         },
         true},
        {"the end moved onto the start's bar",
         [&] {
             return Gantt_link_tool::relink(kept, false, a[0], gantt_hit::end_link_zone, type::finish_start,
                                            "self.Kind", &error);
         },
         true},
        {"relinked onto an activity of another project",
         [&] {
             return Gantt_link_tool::relink(kept, false, elsewhere, gantt_hit::end_link_zone,
                                            type::finish_start, "self.Kind", &error);
         },
         true},
        {"the relink script refuses",
         [&] {
             return Gantt_link_tool::relink(kept, false, a[2], gantt_hit::end_link_zone, type::finish_start,
                                            "self.Kind", &error, "RefusingLink");
         },
         true},
        {"the relink script leaves no start",
         [&] {
             return Gantt_link_tool::relink(kept, true, a[2], gantt_hit::end_link_zone, type::finish_start,
                                            "self.Kind", &error, "RefusingLink");
         },
         true},
        {"the type target refuses",
         [&] {
             return Gantt_link_tool::relink(kept, false, a[2], gantt_hit::end_link_zone, type::finish_start,
                                            "self.NoSuchMember", &error);
         },
         true},
        {"relinked onto nothing",
         [&] {
             return Gantt_link_tool::relink(kept, false, nullptr, gantt_hit::end_link_zone,
                                            type::finish_start, "self.Kind", &error);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(c.attempt());
        EXPECT_EQ(!error.empty(), c.says_why) << error;
        EXPECT_EQ(live_links(), 1) << "a half-made link stayed";
        EXPECT_FALSE(thread->has_open_transaction());
        EXPECT_EQ(thread->undo_steps(), steps);
        EXPECT_FALSE(kept->is_deleted());
        EXPECT_EQ(end_of(kept, "Predecessor"), a[0]);
        EXPECT_EQ(end_of(kept, "Successor"), a[1]);
        EXPECT_EQ(kept->getQString("Kind").str(), "FS");
    }
}

TEST_F(Gantt_link_scripts, ARelinkMovesTheEndAndGivesTheLinkTheTypeOfTheSideItWasLetGoOn) {
    std::string error;
    qItem* link = Gantt_link_tool::make_link(a[0], false, a[1], gantt_hit::start_link_zone, &error);
    ASSERT_NE(link, nullptr) << error;
    // The end onto a[2]'s finish: FS becomes FF.
    ASSERT_TRUE(Gantt_link_tool::relink(link, false, a[2], gantt_hit::end_link_zone, type::finish_start,
                                        "self.Kind", &error))
        << error;
    EXPECT_EQ(end_of(link, "Successor"), a[2]);
    EXPECT_EQ(link->getQString("Kind").str(), "FF");
    // The start onto a[3]'s start: FF becomes SF.
    ASSERT_TRUE(Gantt_link_tool::relink(link, true, a[3], gantt_hit::start_link_zone, type::finish_finish,
                                        "self.Kind", &error))
        << error;
    EXPECT_EQ(end_of(link, "Predecessor"), a[3]);
    EXPECT_EQ(link->getQString("Kind").str(), "SF");
    // Let go on no side of the bar: the end moves, the type stays.
    ASSERT_TRUE(Gantt_link_tool::relink(link, false, a[1], 0, type::start_finish, "self.Kind", &error))
        << error;
    EXPECT_EQ(end_of(link, "Successor"), a[1]);
    EXPECT_EQ(link->getQString("Kind").str(), "SF");
    // Each relink one undo step.
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(end_of(link, "Successor"), a[2]);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(end_of(link, "Predecessor"), a[0]);
    EXPECT_EQ(link->getQString("Kind").str(), "FF");
}

// A chart's ground as the description link tool sees it: one description under every point, and one
// bar (its activity, the part hit and the script the bar gives for that part) under every point.
class Bar_ground : public Gantt_description_ground {
public:
    std::uint32_t row_activity(POINT) const override { return 0; }
    bool day_at(POINT, vq_date&) const override { return false; }
    std::uint32_t task_at(POINT, long& part) const override {
        part = hit;
        return task;
    }
    std::string pin_script(POINT, long part) const override { return part == hit ? script : std::string(); }
    std::uint32_t description_at(POINT) const override { return description; }
    void show_dragged(std::uint32_t carried, const POINT*) override { shown = carried; }
    void show_range(const POINT*, const POINT*) override {}
    std::uint32_t description = 0, task = 0, shown = 0;
    long hit = 0;
    std::string script;
};

// A description dragged with the link tool: from the press to the release (or Escape, or another
// tool chosen) the thread is in a tracking step. Let go on a bar's part, the description is pinned
// there, and the script the bar gives for that part runs on it in the move's one step; a failing one
// leaves everything as it was.
TEST_F(Gantt_link_scripts, ADescriptionLetGoOnABarIsTrackedFromThePressAndRunsTheBarsPinScript) {
    qItem* d = a[0]->get_collection(gantt_descriptions::collection)->CreateNewElement(thread);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->SetProperty(thread, "Text", variant("Note")));
    thread->commit_transaction(0, 0, 0);
    Bar_ground ground;
    ground.description = d->get_handle();
    ground.task = a[1]->get_handle();
    ground.hit = 17;
    Gantt_description_link_tool tool;
    SToolInitInfo context;
    context.tracker = &ground;
    tool.InitContext(context);
    const auto texts = [&](qItem* activity) {
        std::vector<std::string> out;
        const qCollection* list = activity->find_collection(gantt_descriptions::collection);
        for (int i = 0; list && i < list->GetElementsNo(); ++i)
            if (qItem* item = list->GetAt(i); item && !item->is_deleted()) {
                variant text, pin;
                item->GetProperty(thread, "Text", text);
                item->GetProperty(thread, "Pin", pin);
                out.push_back(text.ToString().str() + "@" + std::to_string(pin.ToLong()));
            }
        return out;
    };

    // Given up: by Escape or by another tool, the step ends and nothing changed.
    for (const bool escape : {true, false}) {
        tool.OnLButtonDown(5, 5, 0);
        EXPECT_EQ(thread->tracking_depth(), 1) << "the press opens the drag's tracking step";
        EXPECT_EQ(ground.shown, d->get_handle());
        if (escape)
            EXPECT_EQ(tool.OnKeyDown(VK_ESCAPE, 1), 1);
        else
            tool.OnUnselect();
        EXPECT_EQ(thread->tracking_depth(), 0);
        EXPECT_EQ(ground.shown, 0u);
    }
    EXPECT_EQ(texts(a[0]), std::vector<std::string>{"Note@0"});

    const auto first_of = [](qItem* activity) {
        return activity->get_collection(gantt_descriptions::collection)->GetAt(0)->get_handle();
    };
    struct Case {
        const char* bar_script;
        std::vector<std::string> first, second; // the two activities' descriptions after the release
        bool step;                              // one undo step more
    };
    const std::vector<Case> cases = {
        {"self.NoSuchMember = 1", {"Note@0"}, {}, false},
        {"self.Text = self.Text & \" at the start\"\n", {}, {"Note at the start@17"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar_script);
        ground.script = c.bar_script;
        ground.description = first_of(a[0]);
        const std::size_t steps = thread->undo_steps();
        tool.OnLButtonDown(5, 5, 0);
        ASSERT_EQ(thread->tracking_depth(), 1);
        tool.OnMouseMove(40, 8, 1);
        EXPECT_EQ(tool.OnLButtonUp(40, 8, 0), tool_result::tracking_ended);
        EXPECT_EQ(thread->tracking_depth(), 0) << "the release ends the step";
        EXPECT_EQ(texts(a[0]), c.first);
        EXPECT_EQ(texts(a[1]), c.second);
        EXPECT_EQ(thread->undo_steps(), steps + (c.step ? 1 : 0));
    }
    // A bar that gives no script for the part: pinned by the part alone.
    ground.script.clear();
    ground.hit = 19;
    ground.description = first_of(a[1]);
    tool.OnLButtonDown(5, 5, 0);
    tool.OnLButtonUp(40, 8, 0);
    EXPECT_EQ(texts(a[1]), std::vector<std::string>{"Note at the start@19"});
    // Undone, the move and the bar's script go together.
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(texts(a[1]), std::vector<std::string>{"Note at the start@17"});
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(texts(a[0]), std::vector<std::string>{"Note@0"});
    EXPECT_TRUE(texts(a[1]).empty());
}

// A chart's ground with rows along y: each row's activity (0: a row without one) and its extent; the
// header lies above 0. The day under a point is the first of January 2027 and x / 10 days more.
class Row_ground : public Bar_ground {
public:
    struct Row {
        std::int32_t start, end;
        std::uint32_t activity;
    };
    bool row_at(POINT p, Gantt_ground_row& out) const override {
        if (rows.empty() || p.y < 0)
            return false;
        out = Gantt_ground_row{};
        const Row* hit = &rows.back();
        for (const Row& r : rows)
            if (p.y >= r.start && p.y < r.end)
                hit = &r;
        out.beyond_last = p.y >= rows.back().end;
        out.item = hit->activity;
        out.start = hit->start;
        out.end = hit->end;
        return true;
    }
    bool has_rows() const override { return !rows.empty(); }
    void unselect_all() override { ++unselected; }
    int unselected = 0;
    std::uint32_t row_activity(POINT p) const override {
        Gantt_ground_row r;
        return row_at(p, r) && !r.beyond_last ? r.item : 0;
    }
    bool day_at(POINT p, vq_date& day) const override {
        day = vq_date(2027, 1, 1 + p.x / 10);
        return true;
    }
    std::vector<Row> rows;
};

// The description tools take a row only where a press lies on one: the location's code, with the
// row's edge and span, decides. The delayed tool has the chart drop its selection and hands its range
// to the scripts before it inserts.
TEST_F(Gantt_link_scripts, TheDescriptionToolsInsertOnlyOnARowAndTheDelayedOneHandsItsRangeToTheScripts) {
    Row_ground ground;
    struct Where {
        bool rows;
        POINT at;
        int code;
        std::int32_t edge, span;
    };
    const std::vector<Where> places = {
        {false, {5, 50}, Gantt_description_location::no_rows, 0, 0},
        {true, {5, -5}, Gantt_description_location::off_cells, 0, 0},
        {true, {5, 420}, Gantt_description_location::past_last_row, 100, 150},
        {true, {5, 50}, Gantt_description_location::on_row, 0, 100},
        {true, {5, 120}, Gantt_description_location::on_row, 100, 150},
    };
    for (const Where& w : places) {
        ground.rows.clear();
        if (w.rows)
            ground.rows = {{0, 100, a[0]->get_handle()}, {100, 250, a[1]->get_handle()}};
        const Gantt_description_location at = Gantt_description_location::of(ground, w.at);
        EXPECT_EQ(at.code, w.code) << w.at.y;
        EXPECT_EQ(at.row_edge, w.edge) << w.at.y;
        EXPECT_EQ(at.row_span, w.span) << w.at.y;
    }
    EXPECT_EQ(default_pin_script(3), "self.Figure.FigurePos.SetPinOptionByHitCode (3)");

    const auto count = [](qItem* activity) {
        const qCollection* list = activity->find_collection(gantt_descriptions::collection);
        return list ? list->GetElementsNo() : 0;
    };
    SToolInitInfo context;
    context.tracker = &ground;
    // A press makes one on the row pressed, none past the last row.
    Gantt_description_insert_tool insert;
    insert.InitContext(context);
    insert.OnLButtonDown(30, 120, 0);
    EXPECT_EQ(count(a[1]), 1);
    EXPECT_EQ(insert.row_edge(), 100);
    EXPECT_EQ(insert.row_span(), 150);
    insert.OnLButtonDown(30, 400, 0);
    EXPECT_EQ(count(a[1]), 1);

    // A range ending on the first row: its activity takes one at the range's first day.
    Gantt_description_delayed_insert_tool delayed;
    delayed.InitContext(context);
    delayed.OnLButtonDown(200, 180, 0);
    delayed.OnMouseMove(150, 90, 0);
    EXPECT_EQ(delayed.OnLButtonUp(120, 60, 0), tool_result::tracking_ended);
    ASSERT_EQ(count(a[0]), 1);
    EXPECT_EQ(ground.unselected, 1) << "the chart drops its selection first";
    variant date;
    a[0]->find_collection(gantt_descriptions::collection)->GetAt(0)->GetProperty(thread, "Date", date);
    EXPECT_EQ(date.GetDate(), vq_date(2027, 1, 13));
    Qarta_vm_commander vm;
    EXPECT_EQ(
        kernel::script::to_text(vm.evaluate_ui(
            "RangeX1 & \",\" & RangeY1 & \",\" & RangeX2 & \",\" & RangeY2", kernel::script::Value::null())),
        "200,180,120,60");
    // Ending off the rows, none.
    delayed.OnLButtonDown(200, 180, 0);
    delayed.OnLButtonUp(120, -10, 0);
    EXPECT_EQ(count(a[0]) + count(a[1]), 2);
}

} // namespace
