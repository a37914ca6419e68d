// The service log, logfiles\service.log: one formatted entry per WriteLog call.
#pragma once

#include "common/text/format.h"

// When set, the next entry is preceded by an empty line; WriteLog clears it.
extern bool LogGapPending;

// The log file's full path; an empty path turns logging off.
void SetLogPath(const char* path);
const char* LogPath();

// Appends one entry. A leading "-" in format asks for a separator line after the entry; a
// leading CR LF (after the "-") moves the line break in front of the time stamp. Failures
// are silent.
void WriteLogList(const char* format, FormatArgList args);

template <class... A>
void WriteLog(const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    WriteLogList(format, FormatArgList{list, sizeof...(A)});
}
