// The rights of the installation's data folder, which holds the key and the scrambled
// credentials: full control for SYSTEM and the administrators, nobody else, passed on to every
// file in it and nothing taken over from the folder above (Program Files lets every local user
// read).
#pragma once

#include <cstdint>

constexpr char kDataFolderSecurity[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Gives the folder these rights; the files already in it take them over. 0, or the system's
// error number.
uint32_t ProtectDataFolder(const char* folder);
