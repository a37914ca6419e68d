#include "linux/status_view.h"

#include "gui/data/account_editor.h"  // kTextNoInformation
#include "gui/data/cp1252.h"
#include "gui/data/domain_name.h"
#include "gui/data/editor_screen.h"

namespace {

// The account list's pictures, in words.
const char* ImageWord(int image) {
    switch (image) {
        case kImageSuccess:
            return "[OK]";
        case kImageWarning:
            return "[Warnung]";
        case kImageError:
            return "[Fehler]";
        default:
            return "[-]";
    }
}

// A backslash breaks the window's lines; a terminal line shows the parts side by side.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\\')
            line += " | ";
        else if (c == '\r' || c == '\n')
            line += ' ';
        else
            line += c;
    }
    return Cp1252ToUtf8(line);
}

// Kinds after which the window leaves the account list alone.
bool LeavesList(uint32_t kind) {
    switch (kind) {
        case 12:
        case 13:
        case 15:
        case 17:
        case 25:
        case 26:
        case 27:
        case 28:
        case 30:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Before the first message the window shows what its pipe thread says when it starts.
StatusView::StatusView()
    : statusLine_("Wait for messages of the service ..."), messageLine_(kMessageLineIdle) {}

void StatusView::AddAccount(const std::string& key) {
    for (const Item& item : items_)
        if (item.key == key) return;
    items_.push_back(Item{key, kImageNoInformation, kTextNoInformation});
}

std::vector<std::string> StatusView::Show(const ReceivedStatus& message) {
    changed_.clear();
    if (message.key != nullptr && message.key[0] != '\0' && !LeavesList(message.kind))
        AddAccount(message.key);
    PipeServerContext context;
    context.screen = this;
    ShowStatusMessage(context, message);
    return changed_;
}

std::vector<std::string> StatusView::Picture() const {
    std::vector<std::string> lines = {StatusLine()};
    if (messageError_) lines.push_back(MessageLine());
    for (const Item& item : items_) lines.push_back(ItemLine(item));
    return lines;
}

void StatusView::SetStatusLine(const char* text) {
    const std::string before = statusLine_;
    statusLine_ = text != nullptr ? text : "";
    if (statusLine_ != before) changed_.push_back(StatusLine());
}

void StatusView::SetMessageLine(const char* text, bool error) {
    const std::string before = messageLine_;
    const bool wasError = messageError_;
    messageLine_ = text != nullptr ? text : "";
    messageError_ = error;
    if (messageLine_ != before || error != wasError) changed_.push_back(MessageLine());
}

void StatusView::SetItemStatus(size_t index, int imageIndex, const char* text) {
    Item& item = items_[index];
    item.image = imageIndex;
    item.text = text != nullptr ? text : "";
    changed_.push_back(ItemLine(item));
}

std::string StatusView::StatusLine() const { return "Status: " + OneLine(statusLine_); }

std::string StatusView::MessageLine() const { return "Meldung: " + OneLine(messageLine_); }

std::string StatusView::ItemLine(const Item& item) const {
    std::string name = item.key[0] == '+' ? item.key.substr(1) : item.key;
    char display[kMaxDomainName + 1];
    if (name.size() <= kMaxDomainName &&
        ConvertDomainName(name.c_str(), display, sizeof(display), NameForm::kDisplay) > 0)
        name = display;
    return Cp1252ToUtf8(name) + (item.key[0] == '+' ? " (IPv6) " : " (IPv4) ") +
           ImageWord(item.image) + " " + OneLine(item.text);
}
