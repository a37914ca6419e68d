#include "gui/shell/tray_state.h"

void TrayState::Show() {
    wanted_ = true;
    added_ = area_.PutIcon();
}

void TrayState::Hide() {
    area_.TakeIcon();
    wanted_ = false;
    added_ = false;
}

void TrayState::ExplorerRestarted() { added_ = wanted_ && area_.PutIcon(); }

bool TrayState::MinimiseHides() {
    if (!wanted_) return false;
    // The icon may have gone unnoticed (Explorer ended and has not started again, or its
    // restart message never came): only an icon that is there can bring the window back.
    added_ = area_.HasIcon() || area_.PutIcon();
    return added_;
}

bool TrayState::Restores(unsigned int mouseMessage) {
    return mouseMessage == kMouseLeftDown || mouseMessage == kMouseRightDown;
}
