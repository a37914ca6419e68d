// Where the title-bar marks lead: the help file as a file: address and the service log's path,
// both built from the installation folder in buffers of the window's fixed size.
#pragma once

#include <cstddef>

constexpr size_t kLinkBufferSize = 256;

// "file:///<installDir>/help/help.chm" with every backslash turned into a forward slash (blanks
// stay as they are). False, and out empty, when the address does not fit in capacity bytes:
// an installation folder that long gets no shortened address that would open something else.
bool BuildHelpAddress(const char* installDir, char* out, size_t capacity);

// "<installDir>\logfiles\service.log"; false, and out empty, when it does not fit.
bool BuildLogPath(const char* installDir, char* out, size_t capacity);
