// The pause between passes on the virtual clock: ended early by reports of a changed address
// (within their limits) and by requests for new settings, which are read before the next pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text/format.h"
#include "fakes/fake_update_world.h"
#include "service/engine/update_cycle.h"
#include "update_cycle_fixture.h"

namespace {

const std::string kEarlyPass =
    "log(gap) Adress\xE4nderung gemeldet - neue Pr\xFC"
    "fung\r\n";
const std::string kReload = "log(gap) Die Einstellungen werden neu gelesen\r\n";

class UpdateCycleWakeTest : public UpdateCycleFixture {
  protected:
    // ... and one IPv4 account. Its first pass (with the update) takes 12 s, every later one,
    // without a change, 6 s.
    void Fresh() override {
        UpdateCycleFixture::Fresh();
        world.settings.accounts = {MakeAccount("a.example")};
    }

    // Virtual seconds at which the passes began (each with its first account's check).
    std::vector<uint32_t> PassStarts(const std::string& first = "a.example") const {
        std::vector<uint32_t> starts;
        for (size_t i = 0; i < world.events.size(); ++i) {
            const std::string& e = world.events[i];
            if (e == "status 25 Check IP " + first + " ..." ||
                e.rfind("status 401/401 [" + first + "] Check ", 0) == 0)
                starts.push_back(world.eventTimes[i]);
        }
        return starts;
    }

