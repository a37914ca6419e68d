// The update cycle's tests on a FakeUpdateWorld at a fixed local time. The world they share: one
// IP server that reports 1.2.3.4, TLS 1.2 and the log on, no account yet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/text/format.h"
#include "fakes/fake_update_world.h"
#include "service/engine/update_cycle.h"

inline const std::string kIpServer = "ip.example.net/";

inline Account MakeAccount(const std::string& domain, const std::string& user = "user",
                           const std::string& password = "secret") {
    Account account;
    account.domain = domain;
    account.key = domain;
    account.user = user;
    account.password = password;
    return account;
}

class UpdateCycleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLocalTimeSource(FixedTime);
        Fresh();
    }
    void TearDown() override { SetLocalTimeSource(nullptr); }

    static LocalTime FixedTime() { return LocalTime{2026, 12, 7, 3, 17, 42}; }

    // A new world (also for each row of a table); a suite adds what all its tests want.
    virtual void Fresh() {
        world = FakeUpdateWorld();
        world.settings.ipServers = {{kIpServer}};
        world.settings.tlsLevel = 12;
        world.settings.log = true;
        world.ipServers[kIpServer] = "1.2.3.4";
    }

    void Run() {
        RunUpdateWorker(world);
        ASSERT_FALSE(world.overflow) << "the worker did not stop";
    }

    size_t Count(const std::string& event) const {
        return static_cast<size_t>(std::count(world.events.begin(), world.events.end(), event));
    }

    FakeUpdateWorld world;
};
