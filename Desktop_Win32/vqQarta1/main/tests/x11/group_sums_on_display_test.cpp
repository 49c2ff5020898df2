// The activities sheet grouped by start location on a real X server: each group row's "Durata" is the
// sum of the durations of the activities under it, as the sheet's own copy of its data gives them.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

// Six activities at two places, two of each length: short, middle and long.
const std::string timed_activities = pier_and_portal_activities("  a.StartLocation = pier\n"
                                                                "  if i mod 2 = 0 then\n"
                                                                "    a.StartLocation = portal\n"
                                                                "  end if\n"
                                                                "  a.Start = #2027-03-01#\n"
                                                                "  a.End = #2027-03-02#\n"
                                                                "  if i > 2 then\n"
                                                                "    a.End = #2027-03-04#\n"
                                                                "  end if\n"
                                                                "  if i > 4 then\n"
                                                                "    a.End = #2027-03-09#\n"
                                                                "  end if\n");

double number_of(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    try {
        return text.empty() ? 0.0 : std::stod(text);
    } catch (const std::exception&) {
        return -1.0;
    }
}

// A group's duration as its row shows it, and the sum of its activities' durations.
using Group_sums = std::map<std::string, std::pair<double, double>>;

// The groups of a grouped sheet's copied rows (group rows carry no code; the activities under a group
// follow it); none without a Codice, Nome or Durata column.
std::optional<Group_sums> group_sums_of(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty())
        return std::nullopt;
    const std::vector<std::string>& header = rows.front();
    const auto column = [&](const std::string& caption) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), caption) - header.begin());
    };
    const std::size_t code = column("Codice"), name = column("Nome"), duration = column("Durata");
    if (std::max({code, name, duration}) >= header.size())
        return std::nullopt;
    Group_sums out;
    std::string group;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        if (row.size() <= std::max({code, name, duration}))
            continue;
        if (row[code].empty()) {
            group = row[name];
            out[group].first = number_of(row[duration]);
        } else {
            out[group].second += number_of(row[duration]);
        }
    }
    return out;
}

TEST_P(OnDisplay, TheGroupRowsOfTheActivitiesSheetSumTheirDurations) {
    const std::optional<Shown_sheet> opened =
        open_sheet_showing(make_project("group-sums.qvp", timed_activities), 7);
    ASSERT_TRUE(opened);
    const Box band = opened->band;
    const auto lines = [&] { return text_lines_in(band); };
    // "Group by start location": the tenth of the sheet's operations counted up from the last.
    { ASSERT_TRUE(run_operation_from_end(band, 9, "sums-group")) << "the sheet brought no operations menu"; }
    ASSERT_TRUE(wait_until([&] { return lines().size() == 9; })) << lines().size() << " lines: no groups";
    shot("sums-grouped");
    // The header's menu copies the sheet's data: its last entries are "Copia dati nel ritaglio", "Reset
    // to default" and "Impostazioni".
    const Sheet_rows rows = rows_copied_from_header(band, 9, "sums");
    ASSERT_FALSE(rows.empty()) << "the sheet's data did not reach the clipboard";
    const std::optional<Group_sums> sums = group_sums_of(rows);
    ASSERT_TRUE(sums) << "no Codice, Nome or Durata column";
    std::string copied;
    for (const auto& row : rows) {
        for (const std::string& cell : row)
            copied += cell + " | ";
        copied += "\n";
    }
    ASSERT_EQ(sums->size(), 2u) << "two groups, Pier and Portal:\n" << copied;
    for (const auto& [g, sum] : *sums) {
        EXPECT_GT(sum.first, 0.0) << g;
        EXPECT_DOUBLE_EQ(sum.first, sum.second) << g << ": the group row sums its activities' durations";
    }
    EXPECT_GT(sums->begin()->second.first + sums->rbegin()->second.first, 0.0);
    EXPECT_TRUE(program_running());
}

// A duration typed into an activity's row of the grouped sheet: its group row's "Durata" follows, and
// the other group's stays.
TEST_P(OnDisplay, AGroupRowsDurationFollowsADurationTypedUnderIt) {
    const std::optional<Shown_sheet> opened =
        open_sheet_showing(make_project("group-sums-typed.qvp", timed_activities), 7);
    ASSERT_TRUE(opened);
    const Box band = opened->band;
    const auto lines = [&] { return text_lines_in(band); };
    { ASSERT_TRUE(run_operation_from_end(band, 9)) << "the sheet brought no operations menu"; }
    ASSERT_TRUE(wait_until([&] { return lines().size() == 9; })) << lines().size() << " lines: no groups";
    // The groups' rows as the sheet copies them: group name to its sum, and its activities' sum.
    const auto sums = [&] { return group_sums_of(rows_copied_from_header(band, 9)).value_or(Group_sums()); };
    const auto before = sums();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(before.count("Pier"));
    EXPECT_DOUBLE_EQ(before.at("Pier").first, before.at("Pier").second);
    // The first activity row, under the first group: a click on its name, then three columns on to
    // "Durata" (Nome, Inizio, Fine, Durata).
    // Lines: the header, the first group, its first activity.
    const std::vector<int> shown = lines();
    ASSERT_GE(shown.size(), 3u);
    input().click(band.x + band.w / 2, shown[2]);
    ASSERT_TRUE(wait_ready());
    for (int i = 0; i < 3; ++i)
        input().key("Right");
    input().key("F2");
    ASSERT_TRUE(wait_ready());
    input().type("10");
    input().key("Return");
    ASSERT_TRUE(wait_ready());
    shot("sums-typed");
    std::map<std::string, std::pair<double, double>> after;
    EXPECT_TRUE(wait_until([&] {
        after = sums();
        return after.count("Pier") && after.at("Pier").second != before.at("Pier").second;
    })) << "the typed duration did not reach the sheet";
    ASSERT_TRUE(after.count("Pier") && after.count("Portal"));
    EXPECT_DOUBLE_EQ(after.at("Pier").first, after.at("Pier").second) << "the group row follows its rows";
    EXPECT_DOUBLE_EQ(after.at("Portal").first, before.at("Portal").first);
    EXPECT_TRUE(program_running());
}

} // namespace
} // namespace x11test
