// The scheduler against an independent one: a seeded random network of 200 activities over one
// calendar (Monday to Friday and a few holidays), finish-to-start and start-to-start links with lags,
// written for TaskJuggler 3 (`tj3`), whose early dates must agree with ours for every activity.
//
// Conventions that differ, and how the comparison takes them:
// - tj3 reports a start as the moment the links allow (the evening the predecessor or the lag ends,
//   16:00 with the working hours written here); we report the first day worked. A tj3 start at or after
//   the end of the working hours is taken as the next working day, any other as the first working day
//   from its date.
// - tj3 ends a task at the end of its last working hour; that date is our End as it stands.
// - tj3 counts lags ("gaplength") in working hours of 8-hour days; ours are whole working days: the
//   network uses whole days only.
#include "document/schedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using namespace planning::schedule;

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string iso(std::int32_t day) {
    const vq_date date = vq_date::FromData(day * vq_date::minutes_per_day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.GetYear(), date.GetMonth() + 1, date.GetDay());
    return text;
}

// "2027-03-09 16:00" as a day and a minute of the day.
bool parse(const std::string& text, std::int32_t& day, int& minute) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &m, &d, &hh, &mm) != 5)
        return false;
    day = CCalendarCalculator::day_of(vq_date(y, m, d));
    minute = hh * 60 + mm;
    return true;
}

TEST(Schedule_against_tj3, EarlyDatesOfASeededRandomNetworkAgree) {
    if (!on_path("tj3"))
        GTEST_SKIP() << "tj3 (Debian package tj3) is not installed: the comparison with TaskJuggler 3 "
                        "did not run";
    const std::int32_t first = CCalendarCalculator::day_of(vq_date(2027, 3, 1));
    const std::vector<std::int32_t> holidays = {first + 9, first + 30, first + 31, first + 66};
    std::vector<std::pair<std::int32_t, std::int32_t>> off;
    off.reserve(holidays.size());
    for (std::int32_t h : holidays)
        off.emplace_back(h, h + 1);
    Network net;
    net.calendars.emplace_back(false);
    net.calendars[0].Init(Calendar_definition{480, 960, 0x3E, off});

    std::mt19937 random(20270301);
    constexpr int count = 200;
    std::ostringstream tjp;
    tjp << "project p \"Random network\" " << iso(first) << " +3y {\n"
        << "  timezone \"UTC\"\n  workinghours mon - fri 8:00 - 16:00\n  workinghours sat, sun off\n"
        << "  dailyworkinghours 8\n}\n";
    for (std::int32_t h : holidays)
        tjp << "leaves holiday \"h" << h << "\" " << iso(h) << "\n";
    for (int i = 0; i < count; ++i) {
        Task t;
        t.duration = static_cast<std::int32_t>(random() % 10 + 1);
        t.start = first + static_cast<std::int32_t>(random() % 40);
        tjp << "task t" << i << " \"T" << i << "\" {\n  length " << t.duration << "d\n";
        const int preds = i < 5 || random() % 5 == 0 ? 0 : static_cast<int>(random() % 3 + 1);
        std::vector<int> chosen;
        for (int k = 0; k < preds; ++k) {
            const int p = static_cast<int>(random() % static_cast<unsigned>(i));
            if (std::find(chosen.begin(), chosen.end(), p) != chosen.end())
                continue;
            chosen.push_back(p);
            Link l;
            l.predecessor = p;
            l.successor = i;
            l.kind = random() % 4 == 0 ? Link_kind::start_to_start : Link_kind::finish_to_start;
            l.lag = static_cast<std::int32_t>(random() % 4);
            net.links.push_back(l);
            tjp << "  depends t" << p << " {" << (l.kind == Link_kind::start_to_start ? " onstart" : "");
            if (l.lag > 0)
                tjp << " gaplength " << l.lag << "d";
            tjp << " }\n";
        }
        if (chosen.empty())
            tjp << "  start " << iso(t.start) << "\n";
        tjp << "}\n";
        net.tasks.push_back(t);
    }
    tjp << "taskreport \"early\" { formats csv columns id, start, end timeformat \"%Y-%m-%d %H:%M\" }\n";

    char dir_template[] = "/tmp/vq_tj3_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    const std::filesystem::path dir(dir_template);
    std::ofstream(dir / "network.tjp") << tjp.str();
    const std::string command = "cd '" + dir.string() + "' && TZ=UTC tj3 --silent --no-color -o '" +
                                dir.string() + "' network.tjp > tj3.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "tj3 failed; see " << (dir / "tj3.log");

    std::map<int, std::pair<std::string, std::string>> theirs;
    std::ifstream csv(dir / "early.csv");
    for (std::string line; std::getline(csv, line);) {
        std::string fields[3];
        std::stringstream in(line);
        for (std::string& f : fields) {
            std::getline(in, f, ';');
            if (f.size() >= 2 && f.front() == '"')
                f = f.substr(1, f.size() - 2);
        }
        if (fields[0].size() > 1 && fields[0][0] == 't')
            theirs[std::atoi(fields[0].c_str() + 1)] = {fields[1], fields[2]};
    }
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(count)) << "tasks in tj3's report";

    const Result ours = compute(net);
    ASSERT_EQ(ours.error, "");
    const CCalendarCalculator& c = net.calendars[0];
    for (int i = 0; i < count; ++i) {
        std::int32_t start = 0, end = 0;
        int start_minute = 0, end_minute = 0;
        ASSERT_TRUE(parse(theirs[i].first, start, start_minute)) << theirs[i].first;
        ASSERT_TRUE(parse(theirs[i].second, end, end_minute)) << theirs[i].second;
        if (start_minute >= 960)
            ++start;
        const auto first_worked = static_cast<std::int32_t>(c.WorkingDayAt(c.WorkingDaysBefore(start)));
        EXPECT_EQ(iso(ours.dates[static_cast<std::size_t>(i)].early_start), iso(first_worked))
            << "t" << i << " start (tj3 " << theirs[i].first << ")";
        EXPECT_EQ(iso(ours.dates[static_cast<std::size_t>(i)].early_finish), iso(end))
            << "t" << i << " end (tj3 " << theirs[i].second << ")";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
