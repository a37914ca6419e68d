// Creating a file that must not exist yet.
#pragma once

#include <cstddef>

enum class NewFileResult { kWritten, kExists, kFailed };

// Writes size bytes to a new file at path. An existing file (or folder) at path is left
// untouched and gives kExists. The bytes go to a temporary file beside it first, which is then
// moved into place without replacing anything, so no reader ever sees a partly written file.
NewFileResult WriteNewFile(const char* path, const void* data, size_t size);

// Creates the folder at path; true when it exists afterwards.
bool MakeFolder(const char* path);
