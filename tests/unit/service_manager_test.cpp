/*
 * Tests ServiceManager against FakeServiceControl, an in-memory Service Control Manager, on a
 * VirtualWaiter clock, so waits cost no real time and elapsed time, query times and message rounds
 * can be checked to the millisecond. A RecordingScreen turns cursor changes, button states,
 * notices and questions into strings. Each case checks the returned code and the calls and access
 * rights the fake saw. Through ExpectHandlesClosed, each case also checks that no handle stays
 * open and no close was counted as bad. The tests go from the raw install, uninstall, start and
 * stop calls up through ShowServiceState, ServiceCommand and the click handlers.
 */
#include "gui/data/service_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_service_control.h"
#include "fakes/virtual_waiter.h"

namespace {

using Step = FakeServiceControl::Step;
using Events = std::vector<std::string>;

const char kInstallDir[] = "C:\\Program Files\\Vorlanek RevEve";
const std::string kName = kServiceName;

// Builds a status record for timelines and fixed states; check point, wait hint and exit code
// default to 0.
ServiceStatusInfo Status(uint32_t state, uint32_t checkPoint = 0, uint32_t waitHint = 0,
                         uint32_t exitCode = 0) {
    ServiceStatusInfo s;
    s.currentState = state;
    s.checkPoint = checkPoint;
    s.waitHint = waitHint;
    s.win32ExitCode = exitCode;
    return s;
}

// Keeps the buttons as four digits in the order install, uninstall, start, stop, so "0110" means
// only uninstall and start are enabled. "----" remains until SetServiceButtons is first called,
// which lets a test tell untouched buttons from all-disabled ones. Question records its text and
// returns answer.
class RecordingScreen : public ServiceScreen {
  public:
    void SetBusyCursor(bool on) override {
        busy = on;
        events.push_back(on ? "busy" : "idle");
    }
    void SetServiceButtons(bool install, bool uninstall, bool start, bool stop) override {
        buttons = std::string(install ? "1" : "0") + (uninstall ? "1" : "0") + (start ? "1" : "0") +
                  (stop ? "1" : "0");
        events.push_back("buttons " + buttons);
    }
    void Notice(const char* text, const char* caption) override {
        events.push_back(std::string("notice ") + (caption != nullptr ? caption : "-") + ": " +
                         text);
    }
    bool Question(const char* text) override {
        events.push_back(std::string("question ") + text);
        return answer;
    }
    void RefreshAccountList() override { events.push_back("refresh"); }
    void ResetMessageLine() override { events.push_back("reset message line"); }

    Events events;
    std::string buttons = "----";
    bool busy = false;
    bool answer = true;
};

// One service manager on a virtual clock, with an in-memory Service Control Manager and a
// recording screen: the fixture for single cases, and a fresh one for every row of a table.
struct Rig {
    // installDir defaults to a folder containing spaces, which the install test relies on for the
    // quoted path.
    explicit Rig(const char* installDir = kInstallDir) : manager(scm, clock, screen, installDir) {}

    void Installed(uint32_t state) {
        scm.installed = true;
        scm.SetState(state);
    }
    // Marks the service installed and lets the fake report the statuses of the given steps as
    // virtual time reaches each step's time.
    void Installed(const std::vector<Step>& timeline) {
        scm.installed = true;
        scm.SetTimeline(timeline);
    }
    void ExpectHandlesClosed() const {
        EXPECT_EQ(0, scm.openHandles);
        EXPECT_EQ(0, scm.badCloses);
    }
    // Virtual milliseconds since the rig was built.
    uint32_t Elapsed() const { return clock.now - start; }

