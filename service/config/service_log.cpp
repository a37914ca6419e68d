#include "service/config/service_log.h"

#include <cstring>

#include "common/runtime/product.h"
#include "common/runtime/program_folder.h"
#include "service/config/log_file.h"

bool LogGapPending = false;

namespace {

constexpr size_t kLogPathCapacity = 256;  // 255 characters
constexpr uint32_t kTrimAbove = 500000;   // a larger log is shortened before the next entry
constexpr uint32_t kTrimFrom = 50000;     // everything up to the line crossing this goes
constexpr uint32_t kMoveBlock = 8190;
constexpr size_t kEntryCapacity = 8192;
constexpr char kSeparator[] = "------------------------------------------------------------\r\n";

char g_log_path[kLogPathCapacity] = "";
LogFileAccess* g_file_access = nullptr;
LogMirror g_mirror = nullptr;

LogFileAccess* FileAccess() {
    return g_file_access != nullptr ? g_file_access : SystemLogFileAccess();
}

// Drops the start of an oversize log up to and including the first line end (LF or NUL) at or
// after kTrimFrom, moving the rest to the front. Leaves the file position where the kept
// content ends. False when moving failed part-way: the file then still holds all it held,
// and the entry is not written, so that cutting the file cannot lose the log's tail.
bool TrimLog(LogFileAccess* file, uint32_t size) {
    char block[kMoveBlock];

    uint32_t readPos = kTrimFrom;
    if (!file->Seek(readPos)) return false;
    bool lineEnd = false;
    while (!lineEnd && readPos < size) {
        const uint32_t want = size - readPos < kMoveBlock ? size - readPos : kMoveBlock;
        const uint32_t got = file->Read(block, want);
        if (got == 0) break;
        uint32_t i = 0;
        while (i < got && block[i] != '\n' && block[i] != '\0') ++i;
        lineEnd = i < got;
        readPos += lineEnd ? i + 1 : got;
    }

    uint32_t writePos = 0;
    for (;;) {
        if (!file->Seek(readPos)) return false;
        const uint32_t got = file->Read(block, kMoveBlock);
        if (got == 0) break;
        if (!file->Seek(writePos) || !file->Write(block, got)) return false;
        readPos += got;
        writePos += got;
        if (got < kMoveBlock) break;
    }
    return file->Seek(writePos);
}

}  // namespace

void SetLogPath(const char* path) {
    g_log_path[0] = '\0';
    if (path == nullptr) return;
    const size_t length = std::strlen(path);
    if (length >= kLogPathCapacity) return;
    std::memcpy(g_log_path, path, length + 1);
}

const char* LogPath() { return g_log_path; }

std::string LogPathForProgram(const char* programPath) {
    char folder[kLogPathCapacity];
    if (FolderOfProgram(programPath, folder, sizeof(folder)) != 0) return std::string();
    std::string path = std::string(folder) + kLogFileName;
    if (path.size() >= kLogPathCapacity) return std::string();
    return path;
}

void SetLogFileAccess(LogFileAccess* access) { g_file_access = access; }

void SetLogMirror(LogMirror mirror) { g_mirror = mirror; }

namespace {

void MirrorEntry(const char* format, FormatArgList args) {
    if (format[0] == '-') ++format;
    if (format[0] == '\r' && format[1] == '\n') format += 2;
    char text[kEntryCapacity];
    const size_t length = FormatList(text, sizeof(text), format, args);
    g_mirror(text, length);
}

}  // namespace

void WriteLogList(const char* format, FormatArgList args) {
    if (g_log_path[0] == '\0' || format == nullptr) return;
    if (g_mirror != nullptr) MirrorEntry(format, args);
    LogFileAccess* file = FileAccess();
    if (!file->Open(g_log_path)) return;

    uint32_t size = 0;
    bool ready = file->Size(&size);
    if (ready) ready = size <= kTrimAbove ? file->Seek(size) : TrimLog(file, size);
    if (!ready) {
        file->Close();
        return;
    }

    char stamp[32];
    FormatTimeStamp(stamp, sizeof(stamp));

    bool separator = false;
    if (format[0] == '-') {
        separator = true;
        ++format;
    }
    if (LogGapPending) {
        file->Write("\r\n", 2);
        LogGapPending = false;
    }

    char entry[kEntryCapacity];
    size_t length;
    if (format[0] == '\r' && format[1] == '\n') {
        format += 2;
        length = Format(entry, sizeof(entry), "\r\n%s ", stamp);
    } else {
        length = Format(entry, sizeof(entry), "%s ", stamp);
    }
    // An over-long message is cut to what the buffer holds.
    length += FormatList(entry + length, sizeof(entry) - length, format, args);
    file->Write(entry, static_cast<uint32_t>(length));
    if (separator) file->Write(kSeparator, sizeof(kSeparator) - 1);

    file->SetEnd();
    file->Close();
}
