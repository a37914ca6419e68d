// The program's own pictures, by their resource numbers or names; null when missing.
#pragma once

#include <windows.h>

HINSTANCE ProgramInstance();
HBITMAP LoadProgramBitmap(int id);
HICON LoadProgramIcon(int id, int size);
HICON LoadProgramIcon(const char* name, int size);
HCURSOR LoadProgramCursor(const char* name);
