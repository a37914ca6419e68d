// Where the window's links lead, opened with the shell: the help, the service log and the
// provider's web site. What the shell cannot open gives no message.
#pragma once

#include <windows.h>

constexpr char kProviderAddress[] = "https://www.reveve.example/";

// The help file of the installation.
void OpenHelp(HWND owner, const char* installDir);
// The service log, when that file exists.
void OpenLogFile(HWND owner, const char* installDir);
void OpenProviderSite(HWND owner);
