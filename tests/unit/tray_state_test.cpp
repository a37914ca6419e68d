#include "gui/shell/tray_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The notification area as a script: whether it takes the icon, and whether the icon is there.
class ScriptedArea : public NotifyArea {
  public:
    bool PutIcon() override {
        calls.push_back("add");
        present = takes;
        return takes;
    }
    bool HasIcon() override {
        calls.push_back("present?");
        return present;
    }
    void TakeIcon() override {
        calls.push_back("delete");
        present = false;
    }

    bool takes = true;
    bool present = false;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(TrayState, MinimisingHidesOnlyWhileTheIconIsThere) {
    struct Row {
        const char* what;
        bool takesAtStart;
        bool goneBeforeMinimise;  // Explorer ended and took the icon along
        bool takesLater;
        bool hides;
        Calls calls;
    };
    const Row rows[] = {
        {"icon there", true, false, true, true, {"add", "present?"}},
        {"icon gone, put in again", true, true, true, true, {"add", "present?", "add"}},
        {"icon gone, no notification area", true, true, false, false, {"add", "present?", "add"}},
        {"never taken, taken now", false, false, true, true, {"add", "present?", "add"}},
        {"never taken", false, false, false, false, {"add", "present?", "add"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedArea area;
        TrayState tray(area);
        area.takes = row.takesAtStart;
        tray.Show();
        if (row.goneBeforeMinimise) area.present = false;
        area.takes = row.takesLater;
        EXPECT_EQ(row.hides, tray.MinimiseHides());
        EXPECT_EQ(row.calls, area.calls);
    }
}

TEST(TrayState, AnExplorerRestartBringsTheWantedIconBack) {
    ScriptedArea area;
    TrayState tray(area);
    tray.ExplorerRestarted();  // before the start-up put it in: not wanted yet
    EXPECT_TRUE(area.calls.empty());
    tray.Show();
    area.present = false;  // the old notification area went with Explorer
    tray.ExplorerRestarted();
    EXPECT_EQ((Calls{"add", "add"}), area.calls);
    EXPECT_TRUE(area.present);
    tray.Hide();
    tray.ExplorerRestarted();  // shut down: stays out
    EXPECT_EQ((Calls{"add", "add", "delete"}), area.calls);
    EXPECT_FALSE(tray.MinimiseHides());
}

TEST(TrayState, EitherButtonBringsTheWindowBack) {
    struct Row {
        unsigned int message;
        bool restores;
    };
    const Row rows[] = {
        {0x0201, true},   // left button pressed
        {0x0204, true},   // right button pressed
        {0x0202, false},  // left button released
        {0x0205, false},  // right button released
        {0x0203, false},  // left double click (its press came first)
        {0x0200, false},  // mouse moved over the icon
        {0x0207, false},  // middle button
        {0, false},      {0xFFFFFFFFu, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(row.restores, TrayState::Restores(row.message));
    }
}

}  // namespace
