// Entry of vorlanek_project.exe: one copy per machine, then the main window and its loop.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "gui/shell/main_form_win32.h"
#include "gui/toolkit/window_win32.h"

namespace {

// The C++ runtime's thread support (winpthreads, linked statically) imports GetTickCount64,
// which Windows XP lacks, so the program would not load there. Its import slot is filled here
// instead: the system's function where there is one, else GetTickCount with its wraps counted.
// Plain variables, no function-local statics: their guard would call back into the runtime.
typedef ULONGLONG(WINAPI* TickCount64Function)();
TickCount64Function systemTickCount64 = nullptr;
bool systemLookedUp = false;
DWORD lastTick = 0, tickWraps = 0;

ULONGLONG WINAPI TickCount64() {
    if (!systemLookedUp) {
        // Looking twice from two threads finds the same function.
        FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64");
        systemTickCount64 =
            reinterpret_cast<TickCount64Function>(reinterpret_cast<void (*)()>(found));
        systemLookedUp = true;
    }
    if (systemTickCount64 != nullptr) return systemTickCount64();
    const DWORD now = GetTickCount();
    if (now < lastTick) ++tickWraps;
    lastTick = now;
    return (static_cast<ULONGLONG>(tickWraps) << 32) | now;
}

}  // namespace

// The name the runtime's call goes through (an i686 import slot of a stdcall function).
extern "C" {
extern void* const vkGetTickCount64Slot __asm__("__imp__GetTickCount64@0");
void* const vkGetTickCount64Slot = reinterpret_cast<void*>(&TickCount64);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Created in one step, so two quick starts never both run; a copy of another user's
    // session is refused access to the object and counts as running too.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Vorlanek-RevEve-Updater");
    const DWORD error = GetLastError();
    if (mutex == nullptr || error == ERROR_ALREADY_EXISTS) {
        if (mutex != nullptr || error == ERROR_ACCESS_DENIED) {
            MessageBoxA(nullptr,
                        "Das Programm ist bereits aktiv. Es kann nicht erneut gestartet werden !",
                        kProgramTitle, MB_OK);
            if (mutex != nullptr) CloseHandle(mutex);
            return 0;
        }
    }
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    {
        TForm1 form;
        if (form.Construct()) {
            form.Show();
            tk::RunMessageLoop();
        }
    }
    if (mutex != nullptr) CloseHandle(mutex);
    return 0;
}
