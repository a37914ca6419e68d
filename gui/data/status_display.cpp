#include "gui/data/status_display.h"

#include "gui/data/editor_screen.h"  // the list's image numbers

namespace {

void UpdateAccountItem(PipeServerContext& context, const char* name, uint32_t result,
                       const char* text) {
    if (name[0] == '\0') return;  // an empty name matches no item
    StatusScreen& screen = *context.screen;
    const size_t count = screen.ItemCount();
    for (size_t i = 0; i < count && !context.ShuttingDown(); ++i) {
        if (screen.ItemKey(i) == name) {
            screen.SetItemStatus(i, StatusImageIndex(result), text);
            return;
        }
    }
}

}  // namespace

int StatusImageIndex(uint32_t result) {
    switch (result) {
        case 200:
        case 204:
            return kImageSuccess;
        case 205:
            return kImageWarning;
        case 401:
        case 409:
        case 410:
        case 411:
        case 412:
        case 503:
        case 550:
            return kImageError;
        default:
            return kImageNoInformation;
    }
}

void ShowStatusMessage(PipeServerContext& context, const ReceivedStatus& message) {
    if (context.screen == nullptr) return;
    StatusScreen& screen = *context.screen;
    const uint32_t kind = message.kind;
    uint32_t result = message.result;
    const char* name = message.key != nullptr ? message.key : "";
    const char* text = message.text != nullptr ? message.text : "";

    if (kind == 27) return;
    if (kind == 11 || kind == 17 || kind == 28) {
        screen.SetMessageLine(kStatusErrorLine, true);
        if (kind != 11) return;
    }

    switch (kind) {
        case 11:
            screen.SetStatusLine(text);
            break;
        case 12:
        case 13:
        case 25:
        case 26:
        case 30:
            screen.SetStatusLine(text);
            return;
        case 14:
            screen.SetStatusLine("No Data received from Update Server");
            break;
        case 15:
            screen.SetStatusLine("Wait for the next message of the service ...");
            return;
        case 200:
        case 204:
            break;
        case 230:
        case 401:
        case 409:
        case 410:
        case 411:
        case 412:
        case 503:
        case 550:
            screen.SetStatusLine(text);
            break;
        default:
            screen.SetStatusLine(
                "Ein unbekannter Status wurde \xFC"
                "bergeben");
            result = 550;
            break;
    }
    UpdateAccountItem(context, name, result, text);
}
