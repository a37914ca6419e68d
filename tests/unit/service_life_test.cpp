/*
 * Drives ServiceLife through a RecordingWorld that turns each status report, event set and event
 * close into one string, and compares the recorded strings with the expected sequence. The table
 * test feeds one-letter steps to a fresh world and life per row. The race test calls Stopped on
 * the test thread while a second thread sends fifty stop controls, and it checks only the end of
 * the record, since the interleaving differs from run to run.
 */
#include "service/host/service_life.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Records every action in order; the life's lock orders them.
class RecordingWorld : public ServiceLifeWorld {
  public:
    void Report(ServiceState state, uint32_t exitCode, uint32_t checkpoint,
                uint32_t waitHint) override {
        // Indexed by the state's numeric value, so the names must stay in the enumerators' order;
        // a report reads as state, exit code, check point and wait hint, for example "stop-pending
        // 0 1 5000".
        static const char* const kNames[] = {"start-pending", "running", "stop-pending", "stopped"};
        events.push_back(std::string(kNames[static_cast<int>(state)]) + " " +
                         std::to_string(exitCode) + " " + std::to_string(checkpoint) + " " +
                         std::to_string(waitHint));
    }
    void SetStopEvent() override { events.push_back("set"); }
    void CloseStopEvent() override { events.push_back("close"); }

    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST(ServiceLife, Sequences) {
    const struct {
        const char* name;
        const char* steps;  // w = worker started, s = stop control, e = stopped (exit 0)
        Events events;
    } rows[] = {
        {"stop while running",
         "wse",
         {"running 0 0 0", "stop-pending 0 1 5000", "set", "close", "stopped 0 0 0"}},
        {"stop and shutdown",
         "wsse",
         {"running 0 0 0", "stop-pending 0 1 5000", "set", "stop-pending 0 1 5000", "set", "close",
          "stopped 0 0 0"}},
        {"a control after the end changes nothing",
         "wsess",
         {"running 0 0 0", "stop-pending 0 1 5000", "set", "close", "stopped 0 0 0"}},
        {"no worker yet: no event to set",
         "se",
         {"stop-pending 0 1 5000", "close", "stopped 0 0 0"}},
        {"stopped once only", "wee", {"running 0 0 0", "close", "stopped 0 0 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingWorld world;
        ServiceLife life(world);
        // Characters other than w, s and e are passed over without a call.
        for (const char* step = row.steps; *step != '\0'; ++step) {
            if (*step == 'w') life.WorkerStarted();
            if (*step == 's') life.StopControl();
            if (*step == 'e') life.Stopped(0);
        }
        EXPECT_EQ(world.events, row.events);
    }
}

// Controls arriving on another thread while the worker ends: whatever the interleaving,
// nothing follows the stopped report and the event is never set after its close.
TEST(ServiceLife, ControlsRacingTheEnd) {
    // Two hundred rounds give the scheduler many chances to place a stop control before, between
    // and after the close and the stopped report.
    for (int round = 0; round < 200; ++round) {
        RecordingWorld world;
        ServiceLife life(world);
        life.WorkerStarted();
        std::thread controls([&life] {
            for (int i = 0; i < 50; ++i) life.StopControl();
        });
        life.Stopped(0);
        controls.join();
        ASSERT_FALSE(world.events.empty());
        EXPECT_EQ(world.events.back(), "stopped 0 0 0") << "round " << round;
        size_t closes = 0;
        for (const std::string& e : world.events) closes += e == "close";
        EXPECT_EQ(closes, 1u);
        // So any set caused by a racing stop control lands before the close, never between it and
        // the stopped report.
        EXPECT_EQ(world.events[world.events.size() - 2], "close");
    }
}

}  // namespace
