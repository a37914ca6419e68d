/*
 * Drives the four service commands through the ServiceControlManager seam and keeps the window's
 * buttons in step with the service's state. Each operation opens the manager and then the service
 * with only the rights it needs, and a Handles guard closes both on every return. Waits go through
 * Waiter, which keeps handling window messages, so ServiceCommand first disables all buttons to
 * stop a second click from nesting a command. After each command, ShowServiceState polls until the
 * service reaches the state the command aims for.
 */
#include "gui/data/service_manager.h"

#include <cstring>

#include "common/text/format.h"

namespace {

using Handle = ServiceControlManager::Handle;

// Creation asks only for these rights; the description and the recovery are set through a second
// handle opened afterwards.
constexpr uint32_t kCreateAccess =
    kServiceStop | kServiceStart | kServiceQueryStatus | kServiceChangeConfig;
// Stopping and deleting need the standard rights, delete among them, plus query, stop and the
// dependents right.
constexpr uint32_t kUninstallAccess = kStandardRightsRequired | kServiceQueryConfig |
                                      kServiceChangeConfig | kServiceQueryStatus |
                                      kServiceEnumerateDependents | kServiceStart | kServiceStop;
constexpr uint32_t kErrorInvalidParameter = 87;

// ServiceStop's first phase is 21 polls of 500 ms, about 10.5 seconds. After that it follows the
// service's wait hint for at most 30 more seconds.
constexpr uint32_t kStopShortPolls = 21;
constexpr uint32_t kStopShortPollMs = 500;
constexpr uint32_t kStopLongLimitMs = 30000;
// ShowServiceState polls up to 101 times with 100 ms sleeps, roughly ten seconds, before it
// settles for the default display state.
constexpr uint32_t kStatePolls = 101;

// Closes the handles an operation opened, in reverse order, on every way out.
class Handles {
  public:
    explicit Handles(ServiceControlManager& scm) : scm_(scm) {}
    // Zero marks a slot that was never opened or was already closed by hand. Code that closes a
    // handle early must reset it to 0, or the destructor closes it a second time.
    ~Handles() {
        if (service != 0) scm_.Close(service);
        if (manager != 0) scm_.Close(manager);
    }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    Handle manager = 0;
    Handle service = 0;

  private:
    ServiceControlManager& scm_;
};

// Clamps into [1000, 10000]: 250 gives 1000, 4000 stays 4000, and 60000 gives 10000. Through
// PendingWait, a hint of 30000 waits 3000 ms, and any hint below 10000 waits 1000 ms.
uint32_t BetweenOneAndTenSeconds(uint32_t milliseconds) {
    if (milliseconds < 1000) return 1000;
    if (milliseconds > 10000) return 10000;
    return milliseconds;
}

// The wait between two status reads of a pending start or stop: a tenth of the service's hint.
uint32_t PendingWait(uint32_t waitHint) { return BetweenOneAndTenSeconds(waitHint / 10); }

struct CommandTexts {
    const char* success;
    const char* failure;
};

// Indexed by ServiceCommandId. Row 0 stands for kCommandNone, which ServiceCommand rejects before
// indexing. Each failure pattern takes the service name and then the error number.
const CommandTexts kCommandTexts[] = {
    {nullptr, nullptr},
    {"Der Service wurde erfolgreich installiert und kann gestartet werden.\\Benutzen Sie dazu den "
     "ensprechenden Button. Bei einem Systemneustart\\wird der Service automatisch mitgestartet.",
     "Der Service '%s' konnte nicht installiert werden error: %u"},
    {"Der Service '%s' wurde erfolgreich deinstalliert",
     "Der Service '%s' konnte nicht deinstalliert werden error: %u"},
    {"Der Service '%s' wurde erfolgreich gestartet",
     "Der Service '%s' konnte nicht gestartet werden error: %u"},
    {"Der Service '%s' wurde erfolgreich gestoppt",
     "Der Service '%s' konnte nicht gestoppt werden error: %u"},
};

}  // namespace

