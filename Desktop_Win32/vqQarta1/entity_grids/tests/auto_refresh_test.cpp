// Entity grids keep current: kernel changes to the listed collection and to shown values re-read the
// rows once, at idle time.
#include "entity_fixture.h"

#include "entity_grids/Entity_grid_watch.h"

#include "vqcore/update_request.h"
#include "vqkernel/sensors.h"

#include <functional>

namespace {

using namespace entitytest;

class Auto_refresh : public Planning_grid {
protected:
    // One idle pass: sensors deliver, then the grid serves its queued request. True when it re-read.
    bool idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
        auto entry = thread_update_requests()->take(static_cast<User_assistance_interface*>(grid));
        if (!entry)
            return false;
        grid->update_content(0, entry.get());
        return true;
    }
    std::string text(int col, long data) const {
        CVQGridItem* item = cell(col, data);
        return item ? item->GetItemText() : "<none>";
    }
};

TEST_F(Auto_refresh, KernelChangesReReadTheRowsAtIdle) {
    make_grid();
    ASSERT_EQ(text(col_code, 1), "A20");
    EXPECT_TRUE(idle()) << "the loaded rows are watched from idle time on";
    ASSERT_TRUE(grid->GetWatch() != nullptr && grid->GetWatch()->IsWatchingCollection());
    EXPECT_FALSE(idle()) << "nothing changed, nothing queued";

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    } cases[] = {
        {"a shown value", [&] { activity(1)->SetProperty(thread, "Code", variant("B20")); },
         [&] { return text(col_code, 1) == "B20"; }},
        {"two values of two rows, one re-read",
         [&] {
             activity(0)->SetProperty(thread, "Code", variant("X1"));
             activity(2)->SetProperty(thread, "Code", variant("X3"));
         },
         [&] { return text(col_code, 0) == "X1" && text(col_code, 2) == "X3"; }},
        {"a new element",
         [&] { activities->CreateNewElement(thread)->SetProperty(thread, "Code", variant("N7")); },
         [&] { return text(col_code, 6) == "N7"; }},
        {"an element deleted", [&] { activities->DeleteElement(thread, activity(0)); },
         [&] { return text(col_code, 0) == "B20"; }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_FALSE(c.shown()) << c.what << ": not before idle time";
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_TRUE(c.shown()) << c.what;
        idle(); // the re-read rows are watched again
        EXPECT_FALSE(idle()) << c.what << ": one re-read is enough";
    }
}

TEST_F(Auto_refresh, AChangeBeforeTheRowsAreWatchedIsNotLost) {
    make_grid();
    // The rows were loaded; the value changes before idle time sets their watch up.
    activity(1)->SetProperty(thread, "Code", variant("early"));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(idle()) << "the change since loading re-reads the rows";
    EXPECT_EQ(text(col_code, 1), "early");
}

TEST_F(Auto_refresh, OnlyShownRowsAreWatchedAndTheSwitchTurnsItOff) {
    for (int i = 0; i < 40; ++i)
        activities->CreateNewElement(thread)->SetProperty(thread, "Code",
                                                          variant(("M" + std::to_string(i)).c_str()));
    make_grid(640, 160);
    idle();
    const int loaded = grid->GetLoadedRowsNo();
    ASSERT_LT(loaded, 46);
    EXPECT_LE(grid->GetWatch()->GetWatchedRowCount(), loaded);
    activities->GetAt(44)->SetProperty(thread, "Code", variant("far below"));
    EXPECT_FALSE(idle()) << "a row out of view changed";

    grid->SetAutoRefresh(false);
    activity(0)->SetProperty(thread, "Code", variant("off"));
    EXPECT_FALSE(idle());
    EXPECT_EQ(text(col_code, 0), "A10");
    grid->SetAutoRefresh(true);
    EXPECT_EQ(text(col_code, 0), "off") << "turning it on reads the rows again";
}

TEST_F(Auto_refresh, AGridDestroyedWithAChangePendingIsNeverReached) {
    make_grid();
    activity(1)->SetProperty(thread, "Code", variant("late"));
    control.reset();
    grid = nullptr;
    while (CTimerManager::instance().OnIdle()) {
    }
    SUCCEED();
}

} // namespace
