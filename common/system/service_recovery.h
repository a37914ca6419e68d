// What the Service Control Manager does when the service ends without having been stopped (a
// crash): start it again after a minute on the first and the second failure, then nothing
// more until a day without failure has reset the count. The service's own install ("-i"), the
// window's "Install Service" and the installer set the same.
#pragma once

#include <cstdint>

constexpr uint32_t kRecoveryResetSeconds = 86400;

// One action: the platform's SC_ACTION_RESTART (1) or SC_ACTION_NONE (0), and its delay.
struct RecoveryAction {
    uint32_t type;
    uint32_t delayMs;
};
// The first, the second and every later failure.
constexpr RecoveryAction kRecoveryActions[] = {{1, 60000}, {1, 60000}, {0, 0}};
constexpr uint32_t kRecoveryActionCount = sizeof(kRecoveryActions) / sizeof(kRecoveryActions[0]);

// Sets these actions on a service handle (an SC_HANDLE opened with the rights to change the
// configuration and to start the service). False on failure, with the system's error number
// left for GetLastError.
bool SetServiceRecovery(void* service);
