/*
 * These are the pure helpers behind the message dialog. PrepareDialogRequest fills a zeroed
 * request, and MessageDialogList hands it to a DialogHost, whose ShowDialog returns after the
 * dialog has closed. The drawing side takes its title and lines from DialogTitle and
 * SplitDialogLines, and its box size from DialogSizeFor using the measured line widths.
 * DialogAreasFor and DialogHitTest decide which click area a point falls in.
 */
#include "gui/shell/message_dialog.h"

#include <algorithm>
#include <cstring>

bool PrepareDialogRequest(DialogRequest& request, uintptr_t owner, int kind, const char* caption,
                          const char* format, FormatArgList args) {
    // Zeroing first keeps caption and text terminated whatever is copied in. It also leaves result
    // at 0, meaning "not Ja", if the host never sets it.
    std::memset(&request, 0, sizeof(request));
    // An empty formatted text counts as failure, so no dialog is shown and MessageDialogList
    // returns 0.
    if (format == nullptr || FormatList(request.text, sizeof(request.text), format, args) == 0) {
        return false;
    }
    const char* source = caption != nullptr && caption[0] != '\0' ? caption : "Hinweis";
    // The copy stops at 63 characters and the zeroed last byte terminates it; for example, a
    // 70-character caption keeps its first 63.
    const size_t n = std::min(std::strlen(source), sizeof(request.caption) - 1);
    std::memcpy(request.caption, source, n);
    request.question = kind == Question ? 1 : 0;
    request.owner = owner;
    return true;
}

int MessageDialogList(DialogHost& host, uintptr_t owner, int kind, const char* caption,
                      const char* format, FormatArgList args) {
    DialogRequest request;
    if (!PrepareDialogRequest(request, owner, kind, caption, format, args)) return 0;
    host.ShowDialog(request);
    // Any result other than 1, including a closed Notice, becomes 0.
    return request.result == 1 ? 1 : 0;
}

std::string DialogTitle(const char* caption) {
    if (caption == nullptr || caption[0] == '\0') return std::string();
    const size_t length = std::strlen(caption);
    // For example, a 40-character caption becomes its first 35 characters, a blank and "...", 39
    // characters in all.
    std::string title(caption, std::min(length, kDialogTitleChars));
    title += ' ';
    if (length > kDialogTitleChars) title += "...";
    return title;
}

std::vector<std::string> SplitDialogLines(const char* text) {
    std::vector<std::string> lines;
    if (text == nullptr) return lines;
    const size_t length = std::strlen(text);
    // remaining is always length - position, so no step ever passes the end of the text.
    size_t position = 0;
    size_t remaining = length;
    size_t step = std::min<size_t>(remaining, 80);
    // For example, "ab\cd" takes step 2 up to the backslash, skips the backslash, then takes step
    // 2 to the end, giving the lines "ab" and "cd".
    while (remaining > 0) {
        const size_t start = position;
        // A backslash anywhere further on replaces the 80-character step, so a line ends at that
        // backslash even when it lies more than 80 characters away.
        if (const char* backslash = std::strchr(text + position, '\\')) {
            step = static_cast<size_t>(backslash - (text + position));
        }
        position += step;
        remaining -= step;
        // This stretches the cut to the next space, backslash or end, so a word is never split.
        while (text[position] != '\0' && text[position] != ' ' && text[position] != '\\') {
            ++position;
            --remaining;
        }
        const size_t end = position;
        if (text[position] == ' ' || text[position] == '\\') {
            ++position;
            --remaining;
        }
        lines.emplace_back(text + start, end - start);
        step = std::min<size_t>(remaining, 80);
    }
    return lines;
}

DialogSize DialogSizeFor(const std::vector<int>& lineWidths, bool question) {
    int width = 270;
    for (int w : lineWidths) width = std::max(width, w);
    // If the widest line is at most 270 pixels, the width is 290; wider lines get 20 pixels of
    // margin, so a widest line of 300 gives 320.
    width = width == 270 ? 290 : width + 20;
    // For example, a Question with three lines is 60 + 42 + 25 = 127 pixels high.
    const int height = 20 * static_cast<int>(lineWidths.size()) + 42 + (question ? 25 : 0);
    return DialogSize{width, height};
}

DialogAreas DialogAreasFor(int w, int h) {
    // With w = 300, q = 75: Ja spans x 75 to 90, Nein spans 195 to 225, and close spans 277 to
    // 290.
    const int q = w / 4;
    return DialogAreas{
        DialogRect{q, h - 26, q + 15, h - 10},
        DialogRect{3 * q - 30, h - 26, 3 * q, h - 10},
        DialogRect{w - 23, 10, w - 10, 20},
    };
}

DialogHit DialogHitTest(const DialogAreas& areas, int x, int y) {
    if (areas.close.Contains(x, y)) return DialogHit::kClose;
    if (areas.no.Contains(x, y)) return DialogHit::kNo;
    if (areas.yes.Contains(x, y)) return DialogHit::kYes;
    return DialogHit::kNone;
}
