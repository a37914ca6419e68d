#include "gui/shell/start_up.h"

#include "common/runtime/product.h"
#include "common/text/format.h"
#include "gui/data/account_editor.h"  // the Log box's key
#include "gui/data/ini_notices.h"
#include "gui/data/ini_store.h"

const char kTextNoEvent[] = "Error: CreateEvent() failed";
const char kTextNoInstallDir[] =
    "Error: Der Pfad zu dieser Anwendung konnte nicht korrekt ermittelt werden";
const char kTextNoKeyFile[] =
    "Die Datei key.crt wurde nicht gefunden oder ist besch\xE4"
    "digt";
const char kTextNoWinsock[] =
    "WSAStartup error - Windows Sockets Version 2.2 konnten nicht initialisiert werden";
const char kTextNoSettings[] =
    "Die Datei 'prog.ini' konnte nicht gefunden werden oder ist besch\xE4"
    "digt";
const char kTextNoPipeThread[] = "Error: PipeServer Thread konnte nicht gestartet werden";
const char kTextWelcome[] =
    "Sie haben den '%s' zum ersten mal gestartet.\\Schliessen Sie dieses Fenster und lesen Sie "
    "unbedingt die Hilfe zur Konfiguration des Programms. Die Hilfe erreichen Sie \xFC"
    "ber das Fragezeichen oben im Rand.";

namespace {

constexpr char kInstallSection[] = "#install";
constexpr char kDateKey[] = "date";

StartUpResult Fail(const StartUpSteps& steps, const char* text) {
    steps.notice(text, kProductName);
    steps.terminate();
    return StartUpResult::kEnded;
}

}  // namespace

StartUpResult RunStartUp(const StartUpSteps& steps, IniStore& store) {
    if (!steps.createListGuard()) return Fail(steps, kTextNoEvent);
    if (!steps.findInstallDir()) return Fail(steps, kTextNoInstallDir);
    if (!steps.loadKeyFile()) return Fail(steps, kTextNoKeyFile);
    if (!steps.startWinsock()) return Fail(steps, kTextNoWinsock);
    if (!steps.loadSettings()) {
        steps.endWinsock();
        // A file that is not our text is left alone: the program ends before any save.
        if (store.Problem() != IniTextProblem::kNone) {
            return Fail(steps, UnreadableIniNotice(store.Problem()).c_str());
        }
        return Fail(steps, kTextNoSettings);
    }
    // A file without the first start's date is a first start: the date is written at once.
    const bool firstStart = !store.HasKey(kInstallSection, kDateKey);
    if (firstStart &&
        !store.SetValue(kInstallSection, kDateKey, steps.localDateTime().c_str(), true)) {
        // Until the date is written every start counts as the first one: the user must know.
        steps.notice(SaveFailedNotice(store, kTextInstallDateNotSaved).c_str(), kProductName);
    }
    steps.setLogSwitch(store.HasKey(kLogSection, kLogKey));
    steps.refreshAccountList();
    // On a first start the service is not listened to before the next start.
    if (!firstStart && !steps.startPipeServer()) {
        steps.endWinsock();
        return Fail(steps, kTextNoPipeThread);
    }
    steps.addTrayIcon();
    if (firstStart) {
        char text[512];
        Format(text, sizeof(text), kTextWelcome, kProductName);
        steps.notice(text, nullptr);
        return StartUpResult::kFirstStart;
    }
    steps.showServiceState();
    return StartUpResult::kRunning;
}
