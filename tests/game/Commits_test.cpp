// A change that writes several keys reaches the disk in one commit: a kill between any two of
// the store's commits leaves each group of keys wholly as it was or wholly changed. The store's
// back end here keeps the durable state after every commit, so every point a kill could fall
// on is looked at, not a random few.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "GameScene.h"
#include "SettingsKeys.h"
#include "engine/platform/StoreBackend.h"

namespace {

using engine::StoreValue;
using Rows = std::map<std::string, StoreValue, std::less<>>;

// Lives in the fixture, not in the back end, so the test can seed the rows before a store opens
// and read the commits while the store is in use.
struct Durable {
    Rows rows;
    // Full copies, not differences: entry i is all that a restart after commit i would find.
    std::vector<Rows> afterCommit;  // the rows after each commit, in order
};

// Holds a reference to the test's Durable, which must therefore stay alive for as long as this
// back end is used.
class CommitLog : public engine::StoreBackend {
public:
    explicit CommitLog(Durable& d) : d_(d) {}
    // Replays the seeded rows into the store, so the values a case stores beforehand look like
    // those of an earlier run.
    Access open(const std::function<void(std::string_view, const StoreValue&)>& row, std::string&) override {
        for (const auto& [k, v] : d_.rows) row(k, v);
        return Access::readWrite;
    }
    // One call is one commit: the snapshot is taken after the whole batch, since a state between
    // two rows of a batch is not one a kill could leave.
    bool write(std::span<const engine::StoreRow> rows, std::string&) override {
        for (const auto& r : rows) d_.rows[std::string(r.key)] = r.value;
        d_.afterCommit.push_back(d_.rows);
        return true;
    }
    const std::string& where() const override { return where_; }

private:
    Durable& d_;
    std::string where_ = "commit-log";
};

std::string shown(const StoreValue& v) {
    std::ostringstream out;
    // The unary plus promotes a bool to int, so true gives "1". Only the text is compared: 25.0
    // and int 25 both give "25".
    std::visit([&](auto x) { out << +x; }, v);
    return out.str();
}

class CommitsTest : public harness::GameTest {
public:
    // Public because the act functions are plain lambdas, not members of the fixture.
    void tapPath(const char* path) { tap(find(path)); }

protected:
    Durable durable;
};

struct Change {
    const char* name;
    const char* fixture;  // game fixture folder, or null for the shipped content
    std::vector<std::pair<const char*, StoreValue>> before;  // stored before the screen opens
    std::function<void(CommitsTest&)> act;
    std::vector<std::pair<const char*, StoreValue>> after;  // the group, as the change leaves it
};

const std::vector<Change>& changes() {
    static const std::vector<Change> all = {
        {"restart after the ending",
         nullptr,
         {{"story_scene", int32_t{14}}, {"story_last_page", int32_t{5}}, {"story_last_scene_page", int32_t{12}},
          {"bo2bai", true}, {"bo2bai_last", true}, {"money", 25.0}, {"now_exp", int32_t{120}}},
         [](CommitsTest& t) { t.tapPath("OsimaiLayer/btn_restart"); },
         {{"story_scene", int32_t{0}}, {"story_last_page", int32_t{0}}, {"story_last_scene_page", int32_t{0}},
          {"bo2bai", false}, {"bo2bai_last", false}, {"money", 0.0}, {"now_exp", int32_t{0}}}},
        {"page reached, with an interstitial's count",
         "utf8",
         {{"story_scene", int32_t{3}}, {"now_exp", int32_t{60}}, {"money", 9.0}, {"ad_cnt", int32_t{4}}},
         [](CommitsTest& t) {
             // Neither tap may store the halfway values: a now_exp of 63 or a money of 8 on disk
             // would match neither the old nor the new state.
             t.tapPath("Panel_ui/btn_story");  // 63: below the first page's 64
             t.tapPath("Panel_ui/btn_story");  // 66: page 1
         },
         {{"story_last_page", int32_t{1}}, {"story_last_scene_page", int32_t{1}}, {"ad_cnt", int32_t{5}},
          {"money", 7.0}, {"now_exp", int32_t{66}}}},
        {"main-screen scene finished",
         "nopages",
         {{"story_scene", int32_t{1}}, {"story_last_page", int32_t{4}}, {"story_last_scene_page", int32_t{4}},
          {"now_exp", int32_t{317}}, {"money", 5.0}},
         [](CommitsTest& t) {
             // Two taps take money from 5 to 3, and now_exp ends at 0 along with the move to scene
             // 2.
             t.tapPath("Panel_ui/btn_story");
             t.tapPath("Panel_ui/btn_story");
         },
         {{"story_scene", int32_t{2}}, {"story_last_page", int32_t{0}}, {"story_last_scene_page", int32_t{0}},
          {"now_exp", int32_t{0}}, {"money", 3.0}}},
        {"bonus start",
         "utf8",
         {{"story_scene", int32_t{3}}, {"money", 5.0}},
         [](CommitsTest& t) { t.tapPath("Panel_ui/btn_2bai"); },
         {{"bo2bai", true}, {"bo2bai_last", true}, {"2bai_siki", 60.0f}}},
    };
    return all;
}

TEST_F(CommitsTest, EveryCommitOfAChangeHoldsAllOfItsKeysOrNone) {
    int commitsLookedAt = 0;
    for (const Change& c : changes()) {
        SCOPED_TRACE(c.name);
        durable = {};
        // All cases run in one test body with no SetUp between them, so the instance left by the
        // case before is dropped here.
        OssanController::destroyInstance();
        if (c.fixture) useGameFixture(c.fixture);
        else useShippedContent();
        // Written straight into the rows, before the store exists, so the seeding does not count
        // as a commit.
        for (const auto& [key, value] : c.before) durable.rows[key] = value;
        director().setUserDefault(std::make_unique<engine::UserDefault>(std::make_unique<CommitLog>(durable)));
        show(GameScene::createScene());
        // Taken after the screen has opened: whatever opening it stored belongs to the old state,
        // and `first` skips those commits.
        const Rows old = durable.rows;
        const size_t first = durable.afterCommit.size();
        c.act(*this);
        ASSERT_GT(durable.afterCommit.size(), first) << "the change wrote nothing";

        // A key not stored yet reads as "absent", which lets the bonus keys count as unchanged
        // until they first appear.
        auto stateOf = [&](const Rows& rows, const char* key) -> std::string {
            auto it = rows.find(key);
            return it == rows.end() ? "absent" : shown(it->second);
        };
        for (size_t i = first; i < durable.afterCommit.size(); ++i) {
            ++commitsLookedAt;
            const Rows& rows = durable.afterCommit[i];
            int asBefore = 0, asAfter = 0;
            std::string seen;
            for (const auto& [key, want] : c.after) {
                const std::string now = stateOf(rows, key), was = stateOf(old, key), will = shown(want);
                // Such a key would count as both old and new, and so fail every commit below.
                if (was == will) continue;  // unchanged by this change: says nothing
                asBefore += now == was;
                asAfter += now == will;
                seen += std::string(" ") + key + "=" + now;
                // Catches a third value, which neither counter counts and the group check would
                // let through.
                EXPECT_TRUE(now == was || now == will) << "commit " << i - first << ": " << key << " = " << now;
            }
            // All old is fine (a commit of other keys), and so is all new. In the restart case,
            // story_scene=0 beside money=25 makes both counts nonzero and fails.
            EXPECT_TRUE(asBefore == 0 || asAfter == 0)
                << "a kill after commit " << i - first << " leaves half the change:" << seen;
        }
        // Needed because commits that left the whole group old would pass every check above.
        for (const auto& [key, want] : c.after)
            EXPECT_EQ(stateOf(durable.rows, key), shown(want)) << key << " did not reach the disk";
        // Comes after the checks, so commits made during this time are not looked at.
        wait(0.6f);
    }
    // Puts the count in the test report, showing how many kill points the run covered.
    RecordProperty("CommitsLookedAt", commitsLookedAt);
}

}  // namespace