ServiceManager::ServiceManager(ServiceControlManager& scm, Waiter& waiter, ServiceScreen& screen,
                               const char* installDir)
    : scm_(scm), waiter_(waiter), screen_(screen) {
    // path_ stays empty and pathValid_ false when installDir is null or longer than 255
    // characters. ServiceInstall then fails with kErrorFilenameTooLong instead of registering a
    // wrong path.
    path_[0] = '\0';
    // A folder longer than the program's 255 characters is refused rather than cut: a cut path
    // would register a program that does not exist.
    if (installDir != nullptr && strnlen(installDir, 256) <= 255) {
        Format(path_, sizeof(path_), "\"%s%s\"", installDir, kServiceProgramName);
        pathValid_ = true;
    }
}

uint32_t ServiceManager::ServiceInstall(const char* name) {
    if (!pathValid_) return kErrorFilenameTooLong;
    Handles h(scm_);
    h.manager = scm_.OpenManager();
    if (h.manager == 0) return scm_.LastError();
    h.service = scm_.Create(h.manager, name, kCreateAccess, path_);
    if (h.service == 0) return scm_.LastError();
    // The creation handle is closed at once and h.service is reused for the second open; the
    // Handles guard closes whichever handle is held on return.
    scm_.Close(h.service);
    // The description and the recovery after a crash are courtesies: the service works without
    // them. Restarting needs the right to start on the handle that sets it.
    h.service = scm_.Open(h.manager, name, kServiceChangeConfig | kServiceStart);
    // A failed reopen, or a failed description or recovery setting, still counts as a successful
    // install.
    if (h.service != 0) {
        scm_.SetDescription(h.service, kServiceDescription);
        scm_.SetRecovery(h.service);
    }
    return 0;
}

uint32_t ServiceManager::ServiceUninstall(const char* name) {
    Handles h(scm_);
    h.manager = scm_.OpenManager();
    if (h.manager == 0) return scm_.LastError();
    h.service = scm_.Open(h.manager, name, kUninstallAccess);
    if (h.service == 0) return scm_.LastError();
    ServiceStatusInfo status;
    if (!scm_.Query(h.service, &status)) return scm_.LastError();
    // A service that is not stopped is sent the stop control and given half a second. Deletion
    // goes ahead whether or not the service has stopped by then.
    if (status.currentState != kServiceStopped) {
        if (!scm_.Stop(h.service, &status)) return scm_.LastError();
        WaitWithMessages(waiter_, 500);
    }
    if (!scm_.Delete(h.service)) return scm_.LastError();
    return 0;
}

uint32_t ServiceManager::ServiceStart(const char* name) {
    Handles h(scm_);
    h.manager = scm_.OpenManager();
    if (h.manager == 0) return scm_.LastError();
    h.service = scm_.Open(h.manager, name, kServiceAllAccess);
    if (h.service == 0) return scm_.LastError();
    ServiceStatusInfo status;
    if (!scm_.QueryEx(h.service, &status)) return scm_.LastError();
    // Only a stopped or stopping service needs work; any other state counts as success at once.
    if (status.currentState != kServiceStopped && status.currentState != kServiceStopPending) {
        return 0;  // running or starting already
    }

    // A stop still under way: wait while it makes progress.
    uint32_t since = waiter_.TickCount();
    uint32_t checkPoint = status.checkPoint;
    // Progress is judged by the check point: each rise resets the timer, and a wait longer than
    // the current hint without a rise gives up. Example: with a hint of 20000 and a check point
    // stuck at 2, the start is abandoned with 1053 after more than 20 s.
    while (status.currentState == kServiceStopPending) {
        WaitWithMessages(waiter_, PendingWait(status.waitHint));
        if (!scm_.QueryEx(h.service, &status)) return scm_.LastError();
        // Once it has stopped, its check point and hint are 0; that is the end we waited for.
        if (status.currentState != kServiceStopPending) break;
        if (status.checkPoint > checkPoint) {
            since = waiter_.TickCount();
            checkPoint = status.checkPoint;
        } else if (waiter_.TickCount() - since > status.waitHint) {
            return kErrorServiceRequestTimeout;  // the service was not started
        }
    }

    // Reached only when the service reports stopped, either at once or after its pending stop
    // ended.
    if (!scm_.Start(h.service)) return scm_.LastError();
    if (!scm_.QueryEx(h.service, &status)) return scm_.LastError();
    since = waiter_.TickCount();
    checkPoint = status.checkPoint;
    // The same progress rule as the stop wait, but a failed query or an expired hint ends only the
    // loop, not the method. The last status read then decides the result.
    while (status.currentState == kServiceStartPending) {
        WaitWithMessages(waiter_, PendingWait(status.waitHint));
        ServiceStatusInfo next;
        if (!scm_.QueryEx(h.service, &next)) break;
        status = next;
        if (status.checkPoint > checkPoint) {
            since = waiter_.TickCount();
            checkPoint = status.checkPoint;
        } else if (waiter_.TickCount() - since > status.waitHint) {
            break;
        }
    }
    // Example: a service that ended with exit code 2 yields 2. One still start pending with exit
    // code 0 after its hint yields 1054.
    if (status.currentState == kServiceRunning) return 0;
    return status.win32ExitCode != 0 ? status.win32ExitCode : kErrorServiceNoThread;
}

