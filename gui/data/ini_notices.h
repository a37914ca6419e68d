// The window's notices about prog.ini that cannot be read or written, chosen here so that every
// caller (start-up, account editor, log check box) says the same.
#pragma once

#include <string>

#include "common/text/ini_text.h"

class IniStore;

// The first-start date could not be saved: the data folder is not writable.
extern const char kTextInstallDateNotSaved[];

// Start-up found prog.ini to be no text the program can read; the program ends after it.
std::string UnreadableIniNotice(IniTextProblem problem);

// What to show after a save of the store failed: the refusal of a prog.ini that someone made
// unreadable meanwhile, otherwise `otherwise` (empty when that is null).
std::string SaveFailedNotice(const IniStore& store, const char* otherwise);
