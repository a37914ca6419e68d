// Messages a program sends to its own windows. Each carries a secret of this process in its
// second parameter, and its first parameter is only ever a number that the receiver looks up
// in what it keeps itself (never an address). So the same message number sent or posted by
// another program, with whatever parameters, is recognised and ignored.
#pragma once

#include <windows.h>

namespace tk {

bool PostPrivate(HWND window, UINT message, WPARAM token);
LRESULT SendPrivate(HWND window, UINT message, WPARAM token);
// True when a message with this second parameter came from this process.
bool IsPrivate(LPARAM stamp);

}  // namespace tk
