// The running program's own path and folder, worked out the same way in the service, the window
// and the key generator: one buffer rule (a path of at most 255 characters) and one error.
#pragma once

#include <cstddef>
#include <cstdint>

// A program path or installation folder: at most 255 characters and a NUL.
constexpr size_t kProgramPathSize = 256;

// The platform's error numbers these report.
constexpr uint32_t kErrorInsufficientBuffer = 122;  // longer than the buffer rule allows
constexpr uint32_t kErrorBadPathName = 161;         // a path without a folder

// The folder of a program path: the text before its last backslash. 0, or
// kErrorBadPathName when the path has no backslash, kErrorInsufficientBuffer when the folder
// does not fit into capacity bytes; out is empty on failure.
uint32_t FolderOfProgram(const char* programPath, char* out, size_t capacity);

// The full path of the running program's file: 0, or the system's error number
// (kErrorInsufficientBuffer when it is longer than 255 characters or than capacity allows).
uint32_t GetProgramPath(char* out, size_t capacity);

// The installation folder: the folder of GetProgramPath's path, by FolderOfProgram's rule.
uint32_t GetProgramFolder(char* out, size_t capacity);