uint32_t ServiceManager::ServiceStop(const char* name) {
    Handles h(scm_);
    h.manager = scm_.OpenManager();
    if (h.manager == 0) return scm_.LastError();
    h.service = scm_.Open(h.manager, name, kServiceStop | kServiceQueryStatus);
    if (h.service == 0) return scm_.LastError();
    ServiceStatusInfo status;
    if (!scm_.Stop(h.service, &status)) return scm_.LastError();
    // The reply to the stop control may already say stopped, which ends the command without
    // waiting.
    if (status.currentState == kServiceStopped) return 0;

    // The loop polls into current, so status keeps the wait hint from the stop reply for the slow
    // phase. A failed query here costs only one poll.
    for (uint32_t poll = 0; poll < kStopShortPolls; ++poll) {
        WaitWithMessages(waiter_, kStopShortPollMs);
        ServiceStatusInfo current;
        if (scm_.Query(h.service, &current) && current.currentState == kServiceStopped) return 0;
    }

    // A slow stop: follow the service's own wait hint, for at most 30 more seconds. The wait
    // is kept between one and ten seconds, so a hint of 0 neither spins nor freezes the window
    // and a long hint cannot stretch the limit.
    const uint32_t since = waiter_.TickCount();
    for (;;) {
        WaitWithMessages(waiter_, BetweenOneAndTenSeconds(status.waitHint));
        // Unlike the short phase, a failed query here ends the stop with the platform's error.
        if (!scm_.QueryEx(h.service, &status)) return scm_.LastError();
        if (status.currentState == kServiceStopped) return 0;
        // The limit is checked after each wait. With 10 s waits, the checks come at about 10, 20,
        // 30 and 40 s, and only the one after 40 s exceeds 30000 and returns 1.
        if (waiter_.TickCount() - since > kStopLongLimitMs) return 1;
    }
}

uint32_t ServiceManager::ServiceCommand(int command) {
    // Commands outside 1 to 4 return 87 before anything on the screen changes, so kCommandTexts is
    // indexed only with rows 1 to 4.
    if (command < kCommandInstall || command > kCommandStop) return kErrorInvalidParameter;
    // Its waits handle window messages: no second command may start inside this one.
    screen_.SetServiceButtons(false, false, false, false);
    screen_.SetBusyCursor(true);

    uint32_t result = 0;
    switch (command) {
        case kCommandInstall:
            result = ServiceInstall(kServiceName);
            break;
        case kCommandUninstall:
            result = ServiceUninstall(kServiceName);
            break;
        case kCommandStart:
            result = ServiceStart(kServiceName);
            break;
        default:
            result = ServiceStop(kServiceName);
            break;
    }

    char text[512];
    const CommandTexts& texts = kCommandTexts[command];
    if (result == 0) {
        Format(text, sizeof(text), texts.success, kServiceName);
        screen_.Notice(text, nullptr);
        // After a successful stop, the account list is rebuilt so that no item keeps a status from
        // the stopped service.
        if (command == kCommandStop) screen_.RefreshAccountList();
    } else {
        Format(text, sizeof(text), texts.failure, kServiceName, result);
        screen_.Notice(text, "Fehler");
    }

    WaitWithMessages(waiter_, 500);
    screen_.SetBusyCursor(false);
    // wait is true, so ShowServiceState polls until the state matches the command's aim or the
    // polls run out, then sets the buttons from what it found.
    ShowServiceState(kServiceName, true, command);
    return result;
}