    // The members are declared in dependency order, since C++ builds them in declaration order
    // rather than the initializer list's: start reads clock.now, scm takes the clock, and manager,
    // declared last, takes scm, clock and screen.
    VirtualWaiter clock;
    uint32_t start = clock.now;
    FakeServiceControl scm{clock};
    RecordingScreen screen;
    ServiceManager manager;
};

// Inherits Rig so single-case tests reach clock, scm, screen and manager directly; table rows
// build their own Rig instead.
class ServiceManagerTest : public ::testing::Test, protected Rig {};

TEST_F(ServiceManagerTest, InstallRegistersTheQuotedPathAndDescription) {
    EXPECT_EQ(0u, manager.ServiceInstall(kServiceName));
    EXPECT_TRUE(scm.installed);
    // The install folder plus \service.exe, in double quotes so the space in the folder name does
    // not split the command line.
    EXPECT_EQ("\"C:\\Program Files\\Vorlanek RevEve\\service.exe\"", scm.path);
    EXPECT_EQ(kServiceStop | kServiceStart | kServiceQueryStatus | kServiceChangeConfig,
              scm.createAccess);
    EXPECT_EQ("Vorlanek RevEve Updater f\xFCr IPV4 und IPV6", scm.description);
    EXPECT_TRUE(scm.recovery) << "restarted after a crash";
    // After creating the service the manager opens it once more with these rights, which the
    // description and recovery settings go through.
    EXPECT_EQ((std::vector<uint32_t>{kServiceChangeConfig | kServiceStart}), scm.openAccess);
    ExpectHandlesClosed();
}

TEST_F(ServiceManagerTest, InstallFailuresReturnTheErrorAndCloseEveryHandle) {
    struct Row {
        const char* call;
        uint32_t error;
        uint32_t result;
        bool described;
    };
    // Failures of OpenManager and Create come back as the result; those of the later calls yield
    // 0, and the description is stored only when the failing call comes after SetDescription.
    const Row rows[] = {
        {"OpenManager", 5, 5, false},
        {"Create", 1072, 1072, false},
        {"Open", 5, 0, false},  // the description is not worth failing the install for
        {"SetDescription", 87, 0, false},
        {"SetRecovery", 5, 0, true},  // nor are the recovery actions
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Rig rig;
        rig.scm.failures[row.call] = row.error;
        EXPECT_EQ(row.result, rig.manager.ServiceInstall(kServiceName));
        EXPECT_EQ(row.described, !rig.scm.description.empty());
        rig.ExpectHandlesClosed();
    }

    // Already installed: the manager's own error.
    Installed(kServiceStopped);
    EXPECT_EQ(1073u, manager.ServiceInstall(kServiceName));
    ExpectHandlesClosed();
}

TEST_F(ServiceManagerTest, AnInstallFolderTooLongIsRefusedBeforeAnyCall) {
    const std::string longest(255, 'd');
    Rig fits(longest.c_str());
    // 255 characters of folder still give a full quoted path, and building it makes no manager
    // call.
    EXPECT_EQ("\"" + longest + "\\service.exe\"", fits.manager.ServicePath());

    const std::string tooLong(256, 'd');
    Rig refused(tooLong.c_str());
    // The 256-character folder is refused before OpenManager, so the fake records no call at all.
    EXPECT_EQ(kErrorFilenameTooLong, refused.manager.ServiceInstall(kServiceName));
    EXPECT_TRUE(fits.scm.calls.empty());
    EXPECT_TRUE(refused.scm.calls.empty());
}

TEST_F(ServiceManagerTest, UninstallStopsARunningServiceFirst) {
    Installed(kServiceRunning);
    EXPECT_EQ(0u, manager.ServiceUninstall(kServiceName));
    EXPECT_EQ((std::vector<std::string>{"OpenManager", "Open", "Query", "Stop", "Delete"}),
              scm.calls);
    EXPECT_EQ((std::vector<uint32_t>{0xF003F}), scm.openAccess);
    EXPECT_EQ(500u, Elapsed());  // the wait between stop and delete, with messages
    // The 500 ms wait handles messages in five rounds.
    EXPECT_EQ(5, clock.messageRounds);
    EXPECT_FALSE(scm.installed);
    ExpectHandlesClosed();

    Installed(kServiceStopped);
    scm.calls.clear();
    EXPECT_EQ(0u, manager.ServiceUninstall(kServiceName));
    // A stopped service is deleted without a Stop call.
    EXPECT_EQ((std::vector<std::string>{"OpenManager", "Open", "Query", "Delete"}), scm.calls);
    ExpectHandlesClosed();
}

TEST_F(ServiceManagerTest, UninstallFailuresReturnTheErrorAndCloseEveryHandle) {
    const char* calls[] = {"OpenManager", "Open", "Query", "Stop", "Delete"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        Rig rig;
        rig.Installed(kServiceRunning);
        // Whichever call fails, its error comes back unchanged and the service stays installed,
        // Delete included.
        rig.scm.failures[call] = 1051;
        EXPECT_EQ(1051u, rig.manager.ServiceUninstall(kServiceName));
        EXPECT_TRUE(rig.scm.installed);
        rig.ExpectHandlesClosed();
    }
    // Not installed: the manager's error for a missing service.
    EXPECT_EQ(1060u, manager.ServiceUninstall(kServiceName));
    ExpectHandlesClosed();
}

TEST_F(ServiceManagerTest, StartCases) {
    struct Row {
        const char* what;
        std::vector<Step> before;   // the state when the start begins
        std::vector<Step> onStart;  // what starting sets off
        uint32_t result;
        bool startCalled;
    };
    const ServiceStatusInfo running = Status(kServiceRunning);
    const ServiceStatusInfo stopped = Status(kServiceStopped);
    // Already running or already starting returns 0 without calling Start. A start pending whose
    // check point keeps rising is followed to running, while one stuck at check point 1 past its
    // 3000 ms hint gives kErrorServiceNoThread. If the service stops during the wait, its exit
    // code is the result. A pending stop found before the start is waited out first; if it
    // outlasts its 5000 ms hint without progress, Start is never called and
    // kErrorServiceRequestTimeout is returned.
    const Row rows[] = {
        {"already running", {{0, running}}, {}, 0, false},
        {"already starting", {{0, Status(kServiceStartPending, 1, 3000)}}, {}, 0, false},
        {"stopped, runs at once", {{0, stopped}}, {}, 0, true},
        {"start pending with progress, then running",
         {{0, stopped}},
         {{0, Status(kServiceStartPending, 1, 2000)},
          {1500, Status(kServiceStartPending, 2, 2000)},
          {3500, Status(kServiceStartPending, 3, 2000)},
          {5000, running}},
         0,
         true},
        {"start pending without progress beyond its hint",
         {{0, stopped}},
         {{0, Status(kServiceStartPending, 1, 3000)}},
         kErrorServiceNoThread,
         true},
        {"the service ends with its exit code",
         {{0, stopped}},
         {{0, Status(kServiceStartPending, 1, 3000)}, {1000, Status(kServiceStopped, 0, 0, 1066)}},
         1066,
         true},
        {"a pending stop that ends, then a start",
         {{0, Status(kServiceStopPending, 1, 5000)},
          {2500, Status(kServiceStopPending, 2, 5000)},
          {4000, stopped}},
         {},
         0,
         true},
        {"a pending stop that ends after its check point stopped growing",
         {{0, Status(kServiceStopPending, 1, 2000)}, {2500, stopped}},
         {},
         0,
         true},
        {"a pending stop that does not end within its hint",
         {{0, Status(kServiceStopPending, 1, 5000)}},
         {},
         kErrorServiceRequestTimeout,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.Installed(row.before);
        rig.scm.onStart = row.onStart;
        EXPECT_EQ(row.result, rig.manager.ServiceStart(kServiceName));
        bool startCalled = false;
        for (const std::string& call : rig.scm.calls) startCalled |= call == "Start";
        EXPECT_EQ(row.startCalled, startCalled);
        // Whatever the case, the start opens the service once, with all access rights.
        EXPECT_EQ((std::vector<uint32_t>{kServiceAllAccess}), rig.scm.openAccess);
        rig.ExpectHandlesClosed();
    }
}

TEST_F(ServiceManagerTest, StartWaitsATenthOfTheHintBetweenOneAndTenSeconds) {
    struct Row {
        uint32_t hint, wait;
    };
    // A tenth of the hint, held between 1000 and 10000 ms: 0 and 2000 give 0 and 200, raised to
    // 1000; 50000 gives 5000; 200000 gives 20000, lowered to 10000.
    const Row rows[] = {{0, 1000}, {2000, 1000}, {50000, 5000}, {200000, 10000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hint);
        Rig rig;
        rig.Installed(kServiceStopped);
        // Progress at every read, so only the waits decide the times.
        std::vector<Step> steps;
        for (uint32_t i = 0; i < 4; ++i) {
            steps.push_back({i * row.wait, Status(kServiceStartPending, i + 1, row.hint)});
        }
        steps.push_back({4 * row.wait, Status(kServiceRunning)});
        rig.scm.onStart = steps;
        EXPECT_EQ(0u, rig.manager.ServiceStart(kServiceName));
        // The first read is before the start; the others follow one wait apart.
        ASSERT_EQ(6u, rig.scm.queryTimes.size());
        // The gap from the read before the start to the first read after it is left unchecked;
        // only the waits between later reads must equal the tenth of the hint.
        for (size_t i = 2; i < rig.scm.queryTimes.size(); ++i) {
            EXPECT_EQ(row.wait, rig.scm.queryTimes[i] - rig.scm.queryTimes[i - 1]);
        }
    }
}

TEST_F(ServiceManagerTest, StartFailuresReturnTheErrorAndCloseEveryHandle) {
    struct Row {
        const char* call;
        int from;  // the call's use that fails first
        uint32_t result;
    };
    const Row rows[] = {
        {"OpenManager", 1, 5},
        {"Open", 1, 5},
        {"QueryEx", 1, 5},
        {"Start", 1, 5},
        {"QueryEx", 2, 5},                      // the read right after the start
        {"QueryEx", 3, kErrorServiceNoThread},  // a failed read while it starts ends the wait
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " from use " + std::to_string(row.from));
        Rig rig;
        rig.Installed(kServiceStopped);
        rig.scm.onStart = {{0, Status(kServiceStartPending, 1, 3000)},
                           {5000, Status(kServiceRunning)}};
        // failFrom lets the earlier uses of the call succeed, so the failure can strike one
        // particular read.
        rig.scm.failures[row.call] = 5;
        rig.scm.failFrom[row.call] = row.from;
        EXPECT_EQ(row.result, rig.manager.ServiceStart(kServiceName));
        rig.ExpectHandlesClosed();
    }
}

TEST_F(ServiceManagerTest, StopCases) {
    struct Row {
        const char* what;
        std::vector<Step> onStop;
        uint32_t result;
        uint32_t minElapsed, maxElapsed;
    };
    const ServiceStatusInfo pending = Status(kServiceStopPending, 1, 2000);
    const ServiceStatusInfo stopped = Status(kServiceStopped);
    // A pending stop is read every 500 ms up to 10500 ms, then about one hint apart. The upper
    // bounds allow one such interval of overshoot: 2000 ms for a 2000 ms hint, 1000 ms when the
    // hint is 0, and up to 10000 ms for a 600000 ms hint. A stop that never comes returns 1 once
    // 30000 ms have passed after the short polls.
    const Row rows[] = {
        {"stopped by the control itself", {}, 0, 0, 0},
        {"stops within the short polls", {{0, pending}, {3000, stopped}}, 0, 3000, 3000},
        {"takes 25 s beyond the short polls",
         {{0, pending}, {10500 + 25000, stopped}},
         0,
         35500,
         37500},
        {"never stops", {{0, pending}}, 1, 10500 + 30000, 10500 + 32000},
        {"never stops, with a hint of 0",
         {{0, Status(kServiceStopPending, 1, 0)}},
         1,
         10500 + 30000,
         10500 + 31000},
        {"a hint far beyond the limit",
         {{0, Status(kServiceStopPending, 1, 600000)}},
         1,
         10500 + 30000,
         10500 + 40000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.Installed(kServiceRunning);
        rig.scm.onStop = row.onStop;
        const uint32_t begin = rig.clock.now;
        EXPECT_EQ(row.result, rig.manager.ServiceStop(kServiceName));
        EXPECT_GE(rig.clock.now - begin, row.minElapsed);
        EXPECT_LE(rig.clock.now - begin, row.maxElapsed);
        // Stop opens the service with just the stop and query rights.
        EXPECT_EQ((std::vector<uint32_t>{kServiceStop | kServiceQueryStatus}), rig.scm.openAccess);
        rig.ExpectHandlesClosed();
    }
}

TEST_F(ServiceManagerTest, StopPollsShortlyThenFollowsTheHint) {
    Installed(kServiceRunning);
    scm.onStop = {{0, Status(kServiceStopPending, 1, 4000)}, {20000, Status(kServiceStopped)}};
    EXPECT_EQ(0u, manager.ServiceStop(kServiceName));
    // 21 plain reads 500 ms apart, then process reads one hint apart.
    std::vector<std::string> expected = {"OpenManager", "Open", "Stop"};
    // The 21 plain reads at 500, 1000, ... 10500 ms find it pending; the QueryEx reads follow at
    // 14500, 18500 and 22500 ms, one 4000 ms hint apart, and only the last one sees the stop that
    // came at 20000.
    for (int i = 0; i < 21; ++i) expected.push_back("Query");
    for (int i = 0; i < 3; ++i) expected.push_back("QueryEx");
    EXPECT_EQ(expected, scm.calls);
    ASSERT_EQ(24u, scm.queryTimes.size());
    EXPECT_EQ(start + 500, scm.queryTimes[0]);
    EXPECT_EQ(start + 10500, scm.queryTimes[20]);
    EXPECT_EQ(start + 14500, scm.queryTimes[21]);
    EXPECT_EQ(start + 22500, scm.queryTimes[23]);
}

TEST_F(ServiceManagerTest, StopFailuresReturnTheErrorAndCloseEveryHandle) {
    struct Row {
        const char* call;
        uint32_t result;
    };
    // A failing QueryEx hits the hint-following reads after the 21 short polls, and its error is
    // returned too.
    const Row rows[] = {{"OpenManager", 5}, {"Open", 5}, {"Stop", 5}, {"QueryEx", 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Rig rig;
        rig.Installed(kServiceRunning);
        rig.scm.onStop = {{0, Status(kServiceStopPending, 1, 2000)}};
        rig.scm.failures[row.call] = 5;
        EXPECT_EQ(row.result, rig.manager.ServiceStop(kServiceName));
        rig.ExpectHandlesClosed();
    }
    // Stopping a stopped service is the manager's error.
    Installed(kServiceStopped);
    EXPECT_EQ(1062u, manager.ServiceStop(kServiceName));
    ExpectHandlesClosed();
}

TEST_F(ServiceManagerTest, ShowServiceStateTable) {
    struct Row {
        const char* what;
        bool managerFails;
        bool installed;
        std::vector<Step> timeline;
        bool wait;
        int command;
        int state;
        const char* buttons;  // "----" when untouched
        size_t reads;
    };
    const ServiceStatusInfo running = Status(kServiceRunning);
    const ServiceStatusInfo stopped = Status(kServiceStopped);
    const ServiceStatusInfo starting = Status(kServiceStartPending, 1, 2000);
    // Without a wait, the buttons stay untouched only when there is no manager or no service;
    // otherwise one read decides them. With a wait and no manager, everything is turned off and 7
    // returned. A start still pending, or command 3 not yet running, is read every 100 ms up to
    // 101 times. Command 4 likewise waits for stopped, then reports 5 even if the service still
    // runs. After command 1 no status is read, and the stopped buttons are shown even for a
    // running service.
    const Row rows[] = {
        {"no manager, no wait", true, true, {{0, running}}, false, 0, 0, "----", 0},
        {"no manager", true, true, {{0, running}}, true, 0, 7, "0000", 0},
        {"not installed, no wait", false, false, {}, false, 0, 0, "----", 0},
        {"not installed", false, false, {}, true, 0, 0, "1000", 0},
        {"stopped", false, true, {{0, stopped}}, true, 0, 5, "0110", 1},
        {"running", false, true, {{0, running}}, true, 0, 6, "0101", 1},
        {"starting, no wait", false, true, {{0, starting}}, false, 0, 5, "0110", 1},
        {"starting until the polls run out", false, true, {{0, starting}}, true, 0, 5, "0110", 101},
        {"after a start that runs in 2 s",
         false,
         true,
         {{0, starting}, {2000, running}},
         true,
         3,
         6,
         "0101",
         21},
        {"after a start that failed", false, true, {{0, stopped}}, true, 3, 5, "0110", 101},
        {"after a stop", false, true, {{0, stopped}}, true, 4, 5, "0110", 1},
        {"after a stop that does not come", false, true, {{0, running}}, true, 4, 5, "0110", 101},
        {"after an install", false, true, {{0, stopped}}, true, 1, 5, "0110", 0},
        {"after an install, running", false, true, {{0, running}}, true, 1, 5, "0110", 0},
        {"after an uninstall", false, false, {}, true, 2, 0, "1000", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.scm.installed = row.installed;
        rig.scm.SetTimeline(row.timeline);
        if (row.managerFails) rig.scm.failures["OpenManager"] = 5;
        EXPECT_EQ(row.state, rig.manager.ShowServiceState(kServiceName, row.wait, row.command));
        EXPECT_EQ(row.buttons, rig.screen.buttons);
        EXPECT_EQ(row.reads, rig.scm.queryTimes.size());
        EXPECT_FALSE(rig.screen.busy);
        // Whatever the row, the busy cursor is set first and cleared by the end.
        EXPECT_EQ("busy", rig.screen.events.front());
        rig.ExpectHandlesClosed();
    }
}

TEST_F(ServiceManagerTest, ShowServiceStatePollsTenthsOfASecondWithMessages) {
    Installed(kServiceStartPending);
    // A start that stays pending is read 101 times, 100 ms apart, handling messages between reads,
    // and is then reported as 5 like a stopped one.
    EXPECT_EQ(5, manager.ShowServiceState(kServiceName, true, 0));
    ASSERT_EQ(101u, scm.queryTimes.size());
    EXPECT_EQ(100u, scm.queryTimes[1] - scm.queryTimes[0]);
    EXPECT_GE(clock.messageRounds, 100);

    // After an install the manager is given half a second first.
    Rig afterInstall;
    afterInstall.scm.installed = true;
    EXPECT_EQ(5, afterInstall.manager.ShowServiceState(kServiceName, true, 1));
    EXPECT_EQ(1500u, afterInstall.clock.now);
}

TEST_F(ServiceManagerTest, CommandsShowTheirResultAndSetTheButtonsAfresh) {
    struct Row {
        const char* what;
        int command;
        bool installed;
        uint32_t state;
        Events events;
    };
    const std::string name = "'Vorlanek RevEve Updater'";
    // Each command first turns all four buttons off, shows its notice between busy and idle, then
    // shows the state afresh in a second busy and idle pair. A success notice has no caption,
    // recorded as "-", and a failure adds the error code to the text. Only a successful stop also
    // refreshes the account list, and starting a service that already runs counts as success.
    const Row rows[] = {
        {"install",
         1,
         false,
         kServiceStopped,
         {"buttons 0000", "busy",
          "notice -: Der Service wurde erfolgreich installiert und kann gestartet "
          "werden.\\Benutzen Sie dazu den ensprechenden Button. Bei einem "
          "Systemneustart\\wird der Service automatisch mitgestartet.",
          "idle", "busy", "buttons 0110", "idle"}},
        {"install twice",
         1,
         true,
         kServiceStopped,
         {"buttons 0000", "busy",
          "notice Fehler: Der Service " + name + " konnte nicht installiert werden error: 1073",
          "idle", "busy", "buttons 0110", "idle"}},
        {"uninstall",
         2,
         true,
         kServiceRunning,
         {"buttons 0000", "busy",
          "notice -: Der Service " + name + " wurde erfolgreich deinstalliert", "idle", "busy",
          "buttons 1000", "idle"}},
        {"uninstall what is not there",
         2,
         false,
         kServiceStopped,
         {"buttons 0000", "busy",
          "notice Fehler: Der Service " + name + " konnte nicht deinstalliert werden error: 1060",
          "idle", "busy", "buttons 1000", "idle"}},
        {"start",
         3,
         true,
         kServiceStopped,
         {"buttons 0000", "busy", "notice -: Der Service " + name + " wurde erfolgreich gestartet",
          "idle", "busy", "buttons 0101", "idle"}},
        {"start a running service",
         3,
         true,
         kServiceRunning,
         {"buttons 0000", "busy", "notice -: Der Service " + name + " wurde erfolgreich gestartet",
          "idle", "busy", "buttons 0101", "idle"}},
        {"stop",
         4,
         true,
         kServiceRunning,
         {"buttons 0000", "busy", "notice -: Der Service " + name + " wurde erfolgreich gestoppt",
          "refresh", "idle", "busy", "buttons 0110", "idle"}},
        {"stop a stopped service",
         4,
         true,
         kServiceStopped,
         {"buttons 0000", "busy",
          "notice Fehler: Der Service " + name + " konnte nicht gestoppt werden error: 1062",
          "idle", "busy", "buttons 0110", "idle"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig;
        rig.scm.installed = row.installed;
        rig.scm.SetState(row.state);
        rig.manager.ServiceCommand(row.command);
        EXPECT_EQ(row.events, rig.screen.events);
        rig.ExpectHandlesClosed();
    }
}

TEST_F(ServiceManagerTest, AStopOutlastingItsHintIsReportedAsAFailedStart) {
    Installed(kServiceStopPending);
    scm.SetTimeline({{0, Status(kServiceStopPending, 1, 5000)}});
    // The pending stop outlasts its 5000 ms hint, so the start fails before Start is called, and
    // the notice uses the failed-start wording.
    EXPECT_EQ(kErrorServiceRequestTimeout, manager.ServiceCommand(kCommandStart));
    ASSERT_GE(screen.events.size(), 3u);
    // Index 2 follows the "buttons 0000" and "busy" events.
    EXPECT_EQ(
        "notice Fehler: Der Service 'Vorlanek RevEve Updater' konnte nicht gestartet werden "
        "error: 1053",
        screen.events[2]);
}

TEST_F(ServiceManagerTest, ASlowStopSucceedsThroughTheButton) {
    Installed(kServiceRunning);
    // A 3000 ms hint and a stop 25 s after the short polls end: the click waits it out and reports
    // success.
    scm.onStop = {{0, Status(kServiceStopPending, 1, 3000)},
                  {10500 + 25000, Status(kServiceStopped)}};
    manager.OnStopServiceClick();
    const Events expected = {"buttons 0000",
                             "busy",
                             "notice -: Der Service 'Vorlanek RevEve Updater' wurde erfolgreich "
                             "gestoppt",
                             "refresh",
                             "idle",
                             "busy",
                             "buttons 0110",
                             "idle",
                             "reset message line"};
    // The click adds the message-line reset after the command's events.
    EXPECT_EQ(expected, screen.events);
    EXPECT_GE(Elapsed(), 35500u);
}

TEST_F(ServiceManagerTest, UninstallAsksFirst) {
    Installed(kServiceStopped);
    screen.answer = false;
    // A no answer records only the question and makes no manager call.
    manager.OnUninstallServiceClick();
    EXPECT_EQ(
        (Events{
            "question Wollen Sie den Dienst 'Vorlanek RevEve Updater' wirklich deinstallieren ?"}),
        screen.events);
    EXPECT_TRUE(scm.installed);
    EXPECT_TRUE(scm.calls.empty());

    screen.answer = true;
    screen.events.clear();
    manager.OnUninstallServiceClick();
    EXPECT_FALSE(scm.installed);
    // The state display that ends the command leaves only install enabled.
    EXPECT_EQ("buttons 1000", screen.events[screen.events.size() - 2]);
}

TEST_F(ServiceManagerTest, InstallAndStartClicksRunTheirCommands) {
    // On a fresh rig with no timelines, the install leaves the service stopped and the start
    // leaves it running, as the buttons show after each click.
    manager.OnInstallServiceClick();
    EXPECT_TRUE(scm.installed);
    EXPECT_EQ("0110", screen.buttons);
    manager.OnStartServiceClick();
    EXPECT_EQ(kServiceRunning, scm.Current().currentState);
    EXPECT_EQ("0101", screen.buttons);
    ExpectHandlesClosed();
}

}  // namespace
