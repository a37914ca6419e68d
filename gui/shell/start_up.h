// The first activation of the main window: the start-up checks in their fixed order, the
// first start, and when the status pipe thread starts. The window does each step; this decides
// their order, the notices and what a failure ends.
#pragma once

#include <functional>
#include <string>

class IniStore;

// The steps as the window does them: each is one of its functions.
struct StartUpSteps {
    std::function<bool()> createListGuard;  // StatusEvent, the account list's guard
    std::function<bool()> findInstallDir;   // the program's own folder
    std::function<bool()> loadKeyFile;      // data\key.crt
    std::function<bool()> startWinsock;     // Windows Sockets 2.2
    std::function<void()> endWinsock;
    std::function<bool()> loadSettings;  // data\prog.ini into the store
    // The current local date and time in the system's regional format.
    std::function<std::string()> localDateTime;
    std::function<void(bool on)> setLogSwitch;  // CheckBox1
    std::function<void()> refreshAccountList;
    std::function<bool()> startPipeServer;
    std::function<void()> addTrayIcon;
    std::function<void()> showServiceState;  // the four service buttons
    // A notice; a null caption is the dialog's default one.
    std::function<void(const char* text, const char* caption)> notice;
    // Tells the application to end once the activation returns.
    std::function<void()> terminate;
};

enum class StartUpResult {
    kRunning,     // the pipe thread serves, the service buttons follow the service
    kFirstStart,  // welcomed; no pipe thread and no service buttons in this run
    kEnded,       // a check failed: its notice was shown and the application told to end
};

// Runs steps 9 to 19 of the activation; store is what loadSettings fills.
StartUpResult RunStartUp(const StartUpSteps& steps, IniStore& store);

// The notices of the start-up.
extern const char kTextNoEvent[];
extern const char kTextNoInstallDir[];
extern const char kTextNoKeyFile[];
extern const char kTextNoWinsock[];
extern const char kTextNoSettings[];
extern const char kTextNoPipeThread[];
extern const char kTextWelcome[];  // a format: "%s" is the product's name
