/*
 * Wraps the system ini file access so that one chosen step fails. Each call first records a short
 * description in calls, then passes through to SystemIniFileAccess(), except when its step equals
 * failAt. A failing Create, Flush, Replace or Copy never reaches the system. A failing Write still
 * writes half of the data, and a failing Close still closes the real file before reporting
 * failure. Remove and Stamp never fail here.
 */
#include "fakes/failing_ini_file.h"

// Records every call, failing or not, so a test can check the full order of calls as well as where
// it stopped.
bool FailingIniFile::Fails(Step step, const std::string& call) {
    calls.push_back(call);
    return failAt == step;
}

// The && short-circuits, so a failing Create never opens the real file and returns false.
bool FailingIniFile::Create(const char* path) {
    return !Fails(Step::kCreate, std::string("Create ") + path) &&
           SystemIniFileAccess()->Create(path);
}

bool FailingIniFile::Write(const void* data, uint32_t length) {
    if (Fails(Step::kWrite, "Write")) {
        // Leaves a truncated file behind, as a write cut off part way would; a 10-byte write puts
        // 5 bytes on disk and returns false.
        SystemIniFileAccess()->Write(data, length / 2);
        return false;
    }
    return SystemIniFileAccess()->Write(data, length);
}

bool FailingIniFile::Flush() {
    return !Fails(Step::kFlush, "Flush") && SystemIniFileAccess()->Flush();
}

bool FailingIniFile::Close() {
    // Closes the real file before checking failAt, so even a failing Close leaves no file open.
    const bool closed = SystemIniFileAccess()->Close();
    return !Fails(Step::kClose, "Close") && closed;
}

bool FailingIniFile::Replace(const char* from, const char* to) {
    return !Fails(Step::kReplace, std::string("Replace ") + from + " " + to) &&
           SystemIniFileAccess()->Replace(from, to);
}

bool FailingIniFile::Copy(const char* from, const char* to) {
    return !Fails(Step::kCopy, std::string("Copy ") + from + " " + to) &&
           SystemIniFileAccess()->Copy(from, to);
}

// Always recorded and always passed through; this step has no failure.
void FailingIniFile::Remove(const char* path) {
    calls.push_back(std::string("Remove ") + path);
    SystemIniFileAccess()->Remove(path);
}

// Not recorded in calls and never failed, so a check of calls sees only the steps that change
// files.
bool FailingIniFile::Stamp(const char* path, IniFileStamp* stamp) {
    return SystemIniFileAccess()->Stamp(path, stamp);
}
