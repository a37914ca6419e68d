// The themed message dialog's request and its sizing, as pure functions: what MessageDialog
// hands to the window thread, how the text becomes lines, how big the box gets and where its
// three click areas lie. The window side (TDialogForm) only draws what these decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/format.h"

// Message kinds of MessageDialog; any value other than Question gives a Notice.
enum DialogKind : int {
    Notice = 1,
    Question = 2,
};

constexpr size_t kDialogCaptionSize = 64;
constexpr size_t kDialogTextSize = 512;
constexpr size_t kDialogTitleChars = 35;

// Made zeroed by MessageDialog on its own stack; lives only during the call.
struct DialogRequest {
    int32_t result;    // 1 when "Ja" was clicked
    int32_t question;  // true for a Question
    uintptr_t owner;   // the window that shows the dialog
    char caption[kDialogCaptionSize];
    char text[kDialogTextSize];  // a backslash is a line break
};

// Shows a request on the owner's window thread and returns once the dialog has closed.
class DialogHost {
  public:
    virtual ~DialogHost() = default;
    virtual void ShowDialog(DialogRequest& request) = 0;
};

// Fills the request: text formatted, caption (at most 63 characters, "Hinweis" when none or
// empty), question flag, owner. Returns false when the formatted text is empty.
bool PrepareDialogRequest(DialogRequest& request, uintptr_t owner, int kind, const char* caption,
                          const char* format, FormatArgList args);

// MessageDialog: 1 when the user chose "Ja", else 0 (also at once for an empty text).
int MessageDialogList(DialogHost& host, uintptr_t owner, int kind, const char* caption,
                      const char* format, FormatArgList args);

template <class... A>
int MessageDialog(DialogHost& host, uintptr_t owner, int kind, const char* caption,
                  const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return MessageDialogList(host, owner, kind, caption, format, FormatArgList{list, sizeof...(A)});
}

// The drawn title: the caption's first 35 characters and a blank, then "..." when the caption
// was longer; empty for an empty caption.
std::string DialogTitle(const char* caption);

// The message lines: every backslash breaks the line; text after the last backslash is
// wrapped at the first space at or after 80 characters, and that space is dropped.
std::vector<std::string> SplitDialogLines(const char* text);

struct DialogRect {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct DialogSize {
    int width, height;
};

// Size set by the dialog handler from the measured line widths (before the 8 pixels that the
// activation adds to the height).
DialogSize DialogSizeFor(const std::vector<int>& lineWidths, bool question);
constexpr int kDialogActivationExtraHeight = 8;

struct DialogAreas {
    DialogRect yes, no, close;
};
// The click areas of a shown dialog of width w and height h.
DialogAreas DialogAreasFor(int w, int h);

enum class DialogHit { kNone, kClose, kYes, kNo };
// What a left click at (x, y) hits: the close and "Nein" areas are tested before "Ja", and in
// every dialog (a Notice closes too when clicked where the words would stand).
DialogHit DialogHitTest(const DialogAreas& areas, int x, int y);
