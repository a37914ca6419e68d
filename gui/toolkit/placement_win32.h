// Keeping windows in sight on the monitors there are now (one may have gone since a window was
// last shown).
#pragma once

#include <windows.h>

#include "gui/toolkit/placement.h"

namespace tk {

// The title bar's height that must be in sight (the main window draws one of 25 pixels).
constexpr int kTitleStrip = 25;

// The work area of the monitor nearest to the window (for a minimised window, the one it was
// on before).
Box WorkAreaOf(HWND window);
// Moves the window, as it is now, to where PlaceInSight puts it on its nearest monitor.
void KeepInSight(HWND window, int strip = kTitleStrip);
// Shows a hidden or minimised window again, restored and in sight.
void BringBack(HWND window);

}  // namespace tk
