// The service log, logfiles\service.log: one formatted entry per WriteLog call.
#pragma once

#include <string>

#include "common/text/format.h"

class LogFileAccess;

// When set, the next entry is preceded by an empty line; WriteLog clears it.
extern bool LogGapPending;

// The log file's full path; an empty path turns logging off, and so does a path longer than
// 255 characters (it would not name the file meant).
void SetLogPath(const char* path);
const char* LogPath();

// The log path of a program: everything up to its path's last backslash followed by
// "\logfiles\service.log". Empty (logging off) when the path has no backslash or the result
// would be longer than 255 characters.
std::string LogPathForProgram(const char* programPath);

// The file operations WriteLog uses; nullptr restores the system's (tests install their own).
void SetLogFileAccess(LogFileAccess* access);

// Also hands every entry's message (without time stamp, separator or leading markers; code
// page 1252) to mirror, whenever the log is on, whether or not the file can be written. The
// Linux daemon copies them to standard error for the journal. nullptr: no copy.
using LogMirror = void (*)(const char* text, size_t length);
void SetLogMirror(LogMirror mirror);

// Appends one entry. A leading "-" in format asks for a separator line after the entry; a
// leading CR LF (after the "-") moves the line break in front of the time stamp. Failures
// are silent.
void WriteLogList(const char* format, FormatArgList args);

template <class... A>
void WriteLog(const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    WriteLogList(format, FormatArgList{list, sizeof...(A)});
}
