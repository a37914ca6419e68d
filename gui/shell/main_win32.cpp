// Entry of vorlanek_project.exe: one copy per machine, then the main window and its loop.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "common/runtime/xp_compat.h"
#include "gui/shell/main_form_win32.h"
#include "gui/toolkit/application_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    InitXpCompat();
    // Created in one step, so two quick starts never both run; a copy of another user's
    // session is refused access to the object and counts as running too.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kProgramMutexName);
    const DWORD error = GetLastError();
    if (mutex == nullptr || error == ERROR_ALREADY_EXISTS) {
        if (mutex != nullptr || error == ERROR_ACCESS_DENIED) {
            MessageBoxA(nullptr,
                        "Das Programm ist bereits aktiv. Es kann nicht erneut gestartet werden !",
                        kWindowTitle, MB_OK);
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
