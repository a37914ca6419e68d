// The application object: the message loop, its end and modal windows. The messages that
// come in during a wait are handled by the window thread's SystemWaiter (gui/data).
#pragma once

#include <windows.h>

namespace tk {

int RunMessageLoop();
void Terminate();
bool Terminated();
// Shows a modal window: its owner takes no input until the window is gone. Returns early
// when the application is told to terminate (the quit message is kept for the main loop).
void RunModal(HWND window, HWND owner);

}  // namespace tk
