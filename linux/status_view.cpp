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

}  // namespace

// The view's state: the window's two lines and its account list.
struct StatusViewLines {
    struct Item {
        std::string key;
        int image;
        std::string text;
    };
    std::string statusLine;
    std::string messageLine;
    bool messageError = false;
    std::vector<Item> items;
    std::vector<std::string> changed;  // by the message being shown

    std::string StatusLine() const { return "Status: " + OneLine(statusLine); }
    std::string MessageLine() const { return "Meldung: " + OneLine(messageLine); }
    std::string ItemLine(const Item& item) const {
        std::string name = item.key[0] == '+' ? item.key.substr(1) : item.key;
        char display[kMaxDomainName + 1];
        if (name.size() <= kMaxDomainName &&
            ConvertDomainName(name.c_str(), display, sizeof(display), NameForm::kDisplay) > 0)
            name = display;
        return Cp1252ToUtf8(name) + (item.key[0] == '+' ? " (IPv6) " : " (IPv4) ") +
               ImageWord(item.image) + " " + OneLine(item.text);
    }
};

namespace {

// The lines as the status display changes them, noting each line that changed.
class LinesScreen : public StatusScreen {
  public:
    explicit LinesScreen(StatusViewLines& lines) : lines_(lines) {}

    void SetStatusLine(const char* text) override {
        const std::string before = lines_.statusLine;
        lines_.statusLine = text != nullptr ? text : "";
        if (lines_.statusLine != before) lines_.changed.push_back(lines_.StatusLine());
    }
    void SetMessageLine(const char* text, bool error) override {
        const std::string before = lines_.messageLine;
        const bool wasError = lines_.messageError;
        lines_.messageLine = text != nullptr ? text : "";
        lines_.messageError = error;
        if (lines_.messageLine != before || error != wasError) {
            lines_.changed.push_back(lines_.MessageLine());
        }
    }
    size_t ItemCount() override { return lines_.items.size(); }
    std::string ItemKey(size_t index) override { return lines_.items[index].key; }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override {
        StatusViewLines::Item& item = lines_.items[index];
        item.image = imageIndex;
        item.text = text != nullptr ? text : "";
        lines_.changed.push_back(lines_.ItemLine(item));
    }

  private:
    StatusViewLines& lines_;
};

}  // namespace

// Before the first message the window shows what its pipe thread says when it starts.
StatusView::StatusView() : lines_(new StatusViewLines) {
    lines_->statusLine = "Wait for messages of the service ...";
    lines_->messageLine = kMessageLineIdle;
}

StatusView::~StatusView() = default;

void StatusView::AddAccount(const std::string& key) {
    for (const StatusViewLines::Item& item : lines_->items)
        if (item.key == key) return;
    lines_->items.push_back(StatusViewLines::Item{key, kImageNoInformation, kTextNoInformation});
}

std::vector<std::string> StatusView::Show(const ReceivedStatus& message) {
    lines_->changed.clear();
    // An account the view has not seen yet gets its line from the first message that would
    // change its item in the window.
    const StatusChange change = StatusChangeFor(message);
    if (!change.itemKey.empty()) AddAccount(change.itemKey);
    LinesScreen screen(*lines_);
    ApplyStatusChange(change, screen, false);
    return lines_->changed;
}

std::vector<std::string> StatusView::Picture() const {
    std::vector<std::string> lines = {lines_->StatusLine()};
    if (lines_->messageError) lines.push_back(lines_->MessageLine());
    for (const StatusViewLines::Item& item : lines_->items) lines.push_back(lines_->ItemLine(item));
    return lines;
}
