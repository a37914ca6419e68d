/*
 * Loads bitmaps, icons and cursors from the running executable's own resources. An id goes through
 * MAKEINTRESOURCEA and a name is passed as is, and LoadImageA or LoadCursorA returns null for a
 * missing resource.
 */
#include "gui/shell/program_resources_win32.h"

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

HBITMAP LoadProgramBitmap(int id) {
    return static_cast<HBITMAP>(LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0,
                                           0, LR_CREATEDIBSECTION));
}

HICON LoadProgramIcon(int id, int size) { return LoadProgramIcon(MAKEINTRESOURCEA(id), size); }

HICON LoadProgramIcon(const char* name, int size) {
    return static_cast<HICON>(LoadImageA(ProgramInstance(), name, IMAGE_ICON, size, size, 0));
}

HCURSOR LoadProgramCursor(const char* name) { return LoadCursorA(ProgramInstance(), name); }