    size_t CountFrom(size_t index, const std::string& prefix) const {
        size_t n = 0;
        for (size_t i = index; i < world.events.size(); ++i)
            if (world.events[i].rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // Index of the first event at or after virtual second t.
    size_t IndexAt(uint32_t t) const {
        for (size_t i = 0; i < world.eventTimes.size(); ++i)
            if (world.eventTimes[i] >= t) return i;
        return world.events.size();
    }
};

TEST_F(UpdateCycleWakeTest, ReportsEndThePauseWithinTheirLimits) {
    struct Row {
        const char* name;
        std::vector<uint32_t> reports;  // virtual seconds
        std::vector<uint32_t> starts;   // of the passes
        size_t early;                   // passes begun early
    };
    const std::vector<Row> rows = {
        {"no report: the full pause", {}, {0, 132, 258}, 0},
        {"a report in the pause ends it at once", {60}, {0, 60, 186}, 1},
        {"a report during a pass ends the following pause", {5}, {0, 12, 138}, 1},
        {"a burst gives one more pass", {60, 61, 62, 63}, {0, 60, 66, 192}, 2},
        {"one more pass at most, however many reports follow",
         {60, 61, 70, 80, 89},
         {0, 60, 66, 192},
         2},
        {"the 30th second still counts", {60, 90}, {0, 60, 90, 216}, 2},
        {"later, a report is a first one again", {60, 61, 95}, {0, 60, 66, 95, 221}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        world.addressReportsAt = row.reports;
        world.StopAfter(row.starts.back() + 10);
        Run();
        EXPECT_TRUE(world.Watching());
        EXPECT_EQ(PassStarts(), row.starts);
        EXPECT_EQ(Count(kEarlyPass), row.early);
        // An early pass is a pass like any other: the address had not changed, so nothing
        // but the first pass sent an update.
        EXPECT_EQ(CountFrom(0, "open "), 1u);
    }
}

TEST_F(UpdateCycleWakeTest, WakeOffNeitherWatchesNorEndsThePause) {
    world.settings.wake = false;
    world.addressReportsAt = {60};
    world.StopAfter(140);
    Run();
    EXPECT_FALSE(world.Watching());
    EXPECT_EQ(PassStarts(), (std::vector<uint32_t>{0, 132}));
    EXPECT_EQ(Count(kEarlyPass), 0u);
}

TEST_F(UpdateCycleWakeTest, WithoutAWatchThePauseRunsItsTime) {
    world.watchWorks = false;
    world.addressReportsAt = {60};
    world.StopAfter(140);
    Run();
    EXPECT_EQ(PassStarts(), (std::vector<uint32_t>{0, 132}));
}

TEST_F(UpdateCycleWakeTest, TheHourClosingHoldsInAnEarlyPass) {
    world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=401"}};
    world.addressReportsAt = {60};
    world.StopAfter(80);
    Run();
    ASSERT_EQ(PassStarts(), (std::vector<uint32_t>{0, 60}));
    const size_t early = IndexAt(60);
    ASSERT_LT(early + 1, world.events.size());
    EXPECT_EQ(world.events[early + 1], "status 401/401 [a.example] Check a.example ...");
    EXPECT_EQ(CountFrom(early, "open "), 0u);
}

TEST_F(UpdateCycleWakeTest, AStopEndsAPauseThatReportsInterrupted) {
    world.addressReportsAt = {60, 61};
    world.StopAt("pause 120000", 3);
    Run();
    EXPECT_EQ(world.events.back(), "adapters release");
    EXPECT_EQ(Count("log(gap) -Der RevEve Dienst wurde beendet\r\n") +
                  Count("log -Der RevEve Dienst wurde beendet\r\n"),
              1u);
}

TEST_F(UpdateCycleWakeTest, NewSettingsEndThePauseAndKeepWhatTheCycleKnows) {
    world.settings.accounts = {MakeAccount("a.example"), MakeAccount("b.example")};
    ServiceSettings later = world.settings;
    later.accounts[1].password = "changed";  // b is a new account to the cycle
    later.accounts.push_back(MakeAccount("c.example"));
    world.laterSettings = {later};
    world.reloadsAt = {50};
    world.StopAfter(90);
    Run();

    ASSERT_EQ(PassStarts(), (std::vector<uint32_t>{0, 50}));
    const size_t reload = IndexAt(50);
    EXPECT_EQ(world.events[reload], kReload);
    EXPECT_EQ(world.events[reload + 1], "ini C:\\RevEve");
    EXPECT_EQ(world.events[reload + 2], "tls release");
    EXPECT_EQ(world.events[reload + 3], "tls load 12");
    // a keeps the address it sent and its result; b and c are updated.
    EXPECT_EQ(CountFrom(reload, "log Update: a.example") +
                  CountFrom(reload, "log(gap) Update: a.example"),
              0u);
    EXPECT_EQ(CountFrom(reload, "status 200/200 [a.example] 200 - "), 1u);
    EXPECT_EQ(CountFrom(reload, "send GET /update?username=user&password=changed&domain=b."), 1u);
    EXPECT_EQ(CountFrom(reload, "send GET /update?username=user&password=secret&domain=c."), 1u);
}

TEST_F(UpdateCycleWakeTest, NewSettingsKeepTheHourClosing) {
    world.connections = {{true, 0, "HTTP/1.1 200 OK\r\n\r\nstatus=401"}};
    world.reloadsAt = {50};
    world.StopAfter(60);
    Run();
    ASSERT_EQ(PassStarts(), (std::vector<uint32_t>{0, 50}));
    EXPECT_EQ(CountFrom(IndexAt(50), "open "), 0u);
}

TEST_F(UpdateCycleWakeTest, UnreadableNewSettingsLeaveTheOldOnes) {
    world.laterIniResults = {1};
    world.reloadsAt = {50};
    world.StopAfter(60);
    Run();
    const size_t reload = IndexAt(50);
    EXPECT_EQ(world.events[reload], kReload);
    EXPECT_EQ(world.events[reload + 1], "ini C:\\RevEve");
    EXPECT_EQ(world.events[reload + 2], "log LoadIniData() error 1\r\n");
    EXPECT_EQ(world.events[reload + 3], "status 25 Check IP a.example ...");
    EXPECT_EQ(Count("tls load 12"), 1u);
}

TEST_F(UpdateCycleWakeTest, NewSettingsSwitchTheLogAndTheWake) {
    ServiceSettings later = world.settings;
    later.log = false;
    later.wake = false;
    world.laterSettings = {later};
    world.reloadsAt = {50};
    world.addressReportsAt = {100};
    world.StopAfter(190);
    Run();
    // Pass 3 comes after the full pause: the report at 100 s no longer counts.
    EXPECT_EQ(PassStarts(), (std::vector<uint32_t>{0, 50, 176}));
    // The request is still logged under the old switch; nothing after it.
    EXPECT_EQ(world.events[IndexAt(50)], kReload);
    EXPECT_EQ(CountFrom(IndexAt(50) + 1, "log"), 0u);
}

TEST_F(UpdateCycleWakeTest, NewSettingsRetryAFailedStart) {
    world.iniResult = 1;
    world.laterIniResults = {0};
    world.reloadsAt = {30};
    world.StopAfter(40);
    Run();

    const std::vector<std::string> start = {
        "log Der RevEve Dienst wurde gestartet\r\n",
        "winsock start",
        "key file C:\\RevEve",
        "ini C:\\RevEve",
        "log LoadIniData() error 1\r\n",
        "status 28",
        "pause 20000",
        "status 28",
        "pause 20000",
        "log Die Einstellungen werden neu gelesen\r\n",
        "key file C:\\RevEve",
        "ini C:\\RevEve",
        "status 27",
    };
    ASSERT_GE(world.events.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(world.events.begin(), world.events.begin() + start.size()),
              start);
    EXPECT_EQ(PassStarts(), (std::vector<uint32_t>{30}));
    EXPECT_EQ(Count("winsock start"), 1u);
}

TEST_F(UpdateCycleWakeTest, LinuxNeverWaitsForTheSystemStart) {
    world.waitsForSystemStart = false;
    world.guiFrom = 100;  // nobody listens at the start
    world.StopAfter(20);
    Run();
    EXPECT_EQ(Count("log System startup - wait 60 seconds ...\r\n"), 0u);
    ASSERT_GT(Count("query " + kIpServer), 0u);
    const auto query = std::find(world.events.begin(), world.events.end(), "query " + kIpServer);
    EXPECT_EQ(world.eventTimes[query - world.events.begin()], 0u);
}

}  // namespace