int ServiceManager::ShowServiceState(const char* name, bool wait, int command) {
    screen_.SetBusyCursor(true);
    // kDisplayInstalled is the fallback. It stays when the service opened but the polls never saw
    // the expected state, and for install and uninstall, which skip polling.
    int state = kDisplayInstalled;
    Handles h(scm_);
    h.manager = scm_.OpenManager();
    // With wait false, an unreachable manager or a missing service returns at once without
    // touching the buttons. With wait true, the buttons are all disabled when there is no manager,
    // or set for installing when the service is missing.
    if (h.manager == 0) {
        if (!wait) {
            screen_.SetBusyCursor(false);
            return kDisplayNotInstalled;
        }
        state = kDisplayNoManager;
    } else {
        // After an install, the service is given half a second before it is opened.
        if (command == kCommandInstall) WaitWithMessages(waiter_, 500);
        h.service = scm_.Open(h.manager, name, kServiceAllAccess);
        if (h.service == 0) {
            // Closed here and zeroed so that neither the cleanup below nor the Handles destructor
            // closes it again.
            scm_.Close(h.manager);
            h.manager = 0;
            if (!wait) {
                screen_.SetBusyCursor(false);
                return kDisplayNotInstalled;
            }
            state = kDisplayNotInstalled;
        } else if (command == kCommandNone || command == kCommandStart || command == kCommandStop) {
            // A start waits for running, a stop waits for stopped, and None takes either. A failed
            // query counts as neither, and the loop keeps polling.
            for (uint32_t poll = 0; poll < kStatePolls; ++poll) {
                ServiceStatusInfo status;
                bool read = scm_.Query(h.service, &status);
                bool running = read && status.currentState == kServiceRunning;
                bool stopped = read && status.currentState == kServiceStopped;
                if (command == kCommandStart && running) {
                    state = kDisplayRunning;
                    break;
                }
                if (command == kCommandStop && stopped) {
                    state = kDisplayInstalled;
                    break;
                }
                if (command == kCommandNone && (running || stopped)) {
                    state = running ? kDisplayRunning : kDisplayInstalled;
                    break;
                }
                // Without wait, only one status read is made.
                if (!wait) break;
                waiter_.Sleep(100);
                waiter_.HandleMessages();
            }
        }
    }
    // Handles are released before the buttons change; zeroing them keeps the guard from closing
    // them twice.
    if (h.service != 0) {
        scm_.Close(h.service);
        h.service = 0;
    }
    if (h.manager != 0) {
        scm_.Close(h.manager);
        h.manager = 0;
    }

    // The button order is install, uninstall, start, stop. Not installed offers only install,
    // running offers uninstall and stop, and installed offers uninstall and start.
    switch (state) {
        case kDisplayNotInstalled:
            screen_.SetServiceButtons(true, false, false, false);
            break;
        case kDisplayRunning:
            screen_.SetServiceButtons(false, true, false, true);
            break;
        case kDisplayNoManager:
            screen_.SetServiceButtons(false, false, false, false);
            break;
        default:
            screen_.SetServiceButtons(false, true, true, false);
            break;
    }
    screen_.SetBusyCursor(false);
    return state;
}

void ServiceManager::OnInstallServiceClick() { ServiceCommand(kCommandInstall); }

void ServiceManager::OnUninstallServiceClick() {
    char question[128];
    Format(question, sizeof(question), "Wollen Sie den Dienst '%s' wirklich deinstallieren ?",
           kServiceName);
    // Uninstall runs only after a yes to the question.
    if (screen_.Question(question)) ServiceCommand(kCommandUninstall);
}

void ServiceManager::OnStartServiceClick() { ServiceCommand(kCommandStart); }

void ServiceManager::OnStopServiceClick() {
    ServiceCommand(kCommandStop);
    // The message line is reset after the whole stop command, including its notice and the state
    // refresh.
    screen_.ResetMessageLine();
}
