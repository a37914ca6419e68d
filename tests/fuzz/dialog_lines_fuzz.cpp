// The message dialog's line splitting on any text (the dialogs show file values, service
// answers and status texts), its title, and a request formatted from such a text. The lines
// and the one separator after each (a backslash or a space) give the text back.
#include "fuzz_support.h"
#include "gui/shell/message_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> t = SplitTexts(data, size, 2);
    const std::string& text = t[0];
    const std::string& caption = t[1];

    const std::vector<std::string> lines = SplitDialogLines(text.c_str());
    size_t position = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find('\\') == std::string::npos);
        FUZZ_CHECK(text.compare(position, line.size(), line) == 0);
        position += line.size();
        if (position < text.size()) {
            FUZZ_CHECK(text[position] == '\\' || text[position] == ' ');
            ++position;
        }
    }
    FUZZ_CHECK(position == text.size());

    const std::string title = DialogTitle(caption.c_str());
    FUZZ_CHECK(title.size() <= kDialogTitleChars + 4);

    DialogRequest request{};
    const FormatArg args[] = {FormatArg(text), FormatArg(caption)};
    const bool ok =
        PrepareDialogRequest(request, 0, Notice, caption.c_str(), "%s\\%s", FormatArgList{args, 2});
    FUZZ_CHECK(ok);
    FUZZ_CHECK(std::memchr(request.text, '\0', sizeof(request.text)) != nullptr);
    FUZZ_CHECK(std::memchr(request.caption, '\0', sizeof(request.caption)) != nullptr);
    SplitDialogLines(request.text);
    return 0;
}
